/*
 * Draws page primitives (text runs, lines, rectangles, ellipses and pictures) directly into the
 * 24-bit scan lines of a bitmap. SetTarget picks the bitmap and destination rectangle, and
 * BeginPage maps page units onto it and fixes the page clip. Each drawing call converts page
 * coordinates to device pixels through TImpl, then hands the pixel work to the file-local TSurface
 * helpers. Every write goes through a TSurface whose clip lies inside the bitmap; BeginClip and
 * EndClip only narrow or restore that clip. Glyph coverage is fetched once per face, size and
 * glyph, and kept in a map until ClearCache.
 */
#include "platform/qr/RasterPainter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/FontEngine.h"

namespace {

// Colour channels are held in R, G, B order, while TSurface writes them in the B, G, R byte order
// of 24-bit rows.
struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
};

// Takes red from the low byte of the ColorToRGB value, green from the next byte and blue from the
// third.
TRgb RgbOf(TColor Color) {
  auto v = static_cast<uint32_t>(ColorToRGB(Color));
  return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
          static_cast<uint8_t>((v >> 16) & 0xFF)};
}

// (F - D) * A / 255 added to D, rounded, without a division.
inline uint8_t Mix(unsigned F, unsigned D, unsigned A) {
  // Adding 128 rounds, and (v + v/256)/256 stands in for v/255. Example: F=255, D=0, A=128 gives
  // v=32768, 32768+128=32896, and 32896>>8 is 128.
  unsigned v = F * A + D * (255 - A) + 128;
  return static_cast<uint8_t>((v + (v >> 8)) >> 8);
}

// The pixels a drawing call may touch, and the 24-bit rows behind them.
struct TSurface {
  // Points at the first byte of row 0; At reaches row Y by adding Y*Stride.
  uint8_t* Bits = nullptr;
  ptrdiff_t Stride = 0;
  TRect Clip;  // inside the bitmap

  uint8_t* At(int X, int Y) const { return Bits + Y * Stride + static_cast<ptrdiff_t>(X) * 3; }

  // Clips first. Grey colours (all channels equal) set each row with one memset; other colours
  // build the first row pixel by pixel and copy it to the remaining rows, so the per-pixel loop
  // runs only once per fill.
  void Fill(TRect R, TRgb C) const {
    R = IntersectRect(R, Clip);
    if (R.IsEmpty()) return;
    int w = R.Width();
    if (C.R == C.G && C.G == C.B) {
      for (int y = R.Top; y < R.Bottom; ++y) std::memset(At(R.Left, y), C.R, static_cast<size_t>(w) * 3);
      return;
    }
    uint8_t* first = At(R.Left, R.Top);
    for (int x = 0; x < w; ++x) {
      first[x * 3] = C.B;
      first[x * 3 + 1] = C.G;
      first[x * 3 + 2] = C.R;
    }
    for (int y = R.Top + 1; y < R.Bottom; ++y) std::memcpy(At(R.Left, y), first, static_cast<size_t>(w) * 3);
  }

  void Plot(int X, int Y, TRgb C) const {
    // Single-pixel writes check the clip themselves, so callers may pass any coordinates.
    if (!Clip.Contains(X, Y)) return;
    uint8_t* p = At(X, Y);
    p[0] = C.B;
    p[1] = C.G;
    p[2] = C.R;
  }

  // X2 is exclusive; the span goes through Fill and is clipped there.
  void HSpan(int X1, int X2, int Y, TRgb C) const { Fill({X1, Y, X2, Y + 1}, C); }
};

// Hatch brushes repeat every 8 device pixels, as the desktop's do.
bool HatchAt(TBrushStyle Style, int X, int Y) {
  // Uses device coordinates, not coordinates relative to the shape, so the pattern lines up across
  // neighbouring fills. Example: bsBDiagonal marks (7,0), (6,1) through (0,7) in each 8 by 8 cell.
  int x = X & 7, y = Y & 7;
  switch (Style) {
    case bsHorizontal: return y == 0;
    case bsVertical: return x == 0;
    case bsFDiagonal: return ((x - y) & 7) == 0;
    case bsBDiagonal: return ((x + y) & 7) == 7;
    case bsCross: return x == 0 || y == 0;
    case bsDiagCross: return ((x - y) & 7) == 0 || ((x + y) & 7) == 7;
    // Any other style, bsSolid included, counts as fully set.
    default: return true;
  }
}

