/*
 * Builds and parses the automation protocol's frames and messages. A frame is an 8-byte header
 * (magic, version, 32-bit length) followed by the payload; ReadFrame checks the header and the
 * length before it grows the buffer, and ReadExactly loops over partial receives. The Encode
 * functions build payloads with a TWireWriter and hand back its buffer, while DecodeRequest and
 * DecodeReply parse them with a TWireReader and raise EMarshalError on any unknown kind, bad flag
 * or leftover byte. A request decoded by DecodeRequest is answered with EncodeResult or
 * EncodeCurrentError, and DecodeReply turns that answer back into a result or an exception.
 */
#include "platform/com/Protocol.h"

#include <cstring>

#include "platform/com/Sockets.h"
#include "platform/rtl/Format.h"

namespace kw_protocol {

namespace {

constexpr char Magic[3] = {'K', 'W', 'A'};

// A receive may return fewer bytes than asked, hence the loop. A zero count means the peer closed,
// which inside a frame is an error rather than a clean end.
void ReadExactly(int Fd, char* Buffer, size_t Size, int TimeoutMs) {
  while (Size > 0) {
    size_t got = ReceiveSome(Fd, Buffer, Size, TimeoutMs, "Timed out in the middle of a frame");
    if (got == 0) throw ESocketClosedError("Connection closed in the middle of a frame");
    Buffer += got;
    Size -= got;
  }
}

}  // namespace

// Bytes 0..2 hold the magic, byte 3 the version and bytes 4..7 the length, copied from Length.
std::string FrameHeader(uint32_t Length) {
  std::string h(FrameHeaderSize, '\0');
  std::memcpy(h.data(), Magic, 3);
  h[3] = static_cast<char>(ProtocolVersion);
  std::memcpy(h.data() + 4, &Length, 4);
  return h;
}

void WriteFrame(int Fd, std::string_view Payload, int TimeoutMs) {
  // The header's length field has 32 bits, so a larger payload cannot be described.
  if (Payload.size() > UINT32_MAX) throw EProtocolError("Message too large to send");
  std::string header = FrameHeader(static_cast<uint32_t>(Payload.size()));
  // Header and payload are passed as two pieces, so the payload need not be appended to the header
  // string.
  SendAll(Fd, header.data(), header.size(), Payload.data(), Payload.size(), TimeoutMs);
}

bool ReadFrame(int Fd, TByteBuffer& Payload, uint32_t MaxSize, int IdleTimeoutMs, int FrameTimeoutMs,
               const char* IdleMessage) {
  char header[FrameHeaderSize];
  // Only this first receive uses the idle timeout and message, because the wait for a new frame
  // may be long; the rest of the header falls under FrameTimeoutMs. A zero count here means the
  // stream ended between frames, which is reported as false.
  size_t got = ReceiveSome(Fd, header, sizeof header, IdleTimeoutMs, IdleMessage);
  if (got == 0) return false;
  ReadExactly(Fd, header + got, sizeof header - got, FrameTimeoutMs);
  // The magic and version are checked before the length field is trusted, so a peer speaking
  // another protocol is refused first.
  if (std::memcmp(header, Magic, 3) != 0) throw EProtocolError("Not an automation protocol frame");
  if (static_cast<uint8_t>(header[3]) != ProtocolVersion)
    throw EProtocolError(Format("Unsupported protocol version %d", {static_cast<int>(static_cast<uint8_t>(header[3]))}));
  uint32_t length;
  std::memcpy(&length, header + 4, 4);
  if (length > MaxSize)
    throw EProtocolError(Format("Frame of %u bytes exceeds the limit of %u bytes", {length, MaxSize}));
  // Reserving only claims address space: memory is used as bytes arrive,
  // so a false length costs nothing.
  Payload.Clear();
  Payload.Reserve(length);
  // Extend(length) makes room for exactly length bytes, and ReadExactly fills them.
  ReadExactly(Fd, Payload.Extend(length), length, FrameTimeoutMs);
  return true;
}

TByteBuffer EncodeCreateObject(const AnsiString& ClassName) {
  TWireWriter w;
  w.U8(mkCreateObject);
  w.Str(ClassName);
  return std::move(w.Buffer());
}

TByteBuffer EncodeInvoke(uint32_t ObjectId, TInvokeKind Kind, const AnsiString& Name,
                         const std::vector<Variant>& Args, const std::vector<bool>& ByRef,
                         IObjectMarshaler* Objects) {
  TWireWriter w;
  w.U8(mkInvoke);
  w.U32(ObjectId);
  w.U8(static_cast<uint8_t>(Kind));
  w.Str(Name);
  w.U32(static_cast<uint32_t>(Args.size()));
  for (size_t i = 0; i < Args.size(); ++i) {
    // An argument past the end of ByRef is sent by value, with flag 0.
    w.U8(i < ByRef.size() && ByRef[i] ? 1 : 0);
    WriteVariant(w, Args[i], Objects);
  }
  return std::move(w.Buffer());
}

TByteBuffer EncodeRelease(uint32_t ObjectId) {
  TWireWriter w;
  w.U8(mkRelease);
  w.U32(ObjectId);
  return std::move(w.Buffer());
}

TRequest DecodeRequest(std::string_view Payload, IObjectMarshaler* Objects, size_t MaxElements) {
  TWireReader r(Payload);
  // The element limit is set before any ReadVariant runs, so it bounds the arrays of all arguments
  // together.
  r.SetElementLimit(MaxElements);
  TRequest q;
  uint8_t kind = r.U8();
  switch (kind) {
    case mkCreateObject:
      q.Kind = mkCreateObject;
      q.ClassName = AnsiString(r.Str(MaxNameLength));
      break;
    case mkRelease:
      q.Kind = mkRelease;
      q.ObjectId = r.U32();
      break;
    case mkInvoke: {
      q.Kind = mkInvoke;
      q.ObjectId = r.U32();
      uint8_t invokeKind = r.U8();
      // Call kinds run from 0 up to PropertyPut, so any byte above that is unknown.
      if (invokeKind > static_cast<uint8_t>(TInvokeKind::PropertyPut)) r.Fail("unknown call kind");
      q.InvokeKind = static_cast<TInvokeKind>(invokeKind);
      q.Name = AnsiString(r.Str(MaxNameLength));
      uint32_t count = r.U32();
      // A flag byte and a type code per argument at the least.
      if (count > r.Remaining() / 3) r.Fail("more arguments than data");
      q.Args.reserve(count);
      q.ByRef.reserve(count);
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t flags = r.U8();
        if (flags > 1) r.Fail("bad argument flags");
        q.ByRef.push_back(flags == 1);
        q.Args.push_back(ReadVariant(r, Objects));
      }
      break;
    }
    default:
      // Challenge and Prove kinds also end up here. Fail never returns, so this case needs no
      // break.
      r.Fail("unknown request");
  }
  r.ExpectEnd();
  return q;
}

