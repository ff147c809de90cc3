/*
 * Converts between numbers and text in the run-time's formats: integers in decimal and
 * hexadecimal; doubles and fixed-point currency in general, exponent, fixed, number and currency
 * forms and through FormatFloat pictures; and booleans. Doubles and currency values are first
 * turned into a TDecimal of decimal digits and rounded there. They are then laid out by
 * FormatGeneral, FormatExponent or FixedDigits, or by ScanPicture and ApplyPicture for pictures.
 * Parsing runs the other way: ScanFloatText splits text into digits and a power of ten for both
 * TryStrToFloat and TryStrToCurr. Overloads without settings use the global FormatSettings.
 */
#include "platform/rtl/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// The message quotes the text exactly as given.
[[noreturn]] void RaiseInvalid(const char* What, const AnsiString& S) {
  throw EConvertError("'" + S + "' is not a valid " + What);
}

// A number as decimal digits: value = 0.Digits x 10^Exponent. Digits has no
// leading or trailing zeros; an empty Digits is zero. Doubles are taken with 18
// significant digits, the precision the run-time's conversions work from, and
// every later rounding is half away from zero on these digits.
struct TDecimal {
  // Non-finite values carry no digits, and SpecialText turns them into text before any formatting.
  enum TSpecial { Finite, NotANumber, PlusInfinity, MinusInfinity };
  TSpecial Special = Finite;
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;

  bool IsZero() const { return Digits.empty(); }

  // Example: Digits 00120 with Exponent 3 (0.00120 x 10^3 = 1.2) loses the trailing zero, then two
  // leading zeros, giving 12 with Exponent 1. Zero always ends with Exponent 0 and Negative false,
  // so a value rounded away to nothing prints without a sign.
  void Normalize() {
    size_t End = Digits.find_last_not_of('0');
    Digits.erase(End == std::string::npos ? 0 : End + 1);
    size_t Start = Digits.find_first_not_of('0');
    if (Start == std::string::npos) {
      Digits.clear();
    } else if (Start > 0) {
      Digits.erase(0, Start);
      Exponent -= static_cast<int>(Start);
    }
    if (Digits.empty()) {
      Exponent = 0;
      Negative = false;
    }
  }

  // Keeps the first Count digits, rounding half up on the digit after them.
  void RoundTo(int Count) {
    // A negative count keeps no digit, so the value becomes zero.
    if (Count < 0) {
      Digits.clear();
    } else if (static_cast<size_t>(Count) < Digits.size()) {
      // Example: 995 with Count 2 rounds up, carries through both nines to 100 and raises Exponent
      // by one, which Normalize shortens to 1, so 0.995 becomes 1. Count 0 with a first digit of 5
      // or more gives 1 at the next power of ten.
      bool Up = Digits[Count] >= '5';
      Digits.resize(Count);
      if (Up) {
        int i = Count - 1;
        while (i >= 0 && Digits[i] == '9') Digits[i--] = '0';
        if (i < 0) {
          Digits.insert(Digits.begin(), '1');
          ++Exponent;
        } else {
          ++Digits[i];
        }
      }
    }
    Normalize();
  }
};

// Zero returns with no digits. Example: 1234.5 prints as 1.23450000000000000e+03, which gives
// digits 12345 after Normalize and Exponent 3 + 1 = 4.
TDecimal DecimalFromDouble(double Value) {
  TDecimal d;
  if (std::isnan(Value)) {
    d.Special = TDecimal::NotANumber;
    return d;
  }
  if (std::isinf(Value)) {
    d.Special = Value > 0 ? TDecimal::PlusInfinity : TDecimal::MinusInfinity;
    return d;
  }
  if (Value == 0) return d;
  // d.ddddddddddddddddde[+-]x: 18 significant digits, correctly rounded
  // (what printf's "%.17e" gives, several times faster; reports format
  // every amount through here).
  char Buf[48];
  // One byte is held back for the terminator that atoi relies on below.
  const auto Made = std::to_chars(Buf, Buf + sizeof Buf - 1, std::fabs(Value), std::chars_format::scientific, 17);
  *Made.ptr = '\0';
  d.Negative = Value < 0;
  d.Digits.push_back(Buf[0]);
  const char* p = Buf + 2;
  while (*p != 'e') d.Digits.push_back(*p++);
  // Adding one converts from the d.ddd x 10^x form to 0.dddd x 10^(x+1).
  d.Exponent = std::atoi(p + 1) + 1;
  d.Normalize();
  return d;
}

