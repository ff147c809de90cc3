/*
 * Writes a PDF file object by object and records each object's byte offset for the cross-reference
 * table written by Finish. Without a background thread, text collects in FBuffer and reaches the
 * file in FlushSize pieces. After WriteInBackground, calls fill the Current chunk: text plus where
 * objects begin in it. Each WriteStream then hands that chunk to a worker thread. The worker
 * writes the text, records the offsets in file order, and compresses and writes the stream. Object
 * numbers come from Reserve and each is written once. Finish throws if a reserved number was never
 * written, and an unfinished file is deleted by the destructor.
 */
#include "platform/qr/PdfFileWriter.h"

#include <libdeflate.h>

#include <cassert>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"

namespace {

// Written to the file in pieces of this size: small enough to keep memory
// flat, large enough that the file calls do not show.
constexpr size_t FlushSize = 1 << 16;

}  // namespace

// Bytes queued for the background thread: text (with where objects start
// in it) and then, perhaps, a stream to compress.
struct TPdfFileWriter::TChunk {
  std::string Text;
  std::vector<std::pair<size_t, int>> Objects;  // object n starts at Text[first]
  // A chunk holds at most one stream, always after its text, because WriteStream queues the chunk
  // as soon as it sets one.
  bool HasStream = false;
  int Number = 0;
  std::string Dictionary;
  std::string Data;
  bool Compress = true;
};

// Lock guards Queue, Busy, Stopping and Error, and Changed is signalled for waiters on both sides.
// Current is filled only by the calling thread, without the lock.
struct TPdfFileWriter::TBackground {
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<TChunk> Queue;
  TChunk Current;  // being filled by the calls
  // Set while the worker writes a chunk outside the lock. Size can then wait for the last chunk to
  // be fully written, not just taken from the queue.
  bool Busy = false;
  bool Stopping = false;
  std::exception_ptr Error;
  std::thread Thread;
};

namespace {

// Chunks waiting at most; the pages' writer waits beyond that.
constexpr size_t MaxQueuedChunks = 16;

}  // namespace

TPdfFileWriter::TPdfFileWriter(const AnsiString& FileName, int Level) : FFileName(FileName) {
  FFile = std::fopen(ToSystemPath(FileName).c_str(), "wb");
  if (!FFile)
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + SysErrorMessage(errno));
  FCompressor = libdeflate_alloc_compressor(Level);
  // A constructor that throws gets no destructor call, so the file is closed and deleted here.
  if (!FCompressor) {
    std::fclose(FFile);
    FFile = nullptr;
    DeleteFile(FFileName);
    throw EInOutError("Cannot start the compressor of the PDF streams.", ENOMEM);
  }
  // Two pieces of room: WriteNow flushes once FBuffer reaches FlushSize, so most appends fit
  // without growing.
  FBuffer.reserve(FlushSize * 2);
  // The binary comment marks the file as binary for transfer programs.
  Write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

TPdfFileWriter::~TPdfFileWriter() {
  // The thread is stopped first so it no longer uses FFile or FCompressor when they are released.
  // Chunks still queued are dropped.
  StopBackground();
  if (FCompressor) libdeflate_free_compressor(FCompressor);
  if (FFile) {
    std::fclose(FFile);
    FFile = nullptr;
  }
  if (!FFinished) DeleteFile(FFileName);
}

void TPdfFileWriter::Fail() {
  // Falls back to EIO when the failing call left errno at 0.
  int code = errno ? errno : EIO;
  throw EInOutError("Cannot write file \"" + FFileName + "\". " + SysErrorMessage(code), code);
}

void TPdfFileWriter::Flush() {
  if (FBuffer.empty()) return;
  if (!FFile) Fail();
  if (std::fwrite(FBuffer.data(), 1, FBuffer.size(), FFile) != FBuffer.size()) Fail();
  // FOffset counts bytes already in the file, so FOffset + FBuffer.size() is the offset of the
  // next byte.
  FOffset += FBuffer.size();
  FBuffer.clear();
}

void TPdfFileWriter::WriteNow(std::string_view Text) {
  FBuffer.append(Text);
  if (FBuffer.size() >= FlushSize) Flush();
}

void TPdfFileWriter::Write(std::string_view Text) {
  if (FFinished) throw EInOutError("The PDF document \"" + FFileName + "\" is already finished.", EINVAL);
  if (FBackground)
    FBackground->Current.Text.append(Text);
  else
    WriteNow(Text);
}

uint64_t TPdfFileWriter::Size() const {
  if (FBackground) {
    // Queues Current and waits until the queue is empty and the worker idle, so the result covers
    // everything written so far. It also rethrows the worker's error.
    QueueChunk();
    std::unique_lock<std::mutex> Guard(FBackground->Lock);
    FBackground->Changed.wait(Guard, [this] {
      return FBackground->Stopping || (FBackground->Queue.empty() && !FBackground->Busy);
    });
    if (FBackground->Error) std::rethrow_exception(FBackground->Error);
  }
  return FOffset + FBuffer.size();
}

