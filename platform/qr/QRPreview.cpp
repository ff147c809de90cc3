/*
 * Shows one page of a page store inside a windowed control, scaled by a zoom and scrolled.
 * Attaching a store wraps the store's page handler so that the earlier handler still runs, and the
 * first page becomes current as soon as one exists; Unhook puts the earlier handler back. In the
 * fit modes, Refit works out the zoom again whenever the page, the bounds or the mode changes, and
 * every zoom change clamps the scroll offset again. Paint renders the current page into a new
 * bitmap at the zoomed size and draws it inside a margin.
 */
#include "platform/qr/QRPreview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/qr/PageRender.h"
#include "platform/qr/PageUnits.h"
#include "platform/qr/PageStore.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Publisher.h"
#include "platform/vcl/WindowPicture.h"

KW_DEFINE_EVENT_TYPEINFO(TPageAvailableEvent)
KW_DEFINE_ENUM_TYPEINFO(TQRZoomState, "qrZoomToFit", "qrZoomToWidth", "qrZoomOther")
KW_REGISTER_CLASS(TQRPreview)

namespace {

constexpr TColor PreviewBackground = 0x808080;

// The page's size in pixels at 100 %: 96 pixels per inch.
double PixelsAt100(int PageUnits) { return PageUnits * DesignPixelsPerInch / PageUnitsPerInch; }

void PaintPreview(TControl& Control, TCanvas& Canvas, const TRect& Bounds) {
  static_cast<TQRPreview&>(Control).Paint(Canvas, Bounds);
}

// Registered with the class: a window picture of the preview window shows
// the page.
const bool PainterRegistered = [] {
  // The constructor refers to PainterRegistered, which guarantees that this registration has run
  // before any preview exists.
  RegisterControlPainter(TQRPreview::StaticClass(), &PaintPreview);
  return true;
}();

}  // namespace

void TQRPreview::PublishMembers(TPublisher<TQRPreview>& P) {
  P.Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  P.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  P.Property("Zoom", &TQRPreview::Zoom, &TQRPreview::SetZoom).Default(100);
  P.Property("PageNumber", &TQRPreview::PageNumber, &TQRPreview::SetPageNumber).Default(0);
  P.Property("OnPageAvailable", &TQRPreview::OnPageAvailable, &TQRPreview::OnPageAvailable);
}

TQRPreview::TQRPreview(TComponent* AOwner)
    : TWinControl(AOwner), FRenderer(std::make_unique<TPageRenderer>()) {
  (void)PainterRegistered;
  SetBounds(0, 0, 320, 240);
}

TQRPreview::~TQRPreview() { Unhook(); }

// The store's handler is a lambda that captures this, so the destructor calls Unhook to put the
// earlier handler back before the preview goes away.
void TQRPreview::Unhook() {
  if (!FStore) return;
  FStore->OnPageAvailable = std::move(FPrevious);
  FPrevious = nullptr;
  FStore = nullptr;
}

void TQRPreview::SetPageStore(TPageStore* Store) {
  if (Store == FStore) return;
  Unhook();
  FStore = Store;
  FPageNumber = 0;
  FScroll = {};
  if (FStore) {
    // The earlier handler is copied before it is replaced; the new lambda calls it first and then
    // PageAvailable.
    FPrevious = FStore->OnPageAvailable;
    FStore->OnPageAvailable = [this](int Count) {
      if (FPrevious) FPrevious(Count);
      PageAvailable(Count);
    };
    if (PageCount() > 0) FPageNumber = 1;
  }
  Refit();
}

int TQRPreview::PageCount() const { return FStore ? FStore->PageCount() : 0; }

void TQRPreview::SetPageNumber(int Value) {
  int count = PageCount();
  // With five pages, 9 becomes 5 and 0 becomes 1; with no pages the number is 0.
  int page = count == 0 ? 0 : std::clamp(Value, 1, count);
  if (page != FPageNumber) {
    FPageNumber = page;
    ScrollToTopLeft();
    Refit();
  }
}

void TQRPreview::PageAvailable(int Count) {
  // Only the first page to arrive becomes current, and later pages leave the view where it is; the
  // event still fires for every page.
  if (FPageNumber == 0 && Count > 0) {
    FPageNumber = 1;
    Refit();
  }
  OnPageAvailable(this, Count);
}