// The digits of Scaled are exact, and Exponent = length - 4 places the point four digits from the
// end. Negating through unsigned also handles the most negative Scaled. Example: Scaled 12345
// gives Digits 12345 and Exponent 1, that is 1.2345.
TDecimal DecimalFromCurrency(Currency Value) {
  TDecimal d;
  d.Negative = Value.Scaled < 0;
  uint64_t Magnitude = d.Negative ? 0 - static_cast<uint64_t>(Value.Scaled)
                                  : static_cast<uint64_t>(Value.Scaled);
  d.Digits = std::to_string(Magnitude);
  d.Exponent = static_cast<int>(d.Digits.size()) - 4;
  d.Normalize();
  return d;
}

AnsiString SpecialText(const TDecimal& d) {
  switch (d.Special) {
    case TDecimal::NotANumber: return "NAN";
    case TDecimal::PlusInfinity: return "INF";
    case TDecimal::MinusInfinity: return "-INF";
    default: return {};
  }
}

// Pads on the left with zeros up to MinDigits and never truncates.
AnsiString PadNumber(unsigned Value, int MinDigits) {
  AnsiString s = std::to_string(Value);
  if (static_cast<int>(s.size()) < MinDigits) s.insert(0, MinDigits - s.size(), '0');
  return s;
}

// Digits [From, To) of d, zeros where d has none.
std::string DigitRange(const TDecimal& d, int From, int To) {
  // Example: digits 12 with From 0 and To 4 give 1200.
  std::string s;
  for (int i = From; i < To; ++i)
    s.push_back(i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[i] : '0');
  return s;
}

// Puts a separator before each group of three digits counted from the right, so 1234567 becomes
// 1,234,567 with a comma separator.
std::string GroupThousands(const std::string& IntDigits, char Separator) {
  std::string s;
  size_t n = IntDigits.size();
  for (size_t i = 0; i < n; ++i) {
    s.push_back(IntDigits[i]);
    size_t Left = n - i - 1;
    if (Left > 0 && Left % 3 == 0) s.push_back(Separator);
  }
  return s;
}

// Rounds to Precision significant digits, then uses exponent form when the integer part would need
// more than Precision digits or when E < -3. With 15 digits: 0.00012 has E -3 and prints as
// 0.00012; 0.000012 has E -4 and prints as 1.2E-5; 1200 is padded out with zeros.
AnsiString FormatGeneral(TDecimal d, int Precision, int ExpDigits, const TFormatSettings& fs) {
  d.RoundTo(Precision);
  if (d.IsZero()) return "0";
  AnsiString s = d.Negative ? "-" : "";
  const int E = d.Exponent;
  const int n = static_cast<int>(d.Digits.size());
  if (E > Precision || E < -3) {
    s += d.Digits[0];
    if (n > 1) s += fs.DecimalSeparator + d.Digits.substr(1);
    // x is the power of ten for the d.ddd form. Positive exponents get no sign, and ExpDigits is
    // only a minimum width.
    int x = E - 1;
    s += 'E';
    if (x < 0) s += '-';
    s += PadNumber(static_cast<unsigned>(std::abs(x)), ExpDigits);
  } else if (E <= 0) {
    s += '0';
    s += fs.DecimalSeparator;
    s.append(-E, '0');
    s += d.Digits;
  } else {
    s += DigitRange(d, 0, E);
    if (n > E) s += fs.DecimalSeparator + d.Digits.substr(E);
  }
  return s;
}

// Always shows exactly Precision mantissa digits, padded with zeros, and a signed exponent.
// Example: 1234.5 with Precision 4 rounds 12345 to 1235 and gives 1.235E+03 for ExpDigits 2; zero
// gives 0.000E+00.
AnsiString FormatExponent(TDecimal d, int Precision, int ExpDigits, const TFormatSettings& fs) {
  d.RoundTo(Precision);
  AnsiString s = d.Negative ? "-" : "";
  std::string m = DigitRange(d, 0, Precision);
  s += m[0];
  if (Precision > 1) s += fs.DecimalSeparator + m.substr(1);
  int x = d.IsZero() ? 0 : d.Exponent - 1;
  s += 'E';
  s += x < 0 ? '-' : '+';
  s += PadNumber(static_cast<unsigned>(std::abs(x)), ExpDigits);
  return s;
}

