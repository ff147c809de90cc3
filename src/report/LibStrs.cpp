/*
 * Text, number, variant, logging and code-page helpers for the report code. Every separator search
 * goes through FindWhole, so a match never starts or ends inside a double-byte character. Numbers
 * are compared and parsed with fixed rules that do not depend on locale. Variant text is
 * re-decoded from the system ANSI page into a given code page, recursing through arrays. Failures
 * in code-page conversion go to a daily alert log built by WriteAlertLog from the registry install
 * path.
 */
#include "src/report/LibStrs.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Variant.h"

namespace {

// Byte offset of the first whole-character occurrence of Sub in S at or after
// From; npos when there is none. A trail byte of a double-byte character
// (GBK allows "\" and letters there) never starts or ends a match.
size_t FindWhole(const AnsiString& S, const AnsiString& Sub, size_t From = 0) {
  if (Sub.empty() || Sub.size() > S.size()) return AnsiString::npos;
  // Steps one whole character at a time, so i is never a trail byte; positions before From are
  // skipped but still walked to keep that alignment.
  for (size_t i = 0; i < S.size(); i += CharSizeAt(S, i)) {
    if (i < From || S.compare(i, Sub.size(), Sub) != 0) continue;
    size_t end = i;
    while (end < i + Sub.size()) end += CharSizeAt(S, end);
    if (end == i + Sub.size()) return i;
  }
  return AnsiString::npos;
}

}  // namespace

// ---- Separator-delimited texts ----------------------------------------------

AnsiString GetToken(const AnsiString& S, const AnsiString& Separator, int N) {
  // N is 1-based: GetToken("a,b,c", ",", 2) gives "b", and N 4 or N 0 gives "".
  if (N < 1) return AnsiString();
  AnsiString rest = S;
  for (int field = 1; field < N; ++field) {
    const size_t at = FindWhole(rest, Separator);
    if (at == AnsiString::npos) return AnsiString();
    rest.erase(0, at + Separator.size());
  }
  const size_t at = FindWhole(rest, Separator);
  return at == AnsiString::npos ? rest : rest.substr(0, at);
}

int TokenCount(const AnsiString& S, const AnsiString& Separator) {
  // An empty text has no fields, while "a,,b" has 3, as empty fields count.
  if (S.empty()) return 0;
  int count = 1;
  for (size_t at = FindWhole(S, Separator); at != AnsiString::npos;
       at = FindWhole(S, Separator, at + Separator.size()))
    ++count;
  return count;
}

AnsiString SplitFirst(AnsiString& S, const AnsiString& Separator) {
  const size_t at = FindWhole(S, Separator);
  AnsiString head;
  if (at == AnsiString::npos) {
    // With no separator the whole text becomes the head and S is left empty.
    head.swap(S);
  } else {
    head = S.substr(0, at);
    S.erase(0, at + Separator.size());
  }
  return head;
}

// ---- Padding and replacement --------------------------------------------------

AnsiString PadLeftStr(const AnsiString& S, int Width, char Pad) {
  if (Width <= 0 || S.size() >= static_cast<size_t>(Width)) return S;
  // Example: PadLeftStr("7", 3, '0') gives "007"; a text already as wide or wider comes back
  // unchanged.
  return AnsiString(Width - S.size(), Pad) + S;
}

AnsiString ZeroPadInt(int Width, int64_t Value) {
  // With the printf precision as the minimum digit count, ZeroPadInt(3, 7) gives "007" and
  // ZeroPadInt(3, -7) gives "-007"; a negative Width means no padding.
  return Format("%.*d", {Width < 0 ? 0 : Width, static_cast<long long>(Value)});
}

