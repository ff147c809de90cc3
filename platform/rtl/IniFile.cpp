/*
 * Keeps an INI file in memory as a list of its lines, each classified once as header, key or
 * other, with its raw text kept so that lines no edit touches are written back with the same text.
 * TIniContent decodes the file, splits it into lines and rebuilds a section index after every
 * edit; lookups go through the index, while edits change the line list and then call Reindex.
 * TCustomIniFile checks names, converts typed values to text and back, and reaches the content
 * only through ContentForReading, ContentForWriting and ContentChanged. TMemIniFile holds changes
 * until UpdateFile; TIniFile rereads the file when its stat signature differs and saves after each
 * change.
 */
#include "platform/rtl/IniFile.h"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"

namespace {

// Header is a well-formed "[name]" line. BrokenHeader starts with "[" but has no "]", and it still
// ends the section above it. Other covers blanks, comments and lines without a named "=".
enum class TLineKind : unsigned char { Other, Header, BrokenHeader, Key };

// Raw is what gets saved, and Name and Value are derived from it by ClassifyLine, so an edit
// replaces a line by classifying new text rather than by changing its fields.
struct TIniLine {
  AnsiString Raw;
  TLineKind Kind = TLineKind::Other;
  AnsiString Name;   // section or key name, trimmed
  AnsiString Value;  // key value as written, trimmed
};

// Reindex builds one entry per section name. Its positions are indexes into TIniContent::Lines and
// go stale after any insert or erase until Reindex runs again. Later headers with the same name
// get no entry, so keys under them are never found.
struct TSectionIndex {
  size_t Header = 0;               // line of the first header with this name
  size_t End = 0;                  // one past the last line of that occurrence
  std::vector<size_t> Keys;        // key lines of that occurrence, in file order
  std::unordered_map<AnsiString, size_t> KeyByName;  // folded name -> first line
};

// Names compare ignoring case as the code page's upper case makes them equal.
AnsiString Fold(const AnsiString& Name) { return AnsiUpperCase(Name); }

// A CR or LF inside a name or value would split its line the next time the file is parsed.
bool HasLineBreak(const AnsiString& S) { return S.find_first_of("\r\n") != AnsiString::npos; }

// Control bytes count as blanks too, so a value that starts or ends with a tab gets quoted.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

bool IsQuote(char C) { return C == '"' || C == '\''; }

// Strips one pair of matching outer quotes. A lone quote, or a mismatched pair such as a double
// quote at one end and a single quote at the other, is returned as it is.
AnsiString Unquote(const AnsiString& Value) {
  if (Value.size() >= 2 && IsQuote(Value.front()) && Value.back() == Value.front())
    return Value.substr(1, Value.size() - 2);
  return Value;
}

// Quotes a value whose outer blanks would be trimmed or whose outer quotes
// would be taken away on reading.
AnsiString Quote(const AnsiString& Value) {
  // An empty value stays bare because it reads back as empty anyway.
  if (Value.empty()) return Value;
  // Example: the value 'x', quotes included, is written wrapped in double quotes, and Unquote
  // takes back only that outer pair. A value with a leading blank likewise keeps it through Trim.
  if (IsBlank(Value.front()) || IsBlank(Value.back()) ||
      (Value.size() >= 2 && IsQuote(Value.front()) && Value.back() == Value.front()))
    return '"' + Value + '"';
  return Value;
}

// Classifies a line from its trimmed text while keeping the untrimmed text as Raw. A ";" comment
// takes precedence over "=", and only the first "=" splits name from value, so values may contain
// "=". Example: "  Path = a=b " gives key Path with value a=b.
TIniLine ClassifyLine(AnsiString Raw) {
  TIniLine line;
  const AnsiString text = Trim(Raw);
  line.Raw = std::move(Raw);
  if (text.empty() || text[0] == ';') return line;
  if (text[0] == '[') {
    // The name ends at the first "]" that is a character of its own.
    int close = AnsiPos("]", text);
    // AnsiPos returns a one-based position, or zero when absent, so the name is the close - 2
    // bytes after "[". Example: "[ Main ]x" has close 8 and name Main, and the text after "]" is
    // ignored.
    if (close == 0) {
      line.Kind = TLineKind::BrokenHeader;
      return line;
    }
    line.Kind = TLineKind::Header;
    line.Name = Trim(text.substr(1, static_cast<size_t>(close) - 2));
    return line;
  }
  size_t eq = text.find('=');
  if (eq == AnsiString::npos) return line;
  AnsiString name = Trim(text.substr(0, eq));
  // A line such as "=x" has no name and stays Other, so it is never found and never rewritten.
  if (name.empty()) return line;
  line.Kind = TLineKind::Key;
  line.Name = std::move(name);
  line.Value = Trim(text.substr(eq + 1));
  return line;
}

// How the file's text is stored. Files saved by editors as UTF-8 with a
// byte-order mark or as UTF-16 are read in the process code page and saved
// back the way they came.
enum class TIniEncoding : unsigned char { Ansi, Utf8, Utf16LE, Utf16BE };

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kUtf16LEMark = "\xFF\xFE";
const std::string kUtf16BEMark = "\xFE\xFF";

// Reads 16-bit units from Start in the given byte order. Surrogate pairs are not joined here, so
// each unit is stored as read.
WideString Utf16FromBytes(const AnsiString& Bytes, size_t Start, bool BigEndian) {
  WideString wide;
  wide.reserve((Bytes.size() - Start) / 2);
  for (size_t i = Start; i + 1 < Bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(Bytes[i]);
    const auto second = static_cast<unsigned char>(Bytes[i + 1]);
    wide.push_back(static_cast<char16_t>(BigEndian ? (first << 8 | second) : (second << 8 | first)));
  }
  // A byte left over cannot be half a character: it is a bad sequence.
  if ((Bytes.size() - Start) % 2 != 0) wide.push_back(u'\uFFFD');
  return wide;
}

// Inverse of Utf16FromBytes: each unit becomes two bytes, with the high byte first for big-endian.
AnsiString Utf16ToBytes(const WideString& Wide, bool BigEndian) {
  AnsiString bytes;
  bytes.reserve(Wide.size() * 2);
  for (char16_t c : Wide) {
    const char high = static_cast<char>(c >> 8);
    const char low = static_cast<char>(c & 0xFF);
    bytes += BigEndian ? high : low;
    bytes += BigEndian ? low : high;
  }
  return bytes;
}

// The file's bytes as text of the process code page, and how they were stored.
AnsiString DecodeFile(const AnsiString& Bytes, TIniEncoding& Encoding) {
  // The marks are matched by prefix only. A file with none of them is taken as code-page text
  // unchanged and is saved back the same way.
  if (Bytes.starts_with(kUtf8Mark)) {
    Encoding = TIniEncoding::Utf8;
    return Utf8ToAnsi(std::string_view(Bytes).substr(kUtf8Mark.size()));
  }
  if (Bytes.starts_with(kUtf16LEMark) || Bytes.starts_with(kUtf16BEMark)) {
    const bool bigEndian = Bytes.starts_with(kUtf16BEMark);
    Encoding = bigEndian ? TIniEncoding::Utf16BE : TIniEncoding::Utf16LE;
    return WideToAnsi(Utf16FromBytes(Bytes, 2, bigEndian));
  }
  Encoding = TIniEncoding::Ansi;
  return Bytes;
}

// Writes the same mark back in front, so a Parse followed by Serialize keeps the file's encoding.
AnsiString EncodeFile(const AnsiString& Text, TIniEncoding Encoding) {
  switch (Encoding) {
    case TIniEncoding::Utf8: return kUtf8Mark + AnsiToUtf8(Text);
    case TIniEncoding::Utf16LE: return kUtf16LEMark + Utf16ToBytes(AnsiToWide(Text), false);
    case TIniEncoding::Utf16BE: return kUtf16BEMark + Utf16ToBytes(AnsiToWide(Text), true);
    case TIniEncoding::Ansi: break;
  }
  return Text;
}

// The message carries the name as the caller gave it, untrimmed.
[[noreturn]] void InvalidName(const AnsiString& What, const AnsiString& Name, const AnsiString& FileName) {
  throw EIniFileException("Invalid " + What + " \"" + Name + "\" for " + FileName);
}

}  // namespace

