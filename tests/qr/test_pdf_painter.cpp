// Report pages written as a vector PDF through the page player, read back by
// real readers: qpdf finds no fault, pdffonts lists every font embedded as a
// subset, pdftotext gives back each page's texts exactly (Chinese, Latin,
// Chinese in a Latin font), the background picture is stored once, and
// pdftoppm draws each page as the raster painter does, within a small
// tolerance.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qr/PageOutput.h"
#include "platform/qr/PageRender.h"
#include "platform/qr/PageStore.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Bitmap.h"
#include "support_readers.h"

namespace fs = std::filesystem;

namespace {

// A P6 picture pdftoppm wrote, as 8-bit grey levels.
struct TGrey {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  int At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
};

TGrey ReadPpm(const fs::path& File) {
  TGrey g;
  std::ifstream in(File, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> g.Width >> g.Height >> max;
  in.get();
  std::vector<unsigned char> rgb(static_cast<size_t>(g.Width) * g.Height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  for (size_t i = 0; i < rgb.size(); i += 3) g.Pixels.push_back(static_cast<uint8_t>((rgb[i] * 299 + rgb[i + 1] * 587 + rgb[i + 2] * 114) / 1000));
  return g;
}

TGrey GreyOf(const TBitmap& B) {
  TGrey g{B.Width(), B.Height(), {}};
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      auto c = static_cast<uint32_t>(B.Pixel(x, y));
      g.Pixels.push_back(static_cast<uint8_t>(((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000));
    }
  return g;
}

// The share of 8x8-pixel blocks whose mean grey levels differ by more than
// Limit: anti-aliasing and sub-pixel placement change single pixels; a
// glyph, line or shape missing or out of place changes whole blocks.
double BlocksApart(const TGrey& A, const TGrey& B, int Limit) {
  int w = std::min(A.Width, B.Width) / 8, h = std::min(A.Height, B.Height) / 8, apart = 0;
  for (int by = 0; by < h; ++by)
    for (int bx = 0; bx < w; ++bx) {
      int sa = 0, sb = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          sa += A.At(bx * 8 + x, by * 8 + y);
          sb += B.At(bx * 8 + x, by * 8 + y);
        }
      if (std::abs(sa - sb) / 64 > Limit) ++apart;
    }
  return w * h ? static_cast<double>(apart) / (w * h) : 1;
}

int Ink(const TGrey& G) {
  int n = 0;
  for (uint8_t v : G.Pixels) n += v < 128;
  return n;
}

// The chosen pages of Store written by the "Vector PDF" output.
void WriteVectorPdf(const TPageStore& Store, const std::string& File, const AnsiString& Title,
                    TPageSelection Selection = {}) {
  TPageOutputJob job;
  job.FileName = File;
  job.Title = Title;
  auto output = CreatePageOutput("Vector PDF", job);
  OutputPages(Store, Selection, *output);
}

class PdfPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Work = FreshTestFolder("kw_pdfpaint");
  }
  void TearDown() override { fs::remove_all(Work); }

  // Voucher-like pages: a background picture, a bold title, a table of
  // Chinese names and amounts with its grid, Latin text with Chinese in it,
  // an underlined total, a framed stamp (ellipse), a shaded box, a hatched
// box and a dashed line.
  void FillStore(int Pages) {
    TPageResources& r = Store.Resources();
    auto picture = std::make_shared<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(64, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) picture->SetPixel(x, y, ((x / 8 + y / 8) % 2) ? TColor(0xE0E0FF) : clWhite);
    int32_t background = r.AddPicture(picture);
    std::string song = Utf8ToGB("宋体");
    int16_t title = r.AddFont({song, 16, TFontStyles() << fsBold, GB2312_CHARSET, clBlack});
    int16_t detail = r.AddFont({song, 10.5, {}, GB2312_CHARSET, clBlack});
    int16_t latin = r.AddFont({"Arial", 10, {}, DEFAULT_CHARSET, clNavy});
    int16_t total = r.AddFont({song, 10.5, TFontStyles() << fsUnderline, GB2312_CHARSET, clMaroon});
    int16_t slanted = r.AddFont({song, 10.5, TFontStyles() << fsItalic, GB2312_CHARSET, clBlack});  // no italic design
    int16_t pen = r.AddPen({clBlack, 26, psSolid});
    int16_t thick = r.AddPen({clBlack, 53, psSolid});
    int16_t red = r.AddPen({clRed, 40, psSolid});
    int16_t grey = r.AddBrush({TColor(0xD0D0D0), bsSolid});
    int16_t hatched = r.AddBrush({clGreen, bsDiagCross});
    int16_t dashed = r.AddPen({clBlue, 26, psDash});
    const char* names[] = {"办公桌", "笔记本电脑", "空调机组", "叉车"};
    Store.BeginGeneration();
    for (int p = 1; p <= Pages; ++p) {
      auto page = std::make_unique<TPageMetafile>(21000, 14800);
      std::vector<std::string> texts;
      page->AddPicture({0, 0, 21000, 14800}, background);
      // Texts on one row come back as one line, a blank apart.
      auto text = [&](TPageRect Box, uint16_t Flags, int16_t Font, const std::string& Utf8, bool Gb,
                      bool SameRow = false) {
        page->AddText(Box, Flags, Font, Gb ? Utf8ToGB(Utf8) : Utf8ToAnsi(Utf8, GetACP()));
        if (SameRow)
          texts.back() += " " + Utf8;
        else
          texts.push_back(Utf8);
      };
      text({1000, 700, 20000, 1500}, ptaCenter | ptaVCenter, title, "固定资产折旧凭证", true);
      text({1000, 1700, 20000, 2300}, ptaLeft, latin, "Voucher ZJ-" + std::to_string(2026000 + p) + " 资产 page " + std::to_string(p), false);
      for (int l = 0; l < 4; ++l) {
        TPageUnit y = 2600 + l * 800;
        text({1100, y, 9000, y + 800}, ptaLeft | ptaVCenter, detail, names[(p + l) % 4] + std::string(" ") + std::to_string(l + 1) + "号", true);
        text({9000, y, 14900, y + 800}, ptaRight | ptaVCenter, detail, std::to_string(1000 * p + 37 * l) + ".50", true, true);
        page->AddLine(1000, y, 15000, y, pen);
      }
      page->AddLine(1000, 5800, 15000, 5800, thick);
      for (TPageUnit x : {1000, 9000, 15000}) page->AddLine(x, 2600, x, 5800, pen);
      text({9000, 6000, 14900, 6800}, ptaRight | ptaVCenter, total, "合计 " + std::to_string(4000 * p + 222) + ".00", true);
      text({1000, 6000, 8000, 6800}, ptaLeft | ptaVCenter, slanted, "备注：样本 Sample", true);
      page->AddEllipse({16000, 2600, 20000, 5800}, red, -1);
      page->AddRectangle({16000, 9500, 20000, 13500}, -1, hatched);
      page->AddLine(1000, 9500, 15000, 9500, dashed);
      page->AddRectangle({1000, 7500, 20000, 9000}, pen, grey);
      text({1200, 7700, 19800, 8800}, ptaLeft | ptaVCenter, detail, "主管：张明 审核：李华 制单：赵强", true);
      Texts.push_back(texts);
      Store.AddPage(std::move(page));
    }
    Store.EndGeneration();
  }

  fs::path Work;
  TPageStore Store;
  std::vector<std::vector<std::string>> Texts;  // per page, its lines, UTF-8
};

TEST_F(PdfPainterTest, ReadersFindEveryTextFontAndPicture) {
  FillStore(3);
  std::string pdf = (Work / "vouchers.pdf").string();
  WriteVectorPdf(Store, pdf, Utf8ToAnsi("固定资产折旧凭证", GetACP()));

  int status = -1;
  std::string check = RunCommand("qpdf --check '" + pdf + "'", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;

  std::string fonts = RunCommand("pdffonts '" + pdf + "'");
  std::istringstream rows(fonts);
  std::string row;
  std::set<std::string> embedded;
  int listed = 0;
  for (int i = 0; std::getline(rows, row); ++i) {
    if (i < 2) continue;  // the heading
    ++listed;
    std::smatch m;
    if (std::regex_search(row, m, std::regex("^[A-Z]{6}\\+(\\S+)\\s.*\\byes yes yes\\b"))) embedded.insert(m[1]);
  }
  // The Song face and its bold, the Latin face: all embedded subsets.
  EXPECT_EQ(listed, 3) << fonts;
  EXPECT_EQ(embedded, (std::set<std::string>{"DejaVuSans", "NotoSerifCJKsc-Bold", "NotoSerifCJKsc-Regular"}))
      << fonts;

  // Each row of texts on a line of its own, in drawing order.
  for (int p = 1; p <= 3; ++p) {
    std::string expected;
    for (const std::string& t : Texts[p - 1]) expected += t + "\n";
    std::string got = RunCommand("pdftotext -raw -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf + "' -");
    EXPECT_EQ(got, expected + "\f") << "page " << p;
  }

  std::string images = RunCommand("pdfimages -list '" + pdf + "'");
  std::set<std::string> objects;
  std::regex image("^\\s*\\d+\\s+\\d+\\s+image\\s+64\\s+32\\s.*?\\s(\\d+)\\s+0\\s+\\d+\\s+\\d+\\s+\\S+\\s+\\S+%?\\s*$");
  std::istringstream list(images);
  int shown = 0;
  while (std::getline(list, row)) {
    std::smatch m;
    if (std::regex_search(row, m, image)) {
      ++shown;
      objects.insert(m[1]);
    }
  }
  EXPECT_EQ(shown, 3) << images;
  EXPECT_EQ(objects.size(), 1u) << images;

  std::string info = RunCommand("pdfinfo '" + pdf + "'");
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +固定资产折旧凭证\\n"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +595.276 x 419.528 pts"))) << info;
}