// Numbers run 1, 2, 3, ... and FReserved is also their count.
int TPdfFileWriter::Reserve() { return ++FReserved; }

void TPdfFileWriter::ObjectStartsNow(int Number) {
  if (FOffsets.size() < static_cast<size_t>(Number)) FOffsets.resize(Number, 0);
  // An offset of 0 marks an object not yet written. That is sound because the header occupies
  // offset 0.
  assert(FOffsets[Number - 1] == 0 && "an object is written once");
  FOffsets[Number - 1] = FOffset + FBuffer.size();
}

void TPdfFileWriter::BeginObject(int Number) {
  assert(Number >= 1 && Number <= FReserved);
  assert(FOpen == 0 && "objects do not nest");
  FOpen = Number;
  std::string head;
  PdfText::AppendInt(head, Number);
  head += " 0 obj\n";
  if (FBackground) {
    // The file offset is unknown until the worker writes this text, so the position within the
    // chunk is kept instead.
    FBackground->Current.Objects.emplace_back(FBackground->Current.Text.size(), Number);
    FBackground->Current.Text += head;
  } else {
    ObjectStartsNow(Number);
    WriteNow(head);
  }
}

// Runs on the worker thread. With Objects {(0,5),(40,6)}, object 5 is recorded before any text,
// then Text[0,40) is written, object 6 recorded, and the rest written.
void TPdfFileWriter::WriteChunk(TChunk& Chunk) {
  size_t From = 0;
  for (auto [At, Number] : Chunk.Objects) {
    WriteNow(std::string_view(Chunk.Text).substr(From, At - From));
    ObjectStartsNow(Number);
    From = At;
  }
  WriteNow(std::string_view(Chunk.Text).substr(From));
  if (Chunk.HasStream) WriteStreamNow(Chunk.Number, Chunk.Dictionary, Chunk.Data, Chunk.Compress);
}

void TPdfFileWriter::WriteInBackground() {
  if (FBackground || FFinished) return;
  FBackground = std::make_unique<TBackground>();
  TBackground& B = *FBackground;
  B.Thread = std::thread([this, &B] {
    std::unique_lock<std::mutex> Guard(B.Lock);
    for (;;) {
      B.Changed.wait(Guard, [&] { return B.Stopping || !B.Queue.empty(); });
      // Stopping ends the loop even with chunks queued. Finish therefore drains through Size
      // before stopping.
      if (B.Stopping) return;
      TChunk Chunk = std::move(B.Queue.front());
      B.Queue.pop_front();
      // Busy is set before unlocking, so Size never sees an empty queue while this chunk is still
      // unwritten. The notify wakes a QueueChunk waiting for room.
      B.Busy = true;
      Guard.unlock();
      B.Changed.notify_all();
      std::exception_ptr Error;
      try {
        WriteChunk(Chunk);
      } catch (...) {
        Error = std::current_exception();
      }
      Guard.lock();
      B.Busy = false;
      // After an error nothing more is written, and the next QueueChunk or Size rethrows it.
      if (Error) {
        B.Error = Error;
        B.Stopping = true;
        B.Queue.clear();
      }
      B.Changed.notify_all();
    }
  });
}

// Hands the chunk being filled to the background thread.
void TPdfFileWriter::QueueChunk() const {
  TBackground& B = *FBackground;
  std::unique_lock<std::mutex> Guard(B.Lock);
  // At most MaxQueuedChunks (16) chunks wait, which bounds memory. A stopped worker also ends the
  // wait, and its error is rethrown below.
  B.Changed.wait(Guard, [&] { return B.Stopping || B.Queue.size() < MaxQueuedChunks; });
  if (B.Error) std::rethrow_exception(B.Error);
  if (B.Current.Text.empty() && !B.Current.HasStream) return;
  B.Queue.push_back(std::move(B.Current));
  B.Current = TChunk();
  Guard.unlock();
  B.Changed.notify_all();
}

void TPdfFileWriter::StopBackground() const {
  if (!FBackground) return;
  {
    std::lock_guard<std::mutex> Guard(FBackground->Lock);
    FBackground->Stopping = true;
    FBackground->Queue.clear();
  }
  FBackground->Changed.notify_all();
  if (FBackground->Thread.joinable()) FBackground->Thread.join();
  // Without FBackground, later writes go straight to FBuffer, as Finish relies on.
  FBackground.reset();
}

void TPdfFileWriter::EndObject() {
  assert(FOpen != 0);
  FOpen = 0;
  Write("\nendobj\n");
}

