/*
 * Builds one page's content stream as text in FOut. Each call appends one PDF operator after its
 * operands, and every operand is followed by a space. BeginPage clears the buffer, the cached
 * state and the stack, then writes the matrix that turns page units into points. The colour,
 * width, dash, cap, font and render-mode setters compare against FState and write only on a
 * change. Save pushes FState with q and Restore pops it with Q, so the cache matches the reader's
 * state after Q. Paths built here end with Fill, Stroke or Clip, and text goes between BeginText
 * and EndText.
 */
#include "platform/qr/PdfContent.h"

#include <cassert>
#include <cstdio>

#include "platform/qr/PdfFileWriter.h"

namespace {

// The Bezier handle length of a quarter ellipse, as a share of its radius.
constexpr double Kappa = 0.5522847498;

}  // namespace

// Operand with one decimal, trailing zeros dropped: 12.34 becomes "12.3 " and 7.0 becomes "7 ".
void TPdfContent::Num(double V) {
  PdfText::AppendNumber(FOut, V, 1);
  FOut += ' ';
}

void TPdfContent::Int(int64_t V) {
  PdfText::AppendInt(FOut, V);
  FOut += ' ';
}

void TPdfContent::BeginPage(TPageUnit Height) {
  FOut.clear();
  FStack.clear();
  FState = TState{};
  // 2540 page units to 72 points, y from the top.
  char m[96];
  // .0283465 is 72/2540. For an A4 height of 29700 the offset is 29700*72/2540 = 841.8898, so page
  // y 0 lands at the top of the PDF page.
  std::snprintf(m, sizeof m, ".0283465 0 0 -.0283465 0 %.4f cm\n", Height * 72.0 / 2540.0);
  FOut += m;
}

void TPdfContent::Save() {
  FStack.push_back(FState);
  FOut += "q\n";
}

void TPdfContent::Restore() {
  assert(!FStack.empty());
  // Restoring the cache along with Q keeps the change checks true; without it a colour set inside
  // q...Q would be thought still current after Q.
  FState = std::move(FStack.back());
  FStack.pop_back();
  FOut += "Q\n";
}

void TPdfContent::Color(TColor Color, bool Stroke) {
  TColor& current = Stroke ? FState.Stroke : FState.Fill;
  auto rgb = static_cast<uint32_t>(ColorToRGB(Color));
  // The check is on RGB, not on the TColor value. Right after BeginPage the cache holds clBlack,
  // so a black request writes nothing.
  if (static_cast<uint32_t>(ColorToRGB(current)) == rgb) return;
  current = Color;
  unsigned r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  // A grey uses the one-operand g/G form: 0x808080 gives 128/255 rounded to 3 places, "0.502 g".
  if (r == g && g == b) {
    PdfText::AppendNumber(FOut, r / 255.0, 3);
    FOut += Stroke ? " G\n" : " g\n";
    return;
  }
  for (unsigned v : {r, g, b}) {
    PdfText::AppendNumber(FOut, v / 255.0, 3);
    FOut += ' ';
  }
  FOut += Stroke ? "RG\n" : "rg\n";
}

void TPdfContent::FillColor(TColor C) { Color(C, false); }
void TPdfContent::StrokeColor(TColor C) { Color(C, true); }

void TPdfContent::LineWidth(TPageUnit Width) {
  if (FState.LineWidth == Width) return;
  FState.LineWidth = Width;
  Int(Width);
  FOut += "w\n";
}

// {26, 26} writes "[26 26 ]0 d" and an empty pattern writes "[]0 d", the solid line.
void TPdfContent::Dash(const std::vector<TPageUnit>& Pattern) {
  if (FState.Dash == Pattern) return;
  FState.Dash = Pattern;
  FOut += '[';
  for (TPageUnit v : Pattern) Int(v);
  FOut += "]0 d\n";
}

void TPdfContent::LineCap(int Cap) {
  if (FState.Cap == Cap) return;
  FState.Cap = Cap;
  Int(Cap);
  FOut += "J\n";
}

void TPdfContent::Rectangle(TPageUnit X, TPageUnit Y, TPageUnit Width, TPageUnit Height) {
  Int(X);
  Int(Y);
  Int(Width);
  Int(Height);
  FOut += "re\n";
}

