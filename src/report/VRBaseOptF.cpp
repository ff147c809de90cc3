/*
 * Runs a report's option window: it reads the client settings, connects to the server object, and
 * keeps the rights, company lines and layout list for the report's class. A run passes through
 * BuildQuery and AssembleQuery, which fill the query sections; for WindowStatement,
 * ApplyTableRights then rewrites the statement. LoadFormatWindow then creates one TfrmVRBaseFmt,
 * hands it this window's settings and opens the data. The caller previews, prints, or writes
 * pictures, page files or a PDF, and ReleaseFormatWindow frees the window afterwards. FormatWindow
 * and DesignWindow are the shared state, and Notification nulls either one when that window is
 * freed elsewhere.
 */
#include "src/report/VRBaseOptF.h"

#include <cassert>
#include <memory>

#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "platform/qr/PageOutput.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "src/controls/ExtPage.h"
#include "src/controls/F2Button.h"
#include "src/controls/KwRadioGroup.h"
#include "src/environment/CodeConverter.h"
#include "src/environment/TandrilINI.h"
#include "src/format/VRBaseFmtF.h"
#include "src/framework/UserDefINI.h"
#include "src/report/LibStrs.h"
#include "src/report/LibStrsDates.h"
#include "src/report/LibStrsSql.h"
#include "src/report/SelectPnl.h"

KW_REGISTER_FORM(TfrmVRBaseOpt)

void TfrmVRBaseOpt::PublishMembers(TPublisher<TfrmVRBaseOpt>& P) {
  // Each field and handler listed is published under its own name; one left out of this list
  // cannot be reached by name through the publisher.
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, moPaperSize);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, moUnits);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, tsFEP);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, rgSendType);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, lblSendStatus);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, cboSendStatus);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, lblSendWay);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, cboSendWay);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, lblFaxEmail);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, edtFaxEmailData);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, lblFormStyleName);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, cboFormStyleName);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, btnDelFormStype);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, lblDateType);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, cboDateType);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, btnPreview);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, btnDesign);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, btnPrintSetup);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, btnPaperSize);
  KW_PUBLISH_FIELD(P, TfrmVRBaseOpt, PrintDialog);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, FormDestroy);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, btnOkClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, btnPreviewClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, btnDesignClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, btnPrintSetupClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, btnPaperSizeClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, btnDelFormStypeClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, rgSendTypeClick);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, cboSendWayChange);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, cboFormStyleNameDropDown);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, cboFormStyleNameKeyPress);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, pgOptionChange);
  KW_PUBLISH_METHOD(P, TfrmVRBaseOpt, tsOption2Show);
}

// Nothing is set up here; the fields get their starting values in FormCreate and DeclareOptions.
TfrmVRBaseOpt::TfrmVRBaseOpt(TComponent* AOwner) : TfrmBaseGene(AOwner) {}

TfrmVRBaseOpt::~TfrmVRBaseOpt() = default;

namespace {

// The longest layout name, in bytes.
constexpr int kLayoutNameLimit = 20;
// Heads the layout list only while the combo is enabled; SelectHostLayout also uses it to mean
// "keep the layout already chosen".
const AnsiString kNewLayout = "<New>";

// An empty folder stays empty, so an unset path gives a bare file name; "C:\App" becomes
// "C:\App/", while "C:\App\" and "C:/App/" are returned unchanged.
AnsiString WithFolderSeparator(const AnsiString& Folder) {
  if (Folder.empty() || Folder.back() == '/' || Folder.back() == '\\') return Folder;
  return Folder + "/";
}

// Text with its keyword in front (unless it starts with it) and one blank
// appended.
AnsiString Section(const AnsiString& Text, const char* Keyword, const char* Prefix) {
  // Examples: Text " a=1 " with Keyword "WHERE " gives " Where a=1 "; Text "where a=1" already
  // starts with the keyword and gives "where a=1 ". An empty Text gives the prefix and a blank
  // alone, which is why AssembleQuery clears an empty WherePart instead of setting it.
  const AnsiString T = Trim(Text);
  if (Keyword && !UpperCase(T).starts_with(Keyword)) return Prefix + T + " ";
  return T + " ";
}

}  // namespace

// Index counts from zero whatever the array's low bound is: with bounds 1..6, Index 0 reads
// element 1 and Index 6 is out of range. A non-array or out-of-range index gives an empty string.
AnsiString TfrmVRBaseOpt::ElementText(const Variant& Array, int Index) {
  if (!VarIsArray(Array)) return {};
  const int Low = VarArrayLowBound(Array, 1);
  if (Index < 0 || Index + Low > VarArrayHighBound(Array, 1)) return {};
  return VarToStrDef(Array.GetElement({Index + Low}), "");
}

// ---- Creation, showing, destruction ----------------------------------------------------

void TfrmVRBaseOpt::FormCreate(TObject* Sender) {
  CompanyInfo.Clear();
  PrinterIndex = -1;
  SqlDialect = 0;
  TfrmBaseGene::FormCreate(Sender);
  TTandrilIniC Config;
  ClientPath = Config.ClientPath;
  ProfilePath = Config.ProfilePath;
  // The client configuration of the profile in use (the installation's when
  // profiles are off).
  AnsiString IniName = WithFolderSeparator(ProfilePath.empty() ? ClientPath : ProfilePath) + "TandrilC.ini";
  while (IniName.find("//") != AnsiString::npos) IniName = StringReplace(IniName, "//", "/", {rfReplaceAll});
  TIniFile Ini(IniName);
  // An absent key gives an empty path, which WithFolderSeparator leaves empty.
  RTBuilderDataPath = WithFolderSeparator(Trim(Ini.ReadString("Client Components", "RTBuilderDataPath", "")));
  // Defaults to enabled when the key is missing; Initialize turns ExtensionEnabled off when this
  // is false.
  SqlBuilderEnabled = Ini.ReadBool("Client Components", "SQLBuilderEnabled", true);
  UseRightsFilter = true;
}

