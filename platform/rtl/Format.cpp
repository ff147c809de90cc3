/*
 * Expands % specifiers in an ANSI format string from a packed argument list. TFormatter walks the
 * format once: for each specifier it reads an optional index, alignment, width and precision, then
 * converts an argument by its type letter and pads the result. Arguments are consumed in order
 * through ArgIndex, which an explicit index resets. A malformed specifier or a mismatched argument
 * throws EConvertError quoting the format. The wide-text TVarRec constructors convert to the
 * process code page when the argument is built, so conversions only ever handle AnsiString.
 */
#include "platform/rtl/Format.h"

#include <cstdlib>
#include <limits>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Variant.h"

namespace {

// Wide-text arguments are written in the process code page, as the run-time
// converts a WideString argument for an ANSI Format.
AnsiString WideTextForFormat(const WideString& Text) { return WideToAnsi(Text); }

// The format text as error messages quote it: at most 31 bytes, without a
// two-byte character cut in half.
AnsiString QuotedFormat(const AnsiString& Fmt) {
  // Cuts only on character boundaries. Example: for a 40-byte format whose bytes 30 and 31 form
  // one two-byte character, End stops at 30.
  if (Fmt.size() <= 31) return Fmt;
  size_t End = 0;
  while (End < Fmt.size()) {
    size_t Next = End + CharSizeAt(Fmt, End);
    if (Next > 31) break;
    End = Next;
  }
  return Fmt.substr(0, End);
}

class TFormatter {
 public:
  TFormatter(const AnsiString& Fmt, const TVarRec* Args, size_t Count, const TFormatSettings& Settings)
      : Fmt(Fmt), Args(Args), Count(Count), Settings(Settings) {}

  // Copies the literal text between specifiers with one append each. A lone % at the end is
  // invalid, and %% gives a single percent sign.
  AnsiString Run() {
    AnsiString Out;
    const size_t n = Fmt.size();
    size_t i = 0;
    while (i < n) {
      size_t Percent = Fmt.find('%', i);
      if (Percent == AnsiString::npos) {
        Out.append(Fmt, i, AnsiString::npos);
        break;
      }
      Out.append(Fmt, i, Percent - i);
      i = Percent + 1;
      if (i >= n) Invalid();
      if (Fmt[i] == '%') {
        Out += '%';
        ++i;
        continue;
      }
      Out += Specifier(i);
    }
    return Out;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + QuotedFormat(Fmt) + "' invalid or incompatible with argument");
  }
  [[noreturn]] void Missing() const {
    throw EConvertError("No argument for format '" + QuotedFormat(Fmt) + "'");
  }

  const TVarRec& NextArg() {
    // Running out of arguments throws; arguments left over at the end are ignored.
    if (ArgIndex >= Count) Missing();
    return Args[ArgIndex++];
  }

  // A width, precision or index this large, written or taken from "*", is a
  // broken format or argument, not a request for gigabytes of padding.
  static constexpr long kMaxNumber = 1000000;

