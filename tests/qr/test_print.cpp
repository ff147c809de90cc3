// Printing a page store: PDF files per job that real PDF tools accept, page
// ranges and copies, printer choice and errors, the CUPS path through `lp`
// (a stand-in program on PATH records what it was given), and the printer
// setup dialog through the UI driver.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qr/PdfPrintFile.h"
#include "platform/qr/PrintBackend.h"
#include "platform/qr/PageStore.h"
#include "platform/vcl/Bitmap.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/ScriptedUIDriver.h"
#include "support_readers.h"

namespace fs = std::filesystem;

namespace {

// Page units per inch; pages of 6 * Inch by 4 * Inch are 432 x 288 points in a PDF.
constexpr TPageUnit Inch = 2540;

// Pages of 6 x 4 inches; page n carries a black inch-square whose left edge
// is n inches in, so rasterised pages tell which page they are.
void FillStore(TPageStore& Store, int Pages) {
  int16_t black = Store.Resources().AddBrush({clBlack, bsSolid});
  // Pages are added between BeginGeneration and EndGeneration, as a report run does.
  Store.BeginGeneration();
  for (int n = 1; n <= Pages; ++n) {
    auto page = std::make_unique<TPageMetafile>(6 * Inch, 4 * Inch);
    // The square runs from n to n + 1 inches across and from 1 to 2 inches down; the tests use at
    // most 3 pages, so it stays on the 6-inch page.
    page->AddRectangle({n * Inch, Inch, (n + 1) * Inch, 2 * Inch}, -1, black);
    Store.AddPage(std::move(page));
  }
  Store.EndGeneration();
}

// Returns the value of the first "Field:" line of pdfinfo output without its leading spaces, or an
// empty string when no line starts that way; rfind from position 0 tests for a prefix.
std::string InfoField(const std::string& PdfInfo, const std::string& Field) {
  std::istringstream in(PdfInfo);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Field + ":", 0) == 0) {
      std::string v = line.substr(Field.size() + 1);
      return v.substr(v.find_first_not_of(' '));
    }
  return {};
}

