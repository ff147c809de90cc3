/*
 * Serves automation objects over TCP. TAutoServer listens on one address; an accept thread takes
 * connections, applies the total and per-address limits and starts one thread per connection. Each
 * connection thread reads framed requests and runs the kw_auth handshake when a secret is set. It
 * passes other requests to a TAutoDispatcher of its own, which creates served classes, numbers the
 * objects it hands out and calls their methods. FLock guards the class table and the connection
 * list. Stop wakes the accept thread through a pipe and shuts every socket down to end the
 * connection threads.
 */
#include "platform/com/AutoServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/com/Authentication.h"
#include "platform/com/CallContext.h"
#include "platform/com/Protocol.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Format.h"

using namespace kw_protocol;

// ---- TAutoDispatcher ------------------------------------------------------------

TAutoDispatcher::TAutoDispatcher(TCreator Creator)
    : FCreator(std::move(Creator)), FMaxRequestElements(DefaultMaxRequestElements) {}

// FIds holds no references, so clearing it first leaves only FObjects to release, from the highest
// number down.
TAutoDispatcher::~TAutoDispatcher() {
  // Release in creation order's reverse, like a client dropping its objects.
  FIds.clear();
  while (!FObjects.empty()) FObjects.erase(std::prev(FObjects.end()));
}

uint32_t TAutoDispatcher::ExportObject(IDispatch* Obj) {
  auto it = FIds.find(Obj);
  uint32_t id;
  if (it != FIds.end()) {
    id = it->second;
  } else {
    // An object exported again gets its old number and one more export. It is dropped only when
    // every export has been released.
    id = FNextId++;
    // 0 is the nil reference and the highest number marks a value.
    if (id == 0 || id == UINT32_MAX) {
      FNextId = 1;
      id = FNextId++;
    }
    FObjects[id].Object = DispatchPtr(Obj);
    FIds[Obj] = id;
  }
  ++FObjects[id].Exports;
  return id;
}

Variant TAutoDispatcher::ImportObject(uint32_t Id) { return Variant(Lookup(Id)); }

IDispatch* TAutoDispatcher::Lookup(uint32_t Id) const {
  auto it = FObjects.find(Id);
  // A number that was never exported or is already released is a marshalling error, answered to
  // the client.
  if (it == FObjects.end()) throw EMarshalError(Format("Unknown object number %u", {Id}));
  return it->second.Object.Get();
}

TByteBuffer TAutoDispatcher::Handle(std::string_view Request) {
  try {
    TRequest q = DecodeRequest(Request, this, FMaxRequestElements);
    switch (q.Kind) {
      case mkCreateObject: {
        Variant obj = FCreator(q.ClassName);
        // A creator that returns no object counts as an unknown class.
        if (!VarIsDispatch(obj)) throw EOleSysError("Invalid class string", CO_E_CLASSSTRING_HR);
        return EncodeResult(obj, {}, {}, this);
      }
      case mkRelease: {
        auto it = FObjects.find(q.ObjectId);
        // An unknown number is ignored, and the object goes only when its last export is released.
        if (it != FObjects.end() && --it->second.Exports == 0) {
          FIds.erase(it->second.Object.Get());
          // The reference is moved out first, so the object is released only after the tables no
          // longer name it.
          DispatchPtr dropped = std::move(it->second.Object);
          FObjects.erase(it);
        }
        // An empty reply: Serve sends nothing back for a release.
        return {};
      }
      case mkInvoke: {
        DispatchPtr target(Lookup(q.ObjectId));
        Variant result = target->Invoke(q.Name, q.InvokeKind, q.Args);
        // An object that shrank the argument list cannot give the caller's
        // positions back.
        if (q.Args.size() != q.ByRef.size()) q.ByRef.assign(q.Args.size(), false);
        return EncodeResult(result, q.Args, q.ByRef, this);
      }
      default:
        throw EMarshalError("Unknown request");
    }
  } catch (...) {
    // Any failure, including one raised by the object itself, becomes an error reply instead of
    // leaving Handle.
    return EncodeCurrentError();
  }
}

// ---- TAutoServer ------------------------------------------------------------------

TAutoServer::TAutoServer()
    : FMaxRequestSize(DefaultMaxRequestSize), FMaxRequestElements(DefaultMaxRequestElements) {}

