#pragma once
// The encoders behind BMPToFile. Each writes a whole picture file or
// answers why not (the file may be left half written; the caller removes it).

#include <cstdint>
#include <string>
#include <vector>

namespace pictavo {

// Pixels as R, G, B bytes, rows from the top, no padding.
struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgb;
};

// The result codes of Pictavo.h; Error gets the reason of a failure.
int WriteJpeg(const TRgbImage& Image, const char* Path, std::string& Error);
int WriteGif(const TRgbImage& Image, const char* Path, std::string& Error);

}  // namespace pictavo
