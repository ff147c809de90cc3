/*
 * Checks TMemIniFile and TIniFile against INI text: a hand-edited file full of comments, garbage
 * and repeated or broken headers, lenient number reading, writes that touch only their own lines,
 * values that must round-trip, names the format cannot hold, byte-order-marked encodings, failed
 * writes and dates. The fixture gives each test a fresh temporary folder and removes it
 * afterwards. TMemIniFile keeps the file in memory and writes only on UpdateFile, while TIniFile
 * writes each change at once and rereads the file; several tests set the two side by side on one
 * file. ReadAll and WriteAll move raw bytes, so line endings and encodings are compared exactly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Binary mode keeps "\r\n" as two bytes so files compare exactly; a missing file reads as an empty
// string.
std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& Path, const std::string& Bytes) {
  // The unnamed stream is closed at the end of the statement, so the bytes are on disk before the
  // next line opens the file.
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

std::vector<AnsiString> Lines(const TStrings& List) {
  std::vector<AnsiString> lines;
  for (int i = 0; i < List.Count(); ++i) lines.push_back(List[i]);
  return lines;
}

// A file with everything a hand-edited or damaged INI file may hold.
const std::string kMessyIni =
    "; installation settings\r\n"
    "orphan=before any section\r\n"
    "[Client Components]\r\n"
    "  LangType  =  CHS  \r\n"
    "garbage line without equals\r\n"
    "\x01\x02\xFF\xFE binary\r\n"
    "=no name\r\n"
    "RTBuilderDataPath=C:\\Data\\RT\r\n"
    "Empty=\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "HalfQuoted=\"open\r\n"
    "langtype=second\r\n"
    "; a comment = not a key\r\n"
    "[Server Information]\r\n"
    "ComputerName=srv1;srv2;\r\n"
    "ServerPort=212\r\n"
    "[Broken\r\n"
    "Lost=under a broken header\r\n"
    "[WorkDLLPath]\r\n"
    "Path1=Pkg\r\n"
    "Path2=\\Other\\\r\n"
    "Path3=D:\\Lib\r\n"
    "[ client components ]\r\n"
    "LateKey=in a repeated section\r\n"
    "[Chinese]\r\n"
    "\xD7\xCA\xB2\xFA=\xC9\xE8\xB1\xB8\r\n";

class IniFiles : public ::testing::Test {
 protected:
  // mkdtemp creates a new folder and writes its name back into pattern; if it fails, the assertion
  // stops the test before any file is touched.
  void SetUp() override {
    char pattern[] = "/tmp/kw_inifile_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Dir = pattern;
    File = Dir + "/TandrilC.ini";
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Dir, File;
};

TEST_F(IniFiles, MissingFileSectionOrKeyGivesTheDefault) {
  TStringList list;
  list.Add("stale");
  {
    TMemIniFile ini(Dir + "/none.ini");
    EXPECT_EQ(ini.ReadString("CodePage", "UICodePage", "936"), "936");
    EXPECT_EQ(ini.ReadInteger("Server Information", "ServerPort", 211), 211);
    EXPECT_TRUE(ini.ReadBool("a", "b", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("a", "b", 2.5), 2.5);
    EXPECT_FALSE(ini.SectionExists("CodePage"));
    ini.ReadSectionValues("WorkDLLPath", &list);
    EXPECT_EQ(list.Count(), 0);  // the list is emptied, not appended to
  }
  WriteAll(File, kMessyIni);
  TIniFile ini(File);
  EXPECT_EQ(ini.ReadString("No Section", "LangType", "ENG"), "ENG");
  EXPECT_EQ(ini.ReadString("Client Components", "NoKey", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Client Components", "Empty", "dflt"), "");  // present but empty
  EXPECT_FALSE(fs::exists(Dir + "/none.ini"));                          // reading creates nothing
}

TEST_F(IniFiles, ReadsDespiteCommentsGarbageAndOddSpacing) {
  WriteAll(File, kMessyIni);
  struct Case {
    AnsiString Section, Key, Expected;
  };
  // Each row gives the expected value, or "-", the default passed in, where the key must not be
  // found. Keys before the first section, under a header missing its "]", under a second header of
  // a section already seen, and lines with no "=" or no name are not read, while names given with
  // blanks around them still match.
  const Case cases[] = {
      {"Client Components", "LangType", "CHS"},  // trimmed; the first of two keys counts
      {"CLIENT COMPONENTS", "langtype", "CHS"},  // names ignore case
      {"Client Components", "RTBuilderDataPath", "C:\\Data\\RT"},
      {"Client Components", "Quoted", "  padded  "},
      {"Client Components", "Single", "x"},
      {"Client Components", "HalfQuoted", "\"open"},
      {"Client Components", "LateKey", "-"},  // a repeated section is not read
      {"Client Components", "garbage line without equals", "-"},
      {"Client Components", "", "-"},
      {"Client Components", "; a comment", "-"},
      {"Server Information", "ComputerName", "srv1;srv2;"},
      {"Server Information", "Lost", "-"},  // under "[Broken": no section
      {"Broken", "Lost", "-"},
      {"", "orphan", "-"},
      {" WorkDLLPath ", " Path2 ", "\\Other\\"},
      {"Chinese", "\xD7\xCA\xB2\xFA", "\xC9\xE8\xB1\xB8"},
  };
  // Both classes read the same file and must agree on every row; each object is deleted at the end
  // of its turn.
  for (TCustomIniFile* ini : std::initializer_list<TCustomIniFile*>{new TMemIniFile(File), new TIniFile(File)}) {
    for (const Case& c : cases)
      EXPECT_EQ(ini->ReadString(c.Section, c.Key, "-"), c.Expected)
          << ini->ClassName() << " [" << c.Section << "] " << c.Key;
    EXPECT_TRUE(ini->SectionExists("server information"));
    // A header without its "]" makes no section, and its keys are not given to the section before
    // it either.
    EXPECT_FALSE(ini->SectionExists("Broken"));
    EXPECT_TRUE(ini->ValueExists("Client Components", "empty"));
    EXPECT_FALSE(ini->ValueExists("Client Components", "LateKey"));
    delete ini;
  }
}

TEST_F(IniFiles, NumbersAreReadLeniently) {
  // Integer is the result expected with -1 as default, Bool the result expected with true as
  // default. Only "0" reads as false; text that is no whole number, or one too large for an int
  // such as 99999999999, leaves the default, and "$" or "0x" in either case marks hex, so 1F gives
  // 31.
  struct Case {
    AnsiString Text;
    int Integer;
    bool Bool;
  };
  const Case cases[] = {
      {"212", 212, true},   {" -7 ", -7, true},     {"$1F", 31, true},  {"0x1F", 31, true},
      {"0X1f", 31, true},   {"0", 0, false},        {"12abc", -1, true}, {"abc", -1, true},
      {"", -1, true},       {"99999999999", -1, true}, {"yes", -1, true}, {"1.5", -1, true},
  };
  std::string text = "[N]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i) text += "k" + std::to_string(i) + "=" + cases[i].Text + "\r\n";
  WriteAll(File, text);
  TMemIniFile ini(File);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const AnsiString key = "k" + std::to_string(i);
    EXPECT_EQ(ini.ReadInteger("N", key, -1), cases[i].Integer) << cases[i].Text;
    EXPECT_EQ(ini.ReadBool("N", key, true), cases[i].Bool) << cases[i].Text;
  }
  // Floats accept an exponent, so -2E3 gives -2000, and text that is no number returns the
  // default.
  WriteAll(File, "[F]\r\na=1.5\r\nb=abc\r\nc=-2E3\r\n");
  TMemIniFile floats(File);
  EXPECT_DOUBLE_EQ(floats.ReadFloat("F", "a", 0), 1.5);
  EXPECT_DOUBLE_EQ(floats.ReadFloat("F", "b", 9), 9);
  EXPECT_DOUBLE_EQ(floats.ReadFloat("F", "c", 0), -2000);
}

TEST_F(IniFiles, SectionsAndSectionValuesInFileOrder) {
  WriteAll(File, kMessyIni);
  TIniFile ini(File);
  TStringList list;
  ini.ReadSectionValues("workdllpath", &list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"Path1=Pkg", "Path2=\\Other\\", "Path3=D:\\Lib"}));
  // ReadSection lists both spellings of LangType as they appear, though a read takes only the
  // first; ReadSectionValues drops the quotes around Quoted, the fourth key, at index 3.
  ini.ReadSection("Client Components", &list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"LangType", "RTBuilderDataPath", "Empty", "Quoted", "Single",
                                                  "HalfQuoted", "langtype"}));
  ini.ReadSectionValues("Client Components", &list);
  EXPECT_EQ(list[3], "Quoted=  padded  ");
  EXPECT_EQ(list.Values("LangType"), "CHS");  // the first of the repeated key
  // Sections come in file order, each once: the repeated header adds no entry and the broken one
  // none at all.
  ini.ReadSections(&list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"Client Components", "Server Information", "WorkDLLPath",
                                                  "Chinese"}));
}

TEST_F(IniFiles, WritesChangeOnlyTheirLines) {
  const std::string original =
      "; top comment\r\n"
      "[A]\r\n"
      "one=1\r\n"
      "; about two\r\n"
      "Two=2\r\n"
      "\r\n"
      "; heads section B\r\n"
      "[B]\r\n"
      "x=y\r\n";
  WriteAll(File, original);
  TMemIniFile ini(File);
  ini.WriteString("a", "TWO", "22");  // existing key: its line, its spelling
  ini.WriteInteger("A", "three", 3);  // new key: after the section's last key
  ini.WriteBool("C", "flag", true);   // new section: at the end
  ini.WriteString("B", "padded", " p ");
  EXPECT_EQ(ReadAll(File), original);  // nothing on disk before UpdateFile
  EXPECT_TRUE(ini.Modified());
  // UpdateFile writes the whole text: changed lines are replaced, comments and blank lines stay, a
  // value with outer blanks is wrapped in double quotes, and a new section follows a blank line.
  ini.UpdateFile();
  EXPECT_EQ(ReadAll(File),
            "; top comment\r\n"
            "[A]\r\n"
            "one=1\r\n"
            "; about two\r\n"
            "Two=22\r\n"
            "three=3\r\n"
            "\r\n"
            "; heads section B\r\n"
            "[B]\r\n"
            "x=y\r\n"
            "padded=\" p \"\r\n"
            "\r\n"
            "[C]\r\n"
            "flag=1\r\n");

  TMemIniFile again(File);
  EXPECT_EQ(again.ReadString("B", "padded", ""), " p ");
  // DeleteKey removes only the key's own line; EraseSection, matched regardless of case, removes
  // the header and its keys but keeps the comment above it.
  again.DeleteKey("A", "one");
  again.EraseSection("b");
  again.UpdateFile();
  EXPECT_EQ(ReadAll(File),
            "; top comment\r\n"
            "[A]\r\n"
            "; about two\r\n"
            "Two=22\r\n"
            "three=3\r\n"
            "\r\n"
            "; heads section B\r\n"
            "\r\n"
            "[C]\r\n"
            "flag=1\r\n");
}

TEST_F(IniFiles, ValuesRoundTripExactly) {
  const AnsiString values[] = {"plain", "  outer blanks  ", "\"quoted\"", "'single'", "\"half", "a=b;c",
                               "", "\xD7\xCA\xB2\xFA\x81\x5C", "tab\tinside", "[not a section]"};
  {
    // TIniFile writes each value as it is set; the scope ends it before the memory file reads the
    // result.
    TIniFile ini(File);
    for (size_t i = 0; i < std::size(values); ++i) ini.WriteString("V", "k" + std::to_string(i), values[i]);
  }
  // Each value must come back byte for byte: outer blanks, quotes of either kind, an unclosed
  // quote, "=" and ";", a tab, bracketed text, an empty value and double-byte text.
  TMemIniFile ini(File);
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(ini.ReadString("V", "k" + std::to_string(i), "-"), values[i]) << values[i];
}

TEST_F(IniFiles, WhatTheFormatCannotHoldIsRefusedAndNothingChanges) {
  WriteAll(File, "[S]\r\nk=v\r\n");
  TIniFile ini(File);
  struct Case {
    AnsiString Section, Key, Value;
  };
  // Each row would put a line break, "=", ";", "[" or "]" where the reader takes it as structure,
  // or gives an empty name.
  const Case cases[] = {
      {"S", "k", "line\r\nbreak"}, {"S", "k", "x\n[Other]\nk=v"}, {"S", "a=b", "v"}, {"S", "", "v"},
      {"S", ";k", "v"},            {"S", "[k]", "v"},             {"S]x", "k", "v"}, {"", "k", "v"},
      {"S\rX", "k", "v"},
      // Names that would read back as other names: a section ending in a
      // lead byte swallows its "]", control bytes alone trim to nothing.
      {"S\xB8", "k", "v"},         {"\x01\x02", "k", "v"},         {"S", "\x01\x02", "v"},
  };
  for (const Case& c : cases) EXPECT_THROW(ini.WriteString(c.Section, c.Key, c.Value), EIniFileException);
  EXPECT_EQ(ReadAll(File), "[S]\r\nk=v\r\n");
}

TEST_F(IniFiles, ByteOrderMarkedFilesAreReadAndSavedInTheirOwnEncoding) {
  // "[Chinese]" with the key 资产=设备, stored as an editor may save it.
  const std::string utf8 = "[Chinese]\r\n\xE8\xB5\x84\xE4\xBA\xA7=\xE8\xAE\xBE\xE5\xA4\x87\r\n";
  // Builds UTF-16 bytes: the byte order mark, then each code unit as two bytes in the chosen
  // order.
  auto utf16 = [](const std::u16string& Text, bool BigEndian) {
    std::string bytes = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : Text) {
      const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
      bytes += BigEndian ? high : low;
      bytes += BigEndian ? low : high;
    }
    return bytes;
  };
  const std::u16string text = u"[Chinese]\r\n\u8D44\u4EA7=\u8BBE\u5907\r\n";
  const std::pair<const char*, std::string> files[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-16 little-endian", utf16(text, false)},
      {"UTF-16 big-endian", utf16(text, true)},
  };
  const AnsiString key = "\xD7\xCA\xB2\xFA", value = "\xC9\xE8\xB1\xB8";  // in code page 936
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    WriteAll(File, bytes);
    {
      TIniFile ini(File);
      EXPECT_EQ(ini.ReadString("Chinese", key, "-"), value);
      ini.WriteString("Chinese", "k", "v");
    }
    const std::string saved = ReadAll(File);
    // Two bytes are enough to tell the three marks apart.
    EXPECT_EQ(saved.substr(0, 2), bytes.substr(0, 2)) << "the file keeps its encoding";
    // Reading again converts both the old key and the one just written back to the same code-page
    // text.
    TMemIniFile ini(File);
    EXPECT_EQ(ini.ReadString("Chinese", key, "-"), value);
    EXPECT_EQ(ini.ReadString("Chinese", "k", "-"), "v");
  }
}

TEST_F(IniFiles, TIniFileWritesAtOnceAndSeesOtherWriters) {
  WriteAll(File, "[S]\nk=v\n");  // LF-only file: new lines follow its style
  TIniFile ini(File);
  ini.WriteString("S", "n", "1");
  EXPECT_EQ(ReadAll(File), "[S]\nk=v\nn=1\n");

  TIniFile other(File);
  other.WriteString("S", "k", "changed");
  // TIniFile reads the file again for each call, so a change made through another object shows up.
  EXPECT_EQ(ini.ReadString("S", "k", ""), "changed");  // the first one sees it
  ini.DeleteKey("S", "n");
  EXPECT_EQ(ReadAll(File), "[S]\nk=changed\n");  // and does not undo it

  TMemIniFile snapshot(File);
  other.WriteString("S", "k", "later");
  EXPECT_EQ(snapshot.ReadString("S", "k", ""), "changed");  // a memory file keeps what it read
  snapshot.Reload();
  EXPECT_EQ(snapshot.ReadString("S", "k", ""), "later");
}

TEST_F(IniFiles, FailedWriteRaisesAndKeepsTheFile) {
  // A plain file standing where a folder is needed makes every path below it impossible to create.
  std::ofstream(Dir + "/blocker") << "a file where a folder should be";
  TIniFile ini(Dir + "/blocker/x.ini");
  try {
    ini.WriteString("S", "k", "v");
    FAIL() << "expected EIniFileException";
  } catch (const EIniFileException& e) {
    // rfind from position 0 checks that the message starts with this text; what follows is not
    // checked.
    EXPECT_EQ(e.Message.rfind("Unable to write to " + Dir + "/blocker/x.ini", 0), 0u) << e.Message;
  }
  EXPECT_EQ(ini.ReadString("S", "k", "none"), "none");  // the failed change is not pretended

  TMemIniFile mem(Dir + "/blocker/y.ini");
  // TMemIniFile only keeps the change in memory, so the failure comes at UpdateFile.
  mem.WriteString("S", "k", "v");
  EXPECT_THROW(mem.UpdateFile(), EIniFileException);
  EXPECT_EQ(mem.ReadString("S", "k", ""), "v");  // still there to retry elsewhere
  EXPECT_TRUE(mem.Modified());
}

TEST_F(IniFiles, DatesUseTheFormatSettings) {
  TIniFile ini(File);
  // Both are day counts; the .25 adds a quarter of a day, six hours.
  const TDateTime date(43957.0), moment(43957.25);
  ini.WriteDate("D", "day", date);
  ini.WriteDateTime("D", "moment", moment);
  EXPECT_DOUBLE_EQ(ini.ReadDate("D", "day", 0).Value, date.Value);
  // The time is compared within 1e-6 of a day, about 86 ms, rather than exactly.
  EXPECT_NEAR(ini.ReadDateTime("D", "moment", 0).Value, moment.Value, 1e-6);
  EXPECT_DOUBLE_EQ(ini.ReadDate("D", "missing", 1.0).Value, 1.0);
  ini.WriteString("D", "bad", "not a date");
  // Text that is no date gives the default instead of raising.
  EXPECT_DOUBLE_EQ(ini.ReadDate("D", "bad", 2.0).Value, 2.0);
}

}  // namespace
