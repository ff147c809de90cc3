// The asset voucher layout over real report runs: its form description, the
// report's statement over a demo company on the in-process application
// server, pages read back as the page store holds them and print counts read
// back from the server.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "appserver/SqlBackend.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/kwext/KWQRDBText.h"
#include "platform/qr/PageRender.h"
#include "platform/qr/PageUnits.h"
#include "platform/qr/PrintBackend.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/FormText.h"
#include "src/format/VRBackground.h"
#include "src/format/ZKPW31FmtF.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/appserver/report_statement.h"
#include "tests/environment/environment_fixture.h"
#include "tests/host/support_demo.h"
#include "tests/format/voucher_run_fixture.h"
#include "tests/vcl/ui_fixture.h"

namespace {

using kw_test::UITest;
using kwtest::FindText;
using kwtest::kWhereA1;
using kwtest::PageTexts;
using kwtest::TPageText;

// Quotes each number and joins them into an IN list after the fixed A1 type, e.g. {"0001", "0002"}
// gives "... and (TC002 IN ('0001', '0002'))) ". Numbers go in as given, so a quote inside one
// must already be doubled by the caller, as the quote test passes "O''NEIL0001".
AnsiString WhereVouchers(const std::vector<AnsiString>& Numbers) {
  AnsiString List;
  // The first number opens with a bare quote and every later one with ", '", so the list never
  // starts with a comma.
  for (const AnsiString& N : Numbers) List += (List.empty() ? "'" : ", '") + N + "'";
  return "WHERE (1=1  and (TC001='A1') and (TC002 IN (" + List + "))) ";
}

// Same picture the expected page texts are built from, with grouped thousands and two decimals:
// 1234.5 becomes "1,234.50".
AnsiString Amount(TField* Field) { return FormatFloat("#,##0.00", Field->AsFloat()); }
// Expects an eight-character yyyymmdd value: "20240305" becomes "2024/03/05", matching date type 1
// with a "/" separator.
AnsiString Slashed(const AnsiString& Date8) {
  return Date8.substr(0, 4) + "/" + Date8.substr(4, 2) + "/" + Date8.substr(6, 2);
}

// Fixture for the report runs: its helpers read print counts from the company tables, open the
// layout window over a chosen condition, pick demo vouchers by their number of detail lines and
// hand out rendered pages.
class AssetLayoutTest : public kwtest::VoucherRunTest {
 protected:
  // Voucher type/number -> TC016, for every voucher of the company.
  std::map<AnsiString, int> PrintCounts() {
    // Reads every voucher header of the company, not only those in a run, so a test can check that
    // vouchers outside the run keep their count.
    auto Rows = Query("SELECT TC001, TC002, TC016 FROM $$ASTTC");
    std::map<AnsiString, int> Result;
    // Keys are "type/number", e.g. "A1/0001"; the tests look them up with at(), which throws if a
    // voucher is missing.
    for (Rows->First(); !Rows->Eof(); Rows->Next())
      Result[Rows->FieldByName("TC001")->AsString() + "/" + Rows->FieldByName("TC002")->AsString()] =
          Rows->FieldByName("TC016")->AsInteger();
    return Result;
  }

  // A layout window with its rows fetched, as the option window leaves it
  // before previewing or printing; LinesPerPage 0 keeps the designed page.
  std::unique_ptr<TfrmZKPW31Fmt> OpenLayout(const AnsiString& Where, int LinesPerPage = 0) {
    // The window comes back with its rows already fetched, so Generate, Print and Preview can run
    // on it without opening data again.
    std::unique_ptr<TfrmZKPW31Fmt> Format = OpenedLayout<TfrmZKPW31Fmt>(Where);
    // Grows the group footer by one detail-band height less than the wanted line count, leaving
    // room on the page for fewer detail lines. With LinesPerPage 3 and a 20-high detail band, the
    // footer becomes 40 high. The paging tests rely on this to force a voucher onto several pages.
    if (LinesPerPage > 0) Format->QRGroupFooter->SetHeight((LinesPerPage - 1) * Format->QRDetailBand->Height());
    // The create date is given as yyyymmdd; the page test expects it to print as "2026/12/13".
    Format->SetCaption(vcVoucherName, Db("固定资产取得凭证"));
    Format->SetCaption(vcCreateDate, "20261213");
    TStringList Signs;
    Signs.Add(Db("核准：            审核：            制单："));
    // Sign lines and notes are handed over as pointers to locals, so they are set before the
    // function returns the window.
    Format->SetSignLines(&Signs);
    TStringList Notes;
    Notes.Add(Db("本凭证一式三联"));
    Format->SetNotes(&Notes);
    return Format;
  }

  // The first vouchers with at least Lines lines.
  std::vector<AnsiString> VouchersWithLines(int Lines, size_t Count) {
    // Walks VoucherLines in its own order and keeps the first Count vouchers with at least Lines
    // detail lines.
    std::vector<AnsiString> Numbers;
    for (const auto& V : VoucherLines())
      if (V.second >= Lines && Numbers.size() < Count) Numbers.push_back(V.first);
    // A short list only records a failure and is still returned, so callers assert its size before
    // indexing.
    EXPECT_EQ(Numbers.size(), Count) << "the demo has too few vouchers of " << Lines << " lines";
    return Numbers;
  }

