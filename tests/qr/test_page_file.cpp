// Pages written out of memory and read back: the page codec, the page store
// holding a bounded number of pages, pages read back drawing and writing
// exactly as the originals, and the page file never left behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/qr/PageFile.h"
#include "platform/qr/PageOutput.h"
#include "platform/qr/PageRender.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Bitmap.h"
#include "support_readers.h"

namespace fs = std::filesystem;

namespace {

void ExpectSamePage(const TPageMetafile& A, const TPageMetafile& B) {
  EXPECT_EQ(A.Width(), B.Width());
  EXPECT_EQ(A.Height(), B.Height());
  EXPECT_TRUE(A.Records() == B.Records());
  EXPECT_EQ(A.TextBuffer(), B.TextBuffer());
}

// A page with every kind of record and the extremes a record can hold.
TPageMetafile ExtremePage() {
  constexpr TPageUnit Min = std::numeric_limits<TPageUnit>::min(), Max = std::numeric_limits<TPageUnit>::max();
  TPageMetafile Page(21000, 29700);
  Page.AddText({Min, Min, Max, Max}, 0xFFFF, std::numeric_limits<int16_t>::max(), std::string("a\0b\r\n\xFF", 6), -1);
  Page.AddText({5, 5, 5, 5}, ptaRight, -1, "");
  Page.AddLine(Max, Min, Min, Max, std::numeric_limits<int16_t>::min());
  Page.AddRectangle({300, 400, 100, 200}, -1, -1);  // reversed box
  Page.AddEllipse({-50, -60, 0, 0}, 2, 3);
  Page.AddPicture({0, 0, 10, 10}, std::numeric_limits<int32_t>::max());
  Page.AddPicture({0, 0, 10, 10}, -1);
  Page.AddText({1, 2, 3, 4}, ptaWordWrap, 0, "\xCB\xCE\xCC\xE5 last");
  return Page;
}

// Texts that do not follow each other in the page's buffer: shared, going
// back, with a gap.
TPageMetafile SharedTextsPage() {
  TPageRecord Later, Earlier, Same;
  Later.TextOffset = 4;
  Later.TextLength = 2;
  Earlier.TextLength = 3;
  Same = Earlier;
  Same.Box = {-7, -7, 7, 7};
  return *TPageMetafile::FromParts(100, 100, {Later, Earlier, Same}, "abcdefgh");
}

// Bytes round trip for a page of every record kind, texts in any order, an
// empty page and a page of odd size; every shortened or lengthened encoding
// is refused, never read past its end.
TEST(PageCodec, PagesComeBackExactlyAndDamageIsRefused) {
  const TPageMetafile Cases[] = {ExtremePage(), SharedTextsPage(), TPageMetafile(),
                                 TPageMetafile(-1, std::numeric_limits<TPageUnit>::max())};
  for (const TPageMetafile& Page : Cases) {
    std::string Bytes;
    EncodePage(Page, Bytes);
    ExpectSamePage(*DecodePage(Bytes.data(), Bytes.size()), Page);
    for (size_t Cut = 0; Cut < Bytes.size(); ++Cut) {
      std::string Short = Bytes.substr(0, Cut);  // a buffer of its own, so a read past it is seen by sanitizers
      EXPECT_THROW(DecodePage(Short.data(), Short.size()), Exception) << "cut at " << Cut;
    }
    std::string Long = Bytes + '\0';
    EXPECT_THROW(DecodePage(Long.data(), Long.size()), Exception);
  }
  // Compact: a record that differs from the one before only in where it
  // lies takes a few bytes, not the 32 of the record in memory.
  TPageMetafile Lines(21000, 14800);
  for (int i = 0; i < 100; ++i) Lines.AddLine(1000, 100 * i, 20000, 100 * i, 1);
  std::string Bytes;
  EncodePage(Lines, Bytes);
  EXPECT_LE(Bytes.size(), 100u * 6);
}

// A text record pointing outside the page's texts is damage too.
TEST(PageCodec, TextOutsideThePageTextsIsRefused) {
  TPageRecord R;
  R.TextOffset = 2;
  R.TextLength = 3;
  EXPECT_THROW(TPageMetafile::FromParts(1, 1, {R}, "abcd"), Exception);
  EXPECT_NO_THROW(TPageMetafile::FromParts(1, 1, {R}, "abcde"));
}

// Every page object the store has answered, each once (an expired entry
// keeps its control block, so a new page is never taken for an old one).
using TSeenPages = std::set<std::weak_ptr<const TPageMetafile>, std::owner_less<>>;

// How many of them are still alive anywhere.
int Alive(const TSeenPages& Pages) {
  int N = 0;
  for (const auto& P : Pages) N += !P.expired();
  return N;
}

std::string FirstText(const TPageRef& Page) { return Page->TextOf(Page->Records()[0]); }

std::unique_ptr<TPageMetafile> NumberedPage(int N) {
  auto Page = std::make_unique<TPageMetafile>(21000, 14800);
  for (int i = 0; i < 30; ++i) Page->AddText({1000, 400 * i, 9000, 400 * i + 400}, 0, 0, std::to_string(N * 100 + i));
  Page->AddLine(0, 0, 21000, 0, 0);
  return Page;
}

// However many pages a run makes and however they are read (in order, paging
// back, a range twice), the store holds no more than its bound, and the
// pages it drops are really freed.
TEST(PageStoreSpilling, PagesInMemoryStayWithinTheBound) {
  TPageStore Store;
  Store.SetLimits({16, 64u << 20});
  TSeenPages Seen;
  int MostHeld = 0;
  Store.OnPageAvailable = [&](int Count) {
    Seen.insert(Store.Page(Count));
    MostHeld = std::max({MostHeld, Store.PagesInMemory(), Alive(Seen)});
  };
  Store.BeginGeneration();
  constexpr int Pages = 3000;
  for (int n = 1; n <= Pages; ++n) Store.AddPage(NumberedPage(n));
  Store.EndGeneration();
  EXPECT_EQ(MostHeld, 16);
  EXPECT_GT(Store.PageFileSize(), 0u);
  // The pages held, an index entry a page and the write buffer: a small
  // part of what all pages take.
  EXPECT_LT(Store.MemoryUsed(), Pages * NumberedPage(1)->MemoryUsed() / 3);

  std::mt19937 Random(7);
  std::vector<int> Order;
  for (int n = Pages; n >= 1; n -= 7) Order.push_back(n);  // paging back
  for (int i = 0; i < 500; ++i) Order.push_back(static_cast<int>(Random() % Pages) + 1);
  for (int n : Order) {
    TPageRef Page = Store.Page(n);
    Seen.insert(Page);
    ASSERT_EQ(Page->TextOf(Page->Records()[1]), std::to_string(n * 100 + 1)) << n;
    Page.reset();
    MostHeld = std::max({MostHeld, Store.PagesInMemory(), Alive(Seen)});
  }
  EXPECT_EQ(MostHeld, 16);

  // A range printed twice, collated: every page once per copy, in order.
  struct TCheck : TPageOutput {
    const TPageStore* Store = nullptr;
    std::vector<std::string> Firsts;
    int MostHeld = 0;
    void Page(const TPageMetafile& P, const TPageResources&) override {
      Firsts.push_back(P.TextOf(P.Records()[0]));
      MostHeld = std::max(MostHeld, Store->PagesInMemory());
    }
    void Finish() override {}
  } Check;
  Check.Store = &Store;
  EXPECT_EQ(OutputPages(Store, {100, 2999, 2, true}, Check), 2900);
  ASSERT_EQ(Check.Firsts.size(), 2 * 2900u);
  EXPECT_EQ(Check.Firsts.front(), "10000");
  EXPECT_EQ(Check.Firsts[2899], "299900");
  EXPECT_EQ(Check.Firsts[2900], "10000");
  EXPECT_EQ(Check.MostHeld, 16);

  // The bytes bound holds too, and a store always keeps the page in hand.
  Store.SetLimits({100000, 1});
  EXPECT_EQ(Store.PagesInMemory(), 1);
  EXPECT_EQ(FirstText(Store.Page(5)), "500");
  Store.SetLimits({100000, 10 * NumberedPage(1)->MemoryUsed()});
  for (int n = 1; n <= 100; ++n) Store.Page(n);
  EXPECT_LE(Store.PagesInMemory(), 10);
  EXPECT_GE(Store.PagesInMemory(), 5);
}

// A page a reader holds stays valid while the store drops it, reads it back
// and replaces it; a replaced page is what later readers get, also after it
// went to the page file and came back.
TEST(PageStoreSpilling, ReplacedAndHeldPagesStayRight) {
  TPageStore Store;
  Store.SetLimits({2, 64u << 20});
  for (int n = 1; n <= 6; ++n) Store.AddPage(NumberedPage(n));
  TPageRef Held = Store.Page(1);  // read back from the file
  for (int n = 2; n <= 6; ++n) Store.Page(n);
  ASSERT_EQ(Store.PagesInMemory(), 2);
  EXPECT_EQ(FirstText(Held), "100");

  for (int n : {1, 6}) {  // one in the file, one in memory
    auto Patched = std::make_unique<TPageMetafile>(21000, 14800);
    Patched->AddText({0, 0, 100, 100}, 0, 0, "page " + std::to_string(n) + " of 6");
    Store.ReplacePage(n, std::move(Patched));
  }
  for (int Round = 0; Round < 2; ++Round)
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(FirstText(Store.Page(n)), n == 1 || n == 6 ? "page " + std::to_string(n) + " of 6" : std::to_string(n * 100)) << n;
    }
  EXPECT_EQ(FirstText(Held), "100");
  Store.Clear();
  EXPECT_EQ(FirstText(Held), "100");
  EXPECT_EQ(Store.PageFileSize(), 0u);
}

