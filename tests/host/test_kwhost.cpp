// kwhost as a script runs it: a real process on the built plug-in and a demo
// installation made by kwdemo in the test's own temporary folder.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TProcess {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

std::string Quote(const std::string& S) {
  std::string out = "'";
  for (char c : S) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class Kwhost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MakeDemo(20); }
  static void MakeDemo(int Vouchers) {
    Folder = std::filesystem::temp_directory_path() / ("kw_kwhost_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    const std::string demo = std::string(KW_KWDEMO_PATH) + " " + Quote((Folder / "install").string()) +
                             " --vouchers " + std::to_string(Vouchers) + " > /dev/null 2>&1";
    DemoMade = std::system(demo.c_str()) == 0;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(Folder); }
  void SetUp() override { ASSERT_TRUE(DemoMade) << "kwdemo failed"; }

  // Runs kwhost with the arguments (each quoted for the shell).
  static TProcess Run(const std::vector<std::string>& Args, bool WithInstall = true) {
    std::string command = "env -u KWE_REGISTRY " + Quote(KW_KWHOST_PATH);
    if (WithInstall) command += " --install " + Quote((Folder / "install").string());
    for (const std::string& a : Args) command += " " + Quote(a);
    const std::string errFile = (Folder / "stderr.txt").string();
    command += " 2> " + Quote(errFile);
    TProcess p;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return p;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) p.Out.append(buffer, n);
    int status = pclose(pipe);
    p.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream s;
    s << err.rdbuf();
    p.Err = s.str();
    return p;
  }

  // The lines in the order given, each found after the one before.
  static void ExpectInOrder(const std::string& Text, const std::vector<std::string>& Lines) {
    size_t pos = 0;
    for (const std::string& line : Lines) {
      size_t found = Text.find(line + "\n", pos);
      ASSERT_NE(found, std::string::npos) << "missing (in order): " << line << "\n--- output:\n" << Text;
      pos = found + line.size();
    }
  }

  static inline std::filesystem::path Folder;
  static inline bool DemoMade = false;
};

TEST_F(Kwhost, ReportsTheControllerBeforeOpenAndTheNotificationsInOrder) {
  TProcess p = Run({"--verbose", "check"});
  EXPECT_EQ(p.Exit, 0) << p.Err;
  ExpectInOrder(p.Out, {"controller: TDLLVRCtrller",
                        "before Open: GetVisible=false GetHandle=0 ShowModal=2 GetProgramInfo=-1 IsWindowGone=true "
                        "GetVersion=untouched",
                        "notify 0x100 (window created)", "Open: 0", "notify 0x110 (window shown)",
                        "SetVisible(true): GetVisible=true", "notify 0x120 (window hidden)",
                        "SetVisible(false): GetVisible=false", "notify 0x130 (window destroyed)",
                        "FreeWindow: IsWindowGone=true ResultCode=0 ResultValue=Unassigned"});
  // Each notification once: the hooks are installed once per window.
  for (const char* code : {"0x100", "0x110", "0x120", "0x130"}) {
    const std::string line = std::string("notify ") + code;
    EXPECT_EQ(p.Out.find(line), p.Out.rfind(line)) << code;
  }
  // Without --verbose the notifications are not printed.
  TProcess quiet = Run({"check"});
  EXPECT_EQ(quiet.Exit, 0);
  EXPECT_EQ(quiet.Out.find("notify"), std::string::npos);
}

TEST_F(Kwhost, AWindowStillOpenIsFreedWhenTheControllerGoes) {
  TProcess p = Run({"--verbose", "version"});
  EXPECT_EQ(p.Exit, 0) << p.Err;
  ExpectInOrder(p.Out, {"notify 0x100 (window created)", "Open: 0", "notify 0x130 (window destroyed)"});
  // The stamp of the window the library registers: the asset voucher
  // report's.
  EXPECT_NE(p.Out.find("version: 900202-2.1.1.0\n"), std::string::npos) << p.Out;
}

TEST_F(Kwhost, ProgramInformationComesFromTheWindow) {
  TProcess p = Run({"--user", "U001", "--company-db", "DEMO", "info"});
  EXPECT_EQ(p.Exit, 0) << p.Err;
  ExpectInOrder(p.Out, {"Open: 0", "user: U001", "company: 01", "program code: ZKPW31"});
}

