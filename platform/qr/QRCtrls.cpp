/*
 * Turns report items (labels, data fields, expressions, memos, shapes and images) into page
 * metafile records through a TQRPageWriter. The writer converts design pixels to page units at one
 * fixed scale and offsets them by the origin held in OriginX and OriginY. Text items work in two
 * steps: PrepareOutput fetches the text, runs OnPrint, breaks it into lines and records the size
 * it needs, and Draw then lays out those same stored lines, so each Draw must follow PrepareOutput
 * for the same print. The writer keeps one entry per font object, holding the store's font number
 * and per-character widths measured once, with a small direct-mapped table in front of it.
 * StartRun and RecordPrinted let data and expression items redo their lookups and accumulate
 * aggregates across a run.
 */
#include "platform/qr/QRCtrls.h"

#include <algorithm>
#include <cmath>

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/qr/LineBreak.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/QRExpr.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/FontEngine.h"
#include "platform/vcl/Publisher.h"

// Type information for the print event and the shape enum; the shape names are listed in the order
// of the enum's values.
KW_DEFINE_EVENT_TYPEINFO(TQRLabelOnPrintEvent)
KW_DEFINE_ENUM_TYPEINFO(TQRShapeType, "qrsRectangle", "qrsCircle", "qrsVertLine", "qrsHorLine", "qrsTopAndBottom",
                        "qrsRightAndLeft")

KW_REGISTER_CLASS(TQRPrintable)
KW_REGISTER_CLASS(TQRCustomLabel)
KW_REGISTER_CLASS(TQRLabel)
KW_REGISTER_CLASS(TQRDBText)
KW_REGISTER_CLASS(TQRExpr)
KW_REGISTER_CLASS(TQRMemo)
KW_REGISTER_CLASS(TQRShape)
KW_REGISTER_CLASS(TQRImage)

// ---- Page writer ---------------------------------------------------------------------

struct TQRPageWriter::TFontEntry {
  // What the entry was made from; a font changed by an event gets new values.
  AnsiString Name;
  // Matches compares Name, Height, PixelsPerInch, Style, Charset and Color. Any difference makes
  // Entry build a fresh entry, with a new store font and empty width caches.
  int Height = 0;
  int PixelsPerInch = 0;
  uint32_t Style = 0;
  TFontCharset Charset = 0;
  TColor Color = 0;
  // The store's font number; -1 until Entry fills it in.
  int16_t Index = -1;
  bool DoubleByte = false;
  // Height of one line in page units, measured once at MeasureDpi and converted with
  // MeasuredToPage.
  TPageUnit LineHeight = 0;
  // Advances in measuring pixels: single bytes by value, double-byte
  // characters by their two bytes.
  double Single[256];
  // Keyed with the lead byte in the high 8 bits (bytes 0xB0 0xA1 give key 0xB0A1); entries are
  // added as characters are first met.
  std::unordered_map<uint16_t, double> Double;
  bool Matches(const TFont& F) const {
    return Height == F.Height() && Style == F.Style().Bits() && Charset == F.Charset() && Color == F.Color() &&
           PixelsPerInch == F.PixelsPerInch() && Name == F.Name();
  }
};

// FScale is page units per design pixel. Only a reference to Store is kept, so the store must
// outlive the writer.
TQRPageWriter::TQRPageWriter(TPageStore& Store, double UnitsPerPixel) : FStore(Store), FScale(UnitsPerPixel) {}
TQRPageWriter::~TQRPageWriter() = default;

// Rounds to the nearest unit: 10 pixels at a scale of 2.5 give 25.
TPageUnit TQRPageWriter::Length(double Pixels) const { return static_cast<TPageUnit>(std::lround(Pixels * FScale)); }

// Right and Bottom are converted from Left+Width and Top+Height rather than by adding a converted
// width, so items whose design edges meet share one page coordinate. At a scale of 1.5,
// Length(1)+Length(1) is 4 but Length(2) is 3.
TPageRect TQRPageWriter::Box(int Left, int Top, int Width, int Height) const {
  TPageRect R;
  R.Left = OriginX + Length(Left);
  R.Top = OriginY + Length(Top);
  R.Right = OriginX + Length(Left + Width);
  R.Bottom = OriginY + Length(Top + Height);
  return R;
}

