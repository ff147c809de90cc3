#include "platform/qr/PagePlayer.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/qr/LineBreak.h"
#include "platform/qr/PageMetafile.h"
#include "platform/qr/PagePainter.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/FontEngine.h"

namespace {

// A paragraph's glyphs in measuring pixels, and (made when it is first
// wrapped) its characters with the glyph each starts at.
struct TParagraph {
  std::vector<TPlacedGlyph> Glyphs;
  int64_t Width = 0;
  std::vector<TBreakChar> Chars;
  std::vector<uint32_t> FirstGlyph;  // per character, and one past the end
};

// A page font resolved at the measuring resolution.
struct TFontEntry {
  TPageFont Source;
  TFont Font;
  int32_t Face = -1;
  unsigned CodePage = 0;
  double Size = 0;        // the em in page units
  TPageUnit LineHeight = 0;
  double Ascent = 0;
  double Descent = 0;
  std::unordered_map<std::string, TParagraph> Texts;
};

constexpr size_t MaxTextsPerFont = 8192;

// One line to place: glyphs G0..G1 of a paragraph.
struct TLine {
  const TParagraph* Text;
  size_t G0, G1;
  int64_t Width;  // measuring pixels
};

}  // namespace

struct TPagePlayer::TImpl {
  std::unordered_map<int16_t, std::unique_ptr<TFontEntry>> Fonts;
  std::vector<TFontEntry*> PageFonts;  // per font number: the entry this page uses
  TTextLayout Scratch;
  std::string Key;
  std::vector<TLine> Lines;
  std::vector<TBrokenLine> Broken;
  std::vector<std::pair<size_t, size_t>> Paragraphs;
  std::vector<TPageGlyph> Glyphs;

  TFontEntry& FontFor(const TPageResources& Resources, int16_t Index);
  const TParagraph& ParagraphFor(TFontEntry& F, const char* Data, size_t Length);
  void Characters(TFontEntry& F, TParagraph& P, const char* Data, size_t Length);
  void Text(const TPageMetafile& Page, const TPageRecord& Rec, const TPageRect& Box,
            const TPageResources& Resources, TPagePainter& Painter);
};

TPagePlayer::TPagePlayer() : FImpl(std::make_unique<TImpl>()) {}
TPagePlayer::~TPagePlayer() = default;

void TPagePlayer::ClearCache() {
  FImpl->PageFonts.clear();
  FImpl->Fonts.clear();
}

TFontEntry& TPagePlayer::TImpl::FontFor(const TPageResources& Resources, int16_t Index) {
  auto idx = static_cast<size_t>(Index);
  if (idx >= PageFonts.size()) PageFonts.resize(idx + 1, nullptr);
  if (PageFonts[idx]) return *PageFonts[idx];
  // First use in this page: read the font, so that a number that now names
  // another font (a store cleared and refilled) never plays with a stale face.
  TPageFont source = Resources.Font(Index);
  auto& slot = Fonts[Index];
  if (slot && slot->Source == source) {
    // Bounded, and emptied only between pages: layouts of the page being
    // played stay put while its lines refer to them.
    if (slot->Texts.size() >= MaxTextsPerFont) slot->Texts.clear();
    return *(PageFonts[idx] = slot.get());
  }
  slot = std::make_unique<TFontEntry>();
  TFontEntry& e = *slot;
  e.Source = source;
  int ppem = MeasurePpem(source.Size);
  e.Font.SetName(source.Name);
  e.Font.SetCharset(source.Charset);
  e.Font.SetStyle(source.Style);
  e.Font.SetColor(source.Color);
  e.Font.SetPixelsPerInch(MeasureDpi);
  e.Font.SetHeight(-ppem);
  e.CodePage = CodePageOfCharset(source.Charset);
  TFontEngine::Instance().Layout(e.Font, " ", MeasureDpi, Scratch);
  e.Face = Scratch.Glyphs.empty() ? -1 : Scratch.Glyphs.front().Face;
  const TFontMetrics& m = Scratch.Metrics;
  e.Size = MeasuredToPageExact(ppem);
  e.LineHeight = MeasuredToPage(m.Height);
  e.Ascent = MeasuredToPageExact(m.Ascent);
  e.Descent = MeasuredToPageExact(m.Descent);
  return *(PageFonts[idx] = slot.get());
}

