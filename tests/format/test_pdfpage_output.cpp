// Picture kind 3 reached through the page outputs: every page a one-page PDF
// of the page's picture, which real PDF tools accept.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/qr/PageOutput.h"
#include "platform/qr/PageStore.h"
#include "src/format/PdfPageOutput.h"

namespace fs = std::filesystem;

namespace {

std::string RunCommand(const std::string& Command, int& Status) {
  std::string out;
  FILE* p = popen((Command + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = p ? pclose(p) : -1;
  Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

TEST(PdfPageOutput, EveryPageBecomesAOnePagePdfOfItsPicture) {
  // The writer keeps its image data in the current folder while it works.
  fs::path old = fs::current_path();
  fs::path work = fs::temp_directory_path() / ("kw_pdfpage_" + std::to_string(getpid()));
  fs::create_directories(work);
  fs::current_path(work);

  RegisterPdfPageOutput();
  const TPageOutputClass* kind = FindPictureKind(pkPDF);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->Name, "PDF page");
  EXPECT_EQ(kind->Extension, ".pdf");

  TPageStore store;
  int16_t black = store.Resources().AddBrush({clBlack, bsSolid});
  for (int n = 0; n < 2; ++n) {
    auto page = std::make_unique<TPageMetafile>(5080, 2540);  // 2 x 1 inches
    page->AddRectangle({0, 0, 1270 * (n + 1), 1270}, -1, black);
    store.AddPage(std::move(page));
  }
  TPageOutputJob job;
  job.FileName = (work / "Voucher.pdf").string();
  job.Dpi = 48;
  auto out = CreatePageOutput("PDF page", job);
  EXPECT_EQ(OutputPages(store, {}, *out), 2);
  for (const char* name : {"Voucher1.pdf", "Voucher2.pdf"}) {
    fs::path file = work / name;
    ASSERT_TRUE(fs::exists(file)) << name;
    int status = -1;
    std::string check = RunCommand("qpdf --check '" + file.string() + "'", status);
    EXPECT_EQ(status, 0) << check;
    std::string info = RunCommand("pdfinfo '" + file.string() + "'", status);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    // The paper's size, 2 x 1 inches, whatever resolution the picture had.
    EXPECT_NE(info.find("Page size:       144 x 72 pts"), std::string::npos) << info;
  }
  // Only the documents are left: the writer's image data is gone.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(work)) ++files;
  EXPECT_EQ(files, 2);
  fs::current_path(old);
  fs::remove_all(work);
}

}  // namespace
