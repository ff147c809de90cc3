// The print kinds of the layouts' data texts: capital-amount words, dates,
// percentages and dictionaries, and the handler each kind binds.

#include <gtest/gtest.h>

#include <memory>

#include "platform/kwext/KWQRDBText.h"
#include "platform/qr/QRCtrls.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/FormClass.h"
#include "src/format/VRFormatF.h"
#include "tests/vcl/ui_fixture.h"

namespace {

class PrintKindTest : public kw_test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Format.reset(CreateForm<TfrmVRFormat>(nullptr));
  }
  void TearDown() override {
    Format.reset();
    UITest::TearDown();
  }
  AnsiString Words(const AnsiString& Amount) {
    AnsiString Result;
    Format->AmountToChinese(Amount, Result);
    return Result;
  }
  std::unique_ptr<TfrmVRFormat> Format;
};

TEST_F(PrintKindTest, CapitalAmountWords) {
  struct TCase {
    const char* Amount;
    const char* Words;
  };
  const TCase Cases[] = {
      {"0", "零元整"},
      {"", "零元整"},
      {"0.00", "零元整"},
      {"abc", "零元整"},
      {"100", "壹佰元整"},
      {"10005", "壹万零伍元整"},
      {"1.05", "壹元零伍分"},
      {"0.50", "伍角"},
      {"0.5", "伍角"},
      {"0.05", "伍分"},
      {".5", "伍角"},  // no integer digits reads as 0.5
      {"1,000,000", "壹佰万元整"},
      {"-5", "负伍元整"},
      {"-1,234.56", "负壹仟贰佰叁拾肆元伍角陆分"},
      {"10.00", "壹拾元整"},
      {"100000000", "壹亿元整"},
      {"1001", "壹仟零壹元整"},
      {"1010", "壹仟零壹拾元整"},
      {"10.5", "壹拾元伍角"},
      {"10.50", "壹拾元伍角"},
      {"3.4", "叁元肆角"},
      {"12.07", "壹拾贰元零柒分"},
      {"20.10", "贰拾元壹角"},
      {"100.001", "壹佰元"},  // fraction digits past the cents only keep it from being whole
      {"1000000001", "壹拾亿零壹元整"},
      {"100010000", "壹亿零壹万元整"},
      {"1,0100,0000", "壹亿零壹佰万元整"},
      {"123456789.12", "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Words(C.Amount), Utf8ToGB(C.Words)) << C.Amount;

  const struct {
    const char* Digits;
    const char* Words;
  } Groups[] = {{"0105", "壹佰零伍"}, {"1000", "壹仟"}, {"0010", "壹拾"}, {"0000", ""},
                {"1001", "壹仟零壹"}, {"0001", "壹"},   {"9999", "玖仟玖佰玖拾玖"}};
  for (const auto& G : Groups) {
    AnsiString Result = "left over";
    Format->GroupToChinese(G.Digits, Result);
    EXPECT_EQ(Result, Utf8ToGB(G.Words)) << G.Digits;
  }
}

// A text's kind binds its handler when it changes; the handlers turn the
// value and leave what they cannot read.
TEST_F(PrintKindTest, KindsBindTheirHandlers) {
  auto* Text = new TKWQRDBText(Format.get());
  Text->OnTextKindChange = Bind<&TfrmVRBaseFmt::BindOnPrint>(static_cast<TfrmVRBaseFmt*>(Format.get()));
  auto Printed = [&](int Kind, const AnsiString& Value) {
    Text->SetTextKind(Kind);
    AnsiString Out = Value;
    Text->OnPrint(Text, Out);
    return Out;
  };
  Format->DateType = 1;
  Format->DateSeparator = "-";
  EXPECT_EQ(Printed(tkPlain, "20261213"), "20261213");
  EXPECT_FALSE(Text->OnPrint.Assigned());
  EXPECT_EQ(Printed(tkDate, "20261213"), "2026-12-13");
  EXPECT_EQ(Printed(tkDate, "2026121"), "");
  Format->DateType = 3;
  Format->DateSeparator = "/";
  EXPECT_EQ(Printed(tkDate, "20260105"), "05/01/2026");
  EXPECT_EQ(Printed(tkPercent, "0.125"), "12.5%");
  EXPECT_EQ(Printed(tkPercent, " 0.07"), "7%");
  EXPECT_EQ(Printed(tkPercent, "n/a"), "0%");
  EXPECT_EQ(Printed(tkCapital, "1001"), Utf8ToGB("壹仟零壹元整"));

  // Asterisks hide a total before the voucher's last page.
  Format->lblPageNo->SetCaption("1");
  Format->lblTotalPage->SetCaption("2");
  EXPECT_EQ(Printed(tkAsterisk, "1,200.00"), "***********");
  Format->TotalsEveryPage = true;
  EXPECT_EQ(Printed(tkAsterisk, "1,200.00"), "1,200.00");
  Format->TotalsEveryPage = false;
  Format->lblPageNo->SetCaption("2");
  EXPECT_EQ(Printed(tkAsterisk, "1,200.00"), "1,200.00");

  Text->SetDictionary("1\x03" "A||11\x03" "B||");
  EXPECT_EQ(Printed(tkDictionary, "1"), "A");
  EXPECT_EQ(Printed(tkDictionary, "11 "), "B");
  EXPECT_EQ(Printed(tkDictionary, "2"), "2");
  // The code is found anywhere in the text: "1" matches inside "11".
  Text->SetDictionary("11\x03" "B||1\x03" "A||");
  EXPECT_EQ(Printed(tkDictionary, "1"), "B");
  Text->SetDictionary("7\x03" "last");
  EXPECT_EQ(Printed(tkDictionary, "7"), "last");
  Text->SetDictionary("");
  EXPECT_EQ(Printed(tkDictionary, "1"), "1");

  // Kinds outside the list keep the handler there was.
  Text->SetTextKind(tkCapital);
  Text->SetTextKind(9);
  AnsiString Out = "5";
  Text->OnPrint(Text, Out);
  EXPECT_EQ(Out, Utf8ToGB("伍元整"));
}

}  // namespace