  // Two vouchers and the lines a page holds that put each on two pages.
  std::pair<std::vector<AnsiString>, int> TwoPageVouchers() {
    // Tries every pair of vouchers for a line count per page that splits each of them over exactly
    // two pages.
    const auto Vouchers = VoucherLines();
    for (size_t a = 0; a < Vouchers.size(); ++a)
      for (size_t b = a + 1; b < Vouchers.size(); ++b) {
        const int Fewer = std::min(Vouchers[a].second, Vouchers[b].second);
        const int More = std::max(Vouchers[a].second, Vouchers[b].second);
        // Rounds half the larger voucher up, so that voucher fills at most two pages: 5 lines give
        // 3 per page, laid out as 3 + 2.
        const int PerPage = (More + 1) / 2;
        // PerPage below the smaller count pushes that voucher onto a second page too. For 5 and 4
        // lines, PerPage is 3 and both split as 3 + 2 and 3 + 1, giving four pages in all.
        if (Fewer >= 3 && PerPage < Fewer) return {{Vouchers[a].first, Vouchers[b].first}, PerPage};
      }
    ADD_FAILURE() << "the demo has no two vouchers that take two pages each";
    // On failure an empty pair comes back, and each caller's size assert stops the test.
    return {};
  }

  // Page numbers start at 1, as in the loops over 1..PageCount; the assert only runs in builds
  // without NDEBUG.
  static const TPageMetafile& Sheet(TfrmZKPW31Fmt& Format, int Number) {
    TPageRef Page = Format.QuickRep1->QRPrinter()->Page(Number);
    assert(Page);
    return *Page;
  }

};

// ---- The form description ---------------------------------------------------------------

class AssetLayoutFormTest : public UITest {};

TEST_F(AssetLayoutFormTest, DescriptionHoldsEveryFieldOfTheVoucher) {
  std::unique_ptr<TfrmZKPW31Fmt> Format(CreateForm<TfrmZKPW31Fmt>(nullptr));
  TQuickRep& Report = *Format->QuickRep1;
  EXPECT_EQ(Report.PageStyle(), qpsFullPage);
  EXPECT_EQ(Report.Zoom(), 100);
  EXPECT_EQ(Report.Width(), 816);
  EXPECT_EQ(Report.Height(), 1056);
  // A new group starts whenever type plus number changes, so each voucher gets its own header,
  // pages and totals.
  EXPECT_EQ(Format->QRGroup->Expression(), "ClientDataSet1.TC001+ClientDataSet1.TC002");

  // Shadows the platform's TField inside this test only. OnPage means the text is enabled and has
  // a Left of 0 or more; the texts kept off the page are disabled and placed at a negative Left.
  struct TField {
    const char* Name;
    const char* DataField;
    TQRCustomBand* Band;
    bool OnPage;
    const char* Hint;
  };
  TQRCustomBand* Head = Format->QRGroup;
  TQRCustomBand* Line = Format->QRDetailBand;
  TQRCustomBand* Foot = Format->GroupFooterChildBand;
  // Head, Line and Foot stand for the group header, the detail band and the footer child band, and
  // each text's parent band is checked against them.
  const TField Fields[] = {
      {"txtTC001", "TC001", Head, true, "单别"}, {"txtCMSMQ002", "CMSMQ002", Head, true, "单据名称"},
      {"txtTC002", "TC002", Head, true, "单号"}, {"txtTC027", "TC027", Head, true, "单据日期"},
      {"txtTC004", "TC004", Head, true, "资产编号"}, {"txtMB002", "MB002", Head, true, "资产名称"},
      {"txtMB003", "MB003", Head, true, "资产规格"}, {"txtTC013", "TC013", Head, true, "备注"},
      {"txtTC015", "TC015", Head, true, "审核码"}, {"txtTC009", "TC009", Head, true, "未摊月数"},
      {"txtTC010", "TC010", Head, true, "净残值"}, {"txtTC023", "TC023", Head, true, "凭证单别"},
      {"txtTC024", "TC024", Head, true, "凭证单号"}, {"txtTC006", "TC006", Head, true, "取得成本"},
      {"txtTCK10", "TCK10", Head, true, "改良后成本"}, {"txtTC008", "TC008", Head, true, "累积折旧"},
      {"txtTCK11", "TCK11", Head, true, "减值准备"}, {"txtTC004C", "TC004C", Head, true, "固定资产净值"},
      {"txtTC037", "TC037", Head, true, "工作量"},
      {"txtTDK01", "TDK01", Line, true, "序号"}, {"txtTDK04", "TDK04", Line, true, "单据日期"},
      {"txtTDK06", "TDK06", Line, true, "原币税前金额"}, {"txtTDK09", "TDK09", Line, true, "本币税前金额"},
      {"txtTDK07", "TDK07", Line, true, "原币税额"}, {"txtTDK10", "TDK10", Line, true, "本币税额"},
      {"txtTDK05", "TDK05", Line, true, "原币改良成本"}, {"txtTDK08", "TDK08", Line, true, "本币改良成本"},
      {"txtTC049", "TC049", Foot, true, "原币税前金额"}, {"txtTC007A", "TC007", Foot, true, "本币税前金额"},
      {"txtTC050A", "TC050", Foot, true, "原币税额"}, {"txtTC052A", "TC052", Foot, true, "本币税额"},
      {"txtTC054A", "TC054", Foot, true, "原币改良成本"}, {"txtTC053A", "TC053", Foot, true, "本币改良成本"},
      {"txtTCK02", "TCK02", Foot, true, "在建工程合计"},
      {"txtTC003", "TC003", Head, false, "日期"}, {"txtTC032", "TC032", Head, false, "签核状态码"},
      {"txtTC016", "TC016", Head, false, "打印次数"}, {"txtTC028", "TC028", Head, false, "审核者"},
      {"txtTC031", "TC031", Head, false, "生成分录"}, {"txtMF002C1", "MF002C1", Head, false, "用户名称"},
      {"txtMF002C2", "MF002C2", Head, false, "用户名称"}, {"txtCREATOR", "CREATOR", Head, false, "录入者"},
      {"txtUDF01D", "UDF01D", Head, false, "用户自定义字段1"}, {"txtUDF06D", "UDF06D", Head, false, "用户自定义字段6"},
      {"txtUDF51D", "UDF51D", Head, false, "用户自定义字段7"}, {"txtUDF56D", "UDF56D", Head, false, "用户自定义字段12"},
      {"txtTC019", "TC019", Head, false, "币种"}, {"txtTC020", "TC020", Head, false, "汇率"},
      {"txtTC047", "TC047", Head, false, "税种"}, {"txtTC048", "TC048", Head, false, "税率"},
      {"txtTC050", "TC050", Head, false, "原币税额"}, {"txtTC054", "TC054", Head, false, "原币改良成本"},
      {"txtTC052", "TC052", Head, false, "本币税额"}, {"txtTC053", "TC053", Head, false, "本币改良成本"},
      {"txtCREATORA", "CREATOR", Foot, false, "录入者"}, {"txtMF002C1A", "MF002C1", Foot, false, "用户名称"},
      {"txtMF002C2A", "MF002C2", Foot, false, "用户名称"}, {"txtTC028A", "TC028", Foot, false, "审核者"},
  };
  for (const TField& F : Fields) {
    auto* Text = dynamic_cast<TKWQRDBText*>(Format->FindComponent(F.Name));
    ASSERT_NE(Text, nullptr) << F.Name;
    EXPECT_EQ(Text->DataField(), F.DataField) << F.Name;
    EXPECT_EQ(Text->DataSet(), Format->ClientDataSet1) << F.Name;
    EXPECT_EQ(Text->ParentBand(), F.Band) << F.Name;
    // Hints are compared in the GB encoding, so the UTF-8 literals in the table are converted
    // first.
    EXPECT_EQ(Text->Hint(), Utf8ToGB(F.Hint)) << F.Name;
    EXPECT_EQ(Text->Enabled(), F.OnPage) << F.Name;
    // Checks placement as well as the enabled flag, so an off-page text can't be enabled by
    // mistake while still sitting off the page.
    EXPECT_EQ(Text->Left() >= 0, F.OnPage) << F.Name;
  }
  // The source voucher is its type and number; the running page number.
  EXPECT_EQ(Format->txtTDK0203->ParentBand(), Line);
  EXPECT_EQ(Format->txtTDK0203->Hint(), GB("来源单号"));
  // This label's OnPrint is replaced in the page-number tests to record what each header showed.
  EXPECT_EQ(Format->lblPageCnt->ParentBand(), Head);
  EXPECT_EQ(Format->lblPageCnt->Caption(), GB("单据页数"));
  // The voucher layout's own page numbers, dates and line number are not printed.
  for (TQRLabel* Label : {Format->lblPageNo, Format->lblTotalPage, Format->lblPrintDate1, Format->lblPrintTime1,
                          Format->lblCreateDate2, Format->lblSeq}) {
    // These labels stay off the page, yet the page-number recorder still reads the captions of
    // lblPageNo and lblTotalPage.
    EXPECT_FALSE(Label->Enabled()) << Label->Name();
    EXPECT_LT(Label->Left(), 0) << Label->Name();
  }
  // Codes that print as texts, and the three dates.
  EXPECT_EQ(Format->txtTC032->Items()->Count(), 9);
  EXPECT_EQ(Format->txtTC032->Items()->Strings(8), GB("N=不运行电子签核"));
  EXPECT_EQ(Format->txtTC047->Items()->Count(), 5);
  EXPECT_EQ(Format->txtTC047->Items()->Strings(4), GB("9=不计税"));
  // Compares bound handlers, proving each date text is wired to its own conversion method.
  EXPECT_TRUE(Format->txtTC027->OnPrint == Bind<&TfrmZKPW31Fmt::txtTC027Print>(Format.get()));
  EXPECT_TRUE(Format->txtTC003->OnPrint == Bind<&TfrmZKPW31Fmt::txtTC003Print>(Format.get()));
  EXPECT_TRUE(Format->txtTDK04->OnPrint == Bind<&TfrmZKPW31Fmt::txtTDK04Print>(Format.get()));
  // Totals before a voucher's last page print as asterisks.
  EXPECT_TRUE(Format->txtTC007A->OnPrint == Bind<&TfrmVRBaseFmt::OnAsteriskPrint>(Format.get()));
}

TEST_F(AssetLayoutFormTest, DatesPrintInTheDateType) {
  std::unique_ptr<TfrmZKPW31Fmt> Format(CreateForm<TfrmZKPW31Fmt>(nullptr));
  struct TCase {
    int DateType;
    const char* Separator;
    const char* Value;
    const char* Printed;
  };
  // Expected results by date type: 1 is y/m/d, 2 is m/d/y and 3 is d-m-y. Types 4 and 5 take 1911
  // off the year, so 2024 prints as 113 and 1920 as the padded "09". An empty separator keeps the
  // digits joined. Seven characters, an empty value or month 13 all print empty.
  const TCase Cases[] = {
      {1, "/", "20240305", "2024/03/05"}, {2, "/", "20240305", "03/05/2024"}, {3, "-", "20240305", "05-03-2024"},
      {4, ".", "20240305", "113.03.05"},  {5, "/", "20240305", "113/03/05"},  {4, "/", "19200101", "09/01/01"},
      {1, "", "20240305", "20240305"},    {1, "/", "2024030", ""},            {1, "/", "", ""},
      {1, "/", "20241341", ""},
  };
  using THandler = void (TfrmZKPW31Fmt::*)(TObject*, AnsiString&);
  // The one table runs through all three handlers, so any change to the conversion must keep them
  // alike.
  for (THandler Handler : {&TfrmZKPW31Fmt::txtTC027Print, &TfrmZKPW31Fmt::txtTC003Print,
                           &TfrmZKPW31Fmt::txtTDK04Print}) {
    for (const TCase& C : Cases) {
      Format->DateType = C.DateType;
      Format->DateSeparator = C.Separator;
      AnsiString Value = C.Value;
      (Format.get()->*Handler)(nullptr, Value);
      EXPECT_EQ(Value, C.Printed) << C.DateType << " " << C.Value;
    }
  }
}

TEST(AssetLayoutBackground, PictureNamesByInterfaceAndPageStyle) {
  struct TCase {
    const char* ClassName;
    TQRPageStyle Style;
    int Mode;
    const char* Name;
  };
  // Mode 2 gives the CHT prefix and mode 1 CHS; full page adds F, half page H and qpsNone nothing.
  // Modes 0 and 3 give an empty name. The root keeps its "/" while the folder part is joined with
  // a backslash.
  const TCase Cases[] = {
      {"TfrmZKPW31Fmt", qpsFullPage, 2, "/opt/kw/C_DATA\\CHT_ZKPW31F.emf"},
      {"TfrmZKPW31Fmt", qpsFullPage, 1, "/opt/kw/C_DATA\\CHS_ZKPW31F.emf"},
      {"TfrmZKPW31Fmt", qpsHalfPage, 2, "/opt/kw/C_DATA\\CHT_ZKPW31H.emf"},
      {"TfrmZKPW31Fmt", qpsNone, 2, "/opt/kw/C_DATA\\CHT_ZKPW31.emf"},
      {"TfrmABCFmtSub", qpsFullPage, 2, "/opt/kw/C_DATA\\CHT_ABCFSUB.emf"},
      {"TfrmABCFmtSubFmt", qpsHalfPage, 1, "/opt/kw/C_DATA\\CHS_ABCHSUB.emf"},
      {"TfrmZKPW31Fmt", qpsFullPage, 0, ""},
      {"TfrmZKPW31Fmt", qpsFullPage, 3, ""},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(BackgroundFileName("/opt/kw/", C.ClassName, C.Style, C.Mode), C.Name) << C.ClassName << " " << C.Mode;
}

// A Big5 interface takes the voucher form from the client's picture; other
// interfaces print the data fields alone.
TEST_F(AssetLayoutFormTest, BackgroundPictureOnlyForChineseInterfaces) {
  kwtest::TTempFolder Client;
  std::filesystem::create_directories(Client.Path() + "/C_DATA");
  // An 80-wide bitmap saved under the picture's file name; only its width is checked after
  // loading.
  TBitmap Form(80, 100);
  Form.Canvas()->Brush()->SetColor(clBlack);
  Form.Canvas()->FillRect({10, 10, 20, 20});
  Form.SaveToFile(Client.Path() + "/C_DATA/CHT_ZKPW31F.emf");

  std::unique_ptr<TfrmZKPW31Fmt> Format(CreateForm<TfrmZKPW31Fmt>(nullptr));
  Format->ClientPath = Client.Path() + "/";
  Format->UIConvertMode = 0;
  // The load-changes handler is what picks and loads the background, so it is called again after
  // each mode change.
  Format->DreamDesigner1LoadChanges(nullptr);
  EXPECT_EQ(Format->BackgroundFile, "");
  // Mode 0 leaves both the name and the background empty.
  EXPECT_TRUE(Format->QuickRep1->Background()->Empty());

  Format->UIConvertMode = 2;
  Format->DreamDesigner1LoadChanges(nullptr);
  EXPECT_EQ(Format->BackgroundFile, Client.Path() + "/C_DATA\\CHT_ZKPW31F.emf");
  ASSERT_FALSE(Format->QuickRep1->Background()->Empty());
  EXPECT_EQ(Format->QuickRep1->Background()->Width(), 80);

  // Simplified Chinese has no picture here: the name is set, nothing loads.
  std::unique_ptr<TfrmZKPW31Fmt> Other(CreateForm<TfrmZKPW31Fmt>(nullptr));
  Other->ClientPath = Client.Path() + "/";
  Other->UIConvertMode = 1;
  EXPECT_FALSE(LoadBackgroundPicture(*Other));
  // For mode 1 the name is filled in even though no file exists and the load returns false.
  EXPECT_EQ(Other->BackgroundFile, Client.Path() + "/C_DATA\\CHS_ZKPW31F.emf");
  EXPECT_TRUE(Other->QuickRep1->Background()->Empty());
}

// ---- Report runs ------------------------------------------------------------------------

TEST_F(AssetLayoutTest, OpenDataAnswersRowsNoRowsOrFailure) {
  // Generates first so the running page number is above 0 and its reset can be seen afterwards.
  auto Format = OpenLayout(kWhereA1);
  ASSERT_TRUE(Format->Generate());
  EXPECT_GT(Format->RunningPageNumber(), 0);
  // No rows returns 0, closes the data set and resets the running page number to 0.
  EXPECT_EQ(Format->OpenData(kwtest::ReportStatement("WHERE (1=1  and (TC001='none')) ")), 0);
  EXPECT_FALSE(Format->ClientDataSet1->Active());
  EXPECT_EQ(Format->RunningPageNumber(), 0);
  // A failing statement returns -1 and leaves the data set closed with a message in OpenError.
  EXPECT_EQ(Format->OpenData("SELECT NO_SUCH_COLUMN FROM $$ASTTC"), -1);
  EXPECT_FALSE(Format->ClientDataSet1->Active());
  EXPECT_FALSE(Format->OpenError.empty());
  // A good statement after the failures opens again and returns 1, so no earlier state blocks it.
  EXPECT_EQ(Format->OpenData(kwtest::ReportStatement(kWhereA1)), 1);
  EXPECT_TRUE(Format->ClientDataSet1->Active());
}

// What the group header showed on each voucher page: the page of the voucher
// and its pages, and the running page number as printed.
struct TPageNumbers {
  // The window whose labels are read while its header prints, and one "page/pages running" entry
  // per header printed.
  TfrmZKPW31Fmt* Format = nullptr;
  std::vector<AnsiString> Shown;
};

void RecordPageNumbers(TPageNumbers& Numbers) {
  // Replaces the label's print handler with a plain callback whose data pointer is Numbers, so
  // Numbers must outlive every Generate that runs on this window.
  Numbers.Format->lblPageCnt->OnPrint = TQRLabelOnPrintEvent(
      [](void* Data, TObject*, AnsiString& Value) {
        auto& N = *static_cast<TPageNumbers*>(Data);
        // Reads the voucher page and page-total captions as they stand when the header prints,
        // then appends the running number the label is about to print.
        N.Shown.push_back(N.Format->lblPageNo->Caption() + "/" + N.Format->lblTotalPage->Caption() + " " + Value);
      },
      &Numbers);
}

// Two vouchers of two pages each: numbered 1/2, 2/2 per voucher and 1 to 4
// over the run, on every pass again.
TEST_F(AssetLayoutTest, PagesAreNumberedPerVoucherAndOverTheRun) {
  const auto [Numbers, PerPage] = TwoPageVouchers();
  ASSERT_EQ(Numbers.size(), 2u);
  auto Format = OpenLayout(WhereVouchers(Numbers), PerPage);
  TPageNumbers Pages{Format.get(), {}};
  RecordPageNumbers(Pages);
  // Two passes on one window check that no page numbers or running numbers carry over from one
  // Generate to the next.
  for (int Pass = 1; Pass <= 2; ++Pass) {
    Pages.Shown.clear();
    ASSERT_TRUE(Format->Generate());
    EXPECT_EQ(Format->QuickRep1->QRPrinter()->PageCount(), 4);
    EXPECT_EQ(Pages.Shown, (std::vector<AnsiString>{"1/2 1", "2/2 2", "1/2 3", "2/2 4"})) << "pass " << Pass;
    EXPECT_EQ(Format->RunningPageNumber(), 4);
    EXPECT_EQ(Format->PageCount, 4);
    // The running number is on the page where the layout puts it.
    for (int s = 1; s <= 4; ++s) {
      const std::vector<TPageText> T = PageTexts(Sheet(*Format, s));
      const TPageText* Running = nullptr;
      for (const TPageText& Text : T)
        if (Text.Text == IntToStr(s) && Text.Box.Left > Sheet(*Format, s).Width() * 3 / 4) Running = &Text;
      EXPECT_NE(Running, nullptr) << s;
      // The continuation text appears only on odd sheets, the first page of each two-page voucher.
      EXPECT_EQ(FindText(T, GB("接下页...")) != nullptr, s % 2 == 1) << s;
    }
  }

  // A whole run: each voucher numbers its pages from 1, the run from 1 to
  // the last page.
  const int Short = 3;
  auto Run = OpenLayout(kWhereA1, Short);
  TPageNumbers All{Run.get(), {}};
  RecordPageNumbers(All);
  ASSERT_TRUE(Run->Generate());
  std::vector<AnsiString> Expected;
  for (const auto& V : VoucherLines()) {
    // Pages per voucher, rounded up: 7 lines at 3 a page give 3 pages, numbered 1/3 to 3/3.
    const int Of = (V.second + Short - 1) / Short;
    for (int p = 1; p <= Of; ++p)
      Expected.push_back(IntToStr(p) + "/" + IntToStr(Of) + " " + IntToStr(static_cast<int>(Expected.size()) + 1));
  }
  EXPECT_EQ(All.Shown, Expected);
  EXPECT_EQ(Run->QuickRep1->QRPrinter()->PageCount(), static_cast<int>(Expected.size()));
}

// TC016 counts a voucher once, however many pages it has, when it is printed
// or sent; a preview counts nothing. Vouchers outside the run stay as they
// were.
TEST_F(AssetLayoutTest, PrintCountsOncePerVoucherAndNeverInPreview) {
  const auto [Numbers, PerPage] = TwoPageVouchers();
  ASSERT_EQ(Numbers.size(), 2u);
  const std::map<AnsiString, int> Before = PrintCounts();
  // Adds Added to the two run vouchers only; every other voucher must still hold its count from
  // Before.
  auto Expect = [&](int Added, const char* When) {
    const std::map<AnsiString, int> Now = PrintCounts();
    for (const auto& [Voucher, Count] : Before) {
      const bool InRun = Voucher == "A1/" + Numbers[0] || Voucher == "A1/" + Numbers[1];
      EXPECT_EQ(Now.at(Voucher), Count + (InRun ? Added : 0)) << Voucher << " " << When;
    }
  };

  auto Format = OpenLayout(WhereVouchers(Numbers), PerPage);
  int Shown = 0;
  ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
    Shown = Format->QuickRep1->QRPrinter()->PageCount();
    Form.Close();
  });
  // The mode is set before each call, and that mode alone decides whether the run counts.
  Format->PrintCountMode = pcmPreview;
  // The modal preview is answered by the expectation above, which reads the page count and closes
  // it.
  Format->Preview();
  EXPECT_EQ(Shown, 4);
  Expect(0, "after the preview");

