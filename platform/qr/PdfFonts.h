#pragma once
// Fonts of the vector PDF: each face a page uses is embedded once per
// document as a subset of the glyphs the pages showed (a Type 0 font over a
// CID font), with its glyph widths and a ToUnicode map, so that text in the
// file is found and copied as the characters the report held.
//
// Glyph codes are handed out while pages are written and the font programs
// are cut down at the end, so the codes must not depend on the subset:
// - TrueType faces get codes in the order their glyphs are first shown, and
//   a CIDToGIDMap takes each code to the glyph's number in the subset;
// - CID-keyed CFF faces (the CJK collections) show each glyph by its CID,
//   which the subset keeps;
// - other CFF faces keep their glyph numbers in the subset and show them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/AnsiStrings.h"

class TPdfFileWriter;

// A glyph as a content stream shows it.
struct TPdfGlyph {
  uint16_t Code = 0;
  uint16_t Width = 0;  // advance in thousandths of the em
};

class TPdfEmbeddedFont {
 public:
  // Opens face Index of File and reserves the font's object number in
  // Writer; raises EInOutError (reserving nothing) when the face cannot be
  // read or embedded. ResourceName is the font's name in the page resources
  // ("F1").
  TPdfEmbeddedFont(const AnsiString& File, int Index, TPdfFileWriter& Writer, std::string ResourceName);
  ~TPdfEmbeddedFont();
  TPdfEmbeddedFont(const TPdfEmbeddedFont&) = delete;
  TPdfEmbeddedFont& operator=(const TPdfEmbeddedFont&) = delete;

  // Glyph Index of the face, showing Char, marked as used; Char becomes what
  // copying the glyph gives when it is the first character shown with it.
  TPdfGlyph Glyph(uint32_t Index, char32_t Char);

  int ObjectNumber() const { return FObject; }
  const std::string& ResourceName() const { return FResourceName; }
  int UsedGlyphs() const { return static_cast<int>(FUsed.size()); }

  // Writes the font, its descendant, descriptor, subset program, widths and
  // ToUnicode map (into the object reserved at construction and new ones).
  void Write(TPdfFileWriter& Writer);

 private:
  enum class TKind { TrueType, CidCff, PlainCff };
  struct TUsed {
    unsigned Gid;
    uint16_t Width;
    char32_t Char;
  };
  std::string SubsetProgram(std::map<unsigned, unsigned>& NewGids);
  std::string SubsetTag() const;

  AnsiString FFile;
  int FIndex = 0;
  int FObject = 0;
  std::string FResourceName;
  TKind FKind = TKind::TrueType;
  struct TFace;
  std::unique_ptr<TFace> FFace;
  bool FBold = false;
  bool FItalic = false;
  std::map<uint16_t, TUsed> FUsed;  // by code, in code order for writing
  // Per glyph number: its code + 1 (0 while unused) and width, filled as
  // glyphs are first shown.
  std::vector<TPdfGlyph> FByGid;
  std::unordered_map<char32_t, TPdfGlyph> FMissing;  // TrueType .notdef codes by character
  uint16_t FNextCode = 1;  // TrueType codes; 0 stays .notdef
};

// The faces of one document.
class TPdfFontSet {
 public:
  // Fonts reserve their object numbers in Writer as they appear.
  explicit TPdfFontSet(TPdfFileWriter& Writer);
  ~TPdfFontSet();

  // Face Index of File, embedded once per document.
  TPdfEmbeddedFont& Face(const AnsiString& File, int Index);

  const std::vector<std::unique_ptr<TPdfEmbeddedFont>>& Fonts() const { return FFonts; }
  // Writes every font (at the end of the document).
  void WriteAll();

 private:
  TPdfFileWriter& FWriter;
  std::vector<std::unique_ptr<TPdfEmbeddedFont>> FFonts;
  std::map<std::pair<std::string, int>, TPdfEmbeddedFont*> FFaces;
};