// The sign of the height is dropped, so -16 and 16 give the same size. A font reporting no
// positive resolution is taken at 96 pixels per inch.
double TQRPageWriter::PointSize(const TFont& Font) {
  int Ppi = Font.PixelsPerInch() > 0 ? Font.PixelsPerInch() : 96;
  return std::abs(Font.Height()) * PointsPerInch / Ppi;
}

// The address picks one of the 64 recent slots. A hit needs the same font object and unchanged
// attributes. Otherwise FFonts is searched, and an entry that still matches is put back in the
// recent slot. A missing or outdated entry is rebuilt from the font's current state.
TQRPageWriter::TFontEntry& TQRPageWriter::Entry(const TFont& Font) {
  TRecentFont& Recent = FRecentFonts[(reinterpret_cast<uintptr_t>(&Font) >> 4) % RecentFontCount];
  if (Recent.Font == &Font && Recent.Entry->Matches(Font)) return *Recent.Entry;
  auto& Slot = FFonts[&Font];
  if (Slot && Slot->Matches(Font)) {
    Recent = {&Font, Slot.get()};
    return *Slot;
  }
  // The entry replaced here may sit in Recent only under this same font, so
  // refilling Recent below leaves no slot pointing at it.
  Slot = std::make_unique<TFontEntry>();
  Recent = {&Font, Slot.get()};
  TFontEntry& E = *Slot;
  E.Name = Font.Name();
  E.Height = Font.Height();
  E.PixelsPerInch = Font.PixelsPerInch();
  E.Style = Font.Style().Bits();
  E.Charset = Font.Charset();
  E.Color = Font.Color();
  TPageFont PF;
  PF.Name = Font.Name();
  PF.Size = PointSize(Font);
  PF.Style = Font.Style();
  PF.Charset = Font.Charset();
  PF.Color = Font.Color();
  // Each rebuilt entry asks the store for a font number. Records already written keep the number
  // they were given.
  E.Index = FStore.Resources().AddFont(PF);
  unsigned CodePage = CodePageOfCharset(Font.Charset());
  // Only these four code pages make CharLength pair bytes; every other charset is measured byte by
  // byte.
  E.DoubleByte = CodePage == 936 || CodePage == 950 || CodePage == 949 || CodePage == 932;
  // -1 marks a width not yet measured; CharWidth measures it on first use.
  std::fill(std::begin(E.Single), std::end(E.Single), -1.0);
  E.LineHeight = MeasuredToPage(TFontEngine::Instance().Metrics(Font, MeasureDpi).Height);
  return E;
}

int16_t TQRPageWriter::Font(const TFont& Font) { return Entry(Font).Index; }

int16_t TQRPageWriter::Pen(const TPen& Pen) {
  TPagePen P;
  P.Color = Pen.Color();
  P.Width = std::max<TPageUnit>(1, Length(std::max(1, Pen.Width())));
  P.Style = Pen.Style();
  return FStore.Resources().AddPen(P);
}

int16_t TQRPageWriter::Brush(const TBrush& Brush) {
  TPageBrush B;
  B.Color = Brush.Color();
  B.Style = Brush.Style();
  return FStore.Resources().AddBrush(B);
}

int32_t TQRPageWriter::Picture(const std::shared_ptr<const TBitmap>& Picture) {
  return FStore.Resources().AddPicture(Picture);
}

// Looks up the cached advance for one character (one byte, or two bytes when Length is 2). It
// measures through the font engine only when the cache holds -1, so repeated characters cost one
// lookup each.
TPageUnit TQRPageWriter::CharWidth(TFontEntry& E, const TFont& Font, const char* Char, size_t Length) {
  double* Slot;
  if (Length == 1) {
    Slot = &E.Single[static_cast<unsigned char>(*Char)];
  } else {
    uint16_t Key = static_cast<uint16_t>((static_cast<unsigned char>(Char[0]) << 8) | static_cast<unsigned char>(Char[1]));
    auto It = E.Double.find(Key);
    if (It == E.Double.end()) It = E.Double.emplace(Key, -1.0).first;
    Slot = &It->second;
  }
  if (*Slot < 0) *Slot = TFontEngine::Instance().TextWidth(Font, AnsiString(Char, Length), MeasureDpi);
  return static_cast<TPageUnit>(*Slot);  // measuring pixels; converted by the caller
}

