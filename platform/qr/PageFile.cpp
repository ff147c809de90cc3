/*
 * Stores finished report pages in an unlinked temporary file and reads them back. EncodePage turns
 * a page into compact bytes, and TPageFile::Write appends them to an in-memory buffer and records
 * their offset and size in a slot index. The buffer goes to the file with pwrite once it reaches
 * WriteBlock bytes. Read decodes a page straight from the buffer when its bytes have not been
 * flushed yet, and otherwise preads them. Index offsets count buffered bytes too, so FBufferStart
 * divides what lies in memory from what lies on disk.
 */
#include "platform/qr/PageFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

namespace {

// Pages wait in memory until this many bytes are pending, then go to the
// file in one write.
constexpr size_t WriteBlock = 256 * 1024;

// Writes Value as a little-endian base-128 number: seven bits a byte, low bits first, with the
// high bit set on every byte but the last. For example, 300 becomes 0xAC 0x02; values below 128
// take one byte and a full 64-bit value takes ten.
void PutNumber(std::string& Out, uint64_t Value) {
  while (Value >= 0x80) {
    Out.push_back(static_cast<char>((Value & 0x7F) | 0x80));
    Value >>= 7;
  }
  Out.push_back(static_cast<char>(Value));
}

// Small negative numbers ("no font": -1) stay one byte.
void PutSigned(std::string& Out, int64_t Value) {
  // This zigzag mapping shifts left and XORs with the sign spread over all bits, so 0, -1, 1, -2,
  // 2 become 0, 1, 2, 3, 4 and the magnitude, not the sign, decides the length.
  PutNumber(Out, (static_cast<uint64_t>(Value) << 1) ^ static_cast<uint64_t>(Value >> 63));
}

// Reads the encoding back from a bounded byte range. Any read that would pass the end, overflow or
// miss the target type raises through Fail, so DecodePage can read field after field without
// bounds checks of its own.
class TReader {
 public:
  TReader(const char* Bytes, size_t Size) : FAt(Bytes), FEnd(Bytes + Size) {}

  uint64_t Number() {
    uint64_t Value = 0;
    // At most ten bytes are read (shifts 0 to 63); if the tenth byte still has its continuation
    // bit, the loop ends in Fail.
    for (int Shift = 0; Shift < 64; Shift += 7) {
      if (FAt == FEnd) Fail();
      auto Byte = static_cast<uint8_t>(*FAt++);
      Value |= static_cast<uint64_t>(Byte & 0x7F) << Shift;
      if (!(Byte & 0x80)) return Value;
    }
    Fail();
  }
  int64_t Signed() {
    uint64_t Value = Number();
    // Undoes PutSigned: 1 gives 0 ^ -1 = -1, and 2 gives 1 ^ 0 = 1.
    return static_cast<int64_t>(Value >> 1) ^ -static_cast<int64_t>(Value & 1);
  }
  uint8_t Byte() {
    if (FAt == FEnd) Fail();
    return static_cast<uint8_t>(*FAt++);
  }
  template <class T>
  T Unsigned() {
    uint64_t Value = Number();
    if (Value > std::numeric_limits<T>::max()) Fail();
    return static_cast<T>(Value);
  }
  template <class T>
  T Fits(int64_t Value) {
    if (Value < std::numeric_limits<T>::min() || Value > std::numeric_limits<T>::max()) Fail();
    return static_cast<T>(Value);
  }
  std::string Bytes(uint64_t Count) {
    // The count is compared with the bytes left before copying, so a damaged count can neither
    // read past the buffer nor allocate a huge string.
    if (Count > static_cast<uint64_t>(FEnd - FAt)) Fail();
    std::string Result(FAt, static_cast<size_t>(Count));
    FAt += Count;
    return Result;
  }
  bool AtEnd() const { return FAt == FEnd; }
  [[noreturn]] static void Fail() { throw Exception("The page file holds a damaged page"); }

 private:
  const char* FAt;
  const char* FEnd;
};

[[noreturn]] void RaiseSystemError(const char* What) {
  int Code = errno;
  throw EInOutError(AnsiString(What) + ": " + std::strerror(Code), Code);
}

}  // namespace

// A record is written as what differs from the record before it: two
// bytes say the kind and which fields follow. Along a row or a column of a
// table most records keep the font, flags, pens and size of the one before,
// and their corners move little.
enum : uint8_t {
  // First byte: the kind in the low three bits, then these.
  rfFlags = 0x08,
  rfFont = 0x10,
  rfPen = 0x20,
  rfBrush = 0x40,
  rfPicture = 0x80,
  // Second byte.
  rfWidth = 0x01,
  rfHeight = 0x02,
  rfTextLength = 0x04,
  rfTextGap = 0x08,  // the text does not start where the previous one ended
  rfKnown = 0x0F,
};

