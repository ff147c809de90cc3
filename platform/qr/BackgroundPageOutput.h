#pragma once
// An output that hands its pages to another output on a thread of its own,
// so that writing (playing, compressing, file output) overlaps generating
// the next pages. The other output sees the same calls in the same order,
// so what it writes is the same byte for byte; it must not touch windows or
// components, only the pages and their resources (which are thread-safe).
//
// At most MaxQueued pages wait: a generator that runs ahead waits for the
// writer, so memory stays bounded. An error of the writer is raised to the
// caller by the next TakePage, Page or Finish.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/qr/PageMetafile.h"
#include "platform/qr/PageOutput.h"

class TBackgroundPageOutput : public TPageOutput {
 public:
  explicit TBackgroundPageOutput(std::unique_ptr<TPageOutput> Inner, size_t MaxQueued = 32);
  // Stops the writer; pages still queued are dropped and the other output
  // is destroyed unfinished (a document removes its file).
  ~TBackgroundPageOutput() override;
  TBackgroundPageOutput(const TBackgroundPageOutput&) = delete;
  TBackgroundPageOutput& operator=(const TBackgroundPageOutput&) = delete;

  bool MakesCopies() const override { return FInner->MakesCopies(); }
  void Begin(int Pages) override;
  void Page(const TPageMetafile& Page, const TPageResources& Resources) override;
  void TakePage(std::unique_ptr<TPageMetafile> Page, const TPageResources& Resources) override;
  // Waits until every page is written, then finishes the other output.
  void Finish() override;
  AnsiString Result() const override { return FInner->Result(); }

  // Pages the other output has been given so far.
  int PagesWritten() const { return FWritten.load(); }

 private:
  struct TItem {
    std::unique_ptr<TPageMetafile> Page;
    const TPageResources* Resources;
  };
  void Run();
  void Stop();
  void RaiseWriterError();

  std::unique_ptr<TPageOutput> FInner;
  const size_t FMaxQueued;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TItem> FQueue;
  bool FBusy = false;      // the writer holds a page
  bool FStopping = false;
  std::exception_ptr FError;
  std::atomic<int> FWritten{0};
  std::thread FThread;
};
