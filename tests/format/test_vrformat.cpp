// The voucher layout over real report runs: a small voucher layout of the
// test suite (voucher number, date, lines with amounts, the voucher's total
// as an asterisk text and in capital-amount words) over the acquisition
// vouchers of a demo company on the in-process application server. The
// pages are read back as the page store holds them: their texts and where
// they stand.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "platform/com/AutoObject.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "platform/kwext/KWQRDBText.h"
#include "platform/qr/PageRender.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/FormClass.h"
#include "src/format/VRFormatF.h"
#include "src/format/VRFormatOwner.h"
#include "src/framework/BaseGene.h"
#include "src/report/LibStrs.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/appserver/report_statement.h"
#include "tests/environment/environment_fixture.h"
#include "tests/host/support_demo.h"
#include "tests/format/voucher_run_fixture.h"
#include "tests/vcl/ui_fixture.h"

// ---- The test layout ----------------------------------------------------------------------

class TfrmTestVoucher : public TfrmVRFormat {
  KW_DECLARE_CLASS(TfrmTestVoucher, TfrmVRFormat)
  KW_PUBLISHED(TfrmTestVoucher)
 public:
  explicit TfrmTestVoucher(TComponent* AOwner) : TfrmVRFormat(AOwner) {}
  TKWQRDBText* txtTDK01 = nullptr;
  int OpenData(const AnsiString& Sql) override { return OpenMainData(Sql); }
};

KW_REGISTER_FORM(TfrmTestVoucher)

void TfrmTestVoucher::PublishMembers(TPublisher<TfrmTestVoucher>& P) { KW_PUBLISH_FIELD(P, TfrmTestVoucher, txtTDK01); }

namespace {

using kwtest::FindText;
using kwtest::kWhereA1;
using kwtest::PageTexts;
using kwtest::TPageText;

AnsiString WhereVoucher(const AnsiString& Number) {
  return "WHERE (1=1  and (TC001='A1') and (TC002='" + Number + "')) ";
}

bool Contains(const TPageMetafile& Page, const AnsiString& Text) {
  return ("\n" + Page.PlainText()).find("\n" + Text + "\n") != AnsiString::npos;
}

AnsiString Seq(int Line) { return Format("%.4d", {Line}); }

class VoucherLayoutTest : public kwtest::VoucherRunTest {
 protected:
  // The first voucher with at least Lines lines.
  std::pair<AnsiString, int> VoucherWithLines(int Lines) {
    for (const auto& V : VoucherLines())
      if (V.second >= Lines) return V;
    ADD_FAILURE() << "the demo has no voucher of " << Lines << " lines";
    return {};
  }

  // A layout window with its data fetched, as the option window leaves it
  // before previewing; FooterLines sets the lines a page holds (one more).
  std::unique_ptr<TfrmTestVoucher> OpenVoucher(const AnsiString& Where, int FooterLines) {
    std::unique_ptr<TfrmTestVoucher> Format = OpenedLayout<TfrmTestVoucher>(Where);
    Format->QRGroupFooter->SetHeight(FooterLines * Format->QRDetailBand->Height());
    Format->SetCaption(vcVoucherName, GB("资产取得单"));
    Format->SetCaption(vcCreateDate, "20261201");
    TStringList Signs;
    Signs.Add(GB("核准：王总"));
    Signs.Add(GB("审核：李经理"));
    Format->SetSignLines(&Signs);
    TStringList Notes;
    Notes.Add(GB("本凭证一式三联"));
    Format->SetNotes(&Notes);
    return Format;
  }

  // The voucher's total as the layout prints it and in words.
  std::pair<AnsiString, AnsiString> Total(TfrmTestVoucher& Format) {
    Format.ClientDataSet1->First();
    const double Value = Format.ClientDataSet1->FieldByName("TC007")->AsFloat();
    AnsiString Words;
    Format.AmountToChinese(Format.ClientDataSet1->FieldByName("TC007")->AsString(), Words);
    return {FormatFloat("#,##0.00", Value), Words};
  }

