// The print kinds of the layouts' data texts: the handlers the layout window
// binds by a text's kind, and the capital-amount words.

#include <cassert>

#include "platform/kwext/KWQRDBText.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/StdCtrls.h"
#include "src/format/VRBaseFmtF.h"
#include "src/report/LibStrsDates.h"

namespace {

// Word indexes of CapitalWords.
constexpr int kThousand = 10;  // 仟; 11 佰, 12 拾
constexpr int kJiao = 13;
constexpr int kFen = 14;       // also the base of the group units: 15 none, 16 万, 17 亿
constexpr int kYuan = 18;
constexpr int kWhole = 19;

bool IsZeroDigit(char C) { return C == '0'; }

bool AllZero(const AnsiString& S) {
  for (char C : S)
    if (!IsZeroDigit(C)) return false;
  return true;
}

}  // namespace

// Reads at most four digits, thousands first. Each nonzero digit gives its word and, in the first
// three places, the place word at kThousand + place. A zero gives the zero word only when a
// nonzero digit follows it and a word already stands before it. Characters other than digits are
// skipped. For "1005" this gives word 1, word 10, word 0, word 5; for "0105" it gives word 1, word
// 11, word 0, word 5, with no leading zero word.
void TfrmVRBaseFmt::GroupToChinese(const AnsiString& Digits, AnsiString& Result) {
  Result.clear();
  for (size_t i = 0; i < 4 && i < Digits.size(); ++i) {
    const char D = Digits[i];
    if (!IsZeroDigit(D)) {
      const int Digit = D - '0';
      if (Digit < 0 || Digit > 9) continue;
      Result += CapitalWords[Digit];
      if (i < 3) Result += CapitalWords[kThousand + static_cast<int>(i)];
    } else if (i + 1 < 4 && i + 1 < Digits.size() && !IsZeroDigit(Digits[i + 1]) && !Result.empty()) {
      Result += CapitalWords[0];
    }
  }
}

// Commas are dropped and the text splits at its first dot. The integer digits are padded on the
// left into groups of four, each group is read by GroupToChinese and followed by its group unit,
// and then the first two fraction digits become jiao and fen.
void TfrmVRBaseFmt::AmountToChinese(const AnsiString& Text, AnsiString& Result) {
  AnsiString Plain;
  for (char C : Text)
    if (C != ',') Plain += C;
  AnsiString Integer = Plain;
  AnsiString Fraction;
  bool HasFraction = false;
  if (const size_t Dot = Plain.find('.'); Dot != AnsiString::npos) {
    HasFraction = true;
    Integer = Plain.substr(0, Dot);
    Fraction = Plain.substr(Dot + 1);
    // One fraction digit gets a zero after it, so "3.5" reads five jiao, not five fen. An empty
    // fraction, as in "3.", becomes "0" and ends in the whole word.
    if (Fraction.size() < 2) Fraction += "0";
  }
  // Drops only the first character, where a leading minus stands; the minus word is added at the
  // end by looking at Text.
  if (Integer.find('-') != AnsiString::npos) Integer.erase(0, 1);

  double Number = 0;
  // The test uses the whole text, sign and fraction included, so "-0.00" and text that is no
  // number both give zero, yuan, whole.
  if (!TryStrToFloat(Plain.empty() ? AnsiString("0") : Plain, Number) || Number == 0) {
    Result = CapitalWords[0] + CapitalWords[kYuan] + CapitalWords[kWhole];
    return;
  }

  // ".5" has no integer digits: it reads as "0.5", not as a number whose
  // integer part is missing ("元伍角").
  if (Integer.empty()) Integer = "0";
  while (Integer.size() % 4 != 0) Integer.insert(0, "0");
  const bool NoInteger = Integer == "0000";
  const int Groups = static_cast<int>(Integer.size() / 4);

  Result.clear();
  bool Started = false;
  for (int Group = 0; Group < Groups; ++Group) {
    const AnsiString Digits = Integer.substr(static_cast<size_t>(Group) * 4, 4);
    // The last group gets index 15 (no unit), the one before it 16, and the one before that 17.
    // For "120005", padded to "00120005", group "0012" gives word 1, word 12, word 2, unit 16, and
    // group "0005" gives word 0, word 5, unit 15.
    const int UnitIndex = kFen + (Groups - Group);
    // Amounts past the hundred millions have no unit word of their own.
    const AnsiString Unit = UnitIndex <= kWhole ? CapitalWords[UnitIndex] : AnsiString();
    AnsiString Words;
    GroupToChinese(Digits, Words);
    if (!Started) {
      if (Words.empty()) continue;
      Result += Words + Unit;
      Started = true;
    } else if (!IsZeroDigit(Digits[0])) {
      Result += Words + Unit;
    } else if (!AllZero(Digits)) {
      Result += CapitalWords[0] + Words + Unit;
    }
  }

  if (!HasFraction || AllZero(Fraction)) {
    Result += CapitalWords[kYuan] + CapitalWords[kWhole];
  } else {
    assert(Fraction.size() >= 2);
    const char D1 = Fraction[0];
    const char D2 = Fraction[1];
    // A character other than a digit is copied as it stands.
    auto Word = [&](char D) { return D >= '0' && D <= '9' ? CapitalWords[D - '0'] : AnsiString(1, D); };
    // Only the first two fraction digits are read: "1.005" ends with the yuan word and no whole
    // word.
    if (IsZeroDigit(D1)) {
      if (!IsZeroDigit(D2)) {
        // Without integer words, "0.05" starts directly with five fen; with them, "3.05" reads
        // three, yuan, zero, five, fen.
        if (!NoInteger) Result += CapitalWords[kYuan] + CapitalWords[0];
      } else {
        Result += CapitalWords[kYuan];
      }
    } else if (NoInteger) {
      Result += Word(D1) + CapitalWords[kJiao];
    } else {
      Result += CapitalWords[kYuan] + Word(D1) + CapitalWords[kJiao];
    }
    if (!IsZeroDigit(D2)) Result += Word(D2) + CapitalWords[kFen];
  }
  // The minus word is the memo's line 20, outside CapitalWords.
  if (Text.find('-') != AnsiString::npos) Result = memoChCapital->Lines()->Strings(20) + Result;
}

