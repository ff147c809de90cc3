/*
 * Chooses a printer from the process-wide configuration and runs a print job through
 * TPrinterOutput. That output writes the pages into a PDF through the PDF document output, then
 * either leaves the file in an output folder or hands a temporary file to lp and deletes it
 * afterwards. The configuration is built lazily from the environment under a mutex, and callers
 * always receive copies of it. Jobs come from a kept page store (PrintPageStoreEx, with ranges and
 * copies) or as an output opened before generation (OpenPrintJob). LpArguments, LpMediaName and
 * the setup functions build lp's command line and translate to and from the print dialog.
 */
#include "platform/qr/PrintBackend.h"

#include <cassert>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/qr/PageMetafile.h"
#include "platform/qr/PageOutput.h"
#include "platform/qr/PageStore.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Process.h"

namespace {

// Config stays null until it is first read or set. After ResetPrinterConfig it is null again, so
// the next read rebuilds it from the environment.
std::mutex ConfigLock;
std::unique_ptr<TPrinterConfig> Config;

TPrinterConfig ConfigFromEnvironment() {
  TPrinterConfig c;
  // The queue comes before "PDF", so when it is set it becomes the default printer (index -1).
  if (const char* queue = std::getenv("KW_PRINT_QUEUE"); queue && *queue)
    c.Printers.push_back({queue, queue});
  // The empty queue marks this entry as the file printer.
  c.Printers.push_back({"PDF", ""});
  const char* folder = std::getenv("KW_PRINT_FOLDER");
  c.OutputFolder = folder && *folder ? AnsiString(folder) : GetCurrentDir();
  return c;
}

// A file name part made from a job title: no folder separators, no control
// characters, not empty.
AnsiString FileStem(const AnsiString& Title) {
  AnsiString stem;
  // Bytes below 0x20, 0x7F and both slashes become '_'. Trailing blanks and dots and leading dots
  // are then dropped. For example, "../Q1." gives ".._Q1.", then ".._Q1", then "_Q1"; a title left
  // empty gives "Report".
  for (unsigned char c : Title) stem += (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) ? '_' : static_cast<char>(c);
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  while (!stem.empty() && stem.front() == '.') stem.erase(0, 1);
  return stem.empty() ? AnsiString("Report") : stem;
}

// FileName, or FileName with " (2)", " (3)"... before the extension when a
// file of that name is there already: a job never overwrites another's file.
AnsiString UniqueFileName(const AnsiString& Folder, const AnsiString& Stem, const AnsiString& Ext) {
  AnsiString base = IncludeTrailingPathDelimiter(Folder) + Stem;
  AnsiString name = base + Ext;
  // Existing directories count as taken too. For example, when "Sales.pdf" exists the name becomes
  // "Sales (2).pdf", then "Sales (3).pdf", and so on.
  for (int n = 2; FileExists(name) || DirectoryExists(name); ++n) name = base + " (" + std::to_string(n) + ")" + Ext;
  return name;
}

std::string Trimmed(std::string S) {
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r' || S.back() == ' ')) S.pop_back();
  return S;
}

// The printer a job names: by name, by index, or the first configured.
const TPrinterEntry& ChoosePrinter(const TPrinterConfig& Config, const AnsiString& Name, int Index) {
  // A name, when given, wins over the index. Index -1 is the first entry, and any other index
  // outside the list raises EPrinter.
  if (Config.Printers.empty()) throw EPrinter("There is no printer installed.");
  if (!Name.empty()) {
    for (const TPrinterEntry& p : Config.Printers)
      if (p.Name == Name) return p;
    throw EPrinter("Printer \"" + Name + "\" is not installed.");
  }
  if (Index == -1) return Config.Printers.front();
  if (Index >= 0 && Index < static_cast<int>(Config.Printers.size())) return Config.Printers[Index];
  throw EPrinter("Printer index out of range");
}

// A print job as a page output: the PDF document (into the printer's folder,
// or a temporary file handed to lp), and its delivery.
class TPrinterOutput : public TPageOutput {
 public:
  TPrinterOutput(const TPrinterConfig& Config, const TPrinterEntry& Printer, const TPageOutputJob& Job)
      : FConfig(Config), FPrinter(Printer), FJob(Job) {
    // The document output gets a copy of the job whose FileName is the PDF's path chosen below.
    TPageOutputJob document = Job;
    if (Printer.Queue.empty()) {
      // The job's folder comes first, then the configured folder, then the current folder.
      AnsiString folder = !Job.OutputFolder.empty() ? Job.OutputFolder : Config.OutputFolder;
      if (folder.empty()) folder = GetCurrentDir();
      if (!ForceDirectories(folder))
        throw EPrinter("Cannot create the print folder \"" + folder + "\". " + SysErrorMessage(GetLastOSError()));
      document.FileName = UniqueFileName(folder, FileStem(Job.Title), ".pdf");
    } else {
      // The program is looked for before any page is drawn, so a machine
      // without the CUPS client says so at once.
      FLp = FindProgram(Config.LpProgram);
      if (FLp.empty())
        throw EPrinter("Cannot print to \"" + Printer.Name + "\": the print command \"" + Config.LpProgram +
                       "\" was not found. Install the CUPS client programs or print to the PDF printer.");
      // The process id in the name keeps spool files of different processes apart. For example,
      // process 1234 printing "Sales" spools "kwprint-1234-Sales.pdf" in the temporary folder.
      document.FileName = UniqueFileName(ExpandFileName(GetTempPath()),
                                         "kwprint-" + std::to_string(getpid()) + "-" + FileStem(Job.Title), ".pdf");
      FSpooled = document.FileName;
    }
    FFileName = document.FileName;
    FDocument = PdfDocumentOutput().Create(document);
  }

