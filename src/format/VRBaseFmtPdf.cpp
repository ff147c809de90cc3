// One run of the report into one vector PDF file, without any window: the
// bulk output of a whole selection of vouchers.

#include <unistd.h>

#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/qr/BackgroundPageOutput.h"
#include "platform/qr/PageOutput.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "src/format/VRBaseFmtF.h"

namespace {

namespace fs = std::filesystem;

// A name of its own next to Final, so the rename that completes the run
// never crosses a file system: ".<name>.XXXXXX.part" in Final's folder.
AnsiString TemporaryNameBeside(const AnsiString& Final) {
  const fs::path Path(Final);
  fs::path Folder = Path.parent_path();
  if (Folder.empty()) Folder = ".";
  std::string Pattern = (Folder / ("." + Path.filename().string() + ".XXXXXX.part")).string();
  const int Handle = mkstemps(Pattern.data(), 5);
  if (Handle < 0) throw EFCreateError("Cannot create file \"" + Final + "\". " + SysErrorMessage(errno));
  close(Handle);
  return Pattern;
}

// Puts back what a run changes on the window and its store, also when the
// run raises.
struct TRunState {
  TPageStore& Store;
  int& CountMode;
  int SavedMode;
  TRunState(TPageStore& Store, int& CountMode) : Store(Store), CountMode(CountMode), SavedMode(CountMode) {}
  ~TRunState() {
    Store.SetPageSink({});
    Store.Clear();
    CountMode = SavedMode;
  }
};

}  // namespace

TPdfRunResult TfrmVRBaseFmt::GenerateToPdf(const AnsiString& FileName, const TPdfRunOptions& Options) {
  assert(!FileName.empty());
  TPageStore& Store = QuickRep1->QRPrinter()->PageStore();
  const AnsiString Part = TemporaryNameBeside(FileName);
  TPdfRunResult Result;
  try {
    // Before the output: on the way out the writer stops before the store
    // drops the resources its queued pages use.
    TRunState State(Store, PrintCountMode);
    TPageOutputJob Job;
    Job.FileName = Part;
    Job.Title = !Options.Title.empty() ? Options.Title : QuickRep1->ReportTitle();
    std::unique_ptr<TPageOutput> Output = CreatePageOutput("Vector PDF", Job);
    TBackgroundPageOutput* Background = nullptr;
    if (Options.BackgroundWriter) {
      auto Threaded = std::make_unique<TBackgroundPageOutput>(std::move(Output));
      Background = Threaded.get();
      Output = std::move(Threaded);
    }
    auto Written = [&](int Generated) { return Background ? Background->PagesWritten() : Generated; };

    PrintCountMode = Options.CountPrints ? pcmPrint : pcmPreview;
    FPendingCounts.clear();
    Store.SetPageSink([&](std::unique_ptr<TPageMetafile> Page, int Number) {
      Output->TakePage(std::move(Page), Store.Resources());
      if (Options.OnProgress) Options.OnProgress(Number, Written(Number));
      if (Options.Cancel && Options.Cancel->load()) Store.Cancel();
    });
    Output->Begin(0);
    const bool Made = QuickRep1->Prepare();
    Result.Pages = Store.PageCount();
    Result.Vouchers = VoucherCount;
    if (!Made || Store.Cancelled() || (Options.Cancel && Options.Cancel->load())) {
      Output.reset();
      FPendingCounts.clear();
      DeleteFile(Part);
      return Result;
    }
    if (Result.Pages == 0) throw EPageOutput("There are no pages to print");
    Output->Finish();
    if (Options.OnProgress) Options.OnProgress(Result.Pages, Result.Pages);
    Output.reset();
    std::error_code Failed;
    fs::rename(Part, FileName, Failed);
    if (Failed) throw EInOutError("Cannot write file \"" + FileName + "\". " + Failed.message(), Failed.value());
    Result.Bytes = fs::file_size(FileName);
    Result.Completed = true;
  } catch (...) {
    FPendingCounts.clear();
    DeleteFile(Part);
    throw;
  }
  // The file is there: the vouchers it holds count as printed.
  SendPendingCounts();
  return Result;
}
