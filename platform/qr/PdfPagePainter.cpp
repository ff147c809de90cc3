#include "platform/qr/PdfPagePainter.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/FontEngine.h"

const TPdfPagePainter::TFace& TPdfPagePainter::FaceOf(int32_t Face) {
  auto index = static_cast<size_t>(Face + 1);  // -1: no face at all
  if (index >= FFaces.size()) FFaces.resize(index + 1);
  TFace& slot = FFaces[index];
  if (!slot.Resolved) {
    slot.Resolved = true;
    // A face the engine could not find or open draws nothing, as on the
    // screen (the engine has reported the missing font).
    TFaceInfo info = TFontEngine::Instance().FaceInfo(Face);
    if (!info.File.empty()) {
      try {
        slot.Font = &FDocument.Font(info.File, info.Index);
      } catch (const EInOutError&) {
        slot.Font = nullptr;
      }
    }
    slot.Embolden = info.Embolden;
    slot.Oblique = info.Oblique;
  }
  return slot;
}

void TPdfPagePainter::ApplyClip() {
  if (!FClipping || FClipWritten) return;
  FDocument.PushClip(FClip);
  FClipWritten = true;
}

void TPdfPagePainter::EndClip() {
  if (FClipWritten) FDocument.PopClip();
  FClipping = FClipWritten = false;
}

bool TPdfPagePainter::InsideClip(double Left, double Top, double Right, double Bottom) const {
  return !FClipping || (Left >= FClip.Left && Top >= FClip.Top && Right <= FClip.Right && Bottom <= FClip.Bottom);
}

void TPdfPagePainter::Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush) {
  if (!InsideClip(Box.Left, Box.Top, Box.Right, Box.Bottom)) ApplyClip();
  FDocument.Rectangle(Box, Pen, Brush);
}

void TPdfPagePainter::Text(const TPageTextRun& Run) {
  // The glyphs stay within the advance of the line and the font's cell, but
  // for italic overhangs: those reach about a quarter of the em further.
  bool italic = Run.Font && Run.Font->Style.Contains(fsItalic);
  double overhang = italic ? Run.Size / 4 : 0;
  if (!InsideClip(Run.X - overhang, Run.Baseline - Run.Ascent, Run.X + Run.Width + overhang,
                  Run.Baseline + Run.Descent))
    ApplyClip();
  // Glyphs of a line may come from two faces (the Song face draws what the
  // font lacks): one text object per stretch of one face.
  auto glyphs = Run.Glyphs;
  for (size_t i = 0; i < glyphs.size();) {
    int32_t face = glyphs[i].Face;
    FGlyphs.clear();
    size_t j = i;
    for (; j < glyphs.size() && glyphs[j].Face == face; ++j)
      FGlyphs.push_back({glyphs[j].Index, glyphs[j].Char, glyphs[j].X});
    const TFace& f = FaceOf(face);
    if (f.Font) FDocument.Text(*f.Font, Run.Size, Run.Color, f.Embolden, f.Oblique, Run.Baseline, FGlyphs);
    i = j;
  }
  TPageBrush bar{Run.Color, bsSolid};
  auto Bar = [&](double Top) {
    auto x1 = static_cast<TPageUnit>(std::lround(Run.X)), x2 = static_cast<TPageUnit>(std::lround(Run.X + Run.Width));
    auto y1 = static_cast<TPageUnit>(std::lround(Top));
    auto y2 = static_cast<TPageUnit>(std::lround(Top + std::max(1.0, Run.LineThickness)));
    FDocument.Rectangle({x1, y1, x2, std::max(y2, y1 + 1)}, nullptr, &bar);
  };
  if (Run.Underline) Bar(Run.UnderlineTop);
  if (Run.StrikeOut) Bar(Run.StrikeOutTop);
}
