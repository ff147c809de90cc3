// A whole voucher run into one searchable PDF, in process: the asset
// voucher layout over a demo installation (SQLite, through the in-process
// application server), the report's statement fetched into the layout
// window, then GenerateToPdf (generation streamed to the vector PDF, the
// pages played onto it on a second thread unless --sync, its streams
// compressed and written on a third; --generate-only makes the pages and
// drops them, to time generation alone; --packet=N reads the rows once,
// forward, in packets of N as the bulk run does, instead of in one packet).
//
//   voucher_pdf [--install=DIR | --vouchers=N] [--where="WHERE ..."]
//               [--out=FILE] [--sync] [--generate-only] [--packet=N]
//               [--repeat=N]
//
// --install uses a kwdemo installation (build/appserver/kwdemo --vouchers N
// DIR); otherwise one of N vouchers (default 10,000) is made in a temporary
// folder first (not timed). Prints, per run, the seconds of fetching and of
// generating and writing, pages a second, PDF bytes a page, and at the end
// the process's peak resident size. Processor seconds (of every thread) are
// given beside the wall times: on a shared machine they are the steadier
// figure.

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "platform/qr/PageStore.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/FormClass.h"
#include "src/format/VRFormatOwner.h"
#include "src/format/ZKPW31FmtF.h"
#include "src/framework/BaseGene.h"
#include "tests/appserver/report_statement.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The option window's side of a run: the connection and the values a run
// hands the layout window.
class TBenchOptions : public TfrmBaseGene, public IVRFormatOwner {
  KW_DECLARE_CLASS(TBenchOptions, TfrmBaseGene)
 public:
  explicit TBenchOptions(TComponent* AOwner) : TfrmBaseGene(AOwner) {
    SetName("frmBenchOptions");
    MainMidas = new TSocketConnection(this);
    MainMidas->SetName("MainMidas");
    MainMidas->SetServerName(::ServerClassName);
    Company.Add("01");
    Company.Add("DEMO");
    SysInfo.Add("Sys060=N");
    SysInfo.Add("Sys174=N");
  }
  TCustomRemoteServer* FormatConnection() override { return MainMidas; }
  Variant FetchServerObject() override { return MainMidas->GetServer(); }
  void EndDesign() override {}
  TVRSendWay SendWay() const override { return {}; }

  TSocketConnection* MainMidas = nullptr;
  TStringList Company;
  TStringList SysInfo;
};

double Seconds(Clock::time_point From) { return std::chrono::duration<double>(Clock::now() - From).count(); }

// Processor seconds of the whole process (every thread).
double ProcessSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec + (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// Resident size now, from /proc/self/statm.
long ResidentMB() {
  long Pages = 0, Resident = 0;
  if (std::FILE* F = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
    std::fclose(F);
  }
  return Resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

long PeakResidentKB() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;
}

const char* Option(int argc, char** argv, const char* Name) {
  const size_t Length = std::strlen(Name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], Name, Length) == 0 && argv[i][Length] == '=') return argv[i] + Length + 1;
  return nullptr;
}