// Identifies the file and its state through stat: device, inode, size and modification time to the
// nanosecond. TIniFile compares two signatures to decide whether to reread. A missing file has
// Exists false, so a file appearing or vanishing counts as a change.
struct TIniFileSignature {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  long long ModifiedSeconds = 0;
  long ModifiedNanoseconds = 0;

  bool operator==(const TIniFileSignature&) const = default;

  static TIniFileSignature Of(const AnsiString& FileName) {
    TIniFileSignature sig;
    struct stat st;
    if (::stat(ToSystemPath(FileName).c_str(), &st) == 0) {
      sig.Exists = true;
      sig.Device = st.st_dev;
      sig.Inode = st.st_ino;
      sig.Size = st.st_size;
      sig.ModifiedSeconds = st.st_mtim.tv_sec;
      sig.ModifiedNanoseconds = st.st_mtim.tv_nsec;
    }
    return sig;
  }
};

// Lines is the source of truth, and Sections and SectionByName are derived from it and rebuilt by
// Reindex after each change. Parse sets LineBreak and Encoding and Serialize uses them, so a saved
// file keeps its first line break and the encoding it was read with.
struct TIniContent {
  std::vector<TIniLine> Lines;
  std::vector<TSectionIndex> Sections;                 // first occurrences, in file order
  std::unordered_map<AnsiString, size_t> SectionByName;  // folded name -> index in Sections
  AnsiString LineBreak = "\r\n";
  TIniEncoding Encoding = TIniEncoding::Ansi;
  TIniFileSignature Signature;  // of the file as last read or written
  bool Loaded = false;

