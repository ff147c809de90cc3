/*
 * Builds and runs the report over table ASTTC for voucher types of category C1, on top of the
 * voucher option window. The voucher type edit is required and is checked through LoadVoucherType
 * on exit, after a scheme opens and after a pick; Blocked and EnteredTypeText track that check.
 * GetOptionValues turns the window into seven option slots, GetOptionCaptions names them by
 * column, and BuildQuery reads them back (or a host's key triple) into WHERE conditions for one of
 * two SQL dialects. AssembleQuery then joins the five sections. Once the layout has its data, the
 * cost fields are blanked unless the money box, which follows the seventh right, is checked.
 */
#include "src/report/ZKPW31OptF.h"

#include <algorithm>
#include <cassert>

#include "platform/qr/QRCtrls.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/BitCheckBox.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "src/controls/ExtPage.h"
#include "src/controls/F2Button.h"
#include "src/format/ZKPW31FmtF.h"
#include "src/report/LibStrsDates.h"
#include "src/report/LibStrsSql.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"

KW_REGISTER_FORM(TfrmZKPW31)

void TfrmZKPW31::PublishMembers(TPublisher<TfrmZKPW31>& P) {
  // Publishes the layout controls and the voucher type edit's handlers by name, so the streamed
  // layout can bind them.
  KW_PUBLISH_FIELD(P, TfrmZKPW31, lblTC001);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, edtTC001);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, btnTC001);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, txtTC001);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, splTC002);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, splTC003);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, splTC027);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, splTC004);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, TabSheet1);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, lblTC015);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, cboTC015);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, lblTC016);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, cboTC016);
  KW_PUBLISH_FIELD(P, TfrmZKPW31, chkMoneyRight);
  KW_PUBLISH_METHOD(P, TfrmZKPW31, edtTC001Enter);
  KW_PUBLISH_METHOD(P, TfrmZKPW31, edtTC001Exit);
}

TfrmZKPW31::TfrmZKPW31(TComponent* AOwner) : TfrmVROpt(AOwner) {}

// Names of layout components whose data fields AfterDataOpened clears when the money box is
// unchecked.
const char* const TfrmZKPW31::CostTexts[14] = {"txtTC010",  "txtTDK06",  "txtTDK09",  "txtTDK07",  "txtTDK10",
                                               "txtTDK05",  "txtTDK08",  "txtTC049",  "txtTC007A", "txtTC052A",
                                               "txtTC050A", "txtTC053A", "txtTC054A", "txtTCK02"};

