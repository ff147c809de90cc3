#pragma once
// The fax program's settings, in an INI file named by the environment
// variable KWE_FAX_INI, else /etc/kwe/fax.ini:
//
//   [Fax Servers]          one line a server, in the order they are offered:
//   本地传真=127.0.0.1      name (in the code page) = address
//   Office=fax.example.com
//
//   [Fax]
//   Spool=/var/spool/kwfax  folder for the jobs' TIFF files and descriptions
//   SendFax=/usr/bin/sendfax  optional: hand every job to HylaFAX's sendfax
//                           (with "-h address" for a server other than the
//                           local one) instead of leaving it in the spool
//   PictureDpi=200          resolution of the pictures given to AddFaxFile
//   CodePage=936            code page of the names and texts the caller gives

#include <utility>
#include <vector>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exceptions.h"

// What the fax program refuses or cannot do, with the reason.
KW_DECLARE_EXCEPTION(EFaxError, Exception)

namespace faxprogram {

struct TFaxServer {
  AnsiString Name;
  AnsiString Address;
};

struct TFaxConfig {
  AnsiString FileName;
  std::vector<TFaxServer> Servers;
  AnsiString Spool;
  AnsiString SendFax;
  int PictureDpi = 200;
  unsigned CodePage = 936;
};

AnsiString FaxConfigFileName();
// A missing file gives no servers and no spool folder (sending then fails
// with the reason).
TFaxConfig ReadFaxConfig(const AnsiString& FileName);

}  // namespace faxprogram