// Which page each page of the PDF shows, read back by rasterising it with
// pdftoppm at 10 dpi and finding the black square.
std::vector<int> PagesShown(const fs::path& Pdf, const fs::path& Work) {
  fs::path stem = Work / "shown";
  int status = -1;
  // pdftoppm writes one PPM per page, named after the stem and the page number.
  std::string out = RunCommand("pdftoppm -r 10 '" + Pdf.string() + "' '" + stem.string() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(Work))
    if (e.path().filename().string().rfind("shown", 0) == 0) files.push_back(e.path());
  // With fewer than ten pages, the file names sort in page order.
  std::sort(files.begin(), files.end());
  std::vector<int> shown;
  for (const fs::path& f : files) {
    TBitmap b;
    // pdftoppm writes PPM; read it by hand (P6, width, height, 255, RGB).
    std::ifstream in(f, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // The page is 4 inches high, so three eighths of it is 1.5 inches down, halfway through every
    // square.
    int row = h * 3 / 8;  // 1.5 inches down: through the square
    int first = -1;
    for (int x = 0; x < w; ++x)
      if (rgb[(static_cast<size_t>(row) * w + x) * 3] < 64) {
        first = x;
        break;
      }
    // At 10 dpi an inch is 10 pixels, so a left edge at x = 19 or 21 gives (x + 5) / 10 = 2; a
    // page with no square gives 0.
    shown.push_back(first < 0 ? 0 : static_cast<int>((first + 5) / 10));
    // Each image is removed so later calls in the same folder do not read pages of an earlier PDF.
    fs::remove(f);
  }
  return shown;
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is unique to the process and the test name, and is emptied first in case an
    // earlier run left it behind.
    Work = fs::temp_directory_path() / ("kw_print_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Work);
    fs::create_directories(Work);
    TPrinterConfig config;
    // Two printers: PDF, with an empty queue name, writes files to OutputFolder; Office is sent to
    // the queue office_queue.
    config.Printers = {{"PDF", ""}, {"Office", "office_queue"}};
    config.OutputFolder = (Work / "out").string();
    SetPrinterConfig(config);
    // PATH is saved so TearDown can undo FakeLp and the missing-lp test.
    if (const char* path = std::getenv("PATH")) SavedPath = path;
  }
  void TearDown() override {
    setenv("PATH", SavedPath.c_str(), 1);
    ResetPrinterConfig();
    fs::remove_all(Work);
  }

  // Puts an `lp` stand-in first on PATH: it records its arguments, keeps a
  // copy of the file it was given and answers like lp, or fails with Status.
  void FakeLp(int Status = 0) {
    fs::path bin = Work / "bin";
    fs::create_directories(bin);
    std::ofstream script(bin / "lp");
    // The script writes each argument on its own line. The empty for loop leaves the last
    // argument, the file, in $last. A copy is kept because the printing code removes the spooled
    // file afterwards.
    script << "#!/bin/sh\n"
           << "printf '%s\\n' \"$@\" > '" << (Work / "lp_args").string() << "'\n"
           << "for last; do :; done\n"
           << "cp \"$last\" '" << (Work / "lp_file.pdf").string() << "'\n";
    if (Status == 0)
      script << "echo 'request id is office_queue-17 (1 file(s))'\nexit 0\n";
    else
      script << "echo 'lp: The printer or class does not exist.' >&2\nexit " << Status << "\n";
    script.close();
    // Owner read, write and execute, so the shell can run the script.
    fs::permissions(bin / "lp", fs::perms::owner_all);
    // Put first so it is found before any lp on the saved PATH.
    setenv("PATH", (bin.string() + ":" + SavedPath).c_str(), 1);
  }

  std::vector<std::string> LpArgs() {
    std::ifstream in(Work / "lp_args");
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }

  fs::path Work;
  std::string SavedPath;
};

TEST_F(PrintTest, JobBecomesAPdfThatPdfToolsAccept) {
  TPageStore store;
  FillStore(store, 3);
  TPrintJobSettings job;
  job.Title = "Asset vouchers";
  TPrintJobResult result = PrintPageStoreEx(store, job);
  // With no printer chosen, the first configured printer, PDF, takes the job, and the file is
  // named after the title inside the configured output folder.
  EXPECT_EQ(result.Printer, "PDF");
  EXPECT_EQ(fs::path(result.FileName), Work / "out" / "Asset vouchers.pdf");
  EXPECT_EQ(result.Pages, 3);

  int status = -1;
  std::string info = RunCommand("pdfinfo '" + result.FileName + "'", &status);
  ASSERT_EQ(status, 0) << info;
  EXPECT_EQ(InfoField(info, "Pages"), "3");
  // 6 x 4 inches at 72 points per inch is 432 x 288.
  EXPECT_EQ(InfoField(info, "Page size"), "432 x 288 pts");
  EXPECT_EQ(InfoField(info, "Title"), "Asset vouchers");
  std::string check = RunCommand("qpdf --check '" + result.FileName + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  // Rasterising the result shows pages 1, 2 and 3, in that order.
  EXPECT_EQ(PagesShown(result.FileName, Work), (std::vector<int>{1, 2, 3}));
}

TEST_F(PrintTest, PageSizeFollowsThePages) {
  // A4 portrait and a half sheet of A4 landscape.
  struct TCase {
    TPageUnit W, H;
    const char* Size;
  } cases[] = {{21000, 29700, "595.276 x 841.89 pts (A4)"}, {21000, 14850, "595.276 x 420.945 pts (A5)"}};
  for (const TCase& c : cases) {
    TPageStore store;
    store.AddPage(std::make_unique<TPageMetafile>(c.W, c.H));
    TPrintJobSettings job;
    job.Title = "size";
    // Dpi sets the resolution of the page bitmaps; the page size in points does not depend on it.
    job.Dpi = 50;
    TPrintJobResult result = PrintPageStoreEx(store, job);
    std::string info = RunCommand("pdfinfo '" + result.FileName + "'");
    EXPECT_EQ(InfoField(info, "Page size"), c.Size) << info;
    fs::remove(result.FileName);
  }
}

TEST_F(PrintTest, RangesAndCopiesChooseThePagesInOrder) {
  TPageStore store;
  FillStore(store, 3);
  struct TCase {
    int From, To, Copies;
    bool Collate;
    std::vector<int> Expected;
  } cases[] = {
      {0, 0, 1, true, {1, 2, 3}},
      {2, 3, 1, true, {2, 3}},
      {0, 2, 1, true, {1, 2}},
      {2, 0, 1, true, {2, 3}},   // to 0: up to the last page
      {3, 9, 1, true, {3}},      // beyond the end: up to the last page
      {-4, 1, 1, true, {1}},
      {1, 2, 2, true, {1, 2, 1, 2}},
      {1, 2, 2, false, {1, 1, 2, 2}},
      {3, 3, 0, true, {3}},      // no copies: one
  };
  // Traced from the cases. A From of 0 or less starts at page 1, and a To of 0 or beyond the end
  // stops at the last page. Two collated copies of 1..2 repeat the set as 1,2,1,2, while
  // uncollated copies repeat each page as 1,1,2,2. 0 copies still prints one.
  for (const TCase& c : cases) {
    TPrintJobSettings job;
    job.Title = "range";
    job.FromPage = c.From;
    job.ToPage = c.To;
    job.Copies = c.Copies;
    job.Collate = c.Collate;
    job.Dpi = 30;
    TPrintJobResult result = PrintPageStoreEx(store, job);
    EXPECT_EQ(PagesShown(result.FileName, Work), c.Expected)
        << c.From << ".." << c.To << " x" << c.Copies << (c.Collate ? " collated" : "");
    // Removed so the next case's file takes the plain name again.
    fs::remove(result.FileName);
  }
}

TEST_F(PrintTest, EveryJobGetsAFileOfItsOwn) {
  TPageStore store;
  FillStore(store, 1);
  TPrintJobSettings job;
  // Both separators in the title become '_', so the title stays one file name.
  job.Title = "a/b\\c";
  job.Dpi = 30;
  AnsiString first = PrintPageStoreEx(store, job).FileName;
  AnsiString second = PrintPageStoreEx(store, job).FileName;
  job.OutputFolder = (Work / "elsewhere" / "deeper").string();
  AnsiString third = PrintPageStoreEx(store, job).FileName;
  EXPECT_EQ(fs::path(first), Work / "out" / "a_b_c.pdf");
  // A second job to the same name gets " (2)" rather than overwriting the first.
  EXPECT_EQ(fs::path(second), Work / "out" / "a_b_c (2).pdf");
  // A job's own OutputFolder replaces the configured one, and missing folders on its path are
  // made.
  EXPECT_EQ(fs::path(third), Work / "elsewhere" / "deeper" / "a_b_c.pdf");
  for (const AnsiString& f : {first, second, third}) EXPECT_TRUE(fs::is_regular_file(f)) << f;
}

TEST_F(PrintTest, JobsThatCannotBeDoneSayWhy) {
  TPageStore empty, three;
  FillStore(three, 3);
  struct TCase {
    const TPageStore* Store;
    int From, To, Index;
    AnsiString Name, Message;
  } cases[] = {
      {&empty, 0, 0, -1, "", "There are no pages to print"},
      {&three, 4, 6, -1, "", "There are no pages to print"},
      {&three, 3, 2, -1, "", "There are no pages to print"},
      {&three, 0, 0, 2, "", "Printer index out of range"},
      {&three, 0, 0, -2, "", "Printer index out of range"},
      {&three, 0, 0, -1, "Nowhere", "Printer \"Nowhere\" is not installed."},
  };
  // Cases: an empty store; a range starting after page 3; a range whose start is past its end;
  // printer index 2 with two printers, and index -2, while -1 chooses the default; and a printer
  // name not in the configuration.
  for (const TCase& c : cases) {
    TPrintJobSettings job;
    job.FromPage = c.From;
    job.ToPage = c.To;
    job.PrinterIndex = c.Index;
    job.PrinterName = c.Name;
    try {
      PrintPageStore(*c.Store, job);
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message, c.Message);
    }
  }
  // None of the failed jobs left a file, checked under the name Report.pdf.
  EXPECT_FALSE(fs::exists(Work / "out" / "Report.pdf"));
}

TEST_F(PrintTest, AFolderThatCannotBeMadeIsAnError) {
  TPageStore store;
  FillStore(store, 1);
  // A plain file named file makes file/sub impossible to create.
  std::ofstream(Work / "file") << "x";
  TPrintJobSettings job;
  job.OutputFolder = (Work / "file" / "sub").string();
  EXPECT_THROW(PrintPageStore(store, job), EPrinter);
}

TEST_F(PrintTest, QueueJobsGoThroughLp) {
  FakeLp();
  TPageStore store;
  FillStore(store, 3);
  TPrintJobSettings job;
  job.Title = "Vouchers";
  job.PrinterName = "Office";
  job.Copies = 2;
  job.Collate = false;
  // FromPage 2, with ToPage left at its default, prints pages 2 and 3.
  job.FromPage = 2;
  job.Dpi = 30;
  TPrintJobResult result = PrintPageStoreEx(store, job);
  EXPECT_EQ(result.Printer, "Office");
  EXPECT_EQ(result.JobOutput, "request id is office_queue-17 (1 file(s))");
  // The 6 x 4 inch pages lie across a sheet of their own size.
  std::vector<std::string> expected{"-d", "office_queue", "-n", "2", "-o", "collate=false",
                                    "-o", "media=Custom.101.6x152.4mm", "-o", "orientation-requested=4",
                                    "-t", "Vouchers", result.FileName};
  // Copies and collation go to lp as -n and collate. The media is given in portrait, 101.6 x 152.4
  // mm being 4 x 6 inches, and orientation-requested=4 is the IPP value for landscape. The title
  // follows -t, and the file comes last.
  EXPECT_EQ(LpArgs(), expected);
  // One set of the chosen pages went to the queue (lp makes the copies),
  // and the spooled file is not left behind.
  EXPECT_EQ(PagesShown(Work / "lp_file.pdf", Work), (std::vector<int>{2, 3}));
  // After lp the spooled file is deleted, and a queue job never makes the PDF output folder.
  EXPECT_FALSE(fs::exists(result.FileName));
  EXPECT_FALSE(fs::exists(Work / "out"));
}

TEST_F(PrintTest, TheDefaultPrinterIsTheFirstConfigured) {
  FakeLp();
  TPrinterConfig config = PrinterConfig();
  // Swapping puts Office first, so a job with no choice goes to it; index 1 then names PDF.
  std::swap(config.Printers[0], config.Printers[1]);
  SetPrinterConfig(config);
  TPageStore store;
  FillStore(store, 1);
  TPrintJobSettings job;
  job.Dpi = 30;
  EXPECT_EQ(PrintPageStoreEx(store, job).Printer, "Office");
  job.PrinterIndex = 1;
  EXPECT_EQ(PrintPageStoreEx(store, job).Printer, "PDF");
}

TEST_F(PrintTest, MissingLpIsAClearError) {
  // PATH without lp, and lp named by a path that does not exist.
  fs::create_directories(Work / "empty");
  struct TCase {
    std::string Path;
    AnsiString Program;
  } cases[] = {{(Work / "empty").string(), "lp"}, {SavedPath, (Work / "none" / "lp").string()}};
  for (const TCase& c : cases) {
    setenv("PATH", c.Path.c_str(), 1);
    TPrinterConfig config = PrinterConfig();
    config.LpProgram = c.Program;
    SetPrinterConfig(config);
    TPageStore store;
    FillStore(store, 1);
    TPrintJobSettings job;
    job.PrinterName = "Office";
    try {
      PrintPageStore(store, job);
      ADD_FAILURE() << "printed without " << c.Program;
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message, "Cannot print to \"Office\": the print command \"" + c.Program +
                               "\" was not found. Install the CUPS client programs or print to the PDF printer.");
    }
  }
}

