// The vector PDF's document layer, checked with real PDF readers: the file
// passes qpdf's check, every font is embedded as a subset, pdftotext gives
// back the texts (Chinese included) exactly, a picture shown on every page is
// stored once, and the title is the document's.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/qr/PdfDocument.h"
#include "platform/qr/PdfFileWriter.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"

namespace fs = std::filesystem;

namespace {

std::string RunCommand(const std::string& Command, int* Status = nullptr) {
  std::string out;
  FILE* p = popen((Command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (Status) *Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::u32string U32(const char* Utf8) {
  WideString w = Utf8ToWide(Utf8);
  std::u32string out;
  for (char16_t c : w) out += static_cast<char32_t>(c);
  return out;
}

class PdfDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Work = fs::temp_directory_path() / ("kw_pdfdoc_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Work);
    fs::create_directories(Work);
  }
  void TearDown() override { fs::remove_all(Work); }

  std::string Pdf(const char* Name = "out.pdf") { return (Work / Name).string(); }

  fs::path Work;
};

const TPageFont Song{Utf8ToGB("宋体"), 10.5, {}, GB2312_CHARSET, clBlack};
const TPageFont Arial{"Arial", 9, {}, DEFAULT_CHARSET, clNavy};
const TPageFont ArialBold{"Arial", 12, TFontStyles() << fsBold, DEFAULT_CHARSET, clBlack};

TEST_F(PdfDocumentTest, TextIsEmbeddedSearchableAndPicturesAreStoredOnce) {
  auto picture = std::make_shared<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) picture->SetPixel(x, y, x < 20 ? clRed : clBlue);

  const char* pageTexts[2][3] = {{"固定资产卡片", "Asset FA-000123 Desk", "原值 12,345.67 元"},
                                 {"资产名称：笔记本电脑", "Page 2 of 2", "使用部门 Finance"}};
  {
    TPdfDocument doc(Pdf(), Utf8ToAnsi("资产卡片 2026", GetACP()));
    for (int p = 0; p < 2; ++p) {
      doc.BeginPage(21000, 14800);
      doc.Picture({1000, 1000, 5000, 3000}, picture);
      doc.Text(ArialBold, U32(pageTexts[p][0]), 6000, 2000);
      doc.Text(Arial, U32(pageTexts[p][1]), 1000, 5000);
      doc.Text(Song, U32(pageTexts[p][2]), 1000, 8000);
      doc.Line(1000, 9000, 20000, 9000, {clBlack, 26, psSolid});
      doc.Line(1000, 9500, 20000, 9500, {clGray, 26, psDash});
      TPagePen pen{clBlack, 50, psSolid};
      TPageBrush brush{clYellow, bsSolid};
      TPageBrush hatch{clGreen, bsDiagCross};
      doc.Rectangle({1000, 10000, 6000, 13000}, &pen, &brush);
      doc.Ellipse({7000, 10000, 12000, 13000}, &pen, &hatch);
      doc.EndPage();
    }
    doc.Finish();
  }
  int status = -1;
  std::string check = RunCommand("qpdf --check '" + Pdf() + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;

  // Every font embedded, as a subset (a six-letter tag before the name).
  std::string fonts = RunCommand("pdffonts '" + Pdf() + "'");
  std::istringstream lines(fonts);
  std::string line;
  int listed = 0;
  std::set<std::string> names;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("^([A-Z]{6}\\+\\S+)\\s+CID (TrueType|Type 0C)\\s+Identity-H\\s+yes yes yes")))
      continue;
    ++listed;
    names.insert(m[1]);
  }
  // The Latin face and its bold, the Song face, and its bold for the Chinese
  // title in the bold Latin font.
  EXPECT_EQ(listed, 4) << fonts;
  EXPECT_EQ(names.size(), 4u) << fonts;
  EXPECT_NE(fonts.find("NotoSerifCJKsc"), std::string::npos) << fonts;

  for (int p = 0; p < 2; ++p) {
    std::string text = RunCommand("pdftotext -f " + std::to_string(p + 1) + " -l " + std::to_string(p + 1) +
                                  " '" + Pdf() + "' -");
    std::string expected = std::string(pageTexts[p][0]) + "\n\n" + pageTexts[p][1] + "\n\n" + pageTexts[p][2] + "\n\n\f";
    EXPECT_EQ(text, expected);
  }

  // The picture: one image object, shown on both pages.
  std::string images = RunCommand("pdfimages -list '" + Pdf() + "'");
  std::regex row("^\\s*(\\d+)\\s+\\d+\\s+image\\s+40\\s+20\\s+rgb\\s+3\\s+8\\s+image\\s+no\\s+(\\d+)");
  std::set<std::string> objects;
  int shown = 0;
  std::istringstream in(images);
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_search(line, m, row)) {
      ++shown;
      objects.insert(m[2]);
    }
  }
  EXPECT_EQ(shown, 2) << images;
  EXPECT_EQ(objects.size(), 1u) << images;

  std::string info = RunCommand("pdfinfo '" + Pdf() + "'");
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +资产卡片 2026\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
}

// Chinese in a Western font is drawn with the Song face, as on the screen;
// a character no installed face has still copies as itself.
TEST_F(PdfDocumentTest, CharactersAWesternFaceLacksComeFromTheSongFace) {
  {
    TPdfDocument doc(Pdf(), "Mixed");
    doc.BeginPage(21000, 5000);
    doc.Text(Arial, U32("Total 合计 100"), 1000, 2000);
    doc.Text(Arial, std::u32string(U"Lost \U0001F9FF here"), 1000, 4000);
    doc.EndPage();
    doc.Finish();
  }
  EXPECT_EQ(RunCommand("pdftotext '" + Pdf() + "' -"), "Total 合计 100\n\nLost \U0001F9FF here\n\n\f");
  std::string fonts = RunCommand("pdffonts '" + Pdf() + "'");
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("NotoSerifCJKsc"), std::string::npos) << fonts;
}

TEST_F(PdfDocumentTest, AnUnfinishedDocumentLeavesNoFile) {
  {
    TPdfDocument doc(Pdf(), "Half");
    doc.BeginPage(21000, 29700);
    doc.Text(Arial, U32("never finished"), 1000, 1000);
    doc.EndPage();
  }
  EXPECT_FALSE(fs::exists(Pdf()));
  {
    TPdfDocument doc(Pdf(), "Empty");
    EXPECT_THROW(doc.Finish(), EInOutError);
  }
  EXPECT_FALSE(fs::exists(Pdf()));
  EXPECT_THROW(TPdfDocument((Work / "missing" / "x.pdf").string(), "x"), EFCreateError);
}

TEST(PdfText, NumbersAreShortAndExact) {
  struct {
    double Value;
    int Decimals;
    const char* Text;
  } cases[] = {{0, 2, "0"},        {12, 1, "12"},     {-3.25, 2, "-3.25"}, {0.5, 3, "0.5"},
               {-0.004, 2, "0"},   {317.5, 1, "317.5"}, {1.0 / 3, 3, "0.333"}, {-1234567.891, 2, "-1234567.89"}};
  for (const auto& c : cases) {
    std::string out;
    PdfText::AppendNumber(out, c.Value, c.Decimals);
    EXPECT_EQ(out, c.Text) << c.Value;
  }
}

}  // namespace
