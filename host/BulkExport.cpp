/*
 * Lets a bulk run be cancelled by signal and formats its summary line. A TCancelOnSignals scope
 * swaps in a SIGINT/SIGTERM handler that only sets a shared atomic flag, and it restores the
 * earlier handlers when it ends. Flag() hands that flag's address to the run. The Installed marker
 * allows one scope at a time.
 */
#include "host/BulkExport.h"

#include <cassert>
#include <cstdio>

namespace {

// Set from the signal handler: it must not take a lock.
std::atomic<bool> CancelRequested{false};
// The handler's store must not block, so the flag has to be lock-free on every build.
static_assert(std::atomic<bool>::is_always_lock_free);
bool Installed = false;

extern "C" void RequestCancel(int) { CancelRequested.store(true); }

// Chooses the word by count: Counted(1, "page", "pages") gives "1 page" and Counted(0, ...) gives
// "0 pages".
std::string Counted(long long Count, const char* One, const char* Many) {
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

}  // namespace

TCancelOnSignals::TCancelOnSignals() {
  assert(!Installed && "one cancel scope at a time");
  Installed = true;
  // Clears the flag, so a cancel from an earlier scope cannot stop this run.
  CancelRequested.store(false);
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

const std::atomic<bool>* TCancelOnSignals::Flag() const { return &CancelRequested; }

std::string BulkSummary(const TUserRunResult& Result, double Seconds, const std::string& File) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", Seconds);
  return "done: " + Counted(Result.Vouchers, "voucher", "vouchers") + ", " + Counted(Result.Pages, "page", "pages") +
         ", " + seconds + " seconds, " + Counted(Result.Bytes, "byte", "bytes") + " in " + File;
}
