#include "outside/Quillex/Quillex.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/rtl/CodePages.h"

#define QUILLEX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr unsigned kGB = 936;
constexpr unsigned kBig5 = 950;

thread_local int LastReplacements = 0;

// One instance of each direction per thread: creating one parses its rules.
const icu::Transliterator* MappingFor(bool ToTraditional) {
  thread_local std::unique_ptr<icu::Transliterator> toTraditional;
  thread_local std::unique_ptr<icu::Transliterator> toSimplified;
  auto& slot = ToTraditional ? toTraditional : toSimplified;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::Transliterator::createInstance(ToTraditional ? "Simplified-Traditional" : "Traditional-Simplified",
                                                   UTRANS_FORWARD, status));
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

icu::UnicodeString Transliterated(const icu::Transliterator& Mapping, const icu::UnicodeString& Text) {
  icu::UnicodeString result(Text);
  Mapping.transliterate(result);
  return result;
}

WideString WideOf(const icu::UnicodeString& Text) {
  return WideString(reinterpret_cast<const char16_t*>(Text.getBuffer()), static_cast<std::size_t>(Text.length()));
}

bool Encodable(const icu::UnicodeString& Text, unsigned CodePage) {
  int missing = 0;
  WideToAnsi(WideOf(Text), CodePage, missing);
  return missing == 0;
}

// Maps the text to the other script. Where the mapped form of a character is
// missing from the target code page but the character itself is there (Big5
// characters whose simplified forms lie outside GBK, such as 紬 or 儸), the
// character is kept as it is rather than lost to a "?".
WideString MapCharacters(const icu::Transliterator& Mapping, const WideString& Wide, unsigned To) {
  const icu::UnicodeString text(reinterpret_cast<const UChar*>(Wide.data()), static_cast<int32_t>(Wide.size()));
  const icu::UnicodeString whole = Transliterated(Mapping, text);
  if (Encodable(whole, To)) return WideOf(whole);
  // Something has no place in the target page: map character by character
  // so that each one can fall back to itself.
  icu::UnicodeString result;
  for (int32_t i = 0; i < text.length();) {
    const int32_t next = text.moveIndex32(i, 1);
    const icu::UnicodeString one(text, i, next - i);
    const icu::UnicodeString mapped = Transliterated(Mapping, one);
    result += (!Encodable(mapped, To) && Encodable(one, To)) ? one : mapped;
    i = next;
  }
  return WideOf(result);
}

char* Convert(const char* Text, size_t Length, size_t* ResultLength, unsigned From, unsigned To) {
  LastReplacements = -1;
  if (ResultLength) *ResultLength = 0;
  try {
    const icu::Transliterator* mapping = MappingFor(To == kBig5);
    if (!mapping) return nullptr;
    int badInput = 0;
    WideString wide = AnsiToWide(AnsiString(Text ? Text : "", Text ? Length : 0), From, badInput);

    wide = MapCharacters(*mapping, wide, To);

    // A bad input sequence arrives here as U+FFFD, which neither page holds:
    // it is replaced again on encoding and must not be counted twice.
    const auto undecodable = static_cast<int>(std::count(wide.begin(), wide.end(), u'\uFFFD'));
    int unencodable = 0;
    const AnsiString out = WideToAnsi(wide, To, unencodable);

    char* result = static_cast<char*>(std::malloc(out.size() + 1));
    if (!result) return nullptr;
    std::memcpy(result, out.data(), out.size());
    result[out.size()] = '\0';
    if (ResultLength) *ResultLength = out.size();
    LastReplacements = badInput + std::max(0, unencodable - undecodable);
    return result;
  } catch (...) {
    // Nothing may cross the C boundary.
    return nullptr;
  }
}

}  // namespace

QUILLEX_EXPORT char* GBtoBIG5(const char* Text, size_t Length, size_t* ResultLength) {
  return Convert(Text, Length, ResultLength, kGB, kBig5);
}

QUILLEX_EXPORT char* BIG5toGB(const char* Text, size_t Length, size_t* ResultLength) {
  return Convert(Text, Length, ResultLength, kBig5, kGB);
}

QUILLEX_EXPORT int QuillexLastReplacements(void) { return LastReplacements; }
