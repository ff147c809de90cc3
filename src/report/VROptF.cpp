/*
 * Fills the voucher option window's two groups of common texts (footer notes and sign-off lines),
 * the every-page flags and the totals flag, then hands them to a voucher layout window once its
 * rows are open. Each group is a TTextGroup value built on demand from the window's controls, so
 * one set of methods serves both groups. LoadVoucherType looks the type up in CMSMQ and falls back
 * on the program's CMSMT row where the type gives no code; PresetTexts then passes the codes to
 * LoadTexts. EnteredText is shared by both code edits: it is set on entering or by a pick, so
 * leaving an unchanged code skips the reload. HostRequest and ExportRequest are set only for the
 * length of one host call.
 */
#include "src/report/VROptF.h"

#include <cassert>

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/BitCheckBox.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "src/controls/DBLabel.h"
#include "src/controls/F2Button.h"
#include "src/environment/CodeConverter.h"
#include "src/format/VRFormatF.h"
#include "src/framework/UserDefINI.h"

KW_REGISTER_FORM(TfrmVROpt)

void TfrmVROpt::PublishMembers(TPublisher<TfrmVROpt>& P) {
  // Publishes every layout control and the four code-edit handlers by name, so the streamed layout
  // can bind its components and events to these fields.
  KW_PUBLISH_FIELD(P, TfrmVROpt, chkTotalPrint);
  KW_PUBLISH_FIELD(P, TfrmVROpt, grpNote);
  KW_PUBLISH_FIELD(P, TfrmVROpt, lblNoteID);
  KW_PUBLISH_FIELD(P, TfrmVROpt, edtNoteID);
  KW_PUBLISH_FIELD(P, TfrmVROpt, btnNote);
  KW_PUBLISH_FIELD(P, TfrmVROpt, lblNote1);
  KW_PUBLISH_FIELD(P, TfrmVROpt, lblNote2);
  KW_PUBLISH_FIELD(P, TfrmVROpt, lblNote3);
  KW_PUBLISH_FIELD(P, TfrmVROpt, edtNote1);
  KW_PUBLISH_FIELD(P, TfrmVROpt, edtNote2);
  KW_PUBLISH_FIELD(P, TfrmVROpt, edtNote3);
  KW_PUBLISH_FIELD(P, TfrmVROpt, chkNoteEPPrint);
  KW_PUBLISH_FIELD(P, TfrmVROpt, grpSignIn);
  KW_PUBLISH_FIELD(P, TfrmVROpt, lblSignInID);
  KW_PUBLISH_FIELD(P, TfrmVROpt, edtSignInID);
  KW_PUBLISH_FIELD(P, TfrmVROpt, btnSignIn);
  KW_PUBLISH_FIELD(P, TfrmVROpt, lblSignIn1);
  KW_PUBLISH_FIELD(P, TfrmVROpt, lblSignIn2);
  KW_PUBLISH_FIELD(P, TfrmVROpt, lblSignIn3);
  KW_PUBLISH_FIELD(P, TfrmVROpt, edtSignIn1);
  KW_PUBLISH_FIELD(P, TfrmVROpt, edtSignIn2);
  KW_PUBLISH_FIELD(P, TfrmVROpt, edtSignIn3);
  KW_PUBLISH_FIELD(P, TfrmVROpt, chkSignInEPPrint);
  KW_PUBLISH_METHOD(P, TfrmVROpt, edtNoteIDEnter);
  KW_PUBLISH_METHOD(P, TfrmVROpt, edtNoteIDExit);
  KW_PUBLISH_METHOD(P, TfrmVROpt, edtSignInIDEnter);
  KW_PUBLISH_METHOD(P, TfrmVROpt, edtSignInIDExit);
}

TfrmVROpt::TfrmVROpt(TComponent* AOwner) : TfrmVRBaseOpt(AOwner) {}

namespace {

// The longest note or sign-off line, in bytes.
constexpr int kTextLineLimit = 255;
// The sign-off code whose lines come from the sign-off workflow's history.
const AnsiString kWorkflowSignOff = "SGNARA";

}  // namespace

// ---- The two groups of common texts ---------------------------------------------------------

