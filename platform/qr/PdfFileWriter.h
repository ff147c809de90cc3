#pragma once
// The object layer of the vector PDF: numbered objects written to the file
// as they come, streams compressed with Flate, and the cross-reference table
// and trailer at the end. Object numbers can be reserved before their object
// is written (the fonts of a document are referred to by every page but
// written last), so nothing but the objects' file offsets stays in memory.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/AnsiStrings.h"

struct libdeflate_compressor;

class TPdfFileWriter {
 public:
  // Creates FileName (EFCreateError when it cannot be) and writes the header.
  // Level is the Flate level of the streams (1 fastest .. 12 smallest; 1
  // writes voucher pages a third faster than 6 for 9 % more bytes).
  explicit TPdfFileWriter(const AnsiString& FileName, int Level = 1);
  // A file never finished is removed rather than left truncated.
  ~TPdfFileWriter();
  TPdfFileWriter(const TPdfFileWriter&) = delete;
  TPdfFileWriter& operator=(const TPdfFileWriter&) = delete;

  // A new object number, to be written later with BeginObject.
  int Reserve();
  // Starts object Number ("n 0 obj"); the caller writes its body and calls
  // EndObject. Each reserved object is written exactly once.
  void BeginObject(int Number);
  void EndObject();
  // A whole stream object: Dictionary holds the entries other than /Length
  // and /Filter; Data is compressed when Compress is true.
  void WriteStream(int Number, std::string_view Dictionary, std::string_view Data, bool Compress = true);
  // A dictionary object: "<< Entries >>".
  void WriteDictionary(int Number, std::string_view Entries);

  void Write(std::string_view Text);

  // A page of WidthPt x HeightPt points whose parent is the page tree
  // PagesObject; Resources is a reference ("n 0 R") or a dictionary.
  // Answers the page's object number.
  int WritePage(int PagesObject, double WidthPt, double HeightPt, std::string_view Resources, int Contents);
  // Writes the page tree (into PagesObject, reserved before the pages that
  // name it as their parent) of Pages in order, the catalogue, the document
  // information with Title, the cross-reference table and the trailer, and
  // closes the file. Every reserved object must have been written.
  void FinishDocument(int PagesObject, const std::vector<int>& Pages, const AnsiString& Title);

  // From now on streams are compressed and the file written on a thread of
  // the writer's own, in the order the calls came, so the file is the same
  // byte for byte; the calls only queue their bytes. An error of that
  // thread is raised by a later WriteStream, Size or FinishDocument.
  void WriteInBackground();

  const AnsiString& FileName() const { return FFileName; }
  // Bytes written so far (waits for the background thread).
  uint64_t Size() const;

 private:
  struct TChunk;
  struct TBackground;
  void Finish(int Root, int Info);
  void Flush();
  [[noreturn]] void Fail();
  std::string_view Compress(std::string_view Data);
  // What the file side does, on the calling thread or the background one.
  void WriteNow(std::string_view Text);
  void ObjectStartsNow(int Number);
  void WriteStreamNow(int Number, std::string_view Dictionary, std::string_view Data, bool Compress);
  void WriteChunk(TChunk& Chunk);
  void QueueChunk() const;
  void StopBackground() const;

  AnsiString FFileName;
  std::FILE* FFile = nullptr;
  uint64_t FOffset = 0;  // bytes already handed to the file
  std::string FBuffer;
  std::vector<uint64_t> FOffsets;  // [n - 1] for object n; 0 while only reserved
  int FReserved = 0;               // object numbers handed out
  int FOpen = 0;                   // object being written, 0 when none
  mutable std::unique_ptr<TBackground> FBackground;
  libdeflate_compressor* FCompressor = nullptr;
  std::vector<char> FPacked;
  bool FFinished = false;
};

class TBitmap;

// PDF text for numbers and strings.
namespace PdfText {
// Appends V with at most Decimals decimals and no trailing zeros ("-0" never).
void AppendNumber(std::string& Out, double V, int Decimals = 2);
void AppendInt(std::string& Out, int64_t V);
// A text string (document information) as UTF-16BE hex with a byte-order mark.
std::string Utf16Hex(std::u16string_view Text);
// The entries of a document information dictionary: Title (bytes in the
// process code page), the producer and the time of creation.
std::string InformationEntries(const AnsiString& Title);
}  // namespace PdfText

// A picture's samples as an image XObject holds them: top row first, R G B,
// 8 bits each, whatever the picture's pixel format.
std::string RgbSamples(const TBitmap& Picture);
