#pragma once
// What kwhost adds around the bulk export (`kwhost export --pdf FILE`):
// cancelling on SIGINT and SIGTERM, and the summary line of a finished run.
// The run itself is carried out inside the plug-in (src/boundary/UserRun.h,
// action "bulk").

#include <atomic>
#include <csignal>
#include <string>

#include "src/boundary/UserRun.h"

// While it lives, the first SIGINT or SIGTERM sets Flag() instead of ending
// the process (the run reads it between pages and stops); a second one of
// the same kind ends the process as usual. The previous handlers come back
// when it goes. One at a time.
class TCancelOnSignals {
 public:
  TCancelOnSignals();
  ~TCancelOnSignals();
  TCancelOnSignals(const TCancelOnSignals&) = delete;
  TCancelOnSignals& operator=(const TCancelOnSignals&) = delete;

  const std::atomic<bool>* Flag() const;

 private:
  struct sigaction FPreviousInt {};
  struct sigaction FPreviousTerm {};
};

// "done: V vouchers, P pages, S seconds, B bytes in FILE" (seconds to the
// hundredth).
std::string BulkSummary(const TUserRunResult& Result, double Seconds, const std::string& File);
