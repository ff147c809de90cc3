// Marshalling of Variants and of calls: round trips of every kind, and
// defensive decoding of truncated, corrupted and lying input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include <sys/resource.h>

#include "platform/com/AutoServer.h"
#include "platform/com/Marshal.h"
#include "platform/com/Protocol.h"
#include "tests/com/TestObjects.h"

using namespace kw_protocol;

namespace {

// Same kind, same bounds, same elements (through the wire form, which holds
// every bit of a value).
void ExpectSame(const Variant& Expected, const Variant& Actual) {
  // ASSERT stops only this helper on a kind mismatch. Comparing encodings then checks bounds and
  // every element byte for byte, so the NaN case matches itself where == would not.
  ASSERT_EQ(VarType(Expected), VarType(Actual));
  EXPECT_EQ(EncodeVariant(Expected), EncodeVariant(Actual));
}

// A 2 by 3 grid with low bounds 0 and 1, whose element {1,1} is itself an array holding Null, wide
// text and a currency.
Variant NestedSample() {
  Variant grid = VarArrayCreate({0, 1, 1, 3}, varVariant);
  grid.PutElement({0, 1}, "NCONDITION");
  grid.PutElement({1, 3}, 2.75);
  grid.PutElement({1, 1}, VarArrayOf({Null(), u"寬", Currency::FromScaled(123456)}));
  // Three top-level elements: the grid, [[1, ["deep"]]], and an empty Variant. Reading
  // nested[1][0][1][0] goes [[1,["deep"]]] → [1,["deep"]] → ["deep"] → "deep".
  return VarArrayOf({grid, VarArrayOf({VarArrayOf({1, VarArrayOf({"deep"})})}), Variant()});
}

TEST(MarshalVariant, EveryScalarKindRoundTrips) {
  const Variant cases[] = {
      Variant(),
      Null(),
      Variant(static_cast<short>(-12345)),
      Variant(-2000000000),
      Variant(1.5f),
      Variant(-0.1),
      Variant(std::nan("")),
      Variant(Currency::FromScaled(-9223372036854775807LL)),
      Variant(TDateTime(45000.75)),
      Variant(true),
      Variant(false),
      Variant(static_cast<signed char>(-7)),
      Variant(static_cast<unsigned char>(200)),
      Variant(static_cast<unsigned short>(65000)),
      Variant(4000000000u),
      Variant(static_cast<int64_t>(-9000000000000LL)),
      Variant(static_cast<uint64_t>(18446744073709551615ULL)),
      VarAsError(static_cast<int32_t>(0x80020004)),
      Variant(""),
      Variant("\xB9\xCC\xB6\xA8\xD7\xCA\xB2\xFA"),  // GB bytes travel untouched
      Variant(AnsiString("nul\0inside", 10)),
      Variant(u""),
      Variant(u"寬頻 wide"),
      Variant(static_cast<IDispatch*>(nullptr)),
  };
  for (const Variant& v : cases) {
    // SCOPED_TRACE names the kind of a failing case in the report.
    SCOPED_TRACE(VarTypeAsText(VarType(v)));
    Variant back = DecodeVariant(EncodeVariant(v));
    ExpectSame(v, back);
  }
  // Spot checks that the values, not just the bytes, come back.
  EXPECT_EQ(DecodeVariant(EncodeVariant(Variant(static_cast<uint64_t>(18446744073709551615ULL)))).AsString(),
            "18446744073709551615");
  // Checks the decoded value as UTF-16 text, not just matching bytes.
  EXPECT_EQ(DecodeVariant(EncodeVariant(Variant(u"寬"))).AsWideString(), u"寬");
  // The scaled integer must come back exactly, with no rounding through floating point.
  EXPECT_EQ(DecodeVariant(EncodeVariant(Variant(Currency::FromScaled(15000)))).AsCurrency().Scaled, 15000);
}

TEST(MarshalVariant, ArraysKeepBoundsDimensionsAndElementTypes) {
  // Three bytes including a zero, which must not end the data early.
  Variant bytes = BytesToVariant(std::string("\x00\x01\xFF", 3));
  // Bounds -2..2 hold five elements; negative low bounds must survive.
  Variant ints = VarArrayCreate({-2, 2}, varInteger);
  ints.PutElement({-2}, -5);
  ints.PutElement({2}, 77);
  // Three dimensions, 1..2, 0..0 and 5..7, give 2×1×3 = 6 doubles.
  Variant cube = VarArrayCreate({1, 2, 0, 0, 5, 7}, varDouble);
  cube.PutElement({2, 0, 6}, 3.25);
  Variant wide = VarArrayCreate({0, 1}, varOleStr);
  wide.PutElement({1}, u"二");
  Variant bools = VarArrayCreate({0, 2}, varBoolean);
  bools.PutElement({1}, true);
  // A high bound below the low bound means zero elements, yet bounds 5 and 4 must still come back.
  Variant empty = VarArrayCreate({5, 4}, varVariant);  // no elements
  const Variant cases[] = {bytes, ints, cube, wide, bools, empty, NestedSample()};
  for (const Variant& v : cases) {
    SCOPED_TRACE(VarTypeAsText(VarType(v)));
    Variant back = DecodeVariant(EncodeVariant(v));
    ExpectSame(v, back);
    // Dimensions are numbered from 1.
    for (int d = 1; d <= VarArrayDimCount(v); ++d) {
      EXPECT_EQ(VarArrayLowBound(back, d), VarArrayLowBound(v, d));
      EXPECT_EQ(VarArrayHighBound(back, d), VarArrayHighBound(v, d));
    }
  }
  Variant cubeBack = DecodeVariant(EncodeVariant(cube));
  EXPECT_DOUBLE_EQ(cubeBack.GetElement({2, 0, 6}).AsFloat(), 3.25);
  Variant nested = DecodeVariant(EncodeVariant(NestedSample()));
  EXPECT_EQ(nested[1][0][1][0].AsString(), "deep");
  // nested[0] is the grid, {1,1} its inner array, and [1] the wide text in it.
  EXPECT_EQ(nested[0].GetElement({1, 1})[1].AsWideString(), u"寬");
  EXPECT_EQ(VariantBytes(DecodeVariant(EncodeVariant(bytes))), std::string("\x00\x01\xFF", 3));
}

TEST(MarshalVariant, ObjectReferencesNeedAMarshaler) {
  Variant calc(DispatchPtr::Attach(new TCalculator()));
  // With no marshaler an object cannot be encoded, and nesting it inside an array does not help.
  EXPECT_THROW(EncodeVariant(calc), EMarshalError);
  EXPECT_THROW(EncodeVariant(VarArrayOf({1, calc})), EMarshalError);
  // A reference number with nobody to resolve it.
  TWireWriter w;
  // A hand-built object reference numbered 5; DecodeVariant has nothing to resolve it against.
  w.U16(varDispatch);
  w.U32(5);
  EXPECT_THROW(DecodeVariant(w.Buffer().View()), EMarshalError);
}

TEST(MarshalVariant, MalformedInputIsRefusedWithClearErrors) {
  auto frame = [](auto build) {
    TWireWriter w;
    build(w);
    // Copies the writer's bytes into a string so they outlive the writer.
    return std::string(w.Buffer().View());
  };
  struct Case {
    const char* Name;
    std::string Data;
    const char* Expected;
  };
  const Case cases[] = {
      {"empty", "", "truncated"},
      {"unknown kind", frame([](TWireWriter& w) { w.U16(0x77); }), "unknown value type"},
      {"string longer than data", frame([](TWireWriter& w) { w.U16(varString); w.U32(1000); w.Raw("ab", 2); }),
       "text longer than the data"},
      {"wide text longer than data", frame([](TWireWriter& w) { w.U16(varOleStr); w.U32(0x80000000u); }),
       "text longer than the data"},
      {"bad boolean", frame([](TWireWriter& w) { w.U16(varBoolean); w.U8(7); }), "bad boolean"},
      {"huge array", frame([](TWireWriter& w) {
         // Two dimensions of 0x10000 each claim 65536 × 65536 = 4294967296 elements, while no
         // element bytes follow.
         w.U16(varArray | varVariant); w.U8(2); w.I32(0); w.U32(0x10000); w.I32(0); w.U32(0x10000);
       }), "array longer than the data"},
      {"array count beyond data", frame([](TWireWriter& w) {
         // 1000 doubles claimed, but only 8 bytes of data follow.
         w.U16(varArray | varDouble); w.U8(1); w.I32(0); w.U32(1000); w.F64(1);
       }), "array longer than the data"},
      {"bound overflow", frame([](TWireWriter& w) {
         // Low bound 0x7FFFFFFF with 2 elements would put the high bound one past the int32
         // maximum.
         w.U16(varArray | varByte); w.U8(1); w.I32(0x7FFFFFFF); w.U32(2); w.U16(0);
       }), "array bound out of range"},
      {"zero dimensions", frame([](TWireWriter& w) { w.U16(varArray | varByte); w.U8(0); }),
       "bad array dimension count"},
      {"string element type", frame([](TWireWriter& w) { w.U16(varArray | varString); w.U8(1); }),
       "unknown array element type"},
      {"wrong element kind", frame([](TWireWriter& w) {
         // Declared as a wide text array, but the element is tagged as an integer.
         w.U16(varArray | varOleStr); w.U8(1); w.I32(0); w.U32(1); w.U16(varInteger); w.I32(1);
       }), "wide text array holds another kind"},
      {"trailing bytes", frame([](TWireWriter& w) { w.U16(varNull); w.U8(0); }), "unexpected bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      DecodeVariant(c.Data);
      ADD_FAILURE() << "accepted";
    } catch (const EMarshalError& e) {
      // Every refusal carries the common prefix and, below, its own reason.
      EXPECT_NE(e.Message.find("Malformed data: "), AnsiString::npos) << e.Message;
      EXPECT_NE(e.Message.find(c.Expected), AnsiString::npos) << e.Message;
    }
  }

  // Arrays nested beyond the limit are refused instead of recursing on.
  std::string deep;
  // Each round adds a one-dimensional, one-element array of Variants, so 100 levels wrap each
  // other and two more bytes follow as the innermost element.
  for (int i = 0; i < 100; ++i) {
    TWireWriter w;
    w.U16(varArray | varVariant);
    w.U8(1);
    w.I32(0);
    w.U32(1);
    deep += w.Buffer().View();
  }
  deep += std::string("\x01\x00", 2);
  EXPECT_THROW(DecodeVariant(deep), EMarshalError);
}

// ru_maxrss is the process's peak resident size, in kilobytes on Linux. The peak never falls, so
// the difference of two readings bounds any growth in between.
long PeakMemoryKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Requests of a few dozen bytes whose arrays would claim gigabytes: an empty
// array starting at the lowest int (its high bound would wrap round to the
// highest), alone or as the second dimension. They are refused before any
// element is allocated, and the peak memory of the process stays where it was.
TEST(MarshalCall, ArraysThatWouldWrapOrBalloonAreRefusedBeforeAllocating) {
  auto invoke = [](auto arguments) {
    TWireWriter w;
    // The fixed request prefix, followed by whatever argument bytes the callback writes.
    w.U8(mkInvoke); w.U32(1); w.U8(0); w.Str(""); w.U32(1); w.U8(1);
    arguments(w);
    return std::string(w.Buffer().View());
  };
  const std::string wrapped = invoke([](TWireWriter& w) {
    // The count is 0 at the lowest low bound, so a high bound computed as low + count − 1 wraps.
    w.U16(varArray | varByte); w.U8(1); w.I32(INT32_MIN); w.U32(0);
  });
  const std::string wrappedSecond = invoke([](TWireWriter& w) {
    // The first dimension is sound, 0..1, so the check must cover every dimension, not only the
    // first.
    w.U16(varArray | varSmallint); w.U8(2); w.I32(0); w.U32(2); w.I32(INT32_MIN); w.U32(0);
  });
  TAutoDispatcher dispatcher([](const AnsiString&) { return Variant(DispatchPtr::Attach(new TCalculator())); });
  auto expectRefused = [&](const std::string& Request, const char* Reason) {
    std::vector<Variant> none;
    try {
      // Handle answers with a reply, not an exception; DecodeReply turns the refusal into
      // EMarshalError.
      DecodeReply(dispatcher.Handle(Request), none, {}, nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const EMarshalError& e) {
      EXPECT_NE(e.Message.find(Reason), AnsiString::npos) << e.Message;
    }
  };
  const long before = PeakMemoryKB();
  for (const std::string& request : {wrapped, wrappedSecond}) {
    // With its frame header each request stays under 48 bytes, which makes any large allocation a
    // sign of trusting the bounds.
    EXPECT_LT(request.size() + FrameHeaderSize, 48u);
    expectRefused(request, "array bound out of range");
  }
  // 64 × 1024 KB allows 64 MB of growth, far below what the claimed arrays would need.
  EXPECT_LT(PeakMemoryKB() - before, 64 * 1024);

  // The configured ceiling counts the elements of every array of a request.
  dispatcher.SetMaxRequestElements(1000);
  // Each inner array holds 600 elements, under the ceiling alone, but the two together hold at
  // least 1200 and exceed it.
  const std::string manyElements = invoke([](TWireWriter& w) {
    w.U16(varArray | varVariant); w.U8(1); w.I32(0); w.U32(2);
    for (int i = 0; i < 2; ++i) {
      w.U16(varArray | varByte); w.U8(1); w.I32(0); w.U32(600);
      w.Raw(std::string(600, 'x').data(), 600);
    }
  });
  expectRefused(manyElements, "more than 1000 array elements");
}

// Arrays at either end of the integer range travel whole; encoding counts
// their elements without overflowing.
TEST(MarshalVariant, ArraysAtTheIntegerLimitsRoundTrip) {
  // Two elements at each end of the int32 range; a count or high bound computed in int32 would
  // overflow there.
  for (auto bounds : {std::pair{INT32_MAX - 1, INT32_MAX}, std::pair{INT32_MIN, INT32_MIN + 1}}) {
    Variant a = VarArrayCreate({bounds.first, bounds.second}, varVariant);
    a.PutElement({bounds.first}, Variant("first"));
    a.PutElement({bounds.second}, Variant(2));
    Variant back = DecodeVariant(EncodeVariant(a));
    EXPECT_EQ(VarArrayLowBound(back, 1), bounds.first);
    EXPECT_EQ(VarArrayHighBound(back, 1), bounds.second);
    EXPECT_EQ(back.GetElement({bounds.second}).AsInteger(), 2);
  }
}

// Every prefix of a valid encoding, and random corruptions of it, either
// decode or raise EMarshalError: nothing else escapes and nothing reads out
// of bounds (the sanitizer build watches for that).
TEST(MarshalVariant, TruncatedAndCorruptedEncodingsNeverEscape) {
  const std::string good = EncodeVariant(NestedSample());
  // Every strict prefix, from 0 bytes to one short of the whole, must be refused.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_THROW(DecodeVariant(good.substr(0, n)), EMarshalError) << n;

  // A fixed seed makes the same corruptions repeat on every run.
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    std::string bad = good;
    int flips = 1 + static_cast<int>(random() % 4);
    // Overwrites 1 to 4 random positions with random bytes.
    for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = static_cast<char>(random());
    // Success is acceptable; any exception other than EMarshalError escapes and fails the test.
    try {
      DecodeVariant(bad);
    } catch (const EMarshalError&) {
    }
  }
  for (int round = 0; round < 2000; ++round) {
    // Noise of 0 to 63 bytes, each between 0 and 23.
    std::string noise(random() % 64, '\0');
    for (char& ch : noise) ch = static_cast<char>(random() % 24);  // small numbers look like type codes
    try {
      DecodeVariant(noise);
    } catch (const EMarshalError&) {
    }
  }
}

TEST(MarshalCall, RequestsAndRepliesRoundTrip) {
  std::vector<Variant> args{1, NestedSample(), "x"};
  // The flags mark only the second argument as by reference.
  auto request = EncodeInvoke(9, TInvokeKind::PropertyPut, "Items", args, {false, true, false}, nullptr);
  TRequest q = DecodeRequest(request, nullptr);
  EXPECT_EQ(q.Kind, mkInvoke);
  EXPECT_EQ(q.ObjectId, 9u);
  EXPECT_EQ(q.InvokeKind, TInvokeKind::PropertyPut);
  EXPECT_EQ(q.Name, "Items");
  ASSERT_EQ(q.Args.size(), 3u);
  ExpectSame(args[1], q.Args[1]);
  EXPECT_EQ(q.ByRef, (std::vector<bool>{false, true, false}));

  // Only by-reference arguments travel back, into the caller's places.
  std::vector<Variant> written{10, "changed", 30};
  // Only slot 1 travels back: the 10 and 30 written by value are not sent, so callerArgs[0] keeps
  // 1.
  auto reply = EncodeResult("done", written, {false, true, false}, nullptr);
  std::vector<Variant> callerArgs{1, 2, 3};
  EXPECT_EQ(DecodeReply(reply, callerArgs, {false, true, false}, nullptr).AsString(), "done");
  EXPECT_EQ(callerArgs[0].AsInteger(), 1);
  EXPECT_EQ(callerArgs[1].AsString(), "changed");

  // A reply that writes into an argument the caller passed by value is a
  // protocol violation and changes nothing.
  std::vector<Variant> strict{1, 2, 3};
  // The reply is checked against the caller's flags before anything is written, which is why
  // strict[1] stays 2.
  EXPECT_THROW(DecodeReply(reply, strict, {false, false, false}, nullptr), EMarshalError);
  EXPECT_EQ(strict[1].AsInteger(), 2);

  // Error replies come back as the exception class they describe.
  try {
    // The error's class, code, message and source all survive the reply.
    DecodeReply(EncodeError(ecOleException, 0x1234, "boom", "EConvertError"), callerArgs, {}, nullptr);
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "boom");
    EXPECT_EQ(e.Source, "EConvertError");
    EXPECT_EQ(e.ErrorCode, 0x1234);
  }
  EXPECT_THROW(DecodeReply(EncodeError(ecOleSysError, CO_E_CLASSSTRING_HR, "Invalid class string", ""),
                           callerArgs, {}, nullptr),
               EOleSysError);
}