TAutoServer::~TAutoServer() { Stop(); }

void TAutoServer::AddClass(const AnsiString& ClassName) {
  std::lock_guard guard(FLock);
  // A null factory means the class is created through CreateOleObject. Names are stored in upper
  // case, so lookups ignore case.
  FClasses[UpperCase(ClassName)] = nullptr;
}

void TAutoServer::AddClass(const AnsiString& ClassName, TOleFactory Factory) {
  std::lock_guard guard(FLock);
  FClasses[UpperCase(ClassName)] = std::move(Factory);
}

Variant TAutoServer::CreateServed(const AnsiString& ClassName) {
  TOleFactory factory;
  {
    std::lock_guard guard(FLock);
    auto it = FClasses.find(UpperCase(ClassName));
    if (it == FClasses.end()) throw EOleSysError("Invalid class string", CO_E_CLASSSTRING_HR);
    // The factory is copied and called outside the lock, so creating an object does not hold
    // FLock.
    factory = it->second;
  }
  if (!factory) return CreateOleObject(ClassName);
  DispatchPtr created = DispatchPtr::Attach(factory());
  if (!created) throw EOleSysError("Invalid class string", CO_E_CLASSSTRING_HR);
  return Variant(created);
}

void TAutoServer::Log(const AnsiString& Line) {
  if (FLog) FLog(Line);
}

void TAutoServer::Start(const AnsiString& Address, int Port) {
  if (FActive) throw ESocketConnectionError("The server is already listening");
  FListener = ListenTcp(Address, Port, FPort);
  // A listener reachable from beyond this machine must have a secret.
  if (FSecret.empty() && !IsLoopbackSocket(FListener.Fd())) {
    FListener.Close();
    throw ESocketConnectionError("Refusing to listen on " + (Address.empty() ? AnsiString("every address") : Address) +
                                 " without a shared secret: clients of other machines must authenticate");
  }
  // The pipe wakes the accept thread's poll when Stop is called.
  if (pipe2(FWakePipe, O_CLOEXEC) != 0) {
    FListener.Close();
    throw ESocketConnectionError("Cannot start the server: no pipe");
  }
  FStopping = false;
  FActive = true;
  FAcceptThread = std::thread([this] { AcceptLoop(); });
}

void TAutoServer::Stop() {
  if (!FActive) return;
  // The flag and the byte in the pipe together end the accept loop, whether it is polling or about
  // to poll.
  FStopping = true;
  char wake = 1;
  (void)!write(FWakePipe[1], &wake, 1);
  if (FAcceptThread.joinable()) FAcceptThread.join();
  // The accept thread has ended, so no connection is added after this point.
  FListener.Close();
  {
    std::lock_guard guard(FLock);
    // Shutting a socket down ends its thread's blocked read.
    for (auto& c : FConnections) c->Socket.Shutdown();
  }
  // The threads end on their own once their sockets are shut down.
  for (;;) {
    // Each connection is taken off the list under the lock but joined outside it, because Serve
    // takes FLock as its last step.
    std::unique_ptr<TConnection> c;
    {
      std::lock_guard guard(FLock);
      if (FConnections.empty()) break;
      c = std::move(FConnections.front());
      FConnections.pop_front();
    }
    if (c->Thread.joinable()) c->Thread.join();
  }
  ::close(FWakePipe[0]);
  ::close(FWakePipe[1]);
  FWakePipe[0] = FWakePipe[1] = -1;
  FActive = false;
}

int TAutoServer::ConnectionCount() const {
  std::lock_guard guard(FLock);
  int n = 0;
  // Finished connections that are still listed until reaped do not count.
  for (auto& c : FConnections) n += c->Done ? 0 : 1;
  return n;
}