TfrmVROpt::TTextGroup TfrmVROpt::NoteGroup() {
  // Kind "1" is the first key of every CMSMS lookup for this group. The lines are listed in
  // display order, so index 0 is the first printed line. NameText is the catalogue key that names
  // the group in the unknown-code message.
  return {"1", "100235", edtNoteID, {edtNote1, edtNote2, edtNote3}, btnNote, chkNoteEPPrint};
}

TfrmVROpt::TTextGroup TfrmVROpt::SignOffGroup() {
  // Same shape as NoteGroup, with kind "2". A fresh value is built on each call from the current
  // control pointers.
  return {"2", "100236", edtSignInID, {edtSignIn1, edtSignIn2, edtSignIn3}, btnSignIn, chkSignInEPPrint};
}

void TfrmVROpt::ClearTexts(const TTextGroup& Group) {
  // The code edit is cleared too, so after a failed lookup the group shows neither the rejected
  // code nor stale lines.
  Group.Code->SetText("");
  for (TEdit* Line : Group.Lines) Line->SetText("");
}

bool TfrmVROpt::LoadTexts(const TTextGroup& Group, const AnsiString& Code, bool ShowErrors) {
  // Clearing first means an empty or unknown code leaves all three lines empty. An empty code
  // counts as success.
  ClearTexts(Group);
  if (Code.empty()) return true;
  Variant Row;
  // The code is looked up under the group's kind. The returned row holds the three lines at
  // elements 1 to 3, which the loop below reads with i + 1.
  if (ValidateValue("CMSMS", "01", false, Row, VarArrayOf({AnsiString(Group.Kind), Code}))) {
    // The row is converted from the database's code page unless the window already converts it.
    if (!WindowConverted()) Row = KwConverter->FromDatabase(Row);
    Group.Code->SetText(Code);
    for (int i = 0; i < 3; ++i) Group.Lines[i]->SetText(ElementText(Row, i + 1));
    return true;
  }
  // Without ShowErrors, an unknown code still returns true and leaves the group empty without a
  // message. PresetTexts ignores the result either way.
  if (!ShowErrors) return true;
  // The message names the group through the catalogue text looked up from NameText.
  ShowCodedMessage("W", "000004", {}, {Variant(GetMessageText("R", Group.NameText))});
  return false;
}

bool TfrmVROpt::LoadNote(const AnsiString& Code, bool ShowErrors) { return LoadTexts(NoteGroup(), Code, ShowErrors); }

bool TfrmVROpt::LoadSignOff(const AnsiString& Code, bool ShowErrors) {
  return LoadTexts(SignOffGroup(), Code, ShowErrors);
}

// When locked, the code edit also turns to the button-face colour, while the lines keep whatever
// text they hold.
void TfrmVROpt::SetGroupEditable(const TTextGroup& Group, bool Editable) {
  Group.Code->SetEnabled(Editable);
  Group.Code->SetColor(Editable ? clWindow : clBtnFace);
  Group.Button->SetEnabled(Editable);
  for (TEdit* Line : Group.Lines) Line->SetEnabled(Editable);
  Group.EveryPage->SetEnabled(Editable);
}

// Chooses the group's code and editability by priority. The type row's own code wins; without one,
// the program row's code is used. Editable stays true when neither gives a code. Example: a type
// row with an empty note code, flag "N" and no program row locks the group with empty lines. The
// same type with a program row whose note code is empty leaves the group editable.
void TfrmVROpt::PresetTexts(const TTextGroup& Group, const Variant& TypeRow, int CodeAt, int EditableAt,
                            const Variant& ProgramRow, int ProgramCodeAt, int ProgramEditableAt, bool ShowErrors) {
  ClearTexts(Group);
  const AnsiString Code = ElementText(TypeRow, CodeAt);
  bool Editable = true;
  if (!Code.empty()) {
    LoadTexts(Group, Code, ShowErrors);
    // Only an exact "Y" keeps the group editable; an empty flag locks it.
    Editable = ElementText(TypeRow, EditableAt) == "Y";
  } else if (!VarIsArray(ProgramRow)) {
    // A voucher type without a code of its own and no program settings:
    // free lines unless the type forbids them.
    Editable = !VarIsArray(TypeRow) || ElementText(TypeRow, EditableAt) != "N";
  } else if (const AnsiString ProgramCode = ElementText(ProgramRow, ProgramCodeAt); !ProgramCode.empty()) {
    // Reached only when the type row has no code and a program row exists.
    LoadTexts(Group, ProgramCode, ShowErrors);
    Editable = ElementText(ProgramRow, ProgramEditableAt) == "Y";
  }
  // Runs on every path, so each call also undoes an earlier lock.
  SetGroupEditable(Group, Editable);
}

