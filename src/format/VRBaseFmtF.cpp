#include "src/format/VRBaseFmtF.h"

#include <cassert>
#include <memory>

#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/designer/DreamDesigner.h"
#include "platform/qr/BackgroundPageOutput.h"
#include "platform/qr/PrintBackend.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QRProgress.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/AnsiText.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowSystem.h"
#include "src/environment/CodeConverter.h"
#include "src/environment/TandrilINI.h"
#include "src/format/VRFormatOwner.h"
#include "src/format/VRPreviewF.h"

KW_REGISTER_FORM(TfrmVRBaseFmt)

void TfrmVRBaseFmt::PublishMembers(TPublisher<TfrmVRBaseFmt>& P) {
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, ClientDataSet1);
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, QuickRep1);
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, ClientDataSet2);
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, DreamDesigner1);
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, PopupMenu1);
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, dsBarCode);
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, memoChCapital);
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, miDel);
  KW_PUBLISH_FIELD(P, TfrmVRBaseFmt, qrLostFocus);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, FormDestroy);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, FormClose);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, FormKeyDown);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, QuickRep1BeforePrint);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, QuickRep1Preview);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, QuickRep1StartPage);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, DreamDesigner1ActiveChanged);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, nuSaveClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, nuSaveAsClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, nuSaveLocClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, nuLoadLocClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, OnAsteriskPrint);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, ConvertPrintText);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, BindOnPrint);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, OnDatePrint);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, OnPercentPrint);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, OnChinesePrint);
  KW_PUBLISH_METHOD(P, TfrmVRBaseFmt, OnDictionaryPrint);
}

TLayoutCommand LayoutCommandForKey(unsigned short Key, TShiftState Shift) {
  // Letter keys have the codes of the capital letters; the codes of the
  // small letters are other keys (0x73 is F4, 0x6E the keypad's decimal
  // point), which upper-casing would turn into S and N.
  if (Key < 'A' || Key > 'Z') return TLayoutCommand::None;
  const char Letter = static_cast<char>(Key);
  TShiftState Modifiers;
  for (TShiftStateFlag F : {ssShift, ssAlt, ssCtrl})
    if (Shift.Contains(F)) Modifiers.Include(F);
  if (Modifiers == TShiftState{ssCtrl, ssAlt}) return Letter == 'L' ? TLayoutCommand::LoadLocal : TLayoutCommand::None;
  if (Modifiers == TShiftState{ssCtrl}) {
    if (Letter == 'S') return TLayoutCommand::Save;
    if (Letter == 'N') return TLayoutCommand::SaveAs;
  }
  return TLayoutCommand::None;
}

TfrmVRBaseFmt::TfrmVRBaseFmt(TComponent* AOwner) : TKWForm(AOwner) {}

TfrmVRBaseFmt::~TfrmVRBaseFmt() = default;

// ---- Creation and the window's events ---------------------------------------------------

void TfrmVRBaseFmt::FormCreate(TObject* Sender) {
  assert(ClientDataSet1 && ClientDataSet2 && QuickRep1 && DreamDesigner1 && dsBarCode && memoChCapital &&
         "forms/TfrmVRBaseFmt.dfm makes them");
  TKWForm::FormCreate(Sender);
  // A window made without an option window (a layout read for its settings
  // alone) keeps the design texts and modes 0.
  if (Owner() != nullptr) {
    ConvertOnce();
    UIConvertMode = KwConverter->UIConvertMode;
    DBConvertMode = KwConverter->DBConvertMode;
  }
  ClientDataSet1->Close();
  SendList.Clear();
  AddedComponents.Clear();
  {
    TTandrilIniC Ini;
    ClientPath = Ini.ClientPath;
  }
  SendModes = 0;
  ImageDpi = 96;
  KeepHorzMargin = true;
  KeepVertMargin = true;
  TStrings* Words = memoChCapital->Lines();
  assert(Words->Count() >= 20 && "the capital-amount memo holds its words");
  for (int i = 0; i < 20; ++i) CapitalWords[i] = Words->Strings(i);
  // Line 15 is the empty unit of the lowest four digits, stored as a blank.
  CapitalWords[15] = Trim(CapitalWords[15]);
  TDreamActions Actions = DreamDesigner1->AllowedActions();
  Actions.Include(daCopy);
  DreamDesigner1->SetAllowedActions(Actions);
}

void TfrmVRBaseFmt::FormDestroy(TObject*) {
  SendList.Clear();
  AddedComponents.Clear();
}

void TfrmVRBaseFmt::FormClose(TObject*, TCloseAction& Action) {
  if (SaveOk) Action = caFree;
}

void TfrmVRBaseFmt::FormKeyDown(TObject*, unsigned short& Key, TShiftState Shift) {
  TLayoutCommand Command = LayoutCommandForKey(Key, Shift);
  if (Command != TLayoutCommand::None) RunLayoutCommand(Command);
}

