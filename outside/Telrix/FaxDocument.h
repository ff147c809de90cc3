#pragma once
// Fax pages: pictures (BMP, JPG, GIF, TIFF) turned into black-and-white
// pages of the fax standard's fine resolution, 1728 dots a line at 204 dots
// per inch across and 196 lines per inch down, and written as one TIFF
// Class F file (CCITT Group 3, one page a directory).

#include <cstdint>
#include <string>
#include <vector>

namespace faxprogram {

constexpr int kFaxWidth = 1728;
constexpr int kFaxXDpi = 204;
constexpr int kFaxYDpi = 196;

// One page: rows of kFaxWidth dots, packed eight a byte from the most
// significant bit, 1 = black.
struct TFaxPage {
  int Rows = 0;
  std::vector<std::uint8_t> Bits;
  static constexpr int BytesPerRow = kFaxWidth / 8;
  bool Black(int X, int Row) const { return (Bits[static_cast<size_t>(Row) * BytesPerRow + X / 8] >> (7 - X % 8)) & 1; }
};

// Reads a picture file (path in UTF-8) drawn at PictureDpi and lays it on a
// fax page: scaled to the fax resolution, narrowed to the line width when it
// is wider, dots black where the picture is darker than middle grey. Raises
// EFaxError for a file that cannot be read or is no picture of a known kind.
TFaxPage ReadFaxPage(const std::string& Path, int PictureDpi);

// Writes the pages as one TIFF Class F file. Raises EFaxError on failure
// (the file is removed then).
void WriteFaxTiff(const std::string& Path, const std::vector<TFaxPage>& Pages);

}  // namespace faxprogram