  // Splits at CR, LF or CR LF. A final line break adds no empty line, and an empty file gives no
  // lines. Example: "a", CR LF, "b" gives lines a and b with LineBreak set to CR LF.
  void Parse(const AnsiString& FileBytes) {
    const AnsiString Bytes = DecodeFile(FileBytes, Encoding);
    Lines.clear();
    // Reset here so that rereading a file without any line break goes back to the default.
    LineBreak = "\r\n";
    bool breakSeen = false;
    size_t start = 0;
    const size_t n = Bytes.size();
    while (start < n) {
      size_t end = start;
      while (end < n && Bytes[end] != '\r' && Bytes[end] != '\n') ++end;
      Lines.push_back(ClassifyLine(Bytes.substr(start, end - start)));
      size_t next = end;
      if (next < n && Bytes[next] == '\r') ++next;
      if (next < n && Bytes[next] == '\n') ++next;
      // New lines follow the file's own line breaks.
      if (!breakSeen && next > end) {
        LineBreak = Bytes.substr(end, next - end);
        breakSeen = true;
      }
      start = next;
    }
    Reindex();
  }

  // Every line, the last one included, is followed by LineBreak, so a file without a final break
  // gains one when saved.
  AnsiString Serialize() const {
    AnsiString bytes;
    for (const TIniLine& line : Lines) {
      bytes += line.Raw;
      bytes += LineBreak;
    }
    return EncodeFile(bytes, Encoding);
  }

  // Walks the lines once while tracking the section that the following keys belong to. A broken
  // header, or a repeat of a name already seen, ends the current section and starts none, so keys
  // under it go unindexed; keys before the first header are unindexed too. Example: [A] k=1 [a]
  // k=2 gives one entry A, whose key k is the line k=1.
  void Reindex() {
    Sections.clear();
    SectionByName.clear();
    TSectionIndex* current = nullptr;  // the section that lines belong to, if any
    for (size_t i = 0; i < Lines.size(); ++i) {
      const TIniLine& line = Lines[i];
      switch (line.Kind) {
        case TLineKind::Header:
        case TLineKind::BrokenHeader:
          // The occurrence stops just before this header.
          if (current) current->End = i;
          current = nullptr;
          if (line.Kind == TLineKind::Header) {
            auto [it, added] = SectionByName.try_emplace(Fold(line.Name), Sections.size());
            if (added) {
              Sections.emplace_back();
              Sections.back().Header = i;
              current = &Sections.back();
            }
          }
          break;
        case TLineKind::Key:
          if (current) {
            current->Keys.push_back(i);
            current->KeyByName.try_emplace(Fold(line.Name), i);
          }
          break;
        case TLineKind::Other:
          break;
      }
    }
    // The last section runs to the end of the file.
    if (current) current->End = Lines.size();
  }

  // Trims and folds the name the same way Reindex stored it, so " main " finds [MAIN].
  const TSectionIndex* FindSection(const AnsiString& Section) const {
    auto it = SectionByName.find(Fold(Trim(Section)));
    return it == SectionByName.end() ? nullptr : &Sections[it->second];
  }

