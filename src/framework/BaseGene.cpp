/*
 * Runs a report-option window: it takes its start parameters, connects to an application server,
 * gathers the chosen conditions into variant arrays and steers the focus with Enter and the
 * function keys. Initialize is the entry point; it calls AfterParams, which runs DeclareOptions,
 * and then PrepareConnection and ConnectServer. CollectOptions builds the environment, captions
 * and values in three arrays and checks each one. Levels below fill the option slots ahead of the
 * reserved ones and override the empty operations at the end. LastFocused and EnterStopControls
 * point at components, and Notification clears them when those components are removed.
 */
#include "src/framework/BaseGene.h"

#include <algorithm>
#include <cassert>

#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowSystem.h"
#include "src/controls/DBLabel.h"
#include "src/controls/ExtPage.h"
#include "src/controls/F2Button.h"
#include "src/controls/KwRadioGroup.h"
#include "src/environment/CodeConverter.h"
#include "src/environment/TandrilINI.h"
#include "src/report/PropHelpers.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"

KW_REGISTER_FORM(TfrmBaseGene)

void TfrmBaseGene::PublishMembers(TPublisher<TfrmBaseGene>& P) {
  PublishHelperMembers(P);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, FormClose);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, FormDestroy);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, FormKeyDown);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, FormKeyPress);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, FormResize);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, pgOptionChanging);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, pgOptionChange);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, tsOption2Show);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, pnlCondition);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, lblCondition);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, ToolBar1);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, btnInsert);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, btnOpen);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, btnDelete);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, ToolButton1);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, lstCondition);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, Splitter1);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, pgOption);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, tsOption1);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, tsOption2);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, lblToday);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, edPrintDate);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, btnPrintDate);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, Panel1);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, btnOk);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, btnCancel);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, MainMidas);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, ObjBroker);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, ClientDataSet1);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, muOperation);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, mnList);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, ImageList1);
  KW_PUBLISH_FIELD(P, TfrmBaseGene, ImageList2);
}

// Any message not listed here falls through to TCustomForm's table, which this table is chained
// to.
const TMessageTable& TfrmBaseGene::StaticMessageTable() {
  using ThisClass = TfrmBaseGene;
  static const TMessageTable table(&TCustomForm::StaticMessageTable(),
                                   {
                                       KW_ON_MESSAGE(WM_F2ACTION, WMF2Action),
                                       KW_ON_MESSAGE(WM_MOVE, WMMove),
                                       KW_ON_MESSAGE(CM_FOCUSCHANGED, CMFocusChanged),
                                   });
  return table;
}

TfrmBaseGene::TfrmBaseGene(TComponent* AOwner) : TKWForm(AOwner) {}

TfrmBaseGene::~TfrmBaseGene() = default;

namespace {

// Splits on both '/' and '\', so paths in either style work; a path with no separator is returned
// whole.
AnsiString FileNameOf(const AnsiString& Path) {
  size_t Slash = Path.find_last_of("/\\");
  return Slash == AnsiString::npos ? Path : Path.substr(Slash + 1);
}

// The extension keeps its dot, e.g. "x.so" gives ".so"; a name with no dot gives an empty string.
AnsiString ExtensionOf(const AnsiString& Name) {
  size_t Dot = Name.rfind('.');
  return Dot == AnsiString::npos ? AnsiString() : Name.substr(Dot);
}

// The bounds are inclusive, so VariantArray(1, 9) holds nine slots.
Variant VariantArray(int Low, int High) { return VarArrayCreate({Low, High}, varVariant); }

}  // namespace

// ---- Creation, showing, closing --------------------------------------------------------

void TfrmBaseGene::FormCreate(TObject* Sender) {
  TKWForm::FormCreate(Sender);
  // When the system code page is "950", dates are typed and shown with '/' between their parts.
  if (SystemCodePage() == "950") FormatSettings.DateSeparator = '/';
  Application->SetHintHidePause(500000);
  VersionStamp = "870401-0.00.00";
  // An empty CompanyCode lets Initialize run; once Initialize has set the code, later calls return
  // at once.
  CompanyCode.clear();
  ProgramName.clear();
  SystemPageReady = false;
  LastFocused = this;
  ConvertFieldLabels();
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* C = Components(i);
    // Clears ImeName on every component that has that property; F2 buttons are also made flat.
    if (HasPropByName(C, "ImeName")) SetStrPropByName(C, "ImeName", "");
    if (auto* F2 = ObjectAs<TF2Button>(C)) F2->SetFlat(true);
  }
}

