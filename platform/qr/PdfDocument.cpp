#include "platform/qr/PdfDocument.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>

#include "platform/qr/PagePainter.h"
#include "platform/qr/PdfFileWriter.h"
#include "platform/qr/PdfFonts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Bitmap.h"

namespace {

using PdfText::AppendInt;
using PdfText::AppendNumber;

// How far (page units) a glyph may sit from its place in the layout: the
// layout's positions are whole measuring pixels, the fonts' widths are not,
// and adjusting every glyph by a few thousandths of an em would double the
// size of a page. 0.04 mm is a sixth of a pixel at 100 dpi.
constexpr double GlyphTolerance = 4;

// One pixel at 96 dpi: the pens that draw dashed and the hatch spacing are
// measured in these.
constexpr double ScreenPixel = 2540.0 / 96.0;

TPageRect Normalized(const TPageRect& R) {
  return {std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), std::max(R.Left, R.Right),
          std::max(R.Top, R.Bottom)};
}

}  // namespace

TPdfDocument::TPdfDocument(const AnsiString& FileName, const AnsiString& Title, int Level)
    : FWriter(std::make_unique<TPdfFileWriter>(FileName, Level)), FTitle(Title) {
  // Compressing and writing the streams overlaps drawing the next page.
  FWriter->WriteInBackground();
  FFonts = std::make_unique<TPdfFontSet>(*FWriter);
  FPagesObject = FWriter->Reserve();
  FResourcesObject = FWriter->Reserve();
}

TPdfDocument::~TPdfDocument() = default;

uint64_t TPdfDocument::Size() const { return FWriter->Size(); }

void TPdfDocument::BeginPage(TPageUnit Width, TPageUnit Height) {
  assert(!FPageOpen && "pages do not nest");
  FPageOpen = true;
  FWidth = std::max(1, Width);
  FHeight = std::max(1, Height);
  FContent.BeginPage(FHeight);
}

void TPdfDocument::EndPage() {
  assert(FPageOpen);
  FPageOpen = false;
  int contents = FWriter->Reserve();
  FWriter->WriteStream(contents, "", FContent.Data());
  std::string resources = " ";
  AppendInt(resources, FResourcesObject);
  resources += " 0 R";
  int page = FWriter->WritePage(FPagesObject, FWidth * 72.0 / 2540.0, FHeight * 72.0 / 2540.0, resources, contents);
  FPages.push_back(page);
}

void TPdfDocument::Finish() {
  assert(!FPageOpen);
  if (FPages.empty()) throw EInOutError("A PDF document needs at least one page.", EINVAL);
  uint64_t beforeFonts = FWriter->Size();
  FFonts->WriteAll();
  FFontBytes = FWriter->Size() - beforeFonts;

  // One resource dictionary serves every page: the page objects stay small.
  std::string r = "/ProcSet[/PDF/Text/ImageC]";
  if (!FFonts->Fonts().empty()) {
    r += "/Font<<";
    for (const auto& f : FFonts->Fonts()) {
      r += '/' + f->ResourceName() + ' ';
      AppendInt(r, f->ObjectNumber());
      r += " 0 R";
    }
    r += ">>";
  }
  if (!FImages.empty()) {
    r += "/XObject<<";
    for (const auto& [key, image] : FImages) {
      r += '/' + image.Name + ' ';
      AppendInt(r, image.Object);
      r += " 0 R";
    }
    r += ">>";
  }
  FWriter->WriteDictionary(FResourcesObject, r);

  FWriter->FinishDocument(FPagesObject, FPages, FTitle);
}

bool TPdfDocument::SetPen(const TPagePen& Pen) {
  if (Pen.Style == psClear) return false;
  TPageUnit width = std::max<TPageUnit>(0, Pen.Width);
  FContent.StrokeColor(Pen.Color);
  FContent.LineWidth(width);
  std::vector<TPageUnit> dash;
  // Dashes belong to thin pens; wider pens draw solid, as on the screen.
  if (const auto* pattern = PenDashPattern(Pen.Style); pattern && width <= std::lround(ScreenPixel))
    for (int v : *pattern) dash.push_back(static_cast<TPageUnit>(std::lround(v * ScreenPixel)));
  FContent.Dash(dash);
  return true;
}

