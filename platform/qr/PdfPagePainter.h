#pragma once
// The vector PDF's painter: draws played pages into a TPdfDocument (text as
// text in the embedded fonts, shapes as paths, pictures stored once). The
// "Vector PDF" page output (VectorPdfOutput.cpp) writes documents with it.

#include <memory>
#include <vector>

#include "platform/qr/PagePainter.h"
#include "platform/qr/PdfDocument.h"

class TPdfPagePainter : public TPagePainter {
 public:
  explicit TPdfPagePainter(TPdfDocument& Document) : FDocument(Document) {}

  void BeginPage(TPageUnit Width, TPageUnit Height) override { FDocument.BeginPage(Width, Height); }
  void EndPage() override { FDocument.EndPage(); }
  // Nearly every text is clipped to its box and nearly none reaches out of
  // it: the clip is only written before something that may cross it.
  void BeginClip(const TPageRect& Box) override {
    FClip = Box;
    FClipping = true;
  }
  void EndClip() override;
  void Text(const TPageTextRun& Run) override;
  void Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen) override {
    ApplyClip();
    FDocument.Line(X1, Y1, X2, Y2, Pen);
  }
  void Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) override;
  void Ellipse(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) override {
    ApplyClip();
    FDocument.Ellipse(Box, Pen, Brush);
  }
  // The document keys pictures by identity, which the picture number stands
  // for within one run.
  void Picture(const TPageRect& Box, int32_t, const std::shared_ptr<const TBitmap>& Picture) override {
    ApplyClip();
    FDocument.Picture(Box, Picture);
  }

 private:
  // A font engine face as the document embeds it.
  struct TFace {
    bool Resolved = false;
    TPdfEmbeddedFont* Font = nullptr;  // null: nothing to draw with
    bool Embolden = false;
    bool Oblique = false;
  };
  const TFace& FaceOf(int32_t Face);
  // Writes the pending clip unless it is written already.
  void ApplyClip();
  // Whether the rectangle (page units, fractional) lies inside the clip.
  bool InsideClip(double Left, double Top, double Right, double Bottom) const;

  TPageRect FClip;
  bool FClipping = false;  // between BeginClip and EndClip
  bool FClipWritten = false;

  TPdfDocument& FDocument;
  std::vector<TFace> FFaces;  // by font engine face number + 1
  std::vector<TPdfPlacedGlyph> FGlyphs;
};
