#include "src/boundary/UserRun.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <iostream>
#include <set>

#include "platform/qr/PageOutput.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UIDriver.h"
#include "src/controls/KwRadioGroup.h"
#include "src/format/VRBaseFmtF.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"
#include "src/report/VRBaseOptF.h"

namespace {

// Passes every question on to the driver that was installed and keeps a line
// for each message shown.
class TRecordingUIDriver : public TUIDriver {
 public:
  explicit TRecordingUIDriver(TUIDriver& Next) : FNext(Next) {}

  TModalResult MessageDialog(const TMessageRequest& Request) override {
    Messages.push_back("[" + MsgDlgTypeName(Request.DlgType) + "] " + Request.Text);
    if (Request.DlgType == mtError || Request.DlgType == mtWarning) LastProblem = Request.Text;
    return FNext.MessageDialog(Request);
  }
  bool InputQuery(const TInputRequest& Request, AnsiString& Value) override {
    return FNext.InputQuery(Request, Value);
  }
  TModalResult RunModal(TCustomForm& Form, const TModalRequest& Request) override {
    return FNext.RunModal(Form, Request);
  }
  bool PickFromList(const TPickListRequest& Request, std::vector<int>& Chosen) override {
    return FNext.PickFromList(Request, Chosen);
  }
  bool PrinterSetup(TPrinterSetup& Settings) override { return FNext.PrinterSetup(Settings); }
  bool FileDialog(const TFileDialogRequest& Request, AnsiString& FileName) override {
    return FNext.FileDialog(Request, FileName);
  }
  bool ShellExecute(const TShellRequest& Request) override { return FNext.ShellExecute(Request); }

  std::vector<AnsiString> Messages;
  AnsiString LastProblem;

 private:
  TUIDriver& FNext;
};

// The run's progress as one line on the terminal: pages generated and
// written. It is rewritten at most ten times a second (a bulk run makes
// thousands of pages a second) and shows the last counts when it goes.
class TProgressLine {
 public:
  TProgressLine() = default;
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;
  ~TProgressLine() {
    if (FPending) Show();
    if (FShown) std::cerr << std::endl;
  }

  // Stage "generated" or "written"; Total 0 when not known.
  void Tell(const char* Stage, int Done, int Total) {
    if (std::strcmp(Stage, "written") == 0) {
      FWritten = Done;
      FTotal = Total;
    } else {
      FGenerated = Done;
    }
    const auto Now = std::chrono::steady_clock::now();
    if (FShown && Now - FLastShown < std::chrono::milliseconds(100)) {
      FPending = true;
      return;
    }
    FLastShown = Now;
    Show();
  }

 private:
  void Show() {
    std::cerr << "\rpages generated: " << FGenerated;
    if (FWritten > 0) {
      std::cerr << ", written: " << FWritten;
      if (FTotal > 0) std::cerr << "/" << FTotal;
    }
    std::cerr << "   " << std::flush;
    FShown = true;
    FPending = false;
  }

