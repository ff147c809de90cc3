/*
 * Keeps pages in slots, where slot = page number - FHandedOn - 1, with FRecent ordering the slots
 * held in memory and a page file made on the first overflow. Hold, Release, Trim and Load run
 * under FLock: Hold puts a page at the front of FRecent, Trim evicts from the back, and Load moves
 * a slot to the front or reads it back. AddPage either hands a page to the sink, counting it in
 * FHandedOn, or appends a slot.
 */
#include "platform/qr/PageStore.h"

#include <algorithm>
#include <cassert>

#include "platform/qr/PageFile.h"

TPageStore::TPageStore() : FResources(std::make_unique<TPageResources>()) {}
TPageStore::~TPageStore() = default;

void TPageStore::BeginGeneration() {
  std::lock_guard<std::mutex> Guard(FLock);
  FCancelled = false;
  FStatus = TPageStoreStatus::Busy;
}

void TPageStore::EndGeneration() { FStatus = TPageStoreStatus::Finished; }

void TPageStore::Clear() {
  // Dropped outside the lock: freeing many pages and closing the file need
  // not keep readers waiting.
  std::vector<TSlot> Dropped;
  std::unique_ptr<TPageFile> File;
  {
    std::lock_guard<std::mutex> Guard(FLock);
    Dropped.swap(FPages);
    File.swap(FFile);
    FRecent.clear();
    FHeldBytes = 0;
    FHandedOn = 0;
    FResources = std::make_unique<TPageResources>();
    FCancelled = false;
    FStatus = TPageStoreStatus::Ready;
  }
}

void TPageStore::Hold(int Slot, TPageRef Page) const {
  TSlot& S = FPages[Slot];
  assert(!S.Page && "a slot is held once");
  // Release subtracts the same MemoryUsed, so FHeldBytes stays the sum over the slots in FRecent.
  FHeldBytes += Page->MemoryUsed();
  S.Page = std::move(Page);
  FRecent.push_front(Slot);
  // Keeping the list position lets Release and Load erase or move the slot without searching.
  S.Recent = FRecent.begin();
}

void TPageStore::Release(int Slot) const {
  TSlot& S = FPages[Slot];
  assert(S.Page);
  FHeldBytes -= S.Page->MemoryUsed();
  FRecent.erase(S.Recent);
  S.Page.reset();
}

void TPageStore::Trim() const {
  // At least one page is always kept, and the byte limit never evicts the last one: with Pages = 2
  // and three held, one is written out; a single 40 MB page over a 32 MB limit stays.
  auto OverLimits = [&] {
    return static_cast<int>(FRecent.size()) > std::max(1, FLimits.Pages) ||
           (FHeldBytes > FLimits.Bytes && FRecent.size() > 1);
  };
  while (OverLimits()) {
    int Slot = FRecent.back();
    if (!FFile) FFile = std::make_unique<TPageFile>();
    // A page read back is already in the file, so only pages never written, or forgotten by
    // ReplacePage, are written.
    if (!FFile->Holds(Slot)) FFile->Write(Slot, *FPages[Slot].Page);
    Release(Slot);
  }
}

TPageRef TPageStore::Load(int Slot) const {
  TSlot& S = FPages[Slot];
  if (S.Page) {
    FRecent.splice(FRecent.begin(), FRecent, S.Recent);
    return S.Page;
  }
  assert(FFile && FFile->Holds(Slot) && "a page not in memory is in the page file");
  TPageRef Page = FFile->Read(Slot);
  Hold(Slot, Page);
  // The page just read is at the front, so it is evicted last; the returned reference keeps it
  // alive even then.
  Trim();
  return Page;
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
    FPages.emplace_back();
    Hold(static_cast<int>(FPages.size()) - 1, std::move(Page));
    Trim();
    // With 3 pages handed to a sink and 2 kept, this page is number 5.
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

TPageRef TPageStore::Page(int Number) const {
  std::lock_guard<std::mutex> Guard(FLock);
  // Numbers of handed-on pages give Kept < 1 and answer null.
  const int Kept = Number - FHandedOn;
  if (Kept < 1 || Kept > static_cast<int>(FPages.size())) return nullptr;
  return Load(Kept - 1);
}

void TPageStore::ReplacePage(int Number, std::unique_ptr<TPageMetafile> Page) {
  if (!Page) return;
  Page->Shrink();
  std::lock_guard<std::mutex> Guard(FLock);
  const int Kept = Number - FHandedOn;
  if (Kept < 1 || Kept > static_cast<int>(FPages.size())) return;
  // A reader holding the old page keeps it; the store forgets it, in
  // memory and in the file.
  const int Slot = Kept - 1;
  if (FPages[Slot].Page) Release(Slot);
  // Dropping the file copy makes a later Trim write the new page rather than keep the old one.
  if (FFile) FFile->Forget(Slot);
  Hold(Slot, std::move(Page));
  Trim();
}

size_t TPageStore::MemoryUsed() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FHeldBytes + sizeof(*this) + FPages.capacity() * sizeof(TSlot) +
         FRecent.size() * (sizeof(int) + 2 * sizeof(void*)) + (FFile ? FFile->MemoryUsed() : 0);
}

void TPageStore::SetLimits(TPageStoreLimits Limits) {
  std::lock_guard<std::mutex> Guard(FLock);
  FLimits = Limits;
  Trim();
}

TPageStoreLimits TPageStore::Limits() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FLimits;
}

int TPageStore::PagesInMemory() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return static_cast<int>(FRecent.size());
}

uint64_t TPageStore::PageFileSize() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FFile ? FFile->Size() : 0;
}