void TfrmBaseGene::FormShow(TObject* Sender) {
  TKWForm::FormShow(Sender);
  AnsiString Edition;
  // The edition suffix is added to the caption only when ProductID is 5.
  if (ProductID == 5) GetLangText("TfrmBaseGene", "sPublicVer", Edition, false, GB("-普及版"));
  SetCaption(CaptionName + Edition + "[" + CompanyName + "]");
  if (pgOption->PageCount() > 0) {
    pgOption->SetActivePageIndex(0);
    FocusFirstControl(pgOption->ActivePage());
  }
  ConvertOnce();
  LoadSchemeList();
}

void TfrmBaseGene::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TfrmBaseGene::FormDestroy(TObject*) {
  CounterObject = Unassigned();
  ValidatorObject = Unassigned();
  LookupObject = Unassigned();
  // A local server was created as an OLE object and never opened through the socket, so the
  // connection is closed only for a remote server.
  if (!ServerIsLocal && MainMidas) MainMidas->Close();
  ServerObject = Unassigned();
  HostObject = Unassigned();
}

void TfrmBaseGene::Notification(TComponent* AComponent, TOperation Operation) {
  TKWForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Removes the component from the lists so that neither EnterKey nor the focus code uses a
  // pointer to a destroyed control.
  std::erase(EnterStopControls, AComponent);
  if (LastFocused == AComponent) LastFocused = nullptr;
}

void TfrmBaseGene::RequestClose() { PostMessage(Handle(), WM_CLOSE); }

void TfrmBaseGene::RepaintHost() {
  // The host draws its own window again when it is told to; a handle that is
  // not a window of this process is left alone.
  if (HostWindow && IsWindow(static_cast<HWND>(HostWindow))) PostMessage(static_cast<HWND>(HostWindow), WM_PAINT);
}

void TfrmBaseGene::FormResize(TObject*) { RepaintHost(); }

void TfrmBaseGene::WMMove(TMessage& Message) {
  // The inherited handling runs first; after it, the host window is asked to repaint because this
  // window moved over it.
  DispatchFrom(&TCustomForm::StaticMessageTable(), Message);
  RepaintHost();
}

void TfrmBaseGene::CMFocusChanged(TMessage& Message) {
  DispatchFrom(&TCustomForm::StaticMessageTable(), Message);
  // LParam carries the control that has just received the focus.
  LastFocused = reinterpret_cast<TWinControl*>(Message.LParam);
}

void TfrmBaseGene::WMF2Action(TMessage& Message) {
  F2Action(VK_F2, reinterpret_cast<TWinControl*>(Message.LParam));
}

// ---- Module and program code ------------------------------------------------------------

void TfrmBaseGene::SetModulePath(const AnsiString& Path) {
  ModulePath = Path;
  // A module that is not a shared library calls Initialize at once with a fixed three-element
  // parameter array.
  if (!IsLibrary()) Initialize(VarArrayOf({"796", "QVTest60", "QVTest60"}));
}

bool TfrmBaseGene::IsLibrary() const { return UpperCase(ExtensionOf(FileNameOf(ModulePath))) == ".SO"; }

AnsiString TfrmBaseGene::ProgramCodeFromPath(const AnsiString& Path, bool Library) {
  AnsiString Name = FileNameOf(Path);
  // Subtracts the extension, plus one more character for a library or two otherwise, with a floor
  // of six. For example, "abc123x.so" gives 10 - 3 - 1 = 6 and so "ABC123"; "abc123xy.exe" gives
  // 12 - 4 - 2 = 6 and also "ABC123".
  long N = static_cast<long>(Name.size()) - static_cast<long>(ExtensionOf(Name).size()) - (Library ? 1 : 2);
  return UpperCase(Name.substr(0, N < 6 ? 6 : static_cast<size_t>(N)));
}

// ---- Initialisation ---------------------------------------------------------------------------

