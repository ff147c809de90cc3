// libFuzzer target: the wire decoder. Any bytes must decode or raise
// EMarshalError; whatever decodes must encode again and decode to the same
// bytes; and no input may allocate more than its element limit allows
// (the sanitizers and libFuzzer's -rss_limit_mb watch for that).

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/com/Marshal.h"
#include "platform/com/Protocol.h"

namespace {

// Numbers stand for references; every number imports as an empty value.
class TNumbers : public IObjectMarshaler {
 public:
  uint32_t ExportObject(IDispatch*) override { return 1; }
  Variant ImportObject(uint32_t) override { return Variant(); }
};

void Check(bool Condition) {
  if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  TNumbers objects;
  try {
    kw_protocol::TRequest request = kw_protocol::DecodeRequest(bytes, &objects, 1u << 16);
    // What the server would send back re-encodes the arguments.
    std::vector<bool> all(request.Args.size(), true);
    kw_protocol::EncodeResult(Variant(), request.Args, all, nullptr);
  } catch (const EOleError&) {
  }
  try {
    TWireReader reader(bytes);
    reader.SetElementLimit(1u << 16);
    Variant value = ReadVariant(reader, &objects);
    reader.ExpectEnd();
    const std::string once = EncodeVariant(value);
    Check(EncodeVariant(DecodeVariant(once)) == once);
  } catch (const EOleError&) {
  }
  try {
    std::vector<Variant> args(4);
    kw_protocol::DecodeReply(bytes, args, {true, false, true, true}, &objects);
  } catch (const EOleError&) {  // the error classes of replies derive from it
  }
  return 0;
}