std::string_view TPdfFileWriter::Compress(std::string_view Data) {
  size_t bound = libdeflate_zlib_compress_bound(FCompressor, Data.size());
  // FPacked is reused and only grows. The view returned is valid until the next Compress call.
  if (FPacked.size() < bound) FPacked.resize(bound);
  size_t n = libdeflate_zlib_compress(FCompressor, Data.data(), Data.size(), FPacked.data(), FPacked.size());
  assert(n > 0 && "the bound always fits");
  return {FPacked.data(), n};
}

void TPdfFileWriter::WriteStream(int Number, std::string_view Dictionary, std::string_view Data,
                                 bool Compress) {
  assert(Number >= 1 && Number <= FReserved);
  assert(FOpen == 0 && "objects do not nest");
  if (FFinished) throw EInOutError("The PDF document \"" + FFileName + "\" is already finished.", EINVAL);
  if (!FBackground) return WriteStreamNow(Number, Dictionary, Data, Compress);
  TChunk& Chunk = FBackground->Current;
  Chunk.HasStream = true;
  Chunk.Number = Number;
  Chunk.Dictionary.assign(Dictionary);
  // Copies are needed because the worker writes the stream after the caller's views may be gone.
  Chunk.Data.assign(Data);
  Chunk.Compress = Compress;
  QueueChunk();
}

void TPdfFileWriter::WriteStreamNow(int Number, std::string_view Dictionary, std::string_view Data,
                                    bool Compress) {
  // Compressing first gives the Length before the header is written. A compressed stream with no
  // dictionary starts "7 0 obj\n<</Filter/FlateDecode/Length 123>>stream\n".
  std::string_view body = Compress ? this->Compress(Data) : Data;
  ObjectStartsNow(Number);
  std::string head;
  PdfText::AppendInt(head, Number);
  head += " 0 obj\n<<";
  if (!Dictionary.empty()) {
    head += Dictionary;
    head += ' ';
  }
  if (Compress) head += "/Filter/FlateDecode";
  head += "/Length ";
  PdfText::AppendInt(head, static_cast<int64_t>(body.size()));
  head += ">>stream\n";
  WriteNow(head);
  WriteNow(body);
  WriteNow("\nendstream\nendobj\n");
}

void TPdfFileWriter::WriteDictionary(int Number, std::string_view Entries) {
  BeginObject(Number);
  Write("<<");
  Write(Entries);
  Write(">>");
  EndObject();
}

int TPdfFileWriter::WritePage(int PagesObject, double WidthPt, double HeightPt, std::string_view Resources,
                              int Contents) {
  using PdfText::AppendInt;
  using PdfText::AppendNumber;
  int page = Reserve();
  std::string p = "/Type/Page/Parent ";
  AppendInt(p, PagesObject);
  p += " 0 R/MediaBox[0 0 ";
  AppendNumber(p, WidthPt, 4);
  p += ' ';
  AppendNumber(p, HeightPt, 4);
  p += "]/Resources";
  // Appended directly after "/Resources", so the caller passes its own leading space and
  // reference, such as " 4 0 R".
  p += Resources;
  p += "/Contents ";
  AppendInt(p, Contents);
  p += " 0 R";
  WriteDictionary(page, p);
  return page;
}

void TPdfFileWriter::FinishDocument(int PagesObject, const std::vector<int>& Pages, const AnsiString& Title) {
  using PdfText::AppendInt;
  std::string kids = "/Type/Pages/Count ";
  AppendInt(kids, static_cast<int64_t>(Pages.size()));
  kids += "/Kids[";
  for (int p : Pages) {
    AppendInt(kids, p);
    kids += " 0 R ";
  }
  kids += ']';
  // The page tree fills the number reserved before the pages, which already name it as their
  // Parent.
  WriteDictionary(PagesObject, kids);
  int catalog = Reserve();
  std::string c = "/Type/Catalog/Pages ";
  AppendInt(c, PagesObject);
  c += " 0 R";
  WriteDictionary(catalog, c);
  int info = Reserve();
  WriteDictionary(info, PdfText::InformationEntries(Title));
  Finish(catalog, info);
}

