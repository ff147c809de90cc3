/*
 * Runs a bounded queue between the generating thread and one writer thread; FLock guards the
 * queue, FBusy, FStopping and FError, and FChanged signals every change. TakePage waits for room
 * and enqueues. Run takes pages and writes them outside the lock. Finish waits for an empty queue
 * and an idle writer, joins the thread, then finishes the other output on the caller's thread. A
 * writer error stops the queue and is rethrown to the caller.
 */
#include "platform/qr/BackgroundPageOutput.h"

#include <cassert>

TBackgroundPageOutput::TBackgroundPageOutput(std::unique_ptr<TPageOutput> Inner, size_t MaxQueued)
    : FInner(std::move(Inner)), FMaxQueued(MaxQueued < 1 ? 1 : MaxQueued) {
  assert(FInner);
  FThread = std::thread([this] { Run(); });
}

TBackgroundPageOutput::~TBackgroundPageOutput() { Stop(); }

void TBackgroundPageOutput::Stop() {
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FStopping = true;
    FQueue.clear();
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TBackgroundPageOutput::Run() {
  std::unique_lock<std::mutex> Guard(FLock);
  for (;;) {
    FChanged.wait(Guard, [this] { return FStopping || !FQueue.empty(); });
    if (FStopping) return;
    TItem Item = std::move(FQueue.front());
    FQueue.pop_front();
    FBusy = true;
    // Writing outside the lock lets the generator queue further pages meanwhile.
    Guard.unlock();
    FChanged.notify_all();  // room in the queue
    std::exception_ptr Error;
    try {
      FInner->TakePage(std::move(Item.Page), *Item.Resources);
    } catch (...) {
      Error = std::current_exception();
    }
    Item.Page.reset();
    Guard.lock();
    FBusy = false;
    if (Error) {
      FError = Error;
      FQueue.clear();
      FStopping = true;
      FChanged.notify_all();
      return;
    }
    FWritten.fetch_add(1);
    FChanged.notify_all();  // a page done (Finish waits for the last)
  }
}

void TBackgroundPageOutput::RaiseWriterError() {
  if (FError) std::rethrow_exception(FError);
}

void TBackgroundPageOutput::Begin(int Pages) {
  // Before the first page the writer is idle, so the other output is told
  // here, in order.
  std::lock_guard<std::mutex> Guard(FLock);
  assert(FQueue.empty() && !FBusy);
  FInner->Begin(Pages);
}

void TBackgroundPageOutput::Page(const TPageMetafile& Page, const TPageResources& Resources) {
  TakePage(std::make_unique<TPageMetafile>(Page), Resources);
}

void TBackgroundPageOutput::TakePage(std::unique_ptr<TPageMetafile> Page, const TPageResources& Resources) {
  std::unique_lock<std::mutex> Guard(FLock);
  FChanged.wait(Guard, [this] { return FStopping || FQueue.size() < FMaxQueued; });
  RaiseWriterError();
  assert(!FStopping && "no pages after Finish");
  // Only the address of Resources is kept, so the caller must keep them alive until the page is
  // written.
  FQueue.push_back({std::move(Page), &Resources});
  Guard.unlock();
  FChanged.notify_all();
}

void TBackgroundPageOutput::Finish() {
  {
    std::unique_lock<std::mutex> Guard(FLock);
    // FBusy covers the last page, which has left the queue but is still being written.
    FChanged.wait(Guard, [this] { return FStopping || (FQueue.empty() && !FBusy); });
    RaiseWriterError();
  }
  Stop();
  FInner->Finish();
}
