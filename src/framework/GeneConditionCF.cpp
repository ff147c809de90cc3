/*
 * Runs the dialog that asks for a scheme's name and, for each date field of the owning option
 * window, a row of date-environment rules. Prepare must run before ShowModal: it records the
 * window, builds one row of rule text per listed field and fills the field combo with the matching
 * captions. ShowRow copies the chosen row into the single or range rule controls, and
 * RowControlChange writes edits back into that row, with FShowing keeping the two from feeding
 * each other. btnOkClick checks the name and asks before replacing an existing scheme, and
 * ShowSchemeDialog returns name, rows text and replace flag as one variant array.
 */
#include "src/framework/GeneConditionCF.h"

#include <memory>

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Publisher.h"
#include "platform/vcl/StdCtrls.h"
#include "src/controls/KwSpin.h"
#include "src/environment/CodeConverter.h"
#include "src/framework/BaseGene.h"
#include "src/report/SelectPnl.h"

KW_REGISTER_FORM(TfrmGeneCondition)

void TfrmGeneCondition::PublishMembers(TPublisher<TfrmGeneCondition>& P) {
  KW_PUBLISH_METHOD(P, TfrmGeneCondition, cbodateconditionChange);
  KW_PUBLISH_METHOD(P, TfrmGeneCondition, RowControlChange);
  KW_PUBLISH_METHOD(P, TfrmGeneCondition, FormKeyPress);
  KW_PUBLISH_METHOD(P, TfrmGeneCondition, btnOkClick);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, lblConName);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, edConName);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, grpDate);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, cbodatecondition);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, pnlSingle);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, chkSingle);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, spnSingleAmount);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, cboSingleUnit);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, cboSingleMode);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, spnSingleOffset);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, pnlRange);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, chkBegin);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, spnBeginAmount);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, cboBeginUnit);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, cboBeginMode);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, spnBeginOffset);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, chkEnd);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, spnEndAmount);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, cboEndUnit);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, cboEndMode);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, spnEndOffset);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, btnOk);
  KW_PUBLISH_FIELD(P, TfrmGeneCondition, btnCancel);
}

TfrmGeneCondition::TfrmGeneCondition(TComponent* AOwner) : TKWForm(AOwner) {}

namespace {

// The names of a "," separated list, in order, without blanks around them.
std::vector<AnsiString> Names(const AnsiString& List) {
  // Example: " a, ,b " gives "a" and "b"; blank names are dropped.
  std::vector<AnsiString> Out;
  for (const AnsiString& Entry : SplitFields(List, ','))
    if (!Trim(Entry).empty()) Out.push_back(Trim(Entry));
  return Out;
}

// The caption under which the window offers a field: a selection panel's own
// caption, otherwise the option caption the window gives the control, else
// its name.
AnsiString FieldCaption(TfrmBaseGene& Window, TComponent* Field, const Variant& Captions) {
  // Captions is read as [caption, name] pairs; the first pair whose name matches the field,
  // ignoring case, gives the caption.
  if (auto* Panel = ObjectAs<TSelectPanel>(Field)) return Panel->Caption();
  if (VarIsArray(Captions))
    for (int i = VarArrayLowBound(Captions, 1); i <= VarArrayHighBound(Captions, 1); ++i) {
      const Variant& Entry = Captions[i];
      if (VarIsArray(Entry) && VarArrayHighBound(Entry, 1) >= 1 && SameText(VarToStr(Entry[1]), Field->Name()))
        return VarToStr(Entry[0]);
    }
  return Field->Name();
}

}  // namespace

