#pragma once
// TfrmZKPW31Fmt: the layout of the fixed-asset transaction voucher. One
// voucher a group (voucher type + voucher number), printed a voucher page to
// a sheet. The layout holds only the data fields: the captions and lines of
// the voucher form are pre-printed paper, or, for an interface in Big5, the
// background picture "C_DATA\CHT_ZKPW31F.emf" (see VRBackground.h). Its
// description is forms/TfrmZKPW31Fmt.dfm; fields the standard layout does
// not print stand left of the page, disabled, for users to place in the
// designer.
//
// Besides the voucher layout's pages it numbers the pages of the whole run
// (lblPageCnt), counts each voucher as printed on the server (TC016, once a
// voucher, when printing or sending; never in preview) and registers every
// voucher page for e-mail or fax.

#include "src/format/VRFormatF.h"

class TKWQRDBText;
class TQRExpr;

class TfrmZKPW31Fmt : public TfrmVRFormat {
  KW_DECLARE_CLASS(TfrmZKPW31Fmt, TfrmVRFormat)
  KW_PUBLISHED(TfrmZKPW31Fmt)
 public:
  explicit TfrmZKPW31Fmt(TComponent* AOwner);

  // ---- Components of the form description -----------------------------------------
  // QRGroup: the running page number and the voucher's header fields.
  TQRLabel* lblPageCnt = nullptr;
  TKWQRDBText* txtTC001 = nullptr;
  TKWQRDBText* txtCMSMQ002 = nullptr;
  TKWQRDBText* txtTC002 = nullptr;
  TKWQRDBText* txtTC027 = nullptr;
  TKWQRDBText* txtTC015 = nullptr;
  TKWQRDBText* txtTC023 = nullptr;
  TKWQRDBText* txtTC024 = nullptr;
  TKWQRDBText* txtTC004 = nullptr;
  TKWQRDBText* txtMB002 = nullptr;
  TKWQRDBText* txtMB003 = nullptr;
  TKWQRDBText* txtTC013 = nullptr;
  TKWQRDBText* txtTC009 = nullptr;
  TKWQRDBText* txtTC037 = nullptr;
  TKWQRDBText* txtTC010 = nullptr;
  TKWQRDBText* txtTC006 = nullptr;
  TKWQRDBText* txtTCK10 = nullptr;
  TKWQRDBText* txtTC008 = nullptr;
  TKWQRDBText* txtTCK11 = nullptr;
  TKWQRDBText* txtTC004C = nullptr;
  // QRGroup, off the page and disabled.
  TKWQRDBText* txtTC003 = nullptr;
  TKWQRDBText* txtTC032 = nullptr;
  TKWQRDBText* txtTC016 = nullptr;
  TKWQRDBText* txtTC028 = nullptr;
  TKWQRDBText* txtTC031 = nullptr;
  TKWQRDBText* txtMF002C1 = nullptr;
  TKWQRDBText* txtMF002C2 = nullptr;
  TKWQRDBText* txtCREATOR = nullptr;
  TKWQRDBText* txtUDF01D = nullptr;
  TKWQRDBText* txtUDF02D = nullptr;
  TKWQRDBText* txtUDF03D = nullptr;
  TKWQRDBText* txtUDF04D = nullptr;
  TKWQRDBText* txtUDF05D = nullptr;
  TKWQRDBText* txtUDF06D = nullptr;
  TKWQRDBText* txtUDF51D = nullptr;
  TKWQRDBText* txtUDF52D = nullptr;
  TKWQRDBText* txtUDF53D = nullptr;
  TKWQRDBText* txtUDF54D = nullptr;
  TKWQRDBText* txtUDF55D = nullptr;
  TKWQRDBText* txtUDF56D = nullptr;
  TKWQRDBText* txtTC019 = nullptr;
  TKWQRDBText* txtTC020 = nullptr;
  TKWQRDBText* txtTC047 = nullptr;
  TKWQRDBText* txtTC048 = nullptr;
  TKWQRDBText* txtTC050 = nullptr;
  TKWQRDBText* txtTC054 = nullptr;
  TKWQRDBText* txtTC052 = nullptr;
  TKWQRDBText* txtTC053 = nullptr;
  // QRDetailBand: one detail line; the source voucher is "type-number".
  TKWQRDBText* txtTDK01 = nullptr;
  TQRExpr* txtTDK0203 = nullptr;
  TKWQRDBText* txtTDK04 = nullptr;
  TKWQRDBText* txtTDK06 = nullptr;
  TKWQRDBText* txtTDK09 = nullptr;
  TKWQRDBText* txtTDK07 = nullptr;
  TKWQRDBText* txtTDK10 = nullptr;
  TKWQRDBText* txtTDK05 = nullptr;
  TKWQRDBText* txtTDK08 = nullptr;
  // GroupFooterChildBand: the voucher's totals (asterisks before its last
  // page unless totals print on every page) ...
  TKWQRDBText* txtTC049 = nullptr;
  TKWQRDBText* txtTC007A = nullptr;
  TKWQRDBText* txtTC050A = nullptr;
  TKWQRDBText* txtTC052A = nullptr;
  TKWQRDBText* txtTC054A = nullptr;
  TKWQRDBText* txtTC053A = nullptr;
  TKWQRDBText* txtTCK02 = nullptr;
  // ... and, off the page and disabled, the people of the voucher.
  TKWQRDBText* txtCREATORA = nullptr;
  TKWQRDBText* txtMF002C1A = nullptr;
  TKWQRDBText* txtMF002C2A = nullptr;
  TKWQRDBText* txtTC028A = nullptr;

  // ---- Operations ------------------------------------------------------------------
  // Fetches the report's rows: 1 rows, 0 none (the data set closed again),
  // -1 failure (OpenError says why). The running page number starts again.
  int OpenData(const AnsiString& Sql) override;
  // The pages of the whole run so far: 1 on the first page of a pass.
  double RunningPageNumber() const { return FRunningPage; }
  // The condition that names the current record's voucher in $$ASTTC:
  // "TC001='type' and TC002='number'".
  AnsiString VoucherCondition() const;

  // ---- Event handlers of the form description -------------------------------------
  void QuickRep1BeforePrint(TQuickRep* Sender, bool& PrintReport) override;
  void QRGroupBeforePrint(TQRCustomBand* Sender, bool& PrintBand) override;
  void QRDetailBandBeforePrint(TQRCustomBand* Sender, bool& PrintBand) override;
  // A stored layout was read: the background picture of a Big5 interface
  // comes first, then what the voucher layout does.
  void DreamDesigner1LoadChanges(TObject* Sender) override;
  // "yyyymmdd" in DateType and DateSeparator.
  void txtTC027Print(TObject* Sender, AnsiString& Value);
  void txtTC003Print(TObject* Sender, AnsiString& Value);
  void txtTDK04Print(TObject* Sender, AnsiString& Value);

 private:
  double FRunningPage = 0;
};