namespace {

// A byte from 0x81 to 0xFE in a double-byte charset starts a two-byte character, but only if
// another byte follows. A lead byte at the very end counts as a single character.
size_t CharLength(const AnsiString& Text, size_t Pos, bool DoubleByte) {
  unsigned char C = Text[Pos];
  if (DoubleByte && C >= 0x81 && C != 0xFF && Pos + 1 < Text.size()) return 2;
  return 1;
}

}  // namespace

// Adds the cached widths of every character in measuring pixels and converts the sum once, so no
// rounding builds up per character.
TPageUnit TQRPageWriter::TextWidth(const TFont& Font, const AnsiString& Text) {
  TFontEntry& E = Entry(Font);
  double Pixels = 0;
  for (size_t i = 0; i < Text.size();) {
    size_t N = CharLength(Text, i, E.DoubleByte);
    Pixels += CharWidth(E, Font, Text.data() + i, N);
    i += N;
  }
  return MeasuredToPage(Pixels);
}

TPageUnit TQRPageWriter::LineHeight(const TFont& Font) { return Entry(Font).LineHeight; }

// Lines come back without their line-break characters, and the blanks at a wrap point are dropped
// as BreakLines decides. Every width compared against Width is in page units.
std::vector<AnsiString> TQRPageWriter::WrapLines(const TFont& Font, const AnsiString& Text, TPageUnit Width) {
  // The paragraphs and the break rule drawing uses, so a line generation
  // made is drawn as one line.
  TFontEntry& E = Entry(Font);
  std::vector<AnsiString> Lines;
  // Most texts are one paragraph that fits: one line, its trailing blanks
  // dropped, as the break rule would give it (widths only grow, so the
  // whole text fitting means no character broke it).
  if (Text.find_first_of("\r\n") == AnsiString::npos) {
    // Widths are summed in measuring pixels and converted once at the end, as in TextWidth.
    int64_t Pixels = 0;
    size_t End = 0;  // after the last character that is not a blank
    for (size_t i = 0; i < Text.size();) {
      size_t N = CharLength(Text, i, E.DoubleByte);
      Pixels += CharWidth(E, Font, Text.data() + i, N);
      i += N;
      // End moves only past non-blank characters: for "ab  " it stops at 2, so the single line is
      // "ab".
      if (Text[i - N] != ' ') End = i;
    }
    // If the whole paragraph fits, the one trimmed line is returned without calling the break
    // rule.
    if (MeasuredToPage(static_cast<double>(Pixels)) <= Width) {
      Lines.push_back(Text.substr(0, End));
      return Lines;
    }
  }
  // Each paragraph is a start offset and length. The paragraphs are broken one by one, so a line
  // break in the text always starts a new line.
  std::vector<std::pair<size_t, size_t>> Paragraphs;
  SplitParagraphs(Text, Paragraphs);
  std::vector<TBreakChar> Chars;
  std::vector<size_t> Offsets;  // of each character, and one past the end
  std::vector<TBrokenLine> Broken;
  for (auto [Start, Length] : Paragraphs) {
    Chars.clear();
    Offsets.clear();
    for (size_t i = Start; i < Start + Length;) {
      // The length is clipped to the paragraph, so a lead byte just before a line break is never
      // paired with the break character.
      size_t N = std::min(CharLength(Text, i, E.DoubleByte), Start + Length - i);
      Offsets.push_back(i);
      // Each character passes its width in measuring pixels, whether it is a blank (a break point)
      // and whether it is double-byte (breakable between such characters).
      Chars.push_back({CharWidth(E, Font, Text.data() + i, N), Text[i] == ' ', N == 2});
      i += N;
    }
    // The extra offset lets a line ending at the last character (End equal to the character count)
    // map to the paragraph's end.
    Offsets.push_back(Start + Length);
    BreakLines(Chars, Width, Broken);
    // BreakLines reports character indices; Offsets turns them into byte positions in Text.
    for (const TBrokenLine& L : Broken)
      Lines.push_back(Text.substr(Offsets[L.Begin], Offsets[L.End] - Offsets[L.Begin]));
  }
  return Lines;
}