TEST_F(PrintTest, LpFailureIsReportedWithItsMessage) {
  // The fake lp writes its error to stderr and exits with 1.
  FakeLp(1);
  TPageStore store;
  FillStore(store, 1);
  TPrintJobSettings job;
  // Index 1 is Office, the queue printer.
  job.PrinterIndex = 1;
  job.Dpi = 30;
  try {
    PrintPageStore(store, job);
    ADD_FAILURE() << "a failing lp went unnoticed";
  } catch (const EPrinter& e) {
    // The message carries lp's exit code and what it wrote to stderr.
    EXPECT_EQ(e.Message, "Printing to \"Office\" failed (lp ended with code 1): lp: The printer or class does not exist.");
  }
}

TEST_F(PrintTest, PrinterSetupGoesThroughTheUIDriver) {
  TScriptedUIDriver ui;
  TUIDriverScope use(ui);
  // Answers are queued in order: the first dialog is edited and the second cancelled.
  ui.ExpectPrinterSetup().Edit([](TPrinterSetup& s) {
    s.PrinterIndex = 1;
    s.Copies = 3;
    s.FromPage = 2;
    s.ToPage = 12;
  });
  ui.ExpectPrinterSetup().Cancel();
  // The user interface's side: the dialog, filled from and written back to
  // the job.
  auto ExecutePrinterSetup = [](TPrintJobSettings& Job, int MaxPage) {
    // The dialog is filled from the job and written back only when it is accepted.
    TPrinterSetup setup = PrinterSetupOf(Job);
    if (!ExecutePrintDialog(setup, MaxPage)) return false;
    ApplyPrinterSetup(setup, Job);
    return true;
  };
  TPrintJobSettings job;
  job.Copies = 1;
  ASSERT_TRUE(ExecutePrinterSetup(job, 5));
  EXPECT_EQ(job.PrinterIndex, 1);
  // Choosing index 1 also sets the printer name from the configured list.
  EXPECT_EQ(job.PrinterName, "Office");
  EXPECT_EQ(job.Copies, 3);
  EXPECT_EQ(job.FromPage, 2);
  EXPECT_EQ(job.ToPage, 5);  // the dialog keeps the range inside the pages there are

  TPrintJobSettings before = job;
  // A cancelled dialog returns false and leaves the job as it was.
  EXPECT_FALSE(ExecutePrinterSetup(job, 5));
  EXPECT_EQ(job.PrinterName, before.PrinterName);
  EXPECT_EQ(job.Copies, before.Copies);
  ui.VerifyAllAnswered();
  // The dialog opened with the configured printers and the job's choice.
  auto asked = ui.Questions(TQuestionKind::PrinterSetup);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Printer.Printers, (std::vector<AnsiString>{"PDF", "Office"}));
  // The first dialog saw -1, the job's default choice; the second saw what the first wrote back.
  EXPECT_EQ(asked[0].Printer.PrinterIndex, -1);
  EXPECT_EQ(asked[1].Printer.PrinterIndex, 1);
  EXPECT_EQ(asked[1].Printer.Copies, 3);
}

