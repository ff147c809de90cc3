// What keeping the pages of a long run costs, with the page store writing
// pages beyond its bound to its page file and without: the peak resident
// size after making the pages, and the processor time a page takes to make
// and store, to read back in order (printing a range) and to read back in
// random order (the preview paging about).
//
//   page_spill [--pages=N] [--reads=N]
//
// The spilling store runs first and the one that keeps every page second,
// in one process, so the peak resident size after each is its own (the
// first store is gone before the second starts). Pages are the voucher
// pages of qr_vector_pdf.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bench/process_clock.h"
#include "bench/voucher_pages.h"
#include "platform/qr/PageStore.h"

namespace {

struct TFigures {
  double Make = 0, InOrder = 0, Random = 0;  // processor seconds
  long PeakKilobytes = 0;
  size_t MemoryUsed = 0;
  uint64_t FileBytes = 0;
};

// Reads pages and uses them, so nothing is optimised away.
size_t Touch(const TPageStore& Store, int Number) { return Store.Page(Number)->Records().size(); }

TFigures Measure(int Pages, int Reads, TPageStoreLimits Limits) {
  TFigures F;
  TPageStore Store;
  Store.SetLimits(Limits);
  TVoucherStyle Style(Store.Resources());
  double t = CpuSeconds();
  Store.BeginGeneration();
  for (int n = 1; n <= Pages; ++n) Store.AddPage(VoucherPage(Style, n));
  Store.EndGeneration();
  F.Make = CpuSeconds() - t;
  F.PeakKilobytes = PeakKilobytes();
  F.MemoryUsed = Store.MemoryUsed();
  F.FileBytes = Store.PageFileSize();

  size_t Records = 0;
  t = CpuSeconds();
  for (int n = 1; n <= Pages; ++n) Records += Touch(Store, n);
  F.InOrder = CpuSeconds() - t;
  std::mt19937 Random(42);
  t = CpuSeconds();
  for (int i = 0; i < Reads; ++i) Records += Touch(Store, static_cast<int>(Random() % Pages) + 1);
  F.Random = CpuSeconds() - t;
  if (Records == 0) std::printf("no records\n");
  return F;
}

void Print(const char* Name, const TFigures& F, int Pages, int Reads) {
  std::printf("%-22s make and store %.2f us/page, read in order %.2f us/page, read at random %.2f us/page\n", Name,
              F.Make * 1e6 / Pages, F.InOrder * 1e6 / Pages, F.Random * 1e6 / Reads);
  std::printf("%-22s peak resident size %ld MB, store memory %.1f MB, page file %.1f MB (%.0f bytes a page)\n", "",
              F.PeakKilobytes / 1024, F.MemoryUsed / 1048576.0, F.FileBytes / 1048576.0,
              static_cast<double>(F.FileBytes) / Pages);
}

}  // namespace

int main(int argc, char** argv) {
  int Pages = 100000, Reads = 20000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--pages=", 8) == 0) Pages = std::atoi(argv[i] + 8);
    else if (std::strncmp(argv[i], "--reads=", 8) == 0) Reads = std::atoi(argv[i] + 8);
    else {
      std::fprintf(stderr, "usage: %s [--pages=N] [--reads=N]\n", argv[0]);
      return 2;
    }
  }
  if (Pages < 1 || Reads < 1) return 2;
  const TPageStoreLimits Bounded;
  std::printf("pages                  %d voucher pages; bound %d pages or %zu MB\n", Pages, Bounded.Pages,
              Bounded.Bytes >> 20);
  TFigures Spilling = Measure(Pages, Reads, Bounded);
  TFigures Keeping = Measure(Pages, Reads, {INT_MAX, SIZE_MAX});
  Print("spilling", Spilling, Pages, Reads);
  Print("keeping every page", Keeping, Pages, Reads);
  std::printf("spilling costs         %.2f us a page to write out, %.2f us a page to read back in order\n",
              (Spilling.Make - Keeping.Make) * 1e6 / Pages, (Spilling.InOrder - Keeping.InOrder) * 1e6 / Pages);
  return 0;
}
