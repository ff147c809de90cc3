// Page outputs: the registry by name and picture kind, the one loop over
// ranges, copies and collation, picture files read back by their own
// decoders, the slot of the vector PDF, and what `lp` is told about the
// paper.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/qr/BackgroundPageOutput.h"
#include "platform/qr/PageOutput.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/PrintBackend.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"

namespace fs = std::filesystem;

namespace {

// 2540 page units make one inch.
constexpr TPageUnit Inch = 2540;

// Pages of 2 x 1 inches: page n has a red square n quarter-inches in.
void FillStore(TPageStore& Store, int Pages) {
  int16_t red = Store.Resources().AddBrush({clRed, bsSolid});
  Store.BeginGeneration();
  for (int n = 1; n <= Pages; ++n) {
    auto page = std::make_unique<TPageMetafile>(2 * Inch, Inch);
    // The square's left edge is n quarter inches, n * 635 units: page 2 starts at 1270, which is
    // 24 pixels at 48 dpi, and the square is a quarter inch wide and tall.
    page->AddRectangle({n * Inch / 4, Inch / 4, n * Inch / 4 + Inch / 4, Inch / 2}, -1, red);
    Store.AddPage(std::move(page));
  }
  Store.EndGeneration();
}

class TempFolder {
 public:
  TempFolder() {
    // The name joins the process id and the test name, so runs side by side never share a folder;
    // anything left from before is removed first.
    Path = fs::temp_directory_path() / ("kw_output_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TempFolder() { fs::remove_all(Path); }
  fs::path Path;
};

// The file printer "PDF" alone, writing into Folder, while it lives.
struct TPdfPrinterOnly {
  // Only the printer PDF is configured, writing into Folder; the destructor restores the
  // configuration so that later tests see the default one.
  explicit TPdfPrinterOnly(const fs::path& Folder) {
    TPrinterConfig config;
    config.Printers = {{"PDF", ""}};
    config.OutputFolder = Folder.string();
    SetPrinterConfig(config);
  }
  ~TPdfPrinterOnly() { ResetPrinterConfig(); }
};

// Writes down which pages came, in order.
class TPageListOutput : public TPageOutput {
 public:
  TPageListOutput(const TPageStore& Store, bool Copies) : FStore(Store), FCopies(Copies) {}
  // MakesCopies tells OutputPages whether the output repeats the pages itself, in which case each
  // page is handed over once.
  bool MakesCopies() const override { return FCopies; }
  void Begin(int Pages) override { Announced = Pages; }
  void Page(const TPageMetafile& Page, const TPageResources&) override {
    // The page is named by its number in the store, found by comparing each stored page's address
    // with the one handed over.
    for (int n = 1; n <= FStore.PageCount(); ++n)
      if (FStore.Page(n).get() == &Page) Pages.push_back(n);
  }
  void Finish() override { Finished = true; }
  std::vector<int> Pages;
  int Announced = 0;
  bool Finished = false;

 private:
  const TPageStore& FStore;
  bool FCopies;
};

// Selections are {from, to, copies, collate}: from 0 means the first page and to 0 the last; a to
// past the end stops at page 4, and a from of -1 starts at 1. Collated copies repeat the range
// (2,3,2,3), uncollated ones repeat each page (2,2,3,3), and OutputPages answers the pages of one
// copy.
TEST(PageOutputs, OneLoopOwnsRangesCopiesAndCollation) {
  TPageStore store;
  FillStore(store, 4);
  struct TCase {
    TPageSelection Selection;
    bool OutputMakesCopies;
    std::vector<int> Pages;
    int PerCopy;
  } cases[] = {
      {{0, 0, 1, true}, false, {1, 2, 3, 4}, 4},
      {{2, 3, 2, true}, false, {2, 3, 2, 3}, 2},
      {{2, 3, 2, false}, false, {2, 2, 3, 3}, 2},
      {{3, 0, 1, true}, false, {3, 4}, 2},
      {{0, 9, 1, true}, false, {1, 2, 3, 4}, 4},
      {{-1, 2, 1, true}, false, {1, 2}, 2},
      {{1, 2, 3, false}, true, {1, 2}, 2},  // a print queue makes the copies
  };
  for (const TCase& c : cases) {
    TPageListOutput out(store, c.OutputMakesCopies);
    EXPECT_EQ(OutputPages(store, c.Selection, out), c.PerCopy);
    EXPECT_EQ(out.Pages, c.Pages) << c.Selection.FromPage << ".." << c.Selection.ToPage;
    // Begin is told the pages of all copies together, for example 4 for two copies of pages 2 and
    // 3.
    EXPECT_EQ(out.Announced, static_cast<int>(c.Pages.size()));
    EXPECT_TRUE(out.Finished);
  }
  // A range past the last page or running backwards throws EPageOutput; no page is handed over and
  // Finish is never called.
  for (TPageSelection none : {TPageSelection{5, 6}, TPageSelection{3, 2}}) {
    TPageListOutput out(store, false);
    EXPECT_THROW(OutputPages(store, none, out), EPageOutput);
    EXPECT_TRUE(out.Pages.empty());
    EXPECT_FALSE(out.Finished);
  }
}

TEST(PageOutputs, PictureKindsAndNamesAreRegistered) {
  struct TCase {
    int Kind;
    const char* Name;
    const char* Extension;
  } cases[] = {{pkBMP, "BMP", ".bmp"}, {pkJPG, "JPG", ".jpg"}, {pkGIF, "GIF", ".gif"}};
  for (const TCase& c : cases) {
    const TPageOutputClass* k = FindPictureKind(c.Kind);
    ASSERT_NE(k, nullptr) << c.Kind;
    EXPECT_EQ(k->Name, c.Name);
    EXPECT_EQ(k->Extension, c.Extension);
    EXPECT_EQ(FindPageOutput(c.Name), k);
  }
  // PNG is registered by name but carries no picture kind number, and kind 7 has no registration.
  EXPECT_EQ(FindPageOutput("PNG")->PictureKind, -1);
  ASSERT_NE(FindPageOutput("Printer"), nullptr);
  EXPECT_EQ(FindPictureKind(7), nullptr);
  // The PDF printer writes the vector PDF, registered with the platform.
  EXPECT_EQ(&PdfDocumentOutput(), FindPageOutput("Vector PDF"));
  try {
    CreatePageOutput("TIFF", {});
    ADD_FAILURE() << "an unknown output was made";
  } catch (const EPageOutput& e) {
    EXPECT_EQ(e.Message, "There is no page output \"TIFF\".");
  }
}

// A picture file decoded by its format's own library.
struct TDecoded {
  // Rgb holds three bytes a pixel, row by row; At packs one pixel as 0xRRGGBB so that it compares
  // directly with hex colours.
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  uint32_t At(int X, int Y) const {
    const uint8_t* p = Rgb.data() + (static_cast<size_t>(Y) * Width + X) * 3;
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

struct TJpegError {
  // The jpeg error manager is the first member, so the err pointer libjpeg hands back can be cast
  // to the whole struct to reach Jump.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

TDecoded DecodeJpeg(const fs::path& File) {
  TDecoded d;
  FILE* f = std::fopen(File.c_str(), "rb");
  if (!f) return d;
  jpeg_decompress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.Manager);
  // libjpeg's default error_exit ends the process; this one jumps back to the setjmp below
  // instead.
  error.Manager.error_exit = [](j_common_ptr I) { std::longjmp(reinterpret_cast<TJpegError*>(I->err)->Jump, 1); };
  // setjmp answers 0 on the direct call and 1 after a decoding error; the decoder is then
  // destroyed, the file closed and an empty picture returned.
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  // Asking for RGB after the header is read makes the decoder convert whatever colour space the
  // file holds.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  d.Width = static_cast<int>(info.output_width);
  d.Height = static_cast<int>(info.output_height);
  d.Rgb.resize(static_cast<size_t>(d.Width) * d.Height * 3);
  while (info.output_scanline < info.output_height) {
    // Each scanline goes straight into its own row of Rgb, at output_scanline * Width * 3 bytes.
    JSAMPROW row = d.Rgb.data() + static_cast<size_t>(info.output_scanline) * d.Width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return d;
}

TDecoded DecodePng(const fs::path& File) {
  TDecoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, File.c_str())) return d;
  // The format is set after begin-read so that libpng converts to 8-bit RGB, and PNG_IMAGE_SIZE
  // then sizes the buffer for that format.
  image.format = PNG_FORMAT_RGB;
  d.Width = static_cast<int>(image.width);
  d.Height = static_cast<int>(image.height);
  d.Rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.Rgb.data(), 0, nullptr)) return {};
  return d;
}

TDecoded DecodeGif(const fs::path& File) {
  TDecoded d;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(File.c_str(), &error);
  if (!gif) return d;
  // Only a file read whole with exactly one image is decoded; otherwise the result stays 0 by 0,
  // which fails the callers' size checks.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
    const SavedImage& image = gif->SavedImages[0];
    // A frame's own colour map wins over the global one.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    d.Width = image.ImageDesc.Width;
    d.Height = image.ImageDesc.Height;
    for (int i = 0; i < d.Width * d.Height; ++i) {
      const GifColorType& c = map->Colors[image.RasterBits[i]];
      d.Rgb.insert(d.Rgb.end(), {c.Red, c.Green, c.Blue});
    }
  }
  DGifCloseFile(gif, &error);
  return d;
}

bool Near(uint32_t A, uint32_t B, int Tolerance) {
  // Each of the three low bytes may differ by at most Tolerance, which lets JPEG's lossy colours
  // pass with 24.
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((A >> shift) & 0xFF) - static_cast<int>((B >> shift) & 0xFF)) > Tolerance)
      return false;
  return true;
}