  static const TPageMetafile& Sheet(TfrmVRFormat& Format, int Number) {
    TPageRef Page = Format.QuickRep1->QRPrinter()->Page(Number);
    assert(Page);
    return *Page;
  }
};

// A voucher of n lines on pages of n lines is one page; on pages of n - 1
// lines it is two: the first with n - 1 lines, the next-page mark and the
// total in asterisks, the second with the stepped-over line, the total, its
// words, the notes, the sign-off lines and the blank-below mark.
TEST_F(VoucherLayoutTest, VoucherOnOneOrTwoPages) {
  const auto [Number, Lines] = VoucherWithLines(3);
  ASSERT_GE(Lines, 3);

  {
    auto Format = OpenVoucher(WhereVoucher(Number), Lines - 1);
    ASSERT_TRUE(Format->Generate());
    EXPECT_EQ(Format->LinesPerPage(), Lines);
    ASSERT_EQ(Format->GroupLines().Count(), 1);
    EXPECT_EQ(Format->GroupLines().Strings(0), "A1" + Number + "=" + IntToStr(Lines));
    ASSERT_EQ(Format->QuickRep1->QRPrinter()->PageCount(), 1);
    EXPECT_EQ(Format->PageCount, 1);
    const TPageMetafile& Page = Sheet(*Format, 1);
    const auto [Printed, Words] = Total(*Format);
    const std::vector<TPageText> T = PageTexts(Page);
    ASSERT_GE(T.size(), 2u);
    EXPECT_EQ(T[0].Text, "1");  // the header's first two items: page of the voucher, pages
    EXPECT_EQ(T[1].Text, "1");
    EXPECT_TRUE(Contains(Page, Seq(Lines)));
    EXPECT_FALSE(Contains(Page, GB("接下页...")));
    EXPECT_FALSE(Contains(Page, "***********"));
    EXPECT_TRUE(Contains(Page, Printed));
    EXPECT_TRUE(Contains(Page, Words));
    EXPECT_TRUE(Contains(Page, GB("核准：王总")));
    // The footer was used up by the lines: no room to say the rest is blank.
    EXPECT_FALSE(Contains(Page, GB("以下空白//")));
  }

  auto Format = OpenVoucher(WhereVoucher(Number), Lines - 2);
  ASSERT_TRUE(Format->Generate());
  ASSERT_EQ(Format->QuickRep1->QRPrinter()->PageCount(), 2);
  EXPECT_EQ(Format->PageCount, 2);
  const auto [Printed, Words] = Total(*Format);
  const TPageMetafile& First = Sheet(*Format, 1);
  const TPageMetafile& Last = Sheet(*Format, 2);
  const std::vector<TPageText> T1 = PageTexts(First);
  const std::vector<TPageText> T2 = PageTexts(Last);
  EXPECT_EQ(T1[0].Text + "/" + T1[1].Text, "1/2");
  EXPECT_EQ(T2[0].Text + "/" + T2[1].Text, "2/2");
  for (const auto* Page : {&First, &Last}) {
    EXPECT_TRUE(Contains(*Page, GB("演示公司")));
    EXPECT_TRUE(Contains(*Page, GB("资产取得单")));
    EXPECT_TRUE(Contains(*Page, "2026/12/01"));  // the create date, through its print handler
    EXPECT_TRUE(Contains(*Page, Words));          // capital words have no mask of their own
  }
  for (int Line = 1; Line < Lines; ++Line) {
    EXPECT_TRUE(Contains(First, Seq(Line))) << Line;
    EXPECT_FALSE(Contains(Last, Seq(Line))) << Line;
  }
  EXPECT_FALSE(Contains(First, Seq(Lines)));
  EXPECT_TRUE(Contains(Last, Seq(Lines)));

  EXPECT_TRUE(Contains(First, GB("接下页...")));
  EXPECT_TRUE(Contains(First, "***********"));
  EXPECT_FALSE(Contains(First, Printed));
  EXPECT_FALSE(Contains(First, GB("核准：王总")));
  EXPECT_FALSE(Contains(First, GB("本凭证一式三联")));
  EXPECT_FALSE(Contains(First, GB("以下空白//")));

  EXPECT_FALSE(Contains(Last, GB("接下页...")));
  EXPECT_FALSE(Contains(Last, "***********"));
  EXPECT_TRUE(Contains(Last, Printed));
  EXPECT_TRUE(Contains(Last, GB("核准：王总")));
  EXPECT_TRUE(Contains(Last, GB("审核：李经理")));
  EXPECT_TRUE(Contains(Last, GB("本凭证一式三联")));
  EXPECT_TRUE(Contains(Last, GB("以下空白//")));

  // The stepped-over line heads the next page where the first line stood,
  // and both pages end at the same height.
  EXPECT_EQ(FindText(T2, Seq(Lines))->Box.Top, FindText(T1, Seq(1))->Box.Top);
  const TPageText* End1 = FindText(T1, "20261201");  // lblCreateDate2 takes the create date as set
  const TPageText* End2 = FindText(T2, "20261201");
  ASSERT_TRUE(End1 && End2);
  EXPECT_EQ(End1->Box.Top, End2->Box.Top);
  EXPECT_GT(FindText(T1, GB("接下页..."))->Box.Top, FindText(T1, Seq(Lines - 1))->Box.Top);

  // Totals on every page: the first page shows the total too.
  Format->TotalsEveryPage = true;
  Format->SignOffEveryPage = true;
  Format->NotesEveryPage = true;
  ASSERT_TRUE(Format->Generate());
  const TPageMetafile& Again = Sheet(*Format, 1);
  EXPECT_FALSE(Contains(Again, "***********"));
  EXPECT_TRUE(Contains(Again, Printed));
  EXPECT_TRUE(Contains(Again, GB("核准：王总")));
  EXPECT_TRUE(Contains(Again, GB("本凭证一式三联")));
  EXPECT_TRUE(Contains(Again, GB("接下页...")));
}

// Over a whole run each voucher numbers its own pages from 1, and only its
// pages before the last carry the next-page mark and the asterisks.
TEST_F(VoucherLayoutTest, PagesAreNumberedPerVoucher) {
  const int PerPage = 3;
  const auto Vouchers = VoucherLines();
  std::vector<AnsiString> Expected;
  for (const auto& V : Vouchers) {
    const int Pages = (V.second + PerPage - 1) / PerPage;
    for (int p = 1; p <= Pages; ++p) Expected.push_back(IntToStr(p) + "/" + IntToStr(Pages));
  }
  ASSERT_GT(Expected.size(), Vouchers.size()) << "some voucher must take more than one page";

  auto Format = OpenVoucher(kWhereA1, PerPage - 1);
  ASSERT_TRUE(Format->Generate());
  const int Sheets = Format->QuickRep1->QRPrinter()->PageCount();
  EXPECT_EQ(Format->PageCount, Sheets);
  std::vector<AnsiString> Numbers;
  for (int s = 1; s <= Sheets; ++s) {
    const TPageMetafile& Page = Sheet(*Format, s);
    const std::vector<TPageText> T = PageTexts(Page);
    const AnsiString Shown = T[0].Text + "/" + T[1].Text;
    Numbers.push_back(Shown);
    const bool LastOfVoucher = T[0].Text == T[1].Text;
    EXPECT_EQ(Contains(Page, GB("接下页...")), !LastOfVoucher) << s;
    EXPECT_EQ(Contains(Page, "***********"), !LastOfVoucher) << s;
    EXPECT_EQ(Contains(Page, GB("核准：王总")), LastOfVoucher) << s;
  }
  EXPECT_EQ(Numbers, Expected);
}

// Half-page style: two voucher pages on one sheet, the second in the lower
// half, each laid out as on a page of its own.
TEST_F(VoucherLayoutTest, HalfPageStylePutsTwoPagesOnASheet) {
  const auto [Number, Lines] = VoucherWithLines(3);
  auto Format = OpenVoucher(WhereVoucher(Number), Lines - 2);
  Format->QuickRep1->SetPageStyle(qpsHalfPage);
  ASSERT_TRUE(Format->Generate());
  EXPECT_EQ(Format->QuickRep1->QRPrinter()->PageCount(), 1);
  EXPECT_EQ(Format->QuickRep1->ReportPageCount(), 2);
  EXPECT_EQ(Format->PageCount, 2);
  const TPageMetafile& Page = Sheet(*Format, 1);
  const TPageUnit Half = Page.Height() / 2;
  const std::vector<TPageText> T = PageTexts(Page);
  const TPageText* Next = FindText(T, GB("接下页..."));
  const TPageText* Sign = FindText(T, GB("核准：王总"));
  ASSERT_TRUE(Next && Sign);
  EXPECT_LT(Next->Box.Bottom, Half);
  EXPECT_GT(Sign->Box.Top, Half);
  // The lower page starts where the upper one did, half a sheet lower.
  std::vector<const TPageText*> Starts;
  for (const TPageText& Text : T)
    if (Text.Text == GB("演示公司")) Starts.push_back(&Text);
  ASSERT_EQ(Starts.size(), 2u);
  EXPECT_EQ(Starts[1]->Box.Top - Starts[0]->Box.Top, Half);
  EXPECT_EQ(FindText(T, Seq(Lines))->Box.Top - FindText(T, Seq(1))->Box.Top, Half);
}

// Lines that print taller than designed take their extra height from the
// footer: pages hold fewer lines, still end at the same height, and a
// voucher the count put on one page gets its next-page mark.
TEST_F(VoucherLayoutTest, ExpandedLinesShrinkTheFooter) {
  const auto [Number, Lines] = VoucherWithLines(4);
  ASSERT_GE(Lines, 4);
  auto Format = OpenVoucher(WhereVoucher(Number), Lines - 1);  // all lines fit on one page
  Format->txtTDK01->SetAutoStretch(true);
  Format->txtTDK01->OnPrint = TQRLabelOnPrintEvent(
      [](void*, TObject*, AnsiString& Value) { Value = Value + "\n" + GB("（续）"); }, nullptr);
  ASSERT_TRUE(Format->Generate());
  const int Sheets = Format->QuickRep1->QRPrinter()->PageCount();
  ASSERT_EQ(Sheets, 2);
  const std::vector<TPageText> T1 = PageTexts(Sheet(*Format, 1));
  const std::vector<TPageText> T2 = PageTexts(Sheet(*Format, 2));
  EXPECT_TRUE(FindText(T1, GB("接下页...")));
  EXPECT_FALSE(FindText(T2, GB("接下页...")));
  EXPECT_TRUE(FindText(T2, GB("核准：王总")));
  EXPECT_FALSE(FindText(T1, GB("核准：王总")));
  // Each line's extra height came off the footer, rounded to a pixel.
  const TPageUnit Pixel = static_cast<TPageUnit>(std::lround(Format->QuickRep1->PageUnitsPerPixel()));
  const TPageText* End1 = FindText(T1, "20261201");
  const TPageText* End2 = FindText(T2, "20261201");
  ASSERT_TRUE(End1 && End2);
  EXPECT_NEAR(End1->Box.Top, End2->Box.Top, Lines * Pixel / 2 + Pixel);
  EXPECT_LT(End1->Box.Bottom, Sheet(*Format, 1).Height());
}

// ---- Sign-off history -------------------------------------------------------------------

// Everything the alert log LogName holds (all its daily files).
AnsiString AlertLog(const AnsiString& LogName) {
  AnsiString All;
  const std::string Folder = AlertLogFolder();
  if (!std::filesystem::exists(Folder)) return All;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    if (Entry.path().filename().string().rfind("Alert_" + LogName + "_", 0) == 0)
      All += kwtest::ReadAll(Entry.path().string());
  return All;
}

AnsiString Padded(const AnsiString& Text) { return AnsiString(Text.size() < 14 ? 14 - Text.size() : 0, ' ') + Text; }

// The list form: the request names each voucher once; the answer's steps
// stand on the voucher's last page, the last step leftmost; a step not yet
// signed is left out and written to the alert log.
TEST_F(VoucherLayoutTest, SignOffHistoryInTheListForm) {
  Options->SysInfo.Clear();
  Options->SysInfo.Add("Sys060=Y");
  Options->SysInfo.Add("Sys174=N");
  const auto Vouchers = VoucherLines();
  auto Format = OpenVoucher(kWhereA1, 2);

  Format->SignOffFormCode = "ZZ";  // a voucher kind the workflow does not know
  Format->RequestSignOff(kDemoProgram);
  EXPECT_FALSE(Format->SignOffConfigured());
  EXPECT_EQ(Format->SignOffRequest(), "");

  Format->SignOffFormCode = "A1";
  Format->RequestSignOff(kDemoProgram);
  ASSERT_TRUE(Format->SignOffConfigured());
  AnsiString Expected = "<FormSet> ";
  for (const auto& V : Vouchers)
    Expected += " <Form wfProgramID=''  wfFormType='A1'  wfSheetNo ='" + V.first +
                "'  wfParameter3=''  wfParameter4='' /> \r\n";
  Expected += "</FormSet> ";
  EXPECT_EQ(Format->SignOffRequest(), Expected);
  EXPECT_NE(AlertLog("SGWebservice").find("mPara:" + Expected), AnsiString::npos);

  // An approved voucher (every step signed) and one still waiting.
  const Variant Answer = Format->SignOffList();
  ASSERT_TRUE(VarIsArray(Answer));
  ASSERT_EQ(Answer[0].AsInteger(), static_cast<int>(Vouchers.size()));
  Variant Approved;
  for (int e = 1; e <= Answer[0].AsInteger() && VarIsEmpty(Approved); ++e) {
    const Variant Steps = Answer[e][5];
    const int Last = VarArrayHighBound(Steps, 1);
    if (Last == 2 && !VarToStr(Steps.GetElement({Last, 5})).empty()) Approved = Answer[e];
  }
  ASSERT_FALSE(VarIsEmpty(Approved));
  auto Keys = [](const Variant& Entry) {
    return VarArrayOf({Variant(2), Entry[1], Entry[2]});
  };

  const Variant Lines = Format->ReadSignOff(Keys(Approved));
  ASSERT_EQ(Lines[0].AsInteger(), 1);
  const Variant Steps = Approved[5];
  AnsiString Titles = GB("职      称:"), Names = GB("签核人姓名:"), Times = GB("签核  时间:");
  for (int Step = 2; Step >= 0; --Step) {
    Titles += Padded(VarToStr(Steps.GetElement({Step, 12})));
    Names += Padded(VarToStr(Steps.GetElement({Step, 10})));
    const AnsiString Date8 = VarToStr(Steps.GetElement({Step, 5}));
    Times += Padded(Date8.substr(0, 4) + "/" + Date8.substr(4, 2) + "/" + Date8.substr(6, 2));
  }
  EXPECT_EQ(VarToStr(Lines[1]), Titles);
  EXPECT_EQ(VarToStr(Lines[2]), Names);
  EXPECT_EQ(VarToStr(Lines[3]), Times);
  EXPECT_EQ(VarToStr(Lines[1]).find(GB("职      称:") + Padded(Db("总经理"))), 0u);

  // The same voucher waiting for its last step: that step is left out.
  {
    Variant Waiting = Approved;
    Variant WaitingSteps = Steps;
    WaitingSteps.PutElement({2, 5}, Variant(""));
    Waiting[2] = Variant("W0001");
    Waiting[5] = WaitingSteps;
    const Variant Kept = Format->SignOffList();
    Format->SetSignOffAnswers(VarArrayOf({Variant(1), Waiting}), "");
    const Variant Partly = Format->ReadSignOff(Keys(Waiting));
    Format->SetSignOffAnswers(Kept, "");
    EXPECT_EQ(Partly[0].AsInteger(), 1);
    EXPECT_EQ(VarToStr(Partly[2]), GB("签核人姓名:") + Padded(VarToStr(Steps.GetElement({1, 10}))) +
                                       Padded(VarToStr(Steps.GetElement({0, 10}))));
    const AnsiString Log = AlertLog("Signara_ReturnValue");
    EXPECT_NE(Log.find("Key 1=A1"), AnsiString::npos);
    EXPECT_NE(Log.find("Key 2=W0001"), AnsiString::npos);
    EXPECT_NE(Log.find(GB("12:签核人职称=") + VarToStr(Steps.GetElement({2, 12}))), AnsiString::npos);
    EXPECT_NE(Log.find("Warrning:" + GB("签核时间为空")), AnsiString::npos);
  }

  // A voucher the answer does not hold.
  EXPECT_EQ(Format->ReadSignOff(VarArrayOf({Variant(2), Variant("A1"), Variant("none")}))[0].AsInteger(), 0);

  // On the pages: the approved voucher's last page carries its steps.
  ASSERT_TRUE(Format->Generate());
  bool Shown = false;
  for (int s = 1; s <= Format->QuickRep1->QRPrinter()->PageCount(); ++s) {
    const TPageMetafile& Page = Sheet(*Format, s);
    if (Contains(Page, VarToStr(Approved[2]))) Shown = Shown || Contains(Page, Titles);
    EXPECT_FALSE(Contains(Page, GB("核准：王总"))) << "the workflow's lines replace the typed ones";
  }
  EXPECT_TRUE(Shown);
}

// Entries are found by their keys, trimmed, as many as the request names:
// every entry with those keys adds its steps, in the answer's order (the
// later in front); an entry with fewer keys than asked for never matches.
TEST_F(VoucherLayoutTest, SignOffEntriesAreFoundByTheirTrimmedKeys) {
  Options->SysInfo.Clear();
  Options->SysInfo.Add("Sys060=Y");
  Options->SysInfo.Add("Sys174=N");
  auto Format = OpenVoucher(kWhereA1, 2);
  auto Steps = [](const char* Name) {
    Variant Table = VarArrayCreate({0, 0, 0, 12}, varVariant);
    Table.PutElement({0, 5}, Variant("20261201"));
    Table.PutElement({0, 10}, Variant(Name));
    Table.PutElement({0, 12}, Variant("T"));
    return Table;
  };
  auto Entry = [&](std::initializer_list<Variant> Keys, const char* Name) {
    std::vector<Variant> Items{Variant()};
    Items.insert(Items.end(), Keys);
    Items.push_back(Steps(Name));
    return VarArrayOf(Items);
  };
  Format->SetSignOffAnswers(VarArrayOf({Variant(4), Entry({"A1", " 001 "}, "First"), Entry({"A1", "0010"}, "Other"),
                                        Entry({"A1", "001"}, "Second"), Entry({"A1", "0"}, "Shifted")}),
                            "");
  struct TCase {
    Variant Keys;
    int Found;
    AnsiString Names;
  } Cases[] = {
      {VarArrayOf({Variant(2), Variant("A1"), Variant("001")}), 1, Padded("Second") + Padded("First")},
      {VarArrayOf({Variant(2), Variant(" A1"), Variant("0010")}), 1, Padded("Other")},
      {VarArrayOf({Variant(2), Variant("A"), Variant("10")}), 0, ""},
      {VarArrayOf({Variant(2), Variant("A1"), Variant("10")}), 0, ""},
      {VarArrayOf({Variant(3), Variant("A1"), Variant("001"), Variant("")}), 0, ""},
  };
  for (const TCase& C : Cases) {
    const Variant Lines = Format->ReadSignOff(C.Keys);
    EXPECT_EQ(Lines[0].AsInteger(), C.Found) << VarToStr(C.Keys[2]);
    EXPECT_EQ(VarToStr(Lines[2]), GB("签核人姓名:") + C.Names) << VarToStr(C.Keys[2]);
  }
  // A new answer is looked up, not the one before.
  Format->SetSignOffAnswers(VarArrayOf({Variant(1), Entry({"A1", "0010"}, "New")}), "");
  EXPECT_EQ(VarToStr(Format->ReadSignOff(VarArrayOf({Variant(2), Variant("A1"), Variant("0010")}))[2]),
            GB("签核人姓名:") + Padded("New"));
}

// Rows read once, forward: the group line table and the sign-off request
// come from the server's count of the vouchers, the same as a walk over the
// rows gives, and the rows are not walked before the pages.
TEST_F(VoucherLayoutTest, ForwardOnlyRowsAreCountedByTheServer) {
  Options->SysInfo.Clear();
  Options->SysInfo.Add("Sys060=Y");
  Options->SysInfo.Add("Sys174=N");
  for (const AnsiString& Where : {kWhereA1, AnsiString("WHERE (1=1) ")}) {
    auto Walked = OpenVoucher(Where, 2);
    Walked->SignOffFormCode = "A1";
    Walked->RequestSignOff(kDemoProgram);
    ASSERT_TRUE(Walked->QuickRep1->Prepare());

    auto Counted = OpenVoucher(Where, 2);
    Counted->ForwardOnlyRows = true;
    Counted->ClientDataSet1->Next();
    Counted->ClientDataSet1->Next();
    Counted->SignOffFormCode = "A1";
    Counted->RequestSignOff(kDemoProgram);
    EXPECT_EQ(Counted->ClientDataSet1->RecNo(), 3) << "the rows are not walked";
    bool Print = true;
    Counted->QuickRep1BeforePrint(Counted->QuickRep1, Print);
    EXPECT_EQ(Counted->ClientDataSet1->RecNo(), 3) << "the rows are not walked";
    EXPECT_GT(Walked->GroupLines().Count(), 5) << Where;
    EXPECT_EQ(Counted->GroupLines().Text(), Walked->GroupLines().Text()) << Where;
    EXPECT_FALSE(Counted->SignOffRequest().empty());
    EXPECT_EQ(Counted->SignOffRequest(), Walked->SignOffRequest()) << Where;
    ASSERT_TRUE(Counted->QuickRep1->Prepare());
    EXPECT_EQ(Counted->QuickRep1->QRPrinter()->PageCount(), Walked->QuickRep1->QRPrinter()->PageCount()) << Where;
  }
}

// A run of more vouchers than a request may name: the vouchers are asked for
// in requests of at most the limit, the answers are joined in order, and
// every voucher prints the sign-off lines a single request gives it; so does
// a run whose rows the server counts.
TEST_F(VoucherLayoutTest, SignOffOfMoreVouchersThanARequestHolds) {
  const std::pair<const char*, AnsiString> Forms[] = {{"N", GB("职      称:")}, {"Y", GB("关号  支号  签核人")}};
  for (const auto& [WebService, Mark] : Forms) {
    Options->SysInfo.Clear();
    Options->SysInfo.Add("Sys060=Y");
    Options->SysInfo.Add(AnsiString("Sys174=") + WebService);
    auto Pages = [&](TfrmVRFormat& Format) {
      std::vector<AnsiString> Texts;
      for (int s = 1; s <= Format.QuickRep1->QRPrinter()->PageCount(); ++s) Texts.push_back(Sheet(Format, s).PlainText());
      return Texts;
    };
    auto Whole = OpenVoucher(kWhereA1, 2);
    Whole->SignOffFormCode = "A1";
    Whole->RequestSignOff(kDemoProgram);
    ASSERT_EQ(Whole->SignOffRequestsSent().size(), 1u);
    ASSERT_TRUE(Whole->Generate());
    const std::vector<AnsiString> Expected = Pages(*Whole);
    int Signed = 0;
    for (const AnsiString& Page : Expected) Signed += Page.find(Mark) != AnsiString::npos;
    ASSERT_GT(Signed, 3) << WebService;

    for (const bool ForwardOnly : {false, true}) {
      const std::string Where = std::string("Sys174=") + WebService + (ForwardOnly ? ", rows counted" : "");
      auto Parts = OpenVoucher(kWhereA1, 2);
      Parts->ForwardOnlyRows = ForwardOnly;
      Parts->SignOffFormsPerRequest = 2;
      Parts->SignOffFormCode = "A1";
      Parts->RequestSignOff(kDemoProgram);
      const std::vector<AnsiString>& Sent = Parts->SignOffRequestsSent();
      const size_t Vouchers = VoucherLines().size();
      EXPECT_EQ(Sent.size(), (Vouchers + 1) / 2) << Where;
      EXPECT_EQ(Parts->SignOffRequest(), Whole->SignOffRequest()) << Where;
      if (*WebService == 'N') {
        const Variant Joined = Parts->SignOffList(), Single = Whole->SignOffList();
        ASSERT_EQ(Joined[0].AsInteger(), Single[0].AsInteger()) << Where;
        for (int e = 1; e <= Single[0].AsInteger(); ++e)
          EXPECT_EQ(VarToStr(Joined[e][2]), VarToStr(Single[e][2])) << Where << " entry " << e;
      }
      ASSERT_TRUE(Parts->Generate());
      EXPECT_EQ(Pages(*Parts), Expected) << Where;
    }
  }
}

// The text form of the web service: one header line and the steps with the
// final result; an answer that cannot be read leaves the lines empty and is
// logged.
TEST_F(VoucherLayoutTest, SignOffHistoryInTheTextForm) {
  Options->SysInfo.Clear();
  Options->SysInfo.Add("Sys060=Y");
  Options->SysInfo.Add("Sys174=Y");
  const auto Vouchers = VoucherLines();
  auto Format = OpenVoucher(kWhereA1, 2);
  Format->SignOffFormCode = "A1";
  Format->RequestSignOff(kDemoProgram);
  ASSERT_TRUE(Format->SignOffConfigured());
  ASSERT_FALSE(Format->SignOffText().empty());
  EXPECT_TRUE(VarIsEmpty(Format->SignOffList()));

  const AnsiString Number = Vouchers[0].first;
  const Variant Lines = Format->ReadSignOff(VarArrayOf({Variant(2), Variant("A1"), Variant(Number)}));
  ASSERT_EQ(Lines[0].AsInteger(), 1);
  EXPECT_EQ(VarToStr(Lines[1]), GB("关号  支号  签核人  职称  签核结果  签核日期  签核意见"));
  const AnsiString Steps = VarToStr(Lines[2]);
  EXPECT_EQ(Steps.find("1  1  "), 0u) << Steps;  // gate and branch of the first step
  EXPECT_NE(Steps.find(GB("签核最终结果:")), AnsiString::npos);
  EXPECT_EQ(VarToStr(Lines[3]), "");

  Format->SetSignOffAnswers(Variant(), "<FormSet><Form wfFormType='A1'");
  const Variant Broken = Format->ReadSignOff(VarArrayOf({Variant(2), Variant("A1"), Variant(Number)}));
  EXPECT_EQ(Broken[0].AsInteger(), 0);
  EXPECT_EQ(VarToStr(Broken[1]), "");
  const AnsiString Log = AlertLog("SGWebservice");
  EXPECT_NE(Log.find("c_SGWebserviceData:<FormSet><Form wfFormType='A1'"), AnsiString::npos);
  EXPECT_NE(Log.find("GetSGSignin Error:"), AnsiString::npos);
}

// An application server from before the sign-off history: it knows the
// workflow's settings but not the history call. The user is told to update
// it, and the vouchers print without sign-off lines (the workflow's lines
// replace the typed ones, and there are none).
class TOlderServer : public TAutoObject {
 public:
  TOlderServer() {
    DefineMethod("RunFreeSQL", 1, 1, [](TAutoArgs&) { return Variant(1); });
  }
};

TEST_F(VoucherLayoutTest, ServerWithoutTheHistoryCallIsReported) {
  Options->SysInfo.Clear();
  Options->SysInfo.Add("Sys060=Y");
  auto Format = OpenVoucher(kWhereA1, 2);
  Format->AppServer = Variant(DispatchPtr::Attach(new TOlderServer()));
  Format->SignOffFormCode = "A1";
  ui.ExpectMessage(GB("无法Create GetSGData取得Signara 的签核资料,可能後端未更新,请更新Brannok.exe!!"), mtWarning)
      .Answer(mrYes);
  Format->RequestSignOff(kDemoProgram);
  EXPECT_TRUE(Format->SignOffConfigured());
  EXPECT_FALSE(VarIsArray(Format->SignOffList()));
  ASSERT_TRUE(Format->Generate());
  const int Sheets = Format->QuickRep1->QRPrinter()->PageCount();
  EXPECT_FALSE(Contains(Sheet(*Format, Sheets), GB("核准：王总")));
  EXPECT_FALSE(Contains(Sheet(*Format, Sheets), GB("职      称:")));
  ui.VerifyAllAnswered();
}

// Asked in parts, a server that cannot answer is reported once and asked no
// more.
TEST_F(VoucherLayoutTest, AFailedPartIsReportedOnce) {
  Options->SysInfo.Clear();
  Options->SysInfo.Add("Sys060=Y");
  auto Format = OpenVoucher(kWhereA1, 2);
  Format->AppServer = Variant(DispatchPtr::Attach(new TOlderServer()));
  Format->SignOffFormsPerRequest = 1;
  Format->SignOffFormCode = "A1";
  ui.ExpectMessage(GB("无法Create GetSGData取得Signara 的签核资料,可能後端未更新,请更新Brannok.exe!!"), mtWarning)
      .Answer(mrNo);
  Format->RequestSignOff(kDemoProgram);
  EXPECT_EQ(Format->SignOffRequestsSent().size(), 1u);
  EXPECT_FALSE(VarIsArray(Format->SignOffList()));
  ui.VerifyAllAnswered();
}

}  // namespace