// Fixed-point text without the sign; false when the integer part has more
// digits than Precision (the caller then falls back to the general form).
bool FixedDigits(TDecimal& d, int Precision, int Decimals, bool Thousands, const TFormatSettings& fs,
                 AnsiString& Text) {
  // Checked before and after rounding, because rounding can carry. Example: 999.9 with Precision 3
  // and no decimals rounds to 1000, reaches Exponent 4 and fails the second check.
  if (d.Exponent > Precision) return false;
  // Rounds to Decimals places but never past Precision significant digits. When Exponent +
  // Decimals is negative, every digit goes and the value becomes zero. Example: 1234.567 with two
  // decimals keeps 123457, which gives 1234 and 57.
  d.RoundTo(std::min(Precision, d.Exponent + Decimals));
  if (d.Exponent > Precision) return false;
  std::string IntPart = d.Exponent > 0 ? DigitRange(d, 0, d.Exponent) : "0";
  Text = Thousands ? GroupThousands(IntPart, fs.ThousandSeparator) : IntPart;
  if (Decimals > 0) {
    Text += fs.DecimalSeparator;
    Text += DigitRange(d, d.Exponent, d.Exponent + Decimals);
  }
  return true;
}

// Places the currency string and the sign by the numbering held in CurrencyFormat and
// NegCurrFormat. Any other value falls back to the currency string first, with a leading minus for
// negatives.
AnsiString CurrencyText(const AnsiString& Number, bool Negative, const TFormatSettings& fs) {
  const AnsiString& c = fs.CurrencyString;
  const AnsiString& n = Number;
  if (!Negative) {
    switch (fs.CurrencyFormat) {
      case 1: return n + c;
      case 2: return c + " " + n;
      case 3: return n + " " + c;
      default: return c + n;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return "(" + c + n + ")";
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "-" + c + n;
  }
}

// Precision is clamped to 1..MaxPrecision, exponent digits to 0..4 and decimal places to 0..18.
AnsiString DecimalToText(TDecimal d, TFloatFormat Format, int Precision, int Digits, int MaxPrecision,
                         const TFormatSettings& fs) {
  if (d.Special != TDecimal::Finite) return SpecialText(d);
  Precision = std::clamp(Precision, 1, MaxPrecision);
  switch (Format) {
    case ffExponent:
      return FormatExponent(d, Precision, std::clamp(Digits, 0, 4), fs);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      // FixedDigits rounds d in place, so the general fallback formats this unrounded copy.
      const TDecimal Original = d;
      AnsiString Text;
      if (!FixedDigits(d, Precision, std::clamp(Digits, 0, 18), Format != ffFixed, fs, Text))
        return FormatGeneral(Original, Precision, 0, fs);
      // The sign is read after rounding, and Normalize clears it for zero, so -0.001 with two
      // decimals gives 0.00 without a minus.
      if (Format == ffCurrency) return CurrencyText(Text, d.Negative, fs);
      return d.Negative ? "-" + Text : Text;
    }
    case ffGeneral:
    default:
      return FormatGeneral(d, Precision, std::clamp(Digits, 0, 4), fs);
  }
}

// ---- FormatFloat pictures -------------------------------------------------------

// Literal two-byte characters are copied whole: in GBK and Big5 the second
// byte may look like a picture character.
bool IsLeadByte(char c) { return IsDBCSLeadByte(static_cast<unsigned char>(c)); }

// The sections of a picture, split at ";" outside quotes.
std::vector<AnsiString> SplitSections(const AnsiString& Format) {
  // Quote characters stay in the section text for ScanPicture and ApplyPicture to interpret. A
  // semicolon inside quotes does not split. From the third semicolon on, the rest of the picture
  // is dropped, so there are at most three sections.
  std::vector<AnsiString> Sections(1);
  char Quote = 0;
  for (char c : Format) {
    if (Quote) {
      if (c == Quote) Quote = 0;
    } else if (c == '"' || c == '\'') {
      Quote = c;
    } else if (c == ';') {
      if (Sections.size() == 3) break;
      Sections.emplace_back();
      continue;
    }
    Sections.back() += c;
  }
  return Sections;
}

// Collected in one pass by ScanPicture, so that ApplyPicture knows the total number of places
// before it writes any digit.
struct TPicture {
  int IntPlaces = 0;      // digit places before the decimal point
  int FracPlaces = 0;     // digit places after it
  int MinInt = 0;         // integer digits always shown (from the first "0")
  int MinFrac = 0;        // decimals always shown (up to the last "0")
  bool HasPoint = false;
  bool Thousands = false;
  bool Scientific = false;
};