TEST(PageOutputs, PicturePagesAreNumberedFilesTheirDecodersRead) {
  TempFolder work;
  TPageStore store;
  FillStore(store, 3);
  struct TCase {
    const char* Output;
    const char* Extension;
    int Tolerance;  // JPEG is lossy
  } cases[] = {{"BMP", ".bmp", 0}, {"PNG", ".png", 0}, {"JPG", ".jpg", 24}, {"GIF", ".gif", 0}};
  for (const TCase& c : cases) {
    TPageOutputJob job;
    // The name given is a pattern: with two pages the files are Page1 and Page2 with the
    // extension, and no Page3 is made.
    job.FileName = (work.Path / (std::string("Page") + c.Extension)).string();
    // At 48 dpi the 2 by 1 inch page is 96 by 48 pixels.
    job.Dpi = 48;
    auto out = CreatePageOutput(c.Output, job);
    TPageSelection two{2, 3};
    EXPECT_EQ(OutputPages(store, two, *out), 2);
    for (int i : {1, 2}) {
      fs::path file = work.Path / ("Page" + std::to_string(i) + c.Extension);
      ASSERT_TRUE(fs::exists(file)) << file;
      TDecoded d;
      if (std::string(c.Extension) == ".jpg") {
        d = DecodeJpeg(file);
      } else if (std::string(c.Extension) == ".gif") {
        d = DecodeGif(file);
      } else if (std::string(c.Extension) == ".png") {
        d = DecodePng(file);
      } else {
        TBitmap b;
        // BMP files are read back with TBitmap, whose pixel value keeps red in the low byte; it is
        // stored first to match the decoders' order.
        b.LoadFromFile(file.string());
        d.Width = b.Width(), d.Height = b.Height();
        for (int y = 0; y < d.Height; ++y)
          for (int x = 0; x < d.Width; ++x) {
            auto v = static_cast<uint32_t>(b.Pixel(x, y));
            d.Rgb.insert(d.Rgb.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
          }
      }
      ASSERT_EQ(d.Width, 96) << file;
      ASSERT_EQ(d.Height, 48) << file;
      // Page 2 (file 1) has its square 24 pixels in, page 3 (file 2) 36.
      int square = (i + 1) * 12 + 6;
      EXPECT_TRUE(Near(d.At(square, 18), 0xFF0000, c.Tolerance)) << file;
      EXPECT_TRUE(Near(d.At(square, 40), 0xFFFFFF, c.Tolerance)) << file;
    }
    EXPECT_FALSE(fs::exists(work.Path / (std::string("Page3") + c.Extension)));
  }
  // One page: the name as given.
  TPageOutputJob job;
  job.FileName = (work.Path / "Single.png").string();
  job.Dpi = 24;
  auto out = CreatePageOutput("PNG", job);
  OutputPages(store, {1, 1}, *out);
  EXPECT_TRUE(fs::exists(work.Path / "Single.png"));
  // Result answers the path of the file written.
  EXPECT_EQ(out->Result(), job.FileName);
}

TEST(PageOutputs, GifPalettesOfManyColoursStayClose) {
  // More colours than a GIF palette holds: a gradient is quantised.
  TempFolder work;
  TBitmap b(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) b.SetPixel(x, y, TColor(x * 4 | (y * 4) << 8 | ((x + y) * 2) << 16));
  fs::path file = work.Path / "gradient.gif";
  FindPictureKind(pkGIF)->SavePicture(b, file.string());
  TDecoded d = DecodeGif(file);
  ASSERT_EQ(d.Width, 64);
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {31, 17}}) {
    auto v = static_cast<uint32_t>(b.Pixel(x, y));
    // TColor keeps red in the low byte; this swaps it to 0xRRGGBB to match At, and each channel
    // may be up to 32 off after quantising.
    uint32_t rgb = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    EXPECT_TRUE(Near(d.At(x, y), rgb, 32)) << x << "," << y << std::hex << " " << d.At(x, y) << " " << rgb;
  }
}