  Format->PrintCountMode = pcmPrint;
  ASSERT_TRUE(Format->Print());
  // Printing four pages still adds one per voucher, and nothing waits to be counted afterwards.
  Expect(1, "after printing");
  EXPECT_EQ(Format->PendingPrintCounts(), 0u);

  Format->PrintCountMode = pcmSend;
  ASSERT_TRUE(Format->Generate());
  // Sending counts on top of printing, so the running total is now 2.
  Expect(2, "after sending");
  ui.VerifyAllAnswered();
}

// Every voucher page is registered for sending to its recipient, the first
// page with the voucher's condition: sending counts each voucher once.
TEST_F(AssetLayoutTest, VoucherPagesAreRegisteredForSending) {
  const auto [Numbers, PerPage] = TwoPageVouchers();
  ASSERT_EQ(Numbers.size(), 2u);
  // One entry per page: page number, table, status column and condition. Only each voucher's first
  // page carries that voucher's condition, so a send counts each voucher once.
  const AnsiString Pages = "1,$$ASTTC;TC033;TC001='A1' and TC002='" + Numbers[0] + "';2,$$ASTTC;TC033;;" +
                           "3,$$ASTTC;TC033;TC001='A1' and TC002='" + Numbers[1] + "';4,$$ASTTC;TC033;;";
  Options->Way.StatusColumn = "TC033";
  Options->Way.TypedAddress = "assets@demo.example.com";
  struct TCase {
    int SendModes;
    std::vector<AnsiString> Lines;
  };
  // Mode 1 writes the typed address in the first field after "=", mode 2 in the second; modes 3
  // and 0 register nothing.
  const TCase Cases[] = {
      {1, {"assets@demo.example.com=assets@demo.example.com||" + Pages}},
      {2, {"assets@demo.example.com=|assets@demo.example.com|" + Pages}},
      {3, {}},
      {0, {}},
  };
  auto Format = OpenLayout(WhereVouchers(Numbers), PerPage);
  for (const TCase& C : Cases) {
    Format->SendModes = C.SendModes;
    // Each case generates on the same window, and the exact match shows the send list is rebuilt,
    // not added to.
    ASSERT_TRUE(Format->Generate());
    std::vector<AnsiString> Lines;
    for (int i = 0; i < Format->SendList.Count(); ++i) Lines.push_back(Format->SendList.Strings(i));
    EXPECT_EQ(Lines, C.Lines) << "send modes " << C.SendModes;
  }

  // A recipient a voucher: the key and the address come from its record.
  Options->Way.KeyColumn = "TC002";
  Options->Way.AddressColumn = "TC004";
  Format->SendModes = 1;
  ASSERT_TRUE(Format->Generate());
  ASSERT_EQ(Format->SendList.Count(), 2);
  for (int v = 0; v < 2; ++v) {
    auto Head = Query("SELECT TC004 FROM $$ASTTC WHERE TC001='A1' AND TC002='" + Numbers[v] + "'");
    // Voucher v starts at page 2v+1: voucher 0 has pages 1 and 2, voucher 1 has pages 3 and 4.
    const int First = 2 * v + 1;
    EXPECT_EQ(Format->SendList.Strings(v), Numbers[v] + "=" + Head->FieldByName("TC004")->AsString() + "||" +
                                               IntToStr(First) + ",$$ASTTC;TC033;TC001='A1' and TC002='" + Numbers[v] +
                                               "';" + IntToStr(First + 1) + ",$$ASTTC;TC033;;");
  }
}