// Shows the host's pick list for the group's kind and copies the first returned row. An empty or
// non-array result leaves the group as it was.
void TfrmVROpt::PickTexts(const TTextGroup& Group) {
  Variant Result;
  F2Lookup("CMSMS", "01", Result, false, "", VarArrayOf({AnsiString(Group.Kind)}));
  if (!VarIsArray(Result) || VarArrayHighBound(Result, 1) < VarArrayLowBound(Result, 1)) return;
  const Variant Row = Result.GetElement({VarArrayLowBound(Result, 1)});
  // Pick rows are laid out differently from validation rows: the code is element 0 and the lines
  // are elements 2 to 4.
  Group.Code->SetText(ElementText(Row, 0));
  // Recording the picked code as entered stops the exit handler from reloading it and overwriting
  // the picked lines.
  EnteredText = Group.Code->Text();
  for (int i = 0; i < 3; ++i) Group.Lines[i]->SetText(ElementText(Row, i + 2));
}

void TfrmVROpt::LeaveCode(const TTextGroup& Group) {
  const AnsiString Code = Group.Code->Text();
  // An unchanged code keeps whatever the user typed into the lines; only a changed code reloads
  // them.
  if (Code == EnteredText) return;
  // An unknown code clears the group, shows the message and returns the focus to the code edit.
  if (!LoadTexts(Group, Code, true)) FocusField(Group.Code);
}

// Each enter handler stores its own edit's text in the shared EnteredText, which the matching exit
// handler compares against.
void TfrmVROpt::edtNoteIDEnter(TObject*) { EnteredText = edtNoteID->Text(); }
void TfrmVROpt::edtNoteIDExit(TObject*) { LeaveCode(NoteGroup()); }
void TfrmVROpt::edtSignInIDEnter(TObject*) { EnteredText = edtSignInID->Text(); }
void TfrmVROpt::edtSignInIDExit(TObject*) { LeaveCode(SignOffGroup()); }

// ---- Declaration, lookups, system page ----------------------------------------------------------

void TfrmVROpt::DeclareOptions() {
  // Base declarations run first; each of the six lines is then capped at kTextLineLimit bytes.
  TfrmVRBaseOpt::DeclareOptions();
  for (TEdit* Line : {edtNote1, edtNote2, edtNote3, edtSignIn1, edtSignIn2, edtSignIn3})
    Line->SetMaxLength(kTextLineLimit);
  // The totals box stays unchecked and disabled until LoadVoucherType enables it, which it does
  // both for a known type and for an empty one.
  chkTotalPrint->SetChecked(false);
  chkTotalPrint->SetEnabled(false);
  // Both host flags start cleared, so window runs check types against the report's own category.
  HostRequest = false;
  ExportRequest = false;
}

void TfrmVROpt::F2Action(unsigned short Key, TWinControl* Control) {
  // Only the two code edits are handled here. Every other control, including a null one, goes to
  // the base window.
  if (Control && Control == edtNoteID) {
    FocusField(Control);
    PickTexts(NoteGroup());
  } else if (Control && Control == edtSignInID) {
    FocusField(Control);
    PickTexts(SignOffGroup());
  } else {
    TfrmVRBaseOpt::F2Action(Key, Control);
  }
}

void TfrmVROpt::LayoutSystemPage() {
  // Runs after the base layout and overrides its positions with fixed pixel coordinates, putting
  // the controls in one row.
  TfrmVRBaseOpt::LayoutSystemPage();
  lblToday->SetLeft(4);
  lblToday->SetTop(12);
  edPrintDate->SetLeft(60);
  edPrintDate->SetTop(8);
  edPrintDate->SetWidth(85);
  // The date button is bound to the print-date edit and aligned only after that edit has been
  // moved.
  btnPrintDate->SetF2Control(edPrintDate);
  btnPrintDate->Align();
  lblFormStyleName->SetLeft(180);
  lblFormStyleName->SetTop(12);
  cboFormStyleName->SetLeft(260);
  cboFormStyleName->SetTop(8);
  lblDateType->SetLeft(390);
  lblDateType->SetTop(12);
  cboDateType->SetLeft(440);
  cboDateType->SetTop(8);
  // The delete button's position is derived from the combo's new left and width, so this must
  // follow the combo's placement. Example: a combo 120 wide at left 260 puts the button at 382.
  btnDelFormStype->SetLeft(cboFormStyleName->Left() + cboFormStyleName->Width() + 2);
  btnDelFormStype->SetTop(cboFormStyleName->Top());
}

