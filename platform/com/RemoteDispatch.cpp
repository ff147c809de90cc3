/*
 * Client side of the automation protocol. TRemoteChannel owns one socket to a server and runs each
 * request and reply round trip under FLock, while TRemoteDispatch is a reference-counted proxy for
 * one object number on a channel. Connect opens the socket and, when a shared secret is set, runs
 * the challenge exchange before the channel is returned. A proxy's call goes through
 * TRemoteChannel::Invoke, which uses a TMarshaler so that proxies of this channel travel as their
 * numbers and numbers in replies become new proxies. Once FClosedReason is set, later round trips
 * raise it and Release messages are dropped.
 */
#include "platform/com/RemoteDispatch.h"

#include "platform/com/Authentication.h"
#include "platform/com/Protocol.h"
#include "platform/rtl/Format.h"

using namespace kw_protocol;

// References cross this channel as numbers of the server's object table: our
// proxies go back as their own numbers, numbers that arrive become proxies.
class TRemoteChannel::TMarshaler : public IObjectMarshaler {
 public:
  explicit TMarshaler(TRemoteChannel& Channel) : FChannel(Channel) {}

  uint32_t ExportObject(IDispatch* Obj) override {
    auto* proxy = dynamic_cast<TRemoteDispatch*>(Obj);
    // Object numbers mean something only in this server's table, so only proxies of this very
    // channel can be passed.
    if (!proxy || proxy->Channel().get() != &FChannel)
      throw EMarshalError("Only objects of the same server can be passed to it");
    return proxy->ObjectId();
  }

  Variant ImportObject(uint32_t Id) override {
    // Each imported number becomes a new proxy holding a shared pointer to the channel.
    // shared_from_this requires the channel to be owned by a shared_ptr, which Connect ensures.
    DispatchPtr proxy = DispatchPtr::Attach(new TRemoteDispatch(FChannel.shared_from_this(), Id));
    return Variant(proxy);
  }

 private:
  TRemoteChannel& FChannel;
};

TRemoteChannel::TRemoteChannel(TSocketHandle Socket, AnsiString Host, int Port, const TOptions& Options)
    : FSocket(std::move(Socket)), FHost(std::move(Host)), FPort(Port), FOptions(Options) {}

TRemoteChannel::~TRemoteChannel() = default;

std::shared_ptr<TRemoteChannel> TRemoteChannel::Connect(const AnsiString& Host, int Port,
                                                        const TOptions& Options) {
  TSocketHandle socket = ConnectTcp(Host, Port, Options.ConnectTimeoutMs);
  std::shared_ptr<TRemoteChannel> channel(new TRemoteChannel(std::move(socket), Host, Port, Options));
  if (!Options.SharedSecret.empty()) channel->Authenticate(Options.SharedSecret);
  return channel;
}

void TRemoteChannel::Authenticate(const AnsiString& Secret) {
  const AnsiString where = Format("%s:%d", {FHost, FPort});
  // The channel is closed before the error is raised, so it cannot be used after a failed
  // authentication.
  auto fail = [&](const AnsiString& Why) {
    Close();
    throw ESocketConnectionError("Cannot authenticate with the server " + where + ": " + Why);
  };
  const std::string clientNonce = kw_auth::NewNonce();
  TWireWriter challenge;
  challenge.U8(mkChallenge);
  // The nonce is written as raw bytes with no length prefix, and the server's nonce and proof are
  // read back at their fixed sizes.
  challenge.Raw(clientNonce.data(), clientNonce.size());
  TByteBuffer reply = RoundTrip(challenge.Buffer());
  std::string serverNonce, serverProof;
  try {
    TWireReader r(reply.View());
    if (r.U8() != mkChallenged) {
      std::vector<Variant> none;
      // An answer other than Challenged should be an Error reply, which DecodeReply raises as an
      // exception; the catch below turns it into a failure. Any other answer reaches fail.
      DecodeReply(reply, none, {}, nullptr);  // raises the server's error
      fail("unexpected answer");
    }
    serverNonce = std::string(r.Raw(kw_auth::NonceSize));
    serverProof = std::string(r.Raw(kw_auth::ProofSize));
    r.ExpectEnd();
  } catch (const EOleError& e) {
    fail(e.Message);
  }
  // The server proves itself first, before the client sends its own proof. The labels and the
  // nonce order differ between the two proofs, so one side's proof cannot stand in for the
  // other's.
  if (!kw_auth::SameProof(serverProof, kw_auth::Proof(Secret, "server", clientNonce, serverNonce)))
    fail("the server does not know the shared secret");
  TWireWriter prove;
  prove.U8(mkProve);
  const std::string proof = kw_auth::Proof(Secret, "client", serverNonce, clientNonce);
  prove.Raw(proof.data(), proof.size());
  try {
    std::vector<Variant> none;
    DecodeReply(RoundTrip(prove.Buffer()), none, {}, nullptr);
  } catch (const EOleError& e) {
    fail(e.Message);
  }
}

bool TRemoteChannel::Connected() const {
  std::lock_guard guard(FLock);
  return FClosedReason.empty();
}

