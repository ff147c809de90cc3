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

void PutNumber(std::string& Out, uint64_t Value) {
  while (Value >= 0x80) {
    Out.push_back(static_cast<char>((Value & 0x7F) | 0x80));
    Value >>= 7;
  }
  Out.push_back(static_cast<char>(Value));
}

// Small negative numbers ("no font": -1) stay one byte.
void PutSigned(std::string& Out, int64_t Value) {
  PutNumber(Out, (static_cast<uint64_t>(Value) << 1) ^ static_cast<uint64_t>(Value >> 63));
}

class TReader {
 public:
  TReader(const char* Bytes, size_t Size) : FAt(Bytes), FEnd(Bytes + Size) {}

  uint64_t Number() {
    uint64_t Value = 0;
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
    return static_cast<int64_t>(Value >> 1) ^ -static_cast<int64_t>(Value & 1);
  }
  template <class T>
  T Fits(int64_t Value) {
    if (Value < std::numeric_limits<T>::min() || Value > std::numeric_limits<T>::max()) Fail();
    return static_cast<T>(Value);
  }
  std::string Bytes(uint64_t Count) {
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

void EncodePage(const TPageMetafile& Page, std::string& Out) {
  Out.clear();
  PutSigned(Out, Page.Width());
  PutSigned(Out, Page.Height());
  PutNumber(Out, Page.Records().size());
  const std::string& Text = Page.TextBuffer();
  PutNumber(Out, Text.size());
  Out.append(Text);
  // Texts follow each other in the buffer, so a record's offset is written
  // as its distance from where the previous text ended: nearly always 0.
  uint64_t TextEnd = 0;
  for (const TPageRecord& R : Page.Records()) {
    Out.push_back(static_cast<char>(R.Kind));
    PutNumber(Out, R.Flags);
    PutSigned(Out, R.Font);
    PutSigned(Out, R.Pen);
    PutSigned(Out, R.Brush);
    PutSigned(Out, R.Picture);
    PutSigned(Out, R.Box.Left);
    PutSigned(Out, R.Box.Top);
    PutSigned(Out, static_cast<int64_t>(R.Box.Right) - R.Box.Left);
    PutSigned(Out, static_cast<int64_t>(R.Box.Bottom) - R.Box.Top);
    PutNumber(Out, R.TextLength);
    PutSigned(Out, static_cast<int64_t>(R.TextOffset) - static_cast<int64_t>(TextEnd));
    TextEnd = static_cast<uint64_t>(R.TextOffset) + R.TextLength;
  }
}

std::unique_ptr<TPageMetafile> DecodePage(const char* Bytes, size_t Size) {
  TReader In(Bytes, Size);
  auto Width = In.Fits<TPageUnit>(In.Signed());
  auto Height = In.Fits<TPageUnit>(In.Signed());
  uint64_t Count = In.Number();
  std::string Text = In.Bytes(In.Number());
  // Every record takes at least 12 bytes: a count beyond that is damage, not
  // a reason to allocate.
  if (Count > Size / 12) TReader::Fail();
  std::vector<TPageRecord> Records(static_cast<size_t>(Count));
  int64_t TextEnd = 0;
  for (TPageRecord& R : Records) {
    uint64_t Kind = In.Number();
    if (Kind > static_cast<uint64_t>(TPageRecordKind::Picture)) TReader::Fail();
    R.Kind = static_cast<TPageRecordKind>(Kind);
    R.Flags = In.Fits<uint16_t>(static_cast<int64_t>(In.Number() & 0xFFFFFFFF));
    R.Font = In.Fits<int16_t>(In.Signed());
    R.Pen = In.Fits<int16_t>(In.Signed());
    R.Brush = In.Fits<int16_t>(In.Signed());
    R.Picture = In.Fits<int32_t>(In.Signed());
    R.Box.Left = In.Fits<TPageUnit>(In.Signed());
    R.Box.Top = In.Fits<TPageUnit>(In.Signed());
    R.Box.Right = In.Fits<TPageUnit>(R.Box.Left + In.Signed());
    R.Box.Bottom = In.Fits<TPageUnit>(R.Box.Top + In.Signed());
    R.TextLength = In.Fits<uint32_t>(static_cast<int64_t>(In.Number() & 0xFFFFFFFF));
    R.TextOffset = In.Fits<uint32_t>(TextEnd + In.Signed());
    TextEnd = static_cast<int64_t>(R.TextOffset) + R.TextLength;
  }
  if (!In.AtEnd()) TReader::Fail();
  return TPageMetafile::FromParts(Width, Height, std::move(Records), std::move(Text));
}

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

void TPageFile::Write(int Slot, const TPageMetafile& Page) {
  assert(Slot >= 0);
  EncodePage(Page, FEncoded);
  if (FEncoded.size() > std::numeric_limits<uint32_t>::max()) throw Exception("A report page is too large for the page file");
  if (FIndex.size() <= static_cast<size_t>(Slot)) FIndex.resize(static_cast<size_t>(Slot) + 1);
  FIndex[Slot] = {FEnd, static_cast<uint32_t>(FEncoded.size())};
  FBuffer.append(FEncoded);
  FEnd += FEncoded.size();
  if (FBuffer.size() >= WriteBlock) Flush();
}

bool TPageFile::Holds(int Slot) const {
  return Slot >= 0 && static_cast<size_t>(Slot) < FIndex.size() && FIndex[Slot].Size > 0;
}

void TPageFile::Forget(int Slot) {
  if (Holds(Slot)) FIndex[Slot] = {};
}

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
  if (Extent.Offset >= FBufferStart)
    return DecodePage(FBuffer.data() + (Extent.Offset - FBufferStart), Extent.Size);
  std::string Bytes(Extent.Size, '\0');
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t Got = ::pread(FHandle, Bytes.data() + Done, Bytes.size() - Done, static_cast<off_t>(Extent.Offset + Done));
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) RaiseSystemError("Cannot read the page file");
    if (Got == 0) TReader::Fail();
    Done += static_cast<size_t>(Got);
  }
  return DecodePage(Bytes.data(), Bytes.size());
}

size_t TPageFile::MemoryUsed() const {
  return sizeof(*this) + FIndex.capacity() * sizeof(TExtent) + FBuffer.capacity() + FEncoded.capacity();
}