void FillBrush(const TSurface& S, const TRect& R, const TPageBrush& Brush) {
  // bsClear paints nothing and bsSolid takes the fast Fill. Hatch styles plot only the hatched
  // pixels and leave the others untouched.
  if (Brush.Style == bsClear) return;
  TRgb c = RgbOf(Brush.Color);
  if (Brush.Style == bsSolid) {
    S.Fill(R, c);
    return;
  }
  TRect r = IntersectRect(R, S.Clip);
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (HatchAt(Brush.Style, x, y)) S.Plot(x, y, c);
}

// Walks an on/off pattern one pixel at a time: even entries are on lengths, odd entries off
// lengths. With {3, 2}, Next returns true three times, then false twice, then repeats. A null
// pattern means solid.
struct TDasher {
  const std::vector<int>* Pattern = nullptr;
  size_t Index = 0;
  int Left = 0;
  explicit TDasher(const std::vector<int>* P) : Pattern(P) {
    // A given pattern must have at least one entry; the first on run starts at its full length.
    if (P) Left = (*P)[0];
  }
  // Whether the next pixel along the line is drawn.
  bool Next() {
    if (!Pattern) return true;
    bool on = (Index % 2) == 0;
    if (--Left <= 0) {
      Index = (Index + 1) % Pattern->size();
      Left = (*Pattern)[Index];
    }
    return on;
  }
};