  // The document output is destroyed before the spooled file is deleted.
  ~TPrinterOutput() override {
    FDocument.reset();
    if (!FSpooled.empty()) DeleteFile(FSpooled);
  }

  // A queue makes the copies: the document holds one set.
  bool MakesCopies() const override { return !FPrinter.Queue.empty(); }
  void Begin(int Pages) override { FDocument->Begin(Pages); }

  void Page(const TPageMetafile& Page, const TPageResources& Resources) override {
    // Only the first page's size is kept; lp is given it as the sheet for the whole job.
    if (FPageWidth == 0) FPageWidth = Page.Width(), FPageHeight = Page.Height();
    FDocument->Page(Page, Resources);
  }

  void Finish() override {
    FDocument->Finish();
    // For the file printer the finished PDF is the whole result. A queue gets the file only after
    // the document is complete.
    if (FPrinter.Queue.empty()) return;
    std::string output;
    int status = 0;
    try {
      status = RunProcess(FLp, LpArguments(FPrinter.Queue, FJob, FPageWidth, FPageHeight, ToSystemPath(FSpooled)), output);
    } catch (const EOSError& e) {
      throw EPrinter(e.Message);
    }
    FJobOutput = Trimmed(output);
    // A nonzero exit code raises EPrinter with lp's trimmed answer appended when there is one.
    if (status != 0)
      throw EPrinter("Printing to \"" + FPrinter.Name + "\" failed (" + FConfig.LpProgram + " ended with code " +
                     std::to_string(status) + ")" + (FJobOutput.empty() ? "." : ": " + FJobOutput));
  }

  // Result is the PDF's path for the file printer and lp's answer for a queue.
  AnsiString Result() const override { return FPrinter.Queue.empty() ? FFileName : FJobOutput; }
  const AnsiString& FileName() const { return FFileName; }
  const AnsiString& JobOutput() const { return FJobOutput; }

 private:
  TPrinterConfig FConfig;
  TPrinterEntry FPrinter;
  TPageOutputJob FJob;
  std::string FLp;
  AnsiString FFileName;
  AnsiString FSpooled;  // the temporary file handed to lp, removed afterwards
  AnsiString FJobOutput;
  std::unique_ptr<TPageOutput> FDocument;
  TPageUnit FPageWidth = 0, FPageHeight = 0;
};

}  // namespace

