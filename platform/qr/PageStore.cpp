#include "platform/qr/PageStore.h"

#include <cassert>

TPageStore::TPageStore() : FResources(std::make_unique<TPageResources>()) {}
TPageStore::~TPageStore() = default;

void TPageStore::BeginGeneration() {
  std::lock_guard<std::mutex> Guard(FLock);
  FCancelled = false;
  FStatus = TPageStoreStatus::Busy;
}

void TPageStore::EndGeneration() { FStatus = TPageStoreStatus::Finished; }

void TPageStore::Clear() {
  std::vector<std::unique_ptr<TPageMetafile>> Dropped;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    Dropped.swap(FPages);
    FHandedOn = 0;
    FReplaced.clear();
    FMemory = 0;
    FResources = std::make_unique<TPageResources>();
    FCancelled = false;
    FStatus = TPageStoreStatus::Ready;
  }
}

int TPageStore::AddPage(std::unique_ptr<TPageMetafile> Page) {
  if (!Page) Page = std::make_unique<TPageMetafile>();
  int Count;
  if (FSink) {
    {
      std::lock_guard<std::mutex> Guard(FLock);
      assert(FPages.empty() && "a sink takes every page of a run");
      Count = ++FHandedOn;
    }
    FSink(std::move(Page), Count);
    if (OnPageAvailable) OnPageAvailable(Count);
    return Count;
  }
  Page->Shrink();
  {
    std::lock_guard<std::mutex> Guard(FLock);
    FMemory += Page->MemoryUsed();
    FPages.push_back(std::move(Page));
    Count = FHandedOn + static_cast<int>(FPages.size());
  }
  // Outside the lock: a listener may read pages back at once.
  if (OnPageAvailable) OnPageAvailable(Count);
  return Count;
}

int TPageStore::PageCount() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FHandedOn + static_cast<int>(FPages.size());
}

void TPageStore::SetPageSink(TPageSink Sink) { FSink = std::move(Sink); }

const TPageMetafile* TPageStore::Page(int Number) const {
  std::lock_guard<std::mutex> Guard(FLock);
  const int Kept = Number - FHandedOn;
  if (Kept < 1 || Kept > static_cast<int>(FPages.size())) return nullptr;
  return FPages[Kept - 1].get();
}

void TPageStore::ReplacePage(int Number, std::unique_ptr<TPageMetafile> Page) {
  if (!Page) return;
  Page->Shrink();
  std::lock_guard<std::mutex> Guard(FLock);
  const int Kept = Number - FHandedOn;
  if (Kept < 1 || Kept > static_cast<int>(FPages.size())) return;
  auto& Slot = FPages[Kept - 1];
  FMemory += Page->MemoryUsed();
  FReplaced.push_back(std::move(Slot));
  Slot = std::move(Page);
}

size_t TPageStore::MemoryUsed() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FMemory + sizeof(*this) + FPages.capacity() * sizeof(std::unique_ptr<TPageMetafile>);
}