// A line of Width pixels, both end points drawn so that frames made of lines
// close their corners.
void DrawLine(const TSurface& S, int X1, int Y1, int X2, int Y2, int Width, TRgb C,
              const std::vector<int>* Pattern) {
  // With Width 3, lo is 1, and a horizontal line covers rows Y1-1 to Y1+1.
  int lo = Width / 2;  // thickness spreads evenly, the odd pixel after the line
  // Solid horizontal and vertical lines become a single rectangle fill; the +1 makes the far end
  // point inclusive.
  if (!Pattern && (Y1 == Y2 || X1 == X2)) {
    if (Y1 == Y2)
      S.Fill({std::min(X1, X2), Y1 - lo, std::max(X1, X2) + 1, Y1 - lo + Width}, C);
    else
      S.Fill({X1 - lo, std::min(Y1, Y2), X1 - lo + Width, std::max(Y1, Y2) + 1}, C);
    return;
  }
  // Integer Bresenham walk for every octant: dy is kept negative, and err tracks the distance to
  // the ideal line, so each step moves x, y or both.
  TDasher dash(Pattern);
  int dx = std::abs(X2 - X1), dy = -std::abs(Y2 - Y1);
  int sx = X1 < X2 ? 1 : -1, sy = Y1 < Y2 ? 1 : -1;
  int err = dx + dy, x = X1, y = Y1;
  // Clip cheaply: skip the walk when the line's box misses the surface.
  TRect bounds{std::min(X1, X2) - lo, std::min(Y1, Y2) - lo, std::max(X1, X2) - lo + Width,
               std::max(Y1, Y2) - lo + Width};
  if (IntersectRect(bounds, S.Clip).IsEmpty()) return;
  while (true) {
    if (dash.Next()) {
      // Wide pens stamp a Width-sided square at each step, so diagonal wide lines are built from
      // overlapping squares.
      if (Width == 1)
        S.Plot(x, y, C);
      else
        S.Fill({x - lo, y - lo, x - lo + Width, y - lo + Width}, C);
    }
    // Tested after plotting so that the end point is drawn.
    if (x == X2 && y == Y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The span of row Y (pixel centre) inside the ellipse within R; false when
// the row misses it.
bool EllipseSpan(const TRect& R, int Y, int& X1, int& X2) {
  // Solves the ellipse equation at the row centre: t is the vertical offset in radii, and half the
  // row's width is a times sqrt(1-t*t). Example: a 10 by 10 R at the origin with Y=0 gives t=-0.9
  // and half about 2.18, so the span is 3 to 7.
  double a = R.Width() / 2.0, b = R.Height() / 2.0;
  if (a <= 0 || b <= 0) return false;
  double cx = R.Left + a, cy = R.Top + b;
  double t = (Y + 0.5 - cy) / b;
  if (t <= -1 || t >= 1) return false;
  double half = a * std::sqrt(1 - t * t);
  X1 = static_cast<int>(std::lround(cx - half));
  X2 = static_cast<int>(std::lround(cx + half));
  // A row whose rounded span is empty counts as a miss.
  return X2 > X1;
}

// Scales by nearest-neighbour sampling: each destination offset maps to offset*source size/box
// size, rounded down. Example: with a box 100 wide and a picture 50 wide, box column 37 reads
// source column 18.
void DrawPicture(const TSurface& S, const TRect& Box, const TBitmap& Picture) {
  if (Picture.Empty() || Box.IsEmpty()) return;
  TRect r = IntersectRect(Box, S.Clip);
  if (r.IsEmpty()) return;
  int sw = Picture.Width(), sh = Picture.Height();
  // Source columns are worked out once for the clipped width and reused on every row.
  std::vector<int> columns(static_cast<size_t>(r.Width()));
  for (int x = r.Left; x < r.Right; ++x)
    columns[x - r.Left] = static_cast<int>((static_cast<int64_t>(x - Box.Left) * sw) / Box.Width());
  bool transparent = Picture.Transparent();
  uint32_t key = transparent ? static_cast<uint32_t>(ColorToRGB(Picture.TransparentColor())) : 0;
  // 24-bit pictures are read straight from their scan lines in B, G, R order. Other formats go
  // through Pixel, whose value carries red in the low byte.
  bool direct = Picture.PixelFormat() == pf24bit;
  for (int y = r.Top; y < r.Bottom; ++y) {
    int srcY = static_cast<int>((static_cast<int64_t>(y - Box.Top) * sh) / Box.Height());
    uint8_t* d = S.At(r.Left, y);
    const uint8_t* row = direct ? Picture.ScanLine(srcY) : nullptr;
    for (int i = 0; i < r.Width(); ++i, d += 3) {
      uint8_t b, g, rr;
      if (direct) {
        const uint8_t* p = row + columns[i] * 3;
        b = p[0], g = p[1], rr = p[2];
      } else {
        auto v = static_cast<uint32_t>(Picture.Pixel(columns[i], srcY));
        rr = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
      }
      // Pixels that match the transparent colour are skipped, so the surface below stays visible.
      if (transparent && (static_cast<uint32_t>(rr) | (g << 8u) | (static_cast<uint32_t>(b) << 16u)) == key) continue;
      d[0] = b;
      d[1] = g;
      d[2] = rr;
    }
  }
}

}  // namespace

// Per-page state: Page holds the page clip and S holds the clip that drawing calls use. Sx and Sy
// are device pixels per page unit.
struct TRasterPainter::TImpl {
  TBitmap* Target = nullptr;
  TRect Dest;
  TSurface Page;  // clipped to the destination and the bitmap
  TSurface S;     // Page, clipped further while a clip is set
  double Sx = 1, Sy = 1;
  // Vertical device pixels per inch; Text sizes glyphs from it.
  double YDpi = 96;
  // Glyph coverage by face, pixel size and glyph number: looked up in the
  // font engine once, then without its lock.
  std::unordered_map<uint64_t, const TGlyphImage*> Glyphs;

  // Rounds half up from the destination corner. Example: Dest.Left 10, Sx 2 and V 3.3 give
  // floor(7.1)=7, so the result is 17.
  int X(double V) const { return Dest.Left + static_cast<int>(std::floor(V * Sx + 0.5)); }
  int Y(double V) const { return Dest.Top + static_cast<int>(std::floor(V * Sy + 0.5)); }
  TRect Box(const TPageRect& R) const { return {X(R.Left), Y(R.Top), X(R.Right), Y(R.Bottom)}; }
  int PenWidth(const TPagePen& P) const {
    // Pens scale by the smaller of the two scales and never drop below one pixel.
    return std::max(1, static_cast<int>(std::lround(P.Width * std::min(Sx, Sy))));
  }
  const TGlyphImage& Glyph(int32_t Face, uint32_t Index, int Ppem) {
    // The key packs the face's low 16 bits into the top 16 bits, the pixel size into the next 16
    // and the glyph number into the low 32.
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(Face)) << 48) |
                   (static_cast<uint64_t>(Ppem & 0xFFFF) << 32) | Index;
    auto it = Glyphs.find(key);
    if (it != Glyphs.end()) return *it->second;
    // The map holds only pointers into the font engine's images.
    const TGlyphImage* g = TFontEngine::Instance().GlyphImage(Face, Index, Ppem);
    Glyphs.emplace(key, g);
    return *g;
  }
};

TRasterPainter::TRasterPainter() : FImpl(std::make_unique<TImpl>()) {}
TRasterPainter::~TRasterPainter() = default;

