/*
 * Implements a tagged value that holds nothing, Null, integers of several widths, floats, scaled
 * currency, dates, Booleans, narrow or wide text, an interface pointer, an error code or a
 * multi-dimensional array, with conversion, comparison, arithmetic and array functions over it.
 * Texts and array data live in reference-counted blocks shared between copies. Arrays are copied
 * on their first write through TVariantAccess::WritableArrayOf, and locked data, or data that has
 * handed out an element reference, is copied rather than shared. Every conversion goes through
 * TVariantAccess, which reads the private fields and raises the EVariant errors on a bad type or
 * an out-of-range value. Comparison and arithmetic reject non-operands and let Null decide. They
 * then read a text operand as the kind of the other operand before choosing an exact integer,
 * scaled currency or floating path.
 */
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

// ---- texts --------------------------------------------------------------------
// A text is stored once and shared by every copy of the variant: a reference
// count, the length and the characters with a terminating zero, in one
// allocation. A null pointer is the empty text, so "" costs nothing.
namespace {

// Sits at the start of each text block and is directly followed by Length characters and a zero;
// Refs counts the variants that hold the block.
struct TextHeader {
  std::atomic<uint32_t> Refs;
  size_t Length;
};

// Returns null for an empty view, so every empty text is the null pointer. Otherwise it makes one
// block with a count of one, the length, a copy of the characters and a zero terminator, so the
// characters can also be passed where a terminated string is expected.
template <class C>
void* NewText(std::basic_string_view<C> S) {
  if (S.empty()) return nullptr;
  void* mem = ::operator new(sizeof(TextHeader) + (S.size() + 1) * sizeof(C));
  auto* header = new (mem) TextHeader{{1}, S.size()};
  C* chars = reinterpret_cast<C*>(header + 1);
  std::memcpy(chars, S.data(), S.size() * sizeof(C));
  chars[S.size()] = C{};
  return mem;
}

// Views the characters placed right after the header; a null block gives an empty view. The caller
// picks C to match how the block was made: char for String, char16_t for OleStr.
template <class C>
std::basic_string_view<C> TextOf(const void* Text) {
  if (!Text) return {};
  auto* header = static_cast<const TextHeader*>(Text);
  return {reinterpret_cast<const C*>(header + 1), header->Length};
}

// Relaxed ordering is enough to add a holder, because the caller already holds a reference that
// keeps the block alive.
void AddRefText(void* Text) {
  if (Text) static_cast<TextHeader*>(Text)->Refs.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseText(void* Text) {
  if (!Text) return;
  auto* header = static_cast<TextHeader*>(Text);
  // Acquire-release on the decrement lets the last holder see every earlier use before it destroys
  // and frees the block; only the holder that takes the count from one to zero frees it.
  if (header->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    header->~TextHeader();
    ::operator delete(Text);
  }
}

// Wide texts meet ANSI texts through the process code page.
AnsiString WideToAnsiText(std::u16string_view S) { return WideToAnsi(WideString(S)); }
WideString AnsiToWideText(std::string_view S) { return AnsiToWide(AnsiString(S)); }

// ---- errors -------------------------------------------------------------------

[[noreturn]] void CastError(TVarType From, TVarType To) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(From) +
                              ") into type (" + VarTypeAsText(To) + ")");
}

[[noreturn]] void OverflowError(TVarType From, TVarType To) {
  throw EVariantOverflowError("Overflow while converting variant of type (" + VarTypeAsText(From) +
                              ") into type (" + VarTypeAsText(To) + ")");
}

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError("Invalid variant operation"); }
[[noreturn]] void InvalidArg() { throw EVariantInvalidArgError("Invalid argument"); }
[[noreturn]] void BadIndex() { throw EVariantBadIndexError("Variant or safe array index out of bounds"); }
[[noreturn]] void ArrayCreateError() {
  throw EVariantArrayCreateError("Error creating variant or safe array");
}
[[noreturn]] void NotAnArray() { throw EVariantNotAnArrayError("Variant is not an array"); }
[[noreturn]] void ArrayLocked() { throw EVariantArrayLockedError("Variant or safe array is locked"); }
[[noreturn]] void ValueOverflow() { throw EVariantOverflowError("Variant overflow"); }

// ---- numbers ------------------------------------------------------------------

// The run-time's rounding: to the nearest integer, a half to the even one.
long double RoundHalfEven(long double Value) {
  // 2.5 gives floor 2 and fraction 0.5, and 2 is even, so the result is 2. 3.5 gives 4. For -2.5
  // the floor is -3 with fraction 0.5, and -3 is odd, so the result is -2.
  long double whole = std::floor(Value);
  long double fraction = Value - whole;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)) whole += 1;
  return whole;
}

// False when the rounded value does not fit in 64 bits or is not a number.
bool RoundToInt64(long double Value, int64_t& Result) {
  // NaN must be rejected first: every comparison with it is false, so it would pass the range test
  // below.
  if (std::isnan(Value)) return false;
  long double whole = RoundHalfEven(Value);
  // 2^63 is exact in long double; the range is [-2^63, 2^63).
  if (whole < -9223372036854775808.0L || whole >= 9223372036854775808.0L) return false;
  Result = static_cast<int64_t>(whole);
  return true;
}

// Divides with the run-time's rounding (a half to the even neighbour).
__int128 RoundScaled(__int128 Value, int64_t Divisor) {
  // Division truncates toward zero and the remainder takes Value's sign, so the tie test works on
  // the remainder's magnitude and the correction moves away from zero. With Divisor 10: 25 gives 2
  // (even, kept), 35 gives 4, -35 gives -4, and 26 gives 3.
  __int128 quotient = Value / Divisor;
  __int128 remainder = Value % Divisor;
  __int128 twice = remainder * 2;
  if (twice < 0) twice = -twice;
  if (twice > Divisor || (twice == Divisor && (quotient % 2) != 0))
    quotient += (Value < 0) ? -1 : 1;
  return quotient;
}

// Used after 128-bit arithmetic to decide whether a result still fits an Int64 before it is
// narrowed.
bool FitsInt64(__int128 Value) {
  return Value >= std::numeric_limits<int64_t>::min() && Value <= std::numeric_limits<int64_t>::max();
}

