/*
 * Writes a caller's bitmap to a JPG or GIF file through a C interface. BMPToFile checks its
 * arguments, settles the final file name with its extension, converts the pixels to plain RGB rows
 * with ToRgb, then hands them to WriteJpeg or WriteGif. The name is checked against the buffer
 * before anything is written, and a failed file is removed. Every failure reason is kept per
 * thread in LastError, which PictavoLastError returns.
 */
#include "Pictavo.h"

#include <strings.h>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "PictavoWriters.h"

#define PICTAVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Per thread, so concurrent callers each read their own reason; a pointer from PictavoLastError
// stays valid only until that thread's next call changes the string.
thread_local std::string LastError;

int Fail(int Code, std::string Reason) {
  LastError = std::move(Reason);
  return Code;
}

// The bitmap's pixels as plain RGB rows; false for a layout it cannot be.
bool ToRgb(const PictavoBitmap& B, pictavo::TRgbImage& Out) {
  if (B.Width <= 0 || B.Height <= 0 || !B.Bits) return false;
  // The bytes one row needs, in 64-bit arithmetic so a huge width cannot overflow int: width 10
  // needs 30 bytes at 24 bits and 2 at 1 bit, and 15 bits count as 16.
  const long long minLine = (static_cast<long long>(B.Width) * (B.BitsPerPixel == 15 ? 16 : B.BitsPerPixel) + 7) / 8;
  if (B.BytesPerLine < minLine) return false;
  Out.Width = B.Width;
  Out.Height = B.Height;
  Out.Rgb.resize(static_cast<size_t>(B.Width) * B.Height * 3);
  std::uint8_t* dst = Out.Rgb.data();
  for (int y = 0; y < B.Height; ++y) {
    const unsigned char* row = B.Bits + static_cast<long long>(y) * B.BytesPerLine;
    for (int x = 0; x < B.Width; ++x, dst += 3) {
      switch (B.BitsPerPixel) {
        case 24:
        case 32: {
          const unsigned char* p = row + x * (B.BitsPerPixel / 8);
          // Stored order is B, G, R; the output wants R, G, B.
          dst[0] = p[2], dst[1] = p[1], dst[2] = p[0];
          break;
        }
        case 16:
        case 15: {
          const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
          // The same expansion the bitmaps use when they read such a pixel.
          if (B.BitsPerPixel == 16)
            dst[0] = ((v >> 11) & 31) << 3, dst[1] = ((v >> 5) & 63) << 2, dst[2] = (v & 31) << 3;
          else
            dst[0] = ((v >> 10) & 31) << 3, dst[1] = ((v >> 5) & 31) << 3, dst[2] = (v & 31) << 3;
          break;
        }
        case 1: {
          // Pixel x is bit 7 - x % 8 of byte x / 8; the colour's low byte is red, as in
          // 0x00BBGGRR.
          const unsigned c = B.MonoColors[(row[x / 8] >> (7 - x % 8)) & 1];
          dst[0] = c & 255, dst[1] = (c >> 8) & 255, dst[2] = (c >> 16) & 255;
          break;
        }
        default:
          return false;
      }
    }
  }
  return true;
}

bool EndsWith(const std::string& S, const char* Suffix) {
  const size_t n = std::strlen(Suffix);
  return S.size() >= n && strcasecmp(S.c_str() + S.size() - n, Suffix) == 0;
}

}  // namespace

PICTAVO_EXPORT int BMPToFile(const void* BitmapHandle, int Kind, char* Path, int PathSize) {
  try {
    if (!BitmapHandle) return Fail(PICTAVO_BAD_ARGUMENT, "No bitmap");
    if (!Path || PathSize <= 0) return Fail(PICTAVO_BAD_ARGUMENT, "No file name buffer");
    if (Kind != PICTAVO_JPG && Kind != PICTAVO_GIF) return Fail(PICTAVO_BAD_ARGUMENT, "Unknown picture kind " + std::to_string(Kind));
    // Finds the terminator within PathSize bytes before std::string reads Path, so an unterminated
    // buffer is never read past its end.
    const void* end = std::memchr(Path, '\0', static_cast<size_t>(PathSize));
    if (!end) return Fail(PICTAVO_BAD_ARGUMENT, "The file name is not terminated within its buffer");
    std::string name(Path);
    if (name.empty()) return Fail(PICTAVO_BAD_ARGUMENT, "No file name");

    const char* extension = Kind == PICTAVO_JPG ? ".jpg" : ".gif";
    // Compared without regard to case, and ".jpeg" also counts for JPG: "page.JPG" is kept, "page"
    // becomes "page.jpg", and "page.png" as GIF becomes "page.png.gif".
    if (!EndsWith(name, extension) && !(Kind == PICTAVO_JPG && EndsWith(name, ".jpeg"))) name += extension;
    // The +1 is the NUL; refusing here means no file has been created yet.
    if (name.size() + 1 > static_cast<size_t>(PathSize))
      return Fail(PICTAVO_PATH_TOO_LONG, "The file name " + name + " does not fit " + std::to_string(PathSize) + " bytes");

    pictavo::TRgbImage image;
    if (!ToRgb(*static_cast<const PictavoBitmap*>(BitmapHandle), image))
      return Fail(PICTAVO_BAD_ARGUMENT, "The bitmap is empty or its pixel layout is unknown");

    std::string error;
    const int code = Kind == PICTAVO_JPG ? pictavo::WriteJpeg(image, name.c_str(), error)
                                         : pictavo::WriteGif(image, name.c_str(), error);
    if (code != PICTAVO_OK) {
      // The encoders may leave a partial file; its removal is not checked.
      std::remove(name.c_str());
      return Fail(code, error);
    }
    // Returns the final name, NUL included, to the caller; the earlier size check guarantees it
    // fits.
    std::memcpy(Path, name.c_str(), name.size() + 1);
    LastError.clear();
    return PICTAVO_OK;
  } catch (const std::exception& e) {
    // Nothing may cross the C boundary (out of memory for a huge bitmap).
    return Fail(PICTAVO_ENCODER_FAILED, e.what());
  }
}

PICTAVO_EXPORT const char* PictavoLastError(void) { return LastError.c_str(); }