// ---- Printable items -----------------------------------------------------------------

void TQRPrintable::PublishMembers(TPublisher<TQRPrintable>& P) {
  P.Property("Alignment", &TQRPrintable::Alignment, &TQRPrintable::SetAlignment).Default(taLeftJustify);
  P.Property("AutoSize", &TQRPrintable::AutoSize, &TQRPrintable::SetAutoSize).Default(true);
  P.Property("AutoStretch", &TQRPrintable::AutoStretch, &TQRPrintable::SetAutoStretch).Default(false);
  P.Property("Color", &TControl::Color, &TControl::SetColor).Type(TypeInfo_TColor()).Default(clWhite);
  P.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  P.Property("Font", &TControl::Font, &TControl::SetFont);
  P.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
  P.Property("Transparent", &TQRPrintable::Transparent, &TQRPrintable::SetTransparent).Default(false);
  P.Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  P.Property("WordWrap", &TQRPrintable::WordWrap, &TQRPrintable::SetWordWrap).Default(true);
}

// White matches the published Color default. TQRCustomLabel::Draw treats white as no background.
TQRPrintable::TQRPrintable(TComponent* AOwner) : TControl(AOwner) {
  SetColor(clWhite);
  SetBounds(0, 0, 65, 17);
}

TQRCustomBand* TQRPrintable::ParentBand() const { return dynamic_cast<TQRCustomBand*>(Parent()); }

// ---- Texts ---------------------------------------------------------------------------

void TQRCustomLabel::PublishMembers(TPublisher<TQRCustomLabel>& P) {
  P.Property("OnPrint", &TQRCustomLabel::OnPrint, &TQRCustomLabel::OnPrint);
}

TQRCustomLabel::TQRCustomLabel(TComponent* AOwner) : TQRPrintable(AOwner) {}

// The results are kept in FOutText, FOutLines, FOutWidth and FOutHeight for OutputHeight and Draw.
// The OnPrint handler may rewrite FOutText before it is measured.
void TQRCustomLabel::PrepareOutput(TQRPageWriter& W) {
  FOutText = PrintText();
  OnPrint(this, FOutText);
  FLineHeight = W.LineHeight(*Font());
  FOutLines.clear();
  TPageUnit BoxWidth = W.Length(Width());
  // AutoSize turns off wrapping because the box then follows the text instead of limiting it.
  bool Wrap = WordWrap() && !AutoSize();
  if (Wrap || FOutText.find('\n') != AnsiString::npos) {
    // With no wrapping, INT32_MAX as the width means only the text's own line breaks split it.
    FOutLines = W.WrapLines(*Font(), FOutText, Wrap ? BoxWidth : INT32_MAX);
  } else {
    FOutLines.push_back(FOutText);
  }
  // An autosized item is as wide as its widest line; otherwise it keeps its design width.
  FOutWidth = BoxWidth;
  if (AutoSize()) {
    FOutWidth = 0;
    for (const auto& L : FOutLines) FOutWidth = std::max(FOutWidth, W.TextWidth(*Font(), L));
  }
  // For example, 3 lines at a line height of 40 units need 120 units.
  FOutHeight = static_cast<TPageUnit>(FOutLines.size()) * FLineHeight;
}

// The item never reports less than its design height, and reports more when its lines need it.
// Whether that space is drawn into depends on AutoStretch in Draw.
TPageUnit TQRCustomLabel::OutputHeight(TQRPageWriter& W) const {
  return std::max(W.Length(Height()), FOutHeight);
}