AnsiString ReplaceAllText(const AnsiString& S, const AnsiString& Old, const AnsiString& New,
                          bool TrimResult) {
  AnsiString result = S;
  // When Old and New differ only in case nothing is replaced, as the cascade below would never
  // end.
  if (!Old.empty() && AnsiUpperCase(Old) != AnsiUpperCase(New)) {
    // When New contains Old, each pass would make Old again, so a single non-cascading pass is
    // used.
    if (FindWhole(New, Old) != AnsiString::npos) {
      result = StringReplace(result, Old, New, {rfReplaceAll});
    } else {
      // Replacements cascade: a new occurrence can only overlap the text just
      // inserted, so the search resumes a little before it. A shorter New ends
      // after at most one step per byte; a New as long as Old or longer could
      // in principle keep feeding itself, which the step and size limits stop
      // long after any real cascade has finished.
      const size_t limit = S.size() + New.size() + 16;
      size_t steps = limit * limit;
      for (size_t at = FindWhole(result, Old);
           at != AnsiString::npos && steps > 0 && result.size() <= 64 * limit; --steps) {
        // Example: "aaab" with Old "ab" and New "b" becomes "aab", then "ab", then "b", each
        // search resuming one character before the inserted text.
        result.replace(at, Old.size(), New);
        const size_t from = at + 1 >= Old.size() ? at + 1 - Old.size() : 0;
        at = FindWhole(result, Old, from);
      }
    }
  }
  return TrimResult ? Trim(result) : result;
}

// ---- Numbers ----------------------------------------------------------------------

namespace {

double RoundTo15Digits(double X) {
  if (!std::isfinite(X)) return X;
  char buffer[40];
  // Fifteen significant digits drop the last-bit noise of binary arithmetic, so 0.1 + 0.2 reads as
  // 0.3. Infinities and NaN are returned as they are.
  auto written = std::to_chars(buffer, buffer + sizeof buffer, X, std::chars_format::general, 15);
  double rounded = X;
  std::from_chars(buffer, written.ptr, rounded);
  return rounded;
}

}  // namespace

int CompareFloat(double A, double B) {
  const double a = RoundTo15Digits(A);
  const double b = RoundTo15Digits(B);
  // After rounding, values closer than 1e-10 in absolute terms compare equal.
  if (std::fabs(a - b) < 1e-10) return 0;
  return a < b ? -1 : 1;
}

double StrToFloatOr(const AnsiString& S, double Default) {
  // [sign] digits [. digits] [e [sign] digits], blanks around allowed.
  const AnsiString text = Trim(S);
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // from_chars does not accept a leading '+', so parsing starts after it; a '-' stays in the text.
  const size_t numberStart = !text.empty() && text[0] == '+' ? 1 : 0;
  size_t digits = 0;
  auto isDigit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
  while (isDigit(i)) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (isDigit(i)) ++i, ++digits;
  }
  // At least one digit is needed on either side of the point, so ".5" and "5." are accepted but
  // "." and "-" give Default.
  if (digits == 0) return Default;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent needs a digit after it: "1e" and "1e+" give Default.
    if (!isDigit(i)) return Default;
    while (isDigit(i)) ++i;
  }
  if (i != text.size()) return Default;
  double value = 0;
  auto parsed = std::from_chars(text.data() + numberStart, text.data() + text.size(), value);
  // An out-of-range value such as "1e999" makes from_chars fail and gives Default.
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return Default;
  return value;
}

// ---- Variants -----------------------------------------------------------------------

Variant VarIIf(bool Flag, const Variant& A, const Variant& B) { return Flag ? A : B; }

bool VarIsBlank(const Variant& V) { return VarIsEmpty(V) || VarIsNull(V); }

