#pragma once
// Value conversions shared by the two backends (not part of the public API):
// UTF-8 cells to Variants in the database code page and back, decimal text
// to Currency.

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Variant.h"

// The values the UTF-8 texts of one column convert to, each distinct text
// converted once. Report rows repeat the same texts on every detail line
// (voucher numbers, names, empty user fields); a column whose texts hardly
// repeat stops being remembered.
template <class TValue>
class TRememberedTexts {
 protected:
  // Text's value: the one remembered, or Make's (remembered while texts
  // repeat enough). Valid until the next call.
  template <class TMake>
  const TValue& Remembered(std::string_view Text, TMake Make) {
    if (!FRemember || Text.size() > kMaxLength) return FLast = Make();
    ++FLookups;
    if (auto found = FCache.find(Text); found != FCache.end()) {
      ++FHits;
      return found->second;
    }
    FLast = Make();
    // After a trial a column must have found a third of its texts
    // remembered already, or the cache only fills.
    if (FLookups >= kTrialLookups && FHits * 3 < FLookups) {
      FRemember = false;
      FCache.clear();
    } else if (FCache.size() < kMaxTexts) {
      return FCache.emplace(std::string(Text), FLast).first->second;
    }
    return FLast;
  }

 private:
  static constexpr std::size_t kMaxTexts = 1 << 15, kMaxLength = 64, kTrialLookups = 4096;
  struct THash {
    using is_transparent = void;
    std::size_t operator()(std::string_view S) const { return std::hash<std::string_view>()(S); }
  };
  bool FRemember = true;
  std::size_t FLookups = 0, FHits = 0;
  std::unordered_map<std::string, TValue, THash, std::equal_to<>> FCache;
  TValue FLast;
};

// Turns the UTF-8 texts of one column into string Variants in a code page
// (copies of one Variant share their text).
class TTextDecoder : private TRememberedTexts<Variant> {
 public:
  explicit TTextDecoder(unsigned CodePage) : FCodePage(CodePage) {}
  // Utf8 must be followed by a NUL byte (as database client libraries
  // deliver cell texts).
  Variant Decode(const char* Utf8, std::size_t Length) {
    return Remembered(std::string_view(Utf8, Length), [&] { return Convert(Utf8, Length); });
  }

 private:
  Variant Convert(const char* Utf8, std::size_t Length) const;
  unsigned FCodePage;
};

// The same for the bytes of texts (no Variant made): ASCII texts as they
// are, others converted once per distinct text.
class TTextConverter : private TRememberedTexts<AnsiString> {
 public:
  explicit TTextConverter(unsigned CodePage) : FCodePage(CodePage) {}
  // The text in the code page, valid until the next call.
  std::string_view Convert(const char* Utf8, std::size_t Length);

 private:
  unsigned FCodePage;
};

// True when every byte is below 0x80.
bool IsAsciiText(const char* S, std::size_t Length);

// The value as the text a database takes, converted from the code page to
// UTF-8: numbers in plain decimal with "." (Currency with four decimals),
// booleans as 1 or 0, dates as "yyyymmdd". Returns false for Empty and Null.
// Raises ERequestRefused for arrays and automation references.
bool VariantToDatabaseText(const Variant& V, unsigned CodePage, std::string& Out);

// A decimal text ("-12.5", "3", "1e3") as Currency, or as Double when it does
// not fit the currency range or has another form.
Variant DecimalTextToVariant(const char* Text);
// The same as Currency; false when the text is not a decimal that fits.
bool DecimalTextToCurrency(const char* Text, Currency& Value);

// An integer as Integer when it fits, else as Int64.
inline Variant IntegerVariant(long long Value) {
  if (Value >= INT32_MIN && Value <= INT32_MAX) return Variant(static_cast<int>(Value));
  return Variant(static_cast<int64_t>(Value));
}