  int FGenerated = 0, FWritten = 0, FTotal = 0;
  bool FShown = false, FPending = false;
  std::chrono::steady_clock::time_point FLastShown;
};

// Why a setting could not be made; the run stops before any button.
KW_DECLARE_EXCEPTION(ESettingRefused, Exception)

std::vector<AnsiString> SplitList(const AnsiString& Text) {
  std::vector<AnsiString> Items;
  size_t Pos = 0;
  while (Pos <= Text.size()) {
    size_t Comma = Text.find(',', Pos);
    if (Comma == AnsiString::npos) Comma = Text.size();
    const AnsiString Item = Trim(Text.substr(Pos, Comma - Pos));
    if (!Item.empty()) Items.push_back(Item);
    Pos = Comma + 1;
  }
  return Items;
}

// The page of the option window's page control that holds Control becomes
// the active one, as a person clicks its tab first.
void ShowPageOf(TControl& Control) {
  for (TWinControl* Parent = Control.Parent(); Parent; Parent = Parent->Parent())
    if (auto* Sheet = ObjectAs<TTabSheet>(Parent); Sheet && Sheet->PageControl()) {
      if (Sheet->PageControl()->ActivePage() != Sheet) Sheet->PageControl()->SetActivePage(Sheet);
      return;
    }
}

// Typing into a box and leaving it with Tab: the box's exit check runs. A
// check that refuses the text shows its message and keeps the focus there.
void TypeInto(TCustomForm& Form, TWinControl& Box, const AnsiString& Text) {
  ShowPageOf(Box);
  if (!Box.CanFocus()) throw ESettingRefused(Box.Name() + " cannot be typed into now");
  Box.SetFocus();
  Box.SetText(Text);
  Form.SelectNext(&Box, true, true);
}

void ChooseItem(TCustomComboBox& Combo, const AnsiString& Text) {
  const int Index = Combo.Items()->IndexOf(Text);
  if (Index < 0) {
    if (!Combo.HasEdit()) throw ESettingRefused(Combo.Name() + " has no item \"" + Text + "\"");
    return;
  }
  ShowPageOf(Combo);
  if (!Combo.CanFocus()) throw ESettingRefused(Combo.Name() + " cannot be chosen from now");
  Combo.SetFocus();
  Combo.SelectItem(Index);
}

void SetPanel(TCustomForm& Form, TSelectPanel& Panel, const AnsiString& Value) {
  const size_t Dots = Value.find("..");
  if (Dots != AnsiString::npos) {
    if (Panel.Style() != sp_Range) Panel.SetStyle(sp_Range);
    TypeInto(Form, *Panel.edBegin(), Trim(Value.substr(0, Dots)));
    TypeInto(Form, *Panel.edFinal(), Trim(Value.substr(Dots + 2)));
    return;
  }
  if (Panel.Style() != sp_Discrete) Panel.SetStyle(sp_Discrete);
  if (Panel.Style() != sp_Discrete) throw ESettingRefused(Panel.Name() + " takes no list");
  Panel.Items()->Clear();
  for (const AnsiString& Item : SplitList(Value)) Panel.Items()->Add()->SetCaption(Item);
}

void ApplySetting(TfrmVRBaseOpt& Window, const TUserRunSetting& Setting) {
  TComponent* Found = Window.FindComponent(Setting.Name);
  if (!Found) throw ESettingRefused("the window has no control " + Setting.Name);
  if (auto* Panel = ObjectAs<TSelectPanel>(Found)) return SetPanel(Window, *Panel, Setting.Value);
  if (auto* Combo = ObjectAs<TCustomComboBox>(Found)) {
    ChooseItem(*Combo, Setting.Value);
    if (Combo->HasEdit() && Combo->Items()->IndexOf(Setting.Value) < 0) TypeInto(Window, *Combo, Setting.Value);
    return;
  }
  if (auto* Group = ObjectAs<TKwRadioGroup>(Found)) {
    const int Index = Group->Items()->IndexOf(Setting.Value);
    if (Index < 0) throw ESettingRefused(Setting.Name + " has no item \"" + Setting.Value + "\"");
    ShowPageOf(*Group);
    Group->SetItemIndex(Index);
    return;
  }
  if (auto* Box = ObjectAs<TCustomCheckBox>(Found)) {
    const AnsiString Flag = LowerCase(Trim(Setting.Value));
    if (Flag != "true" && Flag != "false")
      throw ESettingRefused(Setting.Name + " is a check box: true or false, not \"" + Setting.Value + "\"");
    ShowPageOf(*Box);
    if (!Box->Enabled()) throw ESettingRefused(Setting.Name + " cannot be changed now");
    Box->SetChecked(Flag == "true");
    return;
  }
  if (auto* Control = ObjectAs<TWinControl>(Found)) return TypeInto(Window, *Control, Setting.Value);
  throw ESettingRefused(Setting.Name + " is no control that takes a value");
}

bool CanPress(TButton* Button) { return Button && Button->Enabled() && Button->Visible(); }

// The page output of an export kind.
AnsiString OutputNameOf(const AnsiString& Kind) {
  static const std::pair<const char*, int> Kinds[] = {{"bmp", pkBMP}, {"jpg", pkJPG}, {"gif", pkGIF}, {"pdf", pkPDF}};
  if (Kind == "png") return "PNG";
  for (const auto& [Name, Number] : Kinds)
    if (Kind == Name) {
      const TPageOutputClass* Output = FindPictureKind(Number);
      return Output ? Output->Name : AnsiString();
    }
  return {};
}

std::set<AnsiString> FilesIn(const AnsiString& Folder) {
  const std::vector<AnsiString> Names = FindFiles(Folder, "*");
  return {Names.begin(), Names.end()};
}

// The pages as one PDF document. Counting prints is printing and needs the
// print button; otherwise it is what the preview offers.
void RunBulk(TfrmVRBaseOpt& Window, const TUserRunRequest& Request, TUserRunResult& Result) {
  if (Request.Target.empty()) throw ESettingRefused("the bulk run needs the name of its PDF file");
  TButton* Button = Request.CountPrints ? Window.btnOk : Window.btnPreview;
  if (!CanPress(Button))
    throw ESettingRefused(AnsiString(Request.CountPrints ? "btnOk" : "btnPreview") + " cannot be pressed");
  TPdfRunOptions Options;
  Options.CountPrints = Request.CountPrints;
  Options.Cancel = Request.CancelFlag;
  if (auto Progress = Window.OnRunProgress)
    Options.OnProgress = [Progress](int Generated, int Written) {
      Progress("generated", Generated, 0);
      Progress("written", Written, 0);
    };
  const TPdfRunResult Pdf = Window.RunReportToPdf(Request.Target, Options);
  Result.Done = Pdf.Completed;
  Result.Vouchers = Pdf.Vouchers;
  Result.Bytes = static_cast<int64_t>(Pdf.Bytes);
  // Not completed with the flag set: stopped by it, not by a refusal.
  Result.Cancelled = !Pdf.Completed && Request.CancelFlag && Request.CancelFlag->load();
  if (Result.Cancelled) Result.Reason = "cancelled";
  if (Pdf.Completed) Result.Files.push_back(Request.Target);
}

}  // namespace