void TfrmVRBaseFmt::nuSaveClick(TObject*) { RunLayoutCommand(TLayoutCommand::Save); }
void TfrmVRBaseFmt::nuSaveAsClick(TObject*) { RunLayoutCommand(TLayoutCommand::SaveAs); }
void TfrmVRBaseFmt::nuSaveLocClick(TObject*) { RunLayoutCommand(TLayoutCommand::SaveLocal); }
void TfrmVRBaseFmt::nuLoadLocClick(TObject*) { RunLayoutCommand(TLayoutCommand::LoadLocal); }

void TfrmVRBaseFmt::RunLayoutCommand(TLayoutCommand) {}

void TfrmVRBaseFmt::QuickRep1BeforePrint(TQuickRep*, bool&) {
  // A pass over rows read forward starts again from the first row: a data
  // set that dropped some (an earlier pass) fetches them again.
  if (ClientDataSet1->Active() && ClientDataSet1->ForwardOnly() &&
      ClientDataSet1->RecordCount() > ClientDataSet1->RecordsHeld())
    FetchMainRows();
  SendList.Clear();
  PageCount = 0;
  VoucherCount = 0;
}

void TfrmVRBaseFmt::QuickRep1Preview(TObject*) {
  if (FProgress) FProgress->Link(QuickRep1->QRPrinter());
}

void TfrmVRBaseFmt::QuickRep1StartPage(TQuickRep*) { ++PageCount; }

void TfrmVRBaseFmt::DreamDesigner1ActiveChanged(TObject*) {
  if (DreamDesigner1->Active()) return;
  IVRFormatOwner* Owner = FormatOwner();
  // An option window that is going away switches its design window off
  // itself; it has nothing left to end.
  if (Owner && !this->Owner()->ComponentState().Contains(csDestroying)) Owner->EndDesign();
}

// ---- Data ------------------------------------------------------------------------------------

IVRFormatOwner* TfrmVRBaseFmt::FormatOwner() const { return dynamic_cast<IVRFormatOwner*>(Owner()); }

void TfrmVRBaseFmt::OnAsteriskPrint(TObject*, AnsiString&) {}

void TfrmVRBaseFmt::BindData() {
  IVRFormatOwner* Owner = FormatOwner();
  if (!Owner) throw Exception("The layout window " + Name() + " has no option window to fetch its data through");
  AppServer = Owner->FetchServerObject();
  TCustomRemoteServer* Connection = Owner->FormatConnection();
  ClientDataSet1->SetRemoteServer(Connection);
  ClientDataSet1->SetProviderName("Provider1");
  ClientDataSet2->SetRemoteServer(Connection);
  ClientDataSet2->SetProviderName("Provider2");
  if (DBConvertMode != 0) BindConvertPrintText();
  dsBarCode->SetDataSet(ClientDataSet1);
}

// Data texts with a print handler of their own keep it (it formats the value
// and converts itself where it needs to), and code-to-text items print texts
// of the layout, which the window's conversion already adapted.
void TfrmVRBaseFmt::BindConvertPrintText() {
  const TQRLabelOnPrintEvent Convert = Bind<&TfrmVRBaseFmt::ConvertPrintText>(this);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* Text = dynamic_cast<TQRDBText*>(Components(i));
    if (Text && !Text->OnPrint.Assigned() && Text->Items()->Count() == 0) Text->OnPrint = Convert;
  }
}

int TfrmVRBaseFmt::OpenData(const AnsiString&) { return 0; }

int TfrmVRBaseFmt::FetchMainRows() {
  ClientDataSet1->Close();
  // A sorted view (a stored layout may ask for one) needs every row before
  // the first: rows added to it later would sort in among those passed.
  const bool Sorted = !ClientDataSet1->IndexFieldNames().empty() || !ClientDataSet1->IndexName().empty();
  if (Sorted) ForwardOnlyRows = false;
  ClientDataSet1->SetForwardOnly(ForwardOnlyRows);
  ClientDataSet1->DataRequest(FMainSql);
  ClientDataSet1->Open();
  if (Sorted && ClientDataSet1->MoreRecords()) {
    while (ClientDataSet1->GetNextPacket() > 0) {
    }
    ClientDataSet1->First();
  }
  if (!ClientDataSet1->IsEmpty()) return 1;
  ClientDataSet1->Close();
  return 0;
}

int TfrmVRBaseFmt::OpenMainData(const AnsiString& Sql) {
  OpenError.clear();
  FMainSql = Sql;
  try {
    return FetchMainRows();
  } catch (const std::exception& E) {
    OpenError = E.what();
    try {
      ClientDataSet1->Close();
    } catch (...) {
    }
    return -1;
  }
}

void TfrmVRBaseFmt::ReadRowsWhole() {
  if (!ClientDataSet1->ForwardOnly()) return;
  ForwardOnlyRows = false;
  // Packets as before: the walk fetches the rest as it goes.
  FetchMainRows();
}