  const TIniLine* FindKey(const AnsiString& Section, const AnsiString& Ident) const {
    const TSectionIndex* section = FindSection(Section);
    if (!section) return nullptr;
    auto it = section->KeyByName.find(Fold(Trim(Ident)));
    return it == section->KeyByName.end() ? nullptr : &Lines[it->second];
  }

  // Appends the header at the end of the file, after one blank separating line unless the file is
  // empty or already ends in a blank line. Returns false and changes nothing when the section
  // already exists.
  bool AddSection(const AnsiString& Section) {
    if (FindSection(Section)) return false;
    if (!Lines.empty() && !Trim(Lines.back().Raw).empty()) Lines.push_back(ClassifyLine(""));
    Lines.push_back(ClassifyLine("[" + Trim(Section) + "]"));
    Reindex();
    return true;
  }

  // There are three cases: a new section is appended with the key under it, an existing key is
  // replaced in place, or a new key is inserted after the section's last key. Only the first
  // occurrence of a section or key is touched, which matches what reads see.
  void Write(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value) {
    const AnsiString raw = Trim(Ident) + "=" + Quote(Value);
    const TSectionIndex* section = FindSection(Section);
    if (!section) {
      AddSection(Section);
      // AddSection put the header last, so the key goes right after it.
      Lines.push_back(ClassifyLine(raw));
    } else if (auto it = section->KeyByName.find(Fold(Trim(Ident))); it != section->KeyByName.end()) {
      // Keep the name as the file spells it.
      TIniLine& line = Lines[it->second];
      // Rebuilt from the stored Name, so writing PATH over a line spelled Path keeps Path.
      line = ClassifyLine(line.Name + "=" + Quote(Value));
    } else {
      // After the section's last entry, so that blank lines and the comments
      // heading the next section stay where they are.
      size_t after = section->Keys.empty() ? section->Header : section->Keys.back();
      // In a section with no keys yet, the line goes right after the header.
      Lines.insert(Lines.begin() + static_cast<long>(after) + 1, ClassifyLine(raw));
    }
    Reindex();
  }

  // Each occurrence goes from its header through its last key; the blank
  // lines and comments after that usually head the next section and stay.
  bool EraseSection(const AnsiString& Section) {
    const AnsiString folded = Fold(Trim(Section));
    // Lines are only marked during the scan and are removed afterwards, so the indexes used by the
    // scan stay valid.
    std::vector<bool> doomed(Lines.size(), false);
    bool erased = false;
    for (size_t i = 0; i < Lines.size(); ++i) {
      // Every header with this name matches, not just the first occurrence that the index knows.
      if (Lines[i].Kind != TLineKind::Header || Fold(Lines[i].Name) != folded) continue;
      size_t last = i;
      for (size_t j = i + 1; j < Lines.size(); ++j) {
        // A broken header also ends an occurrence.
        if (Lines[j].Kind == TLineKind::Header || Lines[j].Kind == TLineKind::BrokenHeader) break;
        if (Lines[j].Kind == TLineKind::Key) last = j;
      }
      for (size_t j = i; j <= last; ++j) doomed[j] = true;
      erased = true;
      // The loop's ++i resumes after the last erased key.
      i = last;
    }
    if (!erased) return false;
    std::vector<TIniLine> kept;
    for (size_t i = 0; i < Lines.size(); ++i)
      if (!doomed[i]) kept.push_back(std::move(Lines[i]));
    Lines = std::move(kept);
    Reindex();
    return true;
  }

  // Only keys of the section's first occurrence are considered, but every line with that name
  // inside it is removed. Erasing from the highest index down keeps the remaining indexes valid.
  bool DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
    const TSectionIndex* section = FindSection(Section);
    if (!section) return false;
    const AnsiString folded = Fold(Trim(Ident));
    std::vector<size_t> doomed;
    for (size_t i : section->Keys)
      if (Fold(Lines[i].Name) == folded) doomed.push_back(i);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) Lines.erase(Lines.begin() + static_cast<long>(*it));
    Reindex();
    return !doomed.empty();
  }
};

// ---- TCustomIniFile ----

TCustomIniFile::TCustomIniFile(const AnsiString& FileName) : FFileName(FileName) {}

TCustomIniFile::~TCustomIniFile() = default;

void TCustomIniFile::LoadContent(TIniContent& Content) const {
  // Take the signature first: a change made while reading is then seen as a
  // change on the next check.
  Content.Signature = TIniFileSignature::Of(FFileName);
  AnsiString bytes;
  // A missing or unreadable file parses as empty content, with Ansi encoding and CR LF breaks, so
  // every read gives its default.
  if (!Content.Signature.Exists || !ReadFileBytes(FFileName, bytes)) bytes.clear();
  Content.Parse(bytes);
  Content.Loaded = true;
}

