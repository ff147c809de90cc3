/*
 * Converts between database cell text and Variants. UTF-8 cells become strings in the database
 * code page through TTextDecoder and TTextConverter, which convert each repeated text once through
 * TRememberedTexts. Variants become the UTF-8 text a database binds, and decimal text becomes
 * Currency by an exact digit path with a double fallback. IsAsciiText is the shortcut the text
 * conversions share: pure ASCII bytes pass unconverted in both directions.
 */
#include "appserver/BackendValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "appserver/AppServerErrors.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"

bool IsAsciiText(const char* S, std::size_t Length) {
  for (std::size_t i = 0; i < Length; ++i)
    if (static_cast<unsigned char>(S[i]) >= 0x80) return false;
  return true;
}

Variant TTextDecoder::Convert(const char* Utf8, std::size_t Length) const {
  // ASCII text, or a database whose code page is UTF-8, needs no recoding; any other text is
  // converted to FCodePage. Decode calls this only for texts it has not remembered.
  if (IsAsciiText(Utf8, Length) || FCodePage == CP_UTF8) {
    // The text ends with a NUL; a NUL inside would cut the C string short.
    if (std::char_traits<char>::length(Utf8) == Length) return Variant(Utf8);
    // Passing Length keeps a NUL inside the text: "a\0b" with Length 3 gives a three-byte string,
    // where the C-string form would give only "a".
    return Variant(AnsiString(Utf8, Length));
  }
  return Variant(Utf8ToAnsi(std::string_view(Utf8, Length), FCodePage));
}

std::string_view TTextConverter::Convert(const char* Utf8, std::size_t Length) {
  // When nothing needs converting the view points into the caller's bytes and lives as long as
  // they do; otherwise it views the remembered or last converted AnsiString, which the next call
  // may replace.
  if (FCodePage == CP_UTF8 || IsAsciiText(Utf8, Length)) return std::string_view(Utf8, Length);
  const std::string_view text(Utf8, Length);
  return Remembered(text, [&] { return Utf8ToAnsi(text, FCodePage); });
}

bool VariantToDatabaseText(const Variant& V, unsigned CodePage, std::string& Out) {
  char buffer[64];
  TVarType type = V.VarType();
  // An array's type carries the varArray flag on top of its element type, so arrays are caught
  // here with their own message before the switch.
  if (type & varArray) throw ERequestRefused("A list of values cannot be stored in one column");
  switch (type) {
    case varEmpty:
    case varNull:
      return false;
    case varBoolean:
      Out = V.AsBoolean() ? "1" : "0";
      return true;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      Out = std::to_string(V.AsInt64());
      return true;
    case varUInt64:
      // Unsigned 64-bit values go through text, since AsInt64 cannot hold values above the signed
      // maximum.
      Out = V.AsString();
      return true;
    case varCurrency: {
      int64_t scaled = V.AsCurrency().Scaled;
      // Negating in unsigned arithmetic keeps the most negative value well defined. Example:
      // Scaled -12345 gives magnitude 12345 and the text "-1.2345".
      uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
      std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", scaled < 0 ? "-" : "",
                    static_cast<unsigned long long>(magnitude / 10000),
                    static_cast<unsigned long long>(magnitude % 10000));
      Out = buffer;
      return true;
    }
    case varSingle:
    case varDouble:
      // 17 significant digits let the database read back the same double.
      std::snprintf(buffer, sizeof buffer, "%.17g", V.AsFloat());
      Out = buffer;
      return true;
    case varDate:
      Out = FormatDateTime("yyyymmdd", V.AsDate());
      return true;
    case varString: {
      AnsiString s = V.AsString();
      // ASCII is the same in UTF-8, and a UTF-8 code page needs nothing, so only other texts are
      // recoded.
      Out = IsAsciiText(s.data(), s.size()) || CodePage == CP_UTF8 ? s : AnsiToUtf8(s, CodePage);
      return true;
    }
    case varOleStr:
      Out = WideToUtf8(V.AsWideString());
      return true;
    default:
      throw ERequestRefused("A value of type " + VarTypeAsText(type) + " cannot be stored in a column");
  }
}

bool DecimalTextToCurrency(const char* Text, Currency& Value) {
  // Exact path for plain decimals: [-]digits[.digits]
  const char* p = Text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = (*p++ == '-');
  uint64_t whole = 0;
  int wholeDigits = 0;
  // At most 14 whole digits are read, so whole * 10000 plus one stays far below the int64 range; a
  // 15th digit makes the text not plain and sends it to strtod.
  while (*p >= '0' && *p <= '9' && wholeDigits < 14) {
    whole = whole * 10 + static_cast<uint64_t>(*p++ - '0');
    ++wholeDigits;
  }
  bool plain = wholeDigits > 0 && !(*p >= '0' && *p <= '9');
  uint64_t fraction = 0;
  int fractionDigits = 0;
  bool roundUp = false, exactHalf = true, sawHalfDigit = false;
  // Digits past the fourth only decide rounding: the fifth sets roundUp (5 to 9) and exactHalf
  // (exactly 5), and any later nonzero digit clears exactHalf.
  if (plain && *p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') {
      if (fractionDigits < 4) {
        fraction = fraction * 10 + static_cast<uint64_t>(*p - '0');
        ++fractionDigits;
      } else if (!sawHalfDigit) {
        sawHalfDigit = true;
        roundUp = *p >= '5';
        exactHalf = *p == '5';
      } else if (*p != '0') {
        exactHalf = false;
      }
      ++p;
    }
  }
  if (plain && *p == '\0') {
    while (fractionDigits < 4) fraction *= 10, ++fractionDigits;
    uint64_t scaled = whole * 10000 + fraction;
    // Half to even, as the run-time rounds currency.
    if (roundUp && !(exactHalf && scaled % 2 == 0)) ++scaled;
    Value.Scaled = negative ? -static_cast<int64_t>(scaled) : static_cast<int64_t>(scaled);
    return true;
  }
  // Other forms ("1e3", ".5", 15 or more whole digits) are read as a double and kept only if it
  // fits the currency range.
  return Currency::TryFromDouble(std::strtod(Text, nullptr), Value);
}

Variant DecimalTextToVariant(const char* Text) {
  Currency value;
  if (DecimalTextToCurrency(Text, value)) return Variant(value);
  // Texts that do not fit Currency become a Double; strtod gives 0 for a text it cannot read, so
  // no text raises here.
  return Variant(std::strtod(Text, nullptr));
}