// The layout is width, height, record count, text length and the text bytes, then each record as
// two flag bytes and the fields they announce. P starts as a default record, so the first record
// is diffed against the defaults: resources -1 and an empty box at 0,0.
void EncodePage(const TPageMetafile& Page, std::string& Out) {
  Out.clear();
  PutSigned(Out, Page.Width());
  PutSigned(Out, Page.Height());
  PutNumber(Out, Page.Records().size());
  const std::string& Text = Page.TextBuffer();
  PutNumber(Out, Text.size());
  Out.append(Text);
  TPageRecord P;  // the previous record
  // Marks where the previous record's text ended; a text appended right after it by AddText has
  // Gap 0 and writes no offset.
  uint64_t TextEnd = 0;
  for (const TPageRecord& R : Page.Records()) {
    const int64_t Width = static_cast<int64_t>(R.Box.Right) - R.Box.Left;
    const int64_t Height = static_cast<int64_t>(R.Box.Bottom) - R.Box.Top;
    // Records without text keep TextOffset 0, so after a text the gap is negative; that is why it
    // is written signed.
    const int64_t Gap = static_cast<int64_t>(R.TextOffset) - static_cast<int64_t>(TextEnd);
    uint8_t First = static_cast<uint8_t>(R.Kind);
    if (R.Flags != P.Flags) First |= rfFlags;
    if (R.Font != P.Font) First |= rfFont;
    if (R.Pen != P.Pen) First |= rfPen;
    if (R.Brush != P.Brush) First |= rfBrush;
    if (R.Picture != P.Picture) First |= rfPicture;
    uint8_t Second = 0;
    if (Width != static_cast<int64_t>(P.Box.Right) - P.Box.Left) Second |= rfWidth;
    if (Height != static_cast<int64_t>(P.Box.Bottom) - P.Box.Top) Second |= rfHeight;
    // The text length is present or absent rather than diffed: a record without text writes
    // nothing, and decoding gives it 0.
    if (R.TextLength != 0) Second |= rfTextLength;
    if (Gap != 0) Second |= rfTextGap;
    Out.push_back(static_cast<char>(First));
    Out.push_back(static_cast<char>(Second));
    if (First & rfFlags) PutNumber(Out, R.Flags);
    if (First & rfFont) PutSigned(Out, R.Font);
    if (First & rfPen) PutSigned(Out, R.Pen);
    if (First & rfBrush) PutSigned(Out, R.Brush);
    if (First & rfPicture) PutSigned(Out, R.Picture);
    // Left and Top are always written, as signed moves from the previous corner; moves from -64 to
    // 63 take one byte.
    PutSigned(Out, static_cast<int64_t>(R.Box.Left) - P.Box.Left);
    PutSigned(Out, static_cast<int64_t>(R.Box.Top) - P.Box.Top);
    if (Second & rfWidth) PutSigned(Out, Width);
    if (Second & rfHeight) PutSigned(Out, Height);
    if (Second & rfTextLength) PutNumber(Out, R.TextLength);
    if (Second & rfTextGap) PutSigned(Out, Gap);
    TextEnd = static_cast<uint64_t>(R.TextOffset) + R.TextLength;
    P = R;
  }
}

// Mirrors EncodePage field by field, rebuilding each record from P and the announced fields. Every
// rebuilt coordinate goes through Fits, so a sum outside the field's range raises.
std::unique_ptr<TPageMetafile> DecodePage(const char* Bytes, size_t Size) {
  TReader In(Bytes, Size);
  auto Width = In.Fits<TPageUnit>(In.Signed());
  auto Height = In.Fits<TPageUnit>(In.Signed());
  uint64_t Count = In.Number();
  std::string Text = In.Bytes(In.Number());
  // Every record takes at least four bytes: a count beyond that is damage,
  // not a reason to allocate.
  if (Count > Size / 4) TReader::Fail();
  std::vector<TPageRecord> Records(static_cast<size_t>(Count));
  TPageRecord P;
  int64_t TextEnd = 0;
  for (TPageRecord& R : Records) {
    const uint8_t First = In.Byte();
    const uint8_t Second = In.Byte();
    // Kinds above Picture and second-byte bits outside rfKnown are treated as damage; every bit of
    // the first byte has a meaning.
    if ((First & 0x07) > static_cast<int>(TPageRecordKind::Picture) || (Second & ~rfKnown)) TReader::Fail();
    R.Kind = static_cast<TPageRecordKind>(First & 0x07);
    R.Flags = First & rfFlags ? In.Unsigned<uint16_t>() : P.Flags;
    R.Font = First & rfFont ? In.Fits<int16_t>(In.Signed()) : P.Font;
    R.Pen = First & rfPen ? In.Fits<int16_t>(In.Signed()) : P.Pen;
    R.Brush = First & rfBrush ? In.Fits<int16_t>(In.Signed()) : P.Brush;
    R.Picture = First & rfPicture ? In.Fits<int32_t>(In.Signed()) : P.Picture;
    R.Box.Left = In.Fits<TPageUnit>(P.Box.Left + In.Signed());
    R.Box.Top = In.Fits<TPageUnit>(P.Box.Top + In.Signed());
    const int64_t BoxWidth = Second & rfWidth ? In.Signed() : static_cast<int64_t>(P.Box.Right) - P.Box.Left;
    const int64_t BoxHeight = Second & rfHeight ? In.Signed() : static_cast<int64_t>(P.Box.Bottom) - P.Box.Top;
    // Right and Bottom are rebuilt from the corner and the size, so a box with Right below Left,
    // as a line drawn leftwards has, comes back unchanged.
    R.Box.Right = In.Fits<TPageUnit>(R.Box.Left + BoxWidth);
    R.Box.Bottom = In.Fits<TPageUnit>(R.Box.Top + BoxHeight);
    R.TextLength = Second & rfTextLength ? In.Unsigned<uint32_t>() : 0;
    // Fits<uint32_t> rejects a gap that would lead before the buffer's start; FromParts checks
    // that the text lies inside it.
    R.TextOffset = In.Fits<uint32_t>(TextEnd + (Second & rfTextGap ? In.Signed() : 0));
    TextEnd = static_cast<int64_t>(R.TextOffset) + R.TextLength;
    P = R;
  }
  // Bytes left after the last record mean the extent or the count is wrong.
  if (!In.AtEnd()) TReader::Fail();
  return TPageMetafile::FromParts(Width, Height, std::move(Records), std::move(Text));
}