bool TfrmBaseGene::Initialize(const Variant& Params) {
  // Runs once per window. On failure it reports a coded message and posts WM_CLOSE; any exception
  // is recorded and gives false.
  if (!CompanyCode.empty()) return false;
  try {
    CounterObject = Unassigned();
    ValidatorObject = Unassigned();
    LookupObject = Unassigned();
    ReservedCount = 1;
    ReportMessage("");
    edPrintDate->SetText("");
    RunRequest = Null();
    UseNames = true;
    AutoRun = false;

    const int High = VarArrayHighBound(Params, 1);
    // The parameters are, in order: user code, company code, company database, host window handle
    // and user rights. The host handle is used only when the array reaches index 3.
    HostWindow = High >= 3 ? static_cast<uintptr_t>(Params[3].AsInt64()) : 0;
    if (High >= 4) {
      UserRights = Params[4];
    } else {
      ReportMessage("E;000038");
      RequestClose();
    }
    Hide();
    UserCode = VarToStr(Params[0]);
    CompanyDatabase = VarToStr(Params[2]);
    CompanyCode = VarToStr(Params[1]);
    // AfterParams has to run before the name check, because DeclareOptions inside it computes
    // ProgramCode.
    AfterParams();

    // Characters 3 to 5 of the form's name must match the first three letters of the program code,
    // ignoring case. For example, a form named "frmABC" passes with code "ABC123".
    if (!SameText(Name().substr(3, 3), ProgramCode.substr(0, 3))) {
      ReportMessage("E;000036");
      RequestClose();
      return true;
    }
    MainMidas->Close();
    bool Connected = false;
    if (PrepareConnection()) {
      ConnectionPrepared(MainMidas);
      // Connection is tried only when a derived level has given the socket a server name.
      if (!MainMidas->ServerName().empty()) Connected = ConnectServer();
    }
    if (!Connected) {
      ReportMessage("E;000006");
      RequestClose();
      return false;
    }
    return true;
  } catch (const Exception& E) {
    RecordError(E.Message);
    return false;
  }
}

bool TfrmBaseGene::PrepareConnection() {
  // Codes left pending from earlier steps block the connection; they are shown and false is
  // returned.
  if (!PendingCodes.empty()) {
    ReportMessage(PendingCodes);
    return false;
  }
  // The reader's defaults (this machine) stand in for a missing file; a
  // window without its client configuration must not connect on them.
  TTandrilIniC Config;
  const Variant& Servers = Config.Servers;
  const bool Configured = !Config.IniFileName.empty() && FileExists(Config.IniFileName);
  // Servers is a two-dimensional array whose first column gives the address at (0, 0) and the port
  // at (1, 0). A missing file or an empty array leaves the socket's settings as they are, and the
  // method still returns true.
  if (Configured && VarIsArray(Servers) && VarArrayDimCount(Servers) == 2 && VarArrayHighBound(Servers, 2) >= 0) {
    MainMidas->SetAddress(VarToStr(Servers.GetElement({0, 0})));
    MainMidas->SetPort(Servers.GetElement({1, 0}).AsInteger());
    MainMidas->SetObjectBroker(nullptr);
  }
  return true;
}

bool TfrmBaseGene::ConnectServer() {
  try {
    ServerObject = Unassigned();
    if (MainMidas->Connected()) MainMidas->Close();
    // Without a configured server there is nothing to try (the socket would
    // otherwise go to whatever listens on this machine).
    if (MainMidas->Address().empty() && MainMidas->Host().empty()) {
      RecordError("No application server is configured");
      return false;
    }
    ServerIsLocal = MainMidas->Address() == "127.0.0.1";
    if (ServerIsLocal) {
      ServerObject = CreateOleObject(MainMidas->ServerName());
      MainMidas->SetAppServer(ServerObject);
    } else {
      MainMidas->Open();
      if (MainMidas->Connected()) ServerObject = MainMidas->AppServer();
    }
    // The result depends only on whether a server object was obtained, not on whether the socket
    // is open.
    return !VarIsEmpty(ServerObject);
  } catch (const Exception& E) {
    RecordError(E.Message);
    return false;
  }
}

void TfrmBaseGene::AfterParams() {
  RecordColours(this);
  AttachHostObjects();
  DeclareOptions();
  // Bit 4 of FeatureFlags is tested after DeclareOptions has reset the flags to 0, so this call is
  // reached only through a later override.
  if (FeatureFlags & 4) AttachLookupObject();
}

void TfrmBaseGene::DeclareOptions() {
  SetDateFields("edPrintDate");
  ReportKind = "R";
  EnvCount = 9;
  FeatureFlags = 0;
  ProgramCode = ProgramCodeFromPath(ModulePath, IsLibrary());
  ServerClassName = ProgramCode + "S.Class1";
  CaptionName = GetProgramName();
  AddOptionCount(0);
}