TEST_F(Kwhost, OperationsTheLibraryDoesNotCarryOutExitWithTheirOwnCode) {
  struct TCase {
    std::vector<std::string> Args;
    int Exit;
    const char* Line;
  };
  const TCase cases[] = {
      {{"command", "5", "true"}, 4, "RunCommand(5): -1 (not done)"},
      {{"command", "7"}, 4, "RunCommand(7): -1 (not done)"},
      {{"command", "6", "false", "[A1,,\"0005\"]"}, 4, "RunCommand(6): -1 (not done)"},
      {{"free"}, 0, "FreeWindow: IsWindowGone=true ResultCode=0 ResultValue=Unassigned"},
      {{"conditions", "--mode", "0", "A1"}, 0, "RunConditions: 0 (done)"},
      // Named values only name the controls: the voucher type stays empty and
      // the run that mode 1 asks for shows its refusal, yet the request itself
      // was handed over.
      {{"conditions", "--by-name", "edtTC001=A1", "chkMoneyRight=true"}, 0, "RunConditions: 0 (done)"},
  };
  for (const TCase& c : cases) {
    TProcess p = Run(c.Args);
    EXPECT_EQ(p.Exit, c.Exit) << c.Args[0] << "\n" << p.Out << p.Err;
    ExpectInOrder(p.Out, {"Open: 0", c.Line});
  }
}

TEST_F(Kwhost, HelpAndUsageErrors) {
  TProcess help = Run({"--help"}, false);
  EXPECT_EQ(help.Exit, 0);
  EXPECT_EQ(help.Out.rfind("Usage: kwhost [OPTIONS] COMMAND [ARGUMENTS]\n", 0), 0u);
  EXPECT_NE(help.Out.find("Exit codes:"), std::string::npos);
  TProcess version = Run({"--version"}, false);
  EXPECT_EQ(version.Exit, 0);
  EXPECT_EQ(version.Out, std::string("kwhost ") + KW_PRODUCT_VERSION + "\n");
  EXPECT_EQ(version.Err, "");

  struct TCase {
    std::vector<std::string> Args;
    int Exit;
    const char* Message;
  };
  const TCase cases[] = {
      {{"--bogus", "check"}, 2, "kwhost: unknown option --bogus"},
      {{}, 2, "kwhost: no command given"},
      {{"launch"}, 2, "kwhost: unknown command launch"},
      {{"--user"}, 2, "kwhost: --user needs a value"},
      {{"--product-id", "x", "check"}, 2, "--product-id takes a whole number"},
      {{"--rights", "FEP", "check"}, 2, "--rights takes NAME=Y or NAME=N"},
      {{"command"}, 2, "command needs the command number"},
      {{"command", "6", "[a,b"}, 2, "an array ends with \"]\""},
      {{"conditions", "--by-name", "A1"}, 2, "each value is NAME=VALUE"},
      {{"conditions", "A1", "--by-name", "edtTC001=A1"}, 2, "--by-name comes before the values"},
      {{"run"}, 2, "run needs --print, --preview or --export KIND --out FOLDER"},
      {{"run", "--set", "edtTC001", "--print"}, 2, "--set takes NAME=VALUE, not \"edtTC001\""},
      {{"run", "--print", "--preview"}, 2, "run takes one of --print, --preview and --export"},
      {{"run", "--export", "tiff", "--out", "x"}, 2, "--export takes bmp, jpg, gif, pdf or png, not \"tiff\""},
      {{"run", "--export", "png"}, 2, "--export needs --out FOLDER"},
      {{"run", "--print", "--out", "x"}, 2, "--out goes with --export"},
      {{"run", "--print", "--dpi", "0"}, 2, "--dpi takes a positive number"},
      {{"export"}, 2, "export needs --pdf FILE"},
      {{"export", "--set", "edtTC001=A1"}, 2, "export needs --pdf FILE"},
      {{"export", "--pdf"}, 2, "--pdf needs a value"},
      {{"export", "--pdf", "x.pdf", "--print"}, 2, "export does not take --print"},
      {{"export", "--pdf", "x.pdf", "--out", "x"}, 2, "export does not take --out"},
      {{"run", "--print", "--pdf", "x.pdf"}, 2, "run does not take --pdf"},
      {{"--answers", "/nonexistent/answers.txt", "check"}, 2, "Cannot read the answers file"},
      {{"--messages", "/nonexistent/messages.txt", "check"}, 2, "Cannot read the message catalogue"},
      {{"--plugin", "/nonexistent/ZKPW31C.so", "check"}, 1, "kwhost: cannot load the plug-in /nonexistent/ZKPW31C.so"},
  };
  for (const TCase& c : cases) {
    TProcess p = Run(c.Args);
    EXPECT_EQ(p.Exit, c.Exit) << (c.Args.empty() ? "" : c.Args[0]) << "\n" << p.Err;
    EXPECT_NE(p.Err.find(c.Message), std::string::npos) << p.Err;
  }
  TProcess noFolder = Run({"--install", (Folder / "missing").string(), "check"}, false);
  EXPECT_EQ(noFolder.Exit, 2);
  EXPECT_NE(noFolder.Err.find("does not exist"), std::string::npos) << noFolder.Err;
}

// ---- The report run as a person runs it ---------------------------------------------