void TQRCustomLabel::Draw(TQRPageWriter& W) {
  // Draw uses only what PrepareOutput stored. The lines are not re-broken here, even if the box is
  // later widened.
  TPageRect Box = W.Box(Left(), Top(), Width(), Height());
  if (AutoSize()) {
    // The box follows the text: growing to the right, to the left for right
    // alignment, to both sides when centred.
    switch (Alignment()) {
      case taRightJustify: Box.Left = Box.Right - FOutWidth; break;
      // For a box from 100 to 300 with text 80 units wide: Mid is 200, Left 160, Right 240.
      case taCenter: {
        TPageUnit Mid = (Box.Left + Box.Right) / 2;
        Box.Left = Mid - FOutWidth / 2;
        Box.Right = Box.Left + FOutWidth;
        break;
      }
      default: Box.Right = Box.Left + FOutWidth;
    }
  }
  // Only a stretching item extends its box downward; the others keep their design height and clip
  // extra lines below.
  if (AutoStretch()) Box.Bottom = std::max(Box.Bottom, Box.Top + FOutHeight);
  uint16_t Flags = Alignment() == taRightJustify ? ptaRight : Alignment() == taCenter ? ptaCenter : ptaLeft;
  int16_t FontIndex = W.Font(*Font());
  int16_t BrushIndex = -1;
  // A background rectangle, with no pen, is drawn only for an opaque item whose colour is neither
  // white nor none.
  if (!Transparent() && Color() != clWhite && Color() != clNone) {
    TBrush B;
    B.SetColor(Color());
    BrushIndex = W.Brush(B);
    W.Page->AddRectangle(Box, -1, BrushIndex);
  }
  // A single line is drawn in the whole box, with no line rectangle. An empty text adds no text
  // record, though the background may still be drawn.
  if (FOutLines.size() == 1) {
    if (!FOutText.empty()) W.Page->AddText(Box, Flags, FontIndex, FOutLines[0]);
    return;
  }
  // One record a line, so every reader breaks the lines where generation did.
  TPageUnit Top = Box.Top;
  for (const auto& L : FOutLines) {
    if (Top >= Box.Bottom) break;  // beyond the box of an item that does not stretch
    if (!L.empty()) W.Page->AddText({Box.Left, Top, Box.Right, Top + FLineHeight}, Flags, FontIndex, L);
    Top += FLineHeight;
  }
}

void TQRLabel::PublishMembers(TPublisher<TQRLabel>& P) {
  P.Property("Caption", &TControl::Caption, &TControl::SetCaption);
}

TQRLabel::TQRLabel(TComponent* AOwner) : TQRCustomLabel(AOwner) {}

// Data texts.

void TQRDBText::PublishMembers(TPublisher<TQRDBText>& P) {
  P.Property("DataSet", &TQRDBText::DataSet, &TQRDBText::SetDataSet);
  P.Property("DataField", &TQRDBText::DataField, &TQRDBText::SetDataField);
  P.Property("Mask", &TQRDBText::Mask, &TQRDBText::SetMask);
  P.Property("TextKind", &TQRDBText::TextKind, &TQRDBText::SetTextKind).Default(0);
  P.Property("Items", &TQRDBText::Items, &TQRDBText::SetItems);
}

TQRDBText::TQRDBText(TComponent* AOwner) : TQRCustomLabel(AOwner), FItems(std::make_unique<TStringList>()) {}
TQRDBText::~TQRDBText() = default;

// FreeNotification arranges for Notification to clear the pointer when the data set goes away.
// FField is dropped so the next print looks the field up in the new data set.
void TQRDBText::SetDataSet(TDataSet* Value) {
  FDataSet = Value;
  FField = nullptr;
  if (Value) Value->FreeNotification(this);
}

void TQRDBText::SetItems(TStrings* Value) {
  if (Value) FItems->Assign(Value);
  else FItems->Clear();
}

// When the data set is removed, the cached field is cleared along with it, so no pointer into the
// removed data set remains.
void TQRDBText::Notification(TComponent* AComponent, TOperation Operation) {
  TQRCustomLabel::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) {
    FDataSet = nullptr;
    FField = nullptr;
  }
}

// Each run looks the field up again on its first print.
void TQRDBText::StartRun() { FField = nullptr; }