void TfrmVRBaseFmt::ConvertPrintText(TObject*, AnsiString& Value) {
  try {
    Value = VarToStr(KwConverter->ConvertVariant(DBConvertMode, Variant(Value)));
  } catch (...) {
    // A text that cannot be converted prints as it is.
  }
}

void TfrmVRBaseFmt::PrepareDesign() {}

AnsiString TfrmVRBaseFmt::SysParam(const AnsiString& Name) const {
  if (!SysParams) return {};
  const AnsiString Prefix = Name + "=";
  for (int i = 0; i < SysParams->Count(); ++i) {
    const AnsiString& Line = SysParams->Strings(i);
    if (Line.compare(0, Prefix.size(), Prefix) == 0) return Line.substr(Prefix.size());
  }
  return {};
}

// ---- Generating, previewing, printing --------------------------------------------------------

bool TfrmVRBaseFmt::Generate() {
  assert(!FProgress && "generation does not nest");
  HWND WasActive = GetActiveWindow();
  HWND OptionWindow = 0;
  if (auto* Form = dynamic_cast<TCustomForm*>(Owner())) OptionWindow = Form->Handle();
  TTaskWindowList Disabled = DisableTaskWindows(OptionWindow);
  std::unique_ptr<TQRProgressForm> Progress(CreateForm<TQRProgressForm>(nullptr));
  FProgress = Progress.get();
  auto Restore = [&] {
    FProgress = nullptr;
    Progress.reset();
    EnableTaskWindows(Disabled);
    if (WasActive && IsWindow(WasActive)) SetActiveWindow(WasActive);
  };
  bool Made = false;
  try {
    Progress->Show();
    Made = QuickRep1->Preview();
    Progress->Hide();
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
  const TQRPrinter& Printer = *QuickRep1->QRPrinter();
  return Made && Printer.Status() == mpFinished && !Printer.Cancelled();
}

void TfrmVRBaseFmt::Preview() {
  if (!Generate()) return;
  std::unique_ptr<TfrmVRPreview> Window(CreateForm<TfrmVRPreview>(this));
  Window->ShowReport(QuickRep1);
  Window->BringToFront();
  SetupSendButtons(*Window);
  KwConverter->ConvertForm(Window.get(), true);
  QuickRep1->SetReportTitle(VarToStr(KwConverter->ToDisplay(QuickRep1->ReportTitle())));
  Window->ShowModal();
}

bool TfrmVRBaseFmt::Print() {
  QuickRep1->SetReportTitle(VarToStr(KwConverter->ToDisplay(QuickRep1->ReportTitle())));
  FPendingCounts.clear();
  bool Delivered = false;
  try {
    TQRPrinter& Printer = *QuickRep1->QRPrinter();
    const TPrintJobSettings Job = Printer.JobSettings();
    // A preview showing the pages keeps them; otherwise one set of all
    // pages goes to the printer as the pages are made.
    if (!Printer.ShowingPreview() && PrintsWhileGenerating(Job)) {
      Delivered = PrintWhileGenerating(Job);
    } else if (Generate()) {
      Printer.Print();
      Delivered = true;
    }
  } catch (...) {
    FPendingCounts.clear();
    throw;
  }
  if (!Delivered) {
    FPendingCounts.clear();
    return false;
  }
  SendPendingCounts();
  return true;
}

bool TfrmVRBaseFmt::PrintWhileGenerating(const TPrintJobSettings& Job) {
  TPageStore& Store = QuickRep1->QRPrinter()->PageStore();
  // Declared before the job: the job's writer stops before the sink goes.
  struct TSinkReset {
    TPageStore& Store;
    ~TSinkReset() { Store.SetPageSink({}); }
  } Reset{Store};
  TBackgroundPageOutput Output(OpenPrintJob(Job));
  Store.SetPageSink(
      [&](std::unique_ptr<TPageMetafile> Page, int) { Output.TakePage(std::move(Page), Store.Resources()); });
  Output.Begin(0);
  if (!Generate()) return false;
  if (Store.PageCount() == 0) throw EPrinter("There are no pages to print");
  Output.Finish();
  return true;
}

void TfrmVRBaseFmt::SetDesignMode(bool On) {
  PrepareDesign();
  SetWindowState(wsMaximized);
  DreamDesigner1->SetActive(On);
}

int TfrmVRBaseFmt::CountPrint(const Variant& Params) {
  switch (PrintCountMode) {
    case pcmPreview:
      return 0;
    case pcmPrint:
      FPendingCounts.push_back(Params);
      return 0;
    default: {
      Variant Request = Params;
      return OleCall(AppServer, "UpdatePrintCount", {ByRef(Request)}).AsInteger();
    }
  }
}

void TfrmVRBaseFmt::SendPendingCounts() {
  std::vector<Variant> Requests;
  Requests.swap(FPendingCounts);
  for (Variant& Request : Requests) OleCall(AppServer, "UpdatePrintCount", {ByRef(Request)});
}