// Table is 2-D, with names in row 0 and flags in row 1, and is searched column by column, ignoring
// case. The first matching column's flag is the answer. A name that is not found gives true, while
// a table that is not 2-D, or any exception, gives false.
bool LookupSwitch(const Variant& Table, const AnsiString& Name) {
  try {
    if (!VarIsArray(Table) || VarArrayDimCount(Table) != 2) return false;
    const AnsiString wanted = AnsiUpperCase(Name);
    const int high = VarArrayHighBound(Table, 2);
    for (int column = VarArrayLowBound(Table, 2); column <= high; ++column) {
      if (AnsiUpperCase(VarToStr(Table.GetElement({0, column}))) != wanted) continue;
      return Table.GetElement({1, column}).AsBoolean();
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

WideString JoinVarList(const WideString& Prefix, const Variant& List) {
  const char16_t mark = u'\x03';
  int count = 0;
  if (VarIsArray(List) && VarArrayDimCount(List) == 1 && VarArrayHighBound(List, 1) >= 0) {
    try {
      // Element 0 holds the count of the elements after it; a count that is not a number reads as
      // 0.
      count = List.GetElement({0}).AsInteger();
    } catch (const Exception&) {
      count = 0;
    }
    // The count is held to the elements that are present: [5, "x", "y"] joins only "x" and "y".
    if (count > VarArrayHighBound(List, 1)) count = VarArrayHighBound(List, 1);
    if (count < 0) count = 0;
  }
  // Example: Prefix "P" and list [2, "x", "y"] give P, then 2, x and y, each followed by the mark;
  // a list that is not a 1-D array gives P, then 0 followed by the mark.
  WideString result = Prefix + mark + AnsiToWide(IntToStr(count)) + mark;
  for (int i = 1; i <= count; ++i) result += VarToWideStr(List.GetElement({i})) + mark;
  return result;
}

WideString JoinVarList(const AnsiString& Prefix, const Variant& List) {
  return JoinVarList(AnsiToWide(Prefix), List);
}

// ---- Environment ----------------------------------------------------------------------

bool IsLocalHost(const AnsiString& Address) { return Address == "127.0.0.1"; }

AnsiString GetClientInstallPath() {
  try {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // An install without the key gives "", and so does any registry exception below.
    if (!registry.OpenKeyReadOnly("Software\\KWE\\Tandril")) return AnsiString();
    AnsiString path = registry.ReadString("ClientPath");
    // The server path stands in when no client path is stored.
    if (path.empty()) path = registry.ReadString("ServerPath");
    return path;
  } catch (const Exception&) {
    return AnsiString();
  }
}

AnsiString AlertLogFolder() {
  AnsiString base = GetClientInstallPath();
  // Without a registry path, the log goes under the executable's own folder.
  if (base.empty()) base = ExtractFilePath(GetExecutablePath());
  return IncludeTrailingPathDelimiter(NormalizePath(base)) + "Log";
}

bool WriteAlertLog(const AnsiString& LogName, const AnsiString& Text, const AnsiString& Period) {
  const TDateTime now = Now();
  // Period "M" gives one file a month, "Y" one a year, and anything else one a day.
  const AnsiString stamp = FormatDateTime(Period == "M" ? "yyyymm" : Period == "Y" ? "yyyy"
                                                                                   : "yyyymmdd",
                                          now);
  const AnsiString folder = AlertLogFolder();
  AnsiString fileName = folder + "/Alert_" + LogName + "_" + stamp;
  // A name that contains a dot is taken to carry its own extension, so ".log" is not added.
  if (LogName.find('.') == AnsiString::npos) fileName += ".log";

  // The separators are quoted so that the line keeps its shape whatever the
  // date and time separators of the settings are.
  const AnsiString line =
      "[" + FormatDateTime("yyyy'/'mm'/'dd hh':'nn':'ss':'zzz", now) + "] " + Text + "\r\n";
  // The folder is made only when the file cannot be opened: most lines go
  // to a log that is already there.
  auto open = [&] { return std::fopen(ToSystemPath(fileName).c_str(), "ab"); };
  // The file is opened in binary append mode, so "\r\n" is written as it is and lines from earlier
  // calls are kept.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open(), &std::fclose);
  if (!file && ForceDirectories(folder)) file.reset(open());
  if (!file) return false;
  const bool written = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
  // The handle is released before fclose so that the unique_ptr does not close it a second time;
  // the answer is true only when the whole line was written and the close succeeded.
  return std::fclose(file.release()) == 0 && written;
}

// ---- Code pages -------------------------------------------------------------------------

WideString AnsiToWideCP(const AnsiString& S, unsigned CodePage) {
  WideString result;
  if (CodePage == CP_ACP || IsValidCodePage(CodePage)) result = AnsiToWide(S, CodePage);
  // An invalid code page, or a conversion that yields nothing for a non-empty text, falls back to
  // the system ANSI page.
  if (result.empty() && !S.empty()) result = AnsiToWide(S, GetACP());
  return result;
}

namespace {

bool IsWideText(const Variant& V) { return VarType(V) == varOleStr; }

Variant Redecode(const Variant& V, unsigned CodePage) {
  // Wide text goes back to bytes through the system ANSI page and is then decoded in CodePage,
  // which re-reads text first decoded with the wrong page; a narrow string's bytes are used
  // directly.
  const AnsiString bytes = IsWideText(V) ? WideToAnsi(V.AsWideString(), GetACP()) : V.AsString();
  return Variant(AnsiToWideCP(bytes, CodePage));
}

Variant ConvertArray(const Variant& V, unsigned CodePage) {
  Variant result = V;
  const int dims = VarArrayDimCount(V);
  if (dims == 1) {
    const int high = VarArrayHighBound(V, 1);
    for (int i = VarArrayLowBound(V, 1); i <= high; ++i) {
      const Variant element = V.GetElement({i});
      // Nested arrays are handled only in 1-D arrays; in 1-D and 2-D arrays only wide-string
      // elements are re-decoded. Arrays of other dimensions come back unchanged.
      if (VarIsArray(element))
        result.PutElement({i}, ConvertArray(element, CodePage));
      else if (IsWideText(element))
        result.PutElement({i}, Redecode(element, CodePage));
    }
  } else if (dims == 2) {
    const int high1 = VarArrayHighBound(V, 1), high2 = VarArrayHighBound(V, 2);
    for (int i = VarArrayLowBound(V, 1); i <= high1; ++i)
      for (int j = VarArrayLowBound(V, 2); j <= high2; ++j) {
        const Variant element = V.GetElement({i, j});
        if (IsWideText(element)) result.PutElement({i, j}, Redecode(element, CodePage));
      }
  }
  return result;
}

}  // namespace

Variant ConvertVarCodePage(const Variant& V, unsigned CodePage) {
  if (VarIsEmpty(V) || VarIsNull(V)) return V;
  try {
    if (VarIsArray(V)) return ConvertArray(V, CodePage);
    if (VarIsStr(V)) return Redecode(V, CodePage);
    return V;
  } catch (const Exception& E) {
    // A failure is logged to the daily "libstrs" alert log, and the value is returned unconverted.
    WriteAlertLog("libstrs", "LINE[115] " + E.Message, "D");
    return V;
  }
}

// ---- Captions -----------------------------------------------------------------------------

AnsiString ButtonCaption(const AnsiString& Name) {
  struct TCaption {
    const char* Name;
    const AnsiString& Caption;
  };
  static const TCaption kCaptions[] = {
      {"Yes", GB("是(&Y)")},        {"No", GB("否(&N)")},         {"OK", GB("确定")},
      {"Cancel", GB("取消")},        {"Abort", GB("中断(&A)")},    {"Retry", GB("重试(&R)")},
      {"Ignore", GB("忽略(&I)")},    {"All", GB("全部(&A)")},      {"NoToAll", GB("全否(&o)")},
      {"YesToAll", GB("全是(&A)")},  {"Help", GB("帮助(&H)")},
  };
  // Names are matched by exact case; an unknown name comes back as its own caption.
  for (const TCaption& entry : kCaptions)
    if (Name == entry.Name) return entry.Caption;
  return Name;
}