// A voucher number with a quote in it is still counted: the quote is
// doubled in the condition, as the server reads quoted texts.
TEST_F(AssetLayoutTest, VoucherNumberWithAQuoteIsCounted) {
  const AnsiString Number = VoucherLines().front().first;
  const AnsiString Quoted = "O'NEIL0001";
  {
    // Renames the first voucher in both header and detail tables. The handle lives only in this
    // block, so it is released before the run reads the company.
    std::unique_ptr<TSqlBackend> Db = OpenCompanyDatabase(Config, "DEMO");
    Db->Execute("UPDATE ASTTC SET TC002 = ? WHERE TC001 = 'A1' AND TC002 = ?", {Variant(Quoted), Variant(Number)});
    Db->Execute("UPDATE ASTTD SET TD002 = ? WHERE TD001 = 'A1' AND TD002 = ?", {Variant(Quoted), Variant(Number)});
  }
  const int Before = PrintCounts().at("A1/" + Quoted);
  auto Format = OpenLayout(WhereVouchers({"O''NEIL0001"}));
  // The condition carries the doubled quote as it will be sent to the server.
  EXPECT_EQ(Format->VoucherCondition(), "TC001='A1' and TC002='O''NEIL0001'");
  Format->PrintCountMode = pcmPrint;
  ASSERT_TRUE(Format->Print());
  EXPECT_EQ(PrintCounts().at("A1/" + Quoted), Before + 1);
}