// Example: #,##0.00 gives IntPlaces 4, FracPlaces 2, MinInt 1 (from the 0 at place 3), MinFrac 2
// and Thousands. Quoted text and the second byte of a lead-byte pair are skipped.
TPicture ScanPicture(const AnsiString& Section) {
  TPicture p;
  int FirstZero = -1;
  char Quote = 0;
  for (size_t i = 0; i < Section.size(); ++i) {
    char c = Section[i];
    if (Quote) {
      if (c == Quote) Quote = 0;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        Quote = c;
        break;
      case '0':
      case '#':
        if (p.HasPoint) {
          ++p.FracPlaces;
          // MinFrac is the position of the last 0, so 0.0# requires one decimal and allows two.
          if (c == '0') p.MinFrac = p.FracPlaces;
        } else {
          if (c == '0' && FirstZero < 0) FirstZero = p.IntPlaces;
          ++p.IntPlaces;
        }
        break;
      case '.':
        p.HasPoint = true;
        break;
      case ',':
        p.Thousands = true;
        break;
      case 'E':
      case 'e':
        // Only E+ or E- starts an exponent, and a bare E is literal text.
        if (i + 1 < Section.size() && (Section[i + 1] == '+' || Section[i + 1] == '-')) {
          p.Scientific = true;
          // The exponent's own zeros are not digit places of the mantissa.
          i += 2;
          while (i < Section.size() && Section[i] == '0') ++i;
          // Backs up one because the for loop advances i again.
          --i;
        }
        break;
      default:
        if (IsLeadByte(c) && i + 1 < Section.size()) ++i;
        break;
    }
  }
  if (FirstZero >= 0) p.MinInt = p.IntPlaces - FirstZero;
  return p;
}

// Writes Section with the digits of Int (integer digits, already padded to the
// minimum) and Frac (decimals, already trimmed), an optional exponent and the
// literals in place.
AnsiString ApplyPicture(const AnsiString& Section, const TPicture& p, const std::string& Int,
                        const std::string& Frac, int Exp, const TFormatSettings& fs) {
  AnsiString Out;
  bool IntWritten = false;
  int IntIndex = 0;   // digit places before the point seen so far
  int FracIndex = 0;  // digit places after the point seen so far
  bool AfterPoint = false;
  const int IntLen = static_cast<int>(Int.size());

  // Place counts powers of ten up from the units. A separator follows each digit whose place is a
  // positive multiple of three, so it falls between that digit and the next lower one.
  auto WriteIntDigit = [&](int Place) {  // Place: power of ten of the digit
    if (Place < IntLen) {
      Out += Int[IntLen - 1 - Place];
      if (p.Thousands && Place > 0 && Place % 3 == 0) Out += fs.ThousandSeparator;
    }
  };
  // Example: #,##0 with Int 1234567 writes places 6 down to 3 at the first #, giving 1,234, and
  // the three remaining placeholders add 567. Digits wider than the picture are never lost.
  auto WriteAllLeading = [&](int FromPlace) {  // every digit at FromPlace and above
    for (int Place = IntLen - 1; Place >= FromPlace; --Place) WriteIntDigit(Place);
    IntWritten = true;
  };

  char Quote = 0;
  for (size_t i = 0; i < Section.size(); ++i) {
    char c = Section[i];
    if (Quote) {
      if (c == Quote)
        Quote = 0;
      else
        Out += c;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        Quote = c;
        break;
      case '0':
      case '#':
        if (!AfterPoint) {
          // The first integer placeholder writes every digit at or above its own place, and later
          // ones write only their own digit. Places beyond Int write nothing.
          int Place = p.IntPlaces - 1 - IntIndex++;
          if (!IntWritten)
            WriteAllLeading(Place);
          else
            WriteIntDigit(Place);
        } else {
          // Frac is already trimmed to the decimals that are shown, so placeholders past its end
          // write nothing.
          if (FracIndex < static_cast<int>(Frac.size())) Out += Frac[FracIndex];
          ++FracIndex;
        }
        break;
      case '.':
        if (AfterPoint) break;
        // When no integer placeholder comes before the point, the integer digits are written here.
        if (!IntWritten) WriteAllLeading(0);
        AfterPoint = true;
        // The separator appears only when a decimal is shown, so 0.## with 3 gives 3.
        if (!Frac.empty()) Out += fs.DecimalSeparator;
        break;
      case ',':
        // Commas in the picture are dropped, because grouping comes from WriteIntDigit.
        break;
      case 'E':
      case 'e':
        if (p.Scientific && i + 1 < Section.size() &&
            (Section[i + 1] == '+' || Section[i + 1] == '-')) {
          bool AlwaysSign = Section[i + 1] == '+';
          i += 2;
          int ExpZeros = 0;
          while (i < Section.size() && Section[i] == '0') {
            ++ExpZeros;
            ++i;
          }
          --i;
          Out += c;
          if (Exp < 0)
            Out += '-';
          else if (AlwaysSign)
            Out += '+';
          // The number of exponent zeros sets the minimum width, capped at 4, so E+00 with
          // exponent 3 gives E+03.
          Out += PadNumber(static_cast<unsigned>(std::abs(Exp)), std::min(ExpZeros, 4));
          break;
        }
        Out += c;
        break;
      default:
        Out += c;
        if (IsLeadByte(c) && i + 1 < Section.size()) Out += Section[++i];
        break;
    }
  }
  return Out;
}