// The whole output of a shell command.
std::string Output(const std::string& Command) {
  std::string out;
  FILE* pipe = popen(Command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& Folder) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::exists(Folder))
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Whatever window is registered: a control it lacks stops the run before any
// button, with the reason.
TEST_F(Kwhost, ARunNamingAControlTheWindowLacksIsNotDone) {
  const std::filesystem::path out = Folder / "lacking";
  TProcess p = Run({"run", "--set", "edtNoSuchControl=A1", "--export", "pdf", "--out", out.string()});
  EXPECT_EQ(p.Exit, 4) << p.Out << p.Err;
  EXPECT_NE(p.Err.find("kwhost: not done: the window has no control edtNoSuchControl\n"), std::string::npos) << p.Err;
  EXPECT_TRUE(FilesIn(out).empty());
}

// The lines of a shell command's output.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

class KwhostRun : public Kwhost {
 protected:
  static std::string Sql(const std::string& Statement) {
    return Output("sqlite3 " + Quote((Folder / "install" / "DATA" / "DEMO.db").string()) + " " + Quote(Statement));
  }
  // Every run keeps to every audit and print status. Output: the command's
  // own options (run: the output; export: "--pdf FILE"...).
  static std::vector<std::string> Run(std::vector<std::string> Conditions, const std::vector<std::string>& Output,
                                      const char* Command = "run") {
    Conditions.insert(Conditions.end(), {"cboTC015=全部", "cboTC016=全部"});
    return Arguments(Command, Conditions, Output);
  }
  static std::vector<std::string> Arguments(const char* Command, const std::vector<std::string>& Conditions,
                                           const std::vector<std::string>& Output) {
    std::vector<std::string> args{"--verbose", Command};
    for (const std::string& c : Conditions) args.insert(args.end(), {"--set", c});
    args.insert(args.end(), Output.begin(), Output.end());
    return args;
  }
  using Kwhost::Run;

  // "TYPE NUMBER" of the vouchers a condition on ASTTC selects, in the
  // report's order.
  static std::vector<std::string> Vouchers(const std::string& Where) {
    return Lines(Sql("SELECT TC001 || ' ' || TC002 FROM ASTTC WHERE " + Where + " ORDER BY TC001, TC002"));
  }
  // "TYPE NUMBER=PRINT COUNT" of every voucher.
  static std::vector<std::string> PrintCounts() {
    return Lines(Sql("SELECT TC001 || ' ' || TC002 || '=' || TC016 FROM ASTTC ORDER BY TC001, TC002"));
  }
  // The voucher whose heading ("TYPE NAME NUMBER") is on each page of Pdf,
  // among every voucher of the database; a page with none or several gives
  // what it has joined by "|".
  static std::vector<std::string> VoucherOfEachPage(const std::filesystem::path& Pdf) {
    const std::vector<std::string> all = Vouchers("1=1");
    const std::set<std::string> known(all.begin(), all.end());
    const std::string text = Output("pdftotext -raw " + Quote(Pdf.string()) + " -");
    static const std::regex heading(R"((?:^|\s)(\S+) \S+ (\d{11})(?=\s))");
    std::vector<std::string> pages;
    std::istringstream in(text);
    for (std::string page; std::getline(in, page, '\f');) {
      std::string found;
      for (auto it = std::sregex_iterator(page.begin(), page.end(), heading); it != std::sregex_iterator(); ++it) {
        const std::string key = (*it)[1].str() + " " + (*it)[2].str();
        if (known.count(key)) found += (found.empty() ? "" : "|") + key;
      }
      pages.push_back(found);
    }
    // pdftotext ends the last page with a form feed too.
    if (!pages.empty() && pages.back().empty() && text.back() == '\f') pages.pop_back();
    return pages;
  }
  static int PdfPages(const std::filesystem::path& Pdf) {
    return std::stoi(Output("pdfinfo " + Quote(Pdf.string()) + " | sed -n 's/^Pages: *//p'"));
  }
  // Every page of Pdf belongs to one voucher, the vouchers follow in the
  // order of Expected and each of them has a page (a long one several).
  static void ExpectVouchersPaged(const std::filesystem::path& Pdf, const std::vector<std::string>& Expected) {
    const std::vector<std::string> pages = VoucherOfEachPage(Pdf);
    EXPECT_EQ(static_cast<int>(pages.size()), PdfPages(Pdf));
    std::vector<std::string> vouchers;
    for (const std::string& voucher : pages)
      if (vouchers.empty() || vouchers.back() != voucher) vouchers.push_back(voucher);
    EXPECT_EQ(vouchers, Expected);
  }
  // The summary line of a bulk export, checked against the document.
  static void ExpectSummary(const TProcess& P, size_t Count, const std::filesystem::path& Pdf) {
    const std::string counts = "done: " + std::to_string(Count) + (Count == 1 ? " voucher, " : " vouchers, ") +
                               std::to_string(PdfPages(Pdf)) + " pages, ";
    EXPECT_NE(P.Out.find(counts), std::string::npos) << counts << "\n" << P.Out;
    const std::regex summary("done: .* pages, [0-9]+\\.[0-9]{2} seconds, " +
                             std::to_string(std::filesystem::file_size(Pdf)) + " bytes in " + Pdf.string() + "\n");
    EXPECT_TRUE(std::regex_search(P.Out, summary)) << P.Out;
  }
};

