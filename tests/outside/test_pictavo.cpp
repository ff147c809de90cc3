// The picture library "Pictavo.dll": bitmaps written as JPG and GIF files,
// loaded as the plug-in loads it (from a C_KWBIN folder) and checked by
// decoding the files with the picture libraries themselves.

#include <gif_lib.h>

#include <cstdio>  // before jpeglib.h, which needs FILE

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/Pictavo/Pictavo.h"
#include "outside_fixture.h"
#include "platform/rtl/DynLib.h"
#include "platform/vcl/Bitmap.h"

namespace fs = std::filesystem;

namespace {

using TBMPToFile = int (*)(const void*, int, char*, int);

// Holds a decoded picture as packed bytes, three per pixel. Pixel() packs them as R | G << 8 | B
// << 16, the same layout Rgb() gives a TColor, so decoded and bitmap pixels compare directly. For
// example, (2, 1) in a 61-wide picture starts at byte (1 * 61 + 2) * 3 = 189.
struct TDecoded {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;  // R, G, B rows from the top
  unsigned Pixel(int X, int Y) const {
    const unsigned char* p = &Rgb[(static_cast<size_t>(Y) * Width + X) * 3];
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
};

// Manager must stay the first member: libjpeg hands back only the err pointer, and the error
// handler casts it to TJpegError to reach Back.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Back;
};

bool DecodeJpeg(const std::string& Path, TDecoded& Out) {
  std::FILE* file = std::fopen(Path.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct info;
  TJpegError err;
  info.err = jpeg_std_error(&err.Manager);
  // Replaces libjpeg's default error handler with a jump back into DecodeJpeg. A lambda without
  // captures converts to the plain function pointer libjpeg expects.
  err.Manager.error_exit = [](j_common_ptr I) { std::longjmp(reinterpret_cast<TJpegError*>(I->err)->Back, 1); };
  // setjmp gives nonzero only when error_exit has jumped here. The decoder is then destroyed and
  // the file closed, so a corrupt file yields false.
  if (setjmp(err.Back)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Asks for RGB output, so each scanline is three bytes per pixel, the layout TDecoded expects.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Out.Width = static_cast<int>(info.output_width);
  Out.Height = static_cast<int>(info.output_height);
  Out.Rgb.assign(static_cast<size_t>(Out.Width) * Out.Height * 3, 0);
  // Each call decodes one scanline straight into its row of Out.Rgb, chosen by output_scanline.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = Out.Rgb.data() + static_cast<size_t>(info.output_scanline) * Out.Width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

bool DecodeGif(const std::string& Path, TDecoded& Out, int* PaletteSize = nullptr) {
  int status = 0;
  GifFileType* gif = DGifOpenFileName(Path.c_str(), &status);
  if (!gif) return false;
  // Only a file holding exactly one image with a global colour map is accepted. Any other file
  // returns false, though it is still closed below.
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SColorMap;
  if (ok) {
    const SavedImage& image = gif->SavedImages[0];
    Out.Width = gif->SWidth;
    Out.Height = gif->SHeight;
    Out.Rgb.resize(static_cast<size_t>(Out.Width) * Out.Height * 3);
    for (size_t i = 0; i < static_cast<size_t>(Out.Width) * Out.Height; ++i) {
      // Each pixel's index in the first image is looked up in the global map, in row order.
      const GifColorType& c = gif->SColorMap->Colors[image.RasterBits[i]];
      Out.Rgb[i * 3] = c.Red, Out.Rgb[i * 3 + 1] = c.Green, Out.Rgb[i * 3 + 2] = c.Blue;
    }
    // Reports how many entries the global map holds; the many-colours test expects 256.
    if (PaletteSize) *PaletteSize = gif->SColorMap->ColorCount;
  }
  DGifCloseFile(gif, &status);
  return ok;
}

// The description of a bitmap the plug-in hands over as its handle.
PictavoBitmap Describe(const TBitmap& B) {
  // pf15bit is passed as 15 whatever BitsPerPixel returns; every other format passes BitsPerPixel.
  const int bits = B.PixelFormat() == pf15bit ? 15 : B.BitsPerPixel();
  // The description holds a pointer to B's first scanline, so B must outlive every use of it.
  return PictavoBitmap{B.Width(), B.Height(), B.BytesPerScanLine(), bits, B.ScanLine(0),
                       {static_cast<unsigned>(B.MonoPalette()[0]), static_cast<unsigned>(B.MonoPalette()[1])}};
}

// The red channel goes in the low byte, so Rgb(255, 0, 0) is 0xFF.
TColor Rgb(int R, int G, int B) { return R | (G << 8) | (B << 16); }

// A report page in small: white paper, black and blue "text" strokes, a grey
// band and a red frame, in a handful of colours.
std::unique_ptr<TBitmap> PagePicture(int W, int H, TPixelFormat Format) {
  // The page is drawn in 24 bits and converted only at the end, so every pixel format starts from
  // the same picture.
  auto bmp = std::make_unique<TBitmap>(W, H, pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      TColor c = clWhite;
      // The one-pixel border is red and rows 10 to 15 are grey. Rows where y % 9 == 3 get strokes
      // in 5 of every 7 columns, black or blue in alternate 20-column bands: x = 25 gives 25 / 20
      // = 1, so blue.
      if (x == 0 || y == 0 || x == W - 1 || y == H - 1) c = Rgb(255, 0, 0);
      else if (y >= 10 && y < 16) c = Rgb(192, 192, 192);
      else if (y % 9 == 3 && x % 7 < 5) c = (x / 20) % 2 ? Rgb(0, 0, 255) : clBlack;
      bmp->SetPixel(x, y, c);
    }
  bmp->SetPixelFormat(Format);
  return bmp;
}

class PictavoTest : public kwtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The installation's C_KWBIN folder with the library in it, as the
    // plug-in finds it: ClientPath + "C_KWBIN" + "Pictavo.dll".
    fs::create_directories(Root + "C_KWBIN");
    // The file on disk is libPictavo.so, but it is loaded below by the name Pictavo.dll, as the
    // plug-in asks for it.
    fs::create_symlink(kwtest::OutsideBuildDir("Pictavo") + "libPictavo.so", Root + "C_KWBIN/libPictavo.so");
    Library = LoadLibrary(Root + "C_KWBIN/Pictavo.dll");
    ASSERT_NE(Library, nullptr) << LastLibraryError();
    BMPToFile = reinterpret_cast<TBMPToFile>(GetProcAddress(Library, "BMPToFile"));
    ASSERT_NE(BMPToFile, nullptr);
  }
  void TearDown() override {
    // SetUp may have stopped at a failed assertion before loading, so the library is freed only
    // when it was loaded.
    if (Library) FreeLibrary(Library);
    TempFolderTest::TearDown();
  }

  // Calls the library the way the plug-in does: a 256-byte name buffer.
  int Write(const TBitmap& B, int Kind, std::string& Name) {
    // The buffer is zero-filled and strncpy copies at most 255 bytes, so the name passed in always
    // ends with a NUL.
    char buffer[256] = {};
    std::strncpy(buffer, Name.c_str(), sizeof buffer - 1);
    const PictavoBitmap described = Describe(B);
    const int result = BMPToFile(&described, Kind, buffer, sizeof buffer);
    // The library may have written a new name, with an extension added, into the buffer; Name
    // takes it back.
    Name = buffer;
    return result;
  }

  HMODULE Library = nullptr;
  TBMPToFile BMPToFile = nullptr;
};

TEST_F(PictavoTest, GifKeepsEveryColourOfAPageInEachPixelFormat) {
  for (TPixelFormat format : {pf1bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(format);
    auto page = PagePicture(61, 47, format);
    std::string name = Root + "page" + std::to_string(format);
    ASSERT_EQ(Write(*page, PICTAVO_GIF, name), PICTAVO_OK);
    EXPECT_EQ(name, Root + "page" + std::to_string(format) + ".gif");

    TDecoded decoded;
    ASSERT_TRUE(DecodeGif(name, decoded));
    ASSERT_EQ(decoded.Width, 61);
    ASSERT_EQ(decoded.Height, 47);
    int wrong = 0;
    for (int y = 0; y < 47; ++y)
      for (int x = 0; x < 61; ++x) wrong += decoded.Pixel(x, y) != static_cast<unsigned>(page->Pixel(x, y));
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PictavoTest, GifOfManyColoursIsReducedToOnePalette) {
  TBitmap photo(64, 64, pf24bit);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) photo.SetPixel(x, y, Rgb(x * 4, y * 4, (x + y) * 2));
  std::string name = Root + "photo.GIF";
  ASSERT_EQ(Write(photo, PICTAVO_GIF, name), PICTAVO_OK);
  EXPECT_EQ(name, Root + "photo.GIF");  // the extension is there already

  TDecoded decoded;
  int paletteSize = 0;
  ASSERT_TRUE(DecodeGif(name, decoded, &paletteSize));
  EXPECT_EQ(paletteSize, 256);
  double error = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c)
        error += std::abs(int((decoded.Pixel(x, y) >> (8 * c)) & 255) - int((photo.Pixel(x, y) >> (8 * c)) & 255));
  // The mean absolute error per channel must stay under 8 out of 255.
  EXPECT_LT(error / (64 * 64 * 3), 8.0);
}

TEST_F(PictavoTest, JpgDecodesToThePictureWithinTolerance) {
  // Smooth areas and a few sharp edges, from the 16-bit bitmap a page
  // picture is drawn on.
  TBitmap page(120, 90, pf24bit);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x)
      page.SetPixel(x, y, x < 60 ? Rgb(x * 4, 255 - y * 2, 128) : (y < 45 ? clWhite : Rgb(30, 60, 200)));
  page.SetPixelFormat(pf16bit);
  std::string name = Root + "page";
  ASSERT_EQ(Write(page, PICTAVO_JPG, name), PICTAVO_OK);
  EXPECT_EQ(name, Root + "page.jpg");

  TDecoded decoded;
  ASSERT_TRUE(DecodeJpeg(name, decoded));
  ASSERT_EQ(decoded.Width, 120);
  ASSERT_EQ(decoded.Height, 90);
  double sum = 0;
  int worst = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int((decoded.Pixel(x, y) >> (8 * c)) & 255) - int((page.Pixel(x, y) >> (8 * c)) & 255));
        sum += d;
        // Colour is kept at half resolution: sharp colour edges blur.
        if (std::abs(x - 60) > 4 && std::abs(y - 45) > 4) worst = std::max(worst, d);
      }
  EXPECT_LT(sum / (120 * 90 * 3), 3.0);
  EXPECT_LT(worst, 24);
}

