// Playing pages onto a painter: the records a painter receives (resolved,
// normalised, clear resources dropped, texts clipped to their boxes), the
// text runs a vector back end needs to place real text, and the line
// breaking rule shared with generation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/qr/LineBreak.h"
#include "platform/qr/PagePainter.h"
#include "platform/qr/PagePlayer.h"
#include "platform/qr/PageStore.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/FontEngine.h"

namespace {

// Page units per inch, so one unit is a hundredth of a millimetre; 8 * Inch is 20320, the page
// width expected below.
constexpr TPageUnit Inch = 2540;

// Prints the corners in the order they are stored, Left,Top,Right,Bottom, so an expected string
// shows whether a reversed box was normalised before it reached the painter.
std::string Box(const TPageRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

// Writes down what it is asked to draw, and keeps the text runs.
class TRecordingPainter : public TPagePainter {
 public:
  // A copy of one text run that outlives the call. The font and glyphs are copied out, and Text
  // gathers each glyph's character so tests compare code points rather than encoded bytes.
  struct TRun {
    TPageTextRun Run;
    TPageFont Font;
    std::vector<TPageGlyph> Glyphs;
    std::u32string Text;
  };
  std::vector<std::string> Calls;
  std::vector<TRun> Runs;

  void BeginPage(TPageUnit W, TPageUnit H) override { Calls.push_back("page " + std::to_string(W) + "x" + std::to_string(H)); }
  void EndPage() override { Calls.push_back("end"); }
  void BeginClip(const TPageRect& R) override { Calls.push_back("clip " + Box(R)); }
  void EndClip() override { Calls.push_back("unclip"); }
  void Text(const TPageTextRun& Run) override {
    // What a run points to is valid during the call only.
    TRun r{Run, *Run.Font, {Run.Glyphs.begin(), Run.Glyphs.end()}, {}};
    for (const TPageGlyph& g : Run.Glyphs) r.Text += g.Char;
    // The copy's pointing fields are emptied so nothing kept in Runs refers to what the player
    // owned during the call; Glyphs and Font hold the copies instead.
    r.Run.Glyphs = {};
    r.Run.Font = nullptr;
    Runs.push_back(std::move(r));
    Calls.push_back("text");
  }
  void Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen) override {
    Calls.push_back("line " + Box({X1, Y1, X2, Y2}) + " w" + std::to_string(Pen.Width));
  }
  void Rectangle(const TPageRect& R, const TPagePen* Pen, const TPageBrush* Brush) override {
    Calls.push_back("rectangle " + Box(R) + (Pen ? " framed" : "") + (Brush ? " filled" : ""));
  }
  void Ellipse(const TPageRect& R, const TPagePen* Pen, const TPageBrush* Brush) override {
    Calls.push_back("ellipse " + Box(R) + (Pen ? " framed" : "") + (Brush ? " filled" : ""));
  }
  // The bitmap's width tells which picture arrived: 3 for the 3 x 2 bitmap the tests add.
  void Picture(const TPageRect& R, int32_t Number, const std::shared_ptr<const TBitmap>& P) override {
    Calls.push_back("picture " + Box(R) + " #" + std::to_string(Number) + " " + std::to_string(P->Width()));
  }
};

TEST(PagePlayer, PaintersGetResolvedNormalisedRecords) {
  TPageResources R;
  TPageMetafile Page(8 * Inch, 4 * Inch);
  int16_t pen = R.AddPen({clBlack, 26, psSolid});
  int16_t clearPen = R.AddPen({clBlack, 26, psClear});
  int16_t red = R.AddBrush({clRed, bsSolid});
  int16_t clearBrush = R.AddBrush({clRed, bsClear});
  int16_t font = R.AddFont({"Arial", 12, {}, DEFAULT_CHARSET, clBlack});
  int32_t picture = R.AddPicture(std::make_shared<TBitmap>(3, 2));
  Page.AddRectangle({100, 100, 200, 200}, clearPen, clearBrush);  // draws nothing
  Page.AddRectangle({300, 300, 100, 100}, pen, clearBrush);       // reversed box, frame only
  Page.AddEllipse({0, 0, 50, 60}, -1, red);
  Page.AddLine(500, 10, 400, 10, clearPen);                        // draws nothing
  Page.AddLine(500, 10, 400, 10, pen);                             // lines keep their direction
  Page.AddPicture({10, 20, 30, 40}, picture);
  Page.AddPicture({50, 20, 70, 40}, picture);
  Page.AddText({0, 0, Inch, Inch}, ptaOpaque, font, "a", red);
  Page.AddText({0, 0, Inch, Inch}, ptaNoClip, font, "b");
  Page.AddText({0, 0, Inch, Inch}, ptaLeft, font, "");  // nothing to write: no clip either
  TRecordingPainter P;
  PlayPage(Page, R, P);
  // Traced from the records above. The rectangle with a clear pen and a clear brush leaves no
  // call, and so does the line with a clear pen. The reversed box 300,300,100,100 arrives as
  // 100,100,300,300 with only its pen, since its brush is clear. The ellipse with pen -1 is filled
  // only. The line keeps 500 before 400. Both pictures name resource 0. The opaque text first
  // fills its box and is then clipped to it. The no-clip text comes bare, and the empty text
  // leaves nothing.
  std::vector<std::string> expected{"page 20320x10160",
                                    "rectangle 100,100,300,300 framed",
                                    "ellipse 0,0,50,60 filled",
                                    "line 500,10,400,10 w26",
                                    "picture 10,20,30,40 #0 3",
                                    "picture 50,20,70,40 #0 3",
                                    "rectangle 0,0,2540,2540 filled",
                                    "clip 0,0,2540,2540",
                                    "text",
                                    "unclip",
                                    "text",
                                    "end"};
  EXPECT_EQ(P.Calls, expected);
}

TEST(PagePlayer, TextRunsCarryCodePointsFacesAndPlaces) {
  TPageResources R;
  TPageMetafile Page(8 * Inch, 4 * Inch);
  int16_t song = R.AddFont({GB("宋体"), 9, {fsUnderline}, 134, clBlue});
  int16_t arial = R.AddFont({"Arial", 12, {}, DEFAULT_CHARSET, clBlack});
  TPageRect box{Inch, Inch, 5 * Inch, 2 * Inch};
  Page.AddText(box, ptaLeft, song, GB("固定资产 Asset"));
  Page.AddText(box, ptaRight | ptaBottom, arial, GB("Desk 办公桌"));
  Page.AddText(box, ptaCenter | ptaVCenter, arial, "Desk");
  TRecordingPainter P;
  PlayPage(Page, R, P);
  ASSERT_EQ(P.Runs.size(), 3u);

  const auto& left = P.Runs[0];
  EXPECT_EQ(left.Text, U"固定资产 Asset");
  EXPECT_EQ(left.Font.Name, GB("宋体"));
  EXPECT_EQ(left.Run.FontNumber, song);
  EXPECT_EQ(left.Run.Color, clBlue);
  // Sizes reach the painter in page units: 9 points at 2540 units per 72 points is 317.5.
  EXPECT_NEAR(left.Run.Size, 9 * 2540.0 / 72, 0.01);
  EXPECT_DOUBLE_EQ(left.Run.X, box.Left);
  // Top-left placement puts the baseline one ascent below the box's top edge.
  EXPECT_DOUBLE_EQ(left.Run.Baseline, box.Top + left.Run.Ascent);
  EXPECT_TRUE(left.Run.Underline);
  // Page y grows downwards, so an underline below the baseline has the larger coordinate.
  EXPECT_GT(left.Run.UnderlineTop, left.Run.Baseline);
  // Glyphs follow each other by their advances and fill the run's width.
  double pen = left.Run.X;
  for (const TPageGlyph& g : left.Glyphs) {
    EXPECT_NEAR(g.X, pen, 1e-6);
    EXPECT_GT(g.Advance, 0);
    EXPECT_NE(g.Index, 0u) << "every character has a glyph";
    pen += g.Advance;
  }
  EXPECT_NEAR(pen, left.Run.X + left.Run.Width, 1e-6);
  // The run's face resolves through the font engine to a font file, which a vector back end needs
  // to place real text.
  TFaceInfo face = TFontEngine::Instance().FaceInfo(left.Run.Face);
  EXPECT_FALSE(face.File.empty());
  EXPECT_EQ(left.Glyphs[0].Face, left.Run.Face);

  // Chinese characters in a Western face come from the linked Song face.
  const auto& right = P.Runs[1];
  EXPECT_EQ(right.Text, U"Desk 办公桌");
  EXPECT_NEAR(right.Run.X + right.Run.Width, box.Right, 1e-6);
  // Bottom alignment puts the descent line on the box's bottom edge, to within one unit of
  // rounding.
  EXPECT_NEAR(right.Run.Baseline + right.Run.Descent, box.Bottom, 1.0);
  EXPECT_EQ(right.Glyphs[0].Face, right.Run.Face);
  // The first glyph 'D' comes from the run's own face. The last, a Chinese character, comes from
  // another face, which the next check shows is the file the engine matches for the Song font.
  EXPECT_NE(right.Glyphs.back().Face, right.Run.Face);
  EXPECT_EQ(TFontEngine::Instance().FaceInfo(right.Glyphs.back().Face).File,
            TFontEngine::Instance().MatchFace(GB("宋体"), {}, 134).File);

  const auto& centre = P.Runs[2];
  // Horizontal centring leaves equal gaps on both sides of the run.
  EXPECT_NEAR(centre.Run.X - box.Left, box.Right - (centre.Run.X + centre.Run.Width), 1e-6);
  // Vertical centring compares the gap above the ascent with the gap below the descent, allowing 2
  // units.
  EXPECT_NEAR(centre.Run.Baseline - centre.Run.Ascent - box.Top,
              box.Bottom - (centre.Run.Baseline + centre.Run.Descent), 2.0);
}

TEST(PagePlayer, WrappedLinesFitTheirBoxAndClippedLinesAreLeftOut) {
  TPageResources R;
  TPageMetafile Page(8 * Inch, 4 * Inch);
  int16_t arial = R.AddFont({"Arial", 12, {}, DEFAULT_CHARSET, clBlack});
  // The box is 1.25 inches (3175 units) wide and 2 inches high, narrow enough to wrap the text
  // over several lines.
  TPageRect box{Inch, Inch, Inch + Inch * 5 / 4, 3 * Inch};
  Page.AddText(box, ptaWordWrap, arial, GB("alpha beta gamma 固定资产转移单据 delta"));
  // Three lines in a box one and a half lines high: the third is not seen.
  Page.AddText({0, 0, Inch, 600}, ptaLeft, arial, "one\r\ntwo\nthree");
  TRecordingPainter P;
  PlayPage(Page, R, P);
  std::u32string joined;
  double lastBaseline = 0;
  size_t wrapped = 0;
  for (const auto& r : P.Runs) {
    // The second text's runs start at x 0, left of this box, so the loop stops at the first of
    // them and counts only the wrapped lines.
    if (r.Run.X < box.Left) break;
    ++wrapped;
    // The width is rounded because runs measure in fractional units while the box is in whole
    // units.
    EXPECT_LE(std::lround(r.Run.Width), box.Width()) << "line " << wrapped;
    EXPECT_GT(r.Run.Baseline, lastBaseline);
    lastBaseline = r.Run.Baseline;
    joined += r.Text + U"|";
  }
  EXPECT_GE(wrapped, 3u);
  EXPECT_EQ(joined.find(U" |"), std::u32string::npos) << "blanks at a break are on neither line";
  EXPECT_EQ(joined.find(U"| "), std::u32string::npos) << "blanks at a break are on neither line";
  auto letters = [](const std::u32string& S) {
    std::u32string r;
    for (char32_t c : S)
      if (c != U'|' && c != U' ') r += c;
    return r;
  };
  // Dropping separators and blanks shows that every other character arrives once and in order,
  // wherever the breaks fall.
  EXPECT_EQ(letters(joined), letters(U"alpha beta gamma 固定资产转移单据 delta"));
  // Exactly two runs follow: "\r\n" and "\n" both end a line, no '\r' is left on "one", and
  // "three" lies outside the 600-unit box.
  ASSERT_EQ(P.Runs.size(), wrapped + 2);
  EXPECT_EQ(P.Runs[wrapped].Text, U"one");
  EXPECT_EQ(P.Runs[wrapped + 1].Text, U"two");
}

TEST(LineBreak, BreaksAfterBlanksAroundWideCharactersOrWhereItMust) {
  // Every character is 10 measuring pixels; '#' is a wide character.
  auto lines = [](const std::string& Text, int Fit) {
    std::vector<TBreakChar> chars;
    // Each character is 10 wide; the two flags mark blanks and wide characters.
    for (char c : Text) chars.push_back({10, c == ' ', c == '#'});
    std::vector<TBrokenLine> out;
    // Fit is counted in characters: 10 measuring pixels per character, turned into the page units
    // BreakLines compares against.
    BreakLines(chars, MeasuredToPage(10.0 * Fit), out);
    std::vector<std::string> result;
    for (const TBrokenLine& l : out) {
      // A line's width counts only what lies between Begin and End, so blanks dropped at a break
      // add nothing.
      EXPECT_EQ(l.Width, 10 * static_cast<int64_t>(l.End - l.Begin));
      result.push_back(Text.substr(l.Begin, l.End - l.Begin));
    }
    return result;
  };
  // Traces. In "aaa bbb ccc" at 7 the first line fits exactly and the blank after it goes. At 9,
  // "aaa bbb c" would split a word, so the break stays at the blank. Without blanks or wide
  // characters the break is forced every 4. "aa##bb" breaks after a wide character. A run of
  // blanks at a break is dropped whole, and trailing blanks are dropped. Empty text gives one
  // empty line, and a fit of 0 still puts one character on each line.
  struct TCase {
    std::string Text;
    int Fit;
    std::vector<std::string> Lines;
  } cases[] = {
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", 9, {"aaa bbb", "ccc"}},
      {"aaaaaaaaaa", 4, {"aaaa", "aaaa", "aa"}},
      {"##########", 4, {"####", "####", "##"}},
      {"aa##bb", 3, {"aa#", "#bb"}},
      {"aaaa   bb", 4, {"aaaa", "bb"}},
      {"a   ", 10, {"a"}},
      {"", 5, {""}},
      {"abc", 0, {"a", "b", "c"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(lines(c.Text, c.Fit), c.Lines) << '"' << c.Text << "\" in " << c.Fit;
}

}  // namespace
