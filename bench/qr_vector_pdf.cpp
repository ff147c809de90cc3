// Writing voucher pages as a vector PDF: how many pages a second the writer
// takes on one core, how many bytes a page adds to the file (the embedded
// fonts counted once, apart), and whether memory stays flat as the page
// count grows.
//
//   qr_vector_pdf [--pages=N] [--stream] [--level=L] [--out=FILE] [--cairo] [--png=FILE]
//
// A page is what a voucher report puts on an A5-landscape sheet: a title, a
// voucher header, a table of ten detail lines (Chinese asset names,
// departments, amounts) with its grid, a total and a sign-off line, about
// 70 texts and 20 lines. Every page has its own numbers and names.
//
// Without --stream the pages are generated into one page store first, as the
// engine does, and the whole store is then written (the rate is of the
// writing only). With --stream each page is made, written and dropped, so
// the peak resident size is the writer's own plus a page. --cairo draws the
// same played pages onto cairo's PDF surface instead (when the benchmark was
// built with cairo), the measurement the writer was chosen by. --png saves
// the first page as the raster renderer draws it at 100 dpi, to set beside
// the PDF's first page.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/process_clock.h"
#include "bench/voucher_pages.h"
#include "platform/qr/PagePlayer.h"
#include "platform/qr/PageRender.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/PdfDocument.h"
#include "platform/qr/PdfPagePainter.h"
#include "platform/rtl/CodePages.h"
#include "platform/vcl/Bitmap.h"

#ifdef KW_BENCH_CAIRO
#include "CairoPdfPainter.h"
#endif

int main(int argc, char** argv) {
  int pages = 20000, level = 1;
  bool stream = false, cairo = false;
  std::string out = (std::filesystem::temp_directory_path() / "qr_vector_pdf.pdf").string();
  std::string png;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--pages=", 8) == 0) pages = std::atoi(argv[i] + 8);
    else if (std::strcmp(argv[i], "--stream") == 0) stream = true;
    else if (std::strncmp(argv[i], "--level=", 8) == 0) level = std::atoi(argv[i] + 8);
    else if (std::strncmp(argv[i], "--out=", 6) == 0) out = argv[i] + 6;
    else if (std::strcmp(argv[i], "--cairo") == 0) cairo = true;
    else if (std::strncmp(argv[i], "--png=", 6) == 0) png = argv[i] + 6;
    else {
      std::fprintf(stderr, "usage: %s [--pages=N] [--stream] [--level=L] [--out=FILE] [--cairo] [--png=FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  TPageStore store;
  TVoucherStyle style(store.Resources());
  double generate = 0;
  if (!stream) {
    double t = CpuSeconds();
    store.BeginGeneration();
    for (int n = 1; n <= pages; ++n) store.AddPage(VoucherPage(style, n));
    store.EndGeneration();
    generate = CpuSeconds() - t;
  }
  long before = PeakKilobytes();

  double cpu = CpuSeconds(), wall = WallSeconds(), making = 0;
  uint64_t fontBytes = 0;
  auto play = [&](TPagePlayer& Player, TPagePainter& Painter) {
    for (int n = 1; n <= pages; ++n) {
      if (stream) {
        double t = CpuSeconds();
        auto page = VoucherPage(style, n);
        making += CpuSeconds() - t;
        Player.Play(*page, store.Resources(), Painter);
      } else {
        Player.Play(*store.Page(n), store.Resources(), Painter);
      }
    }
  };
  if (cairo) {
#ifdef KW_BENCH_CAIRO
    TCairoPdfPainter painter(out);
    TPagePlayer player;
    play(player, painter);
#else
    std::fprintf(stderr, "built without cairo\n");
    return 2;
#endif
  } else {
    TPdfDocument document(out, Utf8ToAnsi("固定资产折旧凭证", GetACP()), level);
    TPdfPagePainter painter(document);
    TPagePlayer player;
    play(player, painter);
    document.Finish();
    fontBytes = document.FontBytes();
  }
  cpu = CpuSeconds() - cpu - making;
  wall = WallSeconds() - wall;
  auto size = std::filesystem::file_size(out);
  std::string writer = cairo ? "cairo's PDF surface" : "our own, Flate level " + std::to_string(level);
  std::printf("writer                %s\n", writer.c_str());
  std::printf("pages                 %d (%s)\n", pages, stream ? "made one at a time" : "from a page store");
  if (!stream) std::printf("generation            %.0f pages/s (CPU)\n", pages / generate);
  std::printf("writing               %.0f pages/s (CPU), %.0f pages/s (wall)\n", pages / cpu, pages / wall);
  std::printf("file                  %llu bytes; fonts %llu bytes; %.0f bytes a page besides the fonts\n",
              static_cast<unsigned long long>(size), static_cast<unsigned long long>(fontBytes),
              static_cast<double>(size - fontBytes) / pages);
  std::printf("peak resident size    %ld KB before writing, %ld KB at the end\n", before, PeakKilobytes());
  std::printf("file written to       %s\n", out.c_str());
  if (!png.empty()) {
    RenderPage(*VoucherPage(style, 1), store.Resources(), 100)->SaveToPngFile(png);
    std::printf("first page drawn to   %s\n", png.c_str());
  }
  return 0;
}