  // Digits, or "*" for the next argument, which must be an integer. Returns
  // false when neither is there.
  bool Number(size_t& i, int& Value) {
    // A * argument must be an Integer, or an Int64 that fits in int. Only the upper bound is
    // checked against kMaxNumber, so a negative value passes through.
    if (i < Fmt.size() && Fmt[i] == '*') {
      ++i;
      const TVarRec& a = NextArg();
      if (a.Kind == TVarRecKind::Integer ||
          (a.Kind == TVarRecKind::Int64 && a.VInt64 >= std::numeric_limits<int>::min() &&
           a.VInt64 <= std::numeric_limits<int>::max()))
        Value = static_cast<int>(a.VInt64);
      else
        Invalid();
      if (Value > kMaxNumber) Invalid();
      return true;
    }
    if (i >= Fmt.size() || Fmt[i] < '0' || Fmt[i] > '9') return false;
    long v = 0;
    while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') {
      v = v * 10 + (Fmt[i++] - '0');
      // Checked after each digit, so v stays far below the range of long before the throw.
      if (v > kMaxNumber) Invalid();
    }
    Value = static_cast<int>(v);
    return true;
  }

  // Formats the specifier after the "%" at i and moves i past it.
  AnsiString Specifier(size_t& i) {
    bool LeftAlign = false, HaveWidth = false;
    int Width = 0, Precision = -1, First;
    // A leading number followed by ':' is an argument index, and later specifiers continue from
    // it: "%1:s %s" with A, B, C gives B and then C. Otherwise that number is the width.
    if (Number(i, First)) {
      if (i < Fmt.size() && Fmt[i] == ':') {
        ++i;
        if (First < 0) Invalid();
        ArgIndex = static_cast<size_t>(First);
      } else {
        Width = First;
        HaveWidth = true;
      }
    }
    if (!HaveWidth) {
      if (i < Fmt.size() && Fmt[i] == '-') {
        LeftAlign = true;
        ++i;
      }
      Number(i, Width);
    }
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      // A negative precision from "*" means none, as an absent one does.
      if (!Number(i, Precision)) Precision = 0;
    }
    // The type letter is upper-cased by hand so both cases select the same conversion.
    if (i >= Fmt.size()) Invalid();
    const char Type = Fmt[i] >= 'a' && Fmt[i] <= 'z' ? static_cast<char>(Fmt[i] - 32) : Fmt[i];
    ++i;
    AnsiString Text = Convert(Type, NextArg(), Precision);
    // Width counts bytes and only pads; longer text is never cut. A negative width from * adds
    // nothing.
    if (Width > 0 && static_cast<int>(Text.size()) < Width) {
      if (LeftAlign)
        Text.append(Width - Text.size(), ' ');
      else
        Text.insert(0, Width - Text.size(), ' ');
    }
    return Text;
  }

  AnsiString Convert(char Type, const TVarRec& a, int Precision) {
    switch (Type) {
      case 'D':
      case 'U':
      case 'X': {
        int64_t Value;
        bool Wide;
        if (!IntegerOf(a, Value, Wide)) Invalid();
        return IntegerText(Type, Value, Wide, Precision);
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M':
        return FloatText(Type, a, Precision);
      case 'P':
        if (a.Kind != TVarRecKind::Pointer) Invalid();
        // Pointers print in hexadecimal with at least 8 digits.
        return IntToHex(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.VPointer)), 8);
      case 'S': {
        AnsiString Text = StringOf(a);
        // For %s, precision keeps at most that many bytes.
        if (Precision >= 0 && static_cast<size_t>(Precision) < Text.size()) Text.resize(Precision);
        return Text;
      }
      default:
        Invalid();
    }
  }

  // Wide is false for a 32-bit integer (for %u and %x its two's complement
  // has 32 bits).
  bool IntegerOf(const TVarRec& a, int64_t& Value, bool& Wide) const {
    switch (a.Kind) {
      case TVarRecKind::Integer:
        Value = a.VInt64;
        Wide = false;
        return true;
      case TVarRecKind::Int64:
        Value = a.VInt64;
        Wide = true;
        return true;
      case TVarRecKind::Variant:
      {
        Value = a.VVariant->AsInt64();
        const TVarType Type = a.VVariant->VarType() & varTypeMask;
        // A variant counts as wide when its own type is 64-bit or its value does not fit in int.
        Wide = Type == varInt64 || Type == varUInt64 || Value < std::numeric_limits<int>::min() ||
               Value > std::numeric_limits<int>::max();
      }
        return true;
      default:
        return false;
    }
  }

  static AnsiString IntegerText(char Type, int64_t Value, bool Wide, int Precision) {
    AnsiString Digits;
    bool Negative = false;
    if (Type == 'D') {
      Negative = Value < 0;
      // Negating through uint64 gives the magnitude even for the smallest int64, where negating
      // the signed value would overflow.
      uint64_t Magnitude = Negative ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
      Digits = std::to_string(Magnitude);
    } else {
      // For %u and %x a 32-bit argument keeps only its low 32 bits: an Integer -1 prints as
      // 4294967295 or FFFFFFFF, while an Int64 -1 gives sixteen F digits.
      uint64_t Bits = Wide ? static_cast<uint64_t>(Value) : static_cast<uint32_t>(Value);
      Digits = Type == 'U' ? std::to_string(Bits) : IntToHex(static_cast<unsigned long long>(Bits), 0);
    }
    // Zeros go in before the sign is added: %.5d of -42 gives -00042.
    if (Precision > static_cast<int>(Digits.size())) Digits.insert(0, Precision - Digits.size(), '0');
    return Negative ? "-" + Digits : Digits;
  }

  AnsiString FloatText(char Type, const TVarRec& a, int Precision) {
    double Value;
    switch (a.Kind) {
      case TVarRecKind::Extended:
        Value = a.VExtended;
        break;
      case TVarRecKind::Currency: {
        const Currency c = Currency::FromScaled(a.VInt64);
        // Fixed forms are written from the exact scaled value.
        if (Type == 'F' || Type == 'N' || Type == 'M') {
          int Decimals = Precision >= 0 ? Precision : DefaultDecimals(Type);
          return CurrToStrF(c, Type == 'F' ? ffFixed : Type == 'N' ? ffNumber : ffCurrency,
                            Decimals, Settings);
        }
        Value = c.ToDouble();
        break;
      }
      case TVarRecKind::Variant:
        Value = a.VVariant->AsFloat();
        break;
      default:
        Invalid();
    }
    // Defaults when no precision is given: 15 significant digits for E and G, 2 decimals for F and
    // N, and the settings' currency decimals for M.
    switch (Type) {
      case 'E':
        return FloatToStrF(Value, ffExponent, Precision >= 0 ? Precision : 15, 3, Settings);
      case 'G':
        return FloatToStrF(Value, ffGeneral, Precision >= 0 ? Precision : 15, 3, Settings);
      case 'F':
        return FloatToStrF(Value, ffFixed, 18, Precision >= 0 ? Precision : 2, Settings);
      case 'N':
        return FloatToStrF(Value, ffNumber, 18, Precision >= 0 ? Precision : 2, Settings);
      default:
        return FloatToStrF(Value, ffCurrency, 18, Precision >= 0 ? Precision : DefaultDecimals(Type),
                           Settings);
    }
  }

  int DefaultDecimals(char Type) const { return Type == 'M' ? Settings.CurrencyDecimals : 2; }

  AnsiString StringOf(const TVarRec& a) const {
    switch (a.Kind) {
      case TVarRecKind::Char:
      case TVarRecKind::AnsiString:
      case TVarRecKind::WideString:
        // Char, AnsiString and WideString arguments all arrive in VString; wide text was already
        // converted when the TVarRec was built.
        return a.VString;
      case TVarRecKind::PChar:
        return a.VPChar;
      case TVarRecKind::Variant:
        return VarToStr(*a.VVariant);
      default:
        Invalid();
    }
  }

  // Held by reference, so the formatter must not outlive the Format call that builds it.
  const AnsiString& Fmt;
  const TVarRec* Args;
  const size_t Count;
  const TFormatSettings& Settings;
  // Index of the next argument; NextArg advances it, and an explicit index overwrites it.
  size_t ArgIndex = 0;
};

}  // namespace