void TfrmBaseGene::AddOptionCount(int Count) {
  // ReservedCount is added only while OptionCount is not above it. For example, with OptionCount 0
  // and ReservedCount 1, AddOptionCount(0) gives 0 + 1 = 1.
  OptionCount = Count + (ReservedCount < OptionCount ? 0 : ReservedCount);
}

void TfrmBaseGene::ConvertFieldLabels() {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* DataSet = ObjectAs<TClientDataSet>(Components(i));
    if (!DataSet) continue;
    for (int f = 0; f < DataSet->FieldCount(); ++f) {
      TField* Field = DataSet->Fields()[f];
      // Display labels always pass through the converter. Text fields also get display-to-database
      // conversion hooks, unless they already have their own handlers.
      Field->SetDisplayLabel(VarToStr(KwConverter->ToDisplay(Field->DisplayLabel())));
      const bool Text = Field->DataType() == ftString || Field->DataType() == ftMemo ||
                        Field->DataType() == ftWideString;
      if (!Text || Field->OnGetText.Assigned() || Field->OnSetText.Assigned()) continue;
      Field->OnGetText = Bind<&TfrmBaseGene::FieldGetText>(this);
      Field->OnSetText = Bind<&TfrmBaseGene::FieldSetText>(this);
    }
  }
}

void TfrmBaseGene::FieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text = VarToStr(KwConverter->FromDatabase(Sender->AsString()));
}

void TfrmBaseGene::FieldSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsString(VarToStr(KwConverter->ToDatabase(Text)));
}

// ---- Collecting the options ---------------------------------------------------------------------

AnsiString TfrmBaseGene::SectionText(const char* Key, const AnsiString& Default) {
  AnsiString Text;
  GetLangText("TfrmBaseGene", Key, Text, false, Default);
  return Text;
}

bool TfrmBaseGene::CheckPart(const Variant& Part, int Count, const AnsiString& Section) {
  const int High = VarArrayHighBound(Part, 1);
  if (High != Count) {
    // Each part must run exactly from 1 to Count with no empty slot; the warning names the
    // section, the expected count and the bound or slot that failed.
    ShowCodedMessage("W", "000002", {}, {Section, Count, High});
    return false;
  }
  for (int i = 1; i <= Count; ++i)
    if (VarIsEmpty(Part[i])) {
      ShowCodedMessage("W", "000003", {}, {Section, Count, i});
      return false;
    }
  return true;
}

bool TfrmBaseGene::CollectOptions() {
  // A run needs environment slots and at least one option, unless AutoRun was set by a run
  // request.
  if (EnvCount <= 0 || (OptionCount <= 0 && !AutoRun)) {
    ShowCodedMessage("I", "000003", {}, {});
    return false;
  }
  Variant Env = VariantArray(1, EnvCount);
  Variant Captions = VariantArray(1, OptionCount);
  Variant Values = VariantArray(1, OptionCount);
  // Derived levels fill the slots below OptionCount - ReservedCount, and the reserved print-date
  // option goes in the last slot. With OptionCount 1 and ReservedCount 1, Index is 0 and the
  // caption lands in slot 1.
  if (!GetOptionCaptions(Captions, OptionCount - ReservedCount)) return false;
  if (!CheckPart(Captions, OptionCount, SectionText("sOption", GB("选择条件文字")))) return false;
  if (!GetOptionValues(Values, OptionCount - ReservedCount)) return false;
  if (!CheckPart(Values, OptionCount, SectionText("sOptionInf", GB("选择条件信息")))) return false;
  if (!GetEnvironment(Env, EnvCount)) return false;
  if (!CheckPart(Env, EnvCount, SectionText("sEnvSetting", GB("环境设置")))) return false;
  // Only the environment goes through unconverted; the captions and values are converted to
  // database form before they are stored.
  CollectedOptions =
      VarArrayOf({Env, KwConverter->ToDatabase(Captions), KwConverter->ToDatabase(Values)});
  return true;
}

bool TfrmBaseGene::GetOptionCaptions(Variant& Captions, int Index) {
  try {
    // Each caption is a pair: the label text and the name of the control it describes.
    Captions[Index + ReservedCount] = (VarArrayOf({lblToday->Caption(), "edPrintDate"}));
    return true;
  } catch (const Exception&) {
    ReportMessage("E;000030;" + GetMessageText("I", "000011"));
    return false;
  }
}