namespace {

// The statement's sections in the join dialect. The select list is built
// piece by piece: each setter call trims and appends one blank, which leaves
// the blanks at the piece boundaries that the server's statement cache and
// stored layouts have always seen.
const char* const kSelectColumns =
    "SELECT TC001,TC002,TC003,TC004,TC007,TC009,TC010,TC013,TC015,MQ002 AS CMSMQ002,ASTMB.MB002 AS MB002,"
    "ASTMB.MB003 AS MB003,TC023,TC024,TC011,TC012,TC027,TC032 ,TC016,TC028,TC031,A.MF002 AS MF002C1,"
    "B.MF002 AS MF002C2,ASTTC.CREATOR AS CREATOR";
// The user-defined columns are split across two constants but appended together in a single setter
// call.
const char* const kSelectUserColumns1 =
    " ,ASTTC.UDF01 AS UDF01D, ASTTC.UDF02 AS UDF02D, ASTTC.UDF03 AS UDF03D, ASTTC.UDF04 AS UDF04D, "
    "ASTTC.UDF05 AS UDF05D, ASTTC.UDF06 AS UDF06D, ";
const char* const kSelectUserColumns2 =
    " ASTTC.UDF51 AS UDF51D, ASTTC.UDF52 AS UDF52D, ASTTC.UDF53 AS UDF53D, ASTTC.UDF54 AS UDF54D, "
    "ASTTC.UDF55 AS UDF55D, ASTTC.UDF56 AS UDF56D ";
// Supplier columns, resolved through kJoinSupplier.
const char* const kSelectSupplier = ",TC046,PURMA.MA002 AS PURMA002 ";
// Amount columns. TC006, TCK10, TC008 and TCK11 also feed the cost expression below.
const char* const kSelectAmounts =
    ",TC019,TC020,TC047,TC048,TC049,TC050,TC054,TC052,TC053,TC006,TCK10,TC008,TCK11,TC037,TCK02,TDK01,TDK02,"
    "TDK03,TDK04,TDK05,TDK06,TDK07,TDK08,TDK09,TDK10 ";
// The cost amount: the improved cost (or, without one, the acquisition
// cost) less the accumulated depreciation and the impairment.
const char* const kSelectCost =
    ",CASE WHEN TCK10=0 THEN ISNULL(TC006-TC008-TCK11,0) ELSE ISNULL(TCK10-TC008-TCK11,0) END AS TC004C ";
// ASTTC is aliased under its own name, so the joins and the CREATOR and UDF columns can qualify
// it.
const char* const kFrom = " FROM $$ASTTC AS ASTTC";
// ADMMF is joined twice: as A on TC028, which gives MF002C1, and as B on the creator, which gives
// MF002C2.
const char* const kJoins =
    "LEFT JOIN $$CMSMQ AS CMSMQ ON TC001=MQ001  LEFT JOIN $$ASTTD AS ASTTD ON TD001=TC001 AND TD002=TC002  "
    "LEFT JOIN $$ASTMB AS ASTMB ON TC004=MB001  LEFT JOIN $$ADMMF AS A ON TC028=A.MF001  "
    "LEFT JOIN $$ADMMF AS B ON ASTTC.CREATOR=B.MF001";
// Appended to the join section by a separate setter call.
const char* const kJoinSupplier = " LEFT JOIN $$PURMA AS PURMA ON TC046=MA001 ";
// The join dialect's where clause carries no filter of its own; every condition comes from
// BuildQuery.
const char* const kJoinWhere = " WHERE 1=1 ";

// The Oracle dialect: outer joins in the WHERE section, no user-defined,
// supplier, amount or cost columns.
const char* const kOracleSelect =
    "SELECT TC001,TC002,TC003,TC004,TC007,TC009,TC010,TC013,TC015,MQ002 AS CMSMQ002,MB002,MB003,TC023,TC024,"
    "TC011,TC012,TC027,TC032 ";
// The Oracle dialect lists all its tables in the FROM section and sets no join section.
const char* const kOracleFrom = "FROM $$ASTTC ASTTC,$$CMSMQ CMSMQ,$$ASTMB ASTMB ";
// The (+) marks keep vouchers whose type or asset row is missing, as the left joins of the other
// dialect do.
const char* const kOracleWhere = " Where TC001=MQ001(+) AND TC004=MB001(+) ";

// Both dialects sort by voucher type, then by voucher number.
const char* const kOrderBy = " ORDER BY TC001,TC002";

// The audit and print status conditions by the combo boxes' items.
const char* const kAuditConditions[] = {"='Y'", "='N'", "='V'", ""};
// Indexed by cboTC016's item. FormCreate selects item 1, so the default condition is "= 0 ". The
// last item of each list gives the empty text.
const char* const kPrintConditions[] = {"<> 0 ", "= 0 ", ""};

template <size_t N>
AnsiString ConditionAt(const char* const (&Conditions)[N], int Index) {
  // An index outside the table, such as -1 for no selection, gives the empty text instead of
  // reading past the array.
  return Index >= 0 && static_cast<size_t>(Index) < N ? AnsiString(Conditions[Index]) : AnsiString();
}

// "='value'" with the value's quotes doubled, so that no value leaves its
// quotes.
AnsiString EqualsText(const AnsiString& Value) { return "=" + QuotedStr(Value); }

}  // namespace

// ---- Creation and declaration ----------------------------------------------------------------

void TfrmZKPW31::FormCreate(TObject* Sender) {
  // The base creation runs first. The combos then get their defaults: item 0 of the audit list,
  // which is ='Y', and item 1 of the print list.
  TfrmVROpt::FormCreate(Sender);
  cboTC015->SetItemIndex(0);
  cboTC016->SetItemIndex(1);
  VersionStamp = "900202-2.1.1.0";
}

