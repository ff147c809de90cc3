// GIF files through giflib: one image, one global palette.

#include <gif_lib.h>

#include <cstdint>
#include <unordered_map>

#include "Pictavo.h"
#include "PictavoWriters.h"

namespace pictavo {

namespace {

constexpr int kMaxColors = 256;

// The palette and the index of every pixel. A picture of at most 256
// colours (a report page: black text, a few tints, white paper) keeps every
// colour exactly; a photograph-like one goes through giflib's median cut.
bool MakeIndexed(const TRgbImage& Image, std::vector<GifColorType>& Palette, std::vector<GifByteType>& Indexes,
                 std::string& Error) {
  const size_t pixels = static_cast<size_t>(Image.Width) * Image.Height;
  Indexes.resize(pixels);
  std::unordered_map<std::uint32_t, GifByteType> seen;
  bool exact = true;
  for (size_t i = 0; i < pixels && exact; ++i) {
    const std::uint8_t* p = &Image.Rgb[i * 3];
    const std::uint32_t key = (p[0] << 16) | (p[1] << 8) | p[2];
    auto it = seen.find(key);
    if (it == seen.end()) {
      if (seen.size() == kMaxColors) {
        exact = false;
        break;
      }
      it = seen.emplace(key, static_cast<GifByteType>(Palette.size())).first;
      Palette.push_back(GifColorType{p[0], p[1], p[2]});
    }
    Indexes[i] = it->second;
  }
  if (exact) return true;

  std::vector<GifByteType> red(pixels), green(pixels), blue(pixels);
  for (size_t i = 0; i < pixels; ++i)
    red[i] = Image.Rgb[i * 3], green[i] = Image.Rgb[i * 3 + 1], blue[i] = Image.Rgb[i * 3 + 2];
  Palette.assign(kMaxColors, GifColorType{0, 0, 0});
  int size = kMaxColors;
  if (GifQuantizeBuffer(static_cast<unsigned>(Image.Width), static_cast<unsigned>(Image.Height), &size, red.data(),
                        green.data(), blue.data(), Indexes.data(), Palette.data()) != GIF_OK) {
    Error = "GIF encoder: the colours cannot be reduced";
    return false;
  }
  Palette.resize(static_cast<size_t>(size));
  return true;
}

}  // namespace

int WriteGif(const TRgbImage& Image, const char* Path, std::string& Error) {
  std::vector<GifColorType> palette;
  std::vector<GifByteType> indexes;
  if (!MakeIndexed(Image, palette, indexes, Error)) return PICTAVO_ENCODER_FAILED;
  // A palette holds a power of two entries (at least two); the rest stay black.
  const int bits = GifBitSize(static_cast<int>(palette.size()));
  palette.resize(static_cast<size_t>(1) << bits, GifColorType{0, 0, 0});

  int status = 0;
  GifFileType* gif = EGifOpenFileName(Path, false, &status);
  if (!gif) {
    Error = std::string("Cannot create ") + Path + ": " + GifErrorString(status);
    return PICTAVO_CANNOT_WRITE;
  }
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
  bool ok = map && EGifPutScreenDesc(gif, Image.Width, Image.Height, bits, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, Image.Width, Image.Height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < Image.Height; ++y)
    ok = EGifPutLine(gif, indexes.data() + static_cast<size_t>(y) * Image.Width, Image.Width) == GIF_OK;
  if (!ok) Error = std::string("GIF encoder: ") + (GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "failed");
  GifFreeMapObject(map);
  int code = ok ? PICTAVO_OK : PICTAVO_ENCODER_FAILED;
  // Closing writes what is buffered and the trailer: a full disk shows here.
  if (EGifCloseFile(gif, &status) != GIF_OK && ok) {
    code = PICTAVO_CANNOT_WRITE;
    Error = std::string("Cannot write ") + Path + ": " + GifErrorString(status);
  }
  return code;
}

}  // namespace pictavo
