#pragma once
// The raster painter: draws played pages straight into the 24-bit scan
// lines of a bitmap, the page mapped onto a destination rectangle with
// independent horizontal and vertical scales.
//
// The rectangle may lie partly outside the bitmap (picture export cuts the
// margins that way); nothing is drawn outside it or the bitmap. Glyphs are
// drawn at the vertical resolution from the font engine's cached coverage,
// each at the place the player's layout gives it; when the two scales
// differ, glyphs keep their shapes and only their places follow the
// horizontal scale, so a text still fills the same part of its box.
//
// Most callers want TPageRenderer (PageRender.h), which plays pages onto
// this painter for any pixel format.

#include <memory>

#include "platform/qr/PagePainter.h"
#include "platform/vcl/Graphics.h"

class TRasterPainter : public TPagePainter {
 public:
  TRasterPainter();
  ~TRasterPainter() override;
  TRasterPainter(const TRasterPainter&) = delete;
  TRasterPainter& operator=(const TRasterPainter&) = delete;

  // Where the next page goes: Target must be a 24-bit bitmap and stay alive
  // until EndPage; the page is stretched over Dest.
  void SetTarget(TBitmap& Target, const TRect& Dest);

  void BeginPage(TPageUnit Width, TPageUnit Height) override;
  void EndPage() override;
  void BeginClip(const TPageRect& Box) override;
  void EndClip() override;
  void Text(const TPageTextRun& Run) override;
  void Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen) override;
  void Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) override;
  void Ellipse(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) override;
  void Picture(const TPageRect& Box, int32_t Number, const std::shared_ptr<const TBitmap>& Picture) override;

  // Forgets the glyphs looked up so far (they stay in the font engine).
  void ClearCache();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