TEST_F(KwhostRun, PagesAsPdfAndPngFilesForTheVouchersOfTheDatabase) {
  const std::string type = Sql("SELECT TC001 FROM ASTTC GROUP BY TC001 ORDER BY COUNT(*) DESC LIMIT 1");
  const int vouchers = std::stoi(Sql("SELECT COUNT(*) FROM ASTTC WHERE TC001 = '" + type + "'"));
  const std::string printCounts = "SELECT SUM(TC016) FROM ASTTC";
  const std::string printedBefore = Sql(printCounts);
  ASSERT_GT(vouchers, 1);

  const std::filesystem::path pdfs = Folder / "out" / "pdf";
  TProcess pdf = Run(Run({"edtTC001=" + type}, {"--export", "pdf", "--out", pdfs.string()}));
  ASSERT_EQ(pdf.Exit, 0) << pdf.Out << pdf.Err;
  // The statement sent to the server carries the typed condition.
  const size_t sqlAt = pdf.Out.find("SQL: SELECT ");
  ASSERT_NE(sqlAt, std::string::npos) << pdf.Out;
  const std::string statement = pdf.Out.substr(sqlAt, pdf.Out.find('\n', sqlAt) - sqlAt);
  EXPECT_NE(statement.find("(TC001='" + type + "')"), std::string::npos) << statement;
  // Every voucher starts a page of its own; each page is a one-page PDF.
  const std::vector<std::filesystem::path> pages = FilesIn(pdfs);
  ASSERT_GE(pages.size(), static_cast<size_t>(vouchers));
  ExpectInOrder(pdf.Out, {"done: " + std::to_string(pages.size()) + " pages, " + std::to_string(pages.size()) +
                          " files in " + pdfs.string()});
  for (const auto& page : pages) {
    EXPECT_EQ(page.extension(), ".pdf");
    EXPECT_EQ(Output("pdfinfo " + Quote(page.string()) + " | sed -n 's/^Pages: *//p'"), "1") << page;
  }

  // The same pages as PNG pictures, decoded back.
  const std::filesystem::path pngs = Folder / "out" / "png";
  TProcess png = Run(Run({"edtTC001=" + type}, {"--export", "png", "--out", pngs.string(), "--dpi", "50"}));
  ASSERT_EQ(png.Exit, 0) << png.Err;
  const std::vector<std::filesystem::path> pictures = FilesIn(pngs);
  ASSERT_EQ(pictures.size(), pages.size());
  for (const auto& picture : pictures) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, picture.c_str())) << picture;
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << picture;
    EXPECT_GT(image.width, 200u) << picture;
    EXPECT_NE(std::count_if(pixels.begin(), pixels.end(), [](unsigned char p) { return p < 128; }), 0) << picture;
  }
  // Exporting prints nothing and counts nothing.
  EXPECT_EQ(Sql(printCounts), printedBefore);
  std::filesystem::remove_all(Folder / "out");
}

// A printed run on the PDF printer is one document of real text: every
// voucher number of the database is found in it, its fonts are embedded, and
// each voucher is counted as printed once.
TEST_F(KwhostRun, APrintedRunIsOneSearchablePdfOfTheDatabasesVouchers) {
  const std::string type = Sql("SELECT TC001 FROM ASTTC GROUP BY TC001 ORDER BY COUNT(*) LIMIT 1");
  std::vector<std::string> numbers;
  std::istringstream listed(Sql("SELECT TC002 FROM ASTTC WHERE TC001 = '" + type + "' ORDER BY TC002"));
  for (std::string line; std::getline(listed, line);)
    if (!line.empty()) numbers.push_back(line);
  ASSERT_FALSE(numbers.empty());
  const std::string printCount = "SELECT SUM(TC016) FROM ASTTC WHERE TC001 = '" + type + "'";
  const int printedBefore = std::stoi(Sql(printCount));

  const std::filesystem::path printed = Folder / "printed";
  std::filesystem::create_directories(printed);
  setenv("KW_PRINT_FOLDER", printed.c_str(), 1);
  TProcess print = Run(Run({"edtTC001=" + type}, std::vector<std::string>{"--print"}));
  unsetenv("KW_PRINT_FOLDER");
  ASSERT_EQ(print.Exit, 0) << print.Out << print.Err;
  const std::vector<std::filesystem::path> files = FilesIn(printed);
  ASSERT_EQ(files.size(), 1u);
  const std::string file = Quote(files[0].string());
  EXPECT_GE(std::stoi(Output("pdfinfo " + file + " | sed -n 's/^Pages: *//p'")), static_cast<int>(numbers.size()));
  // Every font embedded as a subset with its text map (columns emb, sub, uni).
  const std::string fonts = Output("pdffonts " + file + " | tail -n +3");
  ASSERT_FALSE(fonts.empty());
  std::istringstream fontLines(fonts);
  for (std::string line; std::getline(fontLines, line);)
    EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
  const std::string text = Output("pdftotext -raw " + file + " -");
  for (const std::string& number : numbers) EXPECT_NE(text.find(number), std::string::npos) << number;
  EXPECT_EQ(std::stoi(Sql(printCount)), printedBefore + static_cast<int>(numbers.size()));
  std::filesystem::remove_all(printed);
}

