/*
 * Renders page drawing calls into a PDF file through cairo. The constructor opens a PDF surface
 * and a FreeType library. Each BeginPage sets the page size and a scale from page units to points,
 * so every drawing call takes page units as they are. EndPage emits the page, and the destructor
 * finishes the surface so the file is written out. Font faces are loaded on first use for each
 * face number and kept in FFaces for the painter's lifetime, while FGlyphs, FClusters and FUtf8
 * are scratch buffers reused by every Text call.
 */
#include "CairoPdfPainter.h"

#include <cmath>

#include "platform/vcl/FontEngine.h"

namespace {

// 72 points per inch over 2540 units per inch, so one page unit is a hundredth of a millimetre:
// 21000 units (210 mm) become 595.3 points.
constexpr double PointsPerPageUnit = 72.0 / 2540.0;

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by its range, e.g. U+00E9 gives 0xC3 then
// 0xA9 (0xC0|3 and 0x80|0x29).
void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

}  // namespace

TCairoPdfPainter::TCairoPdfPainter(const std::string& FileName) {
  // 595 by 842 points is only the starting size; every BeginPage sets its own.
  FSurface = cairo_pdf_surface_create(FileName.c_str(), 595, 842);
  FCairo = cairo_create(FSurface);
  FT_Init_FreeType(&FLibrary);
}

TCairoPdfPainter::~TCairoPdfPainter() {
  cairo_destroy(FCairo);
  // The context is destroyed first to drop its reference, then finishing the surface writes the
  // PDF before the surface itself is freed.
  cairo_surface_finish(FSurface);
  cairo_surface_destroy(FSurface);
  for (cairo_font_face_t* f : FFaces)
    if (f) cairo_font_face_destroy(f);
}

void TCairoPdfPainter::BeginPage(TPageUnit Width, TPageUnit Height) {
  // The size is set before anything is drawn on the page, as cairo applies it to the page being
  // started.
  cairo_pdf_surface_set_size(FSurface, Width * PointsPerPageUnit, Height * PointsPerPageUnit);
  // Resetting to identity before scaling keeps the transform from compounding page after page.
  cairo_identity_matrix(FCairo);
  cairo_scale(FCairo, PointsPerPageUnit, PointsPerPageUnit);
}

void TCairoPdfPainter::EndPage() { cairo_show_page(FCairo); }

void TCairoPdfPainter::BeginClip(const TPageRect& Box) {
  // The save here is undone by EndClip's restore, which drops the clip and any state set in
  // between, so BeginClip and EndClip must nest in pairs.
  cairo_save(FCairo);
  cairo_rectangle(FCairo, Box.Left, Box.Top, Box.Width(), Box.Height());
  cairo_clip(FCairo);
}

void TCairoPdfPainter::EndClip() { cairo_restore(FCairo); }

void TCairoPdfPainter::Colour(TColor Color) {
  auto v = static_cast<uint32_t>(ColorToRGB(Color));
  // ColorToRGB keeps red in the low byte and blue in bits 16 to 23, so 0x0000FF becomes pure red
  // (1, 0, 0).
  cairo_set_source_rgb(FCairo, (v & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, ((v >> 16) & 0xFF) / 255.0);
}

cairo_font_face_t* TCairoPdfPainter::FaceOf(int32_t Face) {
  // A negative face number shares cache slot 0, while the font engine is still asked with the
  // number as given.
  auto i = static_cast<size_t>(Face < 0 ? 0 : Face);
  // Growing with nulls lets faces with higher numbers be loaded later, each on its first use.
  if (i >= FFaces.size()) FFaces.resize(i + 1, nullptr);
  if (!FFaces[i]) {
    TFaceInfo info = TFontEngine::Instance().FaceInfo(Face);
    FT_Face face = nullptr;
    FT_New_Face(FLibrary, info.File.c_str(), info.Index, &face);
    FFaces[i] = cairo_ft_font_face_create_for_ft_face(face, 0);
  }
  return FFaces[i];
}

void TCairoPdfPainter::Text(const TPageTextRun& Run) {
  Colour(Run.Color);
  cairo_set_font_size(FCairo, Run.Size);
  // One cairo call takes one font face, so the run is cut into stretches of consecutive glyphs
  // with the same face: faces 1, 1, 2, 1 make three calls.
  for (size_t i = 0; i < Run.Glyphs.size();) {
    int32_t face = Run.Glyphs[i].Face;
    FGlyphs.clear();
    FClusters.clear();
    FUtf8.clear();
    size_t j = i;
    for (; j < Run.Glyphs.size() && Run.Glyphs[j].Face == face; ++j) {
      const TPageGlyph& g = Run.Glyphs[j];
      // Each glyph keeps its own X but all of them sit on the run's baseline.
      FGlyphs.push_back({g.Index, g.X, Run.Baseline});
      size_t before = FUtf8.size();
      AppendUtf8(FUtf8, g.Char);
      // One cluster per glyph, pairing its character's byte count with one glyph, so the PDF's
      // text maps each glyph back to its character; flags 0 mean forward order.
      FClusters.push_back({static_cast<int>(FUtf8.size() - before), 1});
    }
    cairo_set_font_face(FCairo, FaceOf(face));
    cairo_show_text_glyphs(FCairo, FUtf8.data(), static_cast<int>(FUtf8.size()), FGlyphs.data(),
                           static_cast<int>(FGlyphs.size()), FClusters.data(), static_cast<int>(FClusters.size()),
                           static_cast<cairo_text_cluster_flags_t>(0));
    i = j;
  }
}

void TCairoPdfPainter::Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen) {
  Colour(Pen.Color);
  cairo_set_line_width(FCairo, Pen.Width);
  // Square caps extend each end by half the pen width.
  cairo_set_line_cap(FCairo, CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(FCairo, X1, Y1);
  cairo_line_to(FCairo, X2, Y2);
  cairo_stroke(FCairo);
}

void TCairoPdfPainter::Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) {
  if (Brush) {
    Colour(Brush->Color);
    cairo_rectangle(FCairo, Box.Left, Box.Top, Box.Width(), Box.Height());
    cairo_fill(FCairo);
  }
  if (Pen) {
    Colour(Pen->Color);
    cairo_set_line_width(FCairo, Pen->Width);
    // Inset by half the pen width so the stroke, centred on the path, stays inside Box.
    double h = Pen->Width / 2.0;
    cairo_rectangle(FCairo, Box.Left + h, Box.Top + h, Box.Width() - 2 * h, Box.Height() - 2 * h);
    cairo_stroke(FCairo);
  }
}

void TCairoPdfPainter::Ellipse(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) {
  // The arc is laid down under a temporary scale and the state restored before stroking, so the
  // path keeps the ellipse shape while the line width is not stretched by the radii.
  auto path = [&] {
    cairo_save(FCairo);
    cairo_translate(FCairo, (Box.Left + Box.Right) / 2.0, (Box.Top + Box.Bottom) / 2.0);
    cairo_scale(FCairo, Box.Width() / 2.0, Box.Height() / 2.0);
    cairo_arc(FCairo, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(FCairo);
  };
  // The fill comes before the stroke so the outline is drawn over it.
  if (Brush) {
    Colour(Brush->Color);
    path();
    cairo_fill(FCairo);
  }
  if (Pen) {
    Colour(Pen->Color);
    cairo_set_line_width(FCairo, Pen->Width);
    path();
    cairo_stroke(FCairo);
  }
}