TEST(MarshalCall, DispatcherAnswersGarbageWithErrorRepliesAndKeepsItsObjects) {
  TAutoDispatcher dispatcher([](const AnsiString& Name) -> Variant {
    // Any other name throws, and the dispatcher must turn that into an error reply.
    if (Name != "Calc") throw EOleSysError("Invalid class string", CO_E_CLASSSTRING_HR);
    return Variant(DispatchPtr::Attach(new TCalculator()));
  });
  std::vector<Variant> none;
  // Passing the dispatcher lets the reply's object reference be decoded; without one it fails, as
  // ObjectReferencesNeedAMarshaler shows.
  Variant root = DecodeReply(dispatcher.Handle(EncodeCreateObject("Calc")), none, {}, &dispatcher);
  ASSERT_TRUE(VarIsDispatch(root));
  EXPECT_EQ(dispatcher.ObjectCount(), 1u);

  // Object number 1 is the one just created, as the final call returning 42 confirms.
  const std::string good(EncodeInvoke(1, TInvokeKind::Method, "Add", {2, 40}, {false, false}, nullptr).View());
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    // A prefix of 0 to all bytes; odd rounds also overwrite one byte of a non-empty prefix.
    std::string bad = good.substr(0, random() % (good.size() + 1));
    if (!bad.empty() && round % 2) bad[random() % bad.size()] = static_cast<char>(random());
    auto reply = dispatcher.Handle(bad);
    // A reply is always a well-formed result or error.
    std::vector<Variant> args{2, 40};
    try {
      // Error replies decode to exceptions caught as EOleError; anything else escapes and fails.
      DecodeReply(reply, args, {false, false}, &dispatcher);
    } catch (const EOleError&) {
    }
  }
  // Still serving, with the same object table.
  std::vector<Variant> args{2, 40};
  EXPECT_EQ(DecodeReply(dispatcher.Handle(good), args, {}, &dispatcher).AsInteger(), 42);
  // At least one object remains: corrupted requests may have created more, but none may have
  // removed the root.
  EXPECT_GE(dispatcher.ObjectCount(), 1u);

  try {
    // The refusal names the byte where this two-byte request ran out.
    DecodeReply(dispatcher.Handle(std::string("\x02\x01", 2)), none, {}, nullptr);
    FAIL();
  } catch (const EMarshalError& e) {
    EXPECT_EQ(e.Message, "The server refused the request: Malformed data: truncated (at byte 1)");
  }
  try {
    // Object 77 was never created, so the dispatcher refuses it by number.
    DecodeReply(dispatcher.Handle(EncodeInvoke(77, TInvokeKind::Method, "Add", {}, {}, nullptr)), none, {},
                nullptr);
    FAIL();
  } catch (const EMarshalError& e) {
    EXPECT_NE(e.Message.find("Unknown object number 77"), AnsiString::npos);
  }
}

}  // namespace
