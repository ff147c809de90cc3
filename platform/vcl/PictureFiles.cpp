/*
 * Encodes a TBitmap as JPEG or GIF bytes in memory and optionally writes those bytes to a file.
 * Both encoders start from RgbRows, which flattens any pixel format into top-down RGB triples. The
 * JPEG path feeds these rows to libjpeg with a memory destination. libjpeg's fatal errors become a
 * longjmp back to a handler that frees the buffer and raises EInvalidGraphic. The GIF path builds
 * an exact palette when the image has at most 256 colours, otherwise quantises with giflib, and
 * streams the index rows through a callback that appends to an AnsiString. The file variants hand
 * the bytes to WriteFile.
 */
#include "platform/vcl/PictureFiles.h"

#include <gif_lib.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"

namespace {

// The bitmap's pixels as RGB rows, top row first.
std::vector<uint8_t> RgbRows(const TBitmap& Bitmap) {
  // Both encoders rely on this check: an empty bitmap is rejected before any buffer is sized or
  // any encoder opened.
  if (Bitmap.Empty()) throw EInvalidGraphic("Cannot save an empty bitmap");
  int w = Bitmap.Width(), h = Bitmap.Height();
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  // 24-bit scan lines are read directly. Every other pixel format goes through Pixel and
  // ColorToRGB, which is slower but does not depend on the format.
  bool direct = Bitmap.PixelFormat() == pf24bit;
  for (int y = 0; y < h; ++y) {
    uint8_t* d = rgb.data() + static_cast<size_t>(y) * w * 3;
    const uint8_t* s = direct ? Bitmap.ScanLine(y) : nullptr;
    for (int x = 0; x < w; ++x, d += 3) {
      if (direct) {
        // A 24-bit scan line stores blue, green, red, and the output wants red first: bytes 10,
        // 20, 30 in the scan line become 30, 20, 10.
        d[0] = s[x * 3 + 2], d[1] = s[x * 3 + 1], d[2] = s[x * 3];
      } else {
        auto c = static_cast<uint32_t>(ColorToRGB(Bitmap.Pixel(x, y)));
        // ColorToRGB keeps red in the low byte and blue in bits 16 to 23, so 0x00336699 gives red
        // 0x99, green 0x66, blue 0x33.
        d[0] = c & 0xFF, d[1] = (c >> 8) & 0xFF, d[2] = (c >> 16) & 0xFF;
      }
    }
  }
  return rgb;
}

// WriteFileBytes reports failure only by returning false; this turns that into an exception that
// carries the OS error text.
void WriteFile(const AnsiString& FileName, const AnsiString& Bytes) {
  if (!WriteFileBytes(FileName, Bytes))
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + SysErrorMessage(GetLastOSError()));
}

// libjpeg reports errors through a function that must not return.
struct TJpegError {
  // Manager must stay the first member: libjpeg holds a pointer to it, and JpegFail casts that
  // pointer back to the whole TJpegError to reach Jump.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// Installed as error_exit, so any fatal libjpeg error jumps back to the setjmp in
// SaveBitmapToJpegBytes instead of returning into the library.
void JpegFail(j_common_ptr Info) { std::longjmp(reinterpret_cast<TJpegError*>(Info->err)->Jump, 1); }

// giflib's output callback. UserData is the AnsiString given to EGifOpen, and returning Length
// tells giflib that every byte was taken.
int GifAppend(GifFileType* File, const GifByteType* Data, int Length) {
  static_cast<AnsiString*>(File->UserData)->append(reinterpret_cast<const char*>(Data), static_cast<size_t>(Length));
  return Length;
}

}  // namespace

AnsiString SaveBitmapToJpegBytes(const TBitmap& Bitmap, int Quality) {
  std::vector<uint8_t> rgb = RgbRows(Bitmap);
  int w = Bitmap.Width(), h = Bitmap.Height();
  // Zero-initialised, so the error handler below can destroy the compressor whatever step failed.
  jpeg_compress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // setjmp answers 0 on the first pass and non-zero when JpegFail jumps back. The error branch
  // releases the compressor and any buffer jpeg_mem_dest allocated before throwing.
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw EInvalidGraphic("The JPEG encoder failed");
  }
  jpeg_create_compress(&info);
  // libjpeg allocates and grows buffer itself; size receives the final length once compression
  // finishes, and the buffer is released with std::free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults picks its defaults from in_color_space, so the colour space must be set
  // first, and the quality setting must come after.
  jpeg_set_defaults(&info);
  // Out-of-range qualities are clamped rather than rejected: 0 becomes 1 and 150 becomes 100.
  jpeg_set_quality(&info, Quality < 1 ? 1 : Quality > 100 ? 100 : Quality, TRUE);
  int ppi = Bitmap.Canvas()->PixelsPerInch();
  info.density_unit = 1;  // dots per inch
  // The density records the canvas's resolution in dots per inch, falling back to 96 when the
  // canvas reports none.
  info.X_density = info.Y_density = static_cast<UINT16>(ppi > 0 ? ppi : 96);
  jpeg_start_compress(&info, TRUE);
  // libjpeg advances next_scanline by one for each row written, so the loop ends after exactly
  // image_height rows.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * w * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The bytes are copied out before the buffer is freed.
  AnsiString out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