bool TfrmBaseGene::GetOptionValues(Variant& Values, int Index) {
  try {
    AnsiString Text = Trim(edPrintDate->Text());
    const AnsiString Separator = DateSeparator();
    // A partly typed mask, such as "  /  /" after trimming, starts or ends with the separator and
    // counts as no date.
    const bool Blank = Text.empty() || Text.starts_with(Separator) || Text.ends_with(Separator);
    Values[ReservedCount + Index] = (Blank ? AnsiString() : DisplayToDate(Text));
    return true;
  } catch (const Exception&) {
    ReportMessage("E;000030");
    return false;
  }
}

bool TfrmBaseGene::GetEnvironment(Variant& Env, int) {
  const Variant Items[] = {UpperCase(ProgramCode), EnvCount,      OptionCount,
                           CompanyCode,            UserCode,      CompanyDatabase,
                           Variant(Now()),         ServerClassName, UpperCase(ReportKind)};
  // The nine items fill Env[1..9] in a fixed order, whatever count is passed in, so EnvCount must
  // stay 9.
  for (int i = 0; i < 9; ++i) Env[i + 1] = (Items[i]);
  return true;
}

bool TfrmBaseGene::ApplyRunValues(const Variant&) { return false; }

void TfrmBaseGene::PutRange(const AnsiString& BeginText, const AnsiString& EndText, Variant& Values,
                            int Index) {
  AnsiString Begin = DisplayToDate(BeginText), End = DisplayToDate(EndText);
  // The dates are compared as converted strings and swapped when given in reverse, so the earlier
  // one always comes first.
  if (!Begin.empty() && !End.empty() && Begin > End) std::swap(Begin, End);
  Values[Index] = (VarArrayOf({AnsiString(1, '\x04'), Begin, End}));
}

void TfrmBaseGene::PutPanelValue(TSelectPanel* Panel, Variant& Values, int Index) {
  if (Panel->IsRangeEntry()) {
    // A range is stored as a three-element array: a one-character marker followed by the begin and
    // end text.
    Values[Index] = (VarArrayOf({AnsiString(1, '\x04'), Panel->edBegin()->Text(),
                                           Panel->edFinal()->Text()}));
    return;
  }
  TListItems* Items = Panel->ListBox()->Items();
  // A list is stored as a marker in slot 0 and one row per item after it. For two items the bounds
  // are 0..2, and each row holds the caption followed by its sub-items.
  Variant List = VariantArray(0, Items->Count());
  List[0] = (AnsiString(1, '\x05'));
  for (int i = 0; i < Items->Count(); ++i) {
    TListItem* Item = Items->Item(i);
    std::vector<Variant> Row{Item->Caption()};
    for (int s = 0; s < Item->SubItems()->Count(); ++s) Row.emplace_back((*Item->SubItems())[s]);
    List[i + 1] = (VarArrayOf(Row));
  }
  Values[Index] = (List);
}

// ---- Run requests -------------------------------------------------------------------------------

void TfrmBaseGene::RunConditions(const Variant& Params) {
  RunRequest = Params[1];
  if (!VarIsArray(RunRequest)) return;
  const Variant& R = RunRequest;
  // R[0] is the mode. R[1] is a pair: a flag choosing named or positional values, then the values
  // themselves.
  const int Mode = R[0].AsInteger();
  AutoRun = false;
  bool Ok = false;
  if (VarIsArray(R[1])) {
    UseNames = R[1][0].AsBoolean();
    Variant V = R[1][1];
    if (VarIsArray(V) && VarArrayHighBound(V, 1) >= VarArrayLowBound(V, 1)) {
      Ok = UseNames ? ApplyNamedValues(V) : ApplyRunValues(V);
      // AutoRun needs both the values to have been accepted and a non-zero mode.
      AutoRun = Ok && Mode != 0;
    }
  }
  if (!Converted) {
    ConvertOnce();
    if (SystemCodePage() == "950") {
      CaptionName = KwConverter->GBToBig5(CaptionName);
      if (!IsLibrary()) {
        AnsiString Marker;
        GetLangText("TfrmBaseGene", "sExeVer", Marker, false, GB("[您现在运行的是Exe版本!]"));
        CaptionName += Marker;
      }
      // When the code page is "950", the caption is converted with GBToBig5, and a non-library
      // module also gets the text marker; this runs only while Converted is false.
      SetCaption(CaptionName + "[" + CompanyName + "]");
    }
  }
  // Modes above 2 with accepted values go to RunMode. Otherwise an accepted request with a
  // non-zero mode presses OK.
  if (Mode > 2 && Ok)
    RunMode(Mode);
  else if (AutoRun)
    btnOk->Click();
}