// Throws with the OS error text, and the content in memory stays as it was.
void TCustomIniFile::SaveContent(const TIniContent& Content) const {
  if (!WriteFileBytes(FFileName, Content.Serialize()))
    throw EIniFileException("Unable to write to " + FFileName + ": " + SysErrorMessage(GetLastOSError()));
}

// Returns the value of the first matching key line, trimmed and stripped of one pair of outer
// quotes. A key that is present with an empty value returns empty, not Default.
AnsiString TCustomIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                      const AnsiString& Default) const {
  const TIniLine* line = ContentForReading().FindKey(Section, Ident);
  return line ? Unquote(line->Value) : Default;
}

// Reads with an empty default so that a missing key fails to parse and yields Default. A leading
// "0x" is rewritten to "$", and text of two bytes or fewer, such as "0x" alone, is left alone.
int TCustomIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const {
  AnsiString text = ReadString(Section, Ident, {});
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
  return StrToIntDef(text, Default);
}

// The default goes in as 1 or 0, so non-integer text such as true yields Default.
bool TCustomIniFile::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

// Parsing uses the decimal separator of the global FormatSettings. The empty text of a missing key
// fails to parse and yields Default.
double TCustomIniFile::ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) const {
  double value = 0;
  return TryStrToFloat(ReadString(Section, Ident, {}), value) ? value : Default;
}

// As in ReadFloat, the empty default makes a missing key fail the conversion.
TDateTime TCustomIniFile::ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const {
  TDateTime value;
  return TryStrToDate(ReadString(Section, Ident, {}), value) ? value : Default;
}

TDateTime TCustomIniFile::ReadDateTime(const AnsiString& Section, const AnsiString& Ident,
                                       TDateTime Default) const {
  TDateTime value;
  return TryStrToDateTime(ReadString(Section, Ident, {}), value) ? value : Default;
}

TDateTime TCustomIniFile::ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const {
  TDateTime value;
  return TryStrToTime(ReadString(Section, Ident, {}), value) ? value : Default;
}

// A name is refused unless reading its line gives it back: a header whose
// name ends in a lead byte would swallow its "]" and a key would never be
// found again, and every write would add another copy.
void TCustomIniFile::CheckSectionName(const AnsiString& Section) const {
  const AnsiString section = Trim(Section);
  // Trimmed because FindSection and AddSection trim too, while the error message shows the name as
  // given.
  if (section.empty() || HasLineBreak(section) || AnsiPos("]", section) != 0)
    InvalidName("section name", Section, FFileName);
  // The round trip through ClassifyLine catches any name that would read back differently from how
  // it was written.
  const TIniLine header = ClassifyLine("[" + section + "]");
  if (header.Kind != TLineKind::Header || header.Name != section) InvalidName("section name", Section, FFileName);
}

// The name is checked before the content is touched, so an invalid name throws without reloading
// or changing anything.
void TCustomIniFile::AddSection(const AnsiString& Section) {
  CheckSectionName(Section);
  if (ContentForWriting().AddSection(Section)) ContentChanged();
}

// Section and key are each checked by writing their line and classifying it back before anything
// changes. A key may not start with ";" or "[", which would read as a comment or a header. Values
// are refused only for line breaks, because Quote handles blanks and quotes.
void TCustomIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value) {
  CheckSectionName(Section);
  const AnsiString ident = Trim(Ident);
  if (ident.empty() || HasLineBreak(ident) || ident.find('=') != AnsiString::npos || ident[0] == ';' ||
      ident[0] == '[')
    InvalidName("key name", Ident, FFileName);
  const TIniLine key = ClassifyLine(ident + "=");
  if (key.Kind != TLineKind::Key || key.Name != ident) InvalidName("key name", Ident, FFileName);
  if (HasLineBreak(Value)) InvalidName("value of key", Ident, FFileName);
  ContentForWriting().Write(Section, ident, Value);
  // Runs even when the value was already the same, so TIniFile saves on every WriteString.
  ContentChanged();
}

void TCustomIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TCustomIniFile::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

// FloatToStr gives 15 significant digits with the current decimal separator, so a double may not
// read back bit for bit, and a read under another separator fails and yields the default.
void TCustomIniFile::WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

