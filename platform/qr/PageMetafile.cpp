/*
 * Implements the resource tables one report run shares and the record list of a single page.
 * TPageResources interns fonts, pens, brushes and pictures under one mutex, so an equal value
 * added again answers its first index. Fonts are matched through an ordered map of their fields,
 * pens and brushes by a scan, and pictures by pointer identity. TPageMetafile appends records
 * whose texts share one string buffer, each naming its bytes by offset and length. FromParts
 * rebuilds a page from decoded parts and checks those ranges.
 */
#include "platform/qr/PageMetafile.h"

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "platform/rtl/Exceptions.h"

namespace {

// Ordering keys so interning is a map look-up rather than a scan: a run
// with many distinct fonts (a designer preview of every size) stays cheap.
auto FontKey(const TPageFont& F) {
  // The key covers every field that operator== compares, so two fonts share a key exactly when
  // they are equal; sizes are compared exactly, so 9 and 9.5 are two fonts.
  return std::make_tuple(F.Name, F.Size, static_cast<unsigned>(F.Style.Bits()), static_cast<int>(F.Charset),
                         static_cast<int64_t>(F.Color));
}

}  // namespace

struct TPageResources::TImpl {
  mutable std::mutex Lock;
  std::vector<TPageFont> Fonts;
  std::vector<TPagePen> Pens;
  std::vector<TPageBrush> Brushes;
  std::vector<std::shared_ptr<const TBitmap>> Pictures;
  std::map<decltype(FontKey(TPageFont{})), int16_t> FontIndex;
  // Keyed by the raw pointer; Pictures holds the shared_ptr, so the bitmap at that address stays
  // alive and no other bitmap can take its address during the run.
  std::map<const TBitmap*, int32_t> PictureIndex;
};

TPageResources::TPageResources() : FImpl(std::make_unique<TImpl>()) {}
TPageResources::~TPageResources() = default;

namespace {

template <class T>
int16_t InternLinear(std::vector<T>& Table, const T& Value) {
  for (size_t i = 0; i < Table.size(); ++i)
    if (Table[i] == Value) return static_cast<int16_t>(i);
  if (Table.size() >= static_cast<size_t>(std::numeric_limits<int16_t>::max()))
    throw Exception("Too many distinct drawing resources on the report pages");
  Table.push_back(Value);
  return static_cast<int16_t>(Table.size() - 1);
}

}  // namespace

int16_t TPageResources::AddFont(const TPageFont& Font) {
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  auto Key = FontKey(Font);
  auto It = FImpl->FontIndex.find(Key);
  if (It != FImpl->FontIndex.end()) return It->second;
  // Checked before anything is inserted, so a refused font leaves both the table and the map
  // unchanged.
  if (FImpl->Fonts.size() >= static_cast<size_t>(std::numeric_limits<int16_t>::max()))
    throw Exception("Too many distinct fonts on the report pages");
  FImpl->Fonts.push_back(Font);
  auto Index = static_cast<int16_t>(FImpl->Fonts.size() - 1);
  FImpl->FontIndex.emplace(std::move(Key), Index);
  return Index;
}

int16_t TPageResources::AddPen(const TPagePen& Pen) {
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  return InternLinear(FImpl->Pens, Pen);
}

int16_t TPageResources::AddBrush(const TPageBrush& Brush) {
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  return InternLinear(FImpl->Brushes, Brush);
}

int32_t TPageResources::AddPicture(std::shared_ptr<const TBitmap> Picture) {
  // A null picture answers -1, meaning none, without taking the lock or entering the table.
  if (!Picture) return -1;
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  // Matches identity, not content: two bitmaps with equal pixels get two numbers.
  auto It = FImpl->PictureIndex.find(Picture.get());
  if (It != FImpl->PictureIndex.end()) return It->second;
  FImpl->Pictures.push_back(Picture);
  auto Index = static_cast<int32_t>(FImpl->Pictures.size() - 1);
  FImpl->PictureIndex.emplace(Picture.get(), Index);
  return Index;
}

TPageFont TPageResources::Font(int16_t Index) const {
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  // Any number outside the table, -1 included, answers a default font rather than raising; the
  // value is copied out under the lock, so it stays valid while other threads add.
  if (Index < 0 || static_cast<size_t>(Index) >= FImpl->Fonts.size()) return TPageFont{};
  return FImpl->Fonts[Index];
}

TPagePen TPageResources::Pen(int16_t Index) const {
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  if (Index < 0 || static_cast<size_t>(Index) >= FImpl->Pens.size()) return TPagePen{};
  return FImpl->Pens[Index];
}

