// The vector PDF's document layer, checked with real PDF readers: the file
// passes qpdf's check, every font is embedded as a subset, pdftotext gives
// back the texts (Chinese included) exactly and where they were placed, a
// picture shown on every page is stored once, and the title is the
// document's. (Fonts are chosen and laid out here with FreeType directly;
// the painter's tests play real pages.)

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "platform/vcl/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "support_readers.h"

namespace fs = std::filesystem;

namespace {

// A face the font engine resolves a font name to.
TFaceInfo FaceOf(const char* Utf8Name, TFontStyles Style = {}) {
  return TFontEngine::Instance().MatchFace(Utf8ToGB(Utf8Name), Style, GB2312_CHARSET);
}

// Text set in one face with the face's own advances (characters of the
// basic plane; a character the face lacks shows its .notdef glyph).
std::vector<TPdfPlacedGlyph> SetText(const TFaceInfo& Face, std::u32string_view Text, double X, double Size) {
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(library, Face.File.c_str(), Face.Index, &face), 0) << Face.File;
  std::vector<TPdfPlacedGlyph> glyphs;
  for (char32_t c : Text) {
    uint32_t index = FT_Get_Char_Index(face, c);
    glyphs.push_back({index, c, X});
    FT_Fixed advance = 0;
    FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance);
    X += static_cast<double>(advance) * Size / face->units_per_EM;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return glyphs;
}

std::u32string U32(const char* Utf8) {
  WideString w = Utf8ToWide(Utf8);
  return std::u32string(w.begin(), w.end());
}

struct TFontUse {
  TFaceInfo Face;
  double Size;  // page units
  TColor Color;
};

class PdfDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Work = FreshTestFolder("kw_pdfdoc");
  }
  void TearDown() override { fs::remove_all(Work); }

  std::string Pdf(const char* Name = "out.pdf") { return (Work / Name).string(); }

  fs::path Work;
};

void Show(TPdfDocument& Doc, const TFontUse& Font, const char* Utf8, double X, double Baseline) {
  Doc.Text(Doc.Font(Font.Face.File, Font.Face.Index), Font.Size, Font.Color, false, false, Baseline,
           SetText(Font.Face, U32(Utf8), X, Font.Size));
}