// Only the pointers are dropped, so later Text calls look the glyphs up in the font engine again.
void TRasterPainter::ClearCache() { FImpl->Glyphs.clear(); }

void TRasterPainter::SetTarget(TBitmap& Target, const TRect& Dest) {
  // At and every fill assume three bytes per pixel.
  assert(Target.PixelFormat() == pf24bit);
  FImpl->Target = &Target;
  FImpl->Dest = Dest;
}

void TRasterPainter::BeginPage(TPageUnit Width, TPageUnit Height) {
  TImpl& I = *FImpl;
  assert(I.Target && Width > 0 && Height > 0);
  // Must follow SetTarget. The scales are recomputed for each page, so pages of different sizes
  // all fill Dest.
  I.Page.Bits = I.Target->ScanLine(0);
  I.Page.Stride = I.Target->BytesPerScanLine();
  // The page clip is the part of Dest that lies on the bitmap, so a Dest reaching past the bitmap
  // is cut there.
  I.Page.Clip = IntersectRect(I.Dest, Rect(0, 0, I.Target->Width(), I.Target->Height()));
  I.S = I.Page;
  I.Sx = static_cast<double>(I.Dest.Width()) / Width;
  I.Sy = static_cast<double>(I.Dest.Height()) / Height;
  // Turns the vertical scale into pixels per inch for glyph sizing.
  I.YDpi = I.Sy * PageUnitsPerInch;
}

// A new SetTarget is needed after this before the next BeginPage.
void TRasterPainter::EndPage() { FImpl->Target = nullptr; }

// Clips do not nest: each one is the box intersected with the page clip, and it replaces any
// earlier clip.
void TRasterPainter::BeginClip(const TPageRect& Box) { FImpl->S.Clip = IntersectRect(FImpl->Box(Box), FImpl->Page.Clip); }

void TRasterPainter::EndClip() { FImpl->S.Clip = FImpl->Page.Clip; }

void TRasterPainter::Text(const TPageTextRun& Run) {
  TImpl& I = *FImpl;
  const TSurface& S = I.S;
  if (S.Clip.IsEmpty() || Run.Glyphs.empty()) return;
  // Glyph pixel size comes from the font's point size at the vertical resolution, with the sign of
  // Size ignored and a floor of 1.
  int ppem = std::max(1, static_cast<int>(std::lround(std::fabs(Run.Font->Size) * I.YDpi / PointsPerInch)));
  TRgb color = RgbOf(Run.Color);
  int baseline = I.Y(Run.Baseline);
  const TRect& clip = S.Clip;
  for (const TPageGlyph& pg : Run.Glyphs) {
    const TGlyphImage& g = I.Glyph(pg.Face, pg.Index, ppem);
    if (g.Width == 0 || g.Rows == 0) continue;
    // g.Left and g.Top offset the coverage image from the glyph's pen position and from the
    // baseline.
    int gx = I.X(pg.X) + g.Left;
    int gy = baseline - g.Top;
    // c0 to c1 and r0 to r1 are the glyph columns and rows inside the clip, so At never leaves the
    // surface.
    int c0 = std::max(0, clip.Left - gx), c1 = std::min(g.Width, clip.Right - gx);
    int r0 = std::max(0, clip.Top - gy), r1 = std::min(g.Rows, clip.Bottom - gy);
    if (c0 >= c1 || r0 >= r1) continue;
    const uint8_t* cov = g.Coverage.data() + static_cast<size_t>(r0) * g.Width;
    for (int r = r0; r < r1; ++r, cov += g.Width) {
      uint8_t* p = S.At(gx + c0, gy + r);
      for (int c = c0; c < c1; ++c, p += 3) {
        unsigned a = cov[c];
        // Zero coverage leaves the pixel as it is, full coverage overwrites it, and any value in
        // between blends through Mix.
        if (a == 0) continue;
        if (a == 255) {
          p[0] = color.B;
          p[1] = color.G;
          p[2] = color.R;
        } else {
          p[0] = Mix(color.B, p[0], a);
          p[1] = Mix(color.G, p[1], a);
          p[2] = Mix(color.R, p[2], a);
        }
      }
    }
  }
  if (Run.Underline || Run.StrikeOut) {
    int x1 = I.X(Run.X), x2 = I.X(Run.X + Run.Width);
    int thickness = std::max(1, static_cast<int>(std::lround(Run.LineThickness * I.Sy)));
    if (Run.Underline) {
      // The underline starts at least one row below the baseline, so it never covers the baseline
      // row.
      int top = std::max(baseline + 1, I.Y(Run.UnderlineTop));
      S.Fill({x1, top, x2, top + thickness}, color);
    }
    if (Run.StrikeOut) {
      int top = I.Y(Run.StrikeOutTop);
      S.Fill({x1, top, x2, top + thickness}, color);
    }
  }
}