namespace {

bool CanTakeValue(TComponent* C) {
  if (!C) return false;
  // A control can take a value if it is a select panel or combo box, or if it has any of the four
  // listed properties.
  if (C->Is<TSelectPanel>() || C->Is<TCustomComboBox>()) return true;
  for (const char* Prop : {"ItemIndex", "Checked", "Text", "Lines"})
    if (HasPropByName(C, Prop)) return true;
  return false;
}

}  // namespace

// Every named control must be able to take its value: a request that names a
// control the window lacks is refused as a whole, so no report is produced
// with a condition silently left out.
bool TfrmBaseGene::ApplyNamedValues(const Variant& V) {
  bool Ok = false;
  try {
    const Variant Names = V[0];
    const int Low = VarArrayLowBound(Names, 1), High = VarArrayHighBound(Names, 1);
    Ok = High >= Low;
    for (int i = Low; i <= High; ++i)
      if (!CanTakeValue(FindComponent(VarToStr(Names[i][1])))) Ok = false;
  } catch (const Exception&) {
    Ok = false;
  }
  if (!Ok) ReportMessage("W;000014");
  return Ok;
}

// ---- Keyboard -------------------------------------------------------------------------------------

void TfrmBaseGene::FormKeyDown(TObject*, unsigned short& Key, TShiftState Shift) {
  const bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift), Alt = Shift.Contains(ssAlt);
  switch (Key) {
    case VK_ESCAPE:
      Key = 0;
      Close();
      return;
    case VK_F1:
      Key = 0;
      ShowHelp();
      return;
    case VK_F2:
      Key = 0;
      F2Action(VK_F2, ActiveControl());
      return;
    case 'V':
      if (Ctrl && Alt) {
        Key = 0;
        // Ctrl+Alt+V asks the shell to show the properties of the module file.
        GetUIDriver().ShellExecute(TShellRequest{"properties", ModulePath, {}, {}});
      }
      return;
    case VK_TAB:
      if (Ctrl) {
        Key = 0;
        // Ctrl+Tab moves to the next page, and Ctrl+Shift+Tab to the previous one.
        pgOption->SelectNextPage(!ShiftKey);
      }
      return;
    case VK_PRIOR:
    case VK_NEXT:
      if (Ctrl) {
        Key = 0;
        pgOption->SelectNextPage(Key == VK_NEXT);
      }
      return;
    case VK_RETURN:
      if (!Ctrl && !Alt && EnterKey(ActiveControl())) {
        Key = 0;
        // The flag tells FormKeyPress to drop the '\r' that follows this key.
        FSwallowReturn = true;
      }
      return;
    default:
      return;
  }
}

// The character of an Enter that moved the focus must not reach the control
// that has the focus now (a memo would take it as a line break).
void TfrmBaseGene::FormKeyPress(TObject*, char& Key) {
  if (Key == '\r' && FSwallowReturn) Key = 0;
  // The flag is cleared on every key press, so it affects only the character that comes right
  // after the Enter.
  FSwallowReturn = false;
}

bool TfrmBaseGene::IsEnterStop(TWinControl* Control) const {
  for (TWinControl* Stop : EnterStopControls) {
    if (Stop == Control) return true;
    // A select panel used as a stop also counts when the focus is on its end edit or its list box;
    // a radio group counts when the focus is on one of its direct children.
    if (auto* Panel = ObjectAs<TSelectPanel>(Stop))
      if (Control == Panel->edFinal() || Control == Panel->ListBox()) return true;
    if (Stop->Is<TKwRadioGroup>() && Control->Parent() == Stop) return true;
  }
  return false;
}

