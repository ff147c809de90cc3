#pragma once
// Where a paragraph of a report text breaks into lines: the one rule that
// generation (word-wrapped items become one text record a line) and drawing
// (texts with ptaWordWrap) share, so both break a text at the same places.
//
// A line may end after a blank, and before or after a wide (double-byte)
// character; a word alone wider than the line breaks where the line is
// full. The first character of a line always stays on it. Blanks at a break
// belong to neither line.
//
// Widths are in measuring pixels (see PageUnits.h) and compared with the
// line's width in page units after rounding, as text boxes are sized.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/qr/PageUnits.h"

struct TBreakChar {
  int32_t Advance = 0;  // measuring pixels
  bool Space = false;
  bool Wide = false;
};

struct TBrokenLine {
  size_t Begin = 0;  // first character
  size_t End = 0;    // after the last character, blanks at the break excluded
  int64_t Width = 0; // measuring pixels of Begin..End
};

// Breaks Chars into lines no wider than Width (page units) where it can.
// An empty paragraph is one empty line. Out is cleared first.
void BreakLines(const std::vector<TBreakChar>& Chars, TPageUnit Width, std::vector<TBrokenLine>& Out);