// A folder of the test's own in the temporary folder, removed at the end.
struct TScratchFolder {
  TScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "kw_pdf_XXXXXX").string();
    // mkdtemp replaces the X's with unique characters and creates the folder. On failure Path
    // stays empty, which each test asserts against.
    if (::mkdtemp(pattern.data())) Path = pattern;
  }
  ~TScratchFolder() {
    // Guarded so that a failed mkdtemp removes nothing.
    if (!Path.empty()) fs::remove_all(Path);
  }
  fs::path Path;
};

TEST(PdfPrintFile, AnUnfinishedDocumentLeavesNoFile) {
  TScratchFolder scratch;
  ASSERT_FALSE(scratch.Path.empty());
  fs::path file = scratch.Path / "unfinished.pdf";
  {
    TPdfPrintFile pdf(file.string(), "x");
    TBitmap b(10, 10);
    // The two numbers are the page size in points: 72 x 72 is one inch square. In the next test, 4
    // * 72 by 72 rasterises to 40 x 10 pixels at 10 dpi.
    pdf.AddPage(b, 72, 72);
    EXPECT_TRUE(fs::exists(file));
  }
  // Leaving scope without Finish removes the file the constructor created.
  EXPECT_FALSE(fs::exists(file));
  // A folder that does not exist makes construction throw.
  EXPECT_THROW(TPdfPrintFile((scratch.Path / "no_such_folder" / "x.pdf").string(), ""),
               EFCreateError);
}