void SaveBitmapToJpegFile(const TBitmap& Bitmap, const AnsiString& FileName, int Quality) {
  WriteFile(FileName, SaveBitmapToJpegBytes(Bitmap, Quality));
}

AnsiString SaveBitmapToGifBytes(const TBitmap& Bitmap) {
  std::vector<uint8_t> rgb = RgbRows(Bitmap);
  int w = Bitmap.Width(), h = Bitmap.Height();
  size_t n = static_cast<size_t>(w) * h;
  std::vector<GifByteType> indices(n);
  std::vector<GifColorType> palette;
  // Pages are mostly a few flat colours: an exact palette when they fit.
  std::map<uint32_t, GifByteType> exact;
  // The scan stops early once the map holds more than 256 colours, since an exact palette is then
  // impossible.
  for (size_t i = 0; i < n && exact.size() <= 256; ++i) {
    uint32_t c = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    auto it = exact.find(c);
    if (it == exact.end()) {
      // The 257th distinct colour is inserted only as a marker that pushes the map over 256. The
      // quantiser then rewrites every index, including those already set.
      if (exact.size() == 256) {
        exact.emplace(c, 0);  // one too many: quantise below
        break;
      }
      // A colour's index is its position in the palette, so the first pixel's colour gets index 0
      // and later new colours follow in order of first appearance.
      it = exact.emplace(c, static_cast<GifByteType>(palette.size())).first;
      palette.push_back({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
    }
    indices[i] = it->second;
  }
  if (exact.size() > 256) {
    std::vector<GifByteType> r(n), g(n), b(n);
    // GifQuantizeBuffer takes the channels as three separate planes rather than interleaved
    // triples.
    for (size_t i = 0; i < n; ++i) r[i] = rgb[i * 3], g[i] = rgb[i * 3 + 1], b[i] = rgb[i * 3 + 2];
    int size = 256;
    palette.assign(256, {});
    // size goes in as the palette capacity (256) and comes back as the number of colours the
    // quantiser used, which trims the palette.
    if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(), b.data(),
                          indices.data(), palette.data()) == GIF_ERROR)
      throw EInvalidGraphic("The GIF encoder failed");
    palette.resize(static_cast<size_t>(size));
  }
  // A colour map holds a power of two entries.
  size_t entries = 2;
  while (entries < palette.size()) entries *= 2;
  // Example: 5 colours grow entries 2 → 4 → 8, padded with black. A one-colour page still gets 2
  // entries.
  palette.resize(entries, GifColorType{0, 0, 0});

  AnsiString out;
  int error = 0;
  // The encoder writes through GifAppend into out; error receives giflib's code if opening fails.
  GifFileType* file = EGifOpen(&out, GifAppend, &error);
  if (!file) throw EInvalidGraphic("The GIF encoder failed");
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries), palette.data());
  // The screen's colour resolution is log2 of the map size (8 entries → 3 bits). The one image
  // covers the whole screen, non-interlaced, with no local colour map.
  bool ok = map && EGifPutScreenDesc(file, w, h, GifBitSize(static_cast<int>(entries)), 0, map) != GIF_ERROR &&
            EGifPutImageDesc(file, 0, 0, w, h, false, nullptr) != GIF_ERROR;
  // Rows are written until the first failure; ok then stays false.
  for (int y = 0; ok && y < h; ++y)
    ok = EGifPutLine(file, indices.data() + static_cast<size_t>(y) * w, w) != GIF_ERROR;
  GifFreeMapObject(map);
  // The file is closed even after an earlier failure, so giflib releases it. A failed close also
  // fails the encode.
  if (EGifCloseFile(file, &error) == GIF_ERROR) ok = false;
  if (!ok) throw EInvalidGraphic("The GIF encoder failed");
  return out;
}

void SaveBitmapToGifFile(const TBitmap& Bitmap, const AnsiString& FileName) {
  WriteFile(FileName, SaveBitmapToGifBytes(Bitmap));
}