bool Flag(int argc, char** argv, const char* Name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], Name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string Install = Option(argc, argv, "--install") ? Option(argc, argv, "--install") : "";
  fs::path Made;
  if (Install.empty()) {
    TDemoOptions Demo;
    Demo.Vouchers = Option(argc, argv, "--vouchers") ? std::atoi(Option(argc, argv, "--vouchers")) : 10000;
    Made = fs::temp_directory_path() / ("voucher_pdf_" + std::to_string(getpid()));
    const TDemoInstallation Installation = CreateDemoInstallation(Made.string() + "/", Demo);
    Install = Installation.Folder;
    std::printf("demo installation: %d vouchers, %d detail lines\n", Installation.Summary.Vouchers,
                Installation.Summary.DetailRows);
  }
  const std::string Where = Option(argc, argv, "--where") ? Option(argc, argv, "--where") : "WHERE (1=1) ";
  const fs::path Out = Option(argc, argv, "--out") ? fs::path(Option(argc, argv, "--out"))
                                                   : fs::temp_directory_path() / ("voucher_pdf_" + std::to_string(getpid()) + ".pdf");
  const int Repeat = Option(argc, argv, "--repeat") ? std::max(1, std::atoi(Option(argc, argv, "--repeat"))) : 1;
  const int Packet = Option(argc, argv, "--packet") ? std::atoi(Option(argc, argv, "--packet")) : 0;
  setenv("KWE_REGISTRY", (fs::path(Install) / "registry.ini").c_str(), 1);
  RegisterServerObject();

  std::unique_ptr<TBenchOptions> Options(CreateForm<TBenchOptions>(nullptr));
  Options->MainMidas->SetAddress("127.0.0.1");
  Options->MainMidas->SetAppServer(CreateOleObject(ServerClassName));
  Variant Login =
      VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO"), Variant("ASTTC")});
  OleCall(Options->MainMidas->AppServer(), "Connect", {ByRef(Login)});

  for (int Run = 1; Run <= Repeat; ++Run) {
    std::unique_ptr<TfrmZKPW31Fmt> Format(CreateForm<TfrmZKPW31Fmt>(Options.get()));
    Format->ProgramCode = kDemoProgram;
    Format->CompanyCode = "01";
    Format->CompanyDbName = "DEMO";
    Format->UserCode = kDemoAdmin;
    Format->DateSeparator = "/";
    Format->SysParams = &Options->SysInfo;
    Format->CompanyInfo = &Options->Company;
    Format->BindData();
    if (Packet > 0) {
      Format->ClientDataSet1->SetPacketRecords(Packet);
      Format->ForwardOnlyRows = true;
    }
    const auto Start = Clock::now();
    const double StartCpu = ProcessSeconds();
    if (Format->OpenData(kwtest::ReportStatement(Where)) != 1) {
      std::fprintf(stderr, "voucher_pdf: no rows (%s)\n", Format->OpenError.c_str());
      return 1;
    }
    const double Fetched = Seconds(Start);
    const double FetchedCpu = ProcessSeconds() - StartCpu;
    const long FetchedMB = ResidentMB();
    const auto Writing = Clock::now();
    const double WritingCpu = ProcessSeconds();
    if (Flag(argc, argv, "--generate-only")) {
      // The pages made and dropped: what generation alone costs.
      TPageStore& Store = Format->QuickRep1->QRPrinter()->PageStore();
      Store.SetPageSink([](std::unique_ptr<TPageMetafile>, int) {});
      Format->QuickRep1->Prepare();
      std::printf("run %d: %d pages generated in %.3f s (cpu %.3f) after fetching in %.3f s (cpu %.3f)\n", Run,
                  Store.PageCount(), Seconds(Writing), ProcessSeconds() - WritingCpu, Fetched, FetchedCpu);
      Store.SetPageSink({});
      Store.Clear();
      continue;
    }
    TPdfRunOptions Pdf;
    Pdf.BackgroundWriter = !Flag(argc, argv, "--sync");
    const TPdfRunResult Result = Format->GenerateToPdf(Out.string(), Pdf);
    const double Written = Seconds(Writing);
    const double WrittenCpu = ProcessSeconds() - WritingCpu;
    std::printf("run %d: %d vouchers, %d pages; fetch %.3f s (cpu %.3f), generate and write %.3f s (cpu %.3f), "
                "total %.3f s; %.0f pages/s; %.0f bytes a page (%s; %s)\n",
                Run, Result.Vouchers, Result.Pages, Fetched, FetchedCpu, Written, WrittenCpu, Fetched + Written,
                Result.Pages / Written,
                static_cast<double>(Result.Bytes) / std::max(1, Result.Pages),
                Pdf.BackgroundWriter ? "background writer" : "pages played on the generating thread",
                Packet > 0 ? ("rows read forward in packets of " + std::to_string(Packet)).c_str()
                           : "rows in one packet");
    std::printf("  resident: %ld MB after fetching, %ld MB after writing, peak so far %ld MB\n", FetchedMB,
                ResidentMB(), PeakResidentKB() / 1024);
  }
  std::printf("peak resident size: %ld MB\n", PeakResidentKB() / 1024);
  if (!Option(argc, argv, "--out")) fs::remove(Out);
  if (!Made.empty()) fs::remove_all(Made);
  return 0;
}