// What the window refuses is printed with its message; nothing is written
// and nothing counted.
TEST_F(KwhostRun, BadConditionsAreRefusedWithTheWindowsMessage) {
  const std::string printCounts = "SELECT SUM(TC016) FROM ASTTC";
  const std::string printedBefore = Sql(printCounts);
  const std::filesystem::path out = Folder / "refused";
  struct TCase {
    std::vector<std::string> Conditions;
    const char* Message;
  } cases[] = {
      {{"edtTC001="}, "选择单别 不可空白，请输入！"},
      {{"edtTC001=ZZ"}, "单别不存在或不属于此类单据，请重新输入！"},
      {{"edtTC001=A1", "splTC003=2024x..20240101"}, "日期格式错误，请输入正确的日期！"},
      {{"edtTC001=A1", "splTC003=19990101..19991231"}, "没有符合条件的数据！"},
  };
  struct TOutput {
    const char* Command;
    std::vector<std::string> Options;
  } outputs[] = {
      {"run", {"--print"}},
      {"run", {"--export", "png", "--out", out.string()}},
      {"export", {"--pdf", (out / "all.pdf").string()}},
      {"export", {"--pdf", (out / "all.pdf").string(), "--count-prints"}},
  };
  for (const TCase& c : cases)
    for (const TOutput& output : outputs) {
      TProcess p = Run(Run(c.Conditions, output.Options, output.Command));
      EXPECT_EQ(p.Exit, 4) << c.Conditions[0] << " " << output.Command << " " << output.Options[0] << "\n" << p.Err;
      EXPECT_NE(p.Err.find(std::string("kwhost: not done: ") + c.Message), std::string::npos) << p.Err;
      EXPECT_TRUE(FilesIn(out).empty()) << c.Conditions[0];
    }
  EXPECT_EQ(Sql(printCounts), printedBefore);
}

// ---- The bulk run -----------------------------------------------------------------------

// The bulk PDF holds exactly the vouchers the database has for the
// conditions, a page or more each, in the report's order; nothing is counted.
// Its pages are the window's own print run's.
TEST_F(KwhostRun, ABulkPdfHoldsExactlyTheVouchersOfItsConditions) {
  // A type with printed and unprinted vouchers, and its vouchers' dates.
  const std::string type = Sql("SELECT TC001 FROM ASTTC GROUP BY TC001 HAVING MIN(TC016) = 0 AND MAX(TC016) > 0 "
                               "ORDER BY COUNT(*) DESC LIMIT 1");
  ASSERT_FALSE(type.empty());
  const std::string ofType = "TC001 = '" + type + "'";
  const std::vector<std::string> all = Vouchers(ofType);
  ASSERT_GE(all.size(), 3u);
  const std::vector<std::string> dates = Lines(Sql("SELECT TC003 FROM ASTTC WHERE " + ofType + " ORDER BY TC003"));
  const std::string number0 = all[0].substr(all[0].find(' ') + 1), number2 = all[2].substr(all[2].find(' ') + 1);
  const std::vector<std::string> countsBefore = PrintCounts();

  struct TCase {
    std::vector<std::string> Conditions;
    std::string Where;
  } cases[] = {
      {{"edtTC001=" + type, "cboTC015=全部", "cboTC016=全部"}, ofType},
      // The window's own default keeps to unprinted vouchers.
      {{"edtTC001=" + type, "cboTC015=全部"}, ofType + " AND TC016 = 0"},
      {{"edtTC001=" + type, "cboTC015=全部", "cboTC016=全部", "splTC002=" + number0 + "," + number2},
       ofType + " AND TC002 IN ('" + number0 + "', '" + number2 + "')"},
      {{"edtTC001=" + type, "cboTC015=全部", "cboTC016=全部", "splTC003=" + dates[1] + ".." + dates[dates.size() - 2]},
       ofType + " AND TC003 BETWEEN '" + dates[1] + "' AND '" + dates[dates.size() - 2] + "'"},
  };
  const std::filesystem::path pdf = Folder / "bulk" / "vouchers.pdf";
  for (const TCase& c : cases) {
    const std::vector<std::string> expected = Vouchers(c.Where);
    ASSERT_FALSE(expected.empty()) << c.Where;
    TProcess p = Run(Arguments("export", c.Conditions, {"--pdf", pdf.string()}));
    ASSERT_EQ(p.Exit, 0) << c.Where << "\n" << p.Out << p.Err;
    // The statement the window makes for its conditions.
    EXPECT_NE(p.Out.find("SQL: SELECT "), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("(TC001='" + type + "')"), std::string::npos) << p.Out;
    ExpectVouchersPaged(pdf, expected);
    ExpectSummary(p, expected.size(), pdf);
    // One document and nothing beside it.
    EXPECT_EQ(FilesIn(pdf.parent_path()), std::vector<std::filesystem::path>{pdf});
  }
  EXPECT_EQ(PrintCounts(), countsBefore);

  // The window's print run of the first case, on the PDF printer: the same
  // pages with the same vouchers.
  TProcess bulk = Run(Arguments("export", cases[0].Conditions, {"--pdf", pdf.string()}));
  ASSERT_EQ(bulk.Exit, 0) << bulk.Err;
  const std::filesystem::path printed = Folder / "bulk" / "printed";
  std::filesystem::create_directories(printed);
  setenv("KW_PRINT_FOLDER", printed.c_str(), 1);
  TProcess print = Run(Arguments("run", cases[0].Conditions, {"--print"}));
  unsetenv("KW_PRINT_FOLDER");
  ASSERT_EQ(print.Exit, 0) << print.Err;
  const std::vector<std::filesystem::path> files = FilesIn(printed);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(PdfPages(files[0]), PdfPages(pdf));
  EXPECT_EQ(VoucherOfEachPage(files[0]), VoucherOfEachPage(pdf));
  std::filesystem::remove_all(Folder / "bulk");
}