// Voucher-like pages with every record kind: Chinese and Latin texts in
// several fonts, wrapped, opaque, unclipped and clipped texts, lines of
// every pen, framed and filled shapes, a picture on every page and one of
// its own on some.
void FillVouchers(TPageStore& Store, int Pages) {
  TPageResources& R = Store.Resources();
  auto Background = std::make_shared<TBitmap>();
  Background->SetPixelFormat(pf24bit);
  Background->SetSize(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) Background->SetPixel(x, y, ((x / 16 + y / 16) % 2) ? TColor(0xF0E0E0) : clWhite);
  const int32_t Back = R.AddPicture(Background);
  const std::string Song = Utf8ToGB("宋体");
  const int16_t Title = R.AddFont({Song, 16, TFontStyles() << fsBold, GB2312_CHARSET, clBlack});
  const int16_t Detail = R.AddFont({Song, 10.5, {}, GB2312_CHARSET, clBlack});
  const int16_t Latin = R.AddFont({"Arial", 10, TFontStyles() << fsItalic << fsUnderline, DEFAULT_CHARSET, clNavy});
  const int16_t Struck = R.AddFont({Song, 9, TFontStyles() << fsStrikeOut, GB2312_CHARSET, clMaroon});
  const int16_t Pen = R.AddPen({clBlack, 26, psSolid});
  const int16_t Thick = R.AddPen({clBlack, 80, psSolid});
  const int16_t Dotted = R.AddPen({clBlue, 26, psDot});
  const int16_t Grey = R.AddBrush({TColor(0xD0D0D0), bsSolid});
  const int16_t Hatched = R.AddBrush({clGreen, bsDiagCross});
  const char* Names[] = {"办公桌", "笔记本电脑", "空调机组", "叉车"};
  Store.BeginGeneration();
  for (int p = 1; p <= Pages; ++p) {
    auto Page = std::make_unique<TPageMetafile>(21000, 14800);
    Page->AddPicture({0, 0, 21000, 14800}, Back);
    Page->AddText({1000, 700, 20000, 1500}, ptaCenter | ptaVCenter, Title, Utf8ToGB("固定资产折旧凭证"));
    Page->AddText({1000, 1700, 20000, 2300}, ptaLeft, Latin, "Voucher ZJ-" + std::to_string(2026000 + p));
    for (int l = 0; l < 4; ++l) {
      TPageUnit y = 2600 + l * 800;
      Page->AddText({1100, y, 9000, y + 800}, ptaLeft | ptaVCenter, Detail, Utf8ToGB(Names[(p + l) % 4]));
      Page->AddText({9000, y, 14900, y + 800}, ptaRight | ptaVCenter, Detail, std::to_string(1000 * p + 37 * l) + ".50");
      Page->AddLine(1000, y, 15000, y, Pen);
    }
    for (TPageUnit x : {1000, 9000, 15000}) Page->AddLine(x, 2600, x, 5800, Pen);
    Page->AddLine(1000, 5800, 15000, 5800, Thick);
    Page->AddLine(1000, 9500, 15000, 12000, Dotted);
    // Wrapped, opaque and clipped: a long text in a narrow box.
    Page->AddText({1000, 6000, 4000, 7400}, ptaWordWrap | ptaOpaque, Detail,
                  Utf8ToGB("备注：本凭证由系统自动生成，请核对金额 " + std::to_string(p)), Grey);
    Page->AddText({4200, 6000, 4600, 6400}, ptaNoClip, Struck, Utf8ToGB("作废的说明文字"));
    Page->AddText({4800, 6000, 5000, 6200}, ptaLeft, Struck, Utf8ToGB("剪切到方框"));
    Page->AddEllipse({16000, 2600, 20000, 5800}, Thick, -1);
    Page->AddEllipse({16500, 3000, 19500, 5400}, -1, Grey);
    Page->AddRectangle({16000, 9500, 20000, 13500}, Pen, Hatched);
    Page->AddRectangle({1000, 12500, 15000, 14000}, -1, Grey);
    if (p % 3 == 0) {
      auto Own = std::make_shared<TBitmap>();
      Own->SetPixelFormat(pf24bit);
      Own->SetSize(8, 8);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) Own->SetPixel(x, y, TColor((p * 40 + x * 30 + y) & 0xFFFFFF));
      Page->AddPicture({17000, 10000, 19000, 12000}, R.AddPicture(Own));
    }
    Store.AddPage(std::move(Page));
  }
  Store.EndGeneration();
}

