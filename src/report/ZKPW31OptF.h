#pragma once
// TfrmZKPW31: the option window of the fixed-asset transaction voucher
// report. It declares the report's seven conditions (voucher type, voucher
// number, transaction date, asset number, audit status, print status,
// document date), checks and looks up the voucher type, turns the conditions
// into the report's statement in the join or the Oracle dialect, and keeps
// the cost amounts off the printed voucher unless the user may and wants to
// print them. Its layout window is TfrmZKPW31Fmt; its own layout is
// forms/TfrmZKPW31.dfm.

#include "src/report/VROptF.h"

class TSelectPanel;

class TfrmZKPW31 : public TfrmVROpt {
  KW_DECLARE_CLASS(TfrmZKPW31, TfrmVROpt)
  KW_PUBLISHED(TfrmZKPW31)
 public:
  explicit TfrmZKPW31(TComponent* AOwner);

  // ---- Components of the layout --------------------------------------------------
  // The base page.
  TLabel* lblTC001 = nullptr;
  TEdit* edtTC001 = nullptr;
  TF2Button* btnTC001 = nullptr;
  TLabel* txtTC001 = nullptr;
  TSelectPanel* splTC002 = nullptr;
  TSelectPanel* splTC003 = nullptr;
  TSelectPanel* splTC027 = nullptr;
  TSelectPanel* splTC004 = nullptr;
  // The advanced page.
  TTabSheet* TabSheet1 = nullptr;
  TLabel* lblTC015 = nullptr;
  TComboBox* cboTC015 = nullptr;
  TLabel* lblTC016 = nullptr;
  TComboBox* cboTC016 = nullptr;
  TBitCheckBox* chkMoneyRight = nullptr;

  // ---- Event handlers ---------------------------------------------------------------
  void FormCreate(TObject* Sender) override;
  void edtTC001Enter(TObject* Sender);
  void edtTC001Exit(TObject* Sender);

  // ---- Overrides ------------------------------------------------------------------------
  void DeclareOptions() override;
  // The cost right checks chkMoneyRight; without it the box is disabled.
  void RightsChanged() override;
  bool GetOptionValues(Variant& Values, int Index) override;
  bool GetOptionCaptions(Variant& Captions, int Index) override;
  // A condition scheme filled the controls: the voucher type is checked as
  // when the user leaves its edit.
  void SchemeOpened() override;
  void F2Action(unsigned short Key, TWinControl* Control) override;
  // Mode 0: Options are the window's option values (1-7 the conditions);
  // mode 1: a host request [voucher type, asset number, voucher number].
  void BuildQuery(int Mode, const Variant& Options) override;
  // The statement: SelectPart + FromPart + JoinPart + WherePart +
  // OrderByPart.
  void AssembleQuery(AnsiString& Sql) override;
  // Without chkMoneyRight the cost texts of the layout print nothing.
  void AfterDataOpened(TfrmVRBaseFmt* FormatWindow) override;

  // ---- Operations ---------------------------------------------------------------------
  // Loads the voucher type of edtTC001 and shows its name in txtTC001; an
  // unknown type clears both and fails.
  bool LoadTypeName();

  // The data texts of TfrmZKPW31Fmt that show cost amounts.
  static const char* const CostTexts[14];

  // ---- State ----------------------------------------------------------------------------
  // edtTC001's text when it received the focus.
  AnsiString EnteredTypeText;

 private:
  // Leaving edtTC001 (also after a condition scheme was opened).
  void LeaveVoucherType();
  void SetJoinDialectSections();
  void SetOracleDialectSections();
};