// Print counts change only with --count-prints, then by one for each voucher
// in the document.
TEST_F(KwhostRun, BulkPrintCountsOnlyWhenAskedTo) {
  const std::string type = Sql("SELECT TC001 FROM ASTTC GROUP BY TC001 ORDER BY COUNT(*) DESC LIMIT 1");
  const std::set<std::string> selected = [&] {
    const std::vector<std::string> v = Vouchers("TC001 = '" + type + "'");
    return std::set<std::string>(v.begin(), v.end());
  }();
  const std::filesystem::path pdf = Folder / "counted" / "vouchers.pdf";
  const std::vector<std::string> before = PrintCounts();
  TProcess quiet = Run(Run({"edtTC001=" + type}, {"--pdf", pdf.string()}, "export"));
  ASSERT_EQ(quiet.Exit, 0) << quiet.Err;
  EXPECT_EQ(PrintCounts(), before);

  TProcess counted = Run(Run({"edtTC001=" + type}, {"--pdf", pdf.string(), "--count-prints"}, "export"));
  ASSERT_EQ(counted.Exit, 0) << counted.Err;
  ExpectSummary(counted, selected.size(), pdf);
  const std::vector<std::string> after = PrintCounts();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const size_t eq = before[i].rfind('=');
    const std::string voucher = before[i].substr(0, eq);
    const int expected = std::stoi(before[i].substr(eq + 1)) + (selected.count(voucher) ? 1 : 0);
    EXPECT_EQ(after[i], voucher + "=" + std::to_string(expected));
  }
  std::filesystem::remove_all(Folder / "counted");
}

// A database whose vouchers of one type take more rows than a packet and
// long enough a run to be cancelled while it goes.
class KwhostBulk : public KwhostRun {
 protected:
  static void SetUpTestSuite() { MakeDemo(4000); }

