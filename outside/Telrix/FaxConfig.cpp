/*
 * Reads the fax program's INI settings into a TFaxConfig. Each "name=address" line of [Fax
 * Servers] becomes a server, in file order, with both sides trimmed. [Fax] gives the spool folder,
 * the sendfax program, the picture resolution and the code page, each with a default.
 */
#include "outside/Telrix/FaxConfig.h"

#include "outside/SettingsFile.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

namespace faxprogram {

AnsiString FaxConfigFileName() { return SettingsFileName("KWE_FAX_INI", "/etc/kwe/fax.ini"); }

TFaxConfig ReadFaxConfig(const AnsiString& FileName) {
  TFaxConfig c;
  c.FileName = FileName;
  TIniFile ini(FileName);
  TStringList lines;
  ini.ReadSectionValues("Fax Servers", &lines);
  for (int i = 0; i < lines.Count(); ++i) {
    const AnsiString line = lines[i];
    const size_t eq = line.find('=');
    // A line with no "=" names no address and is skipped.
    if (eq == AnsiString::npos) continue;
    c.Servers.push_back(TFaxServer{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
  }
  c.Spool = Trim(ini.ReadString("Fax", "Spool", ""));
  c.SendFax = Trim(ini.ReadString("Fax", "SendFax", ""));
  c.PictureDpi = ini.ReadInteger("Fax", "PictureDpi", 200);
  c.CodePage = static_cast<unsigned>(ini.ReadInteger("Fax", "CodePage", 936));
  // Checked after reading, because Lay divides by this resolution.
  if (c.PictureDpi <= 0) throw EFaxError("PictureDpi must be a positive number in " + FileName);
  return c;
}

}  // namespace faxprogram