// What a registered vector PDF would be: here a document that writes down
// the pages it was given, so the test sees which output the printer chose.
class TListingDocument : public TPageOutput {
 public:
  explicit TListingDocument(const AnsiString& FileName) : FFile(FileName) {}
  // Each page adds its width as a line, and Finish writes them all to the file named in the job.
  void Page(const TPageMetafile& Page, const TPageResources&) override { FText += std::to_string(Page.Width()) + "\n"; }
  void Finish() override { std::ofstream(FFile) << FText; }

 private:
  AnsiString FFile;
  std::string FText;
};

// Registering an output under Vector PDF makes the PDF printer use it; with Copies 2 and 2 pages
// the document gets four pages, each 5080 units wide, and is named after the title in the
// configured folder.
TEST(PageOutputs, ThePdfPrinterWritesTheVectorPdfOnceOneIsRegistered) {
  TempFolder work;
  TPdfPrinterOnly printers(work.Path);
  TPageStore store;
  FillStore(store, 2);
  TPageOutputClass vector;
  vector.Name = "Vector PDF";
  vector.Extension = ".pdf";
  vector.Create = [](const TPageOutputJob& Job) { return std::make_unique<TListingDocument>(Job.FileName); };
  RegisterPageOutput(vector);
  EXPECT_EQ(&PdfDocumentOutput(), FindPageOutput("Vector PDF"));
  TPrintJobSettings settings;
  settings.Title = "Vouchers";
  settings.Copies = 2;
  TPrintJobResult result = PrintPageStoreEx(store, settings);
  UnregisterPageOutput("Vector PDF");
  EXPECT_EQ(result.FileName, (work.Path / "Vouchers.pdf").string());
  std::ifstream in(result.FileName);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "5080\n5080\n5080\n5080\n");
  // Once unregistered, the PDF printer falls back to the raster PDF.
  EXPECT_EQ(&PdfDocumentOutput(), FindPageOutput("Raster PDF"));
}