  // Starts kwhost with Args as a process of its own (its output into files
  // of the test's folder) and answers its process id.
  static pid_t Start(const std::vector<std::string>& Args) {
    std::string command = "exec env -u KWE_REGISTRY " + Quote(KW_KWHOST_PATH) + " --install " +
                          Quote((Folder / "install").string());
    for (const std::string& a : Args) command += " " + Quote(a);
    command += " > " + Quote((Folder / "stdout.txt").string()) + " 2> " + Quote((Folder / "stderr.txt").string());
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  static std::string Read(const std::filesystem::path& File) {
    std::ifstream in(File);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string BusiestType() {
    return Sql("SELECT TC001 FROM ASTTC GROUP BY TC001 ORDER BY COUNT(*) DESC LIMIT 1");
  }
};

TEST_F(KwhostBulk, RowsInPacketsStillGiveEveryVoucher) {
  const std::string type = BusiestType();
  const std::string where = "TC001 = '" + type + "'";
  ASSERT_GT(std::stoi(Sql("SELECT COUNT(*) FROM ASTTC JOIN ASTTD ON TD001 = TC001 AND TD002 = TC002 WHERE " + where)),
            5000);
  const std::filesystem::path pdf = Folder / "packets" / "vouchers.pdf";
  TProcess p = Run(Run({"edtTC001=" + type}, {"--pdf", pdf.string()}, "export"));
  ASSERT_EQ(p.Exit, 0) << p.Err;
  const std::vector<std::string> expected = Vouchers(where);
  ExpectVouchersPaged(pdf, expected);
  ExpectSummary(p, expected.size(), pdf);
  std::filesystem::remove_all(Folder / "packets");
}

// SIGINT or SIGTERM while the run goes: kwhost says "cancelled" and ends
// with exit code 7; no document is under the name (an older file of it is
// kept as it was), no temporary file is left, and nothing is counted.
TEST_F(KwhostBulk, ACancelledRunLeavesNoFileBehind) {
  const std::string type = BusiestType();
  const std::vector<std::string> before = PrintCounts();
  struct TCase {
    int Signal;
    bool OlderFile;
  } cases[] = {{SIGINT, false}, {SIGTERM, true}};
  for (const TCase& c : cases) {
    const std::filesystem::path out = Folder / "cancelled";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const std::filesystem::path pdf = out / "vouchers.pdf";
    if (c.OlderFile) std::ofstream(pdf) << "older";
    const std::vector<std::filesystem::path> kept = FilesIn(out);

    const pid_t pid = Start(Run({"edtTC001=" + type}, {"--pdf", pdf.string(), "--count-prints"}, "export"));
    ASSERT_GT(pid, 0);
    // Under way once something beside the kept files appears in the folder.
    int status = 0;
    bool ended = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (FilesIn(out) == kept && std::chrono::steady_clock::now() < give_up) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(ended) << "kwhost ended before it wrote anything:\n" << Read(Folder / "stderr.txt");
    ASSERT_EQ(kill(pid, c.Signal), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 7) << Read(Folder / "stdout.txt") << Read(Folder / "stderr.txt");
    EXPECT_NE(Read(Folder / "stderr.txt").find("kwhost: cancelled\n"), std::string::npos);
    EXPECT_EQ(FilesIn(out), kept) << c.Signal;
    if (c.OlderFile) EXPECT_EQ(Read(pdf), "older");
  }
  EXPECT_EQ(PrintCounts(), before);
  std::filesystem::remove_all(Folder / "cancelled");
}

// ---- The plug-in's own questions and windows, answered by kwhost's driver ----------------

class KwhostBridge : public KwhostRun {
 protected:
  // A preview run of the vouchers of one type with an answers file of Rules.
  static TProcess Preview(const std::string& Rules, std::vector<std::string> Options = {}) {
    const std::filesystem::path answers = Folder / "answers.txt";
    std::ofstream(answers) << Rules;
    Options.insert(Options.end(), {"--answers", answers.string()});
    std::vector<std::string> args =
        KwhostRun::Run(std::vector<std::string>{"edtTC001=A2"}, std::vector<std::string>{"--preview"});
    args.insert(args.begin(), Options.begin(), Options.end());
    return Run(args);
  }
  // The page count of "done: N pages".
  static std::string PagesDone(const TProcess& P) {
    const size_t at = P.Out.find("done: ");
    return at == std::string::npos ? std::string("?") : std::to_string(std::stoi(P.Out.substr(at + 6)));
  }
  // Where the preview's export puts the files: the user's folder.
  static std::filesystem::path UserFolder() { return Folder / "install" / "c_data" / "DS"; }
};

// Width and height of a PNG picture, and whether it shows anything dark.
struct TPicture {
  unsigned Width = 0, Height = 0;
  bool Inked = false;
};

TPicture ReadPicture(const std::filesystem::path& File) {
  TPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, File.c_str())) return picture;
  image.format = PNG_FORMAT_GRAY;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return picture;
  picture.Width = image.width;
  picture.Height = image.height;
  picture.Inked = std::any_of(pixels.begin(), pixels.end(), [](unsigned char p) { return p < 128; });
  return picture;
}