// ---- Voucher types ---------------------------------------------------------------------------------

Variant TfrmVROpt::ProgramSettings() {
  Variant Settings;
  // The settings row is keyed only by ProgramCode. A missing row and a non-array result both give
  // Unassigned, which callers test with VarIsArray.
  if (!ValidateValue("CMSMT", "01", false, Settings, VarArrayOf({ProgramCode})) || !VarIsArray(Settings))
    return Unassigned();
  if (!WindowConverted()) Settings = KwConverter->FromDatabase(Settings);
  return Settings;
}

void TfrmVROpt::SelectLayout(const AnsiString& Name) {
  // IndexOf matches whole items only. A name that is not among the items leaves the current
  // selection unchanged.
  const int At = cboFormStyleName->Items()->IndexOf(Name);
  if (At >= 0) cboFormStyleName->SetItemIndex(At);
}

Variant TfrmVROpt::LoadVoucherType(const AnsiString& Type, bool ShowErrors) {
  // VoucherType is set before the lookup, so it holds Type even when the type turns out to be
  // unknown.
  VoucherType = Type;
  Variant Row;
  bool Found = false;
  if (!Type.empty()) {
    // A host request may name a voucher type of any category.
    Found = HostRequest ? ValidateValue("CMSMQ", "08", false, Row, VarArrayOf({Type, AnsiString()}))
                        : ValidateValue("CMSMQ", "38", false, Row, VarArrayOf({Type, VoucherCategory}));
    // A lookup that succeeds but returns no array counts as not found.
    Found = Found && VarIsArray(Row);
  }
  Variant Result;
  if (Found) {
    if (!WindowConverted()) Row = KwConverter->FromDatabase(Row);
    // Type-row elements used here: 9 is the layout name, 10 says whether the layout may be
    // changed, 7 and 8 are the every-page flags for notes and sign-off, 11 is the printed name and
    // 12 is the totals flag.
    SelectLayout(ElementText(Row, 9));
    cboFormStyleName->SetEnabled(UpperCase(ElementText(Row, 10)) == "Y");
    chkNoteEPPrint->SetChecked(ElementText(Row, 7) == "Y");
    chkSignInEPPrint->SetChecked(ElementText(Row, 8) == "Y");
    const Variant Program = ProgramSettings();
    VoucherName = ElementText(Row, 11);
    // The program's layout (its element 12) applies only when the type's own layout name matched
    // no item.
    if (cboFormStyleName->Text().empty() && VarIsArray(Program)) SelectLayout(ElementText(Program, 12));
    chkTotalPrint->SetEnabled(true);
    // Any value other than "N", including an empty flag, checks the totals box.
    chkTotalPrint->SetChecked(ElementText(Row, 12) != "N");
    // The note code and flag sit at type elements 1 and 2 and at program elements 0 and 1. The
    // sign-off code and flag sit at type elements 3 and 4 and at program elements 6 and 7.
    PresetTexts(NoteGroup(), Row, 1, 2, Program, 0, 1, ShowErrors);
    PresetTexts(SignOffGroup(), Row, 3, 4, Program, 6, 7, ShowErrors);
    Result = Row;
  } else if (!Type.empty()) {
    // An unknown type is reported even without ShowErrors, and the method returns before the saved
    // layout is applied.
    ShowCodedMessage("E", "100007");
    return Unassigned();
  } else {
    // With no type, the totals box is enabled but unchecked. The every-page boxes are cleared only
    // when a program row exists; otherwise they keep their state.
    chkTotalPrint->SetEnabled(true);
    chkTotalPrint->SetChecked(false);
    const Variant Program = ProgramSettings();
    if (VarIsArray(Program)) {
      chkNoteEPPrint->SetChecked(false);
      chkSignInEPPrint->SetChecked(false);
    }
    // An empty Variant as the type row sends PresetTexts straight to the program row's codes.
    PresetTexts(NoteGroup(), Variant(), 1, 2, Program, 0, 1, ShowErrors);
    PresetTexts(SignOffGroup(), Variant(), 3, 4, Program, 6, 7, ShowErrors);
    if (VarIsArray(Program)) SelectLayout(ElementText(Program, 12));
    // The empty text, unlike Unassigned, is not VarIsEmpty, so callers such as RunReportFor carry
    // on without a type.
    Result = AnsiString();
  }
  // The user's own default layout for this voucher type, except for a
  // host's print request, which chooses its layout itself.
  if (!HostRequest || ExportRequest) {
    const AnsiString Saved = TUserDefIni(ClientPath).Lookup(ProgramCode, Type);
    // "<New>" is treated as no saved layout and leaves the selection made above.
    if (Saved != "<New>") SelectLayout(Saved);
  }
  return Result;
}

