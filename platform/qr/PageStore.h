#pragma once
// The pages of one report run, in order, with the resources they share. The
// engine fills it while generating; the preview, the picture and PDF export
// and printing read from it, possibly while generation is still going on
// (the preview shows the first page as soon as it exists).
//
// A store with a page sink keeps no pages: each finished page is handed to
// the sink (an output that writes pages in order) and only counted, so a
// run of any size holds one page at a time.
//
// A store that keeps its pages holds at most a bounded number of them (and
// bytes) in memory: beyond that, the pages least recently made or read are
// written to a page file (TPageFile) and dropped, and a page asked for later
// is read back from it and kept among the recent ones. Readers get pages by
// shared reference, so a page stays valid for as long as they hold it,
// whatever the store drops meanwhile.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/qr/PageMetafile.h"

class TPageFile;

enum class TPageStoreStatus { Ready, Busy, Finished };

// A page as a reader holds it: valid while held.
using TPageRef = std::shared_ptr<const TPageMetafile>;

// How much of its pages a store holds in memory before it writes the least
// recently used ones to its page file. A store holds at least one page.
struct TPageStoreLimits {
  int Pages = 500;
  size_t Bytes = 32u << 20;
};

class TPageStore {
 public:
  TPageStore();
  ~TPageStore();
  TPageStore(const TPageStore&) = delete;
  TPageStore& operator=(const TPageStore&) = delete;

  TPageResources& Resources() { return *FResources; }
  const TPageResources& Resources() const { return *FResources; }

  // Ready (empty, nothing started) → Busy (generating) → Finished. Clear
  // goes back to Ready and drops pages and resources.
  TPageStoreStatus Status() const { return FStatus.load(); }
  void BeginGeneration();
  void EndGeneration();
  void Clear();

  // Appends a finished page (or hands it to the page sink); answers its
  // number (1-based) and tells OnPageAvailable.
  int AddPage(std::unique_ptr<TPageMetafile> Page);
  int PageCount() const;
  // Page Number (1-based); null outside 1..PageCount and for pages handed
  // to a sink. The page stays valid while the reference is held, also
  // across ReplacePage and Clear (after Clear the resources it names are
  // the next run's). A page the store wrote out is read back from its page
  // file, which raises EInOutError when the file fails.
  TPageRef Page(int Number) const;

  // Where finished pages go instead of the store, with their numbers, on
  // the generating thread; what the sink raises stops generation. Clear
  // keeps the sink; an empty function makes the store keep pages again.
  using TPageSink = std::function<void(std::unique_ptr<TPageMetafile> Page, int Number)>;
  void SetPageSink(TPageSink Sink);
  bool HasPageSink() const { return static_cast<bool>(FSink); }

  // Replaces a page already stored (the engine patches "page n of m" texts
  // once the total is known).
  void ReplacePage(int Number, std::unique_ptr<TPageMetafile> Page);

  // Asked between pages; generation stops at the next page boundary and the
  // store ends Finished with the pages made so far.
  void Cancel() { FCancelled = true; }
  bool Cancelled() const { return FCancelled.load(); }

  // Total bytes held by the pages in memory and the page file's index (not
  // counting shared pictures).
  size_t MemoryUsed() const;

  // The bound on pages held in memory; a lower bound than the pages now
  // held writes the surplus out at once.
  void SetLimits(TPageStoreLimits Limits);
  TPageStoreLimits Limits() const;
  // Pages the store holds in memory now (new pages not yet written out and
  // pages read back), never more than the limits allow.
  int PagesInMemory() const;
  // Bytes written to the page file; 0 while every page is in memory.
  uint64_t PageFileSize() const;

  // Called after each AddPage with the new page count, on the generating
  // thread.
  std::function<void(int)> OnPageAvailable;

 private:
  std::unique_ptr<TPageResources> FResources;
  mutable std::mutex FLock;
  // Callers hold FLock.
  void Hold(int Slot, TPageRef Page) const;
  void Release(int Slot) const;
  void Trim() const;
  TPageRef Load(int Slot) const;

  // One kept page: in memory (Page set, listed in FRecent) or in the page
  // file, or both while a page read back is cached.
  struct TSlot {
    TPageRef Page;
    std::list<int>::iterator Recent;
  };
  // Mutable: reading a page back changes what is held, not what is stored.
  mutable std::vector<TSlot> FPages;
  // Slots held in memory, the most recently used first.
  mutable std::list<int> FRecent;
  mutable std::unique_ptr<TPageFile> FFile;
  mutable size_t FHeldBytes = 0;
  TPageStoreLimits FLimits;
  // Pages handed to the sink (they come before any kept page).
  int FHandedOn = 0;
  TPageSink FSink;
  std::atomic<TPageStoreStatus> FStatus{TPageStoreStatus::Ready};
  std::atomic<bool> FCancelled{false};
};
