#pragma once
// TfrmGeneCondition: the dialog that names a condition scheme before it is
// saved. Besides the name it lists the window's date fields and lets the
// user give each a date environment (SchemeDateEnv.h): a range panel gets a
// rule for its begin and one for its end, a single date field one rule. Its
// layout is forms/TfrmGeneCondition.dfm.

#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "src/framework/KWForm.h"
#include "src/framework/SchemeDateEnv.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TKwSpinEdit;
class TLabel;
class TPanel;
class TfrmBaseGene;

class TfrmGeneCondition : public TKWForm {
  KW_DECLARE_CLASS(TfrmGeneCondition, TKWForm)
  KW_PUBLISHED(TfrmGeneCondition)
 public:
  explicit TfrmGeneCondition(TComponent* AOwner);

  // Takes the owner window's conversion and caption and makes one row per
  // date field of DateFields (names separated by ","), leaving out the last
  // one (the print date, which the base window keeps at the end of its
  // list). Every row starts not variable with all amounts 0.
  void Prepare(TfrmBaseGene* Owner, const AnsiString& DateFields);

  // The rows as they stand, one text a row.
  const TStringList& Rows() const { return FRows; }
  bool Replace() const { return FReplace; }
  // The name as typed.
  AnsiString SchemeName() const;

  // ---- Components of the layout --------------------------------------------------
  TLabel* lblConName = nullptr;
  TEdit* edConName = nullptr;
  TGroupBox* grpDate = nullptr;
  TComboBox* cbodatecondition = nullptr;
  TPanel* pnlSingle = nullptr;
  TCheckBox* chkSingle = nullptr;
  TKwSpinEdit* spnSingleAmount = nullptr;
  TComboBox* cboSingleUnit = nullptr;
  TComboBox* cboSingleMode = nullptr;
  TKwSpinEdit* spnSingleOffset = nullptr;
  TPanel* pnlRange = nullptr;
  TCheckBox* chkBegin = nullptr;
  TKwSpinEdit* spnBeginAmount = nullptr;
  TComboBox* cboBeginUnit = nullptr;
  TComboBox* cboBeginMode = nullptr;
  TKwSpinEdit* spnBeginOffset = nullptr;
  TCheckBox* chkEnd = nullptr;
  TKwSpinEdit* spnEndAmount = nullptr;
  TComboBox* cboEndUnit = nullptr;
  TComboBox* cboEndMode = nullptr;
  TKwSpinEdit* spnEndOffset = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

  // ---- Event handlers ---------------------------------------------------------------
  // Shows the chosen field's row in the panel of its kind.
  void cbodateconditionChange(TObject* Sender);
  // A check box, spin or combo of a panel changed: the row takes it.
  void RowControlChange(TObject* Sender);
  // Enter moves to the next control.
  void FormKeyPress(TObject* Sender, char& Key);
  // Checks the name and asks before an existing scheme is replaced.
  void btnOkClick(TObject* Sender);

 private:
  // The controls of one rule.
  struct TRuleControls {
    TCheckBox* Check;
    TKwSpinEdit* Amount;
    TComboBox* Unit;
    TComboBox* Mode;
    TKwSpinEdit* Offset;
  };
  TRuleControls SingleControls() const;
  TRuleControls BeginControls() const;
  TRuleControls EndControls() const;
  void ShowRule(const TRuleControls& C, const TDateEnvRule& Rule, bool AmountOnly);
  TDateEnvRule ReadRule(const TRuleControls& C) const;
  void EnableRule(const TRuleControls& C, bool AmountOnly);
  void ShowRow(int Index);
  AnsiString Text(const char* Key, const AnsiString& Default);

  TfrmBaseGene* FWindow = nullptr;
  TStringList FRows;
  bool FReplace = false;
  // Set while a row is being shown, so that the controls' change events do
  // not write the half-shown row back.
  bool FShowing = false;
};

// Asks for a scheme's name and date environment. The answer is the array
// [name as typed, the date-environment rows (one a line), replace]; the name
// is empty when the user cancelled.
Variant ShowSchemeDialog(const AnsiString& DateFields, TfrmBaseGene* Owner);
