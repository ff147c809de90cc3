/*
 * Turns a picture file into a fax page and writes pages as a fax TIFF. ReadFaxPage picks a decoder
 * by the file's first bytes, and each decoder yields a TGrey of grey levels. Lay scales that to
 * the fax resolution, centres it on the line and thresholds it into packed black dots.
 * WriteFaxTiff encodes a list of such pages, one TIFF directory each, with CCITT Group 3
 * compression. Decoders raise EFaxError with a short reason, which ReadFaxPage wraps into a
 * sentence naming the file.
 */
#include "outside/Telrix/FaxDocument.h"

#include <gif_lib.h>
#include <tiffio.h>

#include <cstdio>  // before jpeglib.h, which needs FILE

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <iterator>

#include "outside/Telrix/FaxConfig.h"
#include "platform/vcl/Bitmap.h"

namespace faxprogram {

namespace {

// A picture as grey levels (0 black .. 255 white), rows from the top.
struct TGrey {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Level;
};

// The weights add up to 1000, so white (255, 255, 255) stays 255 and black stays 0; pure red 255
// gives 299 * 255 / 1000 = 76.
std::uint8_t Luma(unsigned R, unsigned G, unsigned B) { return static_cast<std::uint8_t>((299 * R + 587 * G + 114 * B) / 1000); }

TGrey FromBmp(const std::string& Bytes) {
  TBitmap bmp;
  try {
    bmp.LoadFromBytes(Bytes);
  } catch (const Exception& e) {
    // The bitmap's own error text is kept inside the reason.
    throw EFaxError(std::string("not a readable BMP picture (") + e.Message + ")");
  }
  TGrey g{bmp.Width(), bmp.Height(), {}};
  g.Level.resize(static_cast<size_t>(g.Width) * g.Height);
  for (int y = 0; y < g.Height; ++y)
    for (int x = 0; x < g.Width; ++x) {
      const TColor c = bmp.Pixel(x, y);
      g.Level[static_cast<size_t>(y) * g.Width + x] = Luma(c & 255, (c >> 8) & 255, (c >> 16) & 255);
    }
  return g;
}

// jpeg_error_mgr comes first, so libjpeg's err pointer can be cast back to the whole struct in the
// error handler.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Back;
  char Message[JMSG_LENGTH_MAX];
};

// libjpeg's errors jump back here; nothing with a destructor is made
// between setjmp and the library calls.
bool DecodeJpeg(const std::string& Bytes, TGrey& G, char* Message) {
  jpeg_decompress_struct info;
  TJpegError err{};
  info.err = jpeg_std_error(&err.Manager);
  // libjpeg's default handler ends the process. This one saves the library's message and jumps
  // back to the setjmp below instead.
  err.Manager.error_exit = [](j_common_ptr I) {
    auto* e = reinterpret_cast<TJpegError*>(I->err);
    (*I->err->format_message)(I, e->Message);
    std::longjmp(e->Back, 1);
  };
  // Reached a second time only through the longjmp: the decoder is destroyed and the message is
  // handed to the caller.
  if (setjmp(err.Back)) {
    jpeg_destroy_decompress(&info);
    std::snprintf(Message, JMSG_LENGTH_MAX, "%s", err.Message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(Bytes.data()), static_cast<unsigned long>(Bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Asking for grey output makes libjpeg do the colour conversion with one byte a pixel, so
  // scanlines can be read straight into Level.
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  G.Width = static_cast<int>(info.output_width);
  G.Height = static_cast<int>(info.output_height);
  G.Level.resize(static_cast<size_t>(G.Width) * G.Height);
  // One scanline a call, each written at its row's offset in Level.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = G.Level.data() + static_cast<size_t>(info.output_scanline) * G.Width;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

TGrey FromJpeg(const std::string& Bytes) {
  TGrey g;
  char message[JMSG_LENGTH_MAX] = {};
  if (!DecodeJpeg(Bytes, g, message)) throw EFaxError(std::string("not a readable JPG picture (") + message + ")");
  return g;
}

struct TMemoryInput {
  const std::string* Bytes;
  size_t Done = 0;
};

TGrey FromGif(const std::string& Bytes) {
  TMemoryInput input{&Bytes};
  int status = 0;
  GifFileType* gif = DGifOpen(&input, [](GifFileType* F, GifByteType* Out, int Count) {
    auto* in = static_cast<TMemoryInput*>(F->UserData);
    // At most what remains from Done to the end, so near the end fewer bytes than asked are handed
    // over, and none once all are read.
    const size_t n = std::min(static_cast<size_t>(Count), in->Bytes->size() - in->Done);
    std::copy_n(in->Bytes->data() + in->Done, n, Out);
    in->Done += n;
    return static_cast<int>(n);
  }, &status);
  if (!gif) throw EFaxError(std::string("not a readable GIF picture (") + GifErrorString(status) + ")");
  TGrey g;
  // Only the first frame is used. A file that decodes with no frame counts as unreadable.
  const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok) {
    const SavedImage& image = gif->SavedImages[0];
    // A frame's local colour map wins over the global one; with neither, every pixel stays white.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    g.Width = gif->SWidth;
    g.Height = gif->SHeight;
    // The page is the GIF's logical screen, white wherever the frame does not cover it.
    g.Level.assign(static_cast<size_t>(g.Width) * g.Height, 255);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int px = d.Left + x, py = d.Top + y;
        const int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
        // Pixels falling outside the screen, or with an index past the colour map, are left white.
        if (px >= g.Width || py >= g.Height || !map || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        g.Level[static_cast<size_t>(py) * g.Width + px] = Luma(c.Red, c.Green, c.Blue);
      }
  }
  // Taken before DGifCloseFile, after which gif is no longer used.
  const std::string reason = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "no image";
  DGifCloseFile(gif, &status);
  if (!ok) throw EFaxError("not a readable GIF picture (" + reason + ")");
  return g;
}

TGrey FromTiff(const std::string& Path) {
  TIFF* tif = TIFFOpen(Path.c_str(), "r");
  if (!tif) throw EFaxError("not a readable TIFF picture");
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
  // Returns an RGBA copy ordered from the top row. An image with no width or height is refused
  // without calling the reader.
  const bool ok = w > 0 && h > 0 && TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  if (!ok) throw EFaxError("not a readable TIFF picture");
  TGrey g{static_cast<int>(w), static_cast<int>(h), {}};
  g.Level.resize(rgba.size());
  for (size_t i = 0; i < rgba.size(); ++i)
    g.Level[i] = Luma(TIFFGetR(rgba[i]), TIFFGetG(rgba[i]), TIFFGetB(rgba[i]));
  return g;
}

// Each fax dot is the mean of the picture pixels it covers.
TFaxPage Lay(const TGrey& G, int PictureDpi) {
  // Picture pixels are scaled by the fax resolution over the picture's and rounded to nearest. A
  // picture 1000 by 1400 at 200 dpi gives (1000 * 204 + 100) / 200 = 1020 dots and (1400 * 196 +
  // 100) / 200 = 1372 rows.
  long long width = (static_cast<long long>(G.Width) * kFaxXDpi + PictureDpi / 2) / PictureDpi;
  long long rows = (static_cast<long long>(G.Height) * kFaxYDpi + PictureDpi / 2) / PictureDpi;
  // When too wide, the line width becomes 1728 and the rows shrink by the same ratio, keeping the
  // shape. Example: 2000 by 1000 at 100 dpi gives 4080 dots and 1960 rows, so rows become 1960 *
  // 1728 / 4080 = 830.
  if (width > kFaxWidth) {
    rows = rows * kFaxWidth / width;
    width = kFaxWidth;
  }
  // A tiny picture still yields at least one dot and one row.
  width = std::max(1LL, width);
  rows = std::max(1LL, rows);
  // Centres the picture: 1020 dots leave (1728 - 1020) / 2 = 354 white dots at the left.
  const int left = static_cast<int>((kFaxWidth - width) / 2);
  TFaxPage page;
  page.Rows = static_cast<int>(rows);
  page.Bits.assign(static_cast<size_t>(rows) * TFaxPage::BytesPerRow, 0);
  for (long long y = 0; y < rows; ++y) {
    // The band of picture rows under fax row y, at least one row even when the picture is
    // enlarged.
    const long long y0 = y * G.Height / rows, y1 = std::max(y0 + 1, (y + 1) * G.Height / rows);
    for (long long x = 0; x < width; ++x) {
      const long long x0 = x * G.Width / width, x1 = std::max(x0 + 1, (x + 1) * G.Width / width);
      unsigned long long sum = 0;
      for (long long sy = y0; sy < y1; ++sy)
        for (long long sx = x0; sx < x1; ++sx) sum += G.Level[static_cast<size_t>(sy) * G.Width + sx];
      // Black when the mean level is below 128, so a mean of 127 is black and 128 is white.
      if (sum < 128ULL * static_cast<unsigned long long>((y1 - y0) * (x1 - x0))) {
        const int dot = left + static_cast<int>(x);
        // Bit 7 of the byte is the leftmost dot, as TFaxPage::Black reads it.
        page.Bits[static_cast<size_t>(y) * TFaxPage::BytesPerRow + dot / 8] |= static_cast<std::uint8_t>(0x80 >> (dot % 8));
      }
    }
  }
  return page;
}

}  // namespace

TFaxPage ReadFaxPage(const std::string& Path, int PictureDpi) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw EFaxError("Cannot open the fax file " + Path);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFaxError("Cannot read the fax file " + Path);
  // True when the file begins with the N given bytes. N is passed because the TIFF signatures hold
  // NUL bytes.
  auto starts = [&](const char* Magic, size_t N) { return bytes.size() >= N && bytes.compare(0, N, Magic, N) == 0; };
  TGrey grey;
  try {
    if (starts("BM", 2))
      grey = FromBmp(bytes);
    else if (starts("\xFF\xD8", 2))
      grey = FromJpeg(bytes);
    else if (starts("GIF8", 4))
      grey = FromGif(bytes);
    else if (starts("II*\0", 4) || starts("MM\0*", 4))
      grey = FromTiff(Path);
    else
      throw EFaxError("not a picture that can be faxed (BMP, JPG, GIF or TIFF)");
  } catch (const EFaxError& e) {
    // Only EFaxError is reworded here; other exceptions pass through unchanged. The decoders'
    // reasons begin with "not a ..." so that they read on from "is".
    throw EFaxError("The fax file " + Path + " is " + e.Message);
  }
  // Lay needs at least one picture pixel to average.
  if (grey.Width <= 0 || grey.Height <= 0) throw EFaxError("The fax file " + Path + " holds an empty picture");
  return Lay(grey, PictureDpi);
}

void WriteFaxTiff(const std::string& Path, const std::vector<TFaxPage>& Pages) {
  TIFF* tif = TIFFOpen(Path.c_str(), "w");
  if (!tif) throw EFaxError("Cannot create the fax document " + Path);
  bool ok = true;
  const int count = static_cast<int>(Pages.size());
  // Each page is its own TIFF directory, and the first failure stops the loop.
  for (int p = 0; ok && p < count; ++p) {
    const TFaxPage& page = Pages[static_cast<size_t>(p)];
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kFaxWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.Rows));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Group 3 with fill bits and minimum-is-white photometric, so a 1 bit is black, as in
    // TFaxPage.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(kFaxXDpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(kFaxYDpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Page numbers count from 0, with the total as the second value.
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(p), static_cast<uint16_t>(count));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.Rows));
    TIFFSetField(tif, TIFFTAG_CLEANFAXDATA, CLEANFAXDATA_CLEAN);
    // TIFFWriteScanline takes a writable buffer while the pages are const, so each row is copied
    // here first.
    std::vector<std::uint8_t> row(TFaxPage::BytesPerRow);
    for (int y = 0; ok && y < page.Rows; ++y) {
      std::copy_n(page.Bits.begin() + static_cast<long>(y) * TFaxPage::BytesPerRow, TFaxPage::BytesPerRow, row.begin());
      ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tif) == 1;
  }
  TIFFClose(tif);
  if (!ok) {
    // The part-written file is removed, so no half document is left behind.
    std::remove(Path.c_str());
    throw EFaxError("Cannot write the fax document " + Path);
  }
}

}  // namespace faxprogram
