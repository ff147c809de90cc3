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

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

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

namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

double WallSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

const char* const Names[] = {"办公桌", "笔记本电脑", "空调", "叉车", "服务器", "投影仪", "复印机", "货架",
                             "打印机", "会议桌", "文件柜", "交换机"};
const char* const Departments[] = {"财务部", "行政部", "生产一部", "仓储部", "信息中心", "销售部"};

// The resources of a voucher report, interned as generation interns them.
struct TVoucherStyle {
  int16_t Title, Label, Detail, Pen, Thick;
  explicit TVoucherStyle(TPageResources& R) {
    std::string song = Utf8ToGB("宋体");
    Title = R.AddFont({song, 16, TFontStyles() << fsBold, GB2312_CHARSET, clBlack});
    Label = R.AddFont({song, 10.5, {}, GB2312_CHARSET, clBlack});
    Detail = R.AddFont({song, 9, {}, GB2312_CHARSET, clBlack});
    Pen = R.AddPen({clBlack, 26, psSolid});
    Thick = R.AddPen({clBlack, 53, psSolid});
  }
};

std::string Amount(long Cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld,%03ld.%02ld", Cents / 100000, (Cents / 100) % 1000, Cents % 100);
  return Cents >= 100000 ? buf : std::to_string(Cents / 100) + "." + std::to_string(100 + Cents % 100).substr(1);
}

// Page N of the run.
std::unique_ptr<TPageMetafile> VoucherPage(const TVoucherStyle& S, int N) {
  auto page = std::make_unique<TPageMetafile>(21000, 14800);
  auto gb = [](const std::string& Utf8) { return Utf8ToGB(Utf8); };
  page->AddText({1000, 600, 20000, 1400}, ptaCenter | ptaVCenter, S.Title, gb("固定资产折旧凭证"));
  page->AddText({1000, 1600, 7000, 2100}, ptaLeft, S.Label, gb("凭证号：ZJ-") + std::to_string(2026000 + N));
  page->AddText({7000, 1600, 14000, 2100}, ptaCenter, S.Label, gb("日期：2026-12-") + std::to_string(10 + N % 20));
  page->AddText({14000, 1600, 20000, 2100}, ptaRight, S.Label, gb("第 ") + std::to_string(N) + gb(" 页"));
  const TPageUnit cols[] = {1000, 4000, 9000, 12500, 16000, 20000};
  const char* heads[] = {"资产编号", "资产名称", "使用部门", "原值", "本期折旧"};
  TPageUnit top = 2300, row = 750;
  for (int c = 0; c < 5; ++c)
    page->AddText({cols[c] + 100, top, cols[c + 1] - 100, top + row}, ptaCenter | ptaVCenter, S.Label, gb(heads[c]));
  long total = 0;
  for (int l = 0; l < 10; ++l) {
    TPageUnit y = top + row * (l + 1);
    long cost = 150000 + (static_cast<long>(N) * 7919 + l * 104729) % 9800000;
    long depreciation = cost / 60;
    total += depreciation;
    page->AddText({cols[0] + 100, y, cols[1] - 100, y + row}, ptaLeft | ptaVCenter, S.Detail,
                  "FA-" + std::to_string(100000 + (N * 10 + l) % 900000));
    page->AddText({cols[1] + 100, y, cols[2] - 100, y + row}, ptaLeft | ptaVCenter, S.Detail,
                  gb(Names[(N + l) % 12]) + " " + std::to_string(1 + (N + l * 3) % 40) + gb("号"));
    page->AddText({cols[2] + 100, y, cols[3] - 100, y + row}, ptaLeft | ptaVCenter, S.Detail,
                  gb(Departments[(N * 3 + l) % 6]));
    page->AddText({cols[3] + 100, y, cols[4] - 100, y + row}, ptaRight | ptaVCenter, S.Detail, Amount(cost));
    page->AddText({cols[4] + 100, y, cols[5] - 100, y + row}, ptaRight | ptaVCenter, S.Detail, Amount(depreciation));
  }
  TPageUnit bottom = top + row * 12;
  page->AddText({cols[0] + 100, bottom - row, cols[3] - 100, bottom}, ptaLeft | ptaVCenter, S.Label, gb("合计"));
  page->AddText({cols[4] + 100, bottom - row, cols[5] - 100, bottom}, ptaRight | ptaVCenter, S.Label, Amount(total));
  for (int r = 0; r <= 12; ++r)
    page->AddLine(cols[0], top + r * row, cols[5], top + r * row, r == 0 || r == 12 ? S.Thick : S.Pen);
  for (TPageUnit x : cols) page->AddLine(x, top, x, bottom, x == cols[0] || x == cols[5] ? S.Thick : S.Pen);
  page->AddText({1000, bottom + 500, 20000, bottom + 1000}, ptaLeft, S.Label,
                gb("主管：张明    审核：李华    记账：王芳    制单：赵强"));
  page->AddLine(1000, bottom + 1100, 20000, bottom + 1100, S.Pen);
  return page;
}

}  // namespace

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
