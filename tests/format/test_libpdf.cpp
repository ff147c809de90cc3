/*
 * Tests for the PDF writer TPrintPDF. Each test sets properties, calls BeginDoc, then DrawImage
 * for each bitmap, then EndDoc, and checks the bytes of Document() or the saved file against
 * expected text. The fixture moves every test into a fresh temporary folder, so the writer's
 * "~tmpim" image files can be listed and checked for removal. Local helpers read the
 * cross-reference table from startxref, pull one object's text out, and parse pdfinfo and pdftoppm
 * output. The qpdf, pdfinfo and pdftoppm tools give an outside reader's view of the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/IdentMaps.h"
#include "src/format/libPDF.h"

namespace fs = std::filesystem;

namespace {

// Packs red into the low byte, then green, then blue, the TColor layout the bitmap uses; e.g.
// Rgb(0x11, 0x22, 0x33) is 0x332211.
TColor Rgb(int R, int G, int B) { return R | (G << 8) | (B << 16); }

// Every test runs in a folder of its own, because the writer keeps its image
// files in the current folder.
class PrintPDFTest : public ::testing::Test {
 protected:
  // The old folder is saved first so TearDown can return to it before deleting the temporary one.
  void SetUp() override {
    FOldDir = fs::current_path();
    // mkdtemp replaces the six X's in place, so the pattern must be a writable buffer; a null
    // result stops the test before any chdir.
    std::string pattern = (fs::temp_directory_path() / "libpdfXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    fs::current_path(FDir);
  }
  void TearDown() override {
    // Leaves the folder before removing it, so the process never keeps a deleted folder as its
    // current path.
    fs::current_path(FOldDir);
    fs::remove_all(FDir);
  }

  // The names in the test folder, sorted.
  std::vector<std::string> FolderEntries() const {
    // Sorted so tests can compare against a fixed vector; "~" sorts after letters in ASCII, so
    // "mine.pdf" comes before "~tmpim1".
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Absolute path inside the test folder, the form TemporaryFiles() is compared against.
  std::string Path(const std::string& Name) const { return (FDir / Name).string(); }

  fs::path FOldDir;
  fs::path FDir;
};

// Each channel follows a different function of x and y, so swapped channels, shifted rows or
// flipped images change the samples; "& 255" keeps each value in one byte.
std::unique_ptr<TBitmap> PatternBitmap(int W, int H) {
  auto bmp = std::make_unique<TBitmap>(W, H, pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) bmp->SetPixel(x, y, Rgb((x * 7) & 255, (y * 13) & 255, (x + y) & 255));
  return bmp;
}

// Builds the bytes the image stream must hold: R, G, B per pixel, rows from the top, no row
// padding; a 100 x 50 bitmap gives 15000 bytes.
std::string Samples(TBitmap& Bmp) {
  std::string s;
  for (int y = 0; y < Bmp.Height(); ++y)
    for (int x = 0; x < Bmp.Width(); ++x) {
      TColor c = Bmp.Pixel(x, y);
      s += static_cast<char>(c & 255);
      s += static_cast<char>((c >> 8) & 255);
      s += static_cast<char>((c >> 16) & 255);
    }
  return s;
}

std::string ReadAll(const std::string& Name) {
  // Binary mode keeps every CR LF and sample byte unchanged.
  std::ifstream in(Name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The cross-reference table read the way a reader does: from startxref.
struct XrefCheck {
  // Entry count from the "0 N" subsection header, including the free object 0.
  int Size = 0;
  // Offsets[0] is 0 for the free entry.
  std::vector<long long> Offsets;  // object i at index i
};

XrefCheck CheckXref(const std::string& Doc) {
  XrefCheck r;
  // The last startxref is the one a reader uses; 11 below is the length of "startxref\r\n".
  size_t sx = Doc.rfind("startxref\r\n");
  EXPECT_NE(sx, std::string::npos);
  if (sx == std::string::npos) return r;
  // stoll stops at the first non-digit, so the next check confirms that only the number, CR LF and
  // %%EOF follow.
  long long xref = std::stoll(Doc.substr(sx + 11));
  EXPECT_EQ(Doc.substr(sx + 11), std::to_string(xref) + "\r\n%%EOF\r\n");
  // The offset must land exactly on "xref\r\n", 6 bytes long.
  EXPECT_EQ(Doc.compare(static_cast<size_t>(xref), 6, "xref\r\n"), 0) << "startxref points elsewhere";
  size_t pos = static_cast<size_t>(xref) + 6;
  size_t eol = Doc.find("\r\n", pos);
  std::string head = Doc.substr(pos, eol - pos);
  EXPECT_EQ(head.substr(0, 2), "0 ");
  r.Size = std::stoi(head.substr(2));
  pos = eol + 2;
  // Each entry is exactly 20 bytes, so entry i starts at pos + 20 * i.
  EXPECT_EQ(Doc.substr(pos, 20), "0000000000 65535 f\r\n");
  r.Offsets.push_back(0);
  for (int i = 1; i < r.Size; ++i) {
    std::string entry = Doc.substr(pos + 20 * static_cast<size_t>(i), 20);
    EXPECT_EQ(entry.substr(10), " 00000 n\r\n") << "entry " << i;
    long long off = std::stoll(entry.substr(0, 10));
    r.Offsets.push_back(off);
    // Every in-use offset must point at the start of its own object header, which proves the
    // offsets count bytes exactly.
    std::string head = std::to_string(i) + " 0 obj\r\n";
    EXPECT_EQ(Doc.compare(static_cast<size_t>(off), head.size(), head), 0)
        << "object " << i << " is not at " << off;
  }
  // The trailer must follow the last entry directly, so the table has exactly Size entries.
  EXPECT_EQ(Doc.compare(pos + 20 * static_cast<size_t>(r.Size), 8, "trailer\r"), 0);
  return r;
}

// The bytes of object N up to and excluding its "endobj".
std::string ObjectText(const std::string& Doc, int N) {
  // The leading line feed stops "1 0 obj" from matching inside "21 0 obj"; every object header
  // follows a CR LF.
  std::string head = "\n" + std::to_string(N) + " 0 obj\r\n";
  size_t at = Doc.find(head);
  if (at == std::string::npos) return {};
  at += head.size();
  // Without an "endobj", npos minus at is huge and substr returns the rest of the document.
  return Doc.substr(at, Doc.find("endobj\r\n", at) - at);
}

// The value of one "Name: value" line of pdfinfo's report.
std::string InfoField(const std::string& Info, const std::string& Name) {
  // "<missing>" differs from an empty value, so a field that is absent never passes as an empty
  // title.
  size_t at = Info.find(Name + ":");
  if (at == std::string::npos) return "<missing>";
  size_t start = Info.find_first_not_of(' ', at + Name.size() + 1);
  size_t end = Info.find('\n', at);
  // A value that is only spaces, or a line without a line feed (start or end npos), gives "".
  return start >= end ? "" : Info.substr(start, end - start);
}

// Output is discarded; the return is system()'s status, 0 when the tool ran and exited with 0.
int RunTool(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()); }

std::string RunOutput(const std::string& Command) {
  std::string out;
  // stderr is merged so failure messages appear in the test output.
  FILE* p = popen((Command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Base fonts in the order of /F1 to /F14, which the writer puts in objects 5 to 18.
const char* const kFonts[] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

}  // namespace

TEST_F(PrintPDFTest, DefaultsOfThePublishedProperties) {
  TPrintPDF pdf(nullptr);
  EXPECT_EQ(pdf.FileName(), "");
  EXPECT_EQ(pdf.TITLE(), "");
  EXPECT_EQ(pdf.PageNumber(), 1);
  EXPECT_EQ(pdf.PageWidth(), 612);
  EXPECT_EQ(pdf.PageHeight(), 792);
  EXPECT_EQ(pdf.PixelsPerInch(), 0);  // the screen's
  EXPECT_EQ(pdf.LineWidth(), 1);
  EXPECT_FALSE(pdf.Compress());
  EXPECT_EQ(pdf.Keywords(), "");
  EXPECT_EQ(pdf.Subject(), "");
  EXPECT_FALSE(pdf.Author().empty());
  EXPECT_EQ(pdf.Creator(), pdf.Author());
  EXPECT_EQ(pdf.Producer(), pdf.Author());
  ASSERT_NE(pdf.Font(), nullptr);
  // The default font is number 4 at size 12.
  EXPECT_EQ(pdf.Font()->Name(), 4);
  EXPECT_EQ(pdf.Font()->Size(), 12);
  TPDFFont other(7, 9);
  pdf.SetFont(&other);
  EXPECT_EQ(pdf.Font()->Name(), 7);
  EXPECT_EQ(pdf.Font()->Size(), 9);
  // SetFont takes over the given font's values but not the pointer, so the caller's font may go
  // out of scope.
  EXPECT_NE(pdf.Font(), &other);
}

// The whole text of a one-image page, line by line, up to the cross-reference
// table (whose numbers the next test checks against the file).
TEST_F(PrintPDFTest, OneImagePageIsWrittenLineByLine) {
  // Pinning the clock makes /CreationDate a fixed string, so the whole file can be compared byte
  // for byte.
  TTestClockGuard clock(EncodeDate(2026, 3, 4) + EncodeTime(9, 8, 7, 0));
  auto bmp = PatternBitmap(100, 50);
  std::string samples = Samples(*bmp);
  TPrintPDF pdf(nullptr);
  pdf.SetFileName("out.pdf");
  pdf.SetPageWidth(100);
  pdf.SetPageHeight(50);
  pdf.SetTITLE("Vouchers");
  pdf.SetAuthor("A");
  pdf.SetCreator("C");
  pdf.SetProducer("P");
  pdf.SetKeywords("K");
  pdf.SetSubject("S");
  pdf.BeginDoc();
  pdf.DrawImage(0, 0, bmp.get());
  pdf.EndDoc();

  // 100 x 50 pixels at the screen's 96 pixels per inch are 75 x 37.5 points.
  const std::string content = "q\r\n75 0 0 37.5 0 0 cm\r\n/Im1 Do\r\nQ\r\n";
  // Object layout for one image: 1 info, 2 page content, 3 its length, 4 outlines, 5 to 18 fonts,
  // 19 pages, 20 resources, 21 image, 22 page, 23 catalog; with the free object 0 that is 24
  // entries. Object 1 is at offset 10 because "%PDF-1.4\r\n" is 10 bytes.
  std::string expected =
      "%PDF-1.4\r\n"
      "1 0 obj\r\n<<\r\n/Producer (P)\r\n/Author (A)\r\n/CreationDate (D:20260304090807)\r\n"
      "/Creator (C)\r\n/Keywords (K)\r\n/Subject (S)\r\n/Title (Vouchers)\r\n/ModDate ()\r\n"
      ">>\r\nendobj\r\n"
      "2 0 obj\r\n<< /Length 3 0 R\r\n >>\r\nstream\r\n" + content + "endstream\r\nendobj\r\n"
      "3 0 obj\r\n" + std::to_string(content.size()) + "\r\nendobj\r\n"
      "4 0 obj\r\n<< /Type /Outlines\r\n/Count 0\r\n>>\r\nendobj\r\n";
  // k runs 1..14, giving font objects 5..18 named /F1../F14.
  for (int k = 1; k <= 14; ++k)
    expected += std::to_string(4 + k) + " 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/Name /F" +
                std::to_string(k) + "\r\n/BaseFont /" + kFonts[k - 1] +
                "\r\n/Encoding /WinAnsiEncoding\r\n>>\r\nendobj\r\n";
  expected += "19 0 obj\r\n<< /Type /Pages\r\n/Kids [\r\n22 0 R\r\n]\r\n/Count 1\r\n>>\r\nendobj\r\n";
  expected += "20 0 obj\r\n<< /ProcSet [ /PDF /Text /ImageC]\r\n/XObject << \r\n/Im1 21 0 R\r\n>>\r\n"
              "/Font << \r\n";
  for (int k = 1; k <= 14; ++k)
    expected += "/F" + std::to_string(k) + " " + std::to_string(4 + k) + " 0 R \r\n";
  expected += ">>\r\n>>\r\nendobj\r\n";
  // /Length 15000 is 100 * 50 * 3 sample bytes; a CR LF follows the samples before "endstream".
  expected +=
      "21 0 obj\r\n<< /Type /XObject\r\n/Subtype /Image\r\n/Width 100\r\n/Height 50\r\n"
      "/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n/Length 15000\r\n/Name /Im1\r\n>>\r\n"
      "stream\r\n" + samples + "\r\nendstream\r\nendobj\r\n";
  expected +=
      "22 0 obj\r\n<< /Type /Page\r\n/Parent 19 0 R\r\n/MediaBox [ 0 0 75 37.5]\r\n"
      "/Contents 2 0 R\r\n/Resources 20 0 R\r\n>>\r\nendobj\r\n"
      "23 0 obj\r\n<< /Type /Catalog\r\n/Pages 19 0 R\r\n/Outlines 4 0 R\r\n>>\r\nendobj\r\n"
      "xref\r\n0 24\r\n0000000000 65535 f\r\n0000000010 00000 n\r\n";

  std::string doc = ReadAll("out.pdf");
  // The saved file and the in-memory document must be the same bytes.
  EXPECT_EQ(doc, pdf.Document());
  // Checked first so the prefix comparison never reads past a short file.
  ASSERT_GE(doc.size(), expected.size());
  EXPECT_EQ(doc.substr(0, expected.size()), expected);
  // startxref must hold the byte offset at which "xref\r\n0 24" starts.
  EXPECT_EQ(doc.substr(doc.rfind("trailer\r\n")),
            "trailer\r\n<< /Size 24\r\n/Root 23 0 R\r\n/Info 1 0 R\r\n>>\r\nstartxref\r\n" +
                std::to_string(doc.find("xref\r\n0 24")) + "\r\n%%EOF\r\n");
  XrefCheck x = CheckXref(doc);
  EXPECT_EQ(x.Size, 24);
}

// Page, position and bitmap are pixels at one resolution; the file measures
// in points, so a page bitmap on a page of its own size covers it whole (an
// A4 page at 96 pixels per inch is 794 x 1123 pixels).
TEST_F(PrintPDFTest, ScaleAndPlacementOfTheImage) {
  struct Case {
    // Dpi 0 means the screen's 96 pixels per inch.
    int W, H, PageW, PageH, X, Y, Dpi;
    const char* Line;
    const char* MediaBox;
  } cases[] = {
      {794, 1123, 794, 1123, 0, 0, 0, "595.5 0 0 842.25 0 0 cm", "595.5 842.25"},
      {1654, 2339, 1654, 2339, 0, 0, 200, "595.44 0 0 842.04 0 0 cm", "595.44 842.04"},
      {100, 50, 100, 50, 0, 0, 96, "75 0 0 37.5 0 0 cm", "75 37.5"},
      {384, 510, 800, 800, 200, 120, 0, "288 0 0 382.5 150 127.5 cm", "600 600"},
      {7, 3, 612, 792, 0, 0, 72, "7 0 0 3 0 789 cm", "612 792"},
      {40, 40, 100, 100, -4, 80, 0, "30 0 0 30 -3 -15 cm", "75 75"},  // off the page: left and below
      {1, 1, 1, 1, 0, 0, 300, "0.24 0 0 0.24 0 0 cm", "0.24 0.24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    auto bmp = PatternBitmap(c.W, c.H);
    TPrintPDF pdf(nullptr);
    pdf.SetFileName("scale.pdf");
    pdf.SetPageWidth(c.PageW);
    pdf.SetPageHeight(c.PageH);
    pdf.SetPixelsPerInch(c.Dpi);
    pdf.BeginDoc();
    pdf.DrawImage(c.X, c.Y, bmp.get());
    pdf.EndDoc();
    // The whole content stream for one image; its byte count must be the value in object 3.
    std::string content = "q\r\n" + std::string(c.Line) + "\r\n/Im1 Do\r\nQ\r\n";
    EXPECT_EQ(ObjectText(pdf.Document(), 2),
              "<< /Length 3 0 R\r\n >>\r\nstream\r\n" + content + "endstream\r\n");
    EXPECT_EQ(ObjectText(pdf.Document(), 3), std::to_string(content.size()) + "\r\n");
    EXPECT_NE(pdf.Document().find("/MediaBox [ 0 0 " + std::string(c.MediaBox) + "]\r\n"), std::string::npos);
  }
}

// Bitmap rows are padded to four bytes; the image samples are not.
TEST_F(PrintPDFTest, SamplesAreUnpaddedRgbRowsFromTheTop) {
  // None of these widths is a multiple of four, so 3 * w is never a multiple of four and every row
  // carries padding.
  for (int w : {1, 2, 3, 5, 6, 7}) {
    SCOPED_TRACE(w);
    const int h = 3;
    auto bmp = PatternBitmap(w, h);
    // Distinct first and last pixels show that samples start at the top-left and end at the
    // bottom-right without trailing padding.
    bmp->SetPixel(0, 0, Rgb(0x11, 0x22, 0x33));
    bmp->SetPixel(w - 1, h - 1, Rgb(0xAA, 0xBB, 0xCC));
    // Confirms the bitmap really pads its rows, so this test can catch padding leaking into the
    // samples.
    ASSERT_TRUE(w * 3 % 4 == 0 || bmp->BytesPerScanLine() > w * 3);
    TPrintPDF pdf(nullptr);
    pdf.SetFileName("odd.pdf");
    pdf.BeginDoc();
    pdf.DrawImage(0, 0, bmp.get());
    pdf.EndDoc();
    const std::string& doc = pdf.Document();
    // With a single image, object 21 is the image XObject.
    std::string image = ObjectText(doc, 21);
    const size_t n = static_cast<size_t>(w) * 3 * h;
    EXPECT_NE(image.find("/Width " + std::to_string(w) + "\r\n/Height 3\r\n"), std::string::npos);
    EXPECT_NE(image.find("/Length " + std::to_string(n) + "\r\n"), std::string::npos);
    size_t start = image.find(">>\r\nstream\r\n");
    ASSERT_NE(start, std::string::npos);
    // 12 is the length of ">>\r\nstream\r\n".
    std::string stream = image.substr(start + 12);
    ASSERT_EQ(stream.size(), n + 2 + 11);  // samples, CR LF, "endstream" CR LF
    EXPECT_EQ(stream.substr(n), "\r\nendstream\r\n");
    EXPECT_EQ(stream.substr(0, n), Samples(*bmp));
    EXPECT_EQ(stream.substr(0, 3), "\x11\x22\x33");
    EXPECT_EQ(stream.substr(n - 3, 3), "\xAA\xBB\xCC");
    CheckXref(doc);
  }
}

TEST_F(PrintPDFTest, BitmapIsSwitchedTo24Bits) {
  // A 16-bit bitmap; DrawImage must read 24-bit samples from it.
  auto bmp = std::make_unique<TBitmap>(4, 2, pf16bit);
  bmp->Canvas()->Brush()->SetColor(Rgb(255, 0, 0));
  bmp->Canvas()->FillRect(TRect{0, 0, 4, 2});
  TPrintPDF pdf(nullptr);
  pdf.SetFileName("f.pdf");
  pdf.BeginDoc();
  pdf.DrawImage(0, 0, bmp.get());
  pdf.EndDoc();
  // DrawImage converts the caller's bitmap in place, so its format after the call is pf24bit.
  EXPECT_EQ(bmp->PixelFormat(), pf24bit);
  std::string image = ObjectText(pdf.Document(), 21);
  // A 16-bit red is as red as five bits allow; green and blue stay empty.
  std::string samples = Samples(*bmp);
  // 4 x 2 pixels, 3 bytes each.
  ASSERT_EQ(samples.size(), 24u);
  for (size_t i = 0; i < samples.size(); i += 3) {
    EXPECT_GE(static_cast<unsigned char>(samples[i]), 0xF0);
    EXPECT_EQ(samples.substr(i + 1, 2), std::string(2, '\0'));
  }
  EXPECT_NE(image.find("/Length 24\r\n"), std::string::npos);
  EXPECT_NE(image.find("stream\r\n" + samples + "\r\nendstream"), std::string::npos);
}

// A second image shifts everything after object 20: images are 21 and 22, the page 23, the catalog
// 24, so the table has 25 entries.
TEST_F(PrintPDFTest, SeveralImagesNumberTheObjectsAfterTheResources) {
  auto a = PatternBitmap(3, 2);
  auto b = PatternBitmap(2, 3);
  TPrintPDF pdf(nullptr);
  pdf.SetFileName("two.pdf");
  pdf.SetPageWidth(96);
  pdf.SetPageHeight(102);
  pdf.BeginDoc();
  pdf.DrawImage(0, 0, a.get());
  pdf.DrawImage(5, 6, b.get());
  // Each DrawImage leaves one temporary sample file until EndDoc.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"~tmpim1", "~tmpim2"}));
  pdf.EndDoc();
  const std::string& doc = pdf.Document();
  XrefCheck x = CheckXref(doc);
  EXPECT_EQ(x.Size, 25);
  // The 96 x 102 px page is 72 x 76.5 points. Image a, 3 x 2 px, is 2.25 x 1.5 and sits at y 76.5
  // - 1.5 = 75. Image b at (5, 6) is 1.5 x 2.25 at x 3.75 and y 76.5 - 4.5 - 2.25 = 69.75.
  EXPECT_EQ(ObjectText(doc, 2),
            "<< /Length 3 0 R\r\n >>\r\nstream\r\n"
            "q\r\n2.25 0 0 1.5 0 75 cm\r\n/Im1 Do\r\nQ\r\n"
            "q\r\n1.5 0 0 2.25 3.75 69.75 cm\r\n/Im2 Do\r\nQ\r\n"
            "endstream\r\n");
  EXPECT_NE(ObjectText(doc, 20).find("/XObject << \r\n/Im1 21 0 R\r\n/Im2 22 0 R\r\n>>\r\n"),
            std::string::npos);
  EXPECT_NE(ObjectText(doc, 21).find("/Width 3\r\n/Height 2\r\n"), std::string::npos);
  EXPECT_NE(ObjectText(doc, 22).find("/Width 2\r\n/Height 3\r\n"), std::string::npos);
  EXPECT_NE(ObjectText(doc, 22).find("/Name /Im2\r\n"), std::string::npos);
  EXPECT_NE(ObjectText(doc, 19).find("/Kids [\r\n23 0 R\r\n]"), std::string::npos);
  EXPECT_NE(ObjectText(doc, 23).find("<< /Type /Page\r\n"), std::string::npos);
  EXPECT_NE(ObjectText(doc, 24).find("<< /Type /Catalog\r\n"), std::string::npos);
  EXPECT_NE(doc.find("/Root 24 0 R\r\n"), std::string::npos);
  // After EndDoc the temporary files are gone and only the PDF remains.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"two.pdf"});
  EXPECT_EQ(RunTool("qpdf --check two.pdf"), 0);
}

TEST_F(PrintPDFTest, TemporaryFilesGoWhenSavingFails) {
  auto bmp = PatternBitmap(4, 4);
  TPrintPDF pdf(nullptr);
  // A folder that does not exist makes creating the output file fail.
  pdf.SetFileName(Path("missing/folder/out.pdf"));
  pdf.BeginDoc();
  pdf.DrawImage(0, 0, bmp.get());
  pdf.DrawImage(1, 1, bmp.get());
  // The writer still removes its temporary files when EndDoc throws.
  EXPECT_THROW(pdf.EndDoc(), EFCreateError);
  EXPECT_TRUE(FolderEntries().empty());
  // The document still came together; only saving failed.
  EXPECT_EQ(CheckXref(pdf.Document()).Size, 25);
}

TEST_F(PrintPDFTest, TemporaryFilesGoWithAnUnfinishedDocument) {
  auto bmp = PatternBitmap(4, 4);
  {
    // The inner scope ends the writer's life while its images are still pending, to check what
    // destruction cleans up.
    TPrintPDF pdf(nullptr);
    pdf.SetFileName("a.pdf");
    pdf.BeginDoc();
    pdf.DrawImage(0, 0, bmp.get());
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"~tmpim1"});
    // Starting again forgets the first image and its file.
    pdf.BeginDoc();
    EXPECT_TRUE(FolderEntries().empty());
    pdf.DrawImage(0, 0, bmp.get());
    pdf.DrawImage(0, 0, bmp.get());
    // After the restart the two images have their own files again.
    EXPECT_EQ(FolderEntries().size(), 2u);
  }
  // Destroying a writer mid-document removes its remaining temporary files.
  EXPECT_TRUE(FolderEntries().empty());
}

// Another writer working in the same folder keeps its image file.
TEST_F(PrintPDFTest, ImageFileOfAnotherWriterIsLeftAlone) {
  {
    // A file already named like the writer's first temporary file, which the writer must not
    // overwrite or delete.
    std::ofstream other("~tmpim1", std::ios::binary);
    other << "someone else's samples";
  }
  auto bmp = PatternBitmap(5, 2);
  TPrintPDF pdf(nullptr);
  pdf.SetFileName("mine.pdf");
  pdf.BeginDoc();
  pdf.DrawImage(0, 0, bmp.get());
  ASSERT_EQ(pdf.TemporaryFiles().size(), 1u);
  // TemporaryFiles() holds full paths; the writer picked a different name for its own file.
  EXPECT_NE(pdf.TemporaryFiles()[0], Path("~tmpim1"));
  pdf.EndDoc();
  EXPECT_EQ(ReadAll("~tmpim1"), "someone else's samples");
  // The other writer's file stays next to the new PDF.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"mine.pdf", "~tmpim1"}));
  std::string image = ObjectText(pdf.Document(), 21);
  EXPECT_NE(image.find("stream\r\n" + Samples(*bmp) + "\r\nendstream"), std::string::npos);
}

TEST_F(PrintPDFTest, ImageFileThatVanishedFailsTheDocument) {
  auto bmp = PatternBitmap(2, 2);
  TPrintPDF pdf(nullptr);
  pdf.SetFileName("gone.pdf");
  pdf.BeginDoc();
  pdf.DrawImage(0, 0, bmp.get());
  // Deleting the sample file behind the writer's back makes EndDoc unable to read it.
  ASSERT_TRUE(DeleteFile(pdf.TemporaryFiles()[0]));
  EXPECT_THROW(pdf.EndDoc(), EFOpenError);
  // Neither temporary files nor a partial PDF are left behind.
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(PrintPDFTest, MisuseIsRefused) {
  auto bmp = PatternBitmap(2, 2);
  TBitmap empty;
  TPrintPDF pdf(nullptr);
  pdf.SetFileName("x.pdf");
  // Drawing or ending before BeginDoc is refused.
  EXPECT_THROW(pdf.DrawImage(0, 0, bmp.get()), EPrintPDFError);
  EXPECT_THROW(pdf.EndDoc(), EPrintPDFError);
  pdf.BeginDoc();
  // A null bitmap or an empty bitmap is refused inside a document.
  EXPECT_THROW(pdf.DrawImage(0, 0, nullptr), EPrintPDFError);
  EXPECT_THROW(pdf.DrawImage(0, 0, &empty), EPrintPDFError);
  pdf.EndDoc();
  // Once EndDoc has run, the document is closed to both calls.
  EXPECT_THROW(pdf.EndDoc(), EPrintPDFError);
  EXPECT_THROW(pdf.DrawImage(0, 0, bmp.get()), EPrintPDFError);
  // Refused calls leave no temporary files; only the one finished PDF exists.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"x.pdf"});
}

// Readers accept the files: with and without an image, and with texts that
// hold the characters a literal string must escape.
TEST_F(PrintPDFTest, ReadersAcceptTheFile) {
  struct Case {
    const char* Title;
    int Images;
  } cases[] = {{"Plain", 1}, {"Voucher (copy) 1\\2", 1}, {"Empty page", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title);
    auto bmp = PatternBitmap(40, 30);
    TPrintPDF pdf(nullptr);
    pdf.SetFileName("r.pdf");
    pdf.SetTITLE(c.Title);
    pdf.SetPageWidth(300);
    pdf.SetPageHeight(200);
    pdf.BeginDoc();
    for (int i = 0; i < c.Images; ++i) pdf.DrawImage(10, 10, bmp.get());
    pdf.EndDoc();
    // qpdf's messages are only collected when the check fails.
    EXPECT_EQ(RunTool("qpdf --check r.pdf"), 0) << RunOutput("qpdf --check r.pdf");
    std::string info = RunOutput("pdfinfo r.pdf");
    EXPECT_EQ(InfoField(info, "Title"), c.Title) << info;
    EXPECT_EQ(InfoField(info, "Pages"), "1") << info;
    EXPECT_EQ(InfoField(info, "Page size"), "225 x 150 pts") << info;  // 300 x 200 pixels at 96
    EXPECT_EQ(InfoField(info, "PDF version"), "1.4") << info;
    EXPECT_EQ(info.find("Syntax Error"), std::string::npos) << info;
  }
}

// The single page pdftoppm rendered into the test folder under Prefix.
struct Rendered {
  // PPM magic; "P6" is binary RGB.
  std::string Magic;
  int Width = 0;
  int Height = 0;
  std::string Bytes;
  // Byte offset of the first pixel, just after the header.
  size_t Base = 0;
  TColor Pixel(int X, int Y) const {
    // Three bytes per pixel, rows stored top to bottom.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Bytes.data()) + Base + 3 * (Y * Width + X);
    return Rgb(p[0], p[1], p[2]);
  }
};

// Looks for the output file by prefix and ".ppm" suffix rather than building its name; anything
// but exactly one match returns an empty result, which the magic check then rejects.
Rendered RenderedPage(const std::vector<std::string>& Names, const std::string& Prefix) {
  Rendered r;
  std::vector<std::string> pages;
  for (const auto& name : Names)
    if (name.rfind(Prefix, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".ppm") pages.push_back(name);
  if (pages.size() != 1) return r;
  r.Bytes = ReadAll(pages[0]);
  std::istringstream in(r.Bytes);
  int maxv = 0;
  in >> r.Magic >> r.Width >> r.Height >> maxv;
  // Skips the single whitespace byte that ends the header, so Base points at the first sample.
  in.get();
  r.Base = static_cast<size_t>(in.tellg());
  return r;
}

// Rendered at 72 dpi one point is one pixel: the image's quadrants must
// show their colours where the placement puts them, white around it.
TEST_F(PrintPDFTest, RenderedImageShowsItsColoursInPlace) {
  // At 144 pixels per inch a 400 x 400 page is 200 x 200 points and a
  // 200 x 200 bitmap at (100, 60) covers 100 x 100 points at (50, 30).
  TBitmap bmp(200, 200, pf24bit);
  // Quadrants in order top-left, top-right, bottom-left, bottom-right.
  const TColor colours[4] = {Rgb(255, 0, 0), Rgb(0, 160, 0), Rgb(0, 0, 255), Rgb(250, 200, 0)};
  for (int q = 0; q < 4; ++q) {
    bmp.Canvas()->Brush()->SetColor(colours[q]);
    int x = (q % 2) * 100, y = (q / 2) * 100;
    bmp.Canvas()->FillRect(TRect{x, y, x + 100, y + 100});
  }
  TPrintPDF pdf(nullptr);
  pdf.SetFileName("render.pdf");
  pdf.SetPixelsPerInch(144);
  pdf.SetPageWidth(400);
  pdf.SetPageHeight(400);
  pdf.BeginDoc();
  pdf.DrawImage(100, 60, &bmp);
  pdf.EndDoc();
  // At 72 dpi the 200 x 200 point page renders as 200 x 200 pixels.
  ASSERT_EQ(RunTool("pdftoppm -r 72 render.pdf page"), 0);
  const Rendered page = RenderedPage(FolderEntries(), "page");
  ASSERT_EQ(page.Magic, "P6");
  ASSERT_EQ(page.Width, 200);
  ASSERT_EQ(page.Height, 200);
  auto pixel = [&](int x, int y) { return page.Pixel(x, y); };
  // The image spans x 50..150 and, from the top, y 30..130.
  struct Probe {
    int X, Y;
    TColor Expected;
  } probes[] = {{75, 55, colours[0]},      {125, 55, colours[1]},     {75, 105, colours[2]},
                {125, 105, colours[3]},    {52, 32, colours[0]},      {147, 127, colours[3]},
                {47, 80, Rgb(255, 255, 255)}, {153, 80, Rgb(255, 255, 255)},
                {100, 27, Rgb(255, 255, 255)}, {100, 133, Rgb(255, 255, 255)}};
  // The renderer's colour handling may move a channel by a few steps.
  auto near = [](TColor A, TColor B) {
    // Each channel may differ by at most 8 steps.
    for (int shift : {0, 8, 16})
      if (std::abs(((A >> shift) & 255) - ((B >> shift) & 255)) > 8) return false;
    return true;
  };
  for (const Probe& p : probes)
    EXPECT_PRED2(near, pixel(p.X, p.Y), p.Expected) << "at " << p.X << "," << p.Y;
}

// A whole A4 page picture (794 x 1123 pixels at 96 per inch) comes out as an
// A4 page showing all of it: the band at the bottom edge is not cut off.
TEST_F(PrintPDFTest, PagePictureFillsItsPaperSize) {
  TBitmap page(794, 1123, pf24bit);
  // A 12-pixel blue band at the top and a red band at the bottom mark both edges.
  page.Canvas()->Brush()->SetColor(Rgb(0, 0, 255));
  page.Canvas()->FillRect(TRect{0, 0, 794, 12});
  page.Canvas()->Brush()->SetColor(Rgb(255, 0, 0));
  page.Canvas()->FillRect(TRect{0, 1111, 794, 1123});
  TPrintPDF pdf(nullptr);
  pdf.SetFileName("a4.pdf");
  pdf.SetPageWidth(page.Width());
  pdf.SetPageHeight(page.Height());
  pdf.BeginDoc();
  pdf.DrawImage(0, 0, &page);
  pdf.EndDoc();
  // 794 x 0.75 = 595.5 and 1123 x 0.75 = 842.25 points.
  EXPECT_EQ(InfoField(RunOutput("pdfinfo a4.pdf"), "Page size"), "595.5 x 842.25 pts (A4)");

  // At 96 dpi the render returns to the bitmap's own 794 x 1123 pixels.
  ASSERT_EQ(RunTool("pdftoppm -r 96 a4.pdf a4"), 0);
  const Rendered shown = RenderedPage(FolderEntries(), "a4");
  ASSERT_EQ(shown.Width, 794);
  ASSERT_EQ(shown.Height, 1123);
  auto pixel = [&](int x, int y) { return shown.Pixel(x, y); };
  // Left edge, middle and right edge, each checked in the top band, the middle and the bottom
  // band.
  for (int x : {2, 400, 791}) {
    EXPECT_EQ(pixel(x, 4), Rgb(0, 0, 255)) << x;
    EXPECT_EQ(pixel(x, 560), Rgb(255, 255, 255)) << x;
    EXPECT_EQ(pixel(x, 1118), Rgb(255, 0, 0)) << x;
  }
}