void TPdfDocument::Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen) {
  assert(FPageOpen);
  if (!SetPen(Pen)) return;
  // Square ends: both end points are covered, so frames drawn as four lines
  // close their corners.
  FContent.LineCap(2);
  FContent.MoveTo(X1, Y1);
  FContent.LineTo(X2, Y2);
  FContent.Stroke();
}

void TPdfDocument::Hatch(const TPageRect& Box, const TPageBrush& Brush) {
  // Inside the clip already set to the shape: lines 8 screen pixels apart,
  // as the screen's hatches repeat every 8 pixels. A diagonal drawn pixel by
  // pixel covers a pixel per step of 1.4 pixels along it, so diagonal lines
  // are that much thinner to look as dark.
  const double step = 8 * ScreenPixel;
  bool horizontal = Brush.Style == bsHorizontal || Brush.Style == bsCross;
  bool vertical = Brush.Style == bsVertical || Brush.Style == bsCross;
  bool forward = Brush.Style == bsFDiagonal || Brush.Style == bsDiagCross;
  bool backward = Brush.Style == bsBDiagonal || Brush.Style == bsDiagCross;
  FContent.StrokeColor(Brush.Color);
  FContent.LineWidth(static_cast<TPageUnit>(std::lround(forward || backward ? ScreenPixel / std::sqrt(2.0) : ScreenPixel)));
  FContent.Dash({});
  FContent.LineCap(0);
  double w = Box.Width(), h = Box.Height();
  if (horizontal)
    for (double y = Box.Top; y <= Box.Bottom; y += step) {
      FContent.MoveTo(Box.Left, y);
      FContent.LineTo(Box.Right, y);
    }
  if (vertical)
    for (double x = Box.Left; x <= Box.Right; x += step) {
      FContent.MoveTo(x, Box.Top);
      FContent.LineTo(x, Box.Bottom);
    }
  if (forward)
    for (double d = -h; d <= w; d += step) {
      FContent.MoveTo(Box.Left + d, Box.Top);
      FContent.LineTo(Box.Left + d + h, Box.Bottom);
    }
  if (backward)
    for (double d = 0; d <= w + h; d += step) {
      FContent.MoveTo(Box.Left + d, Box.Top);
      FContent.LineTo(Box.Left + d - h, Box.Bottom);
    }
  FContent.Stroke();
}

void TPdfDocument::Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) {
  assert(FPageOpen);
  TPageRect r = Normalized(Box);
  if (Brush && Brush->Style != bsClear) {
    if (Brush->Style == bsSolid) {
      FContent.FillColor(Brush->Color);
      FContent.Rectangle(r.Left, r.Top, r.Width(), r.Height());
      FContent.Fill();
    } else {
      FContent.Save();
      FContent.Rectangle(r.Left, r.Top, r.Width(), r.Height());
      FContent.Clip();
      Hatch(r, *Brush);
      FContent.Restore();
    }
  }
  if (!Pen || r.Width() <= 0 || r.Height() <= 0) return;
  TPagePen pen = *Pen;
  pen.Width = std::min(std::max<TPageUnit>(pen.Width, 1), std::min(r.Width(), r.Height()) / 2);
  if (!SetPen(pen)) return;
  FContent.LineCap(0);
  // The frame lies inside the box.
  TPageUnit half = pen.Width / 2;
  FContent.Rectangle(r.Left + half, r.Top + half, r.Width() - 2 * half, r.Height() - 2 * half);
  FContent.Stroke();
}

void TPdfDocument::Ellipse(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) {
  assert(FPageOpen);
  TPageRect r = Normalized(Box);
  if (r.Width() <= 0 || r.Height() <= 0) return;
  bool framed = Pen && Pen->Style != psClear;
  double half = framed ? std::max<TPageUnit>(Pen->Width, 1) / 2.0 : 0;
  if (Brush && Brush->Style != bsClear) {
    if (Brush->Style == bsSolid) {
      FContent.FillColor(Brush->Color);
      FContent.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
      FContent.Fill();
    } else {
      FContent.Save();
      FContent.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
      FContent.Clip();
      Hatch(r, *Brush);
      FContent.Restore();
    }
  }
  if (!framed || !SetPen(*Pen)) return;
  FContent.Ellipse(r.Left + half, r.Top + half, r.Right - half, r.Bottom - half);
  FContent.Stroke();
}

