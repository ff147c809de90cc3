#pragma once
// TfrmVROpt: the option window of voucher reports. Besides the report
// option window's choices it carries what a printed voucher shows apart from
// its data: three footer note lines and three sign-off lines, each group
// chosen by a code of the host's common texts (CMSMS) or typed freely;
// whether notes, sign-off lines and totals print on every page; and the
// voucher types of table CMSMQ, whose settings preset all of these and the
// layout. Once the layout window has its rows, these values go to it.
// Its layout is forms/TfrmVROpt.dfm (every control on the system page).

#include "src/report/VRBaseOptF.h"

class TBitCheckBox;
class TGroupBox;

class TfrmVROpt : public TfrmVRBaseOpt {
  KW_DECLARE_CLASS(TfrmVROpt, TfrmVRBaseOpt)
  KW_PUBLISHED(TfrmVROpt)
 public:
  explicit TfrmVROpt(TComponent* AOwner);

  // ---- Components of the layout --------------------------------------------------
  TBitCheckBox* chkTotalPrint = nullptr;
  TGroupBox* grpNote = nullptr;
  TLabel* lblNoteID = nullptr;
  TEdit* edtNoteID = nullptr;
  TF2Button* btnNote = nullptr;
  TLabel* lblNote1 = nullptr;
  TLabel* lblNote2 = nullptr;
  TLabel* lblNote3 = nullptr;
  TEdit* edtNote1 = nullptr;
  TEdit* edtNote2 = nullptr;
  TEdit* edtNote3 = nullptr;
  TBitCheckBox* chkNoteEPPrint = nullptr;
  TGroupBox* grpSignIn = nullptr;
  TLabel* lblSignInID = nullptr;
  TEdit* edtSignInID = nullptr;
  TF2Button* btnSignIn = nullptr;
  TLabel* lblSignIn1 = nullptr;
  TLabel* lblSignIn2 = nullptr;
  TLabel* lblSignIn3 = nullptr;
  TEdit* edtSignIn1 = nullptr;
  TEdit* edtSignIn2 = nullptr;
  TEdit* edtSignIn3 = nullptr;
  TBitCheckBox* chkSignInEPPrint = nullptr;

  // ---- Event handlers ---------------------------------------------------------------
  void edtNoteIDEnter(TObject* Sender);
  void edtNoteIDExit(TObject* Sender);
  void edtSignInIDEnter(TObject* Sender);
  void edtSignInIDExit(TObject* Sender);

  // ---- Overrides ------------------------------------------------------------------------
  void DeclareOptions() override;
  // The system page: print date, layout and date type in one row.
  void LayoutSystemPage() override;
  // F2 on a note or sign-off code: the host's pick list of common texts.
  void F2Action(unsigned short Key, TWinControl* Control) override;
  // A host request first loads the voucher type Options[0]; an unknown type
  // refuses the request.
  bool RunReportFor(const Variant& Options, bool Preview) override;
  bool ExportReportImages(const Variant& Options, int Kind, const AnsiString& Reserved, const AnsiString& Target,
                          int Dpi) override;
  // Hands the voucher name, the print date, the three every-page flags, the
  // notes and the sign-off lines to a voucher layout window.
  void AfterDataOpened(TfrmVRBaseFmt* FormatWindow) override;

  // ---- Operations ---------------------------------------------------------------------
  // Presets the window from the voucher type's row of CMSMQ (and the
  // program's settings of CMSMT). The result is the row when Type is known,
  // Unassigned when it is not ("E" "100007" shown), the empty text when Type
  // is empty. ShowErrors governs the messages of unknown note and sign-off
  // codes only.
  Variant LoadVoucherType(const AnsiString& Type, bool ShowErrors);
  // Shows the note lines (sign-off lines) of Code; an empty code clears
  // them. False only for an unknown code with ShowErrors ("W" "000004").
  bool LoadNote(const AnsiString& Code, bool ShowErrors);
  bool LoadSignOff(const AnsiString& Code, bool ShowErrors);

  // ---- State ----------------------------------------------------------------------------
  // The category of the report's voucher types in CMSMQ.
  AnsiString VoucherCategory;
  // The code edit's text when it received the focus.
  AnsiString EnteredText;
  bool HostRequest = false;
  bool ExportRequest = false;
  // The voucher type's printed name.
  AnsiString VoucherName;
  // The voucher type last loaded.
  AnsiString VoucherType;

 private:
  // One of the two common-text groups: its kind in CMSMS, its controls and
  // the catalogue text that names it in messages.
  struct TTextGroup {
    const char* Kind;
    const char* NameText;
    TEdit* Code;
    TEdit* Lines[3];
    TF2Button* Button;
    TBitCheckBox* EveryPage;
  };
  TTextGroup NoteGroup();
  TTextGroup SignOffGroup();
  bool LoadTexts(const TTextGroup& Group, const AnsiString& Code, bool ShowErrors);
  void ClearTexts(const TTextGroup& Group);
  void SetGroupEditable(const TTextGroup& Group, bool Editable);
  void PickTexts(const TTextGroup& Group);
  void LeaveCode(const TTextGroup& Group);
  // Row: a voucher-type or program-settings row; the group's code, when
  // present in it, is loaded and the group is editable as the row says.
  void PresetTexts(const TTextGroup& Group, const Variant& TypeRow, int CodeAt, int EditableAt,
                   const Variant& ProgramRow, int ProgramCodeAt, int ProgramEditableAt, bool ShowErrors);
  // The program's settings row of CMSMT (converted for display), or
  // Unassigned.
  Variant ProgramSettings();
  void SelectLayout(const AnsiString& Name);
};
