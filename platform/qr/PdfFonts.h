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
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/qr/PageMetafile.h"
#include "platform/rtl/AnsiStrings.h"

class TPdfFileWriter;

// A glyph as a content stream shows it.
struct TPdfGlyph {
  uint16_t Code = 0;
  uint16_t Width = 0;  // advance in thousandths of the em
};

class TPdfEmbeddedFont {
 public:
  // Opens face Index of File; raises EInOutError when it cannot be read.
  // ResourceName is the font's name in the page resources ("F1").
  TPdfEmbeddedFont(const AnsiString& File, int Index, int ObjectNumber, std::string ResourceName);
  ~TPdfEmbeddedFont();
  TPdfEmbeddedFont(const TPdfEmbeddedFont&) = delete;
  TPdfEmbeddedFont& operator=(const TPdfEmbeddedFont&) = delete;

  // Whether the face has a glyph of its own for Char.
  bool Has(char32_t Char) const;
  // The glyph that shows Char (.notdef when the face has none), marked as
  // used; Char becomes what copying the glyph gives when it is the first
  // character shown with it.
  TPdfGlyph Glyph(char32_t Char);

  int ObjectNumber() const { return FObject; }
  const std::string& ResourceName() const { return FResourceName; }
  // Whether the face's design is bold (italic); a request for bold of a face
  // that is not is drawn with a stroke around the glyphs.
  bool DesignBold() const { return FBold; }
  bool DesignItalic() const { return FItalic; }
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
  std::map<uint16_t, TUsed> FUsed;                  // by code, in code order for writing
  std::unordered_map<unsigned, uint16_t> FCodeOfGid;
  uint16_t FNextCode = 1;  // TrueType codes; 0 stays .notdef
};

// A page font resolved to the faces that draw it: its own face and, for
// characters that face lacks, the Song face of its language (as the screen
// and raster output draw them).
struct TPdfFontStyle {
  TPdfEmbeddedFont* Primary = nullptr;
  TPdfEmbeddedFont* Link = nullptr;  // resolved the first time it is needed
  TPageFont Source;
  bool Embolden = false;  // bold asked of a face without a bold design
  bool Oblique = false;   // italic asked of a face without an italic design
  // Glyphs by character: entry Font is 1 for Primary, 2 for Link, 0 unknown.
  struct TEntry {
    uint8_t Font = 0;
    uint16_t Code = 0;
    uint16_t Width = 0;
  };
  std::vector<TEntry> Bmp;  // 65536 entries once the style is first used
  std::unordered_map<char32_t, TEntry> Astral;
};

// The faces and styles of one document.
class TPdfFontSet {
 public:
  // Reserve numbers object numbers in Writer as fonts appear.
  explicit TPdfFontSet(TPdfFileWriter& Writer);
  ~TPdfFontSet();

  // The style of Font (interned by its name, size aside, style and charset).
  TPdfFontStyle& Style(const TPageFont& Font);
  // Glyph of Char in Style: which face (1 primary, 2 link) and its glyph.
  TPdfFontStyle::TEntry Glyph(TPdfFontStyle& Style, char32_t Char);

  const std::vector<std::unique_ptr<TPdfEmbeddedFont>>& Fonts() const { return FFonts; }
  // Writes every font (at the end of the document).
  void WriteAll();

 private:
  TPdfEmbeddedFont* Face(const AnsiString& File, int Index);
  TPdfEmbeddedFont* LinkFace(TPdfFontStyle& Style);

  TPdfFileWriter& FWriter;
  std::vector<std::unique_ptr<TPdfEmbeddedFont>> FFonts;
  std::map<std::pair<std::string, int>, TPdfEmbeddedFont*> FFaces;
  std::map<std::tuple<std::string, unsigned, int>, std::unique_ptr<TPdfFontStyle>> FStyles;
};
