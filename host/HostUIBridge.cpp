/*
 * Answers the plug-in's questions and windows with the host's batch driver. Each request arrives
 * as a Variant, is turned into the driver's typed request, and the answer is copied back into the
 * caller's out-parameters. Every call goes through Guarded, so an exception becomes a "[Bridge]"
 * log line and a cancel result instead of crossing the boundary. A window that reports a preview
 * is wrapped in TBridgedPreviewWindow, whose describe, picture and command calls each reach back
 * into the plug-in's window.
 */
#include "host/HostUIBridge.h"

#include <exception>
#include <ostream>

#include "host/AnswerUIDriver.h"
#include "platform/qr/PreviewCommands.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/UIDriverVariants.h"

namespace {

// The plug-in's preview window as the driver acts on it: each call crosses
// to the window and back.
class TBridgedPreviewWindow final : public TPreviewWindow {
 public:
  explicit TBridgedPreviewWindow(IUIBridgeWindow& Window) : FWindow(Window) {}

  AnsiString Describe() override {
    AnsiString Shown;
    FWindow.DescribePreview(Shown);
    return Shown;
  }
  bool WritePicture(const AnsiString& FileName) override { return FWindow.WritePreviewPicture(FileName); }
  AnsiString Apply(const TPreviewCommand& Command) override {
    AnsiString Why;
    FWindow.PerformPreviewCommand(PreviewCommandText(Command), Why);
    return Why;
  }

 private:
  IUIBridgeWindow& FWindow;
};

}  // namespace

// Handlers are tried from the most specific: the library's Exception (class name and message),
// then std::exception, then anything else. The reason is converted from the ANSI code page to
// UTF-8 only for the log line.
template <class TResult, class TAnswer>
TResult THostUIBridge::Guarded(const char* Question, TResult Failed, TAnswer&& Answer) {
  AnsiString Why;
  try {
    return Answer();
  } catch (const Exception& E) {
    Why = AnsiString(E.ClassName()) + ": " + E.Message;
  } catch (const std::exception& E) {
    Why = E.what();
  } catch (...) {
    Why = "an unknown exception";
  }
  FLog << "[Bridge] the plug-in's " << Question << " was not answered: " << AnsiToUtf8(Why) << std::endl;
  return Failed;
}

int32_t THostUIBridge::MessageDialog(const Variant& Request) {
  return Guarded("message", mrCancel, [&] { return FDriver.MessageDialog(MessageRequestFromVariant(Request)); });
}

bool THostUIBridge::InputQuery(const Variant& Request, AnsiString& Value) {
  return Guarded("input box", false, [&] {
    // Works on a copy, so the caller's Value keeps its old text when the driver declines or
    // throws, and is replaced only on success; FileDialog and PrinterSetup follow the same
    // pattern.
    AnsiString Answer = Value;
    if (!FDriver.InputQuery(InputRequestFromVariant(Request), Answer)) return false;
    Value = Answer;
    return true;
  });
}

int32_t THostUIBridge::RunModal(IUIBridgeWindow& Window) {
  return Guarded("window", mrCancel, [&] {
    // The window describes itself as a Variant, which is converted to the modal request the driver
    // expects.
    Variant Described = Unassigned();
    Window.Describe(Described);
    const TModalRequest Request = ModalRequestFromVariant(Described);
    AnsiString Shown;
    // DescribePreview's result tells whether the window has a preview; without one the driver gets
    // nullptr and cancels the window.
    if (!Window.DescribePreview(Shown)) return FDriver.RunWindowTurn(Request, nullptr);
    TBridgedPreviewWindow Preview(Window);
    return FDriver.RunWindowTurn(Request, &Preview);
  });
}

bool THostUIBridge::PickFromList(const Variant& Request, Variant& Chosen) {
  return Guarded("pick list", false, [&] {
    std::vector<int> Rows;
    const bool Picked = FDriver.PickFromList(PickListRequestFromVariant(Request), Rows);
    // A declined pick still overwrites Chosen with an empty row list, so the plug-in never reads
    // rows left over from its own request.
    Chosen = RowsToVariant(Picked ? Rows : std::vector<int>());
    return Picked;
  });
}

bool THostUIBridge::PrinterSetup(Variant& Settings) {
  return Guarded("printer dialog", false, [&] {
    TPrinterSetup Setup = PrinterSetupFromVariant(Settings);
    if (!FDriver.PrinterSetup(Setup)) return false;
    Settings = PrinterSetupToVariant(Setup);
    return true;
  });
}

bool THostUIBridge::FileDialog(const Variant& Request, AnsiString& FileName) {
  return Guarded("file dialog", false, [&] {
    AnsiString Answer = FileName;
    if (!FDriver.FileDialog(FileDialogRequestFromVariant(Request), Answer)) return false;
    FileName = Answer;
    return true;
  });
}

bool THostUIBridge::ShellExecute(const Variant& Request) {
  return Guarded("shell request", false, [&] { return FDriver.ShellExecute(ShellRequestFromVariant(Request)); });
}