// The sizes are in hundredths of a millimetre, and a match allows 1 mm either way on each side.
// Sorting the sides first means 29700 x 21000 (landscape) is "A4" too.
AnsiString LpMediaName(TPageUnit Width, TPageUnit Height) {
  TPageUnit shortSide = std::min(Width, Height), longSide = std::max(Width, Height);
  static const struct {
    const char* Name;
    TPageUnit Short, Long;
  } sizes[] = {{"A3", 29700, 42000}, {"A4", 21000, 29700}, {"A5", 14800, 21000}, {"A6", 10500, 14800},
               {"Letter", 21590, 27940}, {"Legal", 21590, 35560}};
  for (const auto& s : sizes)
    if (std::abs(shortSide - s.Short) <= 100 && std::abs(longSide - s.Long) <= 100) return s.Name;
  // A size of its own, in millimetres to a tenth.
  auto mm = [](TPageUnit v) {
    // The value is rounded to tenths of a millimetre and a dot is put before the last digit,
    // dropping a ".0". For example, 10000 x 5000 gives short "50.0" then "50", long "100.0" then
    // "100", hence "Custom.50x100mm"; 40 gives "4", then "04", then "0.4".
    std::string t = std::to_string((v + 5) / 10);
    if (t.size() == 1) t.insert(0, "0");
    t.insert(t.size() - 1, ".");
    if (t.back() == '0') t.resize(t.size() - 2);
    return t;
  };
  return "Custom." + mm(shortSide) + "x" + mm(longSide) + "mm";
}

std::vector<std::string> LpArguments(const AnsiString& Queue, const TPageOutputJob& Job, TPageUnit PageWidth,
                                     TPageUnit PageHeight, const std::string& File) {
  // collate=false is sent only for several copies that are not collated; one copy is always sent
  // as collated.
  int copies = std::max(1, Job.Copies);
  std::vector<std::string> args{"-d", ToSystemPath(Queue), "-n", std::to_string(copies), "-o",
                                copies > 1 && !Job.Collate ? "collate=false" : "collate=true"};
  // The sheet as it lies in the printer and the way the page lies on it, so
  // a landscape voucher prints across its own paper instead of being turned
  // and shrunk onto the queue's default sheet.
  if (PageWidth > 0 && PageHeight > 0) {
    // The values 4 and 3 are IPP's landscape and portrait, chosen by whether the page is wider
    // than tall.
    args.insert(args.end(), {"-o", "media=" + LpMediaName(PageWidth, PageHeight), "-o",
                             PageWidth > PageHeight ? "orientation-requested=4" : "orientation-requested=3"});
  }
  if (!Job.Title.empty()) {
    args.push_back("-t");
    // The title is held in the process code page and is given to lp as UTF-8.
    args.push_back(AnsiToUtf8(Job.Title, GetACP()));
  }
  // An absolute path: lp cannot take it for an option.
  args.push_back(File);
  return args;
}

TPrinterConfig PrinterConfig() {
  std::lock_guard lock(ConfigLock);
  if (!Config) Config = std::make_unique<TPrinterConfig>(ConfigFromEnvironment());
  // A copy is returned, so a later SetPrinterConfig does not change a job already holding its
  // configuration.
  return *Config;
}

void SetPrinterConfig(const TPrinterConfig& Value) {
  std::lock_guard lock(ConfigLock);
  Config = std::make_unique<TPrinterConfig>(Value);
}

void ResetPrinterConfig() {
  std::lock_guard lock(ConfigLock);
  Config.reset();
}

void PrintPageStore(const TPageStore& Store, const TPrintJobSettings& Settings) {
  // The job's result is dropped; failures still arrive as EPrinter.
  PrintPageStoreEx(Store, Settings);
}

namespace {

TPageOutputJob JobOf(const TPrintJobSettings& Settings) {
  TPageOutputJob job;
  job.Title = Settings.Title;
  // A job without a resolution is drawn at 200, and copies are at least 1.
  job.Dpi = Settings.Dpi > 0 ? Settings.Dpi : 200;
  job.OutputFolder = Settings.OutputFolder;
  job.Copies = std::max(1, Settings.Copies);
  job.Collate = Settings.Collate;
  return job;
}

}  // namespace