void TfrmVRBaseOpt::FormDestroy(TObject* Sender) {
  if (DesignWindow) {
    TfrmVRBaseFmt* Design = DesignWindow;
    DesignWindow = nullptr;  // switching design off must not call EndDesign now
    Design->SetDesignMode(false);
  }
  CompanyInfo.Clear();
  TfrmBaseGene::FormDestroy(Sender);
}

// The layout and design windows are owned by this form, so freeing one elsewhere arrives here;
// nulling the pointer lets later checks, such as the one after ProcessMessages in
// LoadFormatWindow, see that it is gone.
void TfrmVRBaseOpt::Notification(TComponent* AComponent, TOperation Operation) {
  TfrmBaseGene::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == DesignWindow) DesignWindow = nullptr;
  if (AComponent == FormatWindow) FormatWindow = nullptr;
}

void TfrmVRBaseOpt::FormShow(TObject* Sender) {
  TfrmBaseGene::FormShow(Sender);
  pgOption->SetActivePageIndex(0);
  // The change handler is called directly so the delete button is placed beside the layout combo
  // as soon as the window shows.
  pgOptionChange(pgOption);
  if (Width() < 655) SetWidth(655);
  // The condition list fills the page height minus the toolbar and a 30-pixel margin.
  lstCondition->SetHeight(pgOption->Height() - ToolBar1->Height() - 30);
}

void TfrmVRBaseOpt::tsOption2Show(TObject* Sender) {
  TfrmBaseGene::tsOption2Show(Sender);
  // The second page needs more room than the 655-pixel minimum set in FormShow.
  if (Width() < 708) SetWidth(708);
}

void TfrmVRBaseOpt::pgOptionChange(TObject* Sender) {
  TfrmBaseGene::pgOptionChange(Sender);
  // The delete button sits 2 pixels right of the layout combo, on the same top.
  btnDelFormStype->SetLeft(cboFormStyleName->Left() + cboFormStyleName->Width() + 2);
  btnDelFormStype->SetTop(cboFormStyleName->Top());
}

// ---- Declaration and initialisation -------------------------------------------------------

void TfrmVRBaseOpt::DeclareOptions() {
  TfrmBaseGene::DeclareOptions();
  FeatureFlags |= 7;
  // Date types count from 1 and the combo from 0; LoadFormatWindow adds the 1 back when it hands
  // the type to the layout window.
  cboDateType->SetItemIndex(DateType() - 1);
  {
    // Preparing the field reports its (empty) result, which would empty the
    // messages pending from the parameters; they must still stop the
    // connection.
    const AnsiString Codes = PendingCodes, Texts = PendingTexts;
    if (CheckDateField(edPrintDate, true)) {
      PendingCodes = Codes;
      PendingTexts = Texts;
    }
  }
  AnsiString Today;
  FormatDateByType(DateType(), GetSysValue("Sys002"), Date(), Today);
  edPrintDate->SetText(Today);
  if (GetSysValue("Sys026") == "2") {
    // No years counted from 1911 in this installation.
    cboDateType->Items()->Delete(4);
    cboDateType->Items()->Delete(3);
  }
  // Reserves the last option slot for the send-status condition, which GetOptionValues and
  // GetOptionCaptions fill and BuildQuery reads at OptionCount - 1.
  ReservedCount += 1;
  // The base window counts its own reserved items; a report adds its items
  // with AddOptionCount after this.
  AddOptionCount(0);
  // Routes are ";"-separated "kind,key column,address column" entries read by ApplySendWay; while
  // the list is empty every route is empty and SendMode stays 0.
  SendRoutes.clear();
  ExtensionEnabled = true;
}

bool TfrmVRBaseOpt::Initialize(const Variant& Params) {
  // A second call changes nothing.
  if (!CompanyCode.empty()) return false;
  // The base result is returned unless a later step throws, in which case false is returned.
  const bool Result = TfrmBaseGene::Initialize(Params);
  try {
    if (VarIsDispatch(ServerObject)) {
      Variant Session = VarArrayOf({ProgramCode, UserCode, CompanyCode, CompanyDatabase, MainTable});
      // The session array goes by reference, so the server may change it.
      OleCall(ServerObject, "Connect", {ByRef(Session)});
      DecodeRights(OleCall(ServerObject, "PowerData", {}));
      SqlDialect = OleCall(ServerObject, "SQLType", {}).AsInteger();
      // RightsData is read later by ElementText: element 0 is the rights condition appended in
      // AssembleQuery, element 4 switches table rights on, and element 5 is their list.
      RightsData = OleCall(ServerObject, "PowerData", {});
    }
    Variant Company;
    if (ValidateValue("CMSML", "01", false, Company, VarArrayOf({CompanyCode}))) {
      if (!WindowConverted()) Company = KwConverter->FromDatabase(Company);
      for (int i = VarArrayLowBound(Company, 1); i <= VarArrayHighBound(Company, 1); ++i)
        CompanyInfo.Add(VarToStrDef(Company.GetElement({i}), ""));
    }
    if (!SqlBuilderEnabled) ExtensionEnabled = false;
    InitOutputOptions();
  } catch (const Exception& E) {
    // An error in any step skips the rest, InitOutputOptions included.
    RecordError(E.Message);
    return false;
  }
  return Result;
}

void TfrmVRBaseOpt::InitOutputOptions() {
  Variant Settings;
  if (ValidateValue("CMSMT", "01", false, Settings, VarArrayOf({ProgramCode}))) {
    if (!WindowConverted()) Settings = KwConverter->FromDatabase(Settings);
    // Element 12 of the program's settings row names the layout; a name not in the list gives
    // IndexOf -1 and leaves no item selected.
    cboFormStyleName->SetItemIndex(cboFormStyleName->Items()->IndexOf(ElementText(Settings, 12)));
  } else {
    cboFormStyleName->SetText("");
    cboFormStyleName->SetEnabled(true);
  }
  // The send page is hidden both as a tab and as a sheet when the user lacks the FEP switch or
  // Sys042 is "N".
  if (!LookupSwitch(UserRights, "FEP") || GetSysValue("Sys042") == "N") {
    tsFEP->SetTabVisible(false);
    tsFEP->SetVisible(false);
  }
  // Index 2 is the empty condition in GetOptionValues, the same state rgSendTypeClick sets when
  // not sending.
  cboSendStatus->SetItemIndex(2);
  cboSendWay->SetItemIndex(0);
  ApplySendWay();
}