// Formats Value (not negative) with one section; false when the picture
// cannot show the value (more than 18 integer digits).
bool FormatSection(const AnsiString& Section, TDecimal d, AnsiString& Out, bool& RoundedToZero,
                   const TFormatSettings& fs) {
  // A scientific picture rounds to its total places (1 to 15) and sets the exponent so the digits
  // fill the integer places. Example: 0.00E+00 with 1234.5 rounds to 123 and gives Exp 3, Int 1
  // and Frac 23, so 1.23E+03. A fixed picture rounds to its decimals, with at most 15 significant
  // digits.
  const TPicture p = ScanPicture(Section);
  std::string Int, Frac;
  int Exp = 0;
  if (p.Scientific) {
    int Places = std::max(p.IntPlaces + p.FracPlaces, 1);
    d.RoundTo(std::min(Places, 15));
    if (!d.IsZero()) Exp = d.Exponent - p.IntPlaces;
    Int = DigitRange(d, 0, p.IntPlaces);
    Frac = DigitRange(d, p.IntPlaces, p.IntPlaces + p.FracPlaces);
    // Leading zeros go here, so that the MinInt padding below decides how many are shown.
    size_t Start = Int.find_first_not_of('0');
    Int.erase(0, Start == std::string::npos ? Int.size() : Start);
  } else {
    if (d.Exponent > 18) return false;
    // Example: 0.125 with 0.00 rounds 125 half up to 13, so Int is empty, is padded to 0, and the
    // result is 0.13.
    d.RoundTo(std::min(15, d.Exponent + p.FracPlaces));
    if (d.Exponent > 0) Int = DigitRange(d, 0, d.Exponent);
    Frac = DigitRange(d, d.Exponent, d.Exponent + p.FracPlaces);
  }
  // Lets FormatFloat see that the shown value is zero, so it can drop the minus or use the zero
  // section.
  RoundedToZero = d.IsZero();
  if (static_cast<int>(Int.size()) < p.MinInt) Int.insert(0, p.MinInt - Int.size(), '0');
  while (static_cast<int>(Frac.size()) > p.MinFrac && Frac.back() == '0') Frac.pop_back();
  Out = ApplyPicture(Section, p, Int, Frac, Exp, fs);
  return true;
}

// Only the space counts as blank here, so a tab makes the text invalid.
bool IsBlank(char c) { return c == ' '; }

// Splits a floating-point text into its digits and decimal exponent, as the
// run-time's text-to-float scanner accepts it: blanks around, optional sign,
// digits with one decimal separator (at least one digit), optional exponent.
bool ScanFloatText(const AnsiString& S, char Separator, bool& Negative, std::string& Digits,
                   long& Exponent) {
  size_t i = 0, n = S.size();
  while (i < n && IsBlank(S[i])) ++i;
  Negative = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
  Digits.clear();
  long PointShift = 0;
  bool AnyDigit = false;
  while (i < n && S[i] >= '0' && S[i] <= '9') {
    Digits += S[i++];
    AnyDigit = true;
  }
  if (i < n && S[i] == Separator) {
    ++i;
    while (i < n && S[i] >= '0' && S[i] <= '9') {
      Digits += S[i++];
      --PointShift;
      AnyDigit = true;
    }
  }
  if (!AnyDigit) return false;
  long Exp = 0;
  if (i < n && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    bool ExpNegative = false;
    if (i < n && (S[i] == '+' || S[i] == '-')) ExpNegative = S[i++] == '-';
    if (i >= n || S[i] < '0' || S[i] > '9') return false;
    while (i < n && S[i] >= '0' && S[i] <= '9') {
      // Exponent digits past 100000 are read but not added, which keeps Exp from overflowing while
      // it stays far outside any double's range.
      if (Exp < 100000) Exp = Exp * 10 + (S[i] - '0');
      ++i;
    }
    if (ExpNegative) Exp = -Exp;
  }
  while (i < n && IsBlank(S[i])) ++i;
  if (i != n) return false;
  Exponent = Exp + PointShift;
  return true;
}