// FHandle starts at -1, so when O_TMPFILE is not defined, or open refuses it, the mkostemp branch
// runs.
TPageFile::TPageFile() {
  std::string Folder = ToSystemPath(GetTempPath());
#ifdef O_TMPFILE
  FHandle = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (FHandle < 0) {
    // A file system without nameless files: make one and unlink it at once.
    std::string Name = Folder + "kwpages-XXXXXX";
    FHandle = ::mkostemp(Name.data(), O_CLOEXEC);
    if (FHandle < 0) RaiseSystemError("Cannot make the page file in the temporary folder");
    ::unlink(Name.c_str());
  }
}

TPageFile::~TPageFile() {
  if (FHandle >= 0) ::close(FHandle);
}

// FEncoded is reused between calls, so its capacity is not reallocated for every page. The size
// check comes before the index changes, so a page that is too large leaves the slot as it was. An
// encoded page has at least four bytes (its four header numbers), so a written slot never has Size
// 0.
void TPageFile::Write(int Slot, const TPageMetafile& Page) {
  assert(Slot >= 0);
  EncodePage(Page, FEncoded);
  if (FEncoded.size() > std::numeric_limits<uint32_t>::max()) throw Exception("A report page is too large for the page file");
  if (FIndex.size() <= static_cast<size_t>(Slot)) FIndex.resize(static_cast<size_t>(Slot) + 1);
  // The offset is the logical end of the file, including bytes still waiting in FBuffer.
  FIndex[Slot] = {FEnd, static_cast<uint32_t>(FEncoded.size())};
  FBuffer.append(FEncoded);
  FEnd += FEncoded.size();
  if (FBuffer.size() >= WriteBlock) Flush();
}

bool TPageFile::Holds(int Slot) const {
  return Slot >= 0 && static_cast<size_t>(Slot) < FIndex.size() && FIndex[Slot].Size > 0;
}

// Only the index entry is cleared; the bytes stay in the file and Size() does not shrink.
void TPageFile::Forget(int Slot) {
  if (Holds(Slot)) FIndex[Slot] = {};
}

// Writes FBuffer at FBufferStart, looping over short writes and retrying on EINTR; a write of zero
// bytes counts as failure, so the loop cannot spin. Afterwards everything up to FEnd is in the
// file, which is why FBufferStart moves there.
void TPageFile::Flush() {
  size_t Done = 0;
  while (Done < FBuffer.size()) {
    ssize_t Written = ::pwrite(FHandle, FBuffer.data() + Done, FBuffer.size() - Done,
                               static_cast<off_t>(FBufferStart + Done));
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) RaiseSystemError("Cannot write the page file");
    Done += static_cast<size_t>(Written);
  }
  FBufferStart = FEnd;
  FBuffer.clear();
}

std::unique_ptr<TPageMetafile> TPageFile::Read(int Slot) {
  if (!Holds(Slot)) return nullptr;
  const TExtent& Extent = FIndex[Slot];
  // Pages enter FBuffer whole and Flush writes it whole, so an extent starting at or after
  // FBufferStart lies entirely in the buffer.
  if (Extent.Offset >= FBufferStart)
    return DecodePage(FBuffer.data() + (Extent.Offset - FBufferStart), Extent.Size);
  std::string Bytes(Extent.Size, '\0');
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t Got = ::pread(FHandle, Bytes.data() + Done, Bytes.size() - Done, static_cast<off_t>(Extent.Offset + Done));
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) RaiseSystemError("Cannot read the page file");
    // Reaching end of file before the extent is filled means the index and the file disagree, so
    // it raises as a damaged page.
    if (Got == 0) TReader::Fail();
    Done += static_cast<size_t>(Got);
  }
  return DecodePage(Bytes.data(), Bytes.size());
}

size_t TPageFile::MemoryUsed() const {
  // Counts capacities rather than sizes, as capacity is what the vector and the strings keep
  // allocated.
  return sizeof(*this) + FIndex.capacity() * sizeof(TExtent) + FBuffer.capacity() + FEncoded.capacity();
}