void TfrmVRBaseOpt::RightsChanged() {
  TfrmBaseGene::RightsChanged();
  const AnsiString& R = Rights.RightsText;
  // Positions are 1-based and a text too short counts as not allowed: with "YYNNNY", design (2),
  // OK and preview (6) are on and delete (3) is off.
  auto Allowed = [&](size_t Position) { return R.size() >= Position && R[Position - 1] == 'Y'; };
  btnDesign->SetEnabled(Allowed(2));
  btnDelFormStype->SetEnabled(Allowed(3));
  btnOk->SetEnabled(Allowed(6));
  btnPreview->SetEnabled(Allowed(6));
  CollectSchemeControls();
  // With no scheme controls collected, the condition panel is hidden.
  if (Trim(SchemeControlList).empty()) pnlCondition->SetVisible(false);
}

// Builds "name.property;" entries in each page's tab order, e.g. an edit edFrom and a combo
// cboKind give "edFrom.text;cboKind.itemindex;". Unnamed and hidden controls, controls of a type
// with no property here, and memos are left out. Only the direct parent is compared, so a control
// whose parent is the send page, page 2, the send-type group or a selection panel is left out.
void TfrmVRBaseOpt::CollectSchemeControls() {
  SchemeControlList.clear();
  for (int p = 0; p < pgOption->PageCount(); ++p) {
    std::vector<TWinControl*> Order;
    pgOption->Pages(p)->GetTabOrderList(Order);
    for (TWinControl* C : Order) {
      TWinControl* Parent = C->Parent();
      if (Trim(C->Name()).empty() || !C->Visible()) continue;
      if (Parent == tsFEP || Parent == tsOption2 || Parent == rgSendType) continue;
      // A selection panel's parts are stored through the panel's style.
      if (Parent && Parent->Is<TSelectPanel>()) continue;
      const char* Property = nullptr;
      if (C->Is<TCustomEdit>() && !C->Is<TCustomMemo>())
        Property = ".text";
      else if (C->Is<TCustomComboBox>() || C->Is<TCustomRadioGroup>() || C->Is<TKwRadioGroup>())
        Property = ".itemindex";
      else if (C->Is<TCustomCheckBox>())
        Property = ".checked";
      else if (C->Is<TSelectPanel>())
        Property = ".style";
      if (Property) SchemeControlList += C->Name() + Property + ";";
    }
  }
}

// ---- Send way -----------------------------------------------------------------------------

void TfrmVRBaseOpt::rgSendTypeClick(TObject*) {
  // Item 1 means sending; the status then starts at index 1 (condition "=0"), otherwise at index 2
  // (no condition).
  const bool Sending = rgSendType->ItemIndex() == 1;
  cboSendStatus->SetEnabled(Sending);
  cboSendStatus->SetItemIndex(Sending ? 1 : 2);
  cboSendWay->SetEnabled(Sending);
  ApplySendWay();
}

void TfrmVRBaseOpt::cboSendWayChange(TObject*) { ApplySendWay(); }

void TfrmVRBaseOpt::ApplySendWay() {
  // Example: the route "EMAIL,CUST,MAIL" gives SendMode 1, key column CUST and address column
  // MAIL, leaving the address edit disabled; "FAX,CUST," gives SendMode 2 with no address column,
  // so the fax number must be typed.
  const AnsiString Route = GetToken(SendRoutes, ";", cboSendWay->ItemIndex() + 1);
  const AnsiString Kind = UpperCase(Trim(GetToken(Route, ",", 1)));
  SendMode = 0;
  if (Kind == "FAX") {
    SendMode = 2;
    lblFaxEmail->SetCaption("Fax No");
  } else if (Kind == "EMAIL") {
    SendMode = 1;
    lblFaxEmail->SetCaption("E-Mail");
  }
  SendKeyColumn = GetToken(Route, ",", 2);
  SendAddressColumn = GetToken(Route, ",", 3);
  // The columns are still read before the mode is forced to 0, so they reflect the chosen route
  // even when not sending.
  if (rgSendType->ItemIndex() == 0) SendMode = 0;

  // Typing is only needed when a send mode is chosen but the route names no address column.
  const bool Typed = SendAddressColumn.empty() && SendMode != 0;
  edtFaxEmailData->SetEnabled(Typed);
  edtFaxEmailData->SetColor(Typed ? static_cast<TColor>(0xAFFFFF) : clWhite);

  // When not sending, the send-type group is an enter stop. When sending, the group is removed and
  // the typed-address edit becomes the stop, or the route combo when the route names an address
  // column.
  if (rgSendType->ItemIndex() == 0) {
    AddEnterStop(rgSendType);
  } else {
    RemoveEnterStop(rgSendType);
    if (SendAddressColumn.empty()) {
      RemoveEnterStop(cboSendWay);
      AddEnterStop(edtFaxEmailData);
    } else {
      AddEnterStop(cboSendWay);
    }
  }
}

void TfrmVRBaseOpt::AddEnterStop(TWinControl* Control) {
  // A control appears at most once in the list.
  if (std::find(EnterStopControls.begin(), EnterStopControls.end(), Control) == EnterStopControls.end())
    EnterStopControls.push_back(Control);
}

// Every occurrence of the control is removed.
void TfrmVRBaseOpt::RemoveEnterStop(TWinControl* Control) { std::erase(EnterStopControls, Control); }

// ---- Option values and captions ---------------------------------------------------------------