std::string PdfBytes(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::string Text((std::istreambuf_iterator<char>(In)), {});
  return std::regex_replace(Text, std::regex(R"(/CreationDate\(D:[0-9]{14}\))"), "");
}

// Every page, written out and read back, draws the same pixels as the page
// generation made, and a vector PDF of the pages read back is the same file
// byte for byte as one of the originals.
TEST(PageStoreSpilling, PagesReadBackDrawAndWriteAsTheOriginals) {
  const fs::path Work = FreshTestFolder("kw_pagefile");
  TPageStore Store;
  Store.SetLimits({2, 64u << 20});
  std::vector<TPageRef> Originals;
  Store.OnPageAvailable = [&](int Count) { Originals.push_back(Store.Page(Count)); };
  constexpr int Pages = 9;
  FillVouchers(Store, Pages);
  // The pages' own bytes only: the shared background (196 KB) is not in
  // the file.
  EXPECT_GT(Store.PageFileSize(), 0u);
  EXPECT_LT(Store.PageFileSize(), Pages * 2000u);

  for (int n = 1; n <= Pages; ++n) {
    TPageRef Back = Store.Page(n);
    ASSERT_NE(Back.get(), Originals[n - 1].get()) << "page " << n << " was read back, not kept";
    ExpectSamePage(*Back, *Originals[n - 1]);
    auto A = RenderPage(*Originals[n - 1], Store.Resources(), 72);
    auto B = RenderPage(*Back, Store.Resources(), 72);
    ASSERT_EQ(A->Height(), B->Height());
    ASSERT_EQ(A->BytesPerScanLine(), B->BytesPerScanLine());
    bool Same = true;
    for (int y = 0; y < A->Height(); ++y)
      Same = Same && std::memcmp(A->ScanLine(y), B->ScanLine(y), static_cast<size_t>(A->BytesPerScanLine())) == 0;
    EXPECT_TRUE(Same) << "page " << n;
  }

  TPageOutputJob Job;
  Job.Title = "Vouchers";
  Job.FileName = (Work / "kept.pdf").string();
  auto Kept = CreatePageOutput("Vector PDF", Job);
  Kept->Begin(Pages);
  for (const TPageRef& P : Originals) Kept->Page(*P, Store.Resources());
  Kept->Finish();
  Originals.clear();
  Job.FileName = (Work / "read-back.pdf").string();
  auto ReadBack = CreatePageOutput("Vector PDF", Job);
  OutputPages(Store, {}, *ReadBack);
  EXPECT_GT(fs::file_size(Work / "kept.pdf"), 5000u);
  EXPECT_TRUE(PdfBytes(Work / "kept.pdf") == PdfBytes(Work / "read-back.pdf"));
  fs::remove_all(Work);
}