// What a voucher page shows is what the company's tables hold for the
// voucher: its header, asset, every detail line on a row of its own, and its
// totals; dates in the date type.
TEST_F(AssetLayoutTest, VoucherPageShowsTheVouchersRows) {
  // One voucher with at least two lines at the designed page size, so exactly one page.
  const std::vector<AnsiString> Numbers = VouchersWithLines(2, 1);
  ASSERT_EQ(Numbers.size(), 1u);
  const AnsiString Number = Numbers[0];
  auto Format = OpenLayout(WhereVouchers(Numbers));
  ASSERT_TRUE(Format->Generate());
  ASSERT_EQ(Format->QuickRep1->QRPrinter()->PageCount(), 1);
  const std::vector<TPageText> T = PageTexts(Sheet(*Format, 1));
  auto Shows = [&](const AnsiString& Text) {
    EXPECT_NE(FindText(T, Text), nullptr) << "not on the page: " << Text;
  };

  auto Head = Query("SELECT * FROM $$ASTTC WHERE TC001='A1' AND TC002='" + Number + "'");
  ASSERT_FALSE(Head->IsEmpty());
  auto F = [&](const char* Name) { return Head->FieldByName(Name); };
  auto Asset = Query("SELECT MB002, MB003 FROM $$ASTMB WHERE MB001='" + F("TC004")->AsString() + "'");
  auto Type = Query("SELECT MQ002 FROM $$CMSMQ WHERE MQ001='A1'");
  Shows("A1");
  Shows(Number);
  Shows(Type->FieldByName("MQ002")->AsString());
  Shows(Slashed(F("TC027")->AsString()));
  Shows(F("TC004")->AsString());
  Shows(Asset->FieldByName("MB002")->AsString());
  Shows(Asset->FieldByName("MB003")->AsString());
  // A blank remark has nothing to find on the page, so it is checked only when filled in.
  if (!F("TC013")->AsString().empty()) Shows(F("TC013")->AsString());
  Shows(F("TC015")->AsString());
  Shows(F("TC009")->AsString());
  for (const char* Money : {"TC010", "TC006", "TCK10", "TC008", "TCK11", "TC049", "TC007", "TC050", "TC052", "TC054",
                            "TC053", "TCK02"})
    Shows(Amount(F(Money)));
  // The net value takes the improved cost when it is nonzero, otherwise the acquisition cost. With
  // a cost of 10000, depreciation of 2500 and impairment of 500, it shows "7,000.00".
  const double Cost = F("TCK10")->AsFloat() == 0 ? F("TC006")->AsFloat() : F("TCK10")->AsFloat();
  Shows(FormatFloat("#,##0.00", Cost - F("TC008")->AsFloat() - F("TCK11")->AsFloat()));
  Shows(GB("演示公司"));
  Shows(Db("固定资产取得凭证"));
  Shows("2026/12/13");
  // The running page number of the only sheet.
  Shows("1");  // the running page number

  auto Lines = Query("SELECT * FROM $$ASTTD WHERE TD001='A1' AND TD002='" + Number + "' ORDER BY TDK01");
  int Count = 0;
  for (Lines->First(); !Lines->Eof(); Lines->Next(), ++Count) {
    auto L = [&](const char* Name) { return Lines->FieldByName(Name); };
    // Finds the line's sequence number, then collects every text on the same top edge as that
    // line's row.
    const TPageText* Seq = FindText(T, L("TDK01")->AsString());
    ASSERT_NE(Seq, nullptr) << L("TDK01")->AsString();
    // A multiset, because two amounts on a line may print the same text.
    std::multiset<AnsiString> Row;
    for (const TPageText& Text : T)
      if (Text.Box.Top == Seq->Box.Top) Row.insert(Text.Text);
    // Expected row: the sequence number, the source voucher as TDK02-TDK03, the date and the six
    // amounts.
    std::multiset<AnsiString> Expected{L("TDK01")->AsString(), L("TDK02")->AsString() + "-" + L("TDK03")->AsString(),
                                       Slashed(L("TDK04")->AsString())};
    for (const char* Money : {"TDK06", "TDK09", "TDK07", "TDK10", "TDK05", "TDK08"}) Expected.insert(Amount(L(Money)));
    EXPECT_EQ(Row, Expected) << "line " << L("TDK01")->AsString();
  }
  EXPECT_GE(Count, 2);
  // Nothing off the page prints: not the print count, the auditor's name or the tax kind.
  for (const TPageText& Text : T) EXPECT_GE(Text.Box.Left, 0) << Text.Text;
  // The blank-area marker text must not appear on this page.
  EXPECT_EQ(FindText(T, GB("以下空白//")), nullptr);
}