// Integer text: leading blanks, sign, "$", "x" or "0x" for hexadecimal, then
// digits to the end. Hexadecimal may fill all Bits; decimal must fit signed.
bool ParseInteger(const AnsiString& S, int Bits, int64_t& Value) {
  size_t i = 0, n = S.size();
  while (i < n && IsBlank(S[i])) ++i;
  bool Negative = false;
  if (i < n && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
  bool Hex = false;
  if (i < n && (S[i] == '$' || S[i] == 'x' || S[i] == 'X')) {
    Hex = true;
    ++i;
  } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    Hex = true;
    i += 2;
  }
  if (i >= n) return false;
  const uint64_t Limit = Hex ? (Bits == 32 ? 0xFFFFFFFFull : ~0ull)
                             : (Negative ? 1ull << (Bits - 1) : (1ull << (Bits - 1)) - 1);
  const unsigned Base = Hex ? 16 : 10;
  uint64_t v = 0;
  for (; i < n; ++i) {
    char c = S[i];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (Hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (Hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Checks that v x Base + d stays within Limit without overflowing.
    if (v > (Limit - d) / Base) return false;
    v = v * Base + d;
  }
  // Sign-extends a 32-bit hexadecimal value so that the int cast in TryStrToInt keeps it.
  if (Hex && Bits == 32) v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)));
  if (Negative) v = 0 - v;
  Value = static_cast<int64_t>(v);
  return true;
}

// Digits is a minimum width, and the value is never cut short. A negative int reaches here through
// uint32_t, so -1 gives FFFFFFFF.
AnsiString HexText(uint64_t Value, int Digits) {
  static const char Hex[] = "0123456789ABCDEF";
  AnsiString s;
  do {
    s.insert(s.begin(), Hex[Value & 15]);
    Value >>= 4;
  } while (Value != 0);
  if (static_cast<int>(s.size()) < Digits) s.insert(0, Digits - s.size(), '0');
  return s;
}

// Whole-string equality that ignores ASCII case only.
bool SameTextAscii(const AnsiString& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

}  // namespace

// ---- integers ---------------------------------------------------------------

AnsiString IntToStr(int Value) { return std::to_string(Value); }
AnsiString IntToStr(long Value) { return std::to_string(Value); }
AnsiString IntToStr(long long Value) { return std::to_string(Value); }
AnsiString IntToStr(unsigned Value) { return std::to_string(Value); }
AnsiString IntToStr(unsigned long Value) { return std::to_string(Value); }
AnsiString IntToStr(unsigned long long Value) { return std::to_string(Value); }

AnsiString IntToHex(int Value, int Digits) { return HexText(static_cast<uint32_t>(Value), Digits); }
AnsiString IntToHex(unsigned Value, int Digits) { return HexText(Value, Digits); }
AnsiString IntToHex(long Value, int Digits) { return HexText(static_cast<uint64_t>(Value), Digits); }
AnsiString IntToHex(long long Value, int Digits) {
  return HexText(static_cast<uint64_t>(Value), Digits);
}
AnsiString IntToHex(unsigned long Value, int Digits) { return HexText(Value, Digits); }
AnsiString IntToHex(unsigned long long Value, int Digits) { return HexText(Value, Digits); }

// ParseInteger has already kept v within 32 bits, so the cast loses nothing.
bool TryStrToInt(const AnsiString& S, int& Value) {
  int64_t v;
  if (!ParseInteger(S, 32, v)) return false;
  Value = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(const AnsiString& S, int64_t& Value) { return ParseInteger(S, 64, Value); }

int StrToInt(const AnsiString& S) {
  int v;
  if (!TryStrToInt(S, v)) RaiseInvalid("integer value", S);
  return v;
}

int64_t StrToInt64(const AnsiString& S) {
  int64_t v;
  if (!TryStrToInt64(S, v)) RaiseInvalid("integer value", S);
  return v;
}

int StrToIntDef(const AnsiString& S, int Default) {
  int v;
  return TryStrToInt(S, v) ? v : Default;
}

int64_t StrToInt64Def(const AnsiString& S, int64_t Default) {
  int64_t v;
  return TryStrToInt64(S, v) ? v : Default;
}

// ---- floating point -----------------------------------------------------------

bool TryStrToFloat(const AnsiString& S, double& Value, const TFormatSettings& Settings) {
  bool Negative;
  std::string Digits;
  long Exponent;
  if (!ScanFloatText(S, Settings.DecimalSeparator, Negative, Digits, Exponent)) return false;
  // Leading zeros go so that the size test below measures magnitude. All zeros give a zero that
  // keeps its sign.
  size_t Start = Digits.find_first_not_of('0');
  if (Start == std::string::npos) {
    Value = Negative ? -0.0 : 0.0;
    return true;
  }
  Digits.erase(0, Start);
  // from_chars reads the digits with a plain e exponent, whatever separator the settings use.
  std::string Text = Digits + "e" + std::to_string(Exponent);
  double v = 0;
  auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (Error == std::errc::result_out_of_range) {
    // Magnitude below the smallest double reads as zero; above the largest it
    // is not a value this type can hold.
    if (static_cast<long>(Digits.size()) + Exponent > 0) return false;
    v = 0;
  } else if (Error != std::errc() || End != Text.data() + Text.size() || std::isinf(v)) {
    return false;
  }
  Value = Negative ? -v : v;
  return true;
}

bool TryStrToFloat(const AnsiString& S, double& Value) {
  return TryStrToFloat(S, Value, FormatSettings);
}

double StrToFloat(const AnsiString& S, const TFormatSettings& Settings) {
  double v;
  if (!TryStrToFloat(S, v, Settings)) RaiseInvalid("floating point value", S);
  return v;
}

double StrToFloat(const AnsiString& S) { return StrToFloat(S, FormatSettings); }

double StrToFloatDef(const AnsiString& S, double Default, const TFormatSettings& Settings) {
  double v;
  return TryStrToFloat(S, v, Settings) ? v : Default;
}

double StrToFloatDef(const AnsiString& S, double Default) {
  return StrToFloatDef(S, Default, FormatSettings);
}

AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                       const TFormatSettings& Settings) {
  // Doubles are allowed up to 18 significant digits.
  return DecimalToText(DecimalFromDouble(Value), Format, Precision, Digits, 18, Settings);
}

