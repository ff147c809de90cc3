// The fax program "TELRIX.APP", created by name through the registry as the
// plug-in creates it: fax servers from its settings, jobs written as TIFF
// Class F files (checked with tiffinfo and read back with libtiff) or handed
// to a sendfax program.

#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/Pictavo/Pictavo.h"
#include "outside_fixture.h"
#include "platform/com/ComObj.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DynLib.h"
#include "platform/vcl/Bitmap.h"

namespace fs = std::filesystem;

namespace {

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// A 400 x 300 page at 200 dots per inch: white with one black block.
std::unique_ptr<TBitmap> PagePicture() {
  // The picture starts at 24 bits; the black block is filled over the rectangle from 100,100 to
  // 300,200.
  auto bmp = std::make_unique<TBitmap>(400, 300, pf24bit);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect(TRect{0, 0, 400, 300});
  bmp->Canvas()->Brush()->SetColor(clBlack);
  bmp->Canvas()->FillRect(TRect{100, 100, 300, 200});
  bmp->SetPixelFormat(pf16bit);  // as pages are rendered
  return bmp;
}

// The black dots of every page of a fax document, read with libtiff.
struct TFaxPages {
  std::vector<std::vector<std::vector<bool>>> Pages;  // page, row, dot
};

// Each TIFF directory is read as one page until TIFFReadDirectory fails; a file that does not open
// gives no pages.
TFaxPages ReadTiff(const std::string& Path) {
  TFaxPages out;
  TIFF* tif = TIFFOpen(Path.c_str(), "r");
  if (!tif) return out;
  do {
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<unsigned char> row(TIFFScanlineSize(tif));
    std::vector<std::vector<bool>> page;
    for (uint32_t y = 0; y < h; ++y) {
      // A failed scanline ends the page early, which the page size check of the test then reports.
      if (TIFFReadScanline(tif, row.data(), y, 0) != 1) break;
      std::vector<bool> dots(w);
      // Bits are read from the high bit down: dot 10 is bit 5 of byte 1.
      for (uint32_t x = 0; x < w; ++x) dots[x] = (row[x / 8] >> (7 - x % 8)) & 1;  // min-is-white: 1 is black
      page.push_back(std::move(dots));
    }
    out.Pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return out;
}

class FaxProgramTest : public kwtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The registry file maps TELRIX.APP to the built libTelrix.so, so CreateOleObject finds the
    // fax program by name as the plug-in does.
    kwtest::WriteAll(Root + "registry.ini", "[HKEY_CLASSES_ROOT\\TELRIX.APP\\InprocServer32]\nLibrary=" +
                                                kwtest::OutsideBuildDir("Telrix") + "libTelrix.so\n");
    // The variables are set only once Root exists, and TearDown restores them before the folder is
    // removed.
    Registry.emplace("KWE_REGISTRY", Root + "registry.ini");
    FaxIni.emplace("KWE_FAX_INI", Root + "fax.ini");
    WriteSettings("Spool=" + Root + "spool\n");
  }
  void TearDown() override {
    Registry.reset();
    FaxIni.reset();
    TempFolderTest::TearDown();
  }

  void WriteSettings(const std::string& FaxLines) {
    // The first server name is written in code page 936, and the server read back has to compare
    // equal to that text.
    kwtest::WriteAll(Root + "fax.ini", "[Fax Servers]\n" + Utf8ToAnsi("本地传真", 936) +
                                           "=127.0.0.1\nOffice=fax.example.com\n[Fax]\n" + FaxLines);
  }

  // The page picture in the three kinds the pages are exported in: BMP as
  // the bitmap saves it, JPG and GIF through the picture library.
  std::vector<std::string> PagePictures() {
    auto page = PagePicture();
    std::vector<std::string> files = {Root + "pictures/page1.bmp"};
    fs::create_directories(Root + "pictures");
    page->SaveToFile(files[0]);
    // The picture library is loaded for each call; its BMPToFile writes the same 16-bit scan lines
    // as JPG and then GIF, and the name left in the buffer is what gets recorded.
    HMODULE pictavo = LoadLibrary(kwtest::OutsideBuildDir("Pictavo") + "libPictavo.so");
    EXPECT_NE(pictavo, nullptr);
    auto write = reinterpret_cast<int (*)(const void*, int, char*, int)>(GetProcAddress(pictavo, "BMPToFile"));
    const PictavoBitmap described{page->Width(), page->Height(), page->BytesPerScanLine(), 16, page->ScanLine(0), {}};
    for (int kind : {PICTAVO_JPG, PICTAVO_GIF}) {
      char name[256];
      std::snprintf(name, sizeof name, "%spictures/page%d", Root.c_str(), kind + 1);
      EXPECT_EQ(write(&described, kind, name, sizeof name), PICTAVO_OK);
      files.push_back(name);
    }
    FreeLibrary(pictavo);
    return files;
  }