TByteBuffer EncodeResult(const Variant& Result, const std::vector<Variant>& Args,
                         const std::vector<bool>& ByRef, IObjectMarshaler* Objects) {
  TWireWriter w;
  // For an object travelling by value, ByValueSize gives its exact encoded size; the extra 64
  // bytes cover the kind byte, type codes and counts. For any other result only 64 bytes are
  // reserved.
  w.Reserve(ByValueSize(Result) + 64);
  w.U8(mkResult);
  WriteVariant(w, Result, Objects);
  uint32_t count = 0;
  // The count is written ahead of the entries, so it is computed first. Both loops skip the same
  // positions past the end of either vector, so the count matches the entries.
  for (size_t i = 0; i < Args.size() && i < ByRef.size(); ++i) count += ByRef[i] ? 1 : 0;
  w.U32(count);
  for (size_t i = 0; i < Args.size() && i < ByRef.size(); ++i)
    if (ByRef[i]) {
      w.U32(static_cast<uint32_t>(i));
      WriteVariant(w, Args[i], Objects);
    }
  return std::move(w.Buffer());
}

TByteBuffer EncodeError(TErrorClass Class, int32_t Code, const AnsiString& Message,
                        const AnsiString& Source) {
  TWireWriter w;
  w.U8(mkError);
  w.U8(Class);
  w.I32(Code);
  w.Str(Message);
  w.Str(Source);
  return std::move(w.Buffer());
}

// Must run inside a catch block, because the bare throw rethrows the exception being handled.
// EMarshalError, and EProtocolError through it, derive from EOleError and are caught first;
// otherwise they would be reported as ecOleError.
TByteBuffer EncodeCurrentError() {
  try {
    throw;
  } catch (const EMarshalError& e) {
    return EncodeError(ecProtocol, E_FAIL_HR, e.Message, e.ClassName());
  } catch (const EOleException& e) {
    return EncodeError(ecOleException, e.ErrorCode, e.Message, e.Source);
  } catch (const EOleSysError& e) {
    return EncodeError(ecOleSysError, e.ErrorCode, e.Message, e.ClassName());
  } catch (const EOleError& e) {
    return EncodeError(ecOleError, E_FAIL_HR, e.Message, e.ClassName());
  } catch (const Exception& e) {
    return EncodeError(ecOleException, E_UNEXPECTED_HR, e.Message, e.ClassName());
  } catch (const std::exception& e) {
    return EncodeError(ecOleException, E_UNEXPECTED_HR, e.what(), "Exception");
  } catch (...) {
    return EncodeError(ecOleException, E_UNEXPECTED_HR, "Unknown error in the server", "Exception");
  }
}

Variant DecodeReply(std::string_view Payload, std::vector<Variant>& Args, const std::vector<bool>& ByRef,
                    IObjectMarshaler* Objects) {
  TWireReader r(Payload);
  uint8_t kind = r.U8();
  // The whole error reply is parsed and checked for leftover bytes before anything is raised, so a
  // malformed error reply raises EMarshalError instead.
  if (kind == mkError) {
    uint8_t errorClass = r.U8();
    int32_t code = r.I32();
    AnsiString message(r.Str());
    AnsiString source(r.Str());
    r.ExpectEnd();
    switch (errorClass) {
      case ecOleError: throw EOleError(message);
      case ecOleSysError: throw EOleSysError(message, code);
      case ecOleException: throw EOleException(message, code, source);
      case ecProtocol: throw EMarshalError("The server refused the request: " + message);
      default: r.Fail("unknown error class");
    }
  }
  if (kind != mkResult) r.Fail("unknown reply");
  Variant result = ReadVariant(r, Objects);
  uint32_t count = r.U32();
  // The count cannot exceed the arguments passed, which also bounds the reserve below.
  if (count > Args.size()) r.Fail("more written-back arguments than were passed");
  // Decode everything before touching the caller's arguments, so a reply
  // that turns out malformed changes nothing.
  std::vector<std::pair<uint32_t, Variant>> back;
  back.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = r.U32();
    // Each index must point at an argument the caller passed by reference.
    if (index >= Args.size() || index >= ByRef.size() || !ByRef[index])
      r.Fail("written-back argument that was not passed by reference");
    back.emplace_back(index, ReadVariant(r, Objects));
  }
  r.ExpectEnd();
  for (auto& [index, value] : back) Args[index] = std::move(value);
  return result;
}

}  // namespace kw_protocol
