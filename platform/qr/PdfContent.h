#pragma once
// A page's content stream being built: PDF drawing operators with their
// operands, in page units (hundredths of a millimetre, y downwards; the page
// starts with a matrix that maps them onto PDF points). Colour, line width,
// dashes and font are only written when they change, and the state follows
// q / Q, so a voucher page stays a few kilobytes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qr/PageMetafile.h"

class TPdfContent {
 public:
  // Starts a page of Height page units (the matrix that flips y).
  void BeginPage(TPageUnit Height);
  const std::string& Data() const { return FOut; }

  void Save();
  void Restore();

  void FillColor(TColor Color);
  void StrokeColor(TColor Color);
  void LineWidth(TPageUnit Width);
  // Dashes in page units; empty for a solid line.
  void Dash(const std::vector<TPageUnit>& Pattern);
  void LineCap(int Cap);  // 0 butt, 2 projecting square

  // Paths.
  void Rectangle(TPageUnit X, TPageUnit Y, TPageUnit Width, TPageUnit Height);
  void MoveTo(double X, double Y);
  void LineTo(double X, double Y);
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  // The ellipse inside the box, as four Bezier arcs.
  void Ellipse(double Left, double Top, double Right, double Bottom);
  void Fill();        // f
  void Stroke();      // S
  void FillStroke();  // B
  void Clip();        // W n: intersect the clip with the path

  // Image XObject Name stretched into the box.
  void Image(const std::string& Name, const TPageRect& Box);

  // Text. A run sets its font, size (page units) and start; Show adds glyph
  // codes, each placed Adjust thousandths of an em left of where the
  // previous glyph's width would put it (TJ).
  void BeginText();
  void EndText();
  void Font(const std::string& Resource, double Size);
  void RenderMode(int Mode);  // 0 fill, 2 fill and stroke (synthetic bold)
  void TextStart(double X, double Baseline, double Slant = 0);
  void Show(const uint16_t* Codes, const int* Adjust, size_t Count);

 private:
  struct TState {
    TColor Fill = clBlack;
    TColor Stroke = clBlack;
    TPageUnit LineWidth = -1;  // unknown: always written first
    std::vector<TPageUnit> Dash;
    int Cap = 0;
    std::string Font;
    double FontSize = -1;
    int RenderMode = 0;
  };
  void Color(TColor Color, bool Stroke);
  void Num(double V);
  void Int(int64_t V);

  std::string FOut;
  TState FState;
  std::vector<TState> FStack;
};