// The open descriptors of this process on files in Folder: a page file is
// one of them while it exists, even unlinked.
int FilesOpenIn(const fs::path& Folder) {
  int N = 0;
  for (const auto& Entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code Error;
    fs::path Target = fs::read_symlink(Entry.path(), Error);
    if (!Error && Target.string().rfind(Folder.string() + "/", 0) == 0) ++N;
  }
  return N;
}

class PageFileFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Work = FreshTestFolder("kw_pagefile_tmp");
    const char* Old = std::getenv("TMPDIR");
    if (Old) SavedTmp = Old;
    HadTmp = Old != nullptr;
    setenv("TMPDIR", Work.c_str(), 1);
  }
  void TearDown() override {
    if (HadTmp)
      setenv("TMPDIR", SavedTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(Work);
  }
  bool FolderEmpty() const { return fs::is_empty(Work); }

  fs::path Work;
  std::string SavedTmp;
  bool HadTmp = false;
};

// The page file has no name from the start, and its descriptor goes with
// Clear and with the store.
TEST_F(PageFileFolderTest, ThePageFileGoesWithClearAndTheStore) {
  {
    TPageStore Store;
    Store.SetLimits({3, 64u << 20});
    for (int n = 1; n <= 3; ++n) Store.AddPage(NumberedPage(n));
    EXPECT_EQ(FilesOpenIn(Work), 0) << "no file while the pages fit";
    for (int n = 4; n <= 50; ++n) Store.AddPage(NumberedPage(n));
    EXPECT_EQ(FilesOpenIn(Work), 1);
    EXPECT_TRUE(FolderEmpty());
    Store.Clear();
    EXPECT_EQ(FilesOpenIn(Work), 0);
    for (int n = 1; n <= 50; ++n) Store.AddPage(NumberedPage(n));
    EXPECT_EQ(FilesOpenIn(Work), 1);
    EXPECT_EQ(FirstText(Store.Page(1)), "100");
  }
  EXPECT_EQ(FilesOpenIn(Work), 0);
  EXPECT_TRUE(FolderEmpty());
}