std::string TPdfDocument::ImageResource(const std::shared_ptr<const TBitmap>& Picture) {
  if (auto it = FImages.find(Picture.get()); it != FImages.end()) return it->second.Name;
  const TBitmap& b = *Picture;
  std::string samples = RgbSamples(b);
  std::string d = "/Type/XObject/Subtype/Image/Width ";
  AppendInt(d, b.Width());
  d += "/Height ";
  AppendInt(d, b.Height());
  d += "/ColorSpace/DeviceRGB/BitsPerComponent 8";
  if (b.Transparent()) {
    auto key = static_cast<uint32_t>(ColorToRGB(b.TransparentColor()));
    d += "/Mask[";
    for (unsigned v : {key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF}) {
      AppendInt(d, v);
      d += ' ';
      AppendInt(d, v);
      d += ' ';
    }
    d += ']';
  }
  int object = FWriter->Reserve();
  FWriter->WriteStream(object, d, samples);
  std::string name = "Im" + std::to_string(FImages.size() + 1);
  FImages.emplace(Picture.get(), TImage{Picture, name, object});
  return name;
}

void TPdfDocument::Picture(const TPageRect& Box, const std::shared_ptr<const TBitmap>& Picture) {
  assert(FPageOpen);
  if (!Picture || Picture->Empty()) return;
  TPageRect r = Normalized(Box);
  if (r.Width() <= 0 || r.Height() <= 0) return;
  FContent.Image(ImageResource(Picture), r);
}

void TPdfDocument::PushClip(const TPageRect& Box) {
  assert(FPageOpen);
  TPageRect r = Normalized(Box);
  FContent.Save();
  FContent.Rectangle(r.Left, r.Top, r.Width(), r.Height());
  FContent.Clip();
}

void TPdfDocument::PopClip() { FContent.Restore(); }

TPdfEmbeddedFont& TPdfDocument::Font(const AnsiString& File, int Index) { return FFonts->Face(File, Index); }

void TPdfDocument::Text(TPdfEmbeddedFont& Font, double Size, TColor Color, bool Embolden, bool Oblique,
                        double Baseline, std::span<const TPdfPlacedGlyph> Glyphs) {
  assert(FPageOpen);
  if (Glyphs.empty() || Size <= 0) return;
  Size = std::round(Size * 10) / 10;  // as the content stream writes it
  FCodes.clear();
  FAdjust.clear();
  // Each glyph at its own position: where the reader's pen, moved by the
  // previous glyph's width, is further from it than GlyphTolerance, a TJ
  // adjustment (thousandths of the em) brings it back, so the pen never
  // drifts from the layout.
  double start = Glyphs.front().X;
  double at = start;
  for (const TPdfPlacedGlyph& g : Glyphs) {
    TPdfGlyph glyph = Font.Glyph(g.Index, g.Char);
    int adjust = 0;
    if (std::fabs(at - g.X) > GlyphTolerance) {
      adjust = static_cast<int>(std::lround((at - g.X) * 1000.0 / Size));
      at -= adjust * Size / 1000.0;
    }
    FCodes.push_back(glyph.Code);
    FAdjust.push_back(adjust);
    at += glyph.Width * Size / 1000.0;
  }
  FContent.FillColor(Color);
  FContent.BeginText();
  FContent.Font(Font.ResourceName(), Size);
  if (Embolden) {
    FContent.RenderMode(2);
    FContent.StrokeColor(Color);
    FContent.LineWidth(std::max<TPageUnit>(1, static_cast<TPageUnit>(std::lround(Size / 30))));
    FContent.Dash({});
  } else {
    FContent.RenderMode(0);
  }
  // About 12 degrees, as synthetic italics lean.
  FContent.TextStart(start, Baseline, Oblique ? 0.21 : 0);
  FContent.Show(FCodes.data(), FAdjust.data(), FCodes.size());
  FContent.EndText();
}