// Objects that are no TKWQRDBText are ignored, and a kind without a case leaves OnPrint as it was.
void TfrmVRBaseFmt::BindOnPrint(TObject* Text) {
  auto* DBText = dynamic_cast<TKWQRDBText*>(Text);
  if (!DBText) return;
  switch (DBText->TextKind()) {
    case tkPlain: DBText->OnPrint = nullptr; break;
    case tkDate: DBText->OnPrint = Bind<&TfrmVRBaseFmt::OnDatePrint>(this); break;
    case tkPercent: DBText->OnPrint = Bind<&TfrmVRBaseFmt::OnPercentPrint>(this); break;
    case tkCapital: DBText->OnPrint = Bind<&TfrmVRBaseFmt::OnChinesePrint>(this); break;
    case tkAsterisk: DBText->OnPrint = Bind<&TfrmVRBaseFmt::OnAsteriskPrint>(this); break;
    case tkDictionary: DBText->OnPrint = Bind<&TfrmVRBaseFmt::OnDictionaryPrint>(this); break;
    default: break;
  }
}

// If Date8ToDate or the formatting throws, Value prints unchanged.
void TfrmVRBaseFmt::OnDatePrint(TObject*, AnsiString& Value) {
  try {
    AnsiString Text;
    FormatDateByType(DateType, DateSeparator, Date8ToDate(Value), Text);
    Value = Text;
  } catch (...) {
    // The text prints as it came.
  }
}

void TfrmVRBaseFmt::OnPercentPrint(TObject*, AnsiString& Value) {
  try {
    double Number = 0;
    // Text that is no number prints as "0%"; "0.125" prints as FloatToStr(12.5) + "%".
    if (!TryStrToFloat(Trim(Value), Number)) Number = 0;
    Value = FloatToStr(Number * 100) + "%";
  } catch (...) {
  }
}

void TfrmVRBaseFmt::OnChinesePrint(TObject*, AnsiString& Value) {
  try {
    AnsiString Words;
    AmountToChinese(Value, Words);
    Value = Words;
  } catch (...) {
  }
}

// Entries are read as key + '\x03' + text, with the text ending at the next "||" or at the end.
// For " B " against "A\x03Active||B\x03Blocked", the key "B\x03" is found and "Blocked" prints.
// With no dictionary or no match, Value stays as it is.
void TfrmVRBaseFmt::OnDictionaryPrint(TObject* Sender, AnsiString& Value) {
  try {
    auto* Text = dynamic_cast<TKWQRDBText*>(Sender);
    if (!Text || Text->Dictionary().empty()) return;
    const AnsiString& Entries = Text->Dictionary();
    const AnsiString Key = Trim(Value) + '\x03';
    const size_t At = Entries.find(Key);
    if (At == AnsiString::npos) return;
    const size_t Start = At + Key.size();
    const size_t End = Entries.find("||", Start);
    Value = Entries.substr(Start, End == AnsiString::npos ? AnsiString::npos : End - Start);
  } catch (...) {
  }
}