// Without the cost right the option window unbinds the cost texts by their
// names: they print nothing, the other amounts stay.
TEST_F(AssetLayoutTest, CostTextsUnboundPrintNothing) {
  auto Format = OpenLayout(WhereVouchers(VouchersWithLines(1, 1)));
  std::vector<TKWQRDBText*> Hidden;
  for (const char* Name : {"txtTC010", "txtTDK06", "txtTDK09", "txtTDK07", "txtTDK10", "txtTDK05", "txtTDK08", "txtTC049",
                           "txtTC007A", "txtTC052A", "txtTC050A", "txtTC053A", "txtTC054A", "txtTCK02"}) {
    Hidden.push_back(dynamic_cast<TKWQRDBText*>(Format->FindComponent(Name)));
    ASSERT_NE(Hidden.back(), nullptr) << Name;
    // An empty DataField is how the texts are unbound; Generate must then print them as empty.
    Hidden.back()->SetDataField("");
  }
  ASSERT_TRUE(Format->Generate());
  for (TKWQRDBText* Text : Hidden) EXPECT_EQ(Text->PrintedText(), "") << Text->Name();
  for (TKWQRDBText* Text : {Format->txtTC006, Format->txtTC008, Format->txtTC004C, Format->txtTDK01})
    EXPECT_NE(Text->PrintedText(), "") << Text->Name();
}