TEST(PageOutputs, ThePrinterIsAnOutputLikeTheOthers) {
  TempFolder work;
  TPdfPrinterOnly printers(work.Path / "default");
  TPageStore store;
  FillStore(store, 3);
  TPageOutputJob job;
  job.Title = "Run";
  job.Printer = "PDF";
  // The job's folder wins over the configured printer folder, so the file lands in work, not in
  // work/default.
  job.OutputFolder = work.Path.string();
  job.Dpi = 20;
  auto out = CreatePageOutput("Printer", job);
  // Pages 2 to 3 in two collated copies give 2 pages per copy and 4 in the PDF, as counted by the
  // pdfinfo tool.
  EXPECT_EQ(OutputPages(store, {2, 0, 2, true}, *out), 2);
  EXPECT_EQ(out->Result(), (work.Path / "Run.pdf").string());
  FILE* p = popen(("pdfinfo '" + (work.Path / "Run.pdf").string() + "' 2>&1").c_str(), "r");
  std::string info;
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) info.append(buf, n);
  if (p) pclose(p);
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  // An unknown printer name is refused as soon as the printer output is created.
  job.Printer = "Office";
  EXPECT_THROW(CreatePageOutput("Printer", job), EPrinter);
}

TEST(PageOutputs, LpIsToldThePaperAndHowThePageLiesOnIt) {
  struct TCase {
    TPageUnit Width, Height;
    int Copies;
    bool Collate;
    AnsiString Title;
    std::vector<std::string> Expected;
  } cases[] = {
      // The A5 landscape voucher (half an A4 sheet) on A5 paper, across it.
      {21000, 14850, 1, true, "Voucher",
       {"-d", "q", "-n", "1", "-o", "collate=true", "-o", "media=A5", "-o", "orientation-requested=4", "-t", "Voucher", "/tmp/f.pdf"}},
      {21000, 29700, 3, false, "",
       {"-d", "q", "-n", "3", "-o", "collate=false", "-o", "media=A4", "-o", "orientation-requested=3", "/tmp/f.pdf"}},
      {27940, 21590, 2, true, "",
       {"-d", "q", "-n", "2", "-o", "collate=true", "-o", "media=Letter", "-o", "orientation-requested=4", "/tmp/f.pdf"}},
      {24100, 14000, 1, true, "",
       {"-d", "q", "-n", "1", "-o", "collate=true", "-o", "media=Custom.140x241mm", "-o", "orientation-requested=4", "/tmp/f.pdf"}},
  };
  for (const TCase& c : cases) {
    TPageOutputJob job;
    job.Copies = c.Copies;
    job.Collate = c.Collate;
    job.Title = c.Title;
    // The page size picks the media, a named size when one matches and otherwise
    // Custom.<short>x<long>mm; a page wider than tall asks for orientation 4, which is landscape
    // in IPP, against 3 for portrait, and -t appears only with a title.
    EXPECT_EQ(LpArguments("q", job, c.Width, c.Height, "/tmp/f.pdf"), c.Expected) << c.Width << "x" << c.Height;
  }
}

}  // namespace

