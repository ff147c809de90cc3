#pragma once
// The test suite's layout window: a two-band layout (a voucher header and its
// detail lines, forms/TfrmTestFmt.dfm) over the demo vouchers, used by the
// layout window's tests and by the report option window's tests.

#include <map>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QRProgress.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WindowSystem.h"
#include "src/format/VRBaseFmtF.h"
#include "tests/vcl/ui_fixture.h"

// One voucher a group: its header counts the voucher when it starts; the
// detail band prints its lines. The hooks let a test act while pages are made.
class TfrmTestFmt : public TfrmVRBaseFmt {
  KW_DECLARE_CLASS(TfrmTestFmt, TfrmVRBaseFmt)
  KW_PUBLISHED(TfrmTestFmt)
 public:
  explicit TfrmTestFmt(TComponent* AOwner) : TfrmVRBaseFmt(AOwner) {}

  TQRGroup* QRGroup = nullptr;
  TQRDBText* txtTC001 = nullptr;
  TQRDBText* txtTC027 = nullptr;
  TQRDBText* txtTC032 = nullptr;

  int OpenData(const AnsiString& Sql) override { return OpenMainData(Sql); }

  void QuickRep1BeforePrint(TQuickRep* Sender, bool& PrintReport) override {
    TfrmVRBaseFmt::QuickRep1BeforePrint(Sender, PrintReport);
    Voucher.clear();
    ++Passes;
  }
  void QuickRep1StartPage(TQuickRep* Sender) override {
    TfrmVRBaseFmt::QuickRep1StartPage(Sender);
    // What the first pass saw (later ones may run under a modal preview).
    if (PageCount == 1 && Passes == 1) {
      ProgressShown = ProgressForm() != nullptr && ProgressForm()->Visible();
      auto* Options = dynamic_cast<TCustomForm*>(Owner());
      OptionWindowEnabled = Options && IsWindowEnabled(Options->Handle());
      if (Other) OtherWindowEnabled = IsWindowEnabled(Other->Handle());
    }
    // What a person does while the progress window shows.
    if (PageCount == EscapeAtPage) PressKey(VK_ESCAPE);
    if (PageCount == FailAtPage) throw Exception("The page cannot be made");
  }
  void QRGroupBeforePrint(TQRCustomBand*, bool&) {
    const AnsiString Type = ClientDataSet1->FieldByName("TC001")->AsString();
    const AnsiString Number = ClientDataSet1->FieldByName("TC002")->AsString();
    // A continuation page (the header reprinted) registers its page for
    // sending without counting the voucher again.
    if (Type + "/" + Number == Voucher) {
      RegisterVoucher("$$ASTTC", "");
      return;
    }
    Voucher = Type + "/" + Number;
    const AnsiString Condition = "TC001='" + Type + "' and TC002='" + Number + "'";
    CountPrint(VarArrayOf({Variant("$$ASTTC"), Variant("TC016"), Variant(Condition)}));
    RegisterVoucher("$$ASTTC", Condition);
  }
  void txtTC027Print(TObject*, AnsiString& Value) { Value = "[" + Value + "]"; }
  void RunLayoutCommand(TLayoutCommand Command) override { Commands.push_back(Command); }

  AnsiString Voucher;
  int Passes = 0;
  int EscapeAtPage = 0;
  int FailAtPage = 0;
  TCustomForm* Other = nullptr;
  bool ProgressShown = false;
  bool OptionWindowEnabled = false;
  bool OtherWindowEnabled = true;
  std::vector<TLayoutCommand> Commands;
};

// Voucher type/number -> print count (TC016) of the vouchers Where selects,
// as the server has them, read through Server.
inline std::map<AnsiString, int> VoucherPrintCounts(TCustomRemoteServer* Server, const AnsiString& Where = "") {
  TClientDataSet Counts(nullptr);
  Counts.SetRemoteServer(Server);
  Counts.SetProviderName("Provider2");
  Counts.SetCommandText("SELECT TC001, TC002, TC016 FROM $$ASTTC " + Where);
  Counts.Open();
  std::map<AnsiString, int> Result;
  for (Counts.First(); !Counts.Eof(); Counts.Next())
    Result[Counts.FieldByName("TC001")->AsString() + "/" + Counts.FieldByName("TC002")->AsString()] =
        Counts.FieldByName("TC016")->AsInteger();
  return Result;
}