void TfrmGeneCondition::Prepare(TfrmBaseGene* Owner, const AnsiString& DateFields) {
  FWindow = Owner;
  // A converted window passes its conversion mode on before the dialog converts itself once.
  if (Owner->Converted) {
    KwConverter->UIConvertMode = Owner->UIConvertMode();
    ConvertOnce();
  }
  SetCaption(Owner->Caption());
  Variant Captions;
  if (Owner->OptionCount > 0) {
    try {
      // The array is sized for all options, while the window is asked for OptionCount minus
      // ReservedCount; a false answer or an exception leaves no captions.
      Captions = VarArrayCreate({1, Owner->OptionCount}, varVariant);
      if (!Owner->GetOptionCaptions(Captions, Owner->OptionCount - Owner->ReservedCount)) Captions = Variant();
    } catch (const Exception&) {
      // Without captions the fields are offered by their names.
      Captions = Variant();
    }
  }
  std::vector<AnsiString> Fields = Names(DateFields);
  // The last name of the list gets no row.
  if (!Fields.empty()) Fields.pop_back();
  FRows.Clear();
  cbodatecondition->Items()->Clear();
  for (const AnsiString& Name : Fields) {
    TComponent* Field = Owner->FindComponent(Name);
    if (!Field) continue;
    // Selection panels get a range row with begin and end rules, other controls a single row.
    const bool Range = ObjectAs<TSelectPanel>(Field) != nullptr;
    // Rows and combo items are added together, so a combo index is also the row index; a name with
    // no component adds to neither.
    FRows.Add((Range ? TDateEnvRow::Range(Name) : TDateEnvRow::Single(Name)).Text());
    cbodatecondition->Items()->Add(FieldCaption(*Owner, Field, Captions));
  }
  // Replace starts false on each Prepare; only btnOkClick sets it.
  FReplace = false;
  grpDate->SetEnabled(FRows.Count() > 0);
  // With no rows the group is disabled and ShowRow shows a default single rule.
  cbodatecondition->SetItemIndex(FRows.Count() > 0 ? 0 : -1);
  ShowRow(cbodatecondition->ItemIndex());
}

AnsiString TfrmGeneCondition::SchemeName() const { return edConName->Text(); }

TfrmGeneCondition::TRuleControls TfrmGeneCondition::SingleControls() const {
  return {chkSingle, spnSingleAmount, cboSingleUnit, cboSingleMode, spnSingleOffset};
}
TfrmGeneCondition::TRuleControls TfrmGeneCondition::BeginControls() const {
  return {chkBegin, spnBeginAmount, cboBeginUnit, cboBeginMode, spnBeginOffset};
}
TfrmGeneCondition::TRuleControls TfrmGeneCondition::EndControls() const {
  return {chkEnd, spnEndAmount, cboEndUnit, cboEndMode, spnEndOffset};
}

void TfrmGeneCondition::ShowRule(const TRuleControls& C, const TDateEnvRule& Rule, bool AmountOnly) {
  C.Check->SetChecked(Rule.Variable);
  C.Amount->SetValue(Rule.Amount);
  C.Unit->SetItemIndex(Rule.Unit);
  C.Mode->SetItemIndex(Rule.Mode);
  C.Offset->SetValue(Rule.Offset);
  EnableRule(C, AmountOnly);
}

TDateEnvRule TfrmGeneCondition::ReadRule(const TRuleControls& C) const {
  TDateEnvRule Rule;
  Rule.Variable = C.Check->Checked();
  Rule.Amount = C.Amount->Value();
  // A combo with nothing selected (-1) reads as 0, and the rule then passes through Bounded before
  // use.
  Rule.Unit = std::max(C.Unit->ItemIndex(), 0);
  Rule.Mode = std::max(C.Mode->ItemIndex(), 0);
  Rule.Offset = C.Offset->Value();
  return Rule.Bounded();
}

void TfrmGeneCondition::EnableRule(const TRuleControls& C, bool AmountOnly) {
  const bool On = C.Check->Checked();
  C.Amount->SetEnabled(On);
  // With AmountOnly only the amount stays editable; all are disabled while the check box is off.
  C.Unit->SetEnabled(On && !AmountOnly);
  C.Mode->SetEnabled(On && !AmountOnly);
  C.Offset->SetEnabled(On && !AmountOnly);
}