TPageBrush TPageResources::Brush(int16_t Index) const {
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  if (Index < 0 || static_cast<size_t>(Index) >= FImpl->Brushes.size()) return TPageBrush{};
  return FImpl->Brushes[Index];
}

std::shared_ptr<const TBitmap> TPageResources::Picture(int32_t Index) const {
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  if (Index < 0 || static_cast<size_t>(Index) >= FImpl->Pictures.size()) return nullptr;
  return FImpl->Pictures[Index];
}

int TPageResources::FontCount() const {
  std::lock_guard<std::mutex> Guard(FImpl->Lock);
  return static_cast<int>(FImpl->Fonts.size());
}

void TPageMetafile::AddText(const TPageRect& Box, uint16_t Flags, int16_t Font, const AnsiString& Text,
                            int16_t Brush) {
  TPageRecord R;
  R.Kind = TPageRecordKind::Text;
  R.Flags = Flags;
  R.Font = Font;
  R.Brush = Brush;
  R.Box = Box;
  // The offset is the buffer length before appending, so consecutive text records name adjacent
  // ranges and EncodePage writes no gap between them.
  R.TextOffset = static_cast<uint32_t>(FText.size());
  R.TextLength = static_cast<uint32_t>(Text.size());
  FText.append(Text);
  FRecords.push_back(R);
}

void TPageMetafile::AddLine(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, int16_t Pen) {
  TPageRecord R;
  R.Kind = TPageRecordKind::Line;
  R.Pen = Pen;
  // The endpoints go into the box as given, unordered, so a line may have Right below Left.
  R.Box = {X1, Y1, X2, Y2};
  FRecords.push_back(R);
}

void TPageMetafile::AddRectangle(const TPageRect& Box, int16_t Pen, int16_t Brush) {
  TPageRecord R;
  R.Kind = TPageRecordKind::Rectangle;
  R.Pen = Pen;
  R.Brush = Brush;
  R.Box = Box;
  FRecords.push_back(R);
}

void TPageMetafile::AddEllipse(const TPageRect& Box, int16_t Pen, int16_t Brush) {
  TPageRecord R;
  R.Kind = TPageRecordKind::Ellipse;
  R.Pen = Pen;
  R.Brush = Brush;
  R.Box = Box;
  FRecords.push_back(R);
}

void TPageMetafile::AddPicture(const TPageRect& Box, int32_t Picture) {
  TPageRecord R;
  R.Kind = TPageRecordKind::Picture;
  R.Picture = Picture;
  R.Box = Box;
  FRecords.push_back(R);
}

std::unique_ptr<TPageMetafile> TPageMetafile::FromParts(TPageUnit Width, TPageUnit Height,
                                                       std::vector<TPageRecord> Records, std::string Text) {
  // Every record is checked, text or not. The sum is taken in 64 bits, so offset plus length
  // cannot wrap past the check.
  for (const auto& R : Records)
    if (static_cast<uint64_t>(R.TextOffset) + R.TextLength > Text.size())
      throw Exception("A page record's text lies outside the page's texts");
  auto Page = std::make_unique<TPageMetafile>(Width, Height);
  Page->FRecords = std::move(Records);
  Page->FText = std::move(Text);
  return Page;
}

AnsiString TPageMetafile::TextOf(const TPageRecord& Record) const {
  if (Record.Kind != TPageRecordKind::Text) return AnsiString();
  // An offset out of range gives an empty string here instead of raising.
  if (static_cast<size_t>(Record.TextOffset) + Record.TextLength > FText.size()) return AnsiString();
  return FText.substr(Record.TextOffset, Record.TextLength);
}

AnsiString TPageMetafile::PlainText() const {
  AnsiString Result;
  // Every text record, empty ones included, adds one line; other kinds add nothing.
  for (const auto& R : FRecords) {
    if (R.Kind != TPageRecordKind::Text) continue;
    Result.append(FText, R.TextOffset, R.TextLength);
    Result.push_back('\n');
  }
  return Result;
}

size_t TPageMetafile::MemoryUsed() const {
  // A capacity of 15 or less is counted as held inside the object, which sizeof already covers; a
  // larger buffer is counted with its terminating null.
  return sizeof(*this) + FRecords.capacity() * sizeof(TPageRecord) + (FText.capacity() > 15 ? FText.capacity() + 1 : 0);
}

void TPageMetafile::Shrink() {
  FRecords.shrink_to_fit();
  FText.shrink_to_fit();
}