// A report run that fails half way keeps the pages made so far readable
// and leaves nothing behind once the report is gone; the next run of the
// same report starts a new file.
TEST_F(PageFileFolderTest, AFailingRunLeavesNoPageFile) {
  auto Form = std::make_unique<TComponent>(nullptr);
  auto* DS = new TClientDataSet(Form.get());
  DS->FieldDefs().Add("N", ftInteger);
  DS->CreateDataSet();
  for (int i = 1; i <= 60; ++i) DS->AppendRecord({i});
  DS->First();
  auto* Report = new TQuickRep(Form.get());
  Report->SetDataSet(DS);
  Report->Page()->SetPaperSize(TQRPaperSize::A4);
  auto* Detail = new TQRBand(Form.get());
  Detail->SetParent(Report);
  Detail->SetBandType(rbDetail);
  Detail->SetBounds(0, 0, 700, 700);  // a page a record
  auto* Field = new TQRDBText(Form.get());
  Field->SetParent(Detail);
  Field->SetDataSet(DS);
  Field->SetDataField("N");
  Field->SetBounds(0, 0, 100, 17);
  struct TFailure {
    TClientDataSet* DS;
    int At;
  } Failure{DS, 40};
  Detail->BeforePrint = TQRBandBeforePrintEvent(
      [](void* Data, TQRCustomBand*, bool&) {
        auto* F = static_cast<TFailure*>(Data);
        if (F->DS->FieldByName("N")->AsInteger() == F->At) throw Exception("the data went away");
      },
      &Failure);
  TPageStore& Store = Report->QRPrinter()->PageStore();
  Store.SetLimits({4, 64u << 20});

  EXPECT_THROW(Report->Prepare(), Exception);
  EXPECT_EQ(Store.PageCount(), 38) << "the page of record 39 was still open";
  EXPECT_EQ(Store.PagesInMemory(), 4);
  EXPECT_NE(Store.Page(1)->PlainText().find("1\n"), std::string::npos);
  EXPECT_EQ(FilesOpenIn(Work), 1);
  EXPECT_TRUE(FolderEmpty());

  Failure.At = 0;
  DS->First();
  ASSERT_TRUE(Report->Prepare());
  EXPECT_EQ(Store.PageCount(), 60);
  EXPECT_EQ(FilesOpenIn(Work), 1) << "the failed run's file was closed";
  Form.reset();
  EXPECT_EQ(FilesOpenIn(Work), 0);
  EXPECT_TRUE(FolderEmpty());
}

}  // namespace