// The demo's stored layouts of this report read into the window as format
// storage reads them: the standard one changes nothing, the compact one the
// zoom. A fresh window writes no differences, so a layout stored from it
// reads back the same.
TEST_F(AssetLayoutTest, StoredLayoutsOfTheDemoReadIntoTheWindow) {
  auto Stored = [&](const char* Name) {
    // The key is the layout kind plus the layout name; GetBlobField fills Layout by reference and
    // answers 1 when it finds the layout.
    Variant Key = VarArrayOf({Variant(kDemoLayoutKind), Variant(Db(Name))});
    Variant Layout;
    EXPECT_EQ(OleCall(Options->MainMidas->AppServer(), "GetBlobField", {ByRef(Key), ByRef(Layout)}).AsInteger(), 1);
    // The form text is element 1 of the returned array; anything else reads as empty text.
    return VarIsArray(Layout) ? VarToStr(Layout[1]) : AnsiString();
  };
  for (const auto& [Name, Zoom] : {std::pair{kDemoLayout, 100}, std::pair{kDemoCompactLayout, 80}}) {
    auto Format = OpenLayout(kWhereA1);
    // Reads the stored text over an opened window, as format storage does, before generating with
    // it.
    ReadFormText(Format.get(), Stored(Name));
    EXPECT_EQ(Format->QuickRep1->Zoom(), Zoom) << Name;
    EXPECT_EQ(Format->QuickRep1->PageStyle(), qpsFullPage) << Name;
    EXPECT_EQ(Format->txtTC027->DataField(), "TC027") << Name;
    ASSERT_TRUE(Format->Generate()) << Name;
    EXPECT_GT(Format->RunningPageNumber(), 1) << Name;
  }
  std::unique_ptr<TfrmZKPW31Fmt> Fresh(CreateForm<TfrmZKPW31Fmt>(nullptr));
  // A fresh window's written differences, trimmed at the end, must equal the standard stored
  // layout.
  EXPECT_EQ(TrimRight(WriteDescendantFormText(Fresh.get())), Stored(kDemoLayout));
}

