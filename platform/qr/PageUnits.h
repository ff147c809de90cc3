#pragma once
// The units report pages are measured in, and the conversions between them.
//
// - Page units: hundredths of a millimetre from the page's top-left corner
//   (2540 to the inch); every generated page record is in them.
// - Points: 1/72 inch; font sizes, and the unit of PDF pages.
// - Dots: device pixels at some resolution (dots per inch).
// - Measuring pixels: texts are measured with the font engine at MeasureDpi
//   and converted to page units, fine enough that rounding stays below a
//   hundredth of a millimetre a character. Generation and drawing measure
//   alike, so a line never breaks where generation did not break it.

#include <cmath>
#include <cstdint>

// 1/100 mm: A4 is 21000 x 29700.
using TPageUnit = int32_t;

constexpr double PageUnitsPerInch = 2540.0;
constexpr double PointsPerInch = 72.0;
constexpr int MeasureDpi = 600;

inline TPageUnit MMToPage(double Millimetres) {
  return static_cast<TPageUnit>(Millimetres * 100 + (Millimetres >= 0 ? 0.5 : -0.5));
}
inline double PageToPoints(double Value) { return Value * PointsPerInch / PageUnitsPerInch; }
inline double PointsToPage(double Points) { return Points * PageUnitsPerInch / PointsPerInch; }
// Dots at Dpi of a font size in points, unrounded.
inline double PointsToDots(double Points, double Dpi) { return Points * Dpi / PointsPerInch; }

// Pixels at Dpi (rounded half away from zero, so a length and its negation
// map symmetrically) of a page length, and back.
inline int PageToPixels(TPageUnit Value, int Dpi) {
  return static_cast<int>(std::lround(static_cast<double>(Value) * Dpi / PageUnitsPerInch));
}
inline TPageUnit PixelsToPage(int Pixels, int Dpi) {
  if (Dpi <= 0) return 0;
  return static_cast<TPageUnit>(std::lround(static_cast<double>(Pixels) * PageUnitsPerInch / Dpi));
}

// Measuring pixels to page units: exactly, and rounded as box sizes are.
inline double MeasuredToPageExact(double Pixels) { return Pixels * PageUnitsPerInch / MeasureDpi; }
inline TPageUnit MeasuredToPage(double Pixels) { return static_cast<TPageUnit>(std::lround(MeasuredToPageExact(Pixels))); }
// The pixels to the em of a font size (points) at MeasureDpi.
inline int MeasurePpem(double Points) {
  int Ppem = static_cast<int>(std::lround(std::fabs(Points) * MeasureDpi / PointsPerInch));
  return Ppem < 1 ? 1 : Ppem;
}