TEST(PdfPrintFile, PicturesOfAnyFormatKeepTheirColours) {
  // A 16-bit and a 24-bit picture: pdftoppm gives back the same colours.
  TScratchFolder scratch;
  ASSERT_FALSE(scratch.Path.empty());
  fs::path file = scratch.Path / "colours.pdf";
  for (TPixelFormat format : {pf24bit, pf16bit}) {
    TBitmap b(4, 1, format);
    TColor colours[] = {clRed, clLime, clBlue, clWhite};
    for (int x = 0; x < 4; ++x) b.SetPixel(x, 0, colours[x]);
    {
      TPdfPrintFile pdf(file.string(), "colours");
      pdf.AddPage(b, 4 * 72, 72);
      // Finish completes the file, so it stays after the object goes.
      pdf.Finish();
    }
    fs::path stem = scratch.Path / "colours";
    int status = -1;
    RunCommand("pdftoppm -r 10 -singlefile '" + file.string() + "' '" + stem.string() + "'", &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(stem.string() + ".ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 10);
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    for (int x = 0; x < 4; ++x) {
      // The expected colour is read from the bitmap itself, so the PDF must show whatever its
      // format keeps. TColor holds red in the low byte, then green, then blue.
      auto c = static_cast<uint32_t>(b.Pixel(x, 0));
      // Each source pixel becomes 10 x 10 output pixels, so (5 + 10x, 5) is the centre of pixel x.
      const unsigned char* p = &rgb[(5 * static_cast<size_t>(w) + 5 + 10 * x) * 3];
      EXPECT_NEAR(p[0], c & 0xFF, 2) << x << " " << format;
      EXPECT_NEAR(p[1], (c >> 8) & 0xFF, 2) << x << " " << format;
      EXPECT_NEAR(p[2], (c >> 16) & 0xFF, 2) << x << " " << format;
    }
    fs::remove(stem.string() + ".ppm");
  }
  fs::remove(file);
}

}  // namespace