// The loaded plug-in's preview window is run a command a turn from the
// answers file: each turn leaves a picture of the page shown, a refused
// command says why, and the export's question is answered by its rule.
TEST_F(KwhostBridge, ThePreviewRunsTheAnswersCommandsAndLeavesAPictureEachTurn) {
  const std::filesystem::path shown = Folder / "shown";
  TProcess p = Preview(
      "preview => previous\n"
      "preview => next\n"
      "preview => zoom 150\n"
      "preview => export pdf\n"
      "message 转出文件为 => No\n"
      "preview => close\n",
      {"--preview-folder", shown.string()});
  ASSERT_EQ(p.Exit, 0) << p.Out << p.Err;
  const std::string pages = PagesDone(p);
  auto turn = [&](int Page, int Zoom, int Turn, const std::string& Command) {
    return "[Preview] 凭证预览 page " + std::to_string(Page) + "/" + pages + " zoom " + std::to_string(Zoom) +
           ", picture " + (shown / ("preview-00" + std::to_string(Turn) + ".png")).string() + " -> " + Command;
  };
  ExpectInOrder(p.Err, {turn(1, 100, 1, "previous"), "[Preview] 凭证预览 -> not done: btnPreviousPage cannot be pressed now",
                        turn(1, 100, 2, "next"), turn(2, 100, 3, "zoom 150"), turn(2, 150, 4, "export pdf")});
  const size_t question = p.Err.find("[Message] 转出文件为：");
  ASSERT_NE(question, std::string::npos) << p.Err;
  EXPECT_NE(p.Err.find(" -> No\n", question), std::string::npos) << p.Err;
  ExpectInOrder(p.Err.substr(question), {turn(2, 150, 5, "close")});
  // Answered No: the exported file is not opened.
  EXPECT_EQ(p.Err.find("[Shell]"), std::string::npos) << p.Err;

  // A picture each turn, at the zoom shown.
  const std::vector<std::filesystem::path> pictures = FilesIn(shown);
  ASSERT_EQ(pictures.size(), 5u);
  std::vector<TPicture> read;
  for (const auto& file : pictures) {
    read.push_back(ReadPicture(file));
    EXPECT_TRUE(read.back().Inked) << file;
  }
  EXPECT_GT(read[0].Width, 500u);
  EXPECT_EQ(read[3].Width, read[2].Width * 3 / 2);
  EXPECT_EQ(read[3].Height, read[2].Height * 3 / 2);

  // The export wrote the page shown, page 2, as a one-page PDF.
  const std::vector<std::filesystem::path> exported = FilesIn(UserFolder());
  ASSERT_EQ(exported.size(), 1u);
  const std::string name = exported[0].filename().string();
  EXPECT_EQ(name.substr(name.size() - 7), "002.pdf");
  EXPECT_EQ(Output("pdfinfo " + Quote(exported[0].string()) + " | sed -n 's/^Pages: *//p'"), "1");
  std::filesystem::remove_all(shown);
  std::filesystem::remove_all(UserFolder());
}

// The plug-in's questions follow the answers file's rules, Enter without
// one, and --strict fails the run when one has no answer.
TEST_F(KwhostBridge, ThePluginsQuestionsFollowTheRulesAndStrictness) {
  const std::string exportAndClose = "preview => export pdf\npreview => close\n";
  struct TCase {
    const char* Name;
    std::string Rules;
    bool Strict;
    int Exit;
    const char* Present;
    const char* Absent;
  } cases[] = {
      {"rule Yes: the file is opened", exportAndClose + "message 转出文件为 => Yes\n", false, 0, "[Shell] OPEN ",
       "no answer"},
      {"rule No", exportAndClose + "message 转出文件为 => No\n", true, 0, "-> No\n", "[Shell]"},
      {"no rule: Enter opens", exportAndClose, false, 0, "[Shell] OPEN ", "no answer"},
      {"no rule, strict", exportAndClose, true, 6, "kwhost: no answer for Message: 转出文件为", "[Shell]"},
      {"no commands, strict", "message 转出文件为 => No\n", true, 6,
       "[Preview] 凭证预览 -> no answer given, cancelled", "export"},
  };
  for (const TCase& c : cases) {
    TProcess p = Preview(c.Rules, c.Strict ? std::vector<std::string>{"--strict"} : std::vector<std::string>{});
    EXPECT_EQ(p.Exit, c.Exit) << c.Name << "\n" << p.Err;
    EXPECT_NE(p.Err.find(c.Present), std::string::npos) << c.Name << "\n" << p.Err;
    EXPECT_EQ(p.Err.find(c.Absent), std::string::npos) << c.Name << "\n" << p.Err;
    // The run itself was done: the preview was shown.
    EXPECT_NE(p.Out.find("done: "), std::string::npos) << c.Name << "\n" << p.Out;
  }
  std::filesystem::remove_all(UserFolder());

  // The print button's printer dialog, asked from inside the preview's turn,
  // is answered by kwhost's driver too; then the pages print.
  const std::filesystem::path printed = Folder / "printed-from-preview";
  std::filesystem::create_directories(printed);
  setenv("KW_PRINT_FOLDER", printed.c_str(), 1);
  TProcess print = Preview("preview => print\npreview => close\n");
  unsetenv("KW_PRINT_FOLDER");
  EXPECT_EQ(print.Exit, 0) << print.Err;
  ExpectInOrder(print.Err, {"[Preview] 凭证预览 page 1/" + PagesDone(print) + " zoom 100 -> print",
                            "[Printer setup] default printer -> defaults"});
  EXPECT_EQ(FilesIn(printed).size(), 1u);
  std::filesystem::remove_all(printed);
}

TEST_F(Kwhost, APluginWithoutTheExportIsRefused) {
  // Any shared library that is not the plug-in.
  const std::string libc = "libc.so.6";
  TProcess p = Run({"--plugin", libc, "check"});
  EXPECT_EQ(p.Exit, 1);
  EXPECT_NE(p.Err.find("exports no GetController"), std::string::npos) << p.Err;
}

}  // namespace