void TfrmZKPW31::DeclareOptions() {
  TfrmVROpt::DeclareOptions();
  // VoucherCategory C1 limits the type lookups and the type check in LoadVoucherType to that
  // category.
  SetFormatClass(&TfrmZKPW31Fmt::StaticClass());
  MainTable = "ASTTC";
  VoucherCategory = "C1";
  // Seven options, matching the seven slots that GetOptionValues fills and GetOptionCaptions
  // names.
  AddOptionCount(7);
  // Each stop control is added only when it is missing, so repeated declarations add no
  // duplicates.
  for (TWinControl* Stop : {static_cast<TWinControl*>(splTC004), static_cast<TWinControl*>(chkMoneyRight)})
    if (std::find(EnterStopControls.begin(), EnterStopControls.end(), Stop) == EnterStopControls.end())
      EnterStopControls.push_back(Stop);
  // The voucher number bounds take up to 11 characters and the asset bounds up to 20.
  splTC002->edBegin()->SetMaxLength(11);
  splTC002->edFinal()->SetMaxLength(11);
  splTC004->edBegin()->SetMaxLength(20);
  splTC004->edFinal()->SetMaxLength(20);
  // Both date panels are named in one comma-separated text.
  SetDateFields("splTC003,splTC027");
  SetRequiredFields("edtTC001");
  // Both routes send to the address the user types.
  SendRoutes = "FAX,,;EMAIL,,;";
  SendStatusColumn = "TC033";
}

void TfrmZKPW31::RightsChanged() {
  TfrmVROpt::RightsChanged();
  // The money box follows the seventh right. With the right it is enabled and checked; without it,
  // it is unchecked and locked, so AfterDataOpened blanks the cost fields.
  if (Rights.SeventhRight) {
    chkMoneyRight->SetEnabled(true);
    chkMoneyRight->SetChecked(true);
  } else {
    chkMoneyRight->SetChecked(false);
    chkMoneyRight->SetEnabled(false);
  }
}

// ---- Options ------------------------------------------------------------------------------------

bool TfrmZKPW31::GetOptionValues(Variant& Values, int Index) {
  // Base options come first; a false result there stops the method before any check of its own.
  if (!TfrmVROpt::GetOptionValues(Values, Index)) return false;
  const AnsiString Type = Trim(edtTC001->Text());
  // A blank or all-space type is refused. The message names the label, the first page is shown and
  // the focus goes to the edit.
  if (Type.empty()) {
    ShowCodedMessage("E", "000003", {}, {Variant(lblTC001->Caption())});
    pgOption->SetActivePage(tsOption1);
    FocusField(edtTC001);
    return false;
  }
  // A date bound that is no date would only reach the statement as a text
  // no voucher has: it is refused as when the user leaves the panel.
  for (TSelectPanel* Dates : {splTC003, splTC027}) {
    for (TCustomEdit* Bound : {static_cast<TCustomEdit*>(Dates->edBegin()), static_cast<TCustomEdit*>(Dates->edFinal())}) {
      const AnsiString Date8 = DisplayToDate(Bound->Text());
      // An empty bound passes. Only a non-empty text that is no valid eight-digit date fails.
      if (Date8.empty() || IsValidDate8(Date8)) continue;
      pgOption->SetActivePage(tsOption1);
      CheckDateField(Dates, false);
      return false;
    }
  }
  try {
    const int Low = VarArrayLowBound(Values, 1);
    // Option(n) is slot n, counted from 1 over the array's own low bound: with low bound 0,
    // Option(1) is Values[0].
    auto Option = [&](int Number) -> Variant& { return Values[Low + Number - 1]; };
    // The type is stored as a complete condition with its quotes doubled; for example, A'1 becomes
    // ='A''1'.
    Option(1) = EqualsText(Type);
    // Slot order is type, number, date TC003, asset, audit, print, date TC027, so the second date
    // goes last at Low + 6.
    PutPanelValue(splTC002, Values, Low + 1);
    PutRange(splTC003->edBegin()->Text(), splTC003->edFinal()->Text(), Values, Low + 2);
    PutRange(splTC027->edBegin()->Text(), splTC027->edFinal()->Text(), Values, Low + 6);
    PutPanelValue(splTC004, Values, Low + 3);
    // The combos store ready-made conditions; for example, item 1 of the audit list gives ='N'.
    Option(5) = ConditionAt(kAuditConditions, cboTC015->ItemIndex());
    Option(6) = ConditionAt(kPrintConditions, cboTC016->ItemIndex());
    return true;
  } catch (const Exception& E) {
    // Any exception is recorded and the options are refused.
    RecordError(E.Message);
    return false;
  }
}

