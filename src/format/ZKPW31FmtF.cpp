/*
 * Registers the fixed-asset voucher layout and publishes its data fields and three date handlers
 * by name for the form description. On top of the base voucher layout it keeps a running page
 * counter and a printed count. OpenData and QuickRep1BeforePrint reset the counter. Each group
 * header raises it by one and shows it in lblPageCnt, and on a voucher's first page it hands
 * CountPrint the table, field and condition naming that voucher. The detail band keeps the
 * blank-below mark off, and loading a stored layout puts the background picture in before the base
 * handling.
 */
#include "src/format/ZKPW31FmtF.h"

#include <cassert>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/kwext/KWQRDBText.h"
#include "platform/qr/QRCtrls.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/FormClass.h"
#include "src/format/VRBackground.h"

KW_REGISTER_FORM(TfrmZKPW31Fmt)

void TfrmZKPW31Fmt::PublishMembers(TPublisher<TfrmZKPW31Fmt>& P) {
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, lblPageCnt);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC001);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtCMSMQ002);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC002);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC027);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC015);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC023);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC024);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC004);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtMB002);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtMB003);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC013);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC009);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC037);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC010);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC006);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTCK10);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC008);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTCK11);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC004C);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC003);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC032);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC016);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC028);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC031);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtMF002C1);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtMF002C2);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtCREATOR);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF01D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF02D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF03D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF04D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF05D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF06D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF51D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF52D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF53D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF54D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF55D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtUDF56D);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC019);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC020);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC047);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC048);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC050);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC054);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC052);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC053);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK01);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK0203);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK04);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK06);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK09);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK07);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK10);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK05);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTDK08);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC049);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC007A);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC050A);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC052A);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC054A);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC053A);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTCK02);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtCREATORA);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtMF002C1A);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtMF002C2A);
  KW_PUBLISH_FIELD(P, TfrmZKPW31Fmt, txtTC028A);
  KW_PUBLISH_METHOD(P, TfrmZKPW31Fmt, txtTC027Print);
  KW_PUBLISH_METHOD(P, TfrmZKPW31Fmt, txtTC003Print);
  KW_PUBLISH_METHOD(P, TfrmZKPW31Fmt, txtTDK04Print);
}

TfrmZKPW31Fmt::TfrmZKPW31Fmt(TComponent* AOwner) : TfrmVRFormat(AOwner) {}

int TfrmZKPW31Fmt::OpenData(const AnsiString& Sql) {
  // The counter is reset even when the open fails, so the next run's first group header shows 1.
  FRunningPage = 0;
  return OpenMainData(Sql);
}

// Reads TC001 and TC002 of ClientDataSet1's current record, so it names the voucher being printed
// only while that record is current, as it is in the group header. QuotedStr turns a type of A'1
// into 'A''1'.
AnsiString TfrmZKPW31Fmt::VoucherCondition() const {
  // Quotes in a value are doubled: the condition goes into the server's
  // statement as it is.
  return "TC001=" + QuotedStr(ClientDataSet1->FieldByName("TC001")->AsString()) +
         " and TC002=" + QuotedStr(ClientDataSet1->FieldByName("TC002")->AsString());
}

void TfrmZKPW31Fmt::QuickRep1BeforePrint(TQuickRep* Sender, bool& PrintReport) {
  // The counter is reset after the base handler, so every pass, whether preview or print, numbers
  // its pages from 1 again.
  TfrmVRFormat::QuickRep1BeforePrint(Sender, PrintReport);
  FRunningPage = 0;
}

// Every page of a voucher starts with its group header: the first counts the
// voucher as printed (the base decides whether that reaches the server).
void TfrmZKPW31Fmt::QRGroupBeforePrint(TQRCustomBand* Sender, bool& PrintBand) {
  TfrmVRFormat::QRGroupBeforePrint(Sender, PrintBand);
  AnsiString Condition;
  // Counting only on page 1 means a voucher over three pages is counted once, while the running
  // counter rises three times.
  if (PageOfVoucher() == 1) {
    Condition = VoucherCondition();
    CountPrint(VarArrayOf({Variant("$$ASTTC"), Variant("TC016"), Variant(Condition)}));
  }
  FRunningPage += 1;
  // FloatToStr of a whole number writes no decimals, so the label shows "1", "2" and so on.
  lblPageCnt->SetCaption(FloatToStr(FRunningPage));
}

void TfrmZKPW31Fmt::QRDetailBandBeforePrint(TQRCustomBand* Sender, bool& PrintBand) {
  TfrmVRFormat::QRDetailBandBeforePrint(Sender, PrintBand);
  // This layout never prints the blank-below mark.
  lblNoData->SetEnabled(false);
}

void TfrmZKPW31Fmt::DreamDesigner1LoadChanges(TObject* Sender) {
  LoadBackgroundPicture(*this);
  TfrmVRFormat::DreamDesigner1LoadChanges(Sender);
}

// All three handlers share OnDatePrint, so text that is no date prints unchanged.
void TfrmZKPW31Fmt::txtTC027Print(TObject* Sender, AnsiString& Value) { OnDatePrint(Sender, Value); }
void TfrmZKPW31Fmt::txtTC003Print(TObject* Sender, AnsiString& Value) { OnDatePrint(Sender, Value); }
void TfrmZKPW31Fmt::txtTDK04Print(TObject* Sender, AnsiString& Value) { OnDatePrint(Sender, Value); }