bool TfrmBaseGene::EnterKey(TWinControl* Active) {
  if (!Active) return false;
  if (auto* Grid = ObjectAs<TDrawGrid>(Active)) {
    if (Grid->Col() < Grid->ColCount() - 1) {
      Grid->SetCol(Grid->Col() + 1);
    } else {
      // In the last column, Enter wraps to the first non-fixed column of the next row. On the last
      // row it first appends a row, so with RowCount 5 and Row 4 the grid grows to 6 rows.
      if (Grid->Row() == Grid->RowCount() - 1) Grid->SetRowCount(Grid->RowCount() + 1);
      Grid->SetCol(Grid->FixedCols());
      Grid->SetRow(Grid->Row() + 1);
    }
    return true;
  }
  if (auto* Memo = ObjectAs<TMemo>(Active)) {
    const AnsiString Text = Memo->Text();
    const long Line = std::count(Text.begin(), Text.begin() + std::min<size_t>(Memo->SelStart(), Text.size()), '\n');
    if (Line < 2) return false;  // the memo takes the line break
  }
  if (IsEnterStop(Active)) {
    const int Page = pgOption->ActivePageIndex();
    // A stop moves to the next page only when there is one; on the last page it falls through to
    // the next control.
    if (Page >= 0 && Page < pgOption->PageCount() - 1) {
      pgOption->SelectNextPage(true);
      return true;
    }
  }
  SelectNext(Active, true, true);
  return true;
}

void TfrmBaseGene::FocusField(TWinControl* Control) {
  if (!Control || !Control->CanFocus()) return;
  // A hidden form cannot take the focus, so the control is only recorded as the active one until
  // the form is shown.
  if (Visible())
    Control->SetFocus();
  else
    SetActiveControl(Control);
}

void TfrmBaseGene::FocusFirstControl(TWinControl* Page) {
  if (!Page) return;
  std::vector<TWinControl*> Order;
  Page->GetTabOrderList(Order);
  for (TWinControl* C : Order) {
    if (!C->CanFocus() || !C->TabStop()) continue;
    if (auto* Panel = ObjectAs<TSelectPanel>(C)) {
      // Inside a select panel the focus goes to its begin edit for a range and to its list box
      // otherwise, when that inner control can take it.
      TWinControl* Inner = Panel->IsRangeEntry() ? static_cast<TWinControl*>(Panel->edBegin())
                                                 : static_cast<TWinControl*>(Panel->ListBox());
      if (Inner->CanFocus()) C = Inner;
    }
    if (Visible()) C->SetFocus();
    else SetActiveControl(C);
    return;
  }
}

// ---- Pages -----------------------------------------------------------------------------------------

void TfrmBaseGene::pgOptionChanging(TObject*, bool& AllowChange) { AllowChange = PageChangeAllowed(); }

void TfrmBaseGene::pgOptionChange(TObject*) { FocusFirstControl(pgOption->ActivePage()); }

void TfrmBaseGene::tsOption2Show(TObject*) {
  // The system page is laid out the first time it is shown and then left as it is.
  if (SystemPageReady) return;
  LayoutSystemPage();
  SystemPageReady = true;
}

void TfrmBaseGene::LayoutSystemPage() {
  tsOption2->Font()->Assign(pgOption->Font());
  tsOption2->Font()->SetSize(9);
  // The window is made at least 315 by 110 so the fixed positions below fit.
  if (Height() < 110) SetHeight(110);
  if (Width() < 315) SetWidth(315);
  lblToday->SetLeft(8);
  lblToday->SetTop(12);
  lblToday->SetAutoSize(true);
  edPrintDate->SetLeft(60);
  edPrintDate->SetTop(8);
  edPrintDate->SetWidth(85);
  btnPrintDate->Align();
}

void TfrmBaseGene::F2Action(unsigned short, TWinControl* Control) {
  if (!Control) return;
  FocusField(Control);
  if (Control != edPrintDate) return;
  AnsiString Result;
  // The date picker starts from the current text. The second argument is true when DateType() is
  // above 3, and the result replaces the text.
  PickDate(edPrintDate->Text(), DateType() > 3, Result);
  edPrintDate->SetText(Result);
}

// ---- Operations the levels below give their meaning ----------------------------------------------

void TfrmBaseGene::ConnectionPrepared(TSocketConnection*) {}
// Empty defaults that derived levels override: the scheme operations report failure and the hooks
// do nothing.
bool TfrmBaseGene::SaveScheme(const Variant&, const AnsiString&, int) { return false; }
bool TfrmBaseGene::ApplyScheme(const Variant&, const Variant&) { return false; }
void TfrmBaseGene::LoadSchemeList() {}
void TfrmBaseGene::SchemeOpened() {}
void TfrmBaseGene::RunMode(int) {}
void TfrmBaseGene::BeforeApplyValue(TComponent*, const Variant&) {}
void TfrmBaseGene::AfterApplyValue(TComponent*, const Variant&) {}