bool TfrmZKPW31::GetOptionCaptions(Variant& Captions, int Index) {
  if (!TfrmVROpt::GetOptionCaptions(Captions, Index)) return false;
  try {
    const int Low = VarArrayLowBound(Captions, 1);
    const char* const Columns[] = {"TC001", "TC002", "TC003", "TC004", "TC015", "TC016", "TC027"};
    // Captions are the column names in slot order, so they line up with GetOptionValues, with
    // TC027 in slot 7.
    for (int i = 0; i < 7; ++i) Captions[Low + i] = AnsiString(Columns[i]);
    return true;
  } catch (const Exception& E) {
    RecordError(E.Message);
    return false;
  }
}

// ---- The statement -------------------------------------------------------------------------------

void TfrmZKPW31::SetJoinDialectSections() {
  // Each call trims and appends one blank, and the later calls read SelectPart back, so the call
  // order is the column order in the statement.
  SetSelectPart(kSelectColumns);
  SetSelectPart(SelectPart + kSelectUserColumns1 + kSelectUserColumns2);
  SetSelectPart(SelectPart + kSelectSupplier);
  SetSelectPart(SelectPart + kSelectAmounts);
  SetSelectPart(SelectPart + kSelectCost);
  SetFromPart(kFrom);
  SetJoinPart(kJoins);
  // As with the select list, the supplier join is appended after the base joins by reading
  // JoinPart back.
  SetJoinPart(JoinPart + kJoinSupplier);
}

void TfrmZKPW31::SetOracleDialectSections() {
  // The Oracle dialect sets no join section here.
  SetSelectPart(kOracleSelect);
  SetFromPart(kOracleFrom);
}

void TfrmZKPW31::BuildQuery(int Mode, const Variant& Options) {
  // The base builds first, then the sections are set anew for the dialect: 0 uses joins and 1 the
  // Oracle form. Any other value starts from an empty where text and keeps the sections the base
  // left.
  TfrmVROpt::BuildQuery(Mode, Options);
  AnsiString W;
  if (SqlDialect == 0) {
    SetJoinDialectSections();
    W = kJoinWhere;
  } else if (SqlDialect == 1) {
    SetOracleDialectSections();
    W = kOracleWhere;
  }
  // Mode 0 reads the seven slots that GetOptionValues filled.
  if (Mode == 0) {
    const int Low = VarArrayLowBound(Options, 1);
    auto Option = [&](int Number) { return Options.GetElement({Low + Number - 1}); };
    // Slots 1, 5 and 6 already hold complete conditions and go in raw. Slots 2, 3, 7 and 4 are
    // panel values or ranges handed to AddCondition as text.
    AddRawCondition(W, "TC001", VarToStrDef(Option(1), ""));
    AddCondition(W, "TC002", Option(2), ckText);
    AddCondition(W, "TC003", Option(3), ckText);
    AddCondition(W, "TC027", Option(7), ckText);
    AddCondition(W, "TC004", Option(4), ckText);
    AddRawCondition(W, "TC015", VarToStrDef(Option(5), ""));
    AddRawCondition(W, "TC016", VarToStrDef(Option(6), ""));
  } else if (Mode == 1) {
    // The host names a voucher type, an asset and a voucher number; empty
    // ones do not limit the rows.
    const struct {
      const char* Column;
      int Element;
    } Keys[] = {{"TC001", 0}, {"TC004", 1}, {"TC002", 2}};
    // Element 0 is the type, 1 the asset and 2 the voucher number. Example: elements A1, empty and
    // 0001 give conditions on TC001 and TC002 only.
    for (const auto& Key : Keys) {
      const AnsiString Value = ElementText(Options, Key.Element);
      // Each value is quoted, with doubled quotes, before it goes in raw.
      if (!Value.empty()) AddRawCondition(W, Key.Column, EqualsText(Value));
    }
  }
  // The where text is stored only after all conditions have been added to it.
  SetOrderByPart(kOrderBy);
  SetWherePart(W);
}

void TfrmZKPW31::AssembleQuery(AnsiString& Sql) {
  TfrmVROpt::AssembleQuery(Sql);
  // The whole statement is rebuilt from the five sections and replaces whatever the base call put
  // in Sql.
  Sql = SelectPart + FromPart + JoinPart + WherePart + OrderByPart;
}