void TRasterPainter::Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen) {
  TImpl& I = *FImpl;
  int w = I.PenWidth(Pen);
  // Dash patterns apply only to one-pixel pens; wider pens always draw solid.
  DrawLine(I.S, I.X(X1), I.Y(Y1), I.X(X2), I.Y(Y2), w, RgbOf(Pen.Color), w == 1 ? PenDashPattern(Pen.Style) : nullptr);
}

void TRasterPainter::Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) {
  TImpl& I = *FImpl;
  const TSurface& S = I.S;
  TRect r = I.Box(Box);
  // The brush fills the whole box first, and the frame is drawn over it.
  if (Brush) FillBrush(S, r, *Brush);
  if (!Pen || r.IsEmpty()) return;
  // Width is capped at half the shorter side so opposite bars cannot pass each other. Example: a
  // 10 by 4 box with a 5-pixel pen gets a 2-pixel frame, whose top and bottom bars cover all four
  // rows.
  int w = std::min(I.PenWidth(*Pen), std::max(1, std::min(r.Width(), r.Height()) / 2));
  TRgb c = RgbOf(Pen->Color);
  const std::vector<int>* pattern = w == 1 ? PenDashPattern(Pen->Style) : nullptr;
  if (!pattern) {
    // The frame lies inside the box.
    S.Fill({r.Left, r.Top, r.Right, r.Top + w}, c);
    S.Fill({r.Left, r.Bottom - w, r.Right, r.Bottom}, c);
    S.Fill({r.Left, r.Top + w, r.Left + w, r.Bottom - w}, c);
    S.Fill({r.Right - w, r.Top + w, r.Right, r.Bottom - w}, c);
  } else {
    // Each side restarts the dash pattern because every DrawLine builds its own TDasher. Adjacent
    // sides share their corner pixels.
    DrawLine(S, r.Left, r.Top, r.Right - 1, r.Top, 1, c, pattern);
    DrawLine(S, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, 1, c, pattern);
    DrawLine(S, r.Right - 1, r.Bottom - 1, r.Left, r.Bottom - 1, 1, c, pattern);
    DrawLine(S, r.Left, r.Bottom - 1, r.Left, r.Top, 1, c, pattern);
  }
}

void TRasterPainter::Ellipse(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) {
  TImpl& I = *FImpl;
  const TSurface& S = I.S;
  TRect r = I.Box(Box);
  if (r.IsEmpty()) return;
  int w = Pen ? I.PenWidth(*Pen) : 0;
  // inner is the area inside the pen; with no pen, w is 0 and inner equals r.
  TRect inner = InflateRect(r, -w, -w);
  if (Brush) {
    for (int y = std::max(r.Top, S.Clip.Top); y < std::min(r.Bottom, S.Clip.Bottom); ++y) {
      int x1, x2;
      // With a pen, the brush fills only the inside of the frame.
      if (!EllipseSpan(Pen ? inner : r, y, x1, x2)) continue;
      FillBrush(S, {x1, y, x2, y + 1}, *Brush);
    }
  }
  if (Pen) {
    TRgb c = RgbOf(Pen->Color);
    for (int y = std::max(r.Top, S.Clip.Top); y < std::min(r.Bottom, S.Clip.Bottom); ++y) {
      int o1, o2, i1, i2;
      if (!EllipseSpan(r, y, o1, o2)) continue;
      // Where a row crosses the inner ellipse, only its two end pieces are drawn, each at least
      // one pixel wide. Rows above or below the inner ellipse are drawn in full.
      if (!inner.IsEmpty() && EllipseSpan(inner, y, i1, i2)) {
        S.HSpan(o1, std::max(o1 + 1, i1), y, c);
        S.HSpan(std::min(o2 - 1, i2), o2, y, c);
      } else {
        S.HSpan(o1, o2, y, c);
      }
    }
  }
}

void TRasterPainter::Picture(const TPageRect& Box, int32_t, const std::shared_ptr<const TBitmap>& Picture) {
  // A null picture draws nothing.
  if (Picture) DrawPicture(FImpl->S, FImpl->Box(Box), *Picture);
}