const TParagraph& TPagePlayer::TImpl::ParagraphFor(TFontEntry& F, const char* Data, size_t Length) {
  Key.assign(Data, Length);  // reused: a look-up that hits allocates nothing
  auto it = F.Texts.find(Key);
  if (it != F.Texts.end()) return it->second;
  TFontEngine::Instance().Layout(F.Font, Key, MeasureDpi, Scratch);
  TParagraph& p = F.Texts[Key];
  p.Glyphs = Scratch.Glyphs;
  p.Width = Scratch.Width;
  return p;
}

// Fills P.Chars: one entry per character of the text. When the engine's
// glyphs do not pair one-to-one with the characters (bytes that decode to
// nothing or to several code points), the text is laid out character by
// character instead so the pairing holds.
void TPagePlayer::TImpl::Characters(TFontEntry& F, TParagraph& P, const char* Data, size_t Length) {
  if (!P.Chars.empty() || Length == 0) return;
  std::string_view text(Data, Length);
  std::vector<std::pair<size_t, size_t>> chars;
  for (size_t i = 0; i < Length;) {
    size_t n;
    if (F.CodePage == 65001) {
      auto b = static_cast<unsigned char>(text[i]);
      n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    } else {
      n = std::max<size_t>(1, CharSizeAt(text, i, F.CodePage));
    }
    n = std::min(n, Length - i);
    chars.emplace_back(i, n);
    i += n;
  }
  if (chars.size() != P.Glyphs.size()) {
    P.Glyphs.clear();
    int pen = 0;
    for (auto [start, len] : chars) {
      P.FirstGlyph.push_back(static_cast<uint32_t>(P.Glyphs.size()));
      TFontEngine::Instance().Layout(F.Font, AnsiString(text.substr(start, len)), MeasureDpi, Scratch);
      for (TPlacedGlyph g : Scratch.Glyphs) {
        g.X += pen;
        P.Glyphs.push_back(g);
      }
      pen += Scratch.Width;
    }
    P.Width = pen;
  } else {
    for (size_t i = 0; i < chars.size(); ++i) P.FirstGlyph.push_back(static_cast<uint32_t>(i));
  }
  P.FirstGlyph.push_back(static_cast<uint32_t>(P.Glyphs.size()));
  auto x = [&](size_t g) { return g < P.Glyphs.size() ? P.Glyphs[g].X : static_cast<int>(P.Width); };
  for (size_t i = 0; i < chars.size(); ++i)
    P.Chars.push_back({x(P.FirstGlyph[i + 1]) - x(P.FirstGlyph[i]), text[chars[i].first] == ' ', chars[i].second > 1});
}

void TPagePlayer::TImpl::Text(const TPageMetafile& Page, const TPageRecord& Rec, const TPageRect& Box,
                              const TPageResources& Resources, TPagePainter& Painter) {
  if (Rec.Flags & ptaOpaque) {
    TPageBrush brush = Rec.Brush >= 0 ? Resources.Brush(Rec.Brush) : TPageBrush{};
    if (brush.Style != bsClear) Painter.Rectangle(Box, nullptr, &brush);
  }
  if (Rec.Font < 0 || Rec.TextLength == 0) return;
  TFontEntry& F = FontFor(Resources, Rec.Font);
  const char* data = Page.TextData(Rec);
  size_t length = Rec.TextLength;

  // Paragraphs end at line breaks; with word wrap they break further where
  // the box is full, as generation breaks them.
  Lines.clear();
  bool wrap = (Rec.Flags & ptaWordWrap) != 0;
  SplitParagraphs(std::string_view(data, length), Paragraphs);
  for (auto [p, n] : Paragraphs) {
    const TParagraph& t = ParagraphFor(F, data + p, n);
    if (!wrap || MeasuredToPage(static_cast<double>(t.Width)) <= Box.Width() || n == 0) {
      Lines.push_back({&t, 0, t.Glyphs.size(), t.Width});
    } else {
      auto& tw = const_cast<TParagraph&>(t);
      Characters(F, tw, data + p, n);
      BreakLines(tw.Chars, Box.Width(), Broken);
      for (const TBrokenLine& b : Broken)
        Lines.push_back({&tw, tw.FirstGlyph[b.Begin], tw.FirstGlyph[b.End], b.Width});
    }
  }

  double lineHeight = F.LineHeight;
  double total = lineHeight * static_cast<double>(Lines.size());
  double y = Box.Top;
  switch (Rec.Flags & ptaVertMask) {
    case ptaBottom: y = Box.Bottom - total; break;
    case ptaVCenter: y = Box.Top + (Box.Height() - total) / 2; break;
    default: break;
  }
  bool clip = !(Rec.Flags & ptaNoClip);
  if (clip) Painter.BeginClip(Box);
  TPageTextRun run;
  run.Font = &F.Source;
  run.FontNumber = Rec.Font;
  run.Face = F.Face;
  run.Size = F.Size;
  run.Color = F.Source.Color;
  run.Ascent = F.Ascent;
  run.Descent = F.Descent;
  run.Underline = F.Source.Style.Contains(fsUnderline);
  run.StrikeOut = F.Source.Style.Contains(fsStrikeOut);
  run.LineThickness = F.Size / 14;
  for (const TLine& l : Lines) {
    // Lines wholly outside a clipping box are left out: no painter shows them.
    bool visible = !clip || (y < Box.Bottom && y + lineHeight > Box.Top);
    if (visible && l.G0 < l.G1) {
      double w = MeasuredToPageExact(static_cast<double>(l.Width));
      double x = Box.Left;
      switch (Rec.Flags & ptaHorzMask) {
        case ptaRight: x = Box.Right - w; break;
        case ptaCenter: x = Box.Left + (Box.Width() - w) / 2; break;
        default: break;
      }
      const auto& g = l.Text->Glyphs;
      int base = g[l.G0].X;
      Glyphs.clear();
      for (size_t i = l.G0; i < l.G1; ++i) {
        int next = i + 1 < g.size() ? g[i + 1].X : static_cast<int>(l.Text->Width);
        Glyphs.push_back({g[i].Char, g[i].Index, g[i].Face, x + MeasuredToPageExact(g[i].X - base),
                          MeasuredToPageExact(next - g[i].X)});
      }
      run.X = x;
      run.Baseline = y + F.Ascent;
      run.Width = w;
      run.Glyphs = Glyphs;
      run.UnderlineTop = run.Baseline + F.Descent / 3;
      run.StrikeOutTop = run.Baseline - F.Ascent / 3;
      Painter.Text(run);
    }
    y += lineHeight;
  }
  if (clip) Painter.EndClip();
}

