#pragma once
// The host's side of the UI bridge (src/boundary/UIBridge.h): the plug-in's
// questions, message boxes and modal windows answered by the host's batch
// driver, as if the plug-in had asked in the host's own copy of the
// component library. kwhost hands it to the controller right after
// GetController (SetUIBridge) and keeps it until the controller is gone.
//
// A question that cannot be read or answered (a malformed array, a failure
// of the driver) is written to the log as "[Bridge] ..." and answered as a
// cancel: nothing raises across the boundary.

#include <iosfwd>

#include "src/boundary/UIBridge.h"

class TAnswerUIDriver;

class THostUIBridge final : public IUIBridge {
 public:
  THostUIBridge(TAnswerUIDriver& Driver, std::ostream& Log) : FDriver(Driver), FLog(Log) {}

  int32_t MessageDialog(const Variant& Request) override;
  bool InputQuery(const Variant& Request, AnsiString& Value) override;
  int32_t RunModal(IUIBridgeWindow& Window) override;
  bool PickFromList(const Variant& Request, Variant& Chosen) override;
  bool PrinterSetup(Variant& Settings) override;
  bool FileDialog(const Variant& Request, AnsiString& FileName) override;
  bool ShellExecute(const Variant& Request) override;

 private:
  // Runs Answer; on an exception writes it and gives Failed.
  template <class TResult, class TAnswer>
  TResult Guarded(const char* Question, TResult Failed, TAnswer&& Answer);

  TAnswerUIDriver& FDriver;
  std::ostream& FLog;
};
