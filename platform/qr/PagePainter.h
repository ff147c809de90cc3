#pragma once
// The drawing interface every page output implements (the raster renderer,
// the vector PDF writer), and the text runs it receives.
//
// A painter never reads page records: TPagePlayer (PagePlayer.h) plays a
// stored page onto it, resolving resource numbers, normalising boxes and
// laying texts out once, in page units, so every painter puts every glyph
// at the same place. All coordinates are page units (hundredths of a
// millimetre from the page's top-left corner, y downwards); text positions
// are fractional.
//
// Call order for a page: BeginPage, then any drawing calls in painting order
// (later calls paint over earlier ones), then EndPage. BeginClip / EndClip
// come in pairs around drawing calls and do not nest.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/qr/PageMetafile.h"

class TBitmap;

// One glyph of a run. Glyphs pair one-to-one with the characters the font's
// charset decodes the record's bytes to.
struct TPageGlyph {
  char32_t Char = 0;    // Unicode code point shown (what a reader's text extraction gives back)
  uint32_t Index = 0;   // glyph number in its face
  int32_t Face = -1;    // font engine face (TFontEngine::FaceInfo: file, index in the file, synthesis)
  double X = 0;         // pen position on the page
  double Advance = 0;   // as the layout measured it
};

// One line of a text record, placed. What it points to is valid during the
// Text call only.
struct TPageTextRun {
  const TPageFont* Font = nullptr;  // name, size in points, style, charset, colour
  int16_t FontNumber = -1;          // the font's number in the page resources
  int32_t Face = -1;                // the face the font resolved to (glyphs the face lacks name the linked one)
  double Size = 0;                  // the em, page units (the font's points converted)
  TColor Color = clBlack;
  double X = 0;                     // start of the line (the first glyph's pen position)
  double Baseline = 0;
  double Width = 0;                 // advance of the whole line
  double Ascent = 0;                // of the font's character cell, above and below the baseline
  double Descent = 0;
  std::span<const TPageGlyph> Glyphs;
  // Underline and strike-out bars: from X to X + Width, LineThickness high,
  // their top edges at these heights.
  bool Underline = false;
  bool StrikeOut = false;
  double UnderlineTop = 0;
  double StrikeOutTop = 0;
  double LineThickness = 0;
};

// The dash pattern of a thin pen (on, off, on, off ... in screen pixels at
// 96 dpi), or null for a solid pen; every painter dashes alike. Wider pens
// draw solid, as geometric pens of the desktop do.
const std::vector<int>* PenDashPattern(TPenStyle Style);

class TPagePainter {
 public:
  virtual ~TPagePainter() = default;

  // A page of Width x Height page units starts.
  virtual void BeginPage(TPageUnit Width, TPageUnit Height) = 0;
  virtual void EndPage() = 0;

  // Drawing until EndClip stays inside Box.
  virtual void BeginClip(const TPageRect& Box) = 0;
  virtual void EndClip() = 0;

  virtual void Text(const TPageTextRun& Run) = 0;
  // Pen is never psClear.
  virtual void Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen) = 0;
  // Box has Left <= Right and Top <= Bottom. Pen is null for no frame (the
  // frame lies inside the box), Brush null for no filling; never both, and
  // never psClear or bsClear.
  virtual void Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) = 0;
  // The ellipse inside Box; Pen and Brush as for Rectangle.
  virtual void Ellipse(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) = 0;
  // Picture stretched into Box. Number is the picture's number in the page
  // resources: the same number is the same picture on every page of a run,
  // so a document can store it once.
  virtual void Picture(const TPageRect& Box, int32_t Number, const std::shared_ptr<const TBitmap>& Picture) = 0;
};
