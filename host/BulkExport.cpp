#include "host/BulkExport.h"

#include <cassert>
#include <cstdio>

namespace {

volatile std::sig_atomic_t CancelRequested = 0;
bool Installed = false;

extern "C" void RequestCancel(int) { CancelRequested = 1; }

std::string Counted(long long Count, const char* One, const char* Many) {
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

}  // namespace

TCancelOnSignals::TCancelOnSignals() {
  assert(!Installed && "one cancel scope at a time");
  Installed = true;
  CancelRequested = 0;
  struct sigaction Action {};
  Action.sa_handler = RequestCancel;
  sigemptyset(&Action.sa_mask);
  // The handler is taken down by the first signal: asking twice ends the run
  // at once.
  Action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &Action, &FPreviousInt);
  sigaction(SIGTERM, &Action, &FPreviousTerm);
}

TCancelOnSignals::~TCancelOnSignals() {
  sigaction(SIGINT, &FPreviousInt, nullptr);
  sigaction(SIGTERM, &FPreviousTerm, nullptr);
  Installed = false;
}

const volatile std::sig_atomic_t* TCancelOnSignals::Flag() const { return &CancelRequested; }

std::string BulkSummary(const TUserRunResult& Result, double Seconds, const std::string& File) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", Seconds);
  return "done: " + Counted(Result.Vouchers, "voucher", "vouchers") + ", " + Counted(Result.Pages, "page", "pages") +
         ", " + seconds + " seconds, " + Counted(Result.Bytes, "byte", "bytes") + " in " + File;
}