// ---- Host requests -----------------------------------------------------------------------------------

namespace {

// The host-request flags hold for one request: later runs from the window
// check voucher types against the report's own category again.
struct THostRequestScope {
  // References to the window's two flags; they are written in the constructor and reset in the
  // destructor.
  bool& Host;
  bool& Export;
  THostRequestScope(bool& H, bool& E, bool IsExport) : Host(H), Export(E) {
    Host = true;
    Export = IsExport;
  }
  // Resetting in the destructor clears both flags on every exit from the calling method, including
  // early false returns and exceptions.
  ~THostRequestScope() { Host = Export = false; }
};

AnsiString FirstOption(const Variant& Options) {
  // An array yields its element 0. A single value is taken as the type itself, and Null or
  // Unassigned give the empty text.
  return VarIsArray(Options) ? TfrmVRBaseOpt::ElementText(Options, 0) : VarToStrDef(Options, "");
}

}  // namespace

bool TfrmVROpt::RunReportFor(const Variant& Options, bool Preview) {
  // For this call the host flag is set and the export flag cleared. An unknown type stops the
  // request before the base report runs.
  THostRequestScope Scope(HostRequest, ExportRequest, false);
  // Here unknown note and sign-off codes are reported, unlike in exports.
  if (VarIsEmpty(LoadVoucherType(FirstOption(Options), true))) return false;
  return TfrmVRBaseOpt::RunReportFor(Options, Preview);
}

bool TfrmVROpt::ExportReportImages(const Variant& Options, int Kind, const AnsiString& Reserved,
                                   const AnsiString& Target, int Dpi) {
  THostRequestScope Scope(HostRequest, ExportRequest, true);
  // Exports load the type without messages for unknown note and sign-off codes; an unknown type is
  // still reported by LoadVoucherType.
  if (VarIsEmpty(LoadVoucherType(FirstOption(Options), false))) return false;
  return TfrmVRBaseOpt::ExportReportImages(Options, Kind, Reserved, Target, Dpi);
}

// ---- Handing over to the voucher layout ------------------------------------------------------------

void TfrmVROpt::AfterDataOpened(TfrmVRBaseFmt* FormatWindow) {
  // Base handling runs first. Only a TfrmVRFormat window receives the voucher values; any other
  // layout gets the base handling alone.
  TfrmVRBaseOpt::AfterDataOpened(FormatWindow);
  auto* Voucher = ObjectAs<TfrmVRFormat>(FormatWindow);
  if (!Voucher) return;
  Voucher->SignOffFormCode = VoucherType;
  // Exactly this code (not in other letter case) takes the lines from the
  // sign-off workflow.
  if (edtSignInID->Text() == kWorkflowSignOff) Voucher->RequestSignOff(ProgramCode);
  Voucher->SetCaption(vcVoucherName, VoucherName);
  // The print date is converted from its display form before it becomes the caption.
  Voucher->SetCaption(vcCreateDate, DisplayToDate(edPrintDate->Text()));
  Voucher->SignOffEveryPage = chkSignInEPPrint->Checked();
  Voucher->NotesEveryPage = chkNoteEPPrint->Checked();
  Voucher->TotalsEveryPage = chkTotalPrint->Checked();
  TStringList Notes, SignLines;
  // Each list gets exactly three entries in display order, empty lines included.
  for (TEdit* Line : {edtNote1, edtNote2, edtNote3}) Notes.Add(Line->Text());
  for (TEdit* Line : {edtSignIn1, edtSignIn2, edtSignIn3}) SignLines.Add(Line->Text());
  Voucher->SetNotes(&Notes);
  Voucher->SetSignLines(&SignLines);
}