// Joins the threads that have set Done. It runs on each accept, so ended connections do not pile
// up until Stop.
void TAutoServer::ReapFinished() {
  std::list<std::unique_ptr<TConnection>> finished;
  {
    std::lock_guard guard(FLock);
    for (auto it = FConnections.begin(); it != FConnections.end();) {
      if ((*it)->Done) {
        finished.push_back(std::move(*it));
        it = FConnections.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : finished)
    if (c->Thread.joinable()) c->Thread.join();
}

void TAutoServer::AcceptLoop() {
  while (!FStopping) {
    pollfd p[2] = {{FListener.Fd(), POLLIN, 0}, {FWakePipe[0], POLLIN, 0}};
    // Waits without a timeout; only a new connection, the wake pipe or an error ends the wait.
    int n = poll(p, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log("Server stopped: poll failed");
      return;
    }
    if (FStopping || (p[1].revents & POLLIN)) return;
    if (!(p[0].revents & POLLIN)) continue;
    TSocketHandle socket = AcceptTcp(FListener);
    if (!socket.Valid()) continue;
    ReapFinished();
    int peerPort = 0;
    const AnsiString address = PeerAddress(socket.Fd(), &peerPort);
    const AnsiString peer = Format(address.find(':') == AnsiString::npos ? "%s:%d" : "[%s]:%d", {address, peerPort});
    const char* refusal = nullptr;
    if (ConnectionCount() >= FMaxConnections)
      refusal = "Too many connections";
    else if (FMaxPerAddress > 0 && ConnectionsFrom(address) >= FMaxPerAddress)
      refusal = "Too many connections from this address";
    if (refusal) {
      Log("Client " + peer + " refused: " + refusal);
      // The refusal is sent with a one-second limit, and any failure to send it is ignored.
      try {
        WriteFrame(socket.Fd(), EncodeError(ecProtocol, E_FAIL_HR, refusal, "TAutoServer"), 1000);
      } catch (const Exception&) {
      }
      continue;
    }
    Log("Client " + peer + " connected");
    auto connection = std::make_unique<TConnection>();
    connection->Socket = std::move(socket);
    connection->Address = address;
    connection->Peer = peer;
    // The pointer stays valid while the list owns the connection, which lasts until it is reaped
    // or Stop joins its thread.
    TConnection* c = connection.get();
    {
      std::lock_guard guard(FLock);
      FConnections.push_back(std::move(connection));
    }
    // The thread starts only after the connection is listed. Stop joins the accept thread before
    // it touches the list, so it sees every connection.
    c->Thread = std::thread([this, c] { Serve(*c); });
  }
}

int TAutoServer::ConnectionsFrom(const AnsiString& Address) const {
  std::lock_guard guard(FLock);
  int n = 0;
  for (auto& c : FConnections) n += !c->Done && c->Address == Address ? 1 : 0;
  return n;
}

namespace {

// The message of an error reply, for the log.
AnsiString ErrorMessage(std::string_view Reply) {
  try {
    TWireReader r(Reply);
    // Skips the reply's kind, its error class and a 32-bit code to reach the message.
    r.U8();
    r.U8();
    r.I32();
    return AnsiString(r.Str());
  } catch (const EMarshalError&) {
    return "(unreadable)";
  }
}

}  // namespace

bool TAutoServer::Authenticate(TConnection& Connection, std::string_view Request, TByteBuffer& Reply,
                               std::string& ClientNonce, std::string& ServerNonce, bool& Authenticated) {
  auto refuse = [&](const AnsiString& Why) {
    Reply = EncodeError(ecProtocol, E_FAIL_HR, Why, "TAutoServer");
    Log("Client " + Connection.Peer + " refused: " + Why);
    return false;
  };
  const uint8_t kind = static_cast<uint8_t>(Request[0]);
  // Without a secret, the handshake is answered with an error but the connection is kept.
  if (FSecret.empty()) {
    // Nothing to prove here; the client learns this server cannot prove
    // itself either.
    Reply = EncodeError(ecProtocol, E_FAIL_HR, "This server does not use authentication", "TAutoServer");
    return true;
  }
  if (kind == mkChallenge) {
    // A challenge is one kind byte followed by exactly NonceSize nonce bytes.
    if (Request.size() != 1 + kw_auth::NonceSize) return refuse("Malformed authentication challenge");
    ClientNonce = std::string(Request.substr(1));
    ServerNonce = kw_auth::NewNonce();
    TWireWriter w;
    w.U8(mkChallenged);
    w.Raw(ServerNonce.data(), ServerNonce.size());
    // The server proves itself first, over the client nonce then the server nonce, and the client
    // checks this proof before sending its own.
    std::string proof = kw_auth::Proof(FSecret, "server", ClientNonce, ServerNonce);
    w.Raw(proof.data(), proof.size());
    Reply = std::move(w.Buffer());
    return true;
  }
  // A proof needs a pending challenge on this connection.
  if (ServerNonce.empty()) return refuse("Authentication must start with a challenge");
  // The client's proof puts the server nonce first, as its partner's.
  const std::string expected = kw_auth::Proof(FSecret, "client", ServerNonce, ClientNonce);
  ServerNonce.clear();  // a nonce is good for one proof
  // A wrong proof closes the connection, and Authenticated keeps its earlier value.
  if (!kw_auth::SameProof(Request.substr(1), expected)) return refuse("Authentication failed");
  Authenticated = true;
  Log("Client " + Connection.Peer + " authenticated");
  Reply = EncodeResult(Variant(), {}, {}, nullptr);
  return true;
}

void TAutoServer::Serve(TConnection& Connection) {
  const int fd = Connection.Socket.Fd();
  AnsiString ending = "disconnected";
  {
    // Each connection has one dispatcher, so object numbers are private to the connection, and its
    // objects go when the connection ends.
    TAutoDispatcher dispatcher([this](const AnsiString& Name) { return CreateServed(Name); });
    dispatcher.SetMaxRequestElements(FMaxRequestElements);
    bool authenticated = FSecret.empty(), first = true;
    std::string clientNonce, serverNonce;
    TByteBuffer request;
    while (!FStopping) {
      const int idle = first ? FFirstRequestTimeoutMs : FIdleTimeoutMs;
      try {
        if (!ReadFrame(fd, request, FMaxRequestSize, idle > 0 ? idle : -1, FFrameTimeoutMs,
                       first ? "no request in time" : "idle for too long"))
          break;
      } catch (const EProtocolError& e) {
        // The stream cannot be trusted past a bad frame: answer and hang up.
        ending = "dropped: " + e.Message;
        try {
          WriteFrame(fd, EncodeError(ecProtocol, E_FAIL_HR, e.Message, e.ClassName()), 1000);
        } catch (const Exception&) {
        }
        break;
      } catch (const Exception& e) {
        ending = "dropped: " + e.Message;
        break;
      }
      first = false;
      TByteBuffer reply;
      bool keep = true;
      // An empty frame gets kind 0 and goes on to the authentication check or the dispatcher.
      const uint8_t kind = request.Empty() ? 0 : static_cast<uint8_t>(request[0]);
      if (kind == mkChallenge || kind == mkProve) {
        keep = Authenticate(Connection, request.View(), reply, clientNonce, serverNonce, authenticated);
      } else if (!authenticated) {
        // Any other request before a successful proof closes the connection after this reply.
        reply = EncodeError(ecProtocol, E_FAIL_HR, "Authentication required", "TAutoServer");
        Log("Client " + Connection.Peer + " refused: authentication required");
        keep = false;
      } else {
        TCallScope call(fd, FStopping);
        reply = dispatcher.Handle(request);
        // Error replies are logged: a protocol error as a refused request, any other as an error.
        if (!reply.Empty() && static_cast<uint8_t>(reply[0]) == mkError)
          Log("Client " + Connection.Peer + (static_cast<uint8_t>(reply[1]) == ecProtocol ? " request refused: " : " error: ") +
              ErrorMessage(reply.View()));
      }
      // Nothing is written for a release.
      if (reply.Empty()) continue;
      try {
        WriteFrame(fd, reply, FFrameTimeoutMs);
      } catch (const Exception& e) {
        ending = "dropped: " + e.Message;
        break;
      }
      // A refused client is disconnected only after its error reply has been sent.
      if (!keep) {
        ending = "disconnected by the server";
        break;
      }
    }
    if (FStopping) ending = "disconnected: the server is stopping";
    // The dispatcher releases the client's objects here, on this thread.
  }
  Log("Client " + Connection.Peer + " " + ending);
  // Done is set under the lock, with the socket already closed, so the counts and ReapFinished see
  // a finished connection consistently.
  std::lock_guard guard(FLock);
  Connection.Socket.Close();
  Connection.Done = true;
}
