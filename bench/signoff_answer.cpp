// The application server's answers to a sign-off request naming 20,000
// vouchers (the most a request may name) of a demo company on SQLite: the
// list form and the text form, best of the runs.
//
//   signoff_answer [--runs N] [--dump FILE]
//
// --dump writes both answers (the list form entry by entry) to FILE, to
// compare the answers of two builds.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appserver/CompanyData.h"
#include "appserver/DemoData.h"
#include "appserver/SqlBackend.h"
#include "bench/sqlite_shell_timing.h"
#include "platform/rtl/Exceptions.h"

using namespace kwbench;

namespace {

// Writes a variant answer as text lines. A scalar is one line, and a two-dimensional array is one
// line per row with its cells joined by '|'. Any other array is walked element by element,
// recursing, so nested arrays come out flat and in order.
void Dump(std::ofstream& Out, const Variant& V) {
  if (!VarIsArray(V)) {
    Out << VarToStr(V) << '\n';
    return;
  }
  if (VarArrayDimCount(V) == 2) {
    for (int r = VarArrayLowBound(V, 1); r <= VarArrayHighBound(V, 1); ++r)
      for (int c = VarArrayLowBound(V, 2); c <= VarArrayHighBound(V, 2); ++c)
        Out << VarToStr(V.GetElement({r, c})) << (c == VarArrayHighBound(V, 2) ? '\n' : '|');
    return;
  }
  for (int i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i) Dump(Out, V.GetElement({i}));
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string dump;
  for (int i = 1; i < argc; ++i) {
    // Runs below 1 are raised to 1, because the best and median reads further down index the
    // sorted times and need at least one entry.
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc) dump = argv[++i];
    else {
      std::fprintf(stderr, "usage: signoff_answer [--runs N] [--dump FILE]\n");
      return 2;
    }
  }
  // An empty name means the scratch folder could not be made.
  const std::string folder = MakeScratchFolder("signoff_answer");
  if (folder.empty()) return 2;
  int result = 0;
  try {
    TDatabaseConfig config;
    config.DataFolder = folder + "/DATA";
    TDemoOptions demo;
    demo.Vouchers = MaxSignOffForms;
    demo.VoucherType = "A1";
    {
      // The backend lives only in this block, so it is destroyed, with the filled company database
      // left behind, before the session below opens it.
      std::unique_ptr<TSqlBackend> backend = CreateCompanyDatabase(config, demo.CompanyDatabase, true);
      FillDemoCompany(*backend, demo);
    }
    TCompanyData session(config);
    session.Connect(VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO")}));
    // The voucher numbers just made become, in order, the forms the request names, one element to
    // a line.
    const TRowSet numbers = session.Backend().Query("SELECT TC002 FROM ASTTC WHERE TC001 = 'A1' ORDER BY TC002");
    AnsiString request = "<FormSet> ";
    for (int r = 0; r < numbers.RowCount(); ++r)
      request += " <Form wfProgramID=''  wfFormType='A1'  wfSheetNo ='" + VarToStr(numbers.Value(r, 0)) +
                 "'  wfParameter3=''  wfParameter4='' /> \r\n";
    request += "</FormSet> ";

    Variant list;
    AnsiString text;
    std::vector<double> listTimes, textTimes;
    // Each run times the list form and then the text form of the same request; only the answers of
    // the last run are kept for the dump.
    for (int run = 0; run < runs; ++run) {
      TClock::time_point start = TClock::now();
      list = session.SignOffList(request);
      listTimes.push_back(Seconds(start));
      start = TClock::now();
      text = session.SignOffText(request, kDemoProgram);
      textTimes.push_back(Seconds(start));
    }
    // After sorting, front() is the best time and [runs / 2] the median, the upper middle one when
    // runs is even: with 4 runs it is index 2 of 0..3.
    std::sort(listTimes.begin(), listTimes.end());
    std::sort(textTimes.begin(), textTimes.end());
    std::printf("sign-off request of %d vouchers, %d answered, best (median) of %d runs:\n", numbers.RowCount(),
                VarArrayHighBound(list, 1), runs);
    std::printf("  list form  %7.1f ms (%7.1f ms)\n", listTimes.front() * 1000, listTimes[runs / 2] * 1000);
    std::printf("  text form  %7.1f ms (%7.1f ms)\n", textTimes.front() * 1000, textTimes[runs / 2] * 1000);
    if (!dump.empty()) {
      // Binary mode keeps line ends byte for byte, so the dumps of two builds can be compared as
      // files.
      std::ofstream out(dump, std::ios::binary);
      Dump(out, list);
      out << text << '\n';
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "signoff_answer: %s\n", e.Message.c_str());
    result = 2;
  }
  // The scratch folder is removed on success and after a caught failure alike; the error code
  // keeps a failed removal from throwing.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
