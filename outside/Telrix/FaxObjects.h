#pragma once
// The fax program's automation objects, "TELRIX.APP" and its jobs:
//
//   RefreshFaxServerInfo                 reads the fax servers again
//   FaxServerCount                       how many there are
//   GetFaxServerInfo(index, name, address)  by reference, index from 0
//   SendFax()                            a new job
//
//   Job.ConnectFaxServer(address)        true for "" (this machine) or a
//                                        configured server's address
//   Job.AddFaxFile(file)                 a picture becomes the next page
//                                        (read at once; the file may go)
//   Job.SendFax(number, receiver, sender, note)
//                                        one TIFF Class F file and a job
//                                        description in the spool folder,
//                                        or handed to HylaFAX's sendfax
//   Job.DisconnectFaxServer              forgets pages not sent
//
// Failures raise with their reason (the caller sees an automation
// exception): an empty or malformed number, a spool folder that cannot be
// written, a file that is no picture, sendfax refusing the job.

#include <memory>

#include "outside/Telrix/FaxConfig.h"
#include "platform/com/AutoObject.h"

namespace faxprogram {

constexpr const char* FaxProgramClassName = "TELRIX.APP";

class TFaxProgram : public TAutoObject {
 public:
  // Reads the settings named by FaxConfigFileName().
  TFaxProgram();

 private:
  void Refresh();
  const TFaxConfig& Config() const;

  std::shared_ptr<const TFaxConfig> FConfig;
  AnsiString FConfigError;
};

// The number as it may be dialled: digits with "+", "-", "(", ")", "*",
// "#", "," and blanks, starting with a digit, "+" or "(". Raises EFaxError
// saying what is wrong; answers the trimmed number.
AnsiString CheckedFaxNumber(const AnsiString& Number);

}  // namespace faxprogram
