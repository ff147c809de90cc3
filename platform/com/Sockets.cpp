/*
 * Implements the POSIX TCP layer of the automation protocol. ConnectTcp resolves a host and tries
 * each address in turn with a non-blocking connect bounded by poll, then puts the socket back into
 * blocking mode. ListenTcp and AcceptTcp set up the server side. Every time limit goes through
 * WaitSocket, which SendAll and ReceiveSome call before or instead of blocking, so no send or
 * receive waits past its limit. Failures surface as ESocketConnectionError, or as
 * ESocketClosedError when a send finds the peer gone.
 */
#include "platform/com/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/Format.h"

namespace {

AnsiString ErrorText(int Code) { return std::strerror(Code); }

// TCP_NODELAY sends each small request or reply at once instead of holding it back to join later
// bytes; the results of both setsockopt calls are not checked.
void SetNoDelay(int Fd) {
  int on = 1;
  setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // A peer host that vanishes without closing is noticed eventually even
  // when no call is running.
  setsockopt(Fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

// When the flags cannot be read, nothing changes; otherwise only O_NONBLOCK is toggled and the
// other flags are kept.
void SetBlocking(int Fd, bool Blocking) {
  int flags = fcntl(Fd, F_GETFL, 0);
  if (flags < 0) return;
  fcntl(Fd, F_SETFL, Blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// Connects one resolved address; 0 on success, else the error number.
int TryConnect(const addrinfo& Address, int TimeoutMs, TSocketHandle& Out) {
  // The socket stays in this local handle until the connect succeeds, so every early return closes
  // it; SOCK_CLOEXEC keeps it out of programs started by exec.
  TSocketHandle s(socket(Address.ai_family, Address.ai_socktype | SOCK_CLOEXEC, Address.ai_protocol));
  if (!s.Valid()) return errno;
  // Non-blocking so that connect returns at once with EINPROGRESS and the wait below can be
  // bounded.
  SetBlocking(s.Fd(), false);
  if (connect(s.Fd(), Address.ai_addr, Address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    // Writable means the handshake ended, well or badly; SO_ERROR then tells which. A Failed wait
    // also falls through to that check.
    TWaitResult w = WaitSocket(s.Fd(), true, TimeoutMs);
    if (w == TWaitResult::TimedOut) return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(s.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  // Blocking again for the life of the connection; SendAll and ReceiveSome bound their own waits.
  SetBlocking(s.Fd(), true);
  SetNoDelay(s.Fd());
  Out = std::move(s);
  return 0;
}

}  // namespace

// The descriptor held so far is closed before Other's is taken, and Other is left at -1 so its
// destructor closes nothing.
TSocketHandle& TSocketHandle::operator=(TSocketHandle&& Other) noexcept {
  if (this != &Other) {
    Close();
    FFd = std::exchange(Other.FFd, -1);
  }
  return *this;
}

void TSocketHandle::Close() {
  // exchange sets FFd to -1 before close runs, so a second Close or the destructor does nothing.
  if (FFd >= 0) ::close(std::exchange(FFd, -1));
}

void TSocketHandle::Shutdown() {
  if (FFd >= 0) ::shutdown(FFd, SHUT_RDWR);
}

// A negative TimeoutMs becomes poll's -1 (no limit), and 0 checks once without waiting. After
// EINTR the full timeout starts again, so signals can stretch the total wait.
TWaitResult WaitSocket(int Fd, bool ForWrite, int TimeoutMs) {
  pollfd p{Fd, static_cast<short>(ForWrite ? POLLOUT : POLLIN), 0};
  for (;;) {
    int n = poll(&p, 1, TimeoutMs < 0 ? -1 : TimeoutMs);
    if (n > 0) return TWaitResult::Ready;  // errors and hang-ups show on the next call
    if (n == 0) return TWaitResult::TimedOut;
    if (errno != EINTR) return TWaitResult::Failed;
  }
}

// Ports outside 1..65535 raise before resolving. AF_UNSPEC yields IPv4 and IPv6 addresses, tried
// in the order returned until one connects; the message carries the error of the last address
// tried, or ECONNREFUSED when none was returned.
TSocketHandle ConnectTcp(const AnsiString& Host, int Port, int TimeoutMs) {
  const AnsiString where = Format("%s:%d", {Host, Port});
  if (Port <= 0 || Port > 65535)
    throw ESocketConnectionError(Format("Cannot connect to %s: invalid port", {where}));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const AnsiString service = std::to_string(Port);
  // An empty host means the local IPv4 loopback address, with the port as the service string (211
  // becomes "211").
  int rc = getaddrinfo(Host.empty() ? "127.0.0.1" : Host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0)
    throw ESocketConnectionError(Format("Cannot connect to %s: %s", {where, AnsiString(gai_strerror(rc))}));
  int lastError = ECONNREFUSED;
  TSocketHandle result;
  // result is assigned only by a successful attempt, so after the loop it is valid exactly when
  // some address connected.
  for (addrinfo* a = found; a; a = a->ai_next) {
    lastError = TryConnect(*a, TimeoutMs, result);
    if (lastError == 0) break;
  }
  freeaddrinfo(found);
  if (!result.Valid())
    throw ESocketConnectionError(Format("Cannot connect to %s: %s", {where, ErrorText(lastError)}));
  return result;
}

// AI_PASSIVE with no address gives wildcard addresses (all interfaces). The loop keeps the first
// address that binds and listens and stops there; SO_REUSEADDR lets a restarted server take a port
// still in TIME_WAIT.
TSocketHandle ListenTcp(const AnsiString& Address, int Port, int& BoundPort) {
  const AnsiString where = Format("%s:%d", {Address.empty() ? AnsiString("*") : Address, Port});
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const AnsiString service = std::to_string(Port);
  int rc = getaddrinfo(Address.empty() ? nullptr : Address.c_str(), service.c_str(), &hints, &found);
  if (rc != 0)
    throw ESocketConnectionError(Format("Cannot listen on %s: %s", {where, AnsiString(gai_strerror(rc))}));
  int lastError = EADDRNOTAVAIL;
  TSocketHandle s;
  for (addrinfo* a = found; a && !s.Valid(); a = a->ai_next) {
    TSocketHandle candidate(socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
    if (!candidate.Valid()) {
      lastError = errno;
      continue;
    }
    int on = 1;
    setsockopt(candidate.Fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(candidate.Fd(), a->ai_addr, a->ai_addrlen) != 0 || listen(candidate.Fd(), 64) != 0) {
      lastError = errno;
      continue;
    }
    s = std::move(candidate);
  }
  freeaddrinfo(found);
  if (!s.Valid())
    throw ESocketConnectionError(Format("Cannot listen on %s: %s", {where, ErrorText(lastError)}));
  // With port 0 the system picked the port, so it is read back here; the family decides which
  // structure's port field, in network byte order, is read.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(s.Fd(), reinterpret_cast<sockaddr*>(&bound), &length);
  BoundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                          : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
  return s;
}

// Retries only when a signal interrupted accept; any other failure gives an invalid handle.
// Accepted sockets get the same TCP options as client sockets.
TSocketHandle AcceptTcp(const TSocketHandle& Listener) {
  int fd;
  do {
    fd = accept4(Listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return TSocketHandle();
  SetNoDelay(fd);
  return TSocketHandle(fd);
}

// The text buffer starts empty and *Port at 0, so a failed getpeername or a family other than IPv4
// and IPv6 gives an empty address and port 0.
AnsiString PeerAddress(int Fd, int* Port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char text[INET6_ADDRSTRLEN] = "";
  if (Port) *Port = 0;
  if (getpeername(Fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return AnsiString();
  if (address.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    if (Port) *Port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    if (Port) *Port = ntohs(v6->sin6_port);
  }
  return AnsiString(text);
}

bool IsLoopbackSocket(int Fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  if (address.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr) >> 24) == 127;
  if (address.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
  }
  return false;
}

// Both buffers go out in one sendmsg, so a header and its body need not be joined first.
// MSG_DONTWAIT turns a full send buffer into EAGAIN, at which point WaitSocket applies the limit,
// fresh after each bit of progress. MSG_NOSIGNAL gives EPIPE instead of a SIGPIPE that would end
// the process.
void SendAll(int Fd, const void* First, size_t FirstSize, const void* Second, size_t SecondSize,
             int TimeoutMs) {
  iovec parts[2] = {{const_cast<void*>(First), FirstSize}, {const_cast<void*>(Second), SecondSize}};
  int index = 0;
  while (index < 2) {
    // Skipping empty parts means a call with nothing to send makes no system call.
    if (parts[index].iov_len == 0) {
      ++index;
      continue;
    }
    msghdr msg{};
    msg.msg_iov = parts + index;
    msg.msg_iovlen = 2 - index;
    ssize_t sent = sendmsg(Fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        TWaitResult w = WaitSocket(Fd, true, TimeoutMs);
        if (w == TWaitResult::TimedOut)
          throw ESocketConnectionError("Timed out sending to the other side of the connection");
        if (w == TWaitResult::Failed) throw ESocketConnectionError("Connection failed: " + ErrorText(errno));
        continue;
      }
      if (errno == EPIPE || errno == ECONNRESET)
        throw ESocketClosedError("Connection closed by the other side");
      throw ESocketConnectionError("Connection failed: " + ErrorText(errno));
    }
    // Drops the parts sent in full, then trims the partly sent one. Example: sizes 8 and 100 with
    // 20 sent drop the first part, leave 12, and the second part resumes 12 bytes in with 88 to
    // go.
    size_t left = static_cast<size_t>(sent);
    while (index < 2 && left >= parts[index].iov_len) {
      left -= parts[index].iov_len;
      parts[index].iov_len = 0;
      ++index;
    }
    if (index < 2) {
      parts[index].iov_base = static_cast<char*>(parts[index].iov_base) + left;
      parts[index].iov_len -= left;
    }
  }
}

// With TimeoutMs >= 0 the wait comes first, so the blocking recv runs only once data or a close is
// pending; 0 raises at once unless data is already there. With a negative limit recv itself
// blocks.
size_t ReceiveSome(int Fd, void* Buffer, size_t Size, int TimeoutMs, const char* TimeoutMessage) {
  for (;;) {
    if (TimeoutMs >= 0) {
      TWaitResult w = WaitSocket(Fd, false, TimeoutMs);
      if (w == TWaitResult::TimedOut) throw ESocketConnectionError(TimeoutMessage);
      if (w == TWaitResult::Failed) throw ESocketConnectionError("Connection failed: " + ErrorText(errno));
    }
    ssize_t got = recv(Fd, Buffer, Size, 0);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    if (errno == ECONNRESET) return 0;  // the peer went away: the same as a close
    throw ESocketConnectionError("Connection failed: " + ErrorText(errno));
  }
}