void TRemoteChannel::Close() {
  std::lock_guard guard(FLock);
  // An earlier reason, such as one set by Broken, is kept.
  if (FClosedReason.empty()) FClosedReason = "Not connected to the server";
  FSocket.Close();
}

void TRemoteChannel::CheckOpen() const {
  // The caller must hold FLock.
  if (!FClosedReason.empty()) throw ESocketConnectionError(FClosedReason);
}

void TRemoteChannel::Broken(const AnsiString& Why) {
  // The reason is set before the throw, so the handlers in RoundTrip can tell that the error has
  // already been handled.
  FClosedReason = Why;
  FSocket.Close();
  throw ESocketConnectionError(Why);
}

TByteBuffer TRemoteChannel::RoundTrip(const TByteBuffer& Request) {
  std::lock_guard guard(FLock);
  CheckOpen();
  // A CallTimeoutMs of zero or less means waiting without limit (-1), for the first byte and for
  // each later part alike.
  const int timeout = FOptions.CallTimeoutMs > 0 ? FOptions.CallTimeoutMs : -1;
  const AnsiString silent =
      Format("The server %s:%d did not answer within %d ms", {FHost, FPort, FOptions.CallTimeoutMs});
  TByteBuffer reply;
  try {
    WriteFrame(FSocket.Fd(), Request, timeout);
    if (!ReadFrame(FSocket.Fd(), reply, FOptions.MaxReplySize, timeout, timeout, silent.c_str()))
      Broken("Connection closed by server");
  } catch (const EProtocolError& e) {
    Broken("Invalid reply from the server: " + e.Message);
  } catch (const ESocketClosedError&) {
    if (!FClosedReason.empty()) throw;  // raised by Broken above
    Broken("Connection closed by server");
  } catch (const ESocketConnectionError& e) {
    // Broken's own ESocketConnectionError, thrown inside the try, lands here; because
    // FClosedReason is already set, it is rethrown unchanged.
    if (!FClosedReason.empty()) throw;
    Broken(e.Message);
  }
  return reply;
}

Variant TRemoteChannel::CreateObject(const AnsiString& ClassName) {
  TByteBuffer reply = RoundTrip(EncodeCreateObject(ClassName));
  TMarshaler objects(*this);
  std::vector<Variant> none;
  Variant result = DecodeReply(reply, none, {}, &objects);
  // A CreateObject reply must hold a non-nil object.
  if (result.VarType() != varDispatch || !result.AsDispatch())
    throw EMarshalError("The server answered the object request without an object");
  return result;
}

Variant TRemoteChannel::Invoke(uint32_t ObjectId, const AnsiString& Name, TInvokeKind Kind,
                               std::vector<Variant>& Args, const std::vector<bool>& ByRef) {
  TMarshaler objects(*this);
  TByteBuffer request = EncodeInvoke(ObjectId, Kind, Name, Args, ByRef, &objects);
  TByteBuffer reply = RoundTrip(request);
  // DecodeReply writes the server's by-reference values back into Args, and only after the whole
  // reply has parsed.
  return DecodeReply(reply, Args, ByRef, &objects);
}

void TRemoteChannel::ReleaseObject(uint32_t ObjectId) {
  std::lock_guard guard(FLock);
  // A Release gets no reply, so it is only written, and on a closed channel it is dropped.
  if (!FClosedReason.empty()) return;
  try {
    WriteFrame(FSocket.Fd(), EncodeRelease(ObjectId), FOptions.CallTimeoutMs > 0 ? FOptions.CallTimeoutMs : -1);
  } catch (const Exception& e) {
    // A failed write marks the channel closed instead of raising, because this runs from the
    // proxy's destructor.
    FClosedReason = "Connection closed by server";
    FSocket.Close();
  }
}

// ---- TRemoteDispatch ----------------------------------------------------------

TRemoteDispatch::TRemoteDispatch(std::shared_ptr<TRemoteChannel> Channel, uint32_t ObjectId)
    : FChannel(std::move(Channel)), FObjectId(ObjectId) {}

// The server's object number is released once the last reference to the proxy goes.
TRemoteDispatch::~TRemoteDispatch() { FChannel->ReleaseObject(FObjectId); }

long TRemoteDispatch::AddRef() { return ++FRefCount; }

long TRemoteDispatch::Release() {
  long count = --FRefCount;
  if (count == 0) delete this;
  return count;
}

Variant TRemoteDispatch::Invoke(const AnsiString& Name, TInvokeKind Kind, std::vector<Variant>& Args) {
  // Every argument is treated as by reference, so any value the server writes back replaces the
  // caller's argument.
  return InvokeByRef(Name, Kind, Args, std::vector<bool>(Args.size(), true));
}

Variant TRemoteDispatch::InvokeByRef(const AnsiString& Name, TInvokeKind Kind, std::vector<Variant>& Args,
                                     const std::vector<bool>& ByRefMask) {
  // self holds a reference to this proxy for the length of the call.
  DispatchPtr self(this);
  return FChannel->Invoke(FObjectId, Name, Kind, Args, ByRefMask);
}