void TPdfContent::MoveTo(double X, double Y) {
  Num(X);
  Num(Y);
  FOut += "m\n";
}

void TPdfContent::LineTo(double X, double Y) {
  Num(X);
  Num(Y);
  FOut += "l\n";
}

void TPdfContent::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  for (double v : {X1, Y1, X2, Y2, X3, Y3}) Num(v);
  FOut += "c\n";
}

// Starts at the right midpoint, sweeps the four quarters, and closes with h. A box 0,0,200,100
// gives centre 100,50, radii 100 and 50, and handles of about 55.2 and 27.6.
void TPdfContent::Ellipse(double Left, double Top, double Right, double Bottom) {
  double cx = (Left + Right) / 2, cy = (Top + Bottom) / 2;
  double rx = (Right - Left) / 2, ry = (Bottom - Top) / 2;
  double kx = rx * Kappa, ky = ry * Kappa;
  MoveTo(cx + rx, cy);
  CurveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  CurveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  CurveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  CurveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  FOut += "h\n";
}

void TPdfContent::Fill() { FOut += "f\n"; }
void TPdfContent::Stroke() { FOut += "S\n"; }
void TPdfContent::FillStroke() { FOut += "B\n"; }
void TPdfContent::Clip() { FOut += "W n\n"; }

// The cm sits inside q...Q, so the scaling ends with the image and FState is left untouched.
void TPdfContent::Image(const std::string& Name, const TPageRect& Box) {
  // The image's unit square, top row first, onto the box (y runs down here).
  FOut += "q ";
  Int(Box.Width());
  FOut += "0 0 ";
  // A negative height sends unit y 0 to Box.Bottom and unit y 1 to Box.Top, which puts the image's
  // top row at the top of the box.
  Int(-Box.Height());
  Int(Box.Left);
  Int(Box.Bottom);
  FOut += "cm/" + Name + " Do Q\n";
}

void TPdfContent::BeginText() { FOut += "BT\n"; }
void TPdfContent::EndText() { FOut += "ET\n"; }

void TPdfContent::Font(const std::string& Resource, double Size) {
  // The comparison is on the unrounded Size, while Num writes it to one decimal.
  if (FState.Font == Resource && FState.FontSize == Size) return;
  FState.Font = Resource;
  FState.FontSize = Size;
  FOut += '/';
  FOut += Resource;
  FOut += ' ';
  Num(Size);
  FOut += "Tf\n";
}

void TPdfContent::RenderMode(int Mode) {
  if (FState.RenderMode == Mode) return;
  FState.RenderMode = Mode;
  Int(Mode);
  FOut += "Tr\n";
}

void TPdfContent::TextStart(double X, double Baseline, double Slant) {
  // Glyphs upright although y runs down; a slant leans them to the right.
  FOut += "1 0 ";
  if (Slant != 0) {
    PdfText::AppendNumber(FOut, Slant, 3);
    FOut += ' ';
  } else {
    FOut += "0 ";
  }
  FOut += "-1 ";
  Num(X);
  Num(Baseline);
  FOut += "Tm";
}

// Codes go out as four hex digits each. An adjustment closes the current hex string, writes its
// number and opens a new string. Adjust[0] is ignored because the first glyph sits at TextStart.
// Adjust may be null. Codes 0x41, 0x42 with Adjust {0, -12} give "[<0041>-12<0042>]TJ".
void TPdfContent::Show(const uint16_t* Codes, const int* Adjust, size_t Count) {
  static const char hex[] = "0123456789ABCDEF";
  FOut += '[';
  bool open = false;
  for (size_t i = 0; i < Count; ++i) {
    if (Adjust && Adjust[i] != 0 && i > 0) {
      if (open) FOut += '>';
      open = false;
      PdfText::AppendInt(FOut, Adjust[i]);
    }
    if (!open) FOut += '<';
    open = true;
    unsigned c = Codes[i];
    FOut += hex[c >> 12];
    FOut += hex[(c >> 8) & 0xF];
    FOut += hex[(c >> 4) & 0xF];
    FOut += hex[c & 0xF];
  }
  if (open) FOut += '>';
  FOut += "]TJ\n";
}
