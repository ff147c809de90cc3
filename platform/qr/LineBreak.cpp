/*
 * Breaks characters into lines greedily: advances add up until one more would exceed Width, and
 * the line ends at the last break chance (after a space, or beside a wide character). Trailing
 * spaces are left out of each line's width and skipped before the next line.
 */
#include "platform/qr/LineBreak.h"

#include <cassert>

void BreakLines(const std::vector<TBreakChar>& Chars, TPageUnit Width, std::vector<TBrokenLine>& Out) {
  Out.clear();
  size_t n = Chars.size();
  if (n == 0) {
    Out.push_back({});
    return;
  }
  size_t start = 0;
  while (start < n) {
    size_t j = start, lastBreak = start;
    int64_t width = 0;
    bool broke = false;
    for (; j < n; ++j) {
      if (j > start && (Chars[j].Wide || Chars[j - 1].Wide || Chars[j - 1].Space)) lastBreak = j;
      // The first character of a line is never tested, so one wider than Width still makes a line.
      if (j > start && MeasuredToPage(static_cast<double>(width + Chars[j].Advance)) > Width) {
        broke = true;
        break;
      }
      width += Chars[j].Advance;
    }
    size_t end = j, next = j;
    if (broke && !Chars[j].Space && lastBreak > start) end = next = lastBreak;
    size_t trimmed = end;
    while (trimmed > start && Chars[trimmed - 1].Space) --trimmed;
    int64_t lineWidth = 0;
    for (size_t i = start; i < trimmed; ++i) lineWidth += Chars[i].Advance;
    Out.push_back({start, trimmed, lineWidth});
    if (!broke) break;
    while (next < n && Chars[next].Space) ++next;
    assert(next > start);  // every line takes at least one character
    start = next;
  }
}