  // Spool files with one extension, sorted by name; a missing spool folder gives an empty list.
  std::vector<std::string> Spool(const std::string& Extension) const {
    std::vector<std::string> names;
    if (fs::is_directory(Root + "spool"))
      for (const auto& e : fs::directory_iterator(Root + "spool"))
        if (e.path().extension() == Extension) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<kwtest::ScopedEnv> Registry, FaxIni;
};

TEST_F(FaxProgramTest, ServersComeFromTheSettings) {
  Variant fax = CreateOleObject("TELRIX.APP");
  OleCall(fax, "RefreshFaxServerInfo");
  ASSERT_EQ(OleGet(fax, "FaxServerCount").AsInteger(), 2);
  Variant name, address;
  OleCall(fax, "GetFaxServerInfo", {0, ByRef(name), ByRef(address)});
  EXPECT_EQ(name.AsString(), Utf8ToAnsi("本地传真", 936));
  EXPECT_EQ(address.AsString(), "127.0.0.1");
  OleCall(fax, "GetFaxServerInfo", {1, ByRef(name), ByRef(address)});
  EXPECT_EQ(name.AsString(), "Office");
  EXPECT_EQ(address.AsString(), "fax.example.com");
  // There are only two servers, so index 2 raises.
  EXPECT_THROW(OleCall(fax, "GetFaxServerInfo", {2, ByRef(name), ByRef(address)}), EOleException);

  kwtest::WriteAll(Root + "fax.ini", "[Fax Servers]\nOnly=10.0.0.9\n");
  // The count is kept from the last refresh even though the file now lists one server.
  EXPECT_EQ(OleGet(fax, "FaxServerCount").AsInteger(), 2);  // until refreshed
  OleCall(fax, "RefreshFaxServerInfo");
  EXPECT_EQ(OleGet(fax, "FaxServerCount").AsInteger(), 1);
}

TEST_F(FaxProgramTest, EachRecipientGetsOneTiffClassFDocument) {
  Variant fax = CreateOleObject("TELRIX.APP");
  const struct {
    std::string Address, Number, Receiver;
  } recipients[] = {{"", "+86 (21) 5555-0100", "王小明"}, {"fax.example.com", "021-5555 0101", "Li"}};
  for (const auto& r : recipients) {
    // The pictures are made again for each recipient because the folder is removed once they are
    // added.
    const std::vector<std::string> pictures = PagePictures();
    Variant job = OleCall(fax, "SendFax");
    // An empty address is accepted, and the job records an empty Server.
    ASSERT_TRUE(OleCall(job, "ConnectFaxServer", {r.Address}).AsBoolean());
    for (const std::string& p : pictures) OleCall(job, "AddFaxFile", {p});
    // The pages were read when added: the caller deletes its files before
    // the job is sent.
    fs::remove_all(Root + "pictures");
    OleCall(job, "SendFax", {r.Number, Utf8ToAnsi(r.Receiver, 936), "DS", ""});
    OleCall(job, "DisconnectFaxServer");
  }

  const auto documents = Spool(".tif");
  const auto jobs = Spool(".job");
  ASSERT_EQ(documents.size(), 2u);
  ASSERT_EQ(jobs.size(), 2u);
  for (size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i]);
    const std::string info = kwtest::RunOutput("tiffinfo '" + documents[i] + "' 2>&1");
    // Each job has three pages, BMP, JPG and GIF, and tiffinfo prints every field once per page,
    // hence three occurrences each.
    EXPECT_EQ(Occurrences(info, "Compression Scheme: CCITT Group 3"), 3u) << info;
    EXPECT_EQ(Occurrences(info, "Image Width: 1728"), 3u) << info;
    EXPECT_EQ(Occurrences(info, "Resolution: 204, 196 pixels/inch"), 3u) << info;
    EXPECT_EQ(Occurrences(info, "Photometric Interpretation: min-is-white"), 3u) << info;
    EXPECT_EQ(Occurrences(info, "FillOrder: lsb-to-msb"), 3u) << info;
    // "rror" catches both "Error" and "error" in tiffinfo's output.
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;