void TPagePlayer::Play(const TPageMetafile& Page, const TPageResources& Resources, TPagePainter& Painter) {
  std::fill(FImpl->PageFonts.begin(), FImpl->PageFonts.end(), nullptr);
  Painter.BeginPage(Page.Width(), Page.Height());
  auto normal = [](const TPageRect& r) {
    return TPageRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                     std::max(r.Top, r.Bottom)};
  };
  TPagePen pen;
  TPageBrush brush;
  const TPagePen* framed = nullptr;
  const TPageBrush* filled = nullptr;
  for (const TPageRecord& rec : Page.Records()) {
    if (rec.Kind != TPageRecordKind::Text && rec.Kind != TPageRecordKind::Picture) {
      // Resources as the painter takes them: none rather than clear.
      if (rec.Pen >= 0) pen = Resources.Pen(rec.Pen);
      if (rec.Brush >= 0) brush = Resources.Brush(rec.Brush);
      framed = rec.Pen >= 0 && pen.Style != psClear ? &pen : nullptr;
      filled = rec.Brush >= 0 && brush.Style != bsClear ? &brush : nullptr;
    }
    switch (rec.Kind) {
      case TPageRecordKind::Text:
        FImpl->Text(Page, rec, normal(rec.Box), Resources, Painter);
        break;
      case TPageRecordKind::Line:
        if (framed) Painter.Line(rec.Box.Left, rec.Box.Top, rec.Box.Right, rec.Box.Bottom, pen);
        break;
      case TPageRecordKind::Rectangle:
        if (framed || filled) Painter.Rectangle(normal(rec.Box), framed, filled);
        break;
      case TPageRecordKind::Ellipse:
        if (framed || filled) Painter.Ellipse(normal(rec.Box), framed, filled);
        break;
      case TPageRecordKind::Picture:
        if (rec.Picture >= 0)
          if (auto picture = Resources.Picture(rec.Picture)) Painter.Picture(normal(rec.Box), rec.Picture, picture);
        break;
    }
  }
  Painter.EndPage();
}

void PlayPage(const TPageMetafile& Page, const TPageResources& Resources, TPagePainter& Painter) {
  TPagePlayer player;
  player.Play(Page, Resources, Painter);
}

const std::vector<int>* PenDashPattern(TPenStyle Style) {
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
  switch (Style) {
    case psDash: return &dash;
    case psDot: return &dot;
    case psDashDot: return &dashDot;
    case psDashDotDot: return &dashDotDot;
    default: return nullptr;
  }
}