TEST_F(PdfPainterTest, PagesLookAsTheRasterPainterDrawsThem) {
  FillStore(2);
  std::string pdf = (Work / "look.pdf").string();
  WriteVectorPdf(Store, pdf, "Look");
  constexpr int Dpi = 100;
  for (int p = 1; p <= 2; ++p) {
    fs::path stem = Work / ("page" + std::to_string(p));
    int status = -1;
    std::string out = RunCommand("pdftoppm -r " + std::to_string(Dpi) + " -f " + std::to_string(p) + " -l " +
                                     std::to_string(p) + " -singlefile '" + pdf + "' '" + stem.string() + "'",
                                 &status);
    ASSERT_EQ(status, 0) << out;
    TGrey vector = ReadPpm(stem.string() + ".ppm");
    TGrey raster = GreyOf(*RenderPage(*Store.Page(p), Store.Resources(), Dpi));
    ASSERT_EQ(vector.Width, raster.Width);
    ASSERT_EQ(vector.Height, raster.Height);
    // Measured: 0.54 % of the blocks and 5.2 % of the ink apart (most of it
    // the hatched box: device-pixel hatching against lines of a fixed
    // spacing); leaving out the stamp's ellipse makes 1.33 % and 8.6 %.
    EXPECT_LT(BlocksApart(vector, raster, 16), 0.009) << "page " << p;
    EXPECT_NEAR(Ink(vector), Ink(raster), Ink(raster) * 0.07) << "page " << p;
  }
}

// Ranges and copies come from the output loop; a document that is not
// finished leaves no file.
TEST_F(PdfPainterTest, RangesCopiesAndUnfinishedDocuments) {
  FillStore(3);
  std::string pdf = (Work / "range.pdf").string();
  WriteVectorPdf(Store, pdf, "Range", {2, 3, 2, true});
  EXPECT_TRUE(std::regex_search(RunCommand("pdfinfo '" + pdf + "'"), std::regex("Pages: +4\\n")));
  for (int p : {1, 4}) {
    std::string text = RunCommand("pdftotext -raw -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf + "' -");
    std::string second = text.substr(text.find('\n') + 1);
    EXPECT_EQ(second.substr(0, second.find('\n')), Texts[p == 1 ? 1 : 2][1]);
  }

  std::string half = (Work / "half.pdf").string();
  {
    TPageOutputJob job;
    job.FileName = half;
    auto output = CreatePageOutput("Vector PDF", job);
    output->Page(*Store.Page(1), Store.Resources());
  }
  EXPECT_FALSE(fs::exists(half));
}

}  // namespace
