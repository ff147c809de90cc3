#include "platform/com/CallContext.h"

#include <poll.h>

namespace {
thread_local TCallScope* GCurrent = nullptr;
constexpr std::chrono::milliseconds LookInterval{50};
}  // namespace

TCallScope::TCallScope(int ClientFd, const std::atomic<bool>& Stopping)
    : FClientFd(ClientFd), FStopping(Stopping), FNextLook(std::chrono::steady_clock::now()), FOuter(GCurrent) {
  GCurrent = this;
}

TCallScope::~TCallScope() { GCurrent = FOuter; }

bool CurrentCallCancelled() {
  TCallScope* scope = GCurrent;
  if (!scope) return false;
  if (scope->FStopping.load(std::memory_order_relaxed)) return true;
  if (scope->FHungUp || scope->FClientFd < 0) return scope->FHungUp;
  const auto now = std::chrono::steady_clock::now();
  if (now < scope->FNextLook) return false;
  scope->FNextLook = now + LookInterval;
  // A client waits for its answer without sending; a hang-up (or a reset)
  // is the only thing its socket can show meanwhile.
  pollfd p{scope->FClientFd, POLLRDHUP, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) scope->FHungUp = true;
  return scope->FHungUp;
}