AnsiString TQRDBText::PrintText() {
  if (!FDataSet || !FDataSet->Active()) {
    FField = nullptr;
    return AnsiString();
  }
  // The field is looked up again when none is cached or when the data set has changed since the
  // lookup. A missing field prints an empty text.
  if (!FField || FFieldOwner != FDataSet) {
    FField = FDataSet->FindField(FDataField);
    FFieldOwner = FDataSet;
  }
  if (!FField) return AnsiString();
  AnsiString Text;
  // The mask applies only to non-null values of the numeric types listed. Null values and other
  // types print AsString.
  if (!FMask.empty() && !FField->IsNull()) {
    switch (FField->DataType()) {
      case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
      case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        Text = FormatFloat(FMask, FField->AsFloat());
        break;
      default:
        Text = FField->AsString();
    }
  } else {
    Text = FField->AsString();
  }
  // With Items holding "0=pending", a value of "0" is found as a name and the text after the '='
  // is kept, so "pending" prints. Values that are not found print unchanged.
  if (FItems->Count() > 0) {
    int Index = FItems->IndexOfName(Text);
    if (Index >= 0) Text = FItems->Strings(Index).substr(FItems->Names(Index).size() + 1);
  }
  return Text;
}

// Expression texts.

void TQRExpr::PublishMembers(TPublisher<TQRExpr>& P) {
  P.Property("Expression", &TQRExpr::Expression, &TQRExpr::SetExpression);
  P.Property("Mask", &TQRExpr::Mask, &TQRExpr::SetMask);
  P.Property("ResetAfterPrint", &TQRExpr::ResetAfterPrint, &TQRExpr::SetResetAfterPrint).Default(false);
}

TQRExpr::TQRExpr(TComponent* AOwner) : TQRCustomLabel(AOwner), FEvaluator(std::make_unique<TQREvaluator>()) {}
TQRExpr::~TQRExpr() = default;

// Unpreparing makes the next PrintText prepare the new expression.
void TQRExpr::SetExpression(const AnsiString& Value) {
  FExpression = Value;
  FEvaluator->Unprepare();
}

// An item outside a band, or in a band with no report, is prepared without the report's data sets
// and context.
void TQRExpr::StartRun() {
  TQuickRep* Report = ParentBand() ? ParentBand()->ParentReport() : nullptr;
  if (Report) {
    FEvaluator->SetDataSets(Report->ExpressionDataSets());
    FEvaluator->SetContext(Report->ExpressionContext());
  }
  FEvaluator->Prepare(FExpression);
}

// Aggregates advance once per detail record, and only for a prepared aggregate expression.
void TQRExpr::RecordPrinted() {
  if (FEvaluator->Prepared() && FEvaluator->IsAggregate()) FEvaluator->UpdateAggregates();
}

// A lazy StartRun covers an item printed before any run started, or after SetExpression.
AnsiString TQRExpr::PrintText() {
  if (!FEvaluator->Prepared()) StartRun();
  TQREvResult V = FEvaluator->Value();
  if (!FMask.empty() && V.IsNumber()) return FormatFloat(FMask, V.AsDouble());
  return V.AsString();
}

// The reset comes after drawing, so the printed value still includes every record counted before
// this print.
void TQRExpr::Draw(TQRPageWriter& W) {
  TQRCustomLabel::Draw(W);
  if (FResetAfterPrint) FEvaluator->ResetAggregates();
}

// Memos.

void TQRMemo::PublishMembers(TPublisher<TQRMemo>& P) {
  P.Property("Lines", &TQRMemo::Lines, &TQRMemo::SetLines);
}

// AutoSize is off, so WordWrap takes effect for memos.
TQRMemo::TQRMemo(TComponent* AOwner) : TQRCustomLabel(AOwner), FLines(std::make_unique<TStringList>()) {
  SetAutoSize(false);
}
TQRMemo::~TQRMemo() = default;

void TQRMemo::SetLines(TStrings* Value) {
  if (Value) FLines->Assign(Value);
  else FLines->Clear();
}

// Lines are joined with '\n' and no trailing break, so PrepareOutput splits them back into one
// output line each; an empty list gives an empty text.
AnsiString TQRMemo::PrintText() {
  AnsiString Text;
  for (int i = 0; i < FLines->Count(); ++i) {
    if (i) Text.push_back('\n');
    Text += FLines->Strings(i);
  }
  return Text;
}

// ---- Shapes and images ---------------------------------------------------------------

void TQRShape::PublishMembers(TPublisher<TQRShape>& P) {
  P.Property("Shape", &TQRShape::Shape, &TQRShape::SetShape).Default(qrsRectangle);
  P.Property("Pen", &TQRShape::Pen, &TQRShape::SetPen);
  P.Property("Brush", &TQRShape::Brush, &TQRShape::SetBrush);
}

