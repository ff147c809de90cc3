#pragma once
// The mail client's settings: which SMTP server it sends through, or the
// outbox folder it writes messages into when no server is named.
//
// They live in an INI file named by the environment variable KWE_MAIL_INI,
// else /etc/kwe/mail.ini, section "Mail":
//
//   Server    SMTP server: "host", "host:port" or a URL ("smtp://host:587",
//             "smtps://host"); empty: no sending, messages go to Outbox
//   Security  none (default), starttls (used when offered), starttls-required
//   User, Password   for servers that want a login
//   From      the sender's address (default "kwreport@localhost")
//   Outbox    folder for ".eml" files when Server is empty
//   CodePage  code page of the texts the caller gives (default 936, GB2312)
//   Timeout   seconds a server may take to connect and to answer (default 60)
//
// The file is read when the application object is created.

#include "platform/rtl/AnsiStrings.h"

namespace mailclient {

enum class TSecurity { None, StartTls, StartTlsRequired };

struct TMailConfig {
  AnsiString FileName;  // where the settings came from
  AnsiString Server;
  TSecurity Security = TSecurity::None;
  AnsiString User;
  AnsiString Password;
  AnsiString From = "kwreport@localhost";
  AnsiString Outbox;
  unsigned CodePage = 936;
  int TimeoutSeconds = 60;
};

// The settings file in use.
AnsiString MailConfigFileName();
// Reads the settings; a missing file gives the defaults (and neither server
// nor outbox, so sending fails with a clear reason). Raises EMailError for a
// value it cannot use.
TMailConfig ReadMailConfig(const AnsiString& FileName);

}  // namespace mailclient