void TCustomIniFile::WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToStr(Value));
}

void TCustomIniFile::WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToStr(Value));
}

void TCustomIniFile::WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value));
}

// A null list is ignored. A missing section leaves the list empty. Names are spelled as in the
// file, and repeats within the section are included.
void TCustomIniFile::ReadSection(const AnsiString& Section, TStrings* Strings) const {
  if (!Strings) return;
  const TIniContent& content = ContentForReading();
  Strings->BeginUpdate();
  Strings->Clear();
  if (const TSectionIndex* section = content.FindSection(Section))
    for (size_t i : section->Keys) Strings->Add(content.Lines[i].Name);
  Strings->EndUpdate();
}

// Each name appears once, spelled as in its first header, because Sections holds only first
// occurrences.
void TCustomIniFile::ReadSections(TStrings* Strings) const {
  if (!Strings) return;
  const TIniContent& content = ContentForReading();
  Strings->BeginUpdate();
  Strings->Clear();
  for (const TSectionIndex& section : content.Sections) Strings->Add(content.Lines[section.Header].Name);
  Strings->EndUpdate();
}

// Values are unquoted as ReadString does, but every line of a repeated key appears, in file order.
void TCustomIniFile::ReadSectionValues(const AnsiString& Section, TStrings* Strings) const {
  if (!Strings) return;
  const TIniContent& content = ContentForReading();
  Strings->BeginUpdate();
  Strings->Clear();
  if (const TSectionIndex* section = content.FindSection(Section))
    for (size_t i : section->Keys) Strings->Add(content.Lines[i].Name + "=" + Unquote(content.Lines[i].Value));
  Strings->EndUpdate();
}

bool TCustomIniFile::SectionExists(const AnsiString& Section) const {
  return ContentForReading().FindSection(Section) != nullptr;
}

bool TCustomIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident) const {
  return ContentForReading().FindKey(Section, Ident) != nullptr;
}

// ContentChanged runs only when something was removed, so a TIniFile does not rewrite a file that
// did not change.
void TCustomIniFile::EraseSection(const AnsiString& Section) {
  if (ContentForWriting().EraseSection(Section)) ContentChanged();
}

void TCustomIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
  if (ContentForWriting().DeleteKey(Section, Ident)) ContentChanged();
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(const AnsiString& FileName)
    : TCustomIniFile(FileName), FContent(std::make_unique<TIniContent>()) {
  // Reads the file during construction, and a missing file gives empty content rather than an
  // error.
  LoadContent(*FContent);
}

TMemIniFile::~TMemIniFile() = default;

// FModified is cleared only after SaveContent returns, so a failed save leaves it set.
void TMemIniFile::UpdateFile() {
  SaveContent(*FContent);
  FModified = false;
}

// Parse replaces every line, so unsaved edits are lost.
void TMemIniFile::Reload() {
  LoadContent(*FContent);
  FModified = false;
}

const TIniContent& TMemIniFile::ContentForReading() const { return *FContent; }

TIniContent& TMemIniFile::ContentForWriting() { return *FContent; }

void TMemIniFile::ContentChanged() { FModified = true; }

// ---- TIniFile ----

TIniFile::TIniFile(const AnsiString& FileName) : TCustomIniFile(FileName), FContent(std::make_unique<TIniContent>()) {
  LoadContent(*FContent);
}

TIniFile::~TIniFile() = default;

// Const because reads call it, which is why FContent is mutable. It rereads when a failed save
// cleared Loaded, or when stat reports another device, inode, size or time.
void TIniFile::Refresh() const {
  if (!FContent->Loaded || TIniFileSignature::Of(FileName()) != FContent->Signature) LoadContent(*FContent);
}

const TIniContent& TIniFile::ContentForReading() const {
  Refresh();
  return *FContent;
}

// Refreshing first applies the change on top of the file as it is now rather than on a stale copy.
TIniContent& TIniFile::ContentForWriting() {
  Refresh();
  return *FContent;
}

void TIniFile::ContentChanged() {
  try {
    SaveContent(*FContent);
  } catch (...) {
    // The change did not reach the file: read the file again next time
    // rather than show a value that is not there.
    FContent->Loaded = false;
    throw;
  }
  // The signature is taken after the save, so the next Refresh does not reread the file that was
  // just written.
  FContent->Signature = TIniFileSignature::Of(FileName());
}
