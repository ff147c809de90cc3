#pragma once
// Finished pages kept out of memory: a temporary file of pages written one
// after another, with an index of where each page lies.
//
// The file is made in the temporary folder and unlinked at once, so it
// disappears with its descriptor: when the page file is destroyed, and also
// when the process ends in any way. Pages are encoded compactly (numbers as
// variable-length integers, coordinates of a box as corner and size); a page
// names its fonts, pens, brushes and pictures by their numbers in the run's
// shared resources, so a picture drawn on many pages is held once there and
// never written into the file.
//
// Not thread-safe: the page store calls it under its own lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/qr/PageMetafile.h"

// A page as bytes and back. DecodePage raises on bytes that are not a page.
void EncodePage(const TPageMetafile& Page, std::string& Bytes);
std::unique_ptr<TPageMetafile> DecodePage(const char* Bytes, size_t Size);

class TPageFile {
 public:
  // Opens the (already unlinked) file in GetTempPath(); raises EInOutError
  // when it cannot.
  TPageFile();
  ~TPageFile();
  TPageFile(const TPageFile&) = delete;
  TPageFile& operator=(const TPageFile&) = delete;

  // Writes page Slot (0-based); a slot written again points at the new
  // bytes (the old ones stay unused in the file).
  void Write(int Slot, const TPageMetafile& Page);
  bool Holds(int Slot) const;
  // Forgets a slot whose page changed in memory.
  void Forget(int Slot);
  // Reads page Slot back; raises EInOutError when the file cannot be read.
  std::unique_ptr<TPageMetafile> Read(int Slot);

  // Bytes written to the file so far.
  uint64_t Size() const { return FEnd; }
  // Memory the index and the write buffer take.
  size_t MemoryUsed() const;

 private:
  struct TExtent {
    uint64_t Offset = 0;
    uint32_t Size = 0;  // 0: not in the file
  };
  void Flush();

  int FHandle = -1;
  std::vector<TExtent> FIndex;
  // Pages not yet written out, starting at file offset FBufferStart; pages
  // go to the file in blocks rather than one system call each.
  std::string FBuffer;
  uint64_t FBufferStart = 0;
  uint64_t FEnd = 0;
  std::string FEncoded;
};