    // 400 x 300 dots at 200 per inch are 408 x 294 fax dots, centred in the
    // line from dot 660; the block covers dots 762..965 and rows 98..195.
    const TFaxPages pages = ReadTiff(documents[i]);
    ASSERT_EQ(pages.Pages.size(), 3u);
    for (const auto& page : pages.Pages) {
      ASSERT_EQ(page.size(), 294u);
      ASSERT_EQ(page[0].size(), 1728u);
      int wrong = 0;
      for (int y = 0; y < 294; ++y)
        for (int x = 0; x < 1728; ++x) {
          const bool inside = x >= 762 && x <= 965 && y >= 98 && y <= 195;
          // Dots within two of the block's edge rows or columns are skipped, since scaling and JPG
          // can blur them; every other dot must match.
          const bool edge = std::abs(x - 762) <= 2 || std::abs(x - 965) <= 2 || std::abs(y - 98) <= 2 || std::abs(y - 195) <= 2;
          if (!edge) wrong += page[y][x] != inside;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
  // Both lists are sorted, so the first job file is taken to belong to the first document.
  const std::string first = kwtest::ReadAll(jobs[0]);
  EXPECT_NE(first.find("Document=" + fs::path(documents[0]).filename().string() + "\n"), std::string::npos) << first;
  EXPECT_NE(first.find("Number=+86 (21) 5555-0100\nReceiver=王小明\nSender=DS\nNote=\nServer=\nPages=3\n"),
            std::string::npos) << first;
  EXPECT_NE(kwtest::ReadAll(jobs[1]).find("Number=021-5555 0101\nReceiver=Li\nSender=DS\nNote=\nServer=fax.example.com\n"),
            std::string::npos);
}

TEST_F(FaxProgramTest, BadNumbersFilesAndSpoolFoldersAreRefused) {
  Variant fax = CreateOleObject("TELRIX.APP");
  Variant job = OleCall(fax, "SendFax");
  // An unknown server makes ConnectFaxServer answer false instead of raising.
  EXPECT_FALSE(OleCall(job, "ConnectFaxServer", {"unknown.example.com"}).AsBoolean());
  auto failure = [&](const std::function<void()>& Call) -> std::string {
    try {
      Call();
    } catch (const EOleException& e) {
      return e.Message;
    }
    return "(no failure)";
  };
  // Adding a file before a successful connection raises; after connecting, sending with no pages
  // raises.
  EXPECT_EQ(failure([&] { OleCall(job, "AddFaxFile", {Root + "x.bmp"}); }), "Not connected to a fax server");
  ASSERT_TRUE(OleCall(job, "ConnectFaxServer", {"127.0.0.1"}).AsBoolean());
  EXPECT_EQ(failure([&] { OleCall(job, "SendFax", {"5550100", "R", "S", ""}); }), "The job has no pages");

  kwtest::WriteAll(Root + "note.pdf", "%PDF-1.4\n");
  // A file that is not BMP, JPG, GIF or TIFF is refused, and so is a file that cannot be opened.
  EXPECT_EQ(failure([&] { OleCall(job, "AddFaxFile", {Root + "note.pdf"}); }),
            "The fax file " + Root + "note.pdf is not a picture that can be faxed (BMP, JPG, GIF or TIFF)");
  EXPECT_EQ(failure([&] { OleCall(job, "AddFaxFile", {Root + "gone.bmp"}); }), "Cannot open the fax file " + Root + "gone.bmp");

  OleCall(job, "AddFaxFile", {PagePictures()[0]});
  // Blank, empty, option-like text, shell characters and punctuation alone are all refused as
  // numbers.
  const std::pair<std::string, std::string> numbers[] = {
      {"   ", "No fax number"},
      {"", "No fax number"},
      {"-h evil 5550100", "\"-h evil 5550100\" is not a fax number"},
      {"555;rm", "\"555;rm\" is not a fax number"},
      {"+()", "\"+()\" is not a fax number"},
  };
  for (const auto& [number, message] : numbers) EXPECT_EQ(failure([&] { OleCall(job, "SendFax", {number, "R", "S", ""}); }), message);
  // None of the refused sends leaves a document in the spool.
  EXPECT_TRUE(Spool(".tif").empty());

  // Spool folders that cannot be used: a file in the way, none set.
  kwtest::WriteAll(Root + "blocked", "a file");
  WriteSettings("Spool=" + Root + "blocked/spool\n");
  OleCall(fax, "RefreshFaxServerInfo");
  Variant blocked = OleCall(fax, "SendFax");
  // Only the start of the message is compared, as the rest of it gives the reason the folder could
  // not be made.
  EXPECT_EQ(failure([&] { OleCall(blocked, "ConnectFaxServer", {""}); }).rfind("The spool folder " + Root + "blocked/spool cannot be created", 0), 0u);
  WriteSettings("");
  OleCall(fax, "RefreshFaxServerInfo");
  Variant unset = OleCall(fax, "SendFax");
  // Settings without a Spool line are refused at connection, naming the settings file.
  EXPECT_EQ(failure([&] { OleCall(unset, "ConnectFaxServer", {""}); }), "No spool folder is set in " + Root + "fax.ini");
}

// With a sendfax program named, the document goes to it (number, server
// and file as separate arguments) and does not stay in the spool.
TEST_F(FaxProgramTest, JobsGoToSendFaxWhenItIsNamed) {
  // The script records its arguments one per line, copies the last one (the document), and fails
  // when the third argument, the number, is 5550199.
  kwtest::WriteAll(Root + "sendfax",
                   "#!/bin/sh\n"
                   "printf '%s\\n' \"$@\" > \"" + Root + "arguments\"\n"
                   "for last; do :; done\n"
                   "cp \"$last\" \"" + Root + "handed.tif\"\n"
                   "if [ \"$3\" = 5550199 ]; then echo 'sendfax: unable to connect to server' >&2; exit 1; fi\n");
  ::chmod((Root + "sendfax").c_str(), 0755);
  WriteSettings("Spool=" + Root + "spool\nSendFax=" + Root + "sendfax\n");
  Variant fax = CreateOleObject("TELRIX.APP");
  Variant job = OleCall(fax, "SendFax");
  ASSERT_TRUE(OleCall(job, "ConnectFaxServer", {"fax.example.com"}).AsBoolean());
  OleCall(job, "AddFaxFile", {PagePictures()[1]});
  OleCall(job, "SendFax", {"5550100", "R", "S", ""});
  const std::string arguments = kwtest::ReadAll(Root + "arguments");
  const std::string options = "-n\n-d\n5550100\n-h\nfax.example.com\n";
  // The arguments are -n, then -d with the number, -h with the server, and the spool document path
  // last.
  ASSERT_EQ(arguments.substr(0, options.size()), options);
  const std::string document = arguments.substr(options.size());
  EXPECT_EQ(document.rfind(Root + "spool/", 0), 0u) << document;
  EXPECT_EQ(document.substr(document.size() - 5), ".tif\n");
  EXPECT_EQ(ReadTiff(Root + "handed.tif").Pages.size(), 1u);
  // A job that was handed over leaves neither its document nor a job file in the spool.
  EXPECT_TRUE(Spool(".tif").empty());
  EXPECT_TRUE(Spool(".job").empty());

  OleCall(job, "AddFaxFile", {PagePictures()[2]});
  try {
    OleCall(job, "SendFax", {"5550199", "R", "S", ""});
    ADD_FAILURE() << "sent";
  } catch (const EOleException& e) {
    // The message holds the program path, its exit code and what it wrote to its error stream.
    EXPECT_EQ(e.Message, Root + "sendfax refused the job (exit code 1): sendfax: unable to connect to server");
  }
  // A refused hand-off also leaves no document and no log in the spool.
  EXPECT_TRUE(Spool(".tif").empty());
  EXPECT_TRUE(Spool(".log").empty());
}

}  // namespace