// Wide text is converted to the process code page once, here, rather than on each use.
TVarRec::TVarRec(char16_t Value)
    : Kind(TVarRecKind::WideString), VInt64(0), VString(WideTextForFormat(WideString(1, Value))) {}

TVarRec::TVarRec(const WideString& Value)
    : Kind(TVarRecKind::WideString), VInt64(0), VString(WideTextForFormat(Value)) {}

// A null pointer becomes an empty string.
TVarRec::TVarRec(const char16_t* Value)
    : Kind(TVarRecKind::WideString),
      VInt64(0),
      VString(Value ? WideTextForFormat(WideString(Value)) : AnsiString()) {}

// The variant is copied into shared storage, so the TVarRec holds its own copy.
TVarRec::TVarRec(const Variant& Value)
    : Kind(TVarRecKind::Variant), VInt64(0), VVariant(std::make_shared<const Variant>(Value)) {}

AnsiString Format(const AnsiString& Fmt, std::initializer_list<TVarRec> Args,
                  const TFormatSettings& Settings) {
  return TFormatter(Fmt, Args.begin(), Args.size(), Settings).Run();
}

AnsiString Format(const AnsiString& Fmt, std::initializer_list<TVarRec> Args) {
  // The overloads without settings use the global FormatSettings.
  return Format(Fmt, Args, FormatSettings);
}

AnsiString FormatV(const AnsiString& Fmt, const std::vector<TVarRec>& Args,
                   const TFormatSettings& Settings) {
  return TFormatter(Fmt, Args.data(), Args.size(), Settings).Run();
}

AnsiString FormatV(const AnsiString& Fmt, const std::vector<TVarRec>& Args) {
  return FormatV(Fmt, Args, FormatSettings);
}