void TQRPreview::SetZoom(int Percent) {
  // Any call leaves the fit modes, even when the clamped value equals the current zoom.
  FZoomState = qrZoomOther;
  int zoom = std::clamp(Percent, MinZoom, MaxZoom);
  if (zoom != FZoom) {
    FZoom = zoom;
    SetScrollPos(FScroll);
  }
}

void TQRPreview::ZoomToFit() {
  FZoomState = qrZoomToFit;
  Refit();
}

void TQRPreview::ZoomToWidth() {
  FZoomState = qrZoomToWidth;
  Refit();
}

void TQRPreview::Refit() {
  if (FZoomState == qrZoomOther || !FStore) return;
  // Without a current page the fit is worked out on page 1. If the client width less both margins
  // is 600 pixels and the page is 800 pixels wide at 100 %, byWidth is 75; to-fit takes the
  // smaller of this and the height ratio, then floors and clamps it.
  TPageRef page = FStore->Page(std::max(1, FPageNumber));
  if (!page || page->Width() <= 0 || page->Height() <= 0) return;
  double w = PixelsAt100(page->Width()), h = PixelsAt100(page->Height());
  double byWidth = (ClientWidth() - 2 * PageMargin) * 100.0 / w;
  double zoom = byWidth;
  if (FZoomState == qrZoomToFit) zoom = std::min(byWidth, (ClientHeight() - 2 * PageMargin) * 100.0 / h);
  FZoom = std::clamp(static_cast<int>(std::floor(zoom)), MinZoom, MaxZoom);
  SetScrollPos(FScroll);
}

void TQRPreview::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  Refit();
}

TSize TQRPreview::PagePixels() const {
  TPageRef page = FStore && FPageNumber > 0 ? FStore->Page(FPageNumber) : nullptr;
  if (!page) return {};
  // Each side is rounded and kept at 1 pixel or more, so ContentSize can treat cx == 0 as meaning
  // no page.
  return {std::max(1, static_cast<int>(std::lround(PixelsAt100(page->Width()) * FZoom / 100.0))),
          std::max(1, static_cast<int>(std::lround(PixelsAt100(page->Height()) * FZoom / 100.0)))};
}

TSize TQRPreview::ContentSize() const {
  TSize page = PagePixels();
  if (page.cx == 0) return {};
  return {page.cx + 2 * PageMargin, page.cy + 2 * PageMargin};
}

void TQRPreview::SetScrollPos(TPoint Value) {
  TSize content = ContentSize();
  // With content 1000 pixels wide in an 800-pixel client, X stays between 0 and 200; content
  // narrower than the client holds X at 0.
  FScroll.X = std::clamp(Value.X, 0, std::max(0, content.cx - ClientWidth()));
  FScroll.Y = std::clamp(Value.Y, 0, std::max(0, content.cy - ClientHeight()));
}

bool TQRPreview::DrawPage(TBitmap& Target) {
  TPageRef page = FStore && FPageNumber > 0 ? FStore->Page(FPageNumber) : nullptr;
  if (!page) return false;
  TSize size = PagePixels();
  if (Target.PixelFormat() != pf24bit) Target.SetPixelFormat(pf24bit);
  Target.SetSize(size.cx, size.cy);
  // Every byte is set to 0xFF before the renderer draws, so the target shows none of its earlier
  // pixels.
  std::memset(Target.ScanLine(0), 0xFF, static_cast<size_t>(Target.BytesPerScanLine()) * size.cy);
  FRenderer->Draw(*page, FStore->Resources(), Target, Rect(0, 0, size.cx, size.cy));
  return true;
}

void TQRPreview::Paint(TCanvas& Canvas, const TRect& Bounds) {
  Canvas.Brush()->SetColor(PreviewBackground);
  Canvas.Brush()->SetStyle(bsSolid);
  Canvas.FillRect(Bounds);
  TBitmap page;
  if (!DrawPage(page)) return;
  Canvas.Draw(Bounds.Left + PageMargin - FScroll.X, Bounds.Top + PageMargin - FScroll.Y, page);
}