// Any page range rules printing during generation out. So do several copies on the file printer,
// which would have to repeat pages; only a queue makes copies itself. Naming an unknown printer
// raises EPrinter here.
bool PrintsWhileGenerating(const TPrintJobSettings& Settings) {
  if (Settings.FromPage != 0 || Settings.ToPage != 0) return false;
  if (Settings.Copies <= 1) return true;
  TPrinterConfig config = PrinterConfig();
  return !ChoosePrinter(config, Settings.PrinterName, Settings.PrinterIndex).Queue.empty();
}

std::unique_ptr<TPageOutput> OpenPrintJob(const TPrintJobSettings& Settings) {
  // The opened output receives every page once, in order, so only settings accepted by
  // PrintsWhileGenerating fit it.
  assert(PrintsWhileGenerating(Settings));
  TPrinterConfig config = PrinterConfig();
  const TPrinterEntry& printer = ChoosePrinter(config, Settings.PrinterName, Settings.PrinterIndex);
  return std::make_unique<TPrinterOutput>(config, printer, JobOf(Settings));
}

TPrintJobResult PrintPageStoreEx(const TPageStore& Store, const TPrintJobSettings& Settings) {
  TPrinterConfig config = PrinterConfig();
  const TPrinterEntry& printer = ChoosePrinter(config, Settings.PrinterName, Settings.PrinterIndex);
  TPageSelection selection{Settings.FromPage, Settings.ToPage, std::max(1, Settings.Copies), Settings.Collate};
  int from = 0, to = 0;
  // This happens before the output is made, so an empty range never creates a file.
  if (!ResolvePageRange(selection, Store.PageCount(), from, to)) throw EPrinter("There are no pages to print");

  // The output is created before any page is drawn, so a folder that cannot be made or a missing
  // lp fails first. Being local, it is destroyed on any exception, which deletes a spooled file.
  TPrinterOutput output(config, printer, JobOf(Settings));
  TPrintJobResult result;
  result.Printer = printer.Name;
  result.FileName = output.FileName();
  try {
    result.Pages = OutputPages(Store, selection, output);
  } catch (const EPrinter&) {
    throw;
  } catch (const EPageOutput& e) {
    throw EPrinter(e.Message);
  }
  result.JobOutput = output.JobOutput();
  return result;
}

TPageOutputClass PrinterOutput() {
  TPageOutputClass c;
  c.Name = "Printer";
  c.Create = [](const TPageOutputJob& Job) -> std::unique_ptr<TPageOutput> {
    TPrinterConfig config = PrinterConfig();
    // The job names its printer only by name; an empty name gives the first printer.
    return std::make_unique<TPrinterOutput>(config, ChoosePrinter(config, Job.Printer, -1), Job);
  };
  return c;
}

TPrinterSetup PrinterSetupOf(const TPrintJobSettings& Settings) {
  TPrinterSetup s;
  for (const TPrinterEntry& p : PrinterConfig().Printers) s.Printers.push_back(p.Name);
  s.PrinterIndex = Settings.PrinterIndex;
  // A name overrides the index, and a name not in the list gives -1, the default printer.
  if (!Settings.PrinterName.empty()) {
    auto it = std::find(s.Printers.begin(), s.Printers.end(), Settings.PrinterName);
    s.PrinterIndex = it == s.Printers.end() ? -1 : static_cast<int>(it - s.Printers.begin());
  }
  s.Copies = std::max(1, Settings.Copies);
  s.Collate = Settings.Collate;
  s.FromPage = Settings.FromPage;
  s.ToPage = Settings.ToPage;
  return s;
}

void ApplyPrinterSetup(const TPrinterSetup& Setup, TPrintJobSettings& Settings) {
  // A valid index sets both the index and the name. Anything else returns the job to the default
  // printer, with no name.
  if (Setup.PrinterIndex >= 0 && Setup.PrinterIndex < static_cast<int>(Setup.Printers.size())) {
    Settings.PrinterIndex = Setup.PrinterIndex;
    Settings.PrinterName = Setup.Printers[Setup.PrinterIndex];
  } else {
    Settings.PrinterIndex = -1;
    Settings.PrinterName.clear();
  }
  Settings.Copies = std::max(1, Setup.Copies);
  Settings.Collate = Setup.Collate;
  Settings.FromPage = Setup.FromPage;
  Settings.ToPage = Setup.ToPage;
}
