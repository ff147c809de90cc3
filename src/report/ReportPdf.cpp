// The bulk run's document, made through the layout window's own print run:
// Print generates the pages and counts the vouchers only after the job is
// delivered, which is exactly the printing semantics the bulk run offers.
// For the length of the run the process's printers are one PDF printer
// writing into a private folder beside the document, and the vector PDF
// output is followed page by page (progress, cancelling); both are restored
// afterwards. The complete file is then renamed to the document's name.
//
// This is the stand-in for the layout window's streamed generation into one
// PDF: when that exists, GenerateReportPdf hands the job to it instead.

#include "src/report/ReportPdf.h"

#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <memory>

#include "platform/qr/PageOutput.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/PrintBackend.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "src/format/VRBaseFmtF.h"
#include "src/format/VRFormatF.h"

namespace {

// Raised from inside the writing when the job is cancelled; it passes the
// print run untouched (it is no page-output failure), which drops the
// pending print counts.
KW_DECLARE_EXCEPTION(EReportPdfCancelled, Exception)

bool AskCancelled(const TReportPdfJob& Job) { return Job.Cancelled && Job.Cancelled(); }

// The vector PDF document, its pages reported as written and the job's
// cancel question asked before each.
class TFollowedPdfOutput : public TPageOutput {
 public:
  TFollowedPdfOutput(std::unique_ptr<TPageOutput> Document, const TReportPdfJob& Job)
      : FDocument(std::move(Document)), FJob(Job) {}

  void Begin(int Pages) override {
    FTotal = Pages;
    FDocument->Begin(Pages);
  }
  void Page(const TPageMetafile& Page, const TPageResources& Resources) override {
    if (AskCancelled(FJob)) throw EReportPdfCancelled("cancelled");
    FDocument->Page(Page, Resources);
    if (FJob.OnProgress) FJob.OnProgress("written", ++FWritten, FTotal);
  }
  void Finish() override { FDocument->Finish(); }
  AnsiString Result() const override { return FDocument->Result(); }

 private:
  std::unique_ptr<TPageOutput> FDocument;
  const TReportPdfJob& FJob;
  int FTotal = 0;
  int FWritten = 0;
};

// The process's printers are one PDF printer writing into Folder, and the
// vector PDF output is followed, until the scope ends.
class TPrivatePdfPrinter {
 public:
  TPrivatePdfPrinter(const AnsiString& Folder, const TReportPdfJob& Job) : FSavedConfig(PrinterConfig()) {
    const TPageOutputClass* Vector = FindPageOutput("Vector PDF");
    if (!Vector || !Vector->Create) throw Exception("There is no page output \"Vector PDF\".");
    FSavedVector = *Vector;
    TPrinterConfig Config;
    Config.Printers.push_back({"PDF", ""});
    Config.OutputFolder = Folder;
    SetPrinterConfig(Config);
    TPageOutputClass Followed = FSavedVector;
    Followed.Create = [Create = FSavedVector.Create, &Job](const TPageOutputJob& OutputJob) {
      return std::unique_ptr<TPageOutput>(std::make_unique<TFollowedPdfOutput>(Create(OutputJob), Job));
    };
    RegisterPageOutput(std::move(Followed));
  }
  ~TPrivatePdfPrinter() {
    RegisterPageOutput(FSavedVector);
    SetPrinterConfig(FSavedConfig);
  }
  TPrivatePdfPrinter(const TPrivatePdfPrinter&) = delete;
  TPrivatePdfPrinter& operator=(const TPrivatePdfPrinter&) = delete;

 private:
  TPrinterConfig FSavedConfig;
  TPageOutputClass FSavedVector;
};

// A folder beside the document, removed with whatever it holds when the
// scope ends.
class TWorkFolder {
 public:
  explicit TWorkFolder(const AnsiString& Document)
      : FPath(ExtractFilePath(Document) + "." + ExtractFileName(Document) + ".part" + IntToStr(getpid())) {
    Remove();
    if (!ForceDirectories(FPath))
      throw Exception("Cannot create the folder \"" + FPath + "\". " + SysErrorMessage(GetLastOSError()));
  }
  ~TWorkFolder() { Remove(); }
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;

  const AnsiString& Path() const { return FPath; }

 private:
  void Remove() {
    if (!DirectoryExists(FPath)) return;
    for (const AnsiString& Name : FindFiles(FPath, "*")) DeleteFile(IncludeTrailingPathDelimiter(FPath) + Name);
    RemoveDir(FPath);
  }
  AnsiString FPath;
};

}  // namespace

TReportPdfResult GenerateReportPdf(TfrmVRBaseFmt& Format, const TReportPdfJob& Job) {
  assert(Format.QuickRep1 && "the layout window's form description makes it");
  if (Job.FileName.empty()) throw Exception("The bulk run needs the name of its PDF file.");
  TReportPdfResult Result;
  const AnsiString Document = ExpandFileName(Job.FileName);
  TQRPrinter& Printer = *Format.QuickRep1->QRPrinter();
  TWorkFolder Work(Document);

  // Generation stops at the next page once the job is cancelled.
  Printer.PageStore().OnPageAvailable = [&Job, &Printer](int Count) {
    if (Job.OnProgress) Job.OnProgress("generated", Count, 0);
    if (AskCancelled(Job)) Printer.Cancel();
  };
  struct TUnhook {
    TPageStore& Store;
    ~TUnhook() { Store.OnPageAvailable = nullptr; }
  } Unhook{Printer.PageStore()};

  Format.PrintCountMode = Job.CountPrints ? pcmPrint : pcmPreview;
  // The one printer of the run is the first: the default.
  Printer.SetPrinterIndex(-1);
  Printer.SetCopies(1);
  Printer.FromPage = Printer.ToPage = 0;
  bool Printed = false;
  try {
    TPrivatePdfPrinter UsePdfPrinter(Work.Path(), Job);
    Printed = Format.Print();
  } catch (const EReportPdfCancelled&) {
    Printed = false;
  }
  Result.Cancelled = AskCancelled(Job) && !Printed;
  if (!Printed) return Result;

  const std::vector<AnsiString> Written = FindFiles(Work.Path(), "*.pdf");
  if (Written.size() != 1) throw Exception("The PDF printer wrote no document.");
  const AnsiString Made = IncludeTrailingPathDelimiter(Work.Path()) + Written.front();
  // The complete document takes the name, replacing an older file of it.
  if (std::rename(ToSystemPath(Made).c_str(), ToSystemPath(Document).c_str()) != 0)
    throw Exception("Cannot write \"" + Document + "\". " + SysErrorMessage(GetLastOSError()));
  Result.Done = true;
  Result.Pages = Printer.PageCount();
  Result.Bytes = FileSizeOf(Document);
  if (const auto* Voucher = dynamic_cast<const TfrmVRFormat*>(&Format)) Result.Vouchers = Voucher->GroupLines().Count();
  return Result;
}
