/*
 * Builds the mail settings from the "Mail" section of an INI file, starting from the TMailConfig
 * defaults, and checks them before handing them back, so a caller gets either usable settings or
 * an EMailError naming the file.
 */
#include "outside/Outlook/MailConfig.h"

#include "outside/Outlook/MimeMessage.h"
#include "outside/SettingsFile.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/IniFile.h"

namespace mailclient {

AnsiString MailConfigFileName() { return SettingsFileName("KWE_MAIL_INI", "/etc/kwe/mail.ini"); }

TMailConfig ReadMailConfig(const AnsiString& FileName) {
  TMailConfig c;
  c.FileName = FileName;
  TIniFile ini(FileName);
  const AnsiString section = "Mail";
  c.Server = Trim(ini.ReadString(section, "Server", ""));
  c.User = ini.ReadString(section, "User", "");
  c.Password = ini.ReadString(section, "Password", "");
  // From falls back to the struct's default sender rather than to an empty text, so an absent key
  // keeps that default.
  c.From = Trim(ini.ReadString(section, "From", c.From));
  c.Outbox = Trim(ini.ReadString(section, "Outbox", ""));
  c.CodePage = static_cast<unsigned>(ini.ReadInteger(section, "CodePage", 936));
  c.TimeoutSeconds = ini.ReadInteger(section, "Timeout", 60);
  const AnsiString security = LowerCase(Trim(ini.ReadString(section, "Security", "none")));
  // Security is trimmed and lowered first, so " StartTLS " selects StartTls; an empty value counts
  // as none.
  if (security == "none" || security.empty())
    c.Security = TSecurity::None;
  else if (security == "starttls")
    c.Security = TSecurity::StartTls;
  else if (security == "starttls-required")
    c.Security = TSecurity::StartTlsRequired;
  else
    throw EMailError("Unknown Security \"" + security + "\" in " + FileName);
  if (c.TimeoutSeconds <= 0) throw EMailError("Timeout must be a positive number of seconds in " + FileName);
  // The sender goes into the envelope and the From header: it must be a
  // plain address.
  if (!IsPlainAddress(c.From)) throw EMailError("From \"" + c.From + "\" in " + FileName + " is not a mail address");
  return c;
}

}  // namespace mailclient