TEST_F(PdfDocumentTest, TextIsEmbeddedSearchableAndPicturesAreStoredOnce) {
  auto picture = std::make_shared<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) picture->SetPixel(x, y, x < 20 ? clRed : clBlue);

  const char* pageTexts[2][3] = {{"固定资产卡片", "Asset FA-000123 Desk", "原值 12,345.67 元"},
                                 {"资产名称：笔记本电脑", "Page 2 of 2", "使用部门 Finance"}};
  const TFontUse songBold{FaceOf("宋体", TFontStyles() << fsBold), 420, clBlack};
  const TFontUse latin{FaceOf("Arial"), 318, clNavy};
  const TFontUse song{FaceOf("宋体"), 370, clBlack};
  {
    TPdfDocument doc(Pdf(), Utf8ToAnsi("资产卡片 2026", GetACP()));
    for (int p = 0; p < 2; ++p) {
      doc.BeginPage(21000, 14800);
      doc.Picture({1000, 1000, 5000, 3000}, picture);
      Show(doc, songBold, pageTexts[p][0], 6000, 2000);
      Show(doc, latin, pageTexts[p][1], 1000, 5000);
      Show(doc, song, pageTexts[p][2], 1000, 8000);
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
  EXPECT_EQ(listed, 3) << fonts;
  EXPECT_EQ(names.size(), 3u) << fonts;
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

// A character the face lacks is drawn as the face's .notdef glyph but
// still copies as itself; glyphs placed away from the face's own advances
// stay where the layout put them.
TEST_F(PdfDocumentTest, TextCopiesAsItsCharactersWherePlaced) {
  const TFontUse latin{FaceOf("Arial"), 318, clBlack};
  {
    TPdfDocument doc(Pdf(), "Mixed");
    doc.BeginPage(21000, 5000);
    Show(doc, latin, "Lost \u2603\u2604 here", 1000, 2000);
    std::vector<TPdfPlacedGlyph> spread = SetText(latin.Face, U"SPREAD", 1000, 318);
    for (size_t i = 0; i < spread.size(); ++i) spread[i].X = 1000 + 1500.0 * i;
    doc.Text(doc.Font(latin.Face.File, latin.Face.Index), 318, clBlack, false, false, 4000, spread);
    doc.EndPage();
    doc.Finish();
  }
  EXPECT_EQ(RunCommand("pdftotext '" + Pdf() + "' -").substr(0, 17), "Lost \u2603\u2604 here\n");
  // The glyph boxes pdftotext reports: the spread letters 15 mm apart.
  std::string boxes = RunCommand("pdftotext -bbox '" + Pdf() + "' -");
  std::regex word("<word xMin=\"([0-9.]+)\"[^>]*>([A-Z])</word>");
  std::vector<double> lefts;
  for (std::sregex_iterator it(boxes.begin(), boxes.end(), word), end; it != end; ++it)
    lefts.push_back(std::stod((*it)[1]));
  ASSERT_EQ(lefts.size(), 6u) << boxes;
  for (size_t i = 0; i < lefts.size(); ++i) EXPECT_NEAR(lefts[i], (1000 + 1500.0 * i) * 72 / 2540, 0.2) << i;
}

TEST_F(PdfDocumentTest, AnUnfinishedDocumentLeavesNoFile) {
  {
    TPdfDocument doc(Pdf(), "Half");
    doc.BeginPage(21000, 29700);
    Show(doc, {FaceOf("Arial"), 300, clBlack}, "never finished", 1000, 1000);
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

// The file writer gives the same bytes whether its streams are compressed
// and written on the calling thread or on its own, objects written out of
// their numbers' order, big and small streams, and a size asked half way;
// an object reserved and never written still fails the document.
TEST_F(PdfDocumentTest, BackgroundFileWritingGivesTheSameBytes) {
  auto Write = [&](const fs::path& File, bool Background) {
    TPdfFileWriter W(File.string());
    if (Background) W.WriteInBackground();
    const int Pages = W.Reserve();
    std::vector<int> Kids;
    uint64_t HalfWay = 0;
    for (int n = 0; n < 300; ++n) {
      const int Content = W.Reserve();
      std::string Data;
      for (int i = 0; i < (n % 7 == 0 ? 3000 : 40); ++i) Data += "0 0 m " + std::to_string(n * i) + " l S\n";
      W.WriteStream(Content, n % 2 ? "" : "/N 1", Data, n % 5 != 0);
      Kids.push_back(W.WritePage(Pages, 595, 842, "<<>>", Content));
      if (n == 150) HalfWay = W.Size();
    }
    W.FinishDocument(Pages, Kids, "Bytes");
    return HalfWay;
  };
  const fs::path A = Work / "one.pdf", B = Work / "two.pdf";
  EXPECT_EQ(Write(A, false), Write(B, true));
  const std::regex Date(R"(/CreationDate\(D:[0-9]{14}\))");
  auto Bytes = [&](const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    std::string Text((std::istreambuf_iterator<char>(In)), {});
    return std::regex_replace(Text, Date, "");
  };
  EXPECT_GT(fs::file_size(A), 10000u);
  EXPECT_TRUE(Bytes(A) == Bytes(B));
  EXPECT_EQ(RunCommand("qpdf --check '" + B.string() + "' >/dev/null 2>&1; echo $?"), "0\n");

  {
    TPdfFileWriter W((Work / "gap.pdf").string());
    W.WriteInBackground();
    const int Pages = W.Reserve();
    W.Reserve();  // never written
    EXPECT_THROW(W.FinishDocument(Pages, {}, "Gap"), EInOutError);
  }
  EXPECT_FALSE(fs::exists(Work / "gap.pdf"));
}

// A face that cannot be embedded is refused and leaves the document whole.
TEST_F(PdfDocumentTest, AFaceThatCannotBeReadIsRefused) {
  std::string notAFont = (Work / "broken.ttf").string();
  std::ofstream(notAFont) << "not a font";
  {
    TPdfDocument doc(Pdf(), "Broken");
    EXPECT_THROW(doc.Font(notAFont, 0), EInOutError);
    doc.BeginPage(21000, 5000);
    Show(doc, {FaceOf("Arial"), 300, clBlack}, "still here", 1000, 1000);
    doc.EndPage();
    doc.Finish();
  }
  int status = -1;
  std::string check = RunCommand("qpdf --check '" + Pdf() + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(RunCommand("pdftotext '" + Pdf() + "' -"), "still here\n\n\f");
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