// Texts are read with surrounding blanks removed, as automation conversions
// do (database columns often come padded).
std::string_view TrimBlanks(std::string_view S) {
  // Every byte up to the space, control characters included, counts as a blank, so " 42\t" reads
  // as "42"; an all-blank text becomes empty.
  size_t first = 0, last = S.size();
  while (first < last && static_cast<unsigned char>(S[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(S[last - 1]) <= ' ') --last;
  return S.substr(first, last - first);
}

// Boolean is not an integer kind here; callers that accept it test for it separately.
bool IsIntegerType(TVarType T) {
  switch (T) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
      return true;
    default:
      return false;
  }
}

// These are the kinds whose value is read from FUInt rather than FInt.
bool IsUnsignedType(TVarType T) {
  return T == varByte || T == varWord || T == varLongWord || T == varUInt64;
}

// Integer kinds of at most 32 bits: arithmetic on them stays an Integer while
// the result fits.
bool IsNarrowIntegerType(TVarType T) {
  // Empty and Boolean count as narrow, so Empty + Smallint or Boolean + Byte yields an Integer.
  switch (T) {
    case varEmpty: case varSmallint: case varInteger: case varShortInt: case varByte:
    case varWord: case varBoolean:
      return true;
    default:
      return false;
  }
}

// ---- arrays -------------------------------------------------------------------

size_t ElementSize(TVarType T) {
  // Bytes per element in the raw buffer. Booleans take 2 bytes and error codes 4. The value 0
  // marks kinds stored as whole Variant objects, which HoldsVariants and IsValidArrayElementType
  // rely on.
  switch (T) {
    case varShortInt: case varByte: return 1;
    case varSmallint: case varWord: case varBoolean: return 2;
    case varInteger: case varLongWord: case varSingle: case varError: return 4;
    case varDouble: case varCurrency: case varDate: case varInt64: case varUInt64: return 8;
    default: return 0;  // held as Variant objects
  }
}

bool IsValidArrayElementType(TVarType T) {
  // An element type is accepted when it has a raw size or is one of the three kinds stored as
  // Variants; any other kind, String for one, makes Create fail.
  return ElementSize(T) != 0 || T == varVariant || T == varOleStr || T == varDispatch;
}

// Create rejects a bounds list with more than this many low/high pairs.
constexpr int MaxArrayDims = 64;

}  // namespace

// One dimension: its lowest index and how many indexes it spans. A count of 0 is an empty
// dimension, and the high bound is LowBound + Count - 1.
struct TVarArrayBound {
  int LowBound;
  int64_t Count;
};

// The elements of an array. Copies of a variant share them (copying a
// report's nested option arrays element by element was most of its time)
// until one copy is about to change them: every path that writes first
// takes data of its own (TVariantAccess::Unshare). Data that has handed out
// a writable reference to an element (Variant::operator[]) or is locked
// may be written through that reference or pointer later, so it is never
// shared again: a copy made of it copies the elements.
struct TVarArrayData {
  // Fixed at creation; it decides whether the elements live in Items or in Raw.
  TVarType ElementType = varVariant;
  // Raised by VarArrayLock and lowered by VarArrayUnlock. While it is above zero the data is not
  // shared and VarArrayRedim refuses to resize it.
  int LockCount = 0;
  // Number of variants holding this data; the one that takes it to zero deletes it.
  std::atomic<uint32_t> Refs{1};
  // Set once operator[] hands out a writable element reference, and never cleared.
  bool Unshareable = false;
  std::vector<TVarArrayBound> Bounds;  // the first dimension first
  std::vector<Variant> Items;          // Variant, OleStr and Dispatch elements
  std::vector<unsigned char> Raw;      // every other element type

  TVarArrayData() = default;
  // A copy of the elements, unlocked and shareable (nested arrays are
  // shared in their turn).
  TVarArrayData(const TVarArrayData& Other)
      : ElementType(Other.ElementType), Bounds(Other.Bounds), Items(Other.Items), Raw(Other.Raw) {}
  // With assignment removed, data is duplicated only into a fresh block through the copy
  // constructor.
  TVarArrayData& operator=(const TVarArrayData&) = delete;

  // Checked by the Variant copy constructor: only when this holds may a copy share the block
  // instead of copying the elements.
  bool Shareable() const { return !Unshareable && LockCount == 0; }
  void AddRef() { Refs.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  bool HoldsVariants() const { return ElementSize(ElementType) == 0; }

  // The first dimension varies fastest, so growing the last dimension only
  // appends.
  size_t Offset(const int* Indexes, size_t Count) const {
    // The number of indexes must equal the number of dimensions and each index must lie within its
    // dimension, or BadIndex is raised. With bounds 1..3 and 0..4, indexes (2, 3) give positions 1
    // and 3 and an offset of 1*1 + 3*3 = 10.
    if (Count != Bounds.size()) BadIndex();
    size_t offset = 0, stride = 1;
    for (size_t d = 0; d < Count; ++d) {
      // Widened to 64 bits so that an index far below its low bound cannot wrap around before the
      // range test.
      int64_t position = static_cast<int64_t>(Indexes[d]) - Bounds[d].LowBound;
      if (position < 0 || position >= Bounds[d].Count) BadIndex();
      offset += static_cast<size_t>(position) * stride;
      stride *= static_cast<size_t>(Bounds[d].Count);
    }
    return offset;
  }

  // New slots of an OleStr or Dispatch array start as an empty wide text or a null interface, so
  // every element already has the array's type; Variant arrays start with Empty.
  Variant FillValue() const {
    if (ElementType == varOleStr) return Variant(WideString());
    if (ElementType == varDispatch) return Variant(static_cast<IDispatch*>(nullptr));
    return Variant();
  }

  // Resizes only the store that the element type uses. Raw bytes added by growing are zero, and
  // shrinking drops elements from the end.
  void Resize(size_t Elements) {
    if (HoldsVariants())
      Items.resize(Elements, FillValue());
    else
      Raw.resize(Elements * ElementSize(ElementType));
  }
};

// The private state of Variant, for the functions of this file.
struct TVariantAccess {
  // Raw views of the stored payload. They do not check the type, so callers must first know which
  // member V holds.
  static int64_t Int(const Variant& V) { return V.FInt; }
  static uint64_t UInt(const Variant& V) { return V.FUInt; }
  static std::string_view Ansi(const Variant& V) { return TextOf<char>(V.FText); }
  static std::u16string_view Wide(const Variant& V) { return TextOf<char16_t>(V.FText); }
  static TVarArrayData* Array(const Variant& V) { return V.FArray; }
  static IDispatch* Dispatch(const Variant& V) { return V.FDispatch; }

  // A text operand as the number and date readers take it.
  static AnsiString TextToParse(const Variant& V) {
    // A String is taken as it is and an OleStr goes through the process code page; blanks are then
    // trimmed before parsing.
    AnsiString text = V.FType == varString ? AnsiString(Ansi(V)) : WideToAnsiText(Wide(V));
    return AnsiString(TrimBlanks(text));
  }

  // Takes over the caller's reference to Data. The variant's type is the array flag combined with
  // the element type.
  static Variant FromArray(TVarArrayData* Data) {
    Variant v;
    v.FType = varArray | Data->ElementType;
    v.FArray = Data;
    return v;
  }
  // Sets the type and integer bits directly with no range check; callers pass a value already
  // checked for Type.
  static Variant FromInt(TVarType Type, int64_t Value) {
    Variant v;
    v.FType = Type;
    v.FInt = Value;
    return v;
  }

  // ---- conversion to each simple kind ----