TQRShape::TQRShape(TComponent* AOwner)
    : TQRPrintable(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  SetBounds(0, 0, 65, 65);
}
TQRShape::~TQRShape() = default;

void TQRShape::SetPen(TPen* Value) {
  if (Value) FPen->Assign(Value);
}
void TQRShape::SetBrush(TBrush* Value) {
  if (Value) FBrush->Assign(Value);
}

// A clear pen or brush becomes index -1, so no pen or brush resource is added to the store.
void TQRShape::Draw(TQRPageWriter& W) {
  TPageRect Box = W.Box(Left(), Top(), Width(), Height());
  int16_t PenIndex = FPen->Style() == psClear ? -1 : W.Pen(*FPen);
  int16_t BrushIndex = FBrush->Style() == bsClear ? -1 : W.Brush(*FBrush);
  TPageUnit MidX = (Box.Left + Box.Right) / 2, MidY = (Box.Top + Box.Bottom) / 2;
  switch (FShape) {
    case qrsRectangle: W.Page->AddRectangle(Box, PenIndex, BrushIndex); break;
    case qrsCircle: W.Page->AddEllipse(Box, PenIndex, BrushIndex); break;
    // The line shapes draw only with a pen; with a clear pen they add nothing.
    case qrsVertLine: if (PenIndex >= 0) W.Page->AddLine(MidX, Box.Top, MidX, Box.Bottom, PenIndex); break;
    case qrsHorLine: if (PenIndex >= 0) W.Page->AddLine(Box.Left, MidY, Box.Right, MidY, PenIndex); break;
    case qrsTopAndBottom:
      if (PenIndex < 0) break;
      W.Page->AddLine(Box.Left, Box.Top, Box.Right, Box.Top, PenIndex);
      W.Page->AddLine(Box.Left, Box.Bottom, Box.Right, Box.Bottom, PenIndex);
      break;
    case qrsRightAndLeft:
      if (PenIndex < 0) break;
      W.Page->AddLine(Box.Left, Box.Top, Box.Left, Box.Bottom, PenIndex);
      W.Page->AddLine(Box.Right, Box.Top, Box.Right, Box.Bottom, PenIndex);
      break;
  }
}

void TQRImage::PublishMembers(TPublisher<TQRImage>& P) {
  P.Property("Picture", &TQRImage::Picture, &TQRImage::SetPicture);
  P.Property("Stretch", &TQRImage::Stretch, &TQRImage::SetStretch).Default(false);
  P.Property("Center", &TQRImage::Center, &TQRImage::SetCenter).Default(false);
}

TQRImage::TQRImage(TComponent* AOwner) : TQRPrintable(AOwner), FPicture(std::make_shared<TBitmap>()) {
  SetBounds(0, 0, 105, 105);
}
TQRImage::~TQRImage() = default;

void TQRImage::SetPicture(TBitmap* Value) {
  // A new object, so pages already generated keep the picture they showed.
  auto Copy = std::make_shared<TBitmap>();
  if (Value) Copy->Assign(Value);
  FPicture = std::move(Copy);
}

void TQRImage::Draw(TQRPageWriter& W) {
  // An empty or missing picture adds nothing to the page.
  if (!FPicture || FPicture->Empty()) return;
  TPageRect Box = W.Box(Left(), Top(), Width(), Height());
  // Without Stretch, the picture's own pixel size is converted at the writer's scale and placed at
  // the top left of the box.
  if (!FStretch) {
    TPageUnit PW = W.Length(FPicture->Width()), PH = W.Length(FPicture->Height());
    TPageUnit X = Box.Left, Y = Box.Top;
    // Box 200 wide with a picture 80 wide: X moves by 60. A picture larger than the box gets a
    // negative offset and spills over both sides equally.
    if (FCenter) {
      X += (Box.Width() - PW) / 2;
      Y += (Box.Height() - PH) / 2;
    }
    Box = {X, Y, X + PW, Y + PH};
  }
  // Pass the shared picture so the page keeps the bitmap it was generated with.
  W.Page->AddPicture(Box, W.Picture(FPicture));
}