AnsiString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

AnsiString FloatToStr(double Value, const TFormatSettings& Settings) {
  // General form with 15 significant digits and no minimum exponent width.
  return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

AnsiString FloatToStr(double Value) { return FloatToStr(Value, FormatSettings); }

// Picture sections are positive;negative;zero. The magnitude is formatted and the sign is added
// afterwards, unless a negative section supplies its own text. An empty picture, an empty chosen
// section or a value too wide for a fixed picture falls back to the general form with 15 digits.
AnsiString FormatFloat(const AnsiString& Format, double Value, const TFormatSettings& Settings) {
  TDecimal d = DecimalFromDouble(Value);
  if (d.Special != TDecimal::Finite) return SpecialText(d);
  const std::vector<AnsiString> Sections = SplitSections(Format);
  auto General = [&] { return FloatToStrF(Value, ffGeneral, 15, 0, Settings); };
  auto Has = [&](size_t i) { return i < Sections.size() && !Sections[i].empty(); };
  if (!Has(0) && Sections.size() == 1) return General();

  const bool Negative = d.Negative;
  d.Negative = false;
  // Only an exact zero selects the zero section here, and values that round to zero are handled
  // below.
  if (d.IsZero() && Has(2)) {
    AnsiString Out;
    bool Zero;
    // Zero never exceeds a picture's digits, so the result is not checked.
    FormatSection(Sections[2], d, Out, Zero, Settings);
    return Out;
  }
  const bool OwnNegative = Negative && Has(1);
  const AnsiString& Section = OwnNegative ? Sections[1] : Sections[0];
  if (Section.empty()) return General();
  AnsiString Out;
  bool RoundedToZero = false;
  if (!FormatSection(Section, d, Out, RoundedToZero, Settings)) return General();
  if (RoundedToZero && (Has(2) || OwnNegative)) {
    // A value that shows as zero is written as zero: by the zero section, or
    // else by the positive one, never as a negative amount.
    FormatSection(Has(2) ? Sections[2] : Sections[0], TDecimal(), Out, RoundedToZero, Settings);
    return Out;
  }
  // Example: 0.0 with -0.04 rounds to zero and prints 0.0 without a minus.
  if (Negative && !OwnNegative && !RoundedToZero) Out.insert(Out.begin(), '-');
  return Out;
}

AnsiString FormatFloat(const AnsiString& Format, double Value) {
  return FormatFloat(Format, Value, FormatSettings);
}

// ---- currency -----------------------------------------------------------------

AnsiString CurrToStrF(Currency Value, TFloatFormat Format, int Digits,
                      const TFormatSettings& Settings) {
  // A currency value has at most 19 significant digits, all of them exact.
  return DecimalToText(DecimalFromCurrency(Value), Format, 19, Digits, 19, Settings);
}

AnsiString CurrToStrF(Currency Value, TFloatFormat Format, int Digits) {
  return CurrToStrF(Value, Format, Digits, FormatSettings);
}

// The general form with precision 19. A currency value has at most 15 integer digits and 4
// decimals, so FormatGeneral neither rounds it nor switches to exponent form.
AnsiString CurrToStr(Currency Value, const TFormatSettings& Settings) {
  return CurrToStrF(Value, ffGeneral, 0, Settings);
}

AnsiString CurrToStr(Currency Value) { return CurrToStr(Value, FormatSettings); }

bool TryStrToCurr(const AnsiString& S, Currency& Value, const TFormatSettings& Settings) {
  bool Negative;
  std::string Digits;
  long Exponent;
  if (!ScanFloatText(S, Settings.DecimalSeparator, Negative, Digits, Exponent)) return false;
  size_t Start = Digits.find_first_not_of('0');
  Digits.erase(0, Start == std::string::npos ? Digits.size() : Start);
  // Value = Digits x 10^Exponent; scaled by 10^4 for the fixed point.
  long Shift = Exponent + 4;
  if (Shift < 0) {
    // Round the dropped digits half to even, as the run-time's FPU store does.
    long Keep = static_cast<long>(Digits.size()) + Shift;
    std::string Dropped;
    // Example: 0.00015 gives Digits 15, Exponent -5, Shift -1 and Keep 1. The 5 is an exact half
    // and 1 is odd, so it rounds up to 2, which is 0.0002. For 0.00005 no digit is kept, and empty
    // Digits counts as even, so the result is 0.
    if (Keep <= 0) {
      Dropped = std::string(static_cast<size_t>(-Keep), '0') + Digits;
      Digits.clear();
    } else {
      Dropped = Digits.substr(Keep);
      Digits.resize(Keep);
    }
    bool Up = false;
    if (!Dropped.empty() && Dropped[0] >= '5') {
      bool Exact = Dropped[0] == '5' && Dropped.find_first_not_of('0', 1) == std::string::npos;
      bool Odd = !Digits.empty() && (Digits.back() - '0') % 2 == 1;
      Up = !Exact || Odd;
    }
    if (Up) {
      int i = static_cast<int>(Digits.size()) - 1;
      while (i >= 0 && Digits[i] == '9') Digits[i--] = '0';
      if (i < 0)
        Digits.insert(Digits.begin(), '1');
      else
        ++Digits[i];
    }
    Shift = 0;
  }
  // More than 19 digits cannot fit a 64-bit scaled value. The 128-bit sum and Limit decide the
  // remaining cases, allowing one more unit for a negative amount.
  if (static_cast<long>(Digits.size()) + Shift > 19) return false;
  Digits.append(static_cast<size_t>(Shift), '0');
  unsigned __int128 v = 0;
  for (char c : Digits) v = v * 10 + static_cast<unsigned>(c - '0');
  const unsigned __int128 Limit =
      Negative ? static_cast<unsigned __int128>(1) << 63 : (static_cast<unsigned __int128>(1) << 63) - 1;
  if (v > Limit) return false;
  uint64_t u = static_cast<uint64_t>(v);
  // Negating through unsigned reaches the most negative value.
  Value = Currency::FromScaled(static_cast<int64_t>(Negative ? 0 - u : u));
  return true;
}

bool TryStrToCurr(const AnsiString& S, Currency& Value) {
  return TryStrToCurr(S, Value, FormatSettings);
}

Currency StrToCurr(const AnsiString& S, const TFormatSettings& Settings) {
  Currency v;
  if (!TryStrToCurr(S, v, Settings)) RaiseInvalid("floating point value", S);
  return v;
}

Currency StrToCurr(const AnsiString& S) { return StrToCurr(S, FormatSettings); }

// Uses the global FormatSettings.
Currency StrToCurrDef(const AnsiString& S, Currency Default) {
  Currency v;
  return TryStrToCurr(S, v) ? v : Default;
}

// ---- booleans -----------------------------------------------------------------

AnsiString BoolToStr(bool B, bool UseBoolStrs) {
  // The numeric form of true is -1.
  if (UseBoolStrs) return B ? "True" : "False";
  return B ? "-1" : "0";
}

// Any number in the current float format is accepted, with nonzero meaning true, so 0.0 is false
// and 2 is true. Otherwise only True or False is accepted, in any ASCII case.
bool TryStrToBool(const AnsiString& S, bool& Value) {
  double Number;
  if (TryStrToFloat(S, Number)) {
    Value = Number != 0;
    return true;
  }
  if (SameTextAscii(S, "True")) {
    Value = true;
    return true;
  }
  if (SameTextAscii(S, "False")) {
    Value = false;
    return true;
  }
  return false;
}

bool StrToBool(const AnsiString& S) {
  bool v;
  if (!TryStrToBool(S, v)) RaiseInvalid("boolean value", S);
  return v;
}

bool StrToBoolDef(const AnsiString& S, bool Default) {
  bool v;
  return TryStrToBool(S, v) ? v : Default;
}