TUserRunResult RunAsUser(TfrmVRBaseOpt& Window, const TUserRunRequest& Request) {
  TUserRunResult Result;
  TRecordingUIDriver Recorder(GetUIDriver());
  TUIDriverScope UseRecorder(Recorder);
  const bool ShowProgress = Request.Progress && isatty(STDERR_FILENO);
  Window.LastStatement.clear();
  Window.LastPageCount = 0;
  TProgressLine Line;
  struct TProgressScope {
    TfrmVRBaseOpt& Window;
    ~TProgressScope() { Window.OnRunProgress = nullptr; }
  } Scope{Window};
  if (ShowProgress)
    Window.OnRunProgress = [&Line](const char* Stage, int Done, int Total) { Line.Tell(Stage, Done, Total); };
  // A bulk run uses the window without leaving it shown: the window system
  // needs it shown for the focus to move (and the exit checks to run) as
  // the conditions are typed, so it is shown for the run and hidden again.
  const bool WasVisible = Window.Visible();
  const bool Bulk = Request.Action == "bulk";
  struct THideScope {
    TfrmVRBaseOpt& Window;
    bool Hide;
    ~THideScope() {
      if (Hide && Window.Visible()) Window.Hide();
    }
  } HideAgain{Window, Bulk && !WasVisible};
  try {
    if (!Window.Visible()) Window.Show();
    const size_t Before = Recorder.Messages.size();
    for (const TUserRunSetting& Setting : Request.Settings) {
      ApplySetting(Window, Setting);
      // A check that refused the value said so; the person stops there.
      if (Recorder.Messages.size() > Before && !Recorder.LastProblem.empty())
        throw ESettingRefused(Recorder.LastProblem);
    }
    if (Request.Action == "print" || Request.Action == "preview") {
      const bool Preview = Request.Action == "preview";
      TButton* Button = Preview ? Window.btnPreview : Window.btnOk;
      if (!CanPress(Button)) throw ESettingRefused(AnsiString(Preview ? "btnPreview" : "btnOk") + " cannot be pressed");
      Result.Done = Window.RunReport(Preview);
    } else if (Request.Action == "export") {
      const AnsiString Output = OutputNameOf(Request.Kind);
      if (Output.empty()) throw ESettingRefused("no picture kind \"" + Request.Kind + "\"");
      if (Request.Folder.empty() || !ForceDirectories(Request.Folder))
        throw ESettingRefused("the folder \"" + Request.Folder + "\" cannot be made");
      // Exporting is what the preview offers: the same rights as previewing.
      if (!CanPress(Window.btnPreview)) throw ESettingRefused("btnPreview cannot be pressed");
      const std::set<AnsiString> Existing = FilesIn(Request.Folder);
      Result.Done = Window.RunReportToFiles(Output, IncludeTrailingPathDelimiter(Request.Folder) + "Page", Request.Dpi);
      for (const AnsiString& Name : FilesIn(Request.Folder))
        if (!Existing.count(Name)) Result.Files.push_back(IncludeTrailingPathDelimiter(Request.Folder) + Name);
      std::sort(Result.Files.begin(), Result.Files.end(), [](const AnsiString& A, const AnsiString& B) {
        return A.size() != B.size() ? A.size() < B.size() : A < B;
      });
    } else if (Bulk) {
      RunBulk(Window, Request, Result);
    } else if (!Request.Action.empty()) {
      throw ESettingRefused("no action \"" + Request.Action + "\" (print, preview, export, bulk)");
    }
  } catch (const ESettingRefused& E) {
    Result.Done = false;
    Result.Reason = E.Message;
  } catch (const Exception& E) {
    Result.Done = false;
    Result.Reason = E.ClassName() + ": " + E.Message;
  }
  Result.Statement = Window.LastStatement;
  Result.Pages = Window.LastPageCount;
  Result.Messages = Recorder.Messages;
  if (!Result.Done && Result.Reason.empty())
    Result.Reason = Recorder.LastProblem.empty() ? AnsiString("the window answered that the run was not done")
                                                 : Recorder.LastProblem;
  if (!Result.Done) Result.Files.clear();
  return Result;
}