void TfrmGeneCondition::ShowRow(int Index) {
  // FShowing stays set while the controls are filled, so change events they raise do not write a
  // half-shown rule back into the row.
  FShowing = true;
  if (Index < 0 || Index >= FRows.Count()) {
    pnlSingle->SetVisible(true);
    pnlRange->SetVisible(false);
    ShowRule(SingleControls(), TDateEnvRule(), false);
    FShowing = false;
    return;
  }
  const TDateEnvRow Row = TDateEnvRow::Parse(FRows[Index]);
  pnlSingle->SetVisible(!Row.IsRange);
  pnlRange->SetVisible(Row.IsRange);
  if (Row.IsRange) {
    ShowRule(BeginControls(), Row.Begin, false);
    ShowRule(EndControls(), Row.End, false);
  } else {
    // A single row whose tail is not "D" offers only the amount.
    ShowRule(SingleControls(), Row.Begin, Row.SingleTail != "D");
  }
  FShowing = false;
}

void TfrmGeneCondition::cbodateconditionChange(TObject*) { ShowRow(cbodatecondition->ItemIndex()); }

void TfrmGeneCondition::RowControlChange(TObject*) {
  // Writes the edited rules back into the selected row as text and refreshes which controls are
  // enabled; in the range case both groups are reread, whichever one changed.
  if (FShowing) return;
  const int Index = cbodatecondition->ItemIndex();
  if (Index < 0 || Index >= FRows.Count()) return;
  TDateEnvRow Row = TDateEnvRow::Parse(FRows[Index]);
  if (Row.IsRange) {
    Row.Begin = ReadRule(BeginControls());
    Row.End = ReadRule(EndControls());
    EnableRule(BeginControls(), false);
    EnableRule(EndControls(), false);
  } else {
    Row.Begin = ReadRule(SingleControls());
    EnableRule(SingleControls(), Row.SingleTail != "D");
  }
  FRows.SetStrings(Index, Row.Text());
}

void TfrmGeneCondition::FormKeyPress(TObject*, char& Key) {
  if (Key != '\r') return;
  TWinControl* Active = ActiveControl();
  // A button takes Enter as its press.
  if (Active && ObjectAs<TButton>(Active)) return;
  // Any other control turns Enter into a move to the next control, and Key is cleared so the form
  // does nothing more with it.
  SelectNext(Active, true, true);
  Key = 0;
}

AnsiString TfrmGeneCondition::Text(const char* Key, const AnsiString& Default) {
  AnsiString Out;
  GetLangText("TfrmGeneCondition", Key, Out, Converted, Default);
  return Out;
}

void TfrmGeneCondition::btnOkClick(TObject*) {
  const AnsiString Name = SchemeName();
  if (Trim(Name).empty()) {
    ShowMsg(Text("sEmptyProjName", GB("方案名不可空白!")), mtError, {mbOK});
    edConName->SetFocus();
    return;
  }
  // The limit holds for the name as the database stores it, which may take
  // more bytes than the name as typed.
  if (VarToStr(KwConverter->ToDatabase(Name)).size() > 20) {
    ShowMsg(Text("sProjNameError", GB("方案名长度不可大于20!")), mtError, {mbOK});
    edConName->SetFocus();
    return;
  }
  // The name is looked up with the owning window's user and program; without an owner it is taken
  // as new.
  Variant Found;
  const bool Exists = FWindow != nullptr &&
                      FWindow->ValidateValue("GENES", "01", false, Found,
                                             VarArrayOf({Name, FWindow->UserCode, FWindow->ProgramCode}));
  if (Exists) {
    const AnsiString Question =
        Text("sReplaceProj", GB("此方案名已存在！是否将原来的方案替换为此方案?"));
    // Cancelling leaves the dialog open on the name field.
    if (ShowMsg(Question, mtConfirmation, mbOKCancel) != mrOk) {
      edConName->SetFocus();
      return;
    }
    FReplace = true;
  }
  SetModalResult(mrOk);
}

Variant ShowSchemeDialog(const AnsiString& DateFields, TfrmBaseGene* Owner) {
  // The dialog has no owner and is freed by the unique pointer when this returns.
  std::unique_ptr<TfrmGeneCondition> Dialog(CreateForm<TfrmGeneCondition>(nullptr));
  Dialog->Prepare(Owner, DateFields);
  // Cancel gives an empty name, which btnInsertClick takes as nothing to save.
  if (Dialog->ShowModal() != mrOk) return VarArrayOf({AnsiString(), AnsiString(), false});
  return VarArrayOf({Dialog->SchemeName(), Dialog->Rows().Text(), Dialog->Replace()});
}
