/*
 * Serves each UI request through a host bridge. Every request is turned into a Variant and handed
 * to IUIBridge, and the answer is converted back; the caller's values stay unchanged when the host
 * declines. RunModal wraps the form in a TBridgedWindow for the length of the host's call, and
 * exceptions the form raises while the host drives it are stored and rethrown after the host
 * returns. InstallUIBridge and ReleaseUIBridge keep one process-wide installed driver, together
 * with its owner token and the driver it replaced, which Uninstall puts back.
 */
#include "src/boundary/BridgedUIDriver.h"

#include <cassert>
#include <memory>

#include "platform/qr/PreviewCommands.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/UIDriverVariants.h"

namespace {

// A modal window of this copy as the host sees it. What its controls raise
// while the host acts on them is kept, not thrown through the host, and
// raised again once the host's turn is over.
class TBridgedWindow final : public IUIBridgeWindow {
 public:
  TBridgedWindow(TCustomForm& Form, const TModalRequest& Request)
      : FRequest(Request), FPreview(PreviewControl(Form)) {
    // The preview window exists only when PreviewControl finds a preview on the form; otherwise
    // the preview methods report that there is none.
    if (FPreview) FPreviewWindow = std::make_unique<TFormPreviewWindow>(Form, *FPreview);
  }

  void Describe(Variant& Window) override { Window = ModalRequestToVariant(FRequest); }

  // Returns false when there is no preview or when describing it raised.
  bool DescribePreview(AnsiString& Shown) override {
    if (!FPreviewWindow) return false;
    return Guard([&] { Shown = FPreviewWindow->Describe(); });
  }

  bool WritePreviewPicture(const AnsiString& FileName) override {
    bool Written = false;
    // Written stays false when there is no preview, or when Guard skips or catches the action.
    if (FPreviewWindow) Guard([&] { Written = FPreviewWindow->WritePicture(FileName); });
    return Written;
  }

  void PerformPreviewCommand(const AnsiString& Text, AnsiString& Why) override {
    const std::optional<TPreviewCommand> Command = ParsePreviewCommand(Text);
    // Two failure texts are possible, and a window without a preview is reported before an unknown
    // command.
    if (!FPreviewWindow || !Command) {
      Why = FPreviewWindow ? "\"" + Text + "\" is no preview command" : AnsiString("the window is no preview window");
      return;
    }
    // Apply's own text goes into Why; if Apply raised, Why is replaced with the error text.
    if (!Guard([&] { Why = FPreviewWindow->Apply(*Command); })) Why = "the window raised an error";
  }

  // Raises what the window raised during the turn.
  void RaiseKept() const {
    if (FRaised) std::rethrow_exception(FRaised);
  }

 private:
  // False when Action raised (kept for RaiseKept; later actions are skipped).
  template <class TAction>
  bool Guard(TAction&& Action) {
    // After the first exception, every later guarded action is skipped, so the exception kept is
    // the first one.
    if (FRaised) return false;
    try {
      Action();
      return true;
    } catch (...) {
      FRaised = std::current_exception();
      return false;
    }
  }

  TModalRequest FRequest;
  TQRPreview* FPreview;
  std::unique_ptr<TFormPreviewWindow> FPreviewWindow;
  std::exception_ptr FRaised;
};

// The one installed bridge for the process. Owner is only compared by ReleaseUIBridge and never
// dereferenced.
struct TInstalled {
  std::unique_ptr<TBridgedUIDriver> Driver;
  TUIDriver* Previous = nullptr;
  const void* Owner = nullptr;
};

TInstalled& Installed() {
  static TInstalled Instance;
  return Instance;
}

void Uninstall() {
  TInstalled& I = Installed();
  if (!I.Driver) return;
  // A driver installed over the bridge meanwhile (a scope still open) keeps
  // its place; the bridge must not be asked once its owner is gone.
  if (&GetUIDriver() == I.Driver.get()) SetUIDriver(I.Previous);
  // Destroying the driver here means the bridge it wraps is not called through it again.
  I.Driver.reset();
  I.Previous = nullptr;
  I.Owner = nullptr;
}

}  // namespace

TModalResult TBridgedUIDriver::MessageDialog(const TMessageRequest& Request) {
  return FBridge.MessageDialog(MessageRequestToVariant(Request));
}

bool TBridgedUIDriver::InputQuery(const TInputRequest& Request, AnsiString& Value) {
  // The host works on a copy, so Value changes only when the host accepts.
  AnsiString Answer = Value;
  if (!FBridge.InputQuery(InputRequestToVariant(Request), Answer)) return false;
  Value = Answer;
  return true;
}

TModalResult TBridgedUIDriver::RunModal(TCustomForm& Form, const TModalRequest& Request) {
  // The window lives only for this call.
  TBridgedWindow Window(Form, Request);
  const TModalResult Result = FBridge.RunModal(Window);
  // Rethrown only after the host has returned, so the exception passes through this code and not
  // the host's; Result is then discarded.
  Window.RaiseKept();
  return Result;
}

bool TBridgedUIDriver::PickFromList(const TPickListRequest& Request, std::vector<int>& Chosen) {
  Variant Rows = Unassigned();
  // Cleared first, so Chosen is empty when the host declines or a row is rejected.
  Chosen.clear();
  if (!FBridge.PickFromList(PickListRequestToVariant(Request), Rows)) return false;
  std::vector<int> Answer = RowsFromVariant(Rows);
  // Every row is checked against the item count before any is stored. For example, row 5 in a list
  // of 3 throws, and Chosen stays empty.
  for (int Row : Answer)
    if (Row < 0 || Row >= static_cast<int>(Request.Items.size()))
      throw EConvertError("The host chose row " + std::to_string(Row) + " of a list of " +
                          std::to_string(Request.Items.size()));
  Chosen = std::move(Answer);
  return true;
}

bool TBridgedUIDriver::PrinterSetup(TPrinterSetup& Settings) {
  // Settings goes out and comes back in the same Variant, and is replaced only when the host
  // accepts.
  Variant Chosen = PrinterSetupToVariant(Settings);
  if (!FBridge.PrinterSetup(Chosen)) return false;
  Settings = PrinterSetupFromVariant(Chosen);
  return true;
}

bool TBridgedUIDriver::FileDialog(const TFileDialogRequest& Request, AnsiString& FileName) {
  AnsiString Answer = FileName;
  if (!FBridge.FileDialog(FileDialogRequestToVariant(Request), Answer)) return false;
  FileName = Answer;
  return true;
}

bool TBridgedUIDriver::ShellExecute(const TShellRequest& Request) {
  return FBridge.ShellExecute(ShellRequestToVariant(Request));
}

void InstallUIBridge(IUIBridge* Bridge, const void* Owner) {
  // Any earlier bridge is removed first, so installing again replaces it, and a null Bridge only
  // uninstalls.
  Uninstall();
  if (!Bridge) return;
  TInstalled& I = Installed();
  I.Driver = std::make_unique<TBridgedUIDriver>(*Bridge);
  I.Owner = Owner;
  // SetUIDriver returns the driver it replaced, which Uninstall puts back.
  I.Previous = SetUIDriver(I.Driver.get());
  assert(I.Previous != I.Driver.get());
}

void ReleaseUIBridge(const void* Owner) {
  // A null or different Owner does nothing, so a stale owner cannot remove a bridge that someone
  // else installed later.
  if (Owner && Installed().Owner == Owner) Uninstall();
}
