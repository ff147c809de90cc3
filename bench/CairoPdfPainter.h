#pragma once
// The comparison the vector PDF writer was chosen against: the same played
// pages drawn onto cairo's PDF surface (cairo subsets and embeds the fonts
// and writes ToUnicode maps itself). Only built for the benchmark, when
// cairo's development files are installed.

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "platform/qr/PagePainter.h"

class TCairoPdfPainter : public TPagePainter {
 public:
  explicit TCairoPdfPainter(const std::string& FileName);
  ~TCairoPdfPainter() override;

  void BeginPage(TPageUnit Width, TPageUnit Height) override;
  void EndPage() override;
  void BeginClip(const TPageRect& Box) override;
  void EndClip() override;
  void Text(const TPageTextRun& Run) override;
  void Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen) override;
  void Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) override;
  void Ellipse(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) override;
  void Picture(const TPageRect&, int32_t, const std::shared_ptr<const TBitmap>&) override {}

 private:
  void Colour(TColor Color);
  cairo_font_face_t* FaceOf(int32_t Face);

  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCairo = nullptr;
  bool FFirst = true;
  FT_Library FLibrary = nullptr;
  std::vector<cairo_font_face_t*> FFaces;
  std::vector<cairo_glyph_t> FGlyphs;
  std::vector<cairo_text_cluster_t> FClusters;
  std::string FUtf8;
};
