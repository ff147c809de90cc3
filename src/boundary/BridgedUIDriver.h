#pragma once
// The plug-in's side of the UI bridge (src/boundary/UIBridge.h): a driver of
// the plug-in's copy of the component library that asks the host's driver
// every question, and the installing of it for a controller.

#include <exception>

#include "platform/vcl/UIDriver.h"
#include "src/boundary/UIBridge.h"

class TBridgedUIDriver final : public TUIDriver {
 public:
  explicit TBridgedUIDriver(IUIBridge& Bridge) : FBridge(Bridge) {}

  TModalResult MessageDialog(const TMessageRequest& Request) override;
  bool InputQuery(const TInputRequest& Request, AnsiString& Value) override;
  // The window stays here; the host acts on it through IUIBridgeWindow. An
  // exception raised by the window while the host acted on it (a button's
  // handler) comes out of this call, as it would from a local driver.
  TModalResult RunModal(TCustomForm& Form, const TModalRequest& Request) override;
  bool PickFromList(const TPickListRequest& Request, std::vector<int>& Chosen) override;
  bool PrinterSetup(TPrinterSetup& Settings) override;
  bool FileDialog(const TFileDialogRequest& Request, AnsiString& FileName) override;
  bool ShellExecute(const TShellRequest& Request) override;

 private:
  IUIBridge& FBridge;
};

// Installs a bridged driver over Bridge as the driver of this copy of the
// component library, on behalf of Owner; nullptr puts back the driver that
// was installed before. A later installation replaces an earlier one.
void InstallUIBridge(IUIBridge* Bridge, const void* Owner);
// Puts back the driver from before when Owner installed the bridge in use
// (its owner is going away); nothing otherwise.
void ReleaseUIBridge(const void* Owner);
