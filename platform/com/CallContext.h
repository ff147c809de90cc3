#pragma once
// What a served call may ask about itself while it runs: whether it is still
// wanted. A server sets the scope around each call it dispatches; long work
// (a database statement) asks CurrentCallCancelled now and then and stops
// when the client has hung up or the server is stopping.

#include <atomic>
#include <chrono>

class TCallScope {
 public:
  // ClientFd: the connection the call came on (-1: none); Stopping: turns
  // true when the server stops.
  TCallScope(int ClientFd, const std::atomic<bool>& Stopping);
  ~TCallScope();
  TCallScope(const TCallScope&) = delete;
  TCallScope& operator=(const TCallScope&) = delete;

 private:
  friend bool CurrentCallCancelled();
  int FClientFd;
  const std::atomic<bool>& FStopping;
  bool FHungUp = false;
  std::chrono::steady_clock::time_point FNextLook;
  TCallScope* FOuter;
};

// True when the call on this thread should stop: the server is stopping or
// the client closed its connection. Cheap enough to ask often: the socket is
// looked at no more than every 50 ms. False outside a served call.
bool CurrentCallCancelled();