void TfrmZKPW31::AfterDataOpened(TfrmVRBaseFmt* FormatWindow) {
  TfrmVROpt::AfterDataOpened(FormatWindow);
  // Nothing is blanked without a layout window or when the money box is checked.
  if (!FormatWindow || chkMoneyRight->Checked()) return;
  // Found by name: a redesigned layout may have dropped some of them.
  for (const char* Name : CostTexts)
    if (auto* Text = ObjectAs<TQRDBText>(FormatWindow->FindComponent(Name))) Text->SetDataField("");
}

// ---- The voucher type ------------------------------------------------------------------------------

bool TfrmZKPW31::LoadTypeName() {
  // Unknown note and sign-off codes stay silent here; an unknown type is still reported by
  // LoadVoucherType.
  const Variant Row = LoadVoucherType(edtTC001->Text(), false);
  // Unassigned means an unknown type, so the edit and the caption are cleared and the rejected
  // text does not stay.
  if (VarIsEmpty(Row)) {
    edtTC001->SetText("");
    txtTC001->SetCaption("");
    return false;
  }
  // The empty-text result (no type) gives an empty caption; a row gives its element 0.
  txtTC001->SetCaption(VarIsArray(Row) ? ElementText(Row, 0) : AnsiString());
  return true;
}

// EnteredTypeText lets the exit handler skip an unchanged type.
void TfrmZKPW31::edtTC001Enter(TObject*) { EnteredTypeText = edtTC001->Text(); }

void TfrmZKPW31::edtTC001Exit(TObject*) { LeaveVoucherType(); }

void TfrmZKPW31::LeaveVoucherType() {
  // Blocked is cleared on each check and set only when the type fails.
  Blocked = false;
  // An empty type clears the caption without loading, so the presets of the last loaded type stay
  // in place.
  if (edtTC001->Text().empty()) {
    txtTC001->SetCaption("");
    return;
  }
  // Unchanged text is not checked again.
  if (edtTC001->Text() == EnteredTypeText || LoadTypeName()) return;
  Blocked = true;
  FocusField(edtTC001);
  // After a failure LoadTypeName has already cleared the edit. Clearing EnteredTypeText makes
  // retyping the same type check it again.
  EnteredTypeText.clear();
}

void TfrmZKPW31::SchemeOpened() {
  TfrmVROpt::SchemeOpened();
  // A loaded scheme may have changed the type edit, so the type is checked here just as on leaving
  // the edit.
  LeaveVoucherType();
}

// ---- Lookups ---------------------------------------------------------------------------------------

void TfrmZKPW31::F2Action(unsigned short Key, TWinControl* Control) {
  // The base handles the note and sign-off codes first, then this method goes on to its own
  // controls.
  TfrmVROpt::F2Action(Key, Control);
  if (!Control) return;
  if (Control == edtTC001) {
    Variant Result;
    // The pick list starts at the current text and is limited to VoucherCategory.
    F2Lookup("CMSMQ", "06", Result, false, edtTC001->Text(), VarArrayOf({VoucherCategory}));
    if (!VarIsArray(Result) || VarArrayHighBound(Result, 1) < VarArrayLowBound(Result, 1)) return;
    const Variant Row = Result.GetElement({VarArrayLowBound(Result, 1)});
    if (!VarIsArray(Row)) return;
    edtTC001->SetText(ElementText(Row, 0));
    // The pick is recorded as entered, so leaving the edit does not check it a second time.
    EnteredTypeText = edtTC001->Text();
    // The pick row's element 1 is shown at once. LoadTypeName then presets the window and replaces
    // the caption with the type row's element 0.
    txtTC001->SetCaption(ElementText(Row, 1));
    LoadTypeName();
    return;
  }
  // Panel edits are told apart by their owner, the select panel.
  TComponent* Panel = Control->Owner();
  if (Panel == splTC003 || Panel == splTC027) {
    // The picker starts at the shown date; without a picker, or when no
    // date was chosen, the text stays.
    const AnsiString Shown = DisplayToDate(Control->Text());
    AnsiString Picked;
    PickDate(Shown, DateType() > 3, Picked);
    // The text is replaced only by a non-empty pick that differs from the shown date.
    if (!Picked.empty() && Picked != Shown) Control->SetText(Picked);
  } else if (Panel == splTC004) {
    PanelF2(Control, "ASTMB", "01", Control->Text(), Variant());
  } else if (Panel == splTC002) {
    // The voucher number lookup is filtered by the type currently in edtTC001.
    PanelF2(Control, "ASTTC", "60", Control->Text(), VarArrayOf({edtTC001->Text()}));
  }
}