void TPdfFileWriter::Finish(int Root, int Info) {
  if (FFinished) return;
  assert(FOpen == 0);
  if (FBackground) {
    // Stopping must come after draining: StopBackground drops queued chunks.
    Size();  // everything written, or the thread's error raised
    StopBackground();
  }
  // Numbers reserved but never begun get offset 0 and are reported by the loop below.
  FOffsets.resize(FReserved, 0);
  // The table starts at the current end of the file, which is the offset startxref must give.
  uint64_t xref = Size();
  std::string table = "xref\n0 ";
  PdfText::AppendInt(table, static_cast<int64_t>(FOffsets.size() + 1));
  table += "\n0000000000 65535 f \n";
  char line[32];
  for (size_t i = 0; i < FOffsets.size(); ++i) {
    if (FOffsets[i] == 0)
      throw EInOutError("The PDF document \"" + FFileName + "\" is incomplete: object " +
                            std::to_string(i + 1) + " was never written.",
                        EINVAL);
    // Each entry is exactly 20 bytes, with ten digits of offset, as the table format needs.
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(FOffsets[i]));
    table += line;
    // A long table goes out in pieces rather than as one string.
    if (table.size() >= FlushSize) {
      Write(table);
      table.clear();
    }
  }
  table += "trailer\n<</Size ";
  PdfText::AppendInt(table, static_cast<int64_t>(FOffsets.size() + 1));
  table += "/Root ";
  PdfText::AppendInt(table, Root);
  table += " 0 R/Info ";
  PdfText::AppendInt(table, Info);
  table += " 0 R>>\nstartxref\n";
  PdfText::AppendInt(table, static_cast<int64_t>(xref));
  table += "\n%%EOF\n";
  Write(table);
  Flush();
  if (std::fflush(FFile) != 0) Fail();
  int closed = std::fclose(FFile);
  FFile = nullptr;
  if (closed != 0) Fail();
  // Set only after a successful close, so a failure anywhere here leaves the destructor deleting
  // the file.
  FFinished = true;
}

namespace PdfText {

void AppendInt(std::string& Out, int64_t V) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  // The magnitude is taken in unsigned arithmetic, so INT64_MIN does not overflow. 24 bytes hold
  // its 19 digits and the sign.
  uint64_t u = V < 0 ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (V < 0) *--p = '-';
  Out.append(p, end);
}

// Rounds half away from zero to Decimals places and drops trailing zeros, with no point when
// nothing remains. 2.5 at 3 places gives n 2500 and "2.5". -0.5 at 1 gives "-0.5". -0.04 at 1
// rounds to 0 and gives "0", with no sign.
void AppendNumber(std::string& Out, double V, int Decimals) {
  static const int64_t Scale[] = {1, 10, 100, 1000, 10000, 100000};
  assert(Decimals >= 0 && Decimals <= 5);
  int64_t scale = Scale[Decimals];
  int64_t n = static_cast<int64_t>(std::llround(V * static_cast<double>(scale)));
  if (n < 0) {
    Out += '-';
    n = -n;
  }
  AppendInt(Out, n / scale);
  int64_t frac = n % scale;
  if (frac == 0) return;
  char digits[8];
  int count = Decimals;
  while (frac % 10 == 0) {
    frac /= 10;
    --count;
  }
  for (int i = count - 1; i >= 0; --i, frac /= 10) digits[i] = static_cast<char>('0' + frac % 10);
  Out += '.';
  Out.append(digits, static_cast<size_t>(count));
}

std::string Utf16Hex(std::u16string_view Text) {
  static const char hex[] = "0123456789ABCDEF";
  // Starts with the byte-order mark, then four hex digits per code unit: "A" gives "<FEFF0041>".
  std::string out = "<FEFF";
  for (char16_t c : Text)
    for (int shift : {12, 8, 4, 0}) out += hex[(c >> shift) & 0xF];
  return out + ">";
}

std::string InformationEntries(const AnsiString& Title) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The creation date uses local time, as the D: date string without an offset.
  localtime_r(&now, &tm);
  char date[32];
  std::strftime(date, sizeof date, "D:%Y%m%d%H%M%S", &tm);
  return "/Title" + Utf16Hex(AnsiToWide(Title, GetACP())) + "/Producer(kw report pages)/CreationDate(" + date + ")";
}

}  // namespace PdfText

// Rows go top to bottom, three bytes per pixel in R, G, B order. 24-bit scan lines hold B, G, R
// and are swapped. Other formats go through Pixel, taking red from the low byte.
std::string RgbSamples(const TBitmap& Picture) {
  int w = Picture.Width(), h = Picture.Height();
  std::string samples(static_cast<size_t>(w) * h * 3, '\0');
  char* out = samples.data();
  bool direct = Picture.PixelFormat() == pf24bit;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = direct ? Picture.ScanLine(y) : nullptr;
    for (int x = 0; x < w; ++x, out += 3) {
      if (direct) {
        out[0] = static_cast<char>(row[x * 3 + 2]);
        out[1] = static_cast<char>(row[x * 3 + 1]);
        out[2] = static_cast<char>(row[x * 3]);
      } else {
        auto c = static_cast<uint32_t>(Picture.Pixel(x, y));
        out[0] = static_cast<char>(c & 0xFF);
        out[1] = static_cast<char>((c >> 8) & 0xFF);
        out[2] = static_cast<char>((c >> 16) & 0xFF);
      }
    }
  }
  return samples;
}