TEST_F(PictavoTest, NamesAndFailuresFollowTheContract) {
  auto page = PagePicture(8, 8, pf24bit);
  // 250 characters plus ".jpg" fit the 256-byte buffer with its NUL; 252 do not.
  const std::string fits = Root + std::string(250 - Root.size(), 'a');
  const std::string tooLong = Root + std::string(252 - Root.size(), 'b');
  std::string name = fits;
  EXPECT_EQ(Write(*page, PICTAVO_JPG, name), PICTAVO_OK);
  EXPECT_EQ(name, fits + ".jpg");
  EXPECT_TRUE(fs::exists(fits + ".jpg"));

  name = tooLong;
  EXPECT_EQ(Write(*page, PICTAVO_JPG, name), PICTAVO_PATH_TOO_LONG);
  EXPECT_EQ(name, tooLong);  // the buffer is left as it was
  EXPECT_FALSE(fs::exists(tooLong + ".jpg"));

  struct TCase {
    std::string Name;
    int Kind;
    int Expected;
  } cases[] = {
      {Root + "missing/folder/x", PICTAVO_JPG, PICTAVO_CANNOT_WRITE},
      {Root + "missing/folder/x", PICTAVO_GIF, PICTAVO_CANNOT_WRITE},
      {Root + "bmp", 0, PICTAVO_BAD_ARGUMENT},
      {Root + "pdf", 3, PICTAVO_BAD_ARGUMENT},
      {"", PICTAVO_GIF, PICTAVO_BAD_ARGUMENT},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name + " kind " + std::to_string(c.Kind));
    name = c.Name;
    EXPECT_EQ(Write(*page, c.Kind, name), c.Expected);
    EXPECT_EQ(name, c.Name);
  }
  // A refused kind writes nothing, not even a file with ".jpg" added.
  EXPECT_FALSE(fs::exists(Root + "bmp.jpg"));

  // No bitmap, no buffer, a buffer without its terminator.
  char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  const PictavoBitmap described = Describe(*page);
  EXPECT_EQ(BMPToFile(nullptr, PICTAVO_JPG, buffer, 8), PICTAVO_BAD_ARGUMENT);
  EXPECT_EQ(BMPToFile(&described, PICTAVO_JPG, nullptr, 256), PICTAVO_BAD_ARGUMENT);
  // None of the 8 bytes is a NUL, so the name has no end within the given size.
  EXPECT_EQ(BMPToFile(&described, PICTAVO_JPG, buffer, 8), PICTAVO_BAD_ARGUMENT);
  PictavoBitmap odd = described;
  // An 8-bit description is refused even when the other fields are valid.
  odd.BitsPerPixel = 8;
  char ok[256] = "x";
  EXPECT_EQ(BMPToFile(&odd, PICTAVO_JPG, ok, 256), PICTAVO_BAD_ARGUMENT);
}

}  // namespace
