// A whole run of the asset voucher layout into one vector PDF file
// (GenerateToPdf), over the demo company: the file holds exactly the pages
// and vouchers of the run, streaming gives the file writing the kept pages
// gives, the background writer writes the same bytes, a cancelled or failing
// run leaves no file under its name, and only printing semantics count.
// Direct printing streams its pages the same way when it can.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/qr/PageOutput.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "src/format/ZKPW31FmtF.h"
#include "tests/format/voucher_run_fixture.h"
#include "tests/qr/support_readers.h"

namespace {

namespace fs = std::filesystem;

// Every voucher of the demo company.
const AnsiString kWhereAll = "WHERE (1=1) ";

std::string ReadBytes(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

// The document's bytes with its time of creation blanked (two runs a second
// apart differ there only).
std::string WithoutCreationDate(const fs::path& File) {
  return std::regex_replace(ReadBytes(File), std::regex(R"(/CreationDate\(D:[0-9]{14}\))"),
                            "/CreationDate(D:00000000000000)");
}

std::set<fs::path> FilesIn(const fs::path& Folder) {
  std::set<fs::path> Files;
  for (const auto& E : fs::directory_iterator(Folder)) Files.insert(E.path().filename());
  return Files;
}

int PdfPages(const fs::path& File) {
  const std::string Info = RunCommand("pdfinfo '" + File.string() + "' | sed -n 's/^Pages: *//p'");
  return std::atoi(Info.c_str());
}

class PdfRunTest : public kwtest::VoucherRunTest {
 protected:
  void SetUp() override {
    VoucherRunTest::SetUp();
    Out = Folder.Path() + "/out";
    fs::create_directories(Out);
  }

  std::unique_ptr<TfrmZKPW31Fmt> Layout(const AnsiString& Where = kWhereAll) {
    return LayoutOf(kwtest::ReportStatement(Where), 0);
  }
  // PacketRows above 0: the rows are read once, forward, in packets of that
  // many, as a bulk run reads them.
  // BeforeOpen sees the window before the fetch.
  std::unique_ptr<TfrmZKPW31Fmt> LayoutOf(const AnsiString& Sql, int PacketRows,
                                          const std::function<void(TfrmZKPW31Fmt&)>& BeforeOpen = {}) {
    auto Format = OpenedLayoutOf<TfrmZKPW31Fmt>(Sql, [&](TfrmZKPW31Fmt& F) {
      if (BeforeOpen) BeforeOpen(F);
      if (PacketRows <= 0) return;
      F.ClientDataSet1->SetPacketRecords(PacketRows);
      F.ForwardOnlyRows = true;
    });
    // Three lines a page, so that long vouchers take several pages.
    Format->QRGroupFooter->SetHeight(2 * Format->QRDetailBand->Height());
    Format->SetCaption(vcCreateDate, "20261213");
    return Format;
  }

  // Voucher type/number -> TC016.
  std::map<std::string, int> PrintCounts() {
    auto Rows = Query("SELECT TC001, TC002, TC016 FROM $$ASTTC");
    std::map<std::string, int> Result;
    for (Rows->First(); !Rows->Eof(); Rows->Next())
      Result[Rows->FieldByName("TC001")->AsString() + "/" + Rows->FieldByName("TC002")->AsString()] =
          Rows->FieldByName("TC016")->AsInteger();
    return Result;
  }

  fs::path Out;
};

// The file has one page a voucher page, every voucher number of the
// selection, and nothing is left beside it.
TEST_F(PdfRunTest, FileHoldsEveryPageAndVoucherOfTheRun) {
  const auto Vouchers = VoucherLines(kWhereAll);
  ASSERT_GE(Vouchers.size(), 20u);
  int ExpectedPages = 0;
  for (const auto& V : Vouchers) ExpectedPages += (V.second + 2) / 3;

  auto Format = Layout();
  std::vector<std::pair<int, int>> Progress;
  TPdfRunOptions Options;
  Options.OnProgress = [&](int Generated, int Written) { Progress.emplace_back(Generated, Written); };
  const fs::path File = Out / "vouchers.pdf";
  const TPdfRunResult Result = Format->GenerateToPdf(File.string(), Options);

  EXPECT_TRUE(Result.Completed);
  EXPECT_EQ(Result.Vouchers, static_cast<int>(Vouchers.size()));
  EXPECT_EQ(Result.Pages, ExpectedPages);
  EXPECT_EQ(Result.Bytes, fs::file_size(File));
  EXPECT_EQ(PdfPages(File), ExpectedPages);
  EXPECT_EQ(FilesIn(Out), std::set<fs::path>{"vouchers.pdf"});
  // Progress: every page generated once, in order, writing never ahead;
  // the last report says everything is written.
  ASSERT_FALSE(Progress.empty());
  for (size_t i = 0; i + 1 < Progress.size(); ++i) {
    EXPECT_EQ(Progress[i].first, static_cast<int>(i) + 1);
    EXPECT_LE(Progress[i].second, Progress[i].first);
  }
  EXPECT_EQ(Progress.back(), std::make_pair(ExpectedPages, ExpectedPages));

  // Each voucher's number on as many pages as it takes.
  for (int Page = 1, V = 0; V < static_cast<int>(Vouchers.size()); ++V) {
    const int Of = (Vouchers[V].second + 2) / 3;
    for (int p = 0; p < Of; ++p, ++Page) {
      const std::string Text = RunCommand("pdftotext -f " + std::to_string(Page) + " -l " + std::to_string(Page) +
                                          " -raw '" + File.string() + "' -");
      EXPECT_NE(Text.find(Vouchers[V].first), std::string::npos) << "page " << Page << " voucher " << Vouchers[V].first;
    }
  }
  // Nothing stays in the report's store.
  EXPECT_EQ(Format->QuickRep1->QRPrinter()->PageCount(), 0);
}

// Streaming pages to the file, with or without the background writer, gives
// the document that writing the pages of a whole generation gives, byte for
// byte (but for its time of creation).
TEST_F(PdfRunTest, StreamedAndThreadedWritingGiveTheSameDocument) {
  auto Format = Layout();
  ASSERT_TRUE(Format->QuickRep1->Prepare());
  const fs::path Kept = Out / "kept.pdf";
  {
    TPageOutputJob Job;
    Job.FileName = Kept.string();
    Job.Title = Format->QuickRep1->ReportTitle();
    auto Output = CreatePageOutput("Vector PDF", Job);
    OutputPages(Format->QuickRep1->QRPrinter()->PageStore(), {}, *Output);
  }
  const int KeptPages = Format->QuickRep1->QRPrinter()->PageCount();
  ASSERT_GT(KeptPages, 20);

  for (bool Background : {false, true}) {
    TPdfRunOptions Options;
    Options.BackgroundWriter = Background;
    const fs::path File = Out / (Background ? "threaded.pdf" : "streamed.pdf");
    const TPdfRunResult Result = Format->GenerateToPdf(File.string(), Options);
    EXPECT_TRUE(Result.Completed);
    EXPECT_EQ(Result.Pages, KeptPages);
    EXPECT_TRUE(WithoutCreationDate(File) == WithoutCreationDate(Kept)) << File;
  }
}

// The most records a data set held after any move (a packet arrives within
// a move).
struct THeldRecords {
  int Most = 0;
  static void Scrolled(void* Data, TDataSet* Rows) {
    auto* Self = static_cast<THeldRecords*>(Data);
    Self->Most = std::max(Self->Most, Rows->RecordsHeld());
  }
};

// Rows read once, forward, in small packets give the document that rows
// read in one packet give, byte for byte (but for its time of creation),
// while the data set holds no more than a packet and the record before it.
// The packets are small enough that vouchers run across packet boundaries
// and a line that no longer fits its page steps back over one; a packet of
// one row steps back over a boundary at every page break. A second run of
// the same window reads the rows again from the first.
TEST_F(PdfRunTest, RowsReadForwardGiveTheDocumentOfOnePacket) {
  const auto Vouchers = VoucherLines(kWhereAll);
  int Rows = 0;
  for (const auto& V : Vouchers) Rows += V.second;
  // Rows (from 0) whose line is refused by a full page and steps back: the
  // fourth, seventh, ... line of a voucher at three lines a page.
  std::vector<int> SteppedBack;
  for (int Start = 0; const auto& V : Vouchers) {
    for (int Line = 3; Line < V.second; Line += 3) SteppedBack.push_back(Start + Line);
    Start += V.second;
  }
  ASSERT_FALSE(SteppedBack.empty()) << "some voucher takes more than a page";

  const fs::path Whole = Out / "whole.pdf";
  const TPdfRunResult Expected = Layout()->GenerateToPdf(Whole.string());
  ASSERT_TRUE(Expected.Completed);

  for (const int Packet : {7, 1}) {
    const bool Crosses = std::any_of(SteppedBack.begin(), SteppedBack.end(), [&](int Row) { return Row % Packet == 0; });
    ASSERT_TRUE(Crosses) << "a line steps back over a boundary of packets of " << Packet;
    ASSERT_LT(Packet + 1, Rows);
    auto Format = LayoutOf(kwtest::ReportStatement(kWhereAll), Packet);
    TClientDataSet& Data = *Format->ClientDataSet1;
    ASSERT_TRUE(Data.ForwardOnly());
    THeldRecords Held;
    Data.AfterScroll = TDataSetNotifyEvent(&THeldRecords::Scrolled, &Held);
    for (int Run = 1; Run <= 2; ++Run) {
      Held.Most = 0;
      const fs::path File = Out / ("forward" + std::to_string(Packet) + "-" + std::to_string(Run) + ".pdf");
      const TPdfRunResult Result = Format->GenerateToPdf(File.string());
      ASSERT_TRUE(Result.Completed) << Packet << " run " << Run;
      EXPECT_EQ(Result.Pages, Expected.Pages);
      EXPECT_EQ(Result.Vouchers, Expected.Vouchers);
      EXPECT_TRUE(WithoutCreationDate(File) == WithoutCreationDate(Whole)) << File;
      EXPECT_EQ(Data.RecordCount(), Rows) << "every row was read";
      EXPECT_LT(Data.RecordsHeld(), Rows) << "rows were dropped";
      EXPECT_GT(Held.Most, 0);
      EXPECT_LE(Held.Most, Packet + 1) << Packet << " run " << Run;
    }
    EXPECT_TRUE(Format->ForwardOnlyRows) << "the vouchers' lines were counted by the server";
  }
}

// Rows that cannot be read forward are read whole, and the run makes the
// document the same rows make read whole: a statement the server cannot
// count by voucher (DISTINCT; the rows are fetched again for the walk that
// counts them) and a sorted view (it needs every row).
TEST_F(PdfRunTest, RowsThatCannotBeReadForwardAreReadWhole) {
  const AnsiString Statement = kwtest::ReportStatement(kWhereAll);
  ASSERT_EQ(Statement.substr(0, 7), "SELECT ");
  struct TCase {
    const char* Name;
    AnsiString Sql;
    const char* SortedBy;
    bool OpenedForward;
  } Cases[] = {{"distinct", "SELECT DISTINCT " + Statement.substr(7), "", true},
               {"sorted view", Statement, "TC002", false}};
  for (const TCase& C : Cases) {
    const fs::path Whole = Out / (std::string(C.Name) + "-whole.pdf"), Forward = Out / (std::string(C.Name) + ".pdf");
    auto Sorted = [&](TfrmZKPW31Fmt& F) { F.ClientDataSet1->SetIndexFieldNames(C.SortedBy); };
    auto WholeLayout = LayoutOf(C.Sql, 0, Sorted);
    ASSERT_TRUE(WholeLayout->GenerateToPdf(Whole.string()).Completed) << C.Name;
    auto Format = LayoutOf(C.Sql, 7, Sorted);
    EXPECT_EQ(Format->ClientDataSet1->ForwardOnly(), C.OpenedForward) << C.Name;
    const TPdfRunResult Result = Format->GenerateToPdf(Forward.string());
    ASSERT_TRUE(Result.Completed) << C.Name;
    EXPECT_GT(Result.Pages, 20);
    EXPECT_TRUE(WithoutCreationDate(Forward) == WithoutCreationDate(Whole)) << C.Name;
    EXPECT_FALSE(Format->ForwardOnlyRows) << C.Name;
    EXPECT_FALSE(Format->ClientDataSet1->ForwardOnly()) << C.Name;
  }
}

// A run cancelled half way answers Completed false and leaves neither the
// final name nor its temporary file; an older file of that name stays as
// it was. A run that cannot write raises and leaves nothing either.
TEST_F(PdfRunTest, CancelledOrFailingRunLeavesNoFile) {
  auto Format = Layout();
  const fs::path File = Out / "vouchers.pdf";
  for (bool Background : {false, true}) {
    for (bool Older : {false, true}) {
      if (Older) std::ofstream(File) << "older";
      std::atomic<bool> Cancel{false};
      int Generated = 0;
      TPdfRunOptions Options;
      Options.BackgroundWriter = Background;
      Options.Cancel = &Cancel;
      Options.OnProgress = [&](int Pages, int) {
        Generated = Pages;
        if (Pages == 5) Cancel = true;
      };
      const TPdfRunResult Result = Format->GenerateToPdf(File.string(), Options);
      EXPECT_FALSE(Result.Completed);
      EXPECT_LE(Generated, 6) << "the run stops at the next page";
      if (Older) {
        EXPECT_EQ(FilesIn(Out), std::set<fs::path>{"vouchers.pdf"});
        EXPECT_EQ(ReadBytes(File), "older");
        fs::remove(File);
      } else {
        EXPECT_TRUE(FilesIn(Out).empty());
      }
    }
  }
  // A run that fails half way (here the caller's progress handler raises
  // while the writer still has pages in hand).
  for (bool Background : {false, true}) {
    TPdfRunOptions Options;
    Options.BackgroundWriter = Background;
    Options.OnProgress = [](int Pages, int) {
      if (Pages == 5) throw std::runtime_error("stopped by the caller");
    };
    EXPECT_THROW(Format->GenerateToPdf(File.string(), Options), std::runtime_error);
    EXPECT_TRUE(FilesIn(Out).empty());
  }
  // A folder that is not there: the temporary file cannot be made.
  EXPECT_THROW(Format->GenerateToPdf((Out / "missing" / "vouchers.pdf").string()), std::exception);
  EXPECT_TRUE(FilesIn(Out).empty());
  // The window still makes whole runs afterwards.
  EXPECT_TRUE(Format->GenerateToPdf(File.string()).Completed);
  EXPECT_GT(PdfPages(File), 5);
}

// Printing semantics count each voucher of the file once (the run holds
// every voucher of the company); otherwise, and
// when the run is cancelled, nothing is counted.
TEST_F(PdfRunTest, OnlyPrintingSemanticsCount) {
  auto Format = Layout();
  const auto Before = PrintCounts();
  const fs::path File = Out / "vouchers.pdf";
  ASSERT_TRUE(Format->GenerateToPdf(File.string()).Completed);
  EXPECT_EQ(PrintCounts(), Before);

  std::atomic<bool> Cancel{true};
  TPdfRunOptions Options;
  Options.CountPrints = true;
  Options.Cancel = &Cancel;
  EXPECT_FALSE(Format->GenerateToPdf(File.string(), Options).Completed);
  EXPECT_EQ(PrintCounts(), Before);

  Options.Cancel = nullptr;
  ASSERT_TRUE(Format->GenerateToPdf(File.string(), Options).Completed);
  const auto After = PrintCounts();
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + 1) << Voucher;
  EXPECT_EQ(Format->PrintCountMode, pcmPreview) << "the window's mode is put back";
}

}  // namespace