// Two voucher pages as pictures: 816 x 1056 at 96 dots per inch, ink where
// the texts stand. With KW_PICTURE_FOLDER set they are kept there as well.
TEST_F(AssetLayoutTest, VoucherPagesAsPictures) {
  const auto [Numbers, PerPage] = TwoPageVouchers();
  ASSERT_EQ(Numbers.size(), 2u);
  // Designed page size, with no forced line count, so each of the two vouchers fits on one sheet.
  auto Format = OpenLayout(WhereVouchers(Numbers));
  ASSERT_TRUE(Format->Generate());
  ASSERT_EQ(Format->QuickRep1->QRPrinter()->PageCount(), 2);
  // Optional; when the variable is unset, the pictures are written only to the test folder.
  const char* Keep = std::getenv("KW_PICTURE_FOLDER");
  for (int s = 1; s <= 2; ++s) {
    const TPageMetafile& Page = Sheet(*Format, s);
    // 96 dots per inch turns the 8.5 x 11 inch page into 816 x 1056 pixels.
    auto Picture = RenderPage(Page, Format->QuickRep1->QRPrinter()->PageStore().Resources(), 96);
    ASSERT_NE(Picture, nullptr);
    EXPECT_EQ(Picture->Width(), 816);
    EXPECT_EQ(Picture->Height(), 1056);
    int Inked = 0, Texts = 0;
    for (const TPageRecord& R : Page.Records()) {
      // Only text records with some text are checked; empty ones would leave no ink.
      if (R.Kind != TPageRecordKind::Text || Page.TextOf(R).empty()) continue;
      ++Texts;
      bool Ink = false;
      // Scans the text's box in pixels and stops at the first pixel that isn't white. The mask
      // ignores the top byte of the pixel value.
      for (int y = PageToPixels(R.Box.Top, 96); y <= PageToPixels(R.Box.Bottom, 96) && !Ink; ++y)
        for (int x = PageToPixels(R.Box.Left, 96); x <= PageToPixels(R.Box.Right, 96) && !Ink; ++x)
          Ink = (Picture->Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
      Inked += Ink;
    }
    EXPECT_GT(Texts, 30);
    // Every text must have left ink, so a text drawn outside its box or in white fails here.
    EXPECT_EQ(Inked, Texts);
    const std::string Name = "zkpw31_voucher_page" + std::to_string(s) + ".png";
    Picture->SaveToPngFile(Folder.Path() + "/" + Name);
    // A PNG over 2000 bytes shows the picture holds more than a blank page.
    EXPECT_GT(std::filesystem::file_size(Folder.Path() + "/" + Name), 2000u);
    if (Keep) {
      std::filesystem::create_directories(Keep);
      Picture->SaveToPngFile(std::string(Keep) + "/" + Name);
    }
  }
}

}  // namespace
