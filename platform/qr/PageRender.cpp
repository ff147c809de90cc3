/*
 * Pairs one page player with one raster painter so both keep their caches across pages. Draw
 * returns early on an empty target, destination or page, sends any bitmap that is not 24-bit
 * through a 24-bit copy by calling itself once, then points the painter at the bitmap and
 * rectangle before the player plays the page. Render sizes and whitens the bitmap and then goes
 * through Draw. DrawPage and RenderPage build a renderer per call, so nothing is cached between
 * their calls.
 */
#include "platform/qr/PageRender.h"

#include <algorithm>
#include <cstring>

#include "platform/qr/PageMetafile.h"
#include "platform/qr/PagePlayer.h"
#include "platform/qr/RasterPainter.h"
#include "platform/vcl/Bitmap.h"

struct TPageRenderer::TImpl {
  TPagePlayer Player;
  TRasterPainter Painter;
};

TPageRenderer::TPageRenderer() : FImpl(std::make_unique<TImpl>()) {}
TPageRenderer::~TPageRenderer() = default;

void TPageRenderer::ClearCache() {
  FImpl->Player.ClearCache();
  FImpl->Painter.ClearCache();
}

void TPageRenderer::Draw(const TPageMetafile& Page, const TPageResources& Resources, TBitmap& Target,
                         const TRect& Dest) {
  // Any of these returns with Target left as it was.
  if (Target.Empty() || Dest.IsEmpty() || Page.Width() <= 0 || Page.Height() <= 0) return;
  if (Target.PixelFormat() != pf24bit) {
    // Draw through a 24-bit copy and bring the result back to the target's own format.
    TBitmap copy;
    copy.Assign(&Target);
    TPixelFormat format = Target.PixelFormat();
    copy.SetPixelFormat(pf24bit);
    Draw(Page, Resources, copy, Dest);
    copy.SetPixelFormat(format);
    Target.Assign(&copy);
    return;
  }
  // Dest may overhang the bitmap, but one wholly outside it shows nothing: Dest (-50,0,-10,100) on
  // a 200x100 bitmap meets it in an empty rectangle.
  if (IntersectRect(Dest, Rect(0, 0, Target.Width(), Target.Height())).IsEmpty()) return;
  FImpl->Painter.SetTarget(Target, Dest);
  FImpl->Player.Play(Page, Resources, FImpl->Painter);
}

void TPageRenderer::Render(const TPageMetafile& Page, const TPageResources& Resources, int Dpi,
                           TBitmap& Target) {
  if (Dpi <= 0) Dpi = 96;
  int w = std::max(1, PageToPixels(Page.Width(), Dpi));
  int h = std::max(1, PageToPixels(Page.Height(), Dpi));
  if (Target.PixelFormat() != pf24bit) Target.SetPixelFormat(pf24bit);
  if (Target.Width() != w || Target.Height() != h) Target.SetSize(w, h);
  // Every byte 0xFF makes every 24-bit pixel white; the span counts whole scan lines, padding
  // included.
  std::memset(Target.ScanLine(0), 0xFF, static_cast<size_t>(Target.BytesPerScanLine()) * h);
  Draw(Page, Resources, Target, Rect(0, 0, w, h));
}

void DrawPage(const TPageMetafile& Page, const TPageResources& Resources, TBitmap& Target,
              const TRect& Dest) {
  TPageRenderer renderer;
  renderer.Draw(Page, Resources, Target, Dest);
}

std::unique_ptr<TBitmap> RenderPage(const TPageMetafile& Page, const TPageResources& Resources,
                                    int Dpi) {
  auto bitmap = std::make_unique<TBitmap>();
  TPageRenderer renderer;
  renderer.Render(Page, Resources, Dpi, *bitmap);
  return bitmap;
}