bool TfrmVRBaseOpt::GetOptionValues(Variant& Values, int Index) {
  // The base options are checked first; their failure stops here.
  if (!TfrmBaseGene::GetOptionValues(Values, Index)) return false;
  try {
    // A chosen send mode without an address column needs a typed address; the send page is shown,
    // the field's caption is put in the message, and the edit gets focus.
    if (SendMode != 0 && SendAddressColumn.empty() && edtFaxEmailData->Text().empty()) {
      pgOption->SetActivePage(tsFEP);
      ShowCodedMessage("E", "000003", {}, {Variant(lblFaxEmail->Caption())});
      FocusField(edtFaxEmailData);
      return false;
    }
    static const char* const Conditions[] = {"<>0", "=0", ""};
    const int Status = cboSendStatus->ItemIndex();
    // Status 0 gives "<>0", 1 gives "=0", 2 or none gives "". The value goes in the last reserved
    // slot: with Index 10 and ReservedCount 3 it is Values[12].
    Values[Index + ReservedCount - 1] = AnsiString(Status >= 0 && Status < 3 ? Conditions[Status] : "");
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TfrmVRBaseOpt::GetOptionCaptions(Variant& Captions, int Index) {
  if (!TfrmBaseGene::GetOptionCaptions(Captions, Index)) return false;
  try {
    // Same slot as the value written by GetOptionValues.
    Captions[Index + ReservedCount - 1] = GB("传送状态");
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// ---- Query sections ----------------------------------------------------------------------------

void TfrmVRBaseOpt::SetSelectPart(const AnsiString& Text) { SelectPart = Section(Text, "SELECT ", "Select "); }
// Each section after Select gets a leading blank so the sections can be concatenated; the join
// part is only trimmed and given a trailing blank.
void TfrmVRBaseOpt::SetFromPart(const AnsiString& Text) { FromPart = Section(Text, "FROM ", " From "); }
void TfrmVRBaseOpt::SetWherePart(const AnsiString& Text) { WherePart = Section(Text, "WHERE ", " Where "); }
void TfrmVRBaseOpt::SetGroupByPart(const AnsiString& Text) { GroupByPart = Section(Text, "GROUP BY ", " Group By "); }
void TfrmVRBaseOpt::SetOrderByPart(const AnsiString& Text) { OrderByPart = Section(Text, "ORDER BY ", " Order by "); }
void TfrmVRBaseOpt::SetJoinPart(const AnsiString& Text) { JoinPart = Section(Text, nullptr, ""); }

// Example: Where " Where a=1 ", Field "SENT" and OpValue "=0" give " Where a=1  and (SENT=0)". An
// empty field or operator, as with status index 2, leaves Where unchanged.
void TfrmVRBaseOpt::AddRawCondition(AnsiString& Where, const AnsiString& Field, const AnsiString& OpValue) {
  if (Field.empty() || OpValue.empty()) return;
  const AnsiString Condition = "(" + Field + OpValue + ")";
  Where = Where.empty() ? Condition : Where + " and " + Condition;
}

// Only mode 0 takes the status condition from the last option, so runs from RunReportFor and
// ExportReportImages carry no send-status filter.
void TfrmVRBaseOpt::BuildQuery(int Mode, const Variant& Options) {
  if (Mode == 0)
    SendStatusCondition = VarToStrDef(Options[OptionCount - 1], "");
  else
    SendStatusCondition.clear();
}

// The send-status condition is added only while a send mode is active. When MainTable is set, the
// conditions are then parenthesised and the rights condition is added. Example: WherePart " Where
// a=1 or b=2 " and rights "d='X'" give "Where (a=1 or b=2) and (d='X')". A WherePart without the
// keyword, such as "a=1", becomes "(a=1)", and SetWherePart puts " Where " in front.
void TfrmVRBaseOpt::AssembleQuery(AnsiString&) {
  if (SendMode != 0) {
    AnsiString Where = WherePart;
    AddRawCondition(Where, SendStatusColumn, SendStatusCondition);
    SetWherePart(Where);
  }
  AnsiString W = Trim(WherePart);
  if (!MainTable.empty()) {
    if (!W.empty()) {
      // The first "WHERE " anywhere is used; the opening parenthesis goes just after it, 6
      // characters on.
      const size_t At = UpperCase(W).find("WHERE ");
      if (At == AnsiString::npos)
        W = "(" + W;
      else
        W.insert(At + 6, "(");
      W += ")";
    }
    const AnsiString D = ElementText(RightsData, 0);
    // With no conditions of its own, the rights condition alone forms the clause; with neither, W
    // stays empty.
    if (W.empty())
      W = D.empty() ? AnsiString() : " Where " + D;
    else if (!D.empty())
      W += " and (" + D + ")";
  }
  // A statement without any condition keeps no bare "Where" keyword, which
  // the server would refuse.
  if (Trim(W).empty())
    WherePart.clear();
  else
    SetWherePart(W);
}

AnsiString TfrmVRBaseOpt::ApplyTableRights(const AnsiString& Sql) {
  // Table rights apply only when element 4 of the rights data is "Y"; element 5 holds the list
  // given to BuildTableRightsFilter.
  if (ElementText(RightsData, 4) != "Y") return Sql;
  const Variant List = RightsData.GetElement({VarArrayLowBound(RightsData, 1) + 5});
  AnsiString Out, Rest = Sql;
  // Walks the statement FROM by FROM, copying text through each FROM into Out. A FROM with no
  // WHERE after it gets a new WHERE clause, placed before any ORDER. One with a WHERE has the
  // filter put first: "select * from T where a=1" becomes roughly "select * from T WHERE <filter>
  // AND a=1".
  for (size_t From; (From = UpperCase(Rest).find("FROM")) != AnsiString::npos;) {
    Out += Rest.substr(0, From + 4);
    Rest.erase(0, From + 4);
    const size_t Where = UpperCase(Rest).find("WHERE");
    if (Where == AnsiString::npos) {
      const AnsiString Filter = BuildTableRightsFilter(List, CompanyDatabase, Rest);
      const size_t Order = UpperCase(Rest).find("ORDER");
      if (Order != AnsiString::npos) {
        Out += Rest.substr(0, Order);
        Rest.erase(0, Order);
      } else {
        Out += " " + Rest;
        Rest.clear();
      }
      if (!Filter.empty()) Out += " WHERE " + Filter;
      // The ORDER part stays in Rest, so a FROM inside it is still handled.
      continue;
    }
    const AnsiString Tables = Rest.substr(0, Where);
    // A nested statement: its own FROM comes first.
    if (UpperCase(Tables).find("FROM") != AnsiString::npos) continue;
    Out += " " + Tables + " WHERE ";
    Rest.erase(0, Where + 5);
    const AnsiString Filter = BuildTableRightsFilter(List, CompanyDatabase, Tables);
    // An empty filter leaves only the WHERE keyword and the original condition.
    if (!Filter.empty()) Out += Filter + " AND ";
  }
  if (!Rest.empty()) Out += " " + Rest;
  return Out;
}

int TfrmVRBaseOpt::PrepareQuery() {
  // Runs the same collection and assembly as WindowStatement, leaving the query sections set,
  // without producing a statement.
  if (!CollectOptions()) return 0;
  BuildQuery(0, CollectedOptions[2]);
  AnsiString Sql;
  AssembleQuery(Sql);
  return 0;
}

// Called by LoadFormatWindow only when data opened; it does nothing here.
void TfrmVRBaseOpt::AfterDataOpened(TfrmVRBaseFmt*) {}

// ---- Running a report -------------------------------------------------------------------------

void TfrmVRBaseOpt::btnOkClick(TObject*) { RunReport(false); }

void TfrmVRBaseOpt::btnPreviewClick(TObject*) { RunReport(true); }

bool TfrmVRBaseOpt::WindowStatement(AnsiString& Sql) {
  // Options are collected, built in mode 0 from the third collected set, and assembled; table
  // rights follow only while UseRightsFilter is on, which FormCreate sets.
  if (!CollectOptions()) return false;
  BuildQuery(0, CollectedOptions[2]);
  AssembleQuery(Sql);
  if (UseRightsFilter) Sql = ApplyTableRights(Sql);
  return true;
}

bool TfrmVRBaseOpt::RunReport(bool Preview) {
  AnsiString Sql;
  // No layout window is loaded when the options fail.
  return WindowStatement(Sql) && RunWithSql(Sql, Preview);
}

void TfrmVRBaseOpt::SelectHostLayout(const Variant& Key) {
  // The key is looked up under the program code; "<New>" keeps the layout already chosen.
  FormatNameFromHost = TUserDefIni(ClientPath).Lookup(ProgramCode, VarToStrDef(Key, ""));
  if (FormatNameFromHost == kNewLayout) return;
  const AnsiString Name = VarToStr(KwConverter->FromDisplay(FormatNameFromHost));
  // A name missing from the list selects nothing, but the text is still set, and LayoutName reads
  // the text.
  cboFormStyleName->SetItemIndex(cboFormStyleName->Items()->IndexOf(Name));
  cboFormStyleName->SetText(VarToStr(KwConverter->ToDisplay(Name)));
}

bool TfrmVRBaseOpt::RunReportFor(const Variant& Options, bool Preview) {
  // Options come from the caller in mode 1, so no send-status condition is used; the first option
  // is the key for the layout lookup.
  Converted = true;
  BuildQuery(1, Options);
  AnsiString Sql;
  AssembleQuery(Sql);
  SelectHostLayout(Options[VarArrayLowBound(Options, 1)]);
  return RunWithSql(Sql, Preview);
}

bool TfrmVRBaseOpt::RunWithSql(const AnsiString& Sql, bool Preview) {
  // Only a result of 1 (data opened) goes on; LoadFormatWindow has already reported the other
  // results.
  if (LoadFormatWindow(Sql) != 1) return false;
  FollowGeneratedPages();
  bool Done = false;
  try {
    if (Preview) {
      FormatWindow->PrintCountMode = pcmPreview;
      FormatWindow->Preview();
      Done = true;
    } else {
      FormatWindow->PrintCountMode = pcmPrint;
      // A preview counts as done once shown; a print returns the layout window's own result.
      Done = FormatWindow->Print();
    }
    LastPageCount = FormatWindow->QuickRep1->QRPrinter()->PageCount();
    // The printer chosen in the dialog is kept, so the next load reuses it.
    PrinterIndex = FormatWindow->QuickRep1->QRPrinter()->PrinterIndex();
  } catch (const Exception& E) {
    // A job that could not be delivered printed and counted nothing.
    ReleaseFormatWindow();
    ShowMessageDlg(E.Message, mtError, {mbOK});
    return false;
  }
  // The layout window is freed after each run, whether it succeeds or fails.
  ReleaseFormatWindow();
  return Done;
}

// The window is owned by this form, so its removal reaches Notification. The unique_ptr frees it
// if the cast fails and is released once the window's type is confirmed.
TfrmVRBaseFmt* TfrmVRBaseOpt::NewFormatWindow() {
  if (!FormatClass) throw Exception("The report has no layout window class");
  std::unique_ptr<TComponent> Created(CreateComponent(*FormatClass, this));
  auto* Format = ObjectAs<TfrmVRBaseFmt>(Created.get());
  if (!Format) throw Exception("Invalid class typecast");
  Created.release();
  return Format;
}

void TfrmVRBaseOpt::FollowGeneratedPages() {
  // Progress is hooked only when a handler is set and a window is loaded.
  if (!OnRunProgress || !FormatWindow) return;
  FormatWindow->QuickRep1->QRPrinter()->PageStore().OnPageAvailable = [this](int Count) {
    // The handler is checked again at each call, since it may be cleared after hooking; the total
    // is given as 0 because it is not known yet.
    if (OnRunProgress) OnRunProgress("generated", Count, 0);
  };
}

void TfrmVRBaseOpt::ReleaseFormatWindow() {
  // Deleting a null pointer does nothing, so this may run when no window is loaded;
  // LoadFormatWindow calls it first.
  delete FormatWindow;
  FormatWindow = nullptr;
}

AnsiString TfrmVRBaseOpt::LayoutName() { return VarToStr(KwConverter->FromDisplay(cboFormStyleName->Text())); }

void TfrmVRBaseOpt::ShowFetchFailed() {
  // The message gets the connection's address and port; the remaining arguments are blank.
  ShowCodedMessage("E", "000025", {},
                   {Variant(MainMidas->Address()), Variant(IntToStr(MainMidas->Port())), Variant(""), Variant(""),
                    Variant(""), Variant("")});
}

// Returns 1 when data opened, 0 when none came back (a warning is shown) and -1 on failure (a
// failed-fetch message is shown). Any earlier window is freed first, and the statement is kept in
// LastStatement.
int TfrmVRBaseOpt::LoadFormatWindow(const AnsiString& Sql, int PacketRows) {
  ReleaseFormatWindow();
  LastStatement = Sql;
  LastPageCount = 0;
  int Result = -1;
  try {
    FormatWindow = NewFormatWindow();
    TfrmVRBaseFmt* F = FormatWindow;
    F->FormatName = LayoutName();
    WriteAlertLog("VRBASE", F->FormatName, "D");
    // A message handled here may free the window; Notification then nulls FormatWindow and the
    // load gives -1.
    Application->ProcessMessages();
    if (!FormatWindow) return -1;  // freed while messages ran

    F->SendModes = SendMode;
    F->ProgramCode = ProgramCode;
    F->CompanyCode = CompanyCode;
    F->CompanyDbName = CompanyDatabase;
    F->UserCode = UserCode;
    F->DateType = cboDateType->ItemIndex() + 1;
    F->DateSeparator = DateSeparator();
    // The window keeps pointers to this form's settings and company lines; it is owned by this
    // form.
    F->SysParams = &SysInfo;
    F->CompanyInfo = &CompanyInfo;
    if (VarIsDispatch(HostObject)) {
      F->Validator = OleGet(HostObject, "Com_Validator");
      F->Counter = OleGet(HostObject, "Com_Counter");
    }
    const AnsiString Name = CaptionName.empty() ? ProgramCode : CaptionName;
    // Example: company line "X" and caption "Sales" give "X - Sales"; with no company lines the
    // title starts with " - ".
    F->QuickRep1->SetReportTitle((CompanyInfo.Count() ? CompanyInfo.Strings(0) : AnsiString()) + " - " + Name);
    F->QuickRep1->QRPrinter()->SetPrinterIndex(PrinterIndex);
    F->BindData();
    // A positive packet size, as RunReportToPdf passes, makes the data arrive in packets read
    // forward only.
    if (PacketRows > 0) {
      F->ClientDataSet1->SetPacketRecords(PacketRows);
      F->ForwardOnlyRows = true;
    }
    // The extension-field builder of the layout window would widen the
    // statement here; without one the statement runs as it is.
    Result = F->OpenData(Sql);
  } catch (const Exception& E) {
    // The connection could not give its server (it went away): reported
    // as a failed fetch.
    RecordError(E.Message);
    Result = -1;
  }
  if (Result == 1) {
    AfterDataOpened(FormatWindow);
    return 1;
  }
  ReleaseFormatWindow();
  if (Result == 0)
    ShowCodedMessage("W", "000006", {}, {Variant("")});
  else
    ShowFetchFailed();
  // Every result other than 1 or 0 counts as -1: OpenData returning 2 frees the window and shows
  // the failed-fetch message.
  return Result == 0 ? 0 : -1;
}

// ---- The layout window's owner ---------------------------------------------------------------

TCustomRemoteServer* TfrmVRBaseOpt::FormatConnection() { return MainMidas; }

Variant TfrmVRBaseOpt::FetchServerObject() {
  // The server is also kept in ServerObject, which Initialize and layout deletion call.
  ServerObject = MainMidas->GetServer();
  return ServerObject;
}

// ---- Design --------------------------------------------------------------------------------------

void TfrmVRBaseOpt::btnDesignClick(TObject*) {
  // Only one design window exists at a time; a second click while one is open does nothing.
  if (DesignWindow) return;
  DesignWindow = NewFormatWindow();
  DesignWindow->FormatName = LayoutName();
  if (ExtensionEnabled) {
    SetGroupByPart("");
    SetOrderByPart("");
    // With extensions on, the group and order sections are reset and the query rebuilt from the
    // current options before designing.
    if (CollectOptions()) BuildQuery(0, CollectedOptions[2]);
  }
  DesignWindow->Show();
  // This form stays disabled while designing; EndDesign enables it again.
  SetEnabled(false);
  DesignWindow->SetDesignMode(true);
}

void TfrmVRBaseOpt::EndDesign() {
  if (!DesignWindow) return;
  TfrmVRBaseFmt* Design = DesignWindow;
  // The pointer is cleared first, so a call made while closing returns at once.
  DesignWindow = nullptr;
  SetEnabled(true);
  Design->Close();
  // Close may already have started destroying the window; it is deleted only when that has not
  // happened.
  if (!Design->ComponentState().Contains(csDestroying)) delete Design;
  // The list is reloaded so layouts saved while designing appear.
  LoadLayoutList();
  BringToFront();
}

// ---- Layout list ----------------------------------------------------------------------------------

void TfrmVRBaseOpt::SetFormatClass(const TClassInfo* Class) {
  FormatClass = Class;
  // Layouts are looked up by class name, so the list depends on the class.
  LoadLayoutList();
}

void TfrmVRBaseOpt::cboFormStyleNameDropDown(TObject*) { LoadLayoutList(); }

void TfrmVRBaseOpt::LoadLayoutList() {
  TStrings* Items = cboFormStyleName->Items();
  // The current text is remembered ("<New>" while the list is empty) so it can be selected again
  // after the rebuild.
  const AnsiString Current = Items->Count() == 0 ? kNewLayout : cboFormStyleName->Text();
  Items->Clear();
  if (cboFormStyleName->Enabled()) Items->Add(kNewLayout);
  Variant Rows;
  if (FormatClass && ValidateValue("WARRANT", "01", true, Rows, VarArrayOf({AnsiString(FormatClass->Name)})) &&
      VarIsArray(Rows)) {
    for (int r = VarArrayLowBound(Rows, 1); r <= VarArrayHighBound(Rows, 1); ++r) {
      const Variant Row = Rows.GetElement({r});
      // Element 1 of a row is its option state and element 0 its name; a layout is listed only
      // when its state matches the controls.
      if (OptionStateMatches(ElementText(Row, 1))) Items->Add(ElementText(Row, 0));
    }
  }
  const int At = Items->IndexOf(Current);
  // A name no longer present falls back to item 0, which is "<New>" or the first layout.
  cboFormStyleName->SetItemIndex(At >= 0 ? At : 0);
}

// State lines read "component:anything=value", e.g. "cboKind:idx=2" matches when cboKind's index
// is 2, and a check box matches "1" or "0". Blank lines are skipped, so an empty state matches. A
// line without ":" or "=", an unknown component or an unsupported control type fails the match.
bool TfrmVRBaseOpt::OptionStateMatches(const AnsiString& State) {
  TStringList Lines;
  Lines.SetText(State);
  for (int i = 0; i < Lines.Count(); ++i) {
    const AnsiString Line = Lines.Strings(i);
    if (Trim(Line).empty()) continue;
    const size_t Colon = Line.find(':'), Equal = Line.find('=');
    if (Colon == AnsiString::npos || Equal == AnsiString::npos) return false;
    TComponent* C = FindComponent(Trim(Line.substr(0, Colon)));
    if (!C) return false;
    AnsiString Value;
    if (auto* Combo = ObjectAs<TCustomComboBox>(C))
      Value = IntToStr(Combo->ItemIndex());
    else if (auto* Group = ObjectAs<TCustomRadioGroup>(C))
      Value = IntToStr(Group->ItemIndex());
    else if (auto* KwGroup = ObjectAs<TKwRadioGroup>(C))
      Value = IntToStr(KwGroup->ItemIndex());
    else if (auto* Check = ObjectAs<TCustomCheckBox>(C))
      Value = Check->Checked() ? "1" : "0";
    else
      return false;
    if (Value != Trim(Line.substr(Equal + 1))) return false;
  }
  return true;
}

void TfrmVRBaseOpt::btnDelFormStypeClick(TObject*) {
  const AnsiString Shown = cboFormStyleName->Text();
  // "<New>" in any case names no stored layout.
  if (UpperCase(Shown) == "<NEW>") return;
  if (ShowMsg(GB("确认删除选中的凭证格式吗?"), mtWarning, {mbYes, mbNo}) != mrYes) return;
  const AnsiString ClassName = FormatClass ? AnsiString(FormatClass->Name) : AnsiString();
  const AnsiString Name = Trim(LayoutName());
  Variant Found;
  if (!ValidateValue("WARRANT", "03", false, Found, VarArrayOf({ClassName, Name}))) {
    ShowMsg(GB("格式档不存在!"), mtError, {mbOK});
    return;
  }
  // An empty or null result ends the deletion without a message.
  if (VarIsEmpty(Found) || VarIsNull(Found)) return;
  int Deleted = 0;
  try {
    Variant Key = VarArrayOf({ClassName, Name});
    // The key is converted to the database form before it goes to the server.
    Key = KwConverter->ToDatabase(Key);
    Deleted = OleCall(ServerObject, "RunDeleteSQL", {Key}).AsInteger();
  } catch (const Exception& E) {
    // A failed call leaves Deleted at 0, which shows the failure message.
    RecordError(E.Message);
  }
  if (Deleted > 0)
    ShowMsg(GB("删除成功!"), mtInformation, {mbOK});
  else
    ShowMsg(GB("删除失败!"), mtError, {mbOK});
  LoadLayoutList();
  // Item 0 is chosen after the reload whatever layout was shown.
  cboFormStyleName->SetItemIndex(0);
}

void TfrmVRBaseOpt::cboFormStyleNameKeyPress(TObject*, char& Key) {
  // Backspace and "." always pass.
  if (Key == '\b' || Key == '.') return;
  // The length after the key replaces the selection: 20 characters with none selected give 21,
  // over the limit, so the key is dropped; with 3 selected they give 18.
  const int Length = static_cast<int>(cboFormStyleName->Text().size()) - cboFormStyleName->SelLength() + 1;
  if (Length > kLayoutNameLimit) {
    Key = 0;
    ShowCodedMessage("E", "100319");
  }
}

// ---- Printer and paper -----------------------------------------------------------------------------

void TfrmVRBaseOpt::btnPrintSetupClick(TObject*) {
  PrintDialog->Settings().PrinterIndex = PrinterIndex;
  // The printer index changes only when the dialog is confirmed.
  if (PrintDialog->Execute()) PrinterIndex = PrintDialog->Settings().PrinterIndex;
}

void TfrmVRBaseOpt::btnPaperSizeClick(TObject*) {
  if (VarIsDispatch(HostObject)) {
    try {
      OleCall(HostObject, "SetFormCreateStyle", {Variant(cboFormStyleName->Text())});
    } catch (const Exception&) {
      // A host without the call still shows the paper settings.
    }
  }
  // A temporary layout window, freed when this method returns, supplies the page settings.
  std::unique_ptr<TfrmVRBaseFmt> Format(NewFormatWindow());
  Format->FormatName = LayoutName();
  Application->ProcessMessages();
  TQuickRep* Report = Format->QuickRep1;
  const TQRPage& Page = *Report->Page();
  // The paper size and unit values index the lines of the two memos; a value without a line gives
  // an empty text.
  const int Size = static_cast<int>(Page.PaperSize());
  const int Unit = static_cast<int>(Report->Units());
  auto Line = [](TMemo* Memo, int Index) {
    return Index >= 0 && Index < Memo->Lines()->Count() ? Memo->Lines()->Strings(Index) : AnsiString();
  };
  ShowCodedMessage("I", "000012", {},
                   {Variant(Line(moPaperSize, Size)), Variant(FloatToStr(Page.ValueInUnits(TQRPage::LengthValue, Report->Units()))),
                    Variant(FloatToStr(Page.ValueInUnits(TQRPage::WidthValue, Report->Units()))),
                    Variant(Line(moUnits, Unit))});
}

// ---- Picture export -----------------------------------------------------------------------------

bool TfrmVRBaseOpt::ExportReportImages(const Variant& Options, int Kind, const AnsiString&, const AnsiString& Target,
                                       int Dpi) {
  // Mode 1 is used, so there is no send-status filter; the key for the layout is the first option.
  BuildQuery(1, Options);
  AnsiString Sql;
  AssembleQuery(Sql);
  SelectHostLayout(Options[VarArrayLowBound(Options, 1)]);
  // The margin flags are reset before loading, which calls AfterDataOpened, and are copied to the
  // window after generation, so values set during loading reach it.
  ImageKeepLeft = ImageKeepTop = false;
  if (LoadFormatWindow(Sql) != 1) return false;
  bool Result = false;
  try {
    FormatWindow->ImageDpi = Dpi;
    if (FormatWindow->Generate()) {
      FormatWindow->KeepHorzMargin = ImageKeepLeft;
      FormatWindow->KeepVertMargin = ImageKeepTop;
      Result = ExportPages(Target, Kind, Dpi);
    }
  } catch (const Exception& E) {
    RecordError(E.Message);
    Result = false;
  }
  ReleaseFormatWindow();
  return Result;
}

namespace {

// An output that tells each page written.
class TProgressOutput : public TPageOutput {
 public:
  using TProgress = std::function<void(const char*, int, int)>;
  // Wraps another page output, forwarding each call and reporting progress after each page it
  // passes on.
  TProgressOutput(std::unique_ptr<TPageOutput> Output, TProgress Progress)
      : FOutput(std::move(Output)), FProgress(std::move(Progress)) {}
  bool MakesCopies() const override { return FOutput->MakesCopies(); }
  void Begin(int Pages) override {
    FTotal = Pages;
    FOutput->Begin(Pages);
  }
  void Page(const TPageMetafile& Page, const TPageResources& Resources) override {
    FOutput->Page(Page, Resources);
    // The count runs from 1 and is reported with the total given to Begin.
    if (FProgress) FProgress("written", ++FWritten, FTotal);
  }
  void Finish() override { FOutput->Finish(); }
  AnsiString Result() const override { return FOutput->Result(); }

 private:
  std::unique_ptr<TPageOutput> FOutput;
  TProgress FProgress;
  int FTotal = 0;
  int FWritten = 0;
};

}  // namespace

bool TfrmVRBaseOpt::RunReportToFiles(const AnsiString& OutputName, const AnsiString& Target, int Dpi) {
  const TPageOutputClass* Output = FindPageOutput(OutputName);
  // An unknown output name throws before any statement is built or window loaded.
  if (!Output || !Output->Create) throw Exception("There is no page output \"" + OutputName + "\".");
  AnsiString Sql;
  if (!WindowStatement(Sql) || LoadFormatWindow(Sql) != 1) return false;
  FollowGeneratedPages();
  bool Result = false;
  try {
    FormatWindow->ImageDpi = Dpi;
    if (FormatWindow->Generate()) {
      // The page count is known once generation ends, before the pages are written.
      LastPageCount = FormatWindow->QuickRep1->QRPrinter()->PageCount();
      Result = WritePages(*Output, Target, Dpi);
    }
  } catch (const Exception& E) {
    ReleaseFormatWindow();
    ShowMessageDlg(E.Message, mtError, {mbOK});
    return false;
  }
  ReleaseFormatWindow();
  return Result;
}

TPdfRunResult TfrmVRBaseOpt::RunReportToPdf(const AnsiString& FileName, const TPdfRunOptions& Options) {
  AnsiString Sql;
  // Data is fetched in packets of BulkPacketRows, forward only; any failure returns an empty
  // result.
  if (!WindowStatement(Sql) || LoadFormatWindow(Sql, BulkPacketRows) != 1) return {};
  TPdfRunResult Result;
  try {
    const AnsiString Folder = ExtractFilePath(ExpandFileName(FileName));
    if (!ForceDirectories(Folder))
      throw EFCreateError("Cannot create the folder \"" + Folder + "\". " + SysErrorMessage(GetLastOSError()));
    Result = FormatWindow->GenerateToPdf(FileName, Options);
    LastPageCount = Result.Pages;
  } catch (const Exception& E) {
    ReleaseFormatWindow();
    ShowMessageDlg(E.Message, mtError, {mbOK});
    return {};
  }
  ReleaseFormatWindow();
  return Result;
}

bool TfrmVRBaseOpt::ExportPages(const AnsiString& Target, int Kind, int Dpi) {
  const TPageOutputClass* Output = FindPictureKind(Kind);
  // An unknown picture kind, or one that cannot create an output, gives false.
  return Output && Output->Create && WritePages(*Output, Target, Dpi);
}

bool TfrmVRBaseOpt::WritePages(const TPageOutputClass& Output, const AnsiString& Target, int Dpi) {
  TPageOutputJob Job;
  Job.FileName = Target + Output.Extension;
  // Example: target "out/rep" gives "out/rep" followed by the output's extension; a DPI of 0 or
  // less becomes 96.
  Job.Dpi = Dpi > 0 ? Dpi : 96;
  Job.Title = FormatWindow->QuickRep1->ReportTitle();
  TProgressOutput Pages(Output.Create(Job), OnRunProgress);
  // The default selection is passed on unchanged; errors propagate to the caller's catch, so
  // reaching the end always returns true.
  OutputPages(FormatWindow->QuickRep1->QRPrinter()->PageStore(), TPageSelection{}, Pages);
  Pages.Finish();
  return true;
}