namespace {

// Printing one set of every page hands the pages to the printer as they are
// made and keeps none; a range or copies the file printer repeats keep the
// pages and print what they choose.
TEST_F(PdfRunTest, DirectPrintingKeepsPagesOnlyWhenTheJobNeedsThem) {
  auto Format = Layout();
  TQRPrinter& Printer = *Format->QuickRep1->QRPrinter();
  const fs::path Printed = Folder.Path() + "/print";
  struct TCase {
    int From, To, Copies;
    bool Kept;
  } Cases[] = {{0, 0, 1, false}, {2, 4, 1, true}, {0, 0, 2, true}};
  int Pages = 0;
  for (const TCase& C : Cases) {
    fs::remove_all(Printed);
    Printer.FromPage = C.From;
    Printer.ToPage = C.To;
    Printer.SetCopies(C.Copies);
    Format->PrintCountMode = pcmPrint;
    ASSERT_TRUE(Format->Print());
    if (Pages == 0) Pages = Printer.PageCount();
    EXPECT_EQ(Printer.PageCount(), Pages);
    EXPECT_EQ(Printer.Page(1) != nullptr, C.Kept) << C.From << " " << C.Copies;
    const std::set<fs::path> Files = FilesIn(Printed);
    ASSERT_EQ(Files.size(), 1u);
    const int Expected = (C.From ? C.To - C.From + 1 : Pages) * C.Copies;
    EXPECT_EQ(PdfPages(Printed / *Files.begin()), Expected) << C.From << " " << C.Copies;
  }
  EXPECT_GT(Pages, 20);
}

}  // namespace