// The background output gives the other output the same pages in the same
// order on its own thread; the store with a sink keeps none of them. An
// error of the other output reaches the caller, and an output dropped
// unfinished never finishes the other one.
TEST(PageOutputs, BackgroundOutputHandsOnEveryPageInOrder) {
  // TRecording keeps each page's first record's left edge, so Squares[n-1] should be n quarter
  // inches; it throws when handed page FailAt, and a FailAt of 0 never throws.
  struct TRecording : TPageOutput {
    std::vector<TPageUnit>* Squares;
    bool* Finished;
    int FailAt;
    TRecording(std::vector<TPageUnit>* S, bool* F, int Fail) : Squares(S), Finished(F), FailAt(Fail) {}
    void Page(const TPageMetafile& Page, const TPageResources&) override {
      if (static_cast<int>(Squares->size()) + 1 == FailAt) throw EPageOutput("the disk is full");
      Squares->push_back(Page.Records().at(0).Box.Left);
    }
    void Finish() override { *Finished = true; }
  };
  for (int FailAt : {0, 3}) {
    std::vector<TPageUnit> Squares;
    bool Finished = false;
    TBackgroundPageOutput Output(std::make_unique<TRecording>(&Squares, &Finished, FailAt), 2);
    TPageStore Store;
    // With a sink, the store hands each page to the background output as it is made and does not
    // keep it, though the count still grows.
    Store.SetPageSink([&](std::unique_ptr<TPageMetafile> Page, int) { Output.TakePage(std::move(Page), Store.Resources()); });
    if (FailAt == 0) {
      FillStore(Store, 40);
      Output.Finish();
      EXPECT_TRUE(Finished);
      EXPECT_EQ(Output.PagesWritten(), 40);
      ASSERT_EQ(Squares.size(), 40u);
      for (int n = 1; n <= 40; ++n) EXPECT_EQ(Squares[n - 1], n * Inch / 4);
      EXPECT_EQ(Store.PageCount(), 40);
      EXPECT_EQ(Store.Page(1), nullptr) << "pages handed on are not kept";
    } else {
      // The error from page 3 reaches this thread while pages are still being filled or at Finish;
      // only pages 1 and 2 were recorded, and the wrapped output is never finished.
      EXPECT_THROW(
          {
            FillStore(Store, 40);
            Output.Finish();
          },
          EPageOutput);
      EXPECT_EQ(Squares.size(), 2u);
      EXPECT_FALSE(Finished);
    }
  }
}