  // The integer value of V, rounding floats, reading texts; the allowed range
  // is [Low, High] and Target names the requested type in messages.
  static int64_t ToInteger(const Variant& V, TVarType Target, int64_t Low, int64_t High) {
    // Empty gives 0 at once. Unsigned values above the Int64 maximum overflow. Floats and dates
    // round half to even, and Currency drops its scale with the same rounding. Texts are tried as
    // Int64 first, which keeps integers beyond a double's 53 bits exact, and then as a float: "
    // 3.5 " reads as 3.5 and becomes 4. Each result from the switch is then checked against [Low,
    // High].
    const TVarType type = V.FType;
    int64_t value = 0;
    switch (type) {
      case varEmpty:
        return 0;
      case varSmallint: case varInteger: case varShortInt: case varInt64:
        value = V.FInt;
        break;
      case varByte: case varWord: case varLongWord: case varUInt64:
        if (V.FUInt > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
          OverflowError(type, Target);
        value = static_cast<int64_t>(V.FUInt);
        break;
      case varBoolean:
        value = V.FInt;
        break;
      case varSingle: case varDouble: case varDate:
        if (!RoundToInt64(V.FDouble, value)) OverflowError(type, Target);
        break;
      case varCurrency:
        value = static_cast<int64_t>(RoundScaled(V.FInt, Currency::Scale));
        break;
      case varString: case varOleStr: {
        AnsiString text = TextToParse(V);
        double number;
        if (!TryStrToInt64(text, value)) {
          if (!TryStrToFloat(text, number)) CastError(type, Target);
          if (!RoundToInt64(number, value)) OverflowError(type, Target);
        }
        break;
      }
      default:
        // Null, arrays, Dispatch, Error and any other kind cannot become integers.
        CastError(type, Target);
    }
    if (value < Low || value > High) OverflowError(type, Target);
    return value;
  }

  static uint64_t ToUInt64(const Variant& V) {
    // Unsigned kinds are returned as stored. A float or date at or above 2^63 is converted
    // directly, up to just below 2^64. Every other value goes through ToInteger limited to [0,
    // Int64 max], so negative numbers overflow.
    if (IsUnsignedType(V.FType)) return V.FUInt;
    if (V.FType == varDouble || V.FType == varSingle || V.FType == varDate) {
      // Beyond the signed range only a float can name such a value.
      long double whole = RoundHalfEven(V.FDouble);
      if (whole >= 9223372036854775808.0L) {
        if (whole >= 18446744073709551616.0L) OverflowError(V.FType, varUInt64);
        return static_cast<uint64_t>(whole);
      }
    }
    return static_cast<uint64_t>(ToInteger(V, varUInt64, 0, std::numeric_limits<int64_t>::max()));
  }

  // Currency divides its scaled integer by the scale. 64-bit integers beyond 2^53 lose precision
  // in the conversion, and texts must parse as floats.
  static double ToDouble(const Variant& V, TVarType Target) {
    const TVarType type = V.FType;
    switch (type) {
      case varEmpty:
        return 0;
      case varSmallint: case varInteger: case varShortInt: case varInt64: case varBoolean:
        return static_cast<double>(V.FInt);
      case varByte: case varWord: case varLongWord: case varUInt64:
        return static_cast<double>(V.FUInt);
      case varSingle: case varDouble: case varDate:
        return V.FDouble;
      case varCurrency:
        return static_cast<double>(V.FInt) / Currency::Scale;
      case varString: case varOleStr: {
        AnsiString text = TextToParse(V);
        double value;
        if (!TryStrToFloat(text, value)) CastError(type, Target);
        return value;
      }
      default:
        CastError(type, Target);
    }
  }

  // Texts are tried with the currency reader first, then as a float that must fit the currency
  // range. Floats and dates go through Currency::TryFromDouble. The default branch covers Empty,
  // Boolean and the integer kinds: the integer is multiplied by the scale in 128 bits and must
  // still fit an Int64.
  static Currency ToCurrency(const Variant& V) {
    const TVarType type = V.FType;
    switch (type) {
      case varCurrency:
        return Currency::FromScaled(V.FInt);
      case varString: case varOleStr: {
        AnsiString text = TextToParse(V);
        Currency value;
        if (TryStrToCurr(text, value)) return value;
        double number;
        if (!TryStrToFloat(text, number)) CastError(type, varCurrency);
        if (!Currency::TryFromDouble(number, value)) OverflowError(type, varCurrency);
        return value;
      }
      case varSingle: case varDouble: case varDate: {
        Currency value;
        if (!Currency::TryFromDouble(V.FDouble, value)) OverflowError(type, varCurrency);
        return value;
      }
      default: {
        __int128 scaled = static_cast<__int128>(ToInteger(V, varCurrency, std::numeric_limits<int64_t>::min(),
                                                          std::numeric_limits<int64_t>::max())) *
                          Currency::Scale;
        if (!FitsInt64(scaled)) OverflowError(type, varCurrency);
        return Currency::FromScaled(static_cast<int64_t>(scaled));
      }
    }
  }

  // Only texts are read as dates. Every other kind uses its number as the date value, so Empty
  // becomes 0 and Booleans or integers their numeric value.
  static TDateTime ToDate(const Variant& V) {
    const TVarType type = V.FType;
    if (type == varString || type == varOleStr) {
      AnsiString text = TextToParse(V);
      TDateTime value;
      if (!TryStrToDateTime(text, value)) CastError(type, varDate);
      return value;
    }
    return TDateTime(ToDouble(V, varDate));
  }

  // Any nonzero number is true, Currency by its scaled value. Texts must be accepted by
  // TryStrToBool, and Null and non-numeric kinds fail.
  static bool ToBoolean(const Variant& V) {
    const TVarType type = V.FType;
    switch (type) {
      case varEmpty:
        return false;
      case varSmallint: case varInteger: case varShortInt: case varInt64: case varBoolean:
      case varCurrency:
        return V.FInt != 0;
      case varByte: case varWord: case varLongWord: case varUInt64:
        return V.FUInt != 0;
      case varSingle: case varDouble: case varDate:
        return V.FDouble != 0;
      case varString: case varOleStr: {
        AnsiString text = TextToParse(V);
        bool value;
        if (!TryStrToBool(text, value)) CastError(type, varBoolean);
        return value;
      }
      default:
        CastError(type, varBoolean);
    }
  }

  // Empty becomes an empty text and OleStr goes through the code page. Numbers, Booleans, currency
  // and dates are formatted by the run-time's text functions; Null, arrays and references fail
  // with String as the target.
  static AnsiString ToAnsi(const Variant& V) {
    const TVarType type = V.FType;
    switch (type) {
      case varEmpty:
        return {};
      case varString:
        return AnsiString(Ansi(V));
      case varOleStr:
        return WideToAnsiText(Wide(V));
      case varSmallint: case varInteger: case varShortInt: case varInt64:
        return IntToStr(static_cast<long long>(V.FInt));
      case varByte: case varWord: case varLongWord: case varUInt64:
        return IntToStr(static_cast<unsigned long long>(V.FUInt));
      case varBoolean:
        return BoolToStr(V.FInt != 0, true);
      case varSingle: case varDouble:
        return FloatToStr(V.FDouble);
      case varCurrency:
        return CurrToStr(Currency::FromScaled(V.FInt));
      case varDate:
        return DateTimeToStr(TDateTime(V.FDouble));
      default:
        CastError(type, varString);
    }
  }

  static WideString ToWide(const Variant& V) {
    // An OleStr is copied and a String is widened directly. Null and kinds with no text form fail
    // with OleStr as the target; any other kind is formatted as ANSI first and then widened.
    if (V.FType == varOleStr) return WideString(Wide(V));
    if (V.FType == varNull) CastError(varNull, varOleStr);
    if (V.FType == varString) return AnsiToWideText(Ansi(V));
    if (V.FType & varArray || V.FType == varDispatch || V.FType == varError || V.FType == varUnknown)
      CastError(V.FType, varOleStr);
    return AnsiToWideText(ToAnsi(V));
  }

  // Null converts only to Null, Empty or Variant; for any other target this raises the cast error
  // with that target named.
  static void CheckNotNull(const Variant& V, TVarType Target) {
    if (V.FType == varNull) CastError(varNull, Target);
  }

  // Returns V unchanged when the type already matches. Targets with flag bits above the type mask
  // fail, and so do array sources. Empty, Null and Variant targets accept any other source. The
  // remaining targets reject Null and then dispatch to the matching reader, so Double 300.0 cast
  // to ShortInt overflows while 100.0 becomes ShortInt 100.
  static Variant Cast(const Variant& V, TVarType Target) {
    if (V.FType == Target) return V;
    if ((Target & ~varTypeMask) != 0 || (V.FType & varArray)) CastError(V.FType, Target);
    switch (Target) {
      case varEmpty:
        return Variant();
      case varNull:
        return Variant::Null();
      case varVariant:
        return V;
      default:
        break;
    }
    CheckNotNull(V, Target);
    switch (Target) {
      case varSmallint:
        return FromInt(varSmallint, ToInteger(V, Target, INT16_MIN, INT16_MAX));
      case varInteger:
        return FromInt(varInteger, ToInteger(V, Target, INT32_MIN, INT32_MAX));
      case varShortInt:
        return FromInt(varShortInt, ToInteger(V, Target, INT8_MIN, INT8_MAX));
      case varInt64:
        return FromInt(varInt64, ToInteger(V, Target, INT64_MIN, INT64_MAX));
      case varByte:
        return Variant(static_cast<uint8_t>(ToInteger(V, Target, 0, UINT8_MAX)));
      case varWord:
        return Variant(static_cast<uint16_t>(ToInteger(V, Target, 0, UINT16_MAX)));
      case varLongWord:
        return Variant(static_cast<uint32_t>(ToInteger(V, Target, 0, UINT32_MAX)));
      case varUInt64:
        return Variant(static_cast<uint64_t>(ToUInt64(V)));
      case varSingle: {
        double value = ToDouble(V, Target);
        // Only finite values beyond the float range overflow; infinities and NaN pass through to
        // the float cast.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
          OverflowError(V.FType, Target);
        return Variant(static_cast<float>(value));
      }
      case varDouble:
        return Variant(ToDouble(V, Target));
      case varCurrency:
        return Variant(ToCurrency(V));
      case varDate:
        return Variant(ToDate(V));
      case varBoolean:
        return Variant(ToBoolean(V));
      case varString:
        return Variant(ToAnsi(V));
      case varOleStr:
        return Variant(ToWide(V));
      case varDispatch:
        // Only Empty becomes a Dispatch, as a null interface; any other source fails.
        if (V.FType == varEmpty) return Variant(static_cast<IDispatch*>(nullptr));
        CastError(V.FType, Target);
      default:
        CastError(V.FType, Target);
    }
  }

  // ---- arrays ----

  static const TVarArrayData& ArrayOf(const Variant& V) {
    // Read-only access that may see shared data; any non-array variant fails with NotAnArray.
    if (!(V.FType & varArray)) NotAnArray();
    return *V.FArray;
  }
  // The array's data for writing: its own, shared with no other variant.
  static TVarArrayData& WritableArrayOf(Variant& V) {
    if (!(V.FType & varArray)) NotAnArray();
    // When another variant shares the data, this variant switches to a fresh copy and drops its
    // hold on the old block, so the other holders keep the unchanged original. A copy made here
    // starts unlocked and shareable.
    if (V.FArray->Refs.load(std::memory_order_acquire) > 1) {
      TVarArrayData* own = new TVarArrayData(*V.FArray);
      V.FArray->Release();
      V.FArray = own;
    }
    return *V.FArray;
  }

  // Elements held as Variants are returned as copies. Raw elements are read with memcpy, which
  // assumes neither alignment nor type, and wrapped in a Variant of the element type. A Boolean
  // slot is true for any nonzero 16-bit value.
  static Variant ReadElement(const TVarArrayData& A, size_t Offset) {
    if (A.HoldsVariants()) return A.Items[Offset];
    const unsigned char* p = A.Raw.data() + Offset * ElementSize(A.ElementType);
    auto read = [p](auto Sample) {
      decltype(Sample) value;
      std::memcpy(&value, p, sizeof value);
      return value;
    };
    switch (A.ElementType) {
      case varShortInt: return Variant(read(int8_t{}));
      case varByte: return Variant(read(uint8_t{}));
      case varSmallint: return Variant(read(int16_t{}));
      case varWord: return Variant(read(uint16_t{}));
      case varBoolean: return Variant(read(int16_t{}) != 0);
      case varInteger: return Variant(read(int32_t{}));
      case varLongWord: return Variant(read(uint32_t{}));
      case varError: return VarAsError(read(int32_t{}));
      case varSingle: return Variant(read(float{}));
      case varDouble: return Variant(read(double{}));
      case varDate: return Variant(TDateTime(read(double{})));
      case varCurrency: return Variant(Currency::FromScaled(read(int64_t{})));
      case varInt64: return Variant(read(int64_t{}));
      case varUInt64: return Variant(read(uint64_t{}));
      default: ArrayCreateError();
    }
  }

  // A Variant array stores Value as it is. Any other array first casts Value to the element type,
  // so a write can raise a conversion or overflow error, and the element is unchanged when it
  // does. Raw slots take the cast value narrowed to the slot width; writing the text "7" to a Byte
  // array stores the single byte 7.
  static void WriteElement(TVarArrayData& A, size_t Offset, const Variant& Value) {
    if (A.ElementType == varVariant) {
      A.Items[Offset] = Value;
      return;
    }
    Variant converted = Cast(Value, A.ElementType);
    if (A.HoldsVariants()) {
      A.Items[Offset] = std::move(converted);
      return;
    }
    unsigned char* p = A.Raw.data() + Offset * ElementSize(A.ElementType);
    auto write = [p](auto Value) { std::memcpy(p, &Value, sizeof Value); };
    switch (A.ElementType) {
      case varShortInt: write(static_cast<int8_t>(converted.FInt)); break;
      case varByte: write(static_cast<uint8_t>(converted.FUInt)); break;
      case varSmallint: write(static_cast<int16_t>(converted.FInt)); break;
      case varWord: write(static_cast<uint16_t>(converted.FUInt)); break;
      case varBoolean: write(static_cast<int16_t>(converted.FInt)); break;
      case varInteger: write(static_cast<int32_t>(converted.FInt)); break;
      case varLongWord: write(static_cast<uint32_t>(converted.FUInt)); break;
      case varError: write(static_cast<int32_t>(converted.FInt)); break;
      case varSingle: write(static_cast<float>(converted.FDouble)); break;
      case varDouble: case varDate: write(converted.FDouble); break;
      case varCurrency: case varInt64: write(converted.FInt); break;
      case varUInt64: write(converted.FUInt); break;
      default: ArrayCreateError();
    }
  }

  // Reads through shared data without copying it.
  static Variant Get(const Variant& V, const int* Indexes, size_t Count) {
    const TVarArrayData& a = ArrayOf(V);
    return ReadElement(a, a.Offset(Indexes, Count));
  }

  static void Put(Variant& V, const int* Indexes, size_t Count, const Variant& Value) {
    // Value may be an element of this very array; copy before writing.
    Variant copy = Value;
    TVarArrayData& a = WritableArrayOf(V);
    WriteElement(a, a.Offset(Indexes, Count), copy);
  }

  // Bounds holds a low/high pair per dimension, first dimension first; an empty or odd list, or
  // more than MaxArrayDims pairs, is an invalid argument. {1,3, 0,4} gives two dimensions of 3 and
  // 5 indexes and 15 elements. A high bound one below its low bound makes an empty dimension. A
  // lower high bound is an error, and so is an element count that overflows size_t.
  static Variant Create(const int* Bounds, size_t Count, TVarType ElementType) {
    if (Count == 0 || Count % 2 != 0 || Count / 2 > MaxArrayDims) InvalidArg();
    if (!IsValidArrayElementType(ElementType)) ArrayCreateError();
    auto data = std::make_unique<TVarArrayData>();
    data->ElementType = ElementType;
    size_t elements = 1;
    for (size_t i = 0; i < Count; i += 2) {
      int64_t count = static_cast<int64_t>(Bounds[i + 1]) - Bounds[i] + 1;
      if (count < 0) ArrayCreateError();
      if (__builtin_mul_overflow(elements, static_cast<size_t>(count), &elements)) ArrayCreateError();
      data->Bounds.push_back({Bounds[i], count});
    }
    // Allocation failures become ArrayCreateError, and the unique_ptr frees the half-built data on
    // any exception.
    try {
      data->Resize(elements);
    } catch (const std::bad_alloc&) {
      ArrayCreateError();
    } catch (const std::length_error&) {
      ArrayCreateError();
    }
    // Ownership passes to the variant, whose reference is the initial count of one.
    return FromArray(data.release());
  }

  // Operations that are not defined for arrays, references and error codes.
  static bool IsOperand(TVarType T) {
    // Null, Empty, numbers, dates, Booleans and texts pass. Comparison and arithmetic raise
    // InvalidOp for the rest.
    return !(T & varArray) && T != varDispatch && T != varError && T != varUnknown;
  }

  static bool IsText(TVarType T) { return T == varString || T == varOleStr; }
};

// ---- Variant ------------------------------------------------------------------

// Data sets hold millions of values; keep the type within three words.
static_assert(sizeof(Variant) <= 24);

// A single character becomes a one-character String.
Variant::Variant(char Value) : FType(varString), FText(NewText(std::string_view(&Value, 1))) {}
// A null pointer is read as an empty text and so stores a null block.
Variant::Variant(const char* Value)
    : FType(varString), FText(NewText(std::string_view(Value ? Value : ""))) {}
Variant::Variant(const AnsiString& Value) : FType(varString), FText(NewText(std::string_view(Value))) {}
Variant::Variant(const char16_t* Value)
    : FType(varOleStr), FText(NewText(std::u16string_view(Value ? Value : u""))) {}
Variant::Variant(const WideString& Value)
    : FType(varOleStr), FText(NewText(std::u16string_view(Value))) {}

// Copies the whole 64-bit payload, whichever member it holds, then takes a hold on what it points
// to. Shareable array data gains a reference, while locked or unshareable data is copied element
// by element. Texts and interfaces gain a reference.
Variant::Variant(const Variant& Other) : FType(Other.FType), FUInt(Other.FUInt) {
  if (FType & varArray) {
    if (Other.FArray->Shareable())
      FArray->AddRef();
    else
      FArray = new TVarArrayData(*Other.FArray);
  } else if (FType == varString || FType == varOleStr) {
    AddRefText(FText);
  } else if (FType == varDispatch) {
    if (FDispatch) FDispatch->AddRef();
  }
}

Variant& Variant::operator=(const Variant& Other) {
  if (this != &Other) {
    // Copy first: Other may live inside the array this variant owns.
    Variant copy(Other);
    *this = std::move(copy);
  }
  return *this;
}

// Installs the new value before the old one is released. The old content moves into a local that
// is destroyed when the block ends, by which time FType and FUInt already hold Other's former
// value. Other is left Empty.
Variant& Variant::operator=(Variant&& Other) noexcept {
  if (this != &Other) {
    // Detach first: releasing may run a destructor that touches Other's owner.
    TVarType type = Other.FType;
    uint64_t bits = Other.FUInt;
    Other.FType = varEmpty;
    Other.FInt = 0;
    Variant old(std::move(*this));
    FType = type;
    FUInt = bits;
  }
  return *this;
}

// Drops this variant's hold on whatever the payload owns; the other kinds own nothing.
void Variant::Release() noexcept {
  if (FType & varArray) {
    FArray->Release();
  } else if (FType == varString || FType == varOleStr) {
    ReleaseText(FText);
  } else if (FType == varDispatch) {
    if (FDispatch) FDispatch->Release();
  }
}

// Null fails here; Empty gives an empty text.
AnsiString Variant::AsString() const {
  TVariantAccess::CheckNotNull(*this, varString);
  return TVariantAccess::ToAnsi(*this);
}

// Null is rejected inside ToWide.
WideString Variant::AsWideString() const { return TVariantAccess::ToWide(*this); }

// The range is 32-bit, so Int64 5000000000 or Double 3e9 raise an overflow error.
int Variant::AsInteger() const {
  TVariantAccess::CheckNotNull(*this, varInteger);
  return static_cast<int>(TVariantAccess::ToInteger(*this, varInteger, INT32_MIN, INT32_MAX));
}

int64_t Variant::AsInt64() const {
  TVariantAccess::CheckNotNull(*this, varInt64);
  return TVariantAccess::ToInteger(*this, varInt64, INT64_MIN, INT64_MAX);
}

double Variant::AsFloat() const {
  TVariantAccess::CheckNotNull(*this, varDouble);
  return TVariantAccess::ToDouble(*this, varDouble);
}

Currency Variant::AsCurrency() const {
  TVariantAccess::CheckNotNull(*this, varCurrency);
  return TVariantAccess::ToCurrency(*this);
}

TDateTime Variant::AsDate() const {
  TVariantAccess::CheckNotNull(*this, varDate);
  return TVariantAccess::ToDate(*this);
}

bool Variant::AsBoolean() const {
  TVariantAccess::CheckNotNull(*this, varBoolean);
  return TVariantAccess::ToBoolean(*this);
}

// Returns the stored pointer without adding a reference; Empty reads as a null interface.
IDispatch* Variant::AsDispatch() const {
  if (FType == varDispatch) return FDispatch;
  if (FType == varEmpty) return nullptr;
  CastError(FType, varDispatch);
}

Variant Variant::GetElement(std::initializer_list<int> Indexes) const {
  return TVariantAccess::Get(*this, Indexes.begin(), Indexes.size());
}
Variant Variant::GetElement(const std::vector<int>& Indexes) const {
  return TVariantAccess::Get(*this, Indexes.data(), Indexes.size());
}
void Variant::PutElement(std::initializer_list<int> Indexes, const Variant& Value) {
  TVariantAccess::Put(*this, Indexes.begin(), Indexes.size(), Value);
}
void Variant::PutElement(const std::vector<int>& Indexes, const Variant& Value) {
  TVariantAccess::Put(*this, Indexes.data(), Indexes.size(), Value);
}

// The index and element type are checked against the current data before any copy is made, so a
// failing call leaves sharing untouched. Only arrays whose element type is Variant qualify; the
// others raise InvalidArg.
Variant& Variant::operator[](int Index) {
  const TVarArrayData& shared = TVariantAccess::ArrayOf(*this);
  size_t offset = shared.Offset(&Index, 1);
  if (shared.ElementType != varVariant) InvalidArg();
  TVarArrayData& a = TVariantAccess::WritableArrayOf(*this);
  // The element may be written through the reference at any later time.
  a.Unshareable = true;
  return a.Items[offset];
}

// Returns a copy and works for every element type, raw ones included.
Variant Variant::operator[](int Index) const { return TVariantAccess::Get(*this, &Index, 1); }

// A read-only reference into a Variant, OleStr or Dispatch array, taken without copying the data
// or marking it unshareable; raw arrays raise InvalidArg. The reference stays valid only while
// this variant keeps the same data.
const Variant& Variant::Element(int Index) const {
  const TVarArrayData& a = TVariantAccess::ArrayOf(*this);
  size_t offset = a.Offset(&Index, 1);
  if (!a.HoldsVariants()) InvalidArg();
  return a.Items[offset];
}

// ---- comparison ---------------------------------------------------------------
namespace {

// Unordered arises only when a NaN is compared, and each operator then answers false.
enum class TOrder { Less, Equal, Greater, Unordered };

template <class T>
TOrder OrderOf(const T& A, const T& B) {
  if (A < B) return TOrder::Less;
  if (B < A) return TOrder::Greater;
  if (A == B) return TOrder::Equal;
  return TOrder::Unordered;  // NaN
}

// The value of an integer-like operand (integer kinds, Boolean, Empty), wide
// enough for every signed and unsigned 64-bit value.
__int128 WideInteger(const Variant& V) {
  if (IsUnsignedType(V.VarType())) return static_cast<__int128>(TVariantAccess::UInt(V));
  if (V.VarType() == varEmpty) return 0;
  return TVariantAccess::Int(V);
}

bool IsIntegerLike(TVarType T) { return IsIntegerType(T) || T == varBoolean || T == varEmpty; }

// When either side is wide, both are compared as wide texts, code unit by code unit. Otherwise the
// ANSI bytes are compared directly, with no locale.
TOrder CompareTexts(const Variant& A, const Variant& B) {
  if (A.VarType() == varOleStr || B.VarType() == varOleStr)
    return OrderOf(A.AsWideString(), B.AsWideString());
  return OrderOf(TVariantAccess::Ansi(A), TVariantAccess::Ansi(B));
}

// The text operand is read as the kind of the other operand.
Variant TextAsKindOf(const Variant& Text, TVarType Other) {
  switch (Other) {
    case varDate: return Variant(Text.AsDate());
    case varBoolean: return Variant(Text.AsBoolean());
    case varCurrency: return Variant(Text.AsCurrency());
    default: return Variant(Text.AsFloat());
  }
}

// The order of tests matters. Non-operands fail first and Null decides next. Then come texts, with
// Empty acting as text beside a text, then text against a number by conversion and a recursive
// call, then exact integers, exact currency, and last Double. Example: "10" against Integer 9
// becomes Double 10 against 9 and answers Greater.
TOrder CompareValues(const Variant& A, const Variant& B) {
  const TVarType ta = A.VarType(), tb = B.VarType();
  if (!TVariantAccess::IsOperand(ta) || !TVariantAccess::IsOperand(tb)) InvalidOp();
  // Null equals Null and is less than any other value.
  if (ta == varNull || tb == varNull) {
    if (ta == tb) return TOrder::Equal;
    return ta == varNull ? TOrder::Less : TOrder::Greater;
  }
  const bool textA = TVariantAccess::IsText(ta) || ta == varEmpty;
  const bool textB = TVariantAccess::IsText(tb) || tb == varEmpty;
  if (textA && textB) {
    // Empty against Empty is equal; Empty against a text goes through the text comparison.
    if (ta == varEmpty && tb == varEmpty) return TOrder::Equal;
    return CompareTexts(A, B);
  }
  if (TVariantAccess::IsText(ta)) return CompareValues(TextAsKindOf(A, tb), B);
  if (TVariantAccess::IsText(tb)) return CompareValues(A, TextAsKindOf(B, ta));

  // Integer kinds, Booleans and Empty compare exactly in 128 bits, with no rounding through
  // Double.
  if (IsIntegerLike(ta) && IsIntegerLike(tb)) return OrderOf(WideInteger(A), WideInteger(B));
  // Currency against integer-like operands compares as scaled 128-bit integers, so no rounding
  // through Double occurs.
  if ((ta == varCurrency || IsIntegerLike(ta)) && (tb == varCurrency || IsIntegerLike(tb))) {
    auto scaled = [](const Variant& V) -> __int128 {
      return V.VarType() == varCurrency ? TVariantAccess::Int(V) : WideInteger(V) * Currency::Scale;
    };
    return OrderOf(scaled(A), scaled(B));
  }
  // Everything else, dates and floats included, is compared as Double.
  return OrderOf(A.AsFloat(), B.AsFloat());
}

}  // namespace

// == is true only for Equal, so a NaN is not equal to itself.
bool operator==(const Variant& A, const Variant& B) { return CompareValues(A, B) == TOrder::Equal; }
bool operator<(const Variant& A, const Variant& B) { return CompareValues(A, B) == TOrder::Less; }
bool operator>(const Variant& A, const Variant& B) { return CompareValues(A, B) == TOrder::Greater; }
// Unordered results give false here too, which !(A > B) would not.
bool operator<=(const Variant& A, const Variant& B) {
  TOrder order = CompareValues(A, B);
  return order == TOrder::Less || order == TOrder::Equal;
}
bool operator>=(const Variant& A, const Variant& B) {
  TOrder order = CompareValues(A, B);
  return order == TOrder::Greater || order == TOrder::Equal;
}

// ---- arithmetic ---------------------------------------------------------------
namespace {

enum class TArith { Add, Subtract, Multiply, Divide };

// Only division checks for zero, raising EZeroDivide. The other results follow IEEE rules, so
// overflow gives an infinity.
double ApplyDouble(TArith Op, double A, double B) {
  switch (Op) {
    case TArith::Add: return A + B;
    case TArith::Subtract: return A - B;
    case TArith::Multiply: return A * B;
    case TArith::Divide:
      if (B == 0) throw EZeroDivide("Floating point division by zero");
      return A / B;
  }
  return 0;
}

// The order of tests picks the result kind. Non-operands fail, Null propagates, and texts are
// joined or converted. Then come dates, floats and division, currency, and last exact integers.
Variant Arithmetic(TArith Op, const Variant& A, const Variant& B) {
  const TVarType ta = A.VarType(), tb = B.VarType();
  if (!TVariantAccess::IsOperand(ta) || !TVariantAccess::IsOperand(tb)) InvalidOp();
  if (ta == varNull || tb == varNull) return Variant::Null();

  const bool textA = TVariantAccess::IsText(ta), textB = TVariantAccess::IsText(tb);
  // Add joins texts when both operands are text or Empty and at least one is text, so "ab" + Empty
  // gives "ab", and any OleStr makes the result wide. Empty + Empty is not joined and falls
  // through to the integer path, giving Integer 0.
  if (Op == TArith::Add && (textA || ta == varEmpty) && (textB || tb == varEmpty) && (textA || textB)) {
    if (ta == varOleStr || tb == varOleStr) return Variant(A.AsWideString() + B.AsWideString());
    AnsiString joined(TVariantAccess::Ansi(A));
    joined += TVariantAccess::Ansi(B);
    return Variant(joined);
  }
  if (textA || textB) {
    // A text meets a number: it is read as a number of the other operand's
    // kind (two texts, or a text and Empty, as Double).
    Variant a = textA ? TextAsKindOf(A, textB ? varDouble : tb) : A;
    Variant b = textB ? TextAsKindOf(B, textA ? varDouble : ta) : B;
    // The converted pair holds no text, so the recursion cannot loop.
    return Arithmetic(Op, a, b);
  }

  // Multiplying or dividing with a date gives a Double too; for example date 45000.5 - date
  // 45000.0 is Double 0.5.
  if (ta == varDate || tb == varDate) {
    double value = ApplyDouble(Op, A.AsFloat(), B.AsFloat());
    // A date moved by a number stays a date; a difference of dates is a number.
    bool isDate = (Op == TArith::Add) || (Op == TArith::Subtract && !(ta == varDate && tb == varDate));
    return isDate ? Variant(TDateTime(value)) : Variant(value);
  }
  // Division always yields a float, even between integers: Integer 7 / Integer 2 is Double 3.5. A
  // Single result is kept only for Single with Single, and not for division.
  if (ta == varSingle || ta == varDouble || tb == varSingle || tb == varDouble ||
      Op == TArith::Divide) {
    double value = ApplyDouble(Op, A.AsFloat(), B.AsFloat());
    if (ta == varSingle && tb == varSingle && Op != TArith::Divide) return Variant(static_cast<float>(value));
    return Variant(value);
  }
  // Currency operands are scaled integers, and integer-like ones are scaled up to match. Division
  // never arrives here. Sums, differences and rounded products outside the Int64 range raise
  // ValueOverflow.
  if (ta == varCurrency || tb == varCurrency) {
    __int128 a = ta == varCurrency ? TVariantAccess::Int(A) : WideInteger(A) * Currency::Scale;
    __int128 b = tb == varCurrency ? TVariantAccess::Int(B) : WideInteger(B) * Currency::Scale;
    __int128 result;
    switch (Op) {
      case TArith::Add: result = a + b; break;
      case TArith::Subtract: result = a - b; break;
      default: {
        // Both factors carry the scale once; take it out once, rounding.
        __int128 product;
        if (__builtin_mul_overflow(a, b, &product)) ValueOverflow();
        result = RoundScaled(product, Currency::Scale);
        break;
      }
    }
    if (!FitsInt64(result)) ValueOverflow();
    return Variant(Currency::FromScaled(static_cast<int64_t>(result)));
  }

  // Integer kinds: exact, growing from Integer to Int64 to Double as needed.
  __int128 a = WideInteger(A), b = WideInteger(B), result = 0;
  switch (Op) {
    case TArith::Add: result = a + b; break;
    case TArith::Subtract: result = a - b; break;
    case TArith::Multiply:
      // A product too large for 128 bits is computed in Double instead of failing.
      if (__builtin_mul_overflow(a, b, &result))
        return Variant(static_cast<double>(a) * static_cast<double>(b));
      break;
    case TArith::Divide: break;  // handled with the floats
  }
  // A result stays Integer only when both operands are narrow and it fits 32 bits. Smallint 30000
  // + Smallint 30000 gives Integer 60000, and Integer 2000000000 + Integer 2000000000 gives Int64
  // 4000000000. Results outside the Int64 range, unsigned ones included, become Double.
  if (IsNarrowIntegerType(ta) && IsNarrowIntegerType(tb) && result >= INT32_MIN && result <= INT32_MAX)
    return Variant(static_cast<int>(result));
  if (FitsInt64(result)) return Variant(static_cast<int64_t>(result));
  return Variant(static_cast<double>(result));
}

}  // namespace

Variant operator+(const Variant& A, const Variant& B) { return Arithmetic(TArith::Add, A, B); }
Variant operator-(const Variant& A, const Variant& B) { return Arithmetic(TArith::Subtract, A, B); }
Variant operator*(const Variant& A, const Variant& B) { return Arithmetic(TArith::Multiply, A, B); }
Variant operator/(const Variant& A, const Variant& B) { return Arithmetic(TArith::Divide, A, B); }

// ---- free functions -----------------------------------------------------------

Variant VarAsError(int32_t Code) { return TVariantAccess::FromInt(varError, Code); }

TVarType VarType(const Variant& V) { return V.VarType(); }
bool VarIsEmpty(const Variant& V) { return V.VarType() == varEmpty; }
bool VarIsNull(const Variant& V) { return V.VarType() == varNull; }
// Clear means Empty, or a Dispatch holding a null interface.
bool VarIsClear(const Variant& V) {
  return V.VarType() == varEmpty || (V.VarType() == varDispatch && !TVariantAccess::Dispatch(V));
}
bool VarIsStr(const Variant& V) { return TVariantAccess::IsText(V.VarType()); }
// Boolean counts as ordinal here.
bool VarIsOrdinal(const Variant& V) { return IsIntegerType(V.VarType()) || V.VarType() == varBoolean; }
// Currency counts as a float kind here.
bool VarIsFloat(const Variant& V) {
  TVarType t = V.VarType();
  return t == varSingle || t == varDouble || t == varCurrency;
}
bool VarIsNumeric(const Variant& V) { return VarIsOrdinal(V) || VarIsFloat(V); }
bool VarIsArray(const Variant& V) { return V.IsArray(); }
bool VarIsError(const Variant& V) { return V.VarType() == varError; }

AnsiString VarToStr(const Variant& V) { return VarToStrDef(V, AnsiString()); }
// Only Null takes the default; other non-text kinds are formatted or raise a cast error.
AnsiString VarToStrDef(const Variant& V, const AnsiString& Default) {
  return V.IsNull() ? Default : V.AsString();
}
WideString VarToWideStr(const Variant& V) { return VarToWideStrDef(V, WideString()); }
WideString VarToWideStrDef(const Variant& V, const WideString& Default) {
  return V.IsNull() ? Default : V.AsWideString();
}

// Follows Cast's rules: an equal type returns V unchanged, and arrays and flagged targets fail.
Variant VarAsType(const Variant& V, TVarType Type) { return TVariantAccess::Cast(V, Type); }

// Known base kinds are named from the table and String by its own test; any other value is written
// as "$" followed by four hexadecimal digits. The array and by-reference flags add prefixes in
// that order, giving e.g. "ByRef Array Integer".
AnsiString VarTypeAsText(TVarType Type) {
  static const char* const Names[] = {
      "Empty",   "Null",     "Smallint", "Integer", "Single",   "Double", "Currency",
      "Date",    "OleStr",   "Dispatch", "Error",   "Boolean",  "Variant", "Unknown",
      "Decimal", nullptr,    "ShortInt", "Byte",    "Word",     "LongWord", "Int64",
      "UInt64"};
  const TVarType base = Type & varTypeMask;
  AnsiString name;
  if (base < std::size(Names) && Names[base])
    name = Names[base];
  else if (base == varString)
    name = "String";
  else
    name = "$" + IntToHex(static_cast<int>(base), 4);
  if (Type & varArray) name = "Array " + name;
  if (Type & varByRef) name = "ByRef " + name;
  return name;
}

// Unlike ==, Empty matches only Empty and Null only Null: VarSameValue(Empty, 0) is false although
// Empty == 0 is true.
bool VarSameValue(const Variant& A, const Variant& B) {
  if (A.IsEmpty() || B.IsEmpty()) return A.IsEmpty() && B.IsEmpty();
  if (A.IsNull() || B.IsNull()) return A.IsNull() && B.IsNull();
  return A == B;
}

// Empty and Null are matched as in VarSameValue and get vrNotEqual rather than an order. An
// unordered NaN comparison also gives vrNotEqual.
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  if (A.IsEmpty() || B.IsEmpty()) return A.IsEmpty() && B.IsEmpty() ? vrEqual : vrNotEqual;
  if (A.IsNull() || B.IsNull()) return A.IsNull() && B.IsNull() ? vrEqual : vrNotEqual;
  switch (CompareValues(A, B)) {
    case TOrder::Equal: return vrEqual;
    case TOrder::Less: return vrLessThan;
    case TOrder::Greater: return vrGreaterThan;
    case TOrder::Unordered: break;
  }
  return vrNotEqual;
}

// Assigning a fresh Variant releases the old content through move assignment.
void VarClear(Variant& V) { V = Variant(); }

// ---- arrays -------------------------------------------------------------------

Variant VarArrayCreate(std::initializer_list<int> Bounds, TVarType ElementType) {
  return TVariantAccess::Create(Bounds.begin(), Bounds.size(), ElementType);
}

Variant VarArrayCreate(const std::vector<int>& Bounds, TVarType ElementType) {
  return TVariantAccess::Create(Bounds.data(), Bounds.size(), ElementType);
}

namespace {
// Builds a one-dimensional Variant array indexed from 0, so no values give bounds 0..-1, an empty
// array. The new data has a single holder, so WritableArrayOf returns it without copying.
Variant ArrayOfValues(const Variant* Values, size_t Count) {
  // The high bound Count - 1 must fit an int.
  if (Count > static_cast<size_t>(std::numeric_limits<int>::max())) ArrayCreateError();
  Variant result = VarArrayCreate({0, static_cast<int>(Count) - 1}, varVariant);
  std::copy(Values, Values + Count, TVariantAccess::WritableArrayOf(result).Items.begin());
  return result;
}
}  // namespace

Variant VarArrayOf(std::initializer_list<Variant> Values) {
  return ArrayOfValues(Values.begin(), Values.size());
}

Variant VarArrayOf(const std::vector<Variant>& Values) {
  return ArrayOfValues(Values.data(), Values.size());
}

// A non-array has zero dimensions rather than raising an error.
int VarArrayDimCount(const Variant& A) {
  return A.IsArray() ? static_cast<int>(TVariantAccess::Array(A)->Bounds.size()) : 0;
}

namespace {
// Dimensions are numbered from 1. A non-array is an invalid argument, and a number outside
// 1..DimCount is a bad index.
const TVarArrayBound& BoundOf(const Variant& A, int Dim) {
  if (!A.IsArray()) InvalidArg();
  const auto& bounds = TVariantAccess::Array(A)->Bounds;
  if (Dim < 1 || Dim > static_cast<int>(bounds.size())) BadIndex();
  return bounds[Dim - 1];
}
}  // namespace

int VarArrayLowBound(const Variant& A, int Dim) { return BoundOf(A, Dim).LowBound; }

// An empty dimension reports one less than its low bound, e.g. low 0 and high -1.
int VarArrayHighBound(const Variant& A, int Dim) {
  const TVarArrayBound& bound = BoundOf(A, Dim);
  return static_cast<int>(bound.LowBound + bound.Count - 1);
}

// Only the last dimension changes. Because the first dimension varies fastest, the kept elements
// keep their offsets and slots are added or dropped at the end. The new count goes into Bounds
// only after Resize succeeds, so a failed allocation leaves the bounds as they were.
void VarArrayRedim(Variant& A, int HighBound) {
  if (!A.IsArray()) InvalidArg();
  // Checked on the current data before any copy is made, because locked data has pointers handed
  // out by VarArrayLock.
  if (TVariantAccess::Array(A)->LockCount > 0) ArrayLocked();
  TVarArrayData& data = TVariantAccess::WritableArrayOf(A);
  TVarArrayBound& last = data.Bounds.back();
  int64_t count = static_cast<int64_t>(HighBound) - last.LowBound + 1;
  if (count < 0) ArrayCreateError();
  size_t elements = static_cast<size_t>(count);
  // Elements = the new last count times every other dimension's count. A 3-by-5 array with bounds
  // from 0, redimmed to high bound 6, gives 3 * 7 = 21.
  for (size_t d = 0; d + 1 < data.Bounds.size(); ++d)
    if (__builtin_mul_overflow(elements, static_cast<size_t>(data.Bounds[d].Count), &elements))
      ArrayCreateError();
  try {
    data.Resize(elements);
  } catch (const std::bad_alloc&) {
    ArrayCreateError();
  } catch (const std::length_error&) {
    ArrayCreateError();
  }
  last.Count = count;
}

Variant VarArrayGet(const Variant& A, const std::vector<int>& Indexes) { return A.GetElement(Indexes); }

void VarArrayPut(Variant& A, const Variant& Value, const std::vector<int>& Indexes) {
  A.PutElement(Indexes, Value);
}

// Takes the data out of sharing first, so writes through the returned pointer reach only this
// variant; while it is locked, copies duplicate the elements. The pointer is to Variant objects
// for Variant, OleStr and Dispatch arrays and to packed raw bytes otherwise.
void* VarArrayLock(Variant& A) {
  TVarArrayData& data = TVariantAccess::WritableArrayOf(A);
  ++data.LockCount;
  return data.HoldsVariants() ? static_cast<void*>(data.Items.data()) : data.Raw.data();
}

// Gives read access without locking or unsharing, so the pointer may see data shared with other
// variants and must not be written through.
const void* VarArrayData(const Variant& A) {
  const TVarArrayData& data = TVariantAccess::ArrayOf(A);
  return data.HoldsVariants() ? static_cast<const void*>(data.Items.data()) : data.Raw.data();
}

// Each unlock must match an earlier lock; unlocking at zero raises InvalidArg.
void VarArrayUnlock(Variant& A) {
  TVarArrayData& data = TVariantAccess::WritableArrayOf(A);
  if (data.LockCount == 0) InvalidArg();
  --data.LockCount;
}
