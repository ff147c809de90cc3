/*
 * Embeds the document's fonts in the PDF. FreeType opens each face to sort it into TrueType,
 * CID-keyed CFF or other CFF, and to read its style and metrics. While pages are drawn, Glyph
 * hands out a code and width for each glyph shown and records it in FUsed. At the end, Write has
 * the HarfBuzz subsetter cut the program down to those glyphs and writes the descriptor, program,
 * widths, optional CIDToGIDMap, ToUnicode map and Type 0 font. TPdfFontSet keeps one font per file
 * and face index, and its WriteAll must come after the last page, since Write reads FUsed only
 * then.
 */
#include "platform/qr/PdfFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>

#include <cassert>
#include <cerrno>
#include <cmath>

#include "platform/qr/PdfFileWriter.h"
#include "platform/rtl/Exceptions.h"

// Owns the FreeType library and face, releasing the face before the library it belongs to.
struct TPdfEmbeddedFont::TFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  ~TFace() {
    if (Face) FT_Done_Face(Face);
    if (Library) FT_Done_FreeType(Library);
  }
};

namespace {

const char Hex[] = "0123456789ABCDEF";

// Four capital hex digits, most significant first, of the low 16 bits: 0x3A7 gives "03A7".
void AppendHex4(std::string& Out, unsigned V) {
  for (int shift : {12, 8, 4, 0}) Out += Hex[(V >> shift) & 0xF];
}

// Characters as UTF-16BE hex, as ToUnicode maps want them.
void AppendUtf16(std::string& Out, char32_t C) {
  // Beyond the BMP a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, giving 0xD800+0x3D
  // and 0xDC00+0x200, so "D83DDE00".
  if (C >= 0x10000) {
    C -= 0x10000;
    AppendHex4(Out, 0xD800 + (C >> 10));
    AppendHex4(Out, 0xDC00 + (C & 0x3FF));
  } else {
    AppendHex4(Out, C);
  }
}

// A PostScript name keeps to the characters every reader accepts.
std::string CleanName(const char* Name) {
  std::string out;
  // A null name counts as empty, and every character but letters, digits, '-' and '_' is dropped:
  // "Noto Sans.Bold" gives "NotoSansBold". "Font" stands in when nothing is left, so a name after
  // "+" is never empty.
  for (const char* p = Name ? Name : ""; *p; ++p) {
    char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
      out += c;
  }
  return out.empty() ? std::string("Font") : out;
}

}  // namespace

TPdfEmbeddedFont::TPdfEmbeddedFont(const AnsiString& File, int Index, TPdfFileWriter& Writer,
                                   std::string ResourceName)
    : FFile(File), FIndex(Index), FResourceName(std::move(ResourceName)),
      FFace(std::make_unique<TFace>()) {
  // FFace is already built, so when this throws, its destructor still releases whatever FreeType
  // created.
  if (FT_Init_FreeType(&FFace->Library) != 0 ||
      FT_New_Face(FFace->Library, File.c_str(), Index, &FFace->Face) != 0)
    throw EInOutError("Cannot read the font \"" + File + "\" to embed it in the PDF document.", EIO);
  FT_Face f = FFace->Face;
  // A null format from FreeType becomes empty and is rejected like any format other than CFF or
  // TrueType; TrueType keeps the default FKind.
  std::string format = FT_Get_Font_Format(f) ? FT_Get_Font_Format(f) : "";
  if (format == "CFF") {
    FT_Bool cidKeyed = 0;
    FKind = FT_Get_CID_Is_Internally_CID_Keyed(f, &cidKeyed) == 0 && cidKeyed ? TKind::CidCff : TKind::PlainCff;
  } else if (format != "TrueType") {
    throw EInOutError("The font \"" + File + "\" is no TrueType or OpenType font and cannot be embedded.", EINVAL);
  }
  // Boldness comes from the style flags or an OS/2 weight of 600 and up; a version of 0xFFFF marks
  // an OS/2 table FreeType did not find.
  FBold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  FItalic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF)
    FBold = FBold || os2->usWeightClass >= 600;
  // Reserved last, so a constructor that throws has reserved nothing.
  FObject = Writer.Reserve();
}

TPdfEmbeddedFont::~TPdfEmbeddedFont() = default;

TPdfGlyph TPdfEmbeddedFont::Glyph(uint32_t Index, char32_t Char) {
  FT_Face f = FFace->Face;
  // A glyph number outside the face falls back to glyph 0 (.notdef).
  uint32_t gid = Index < static_cast<uint32_t>(f->num_glyphs) ? Index : 0;
  // A TrueType face shows each missing character with a code of its own (all
  // drawn as .notdef), so copying still gives the character.
  bool ownCode = FKind == TKind::TrueType && gid == 0;
  if (ownCode) {
    if (auto it = FMissing.find(Char); it != FMissing.end()) return it->second;
  } else {
    // Sized on first use; entries hold code + 1, so a glyph whose code is 0 still reads as used.
    if (FByGid.empty()) FByGid.resize(static_cast<size_t>(f->num_glyphs));
    if (TPdfGlyph g = FByGid[gid]; g.Code != 0) return {static_cast<uint16_t>(g.Code - 1), g.Width};
  }
  uint16_t code;
  switch (FKind) {
    case TKind::TrueType:
      // TrueType codes run from 1 to 0xFFFE, so no code ever wraps to 0.
      if (FNextCode == 0xFFFF) throw EInOutError("Too many glyphs of one font in the PDF document.", EINVAL);
      code = FNextCode++;
      break;
    case TKind::CidCff: {
      FT_UInt cid = 0;
      FT_Get_CID_From_Glyph_Index(f, gid, &cid);
      code = static_cast<uint16_t>(cid);
      break;
    }
    // Plain CFF shows glyph numbers directly, which SubsetProgram keeps with RETAIN_GIDS.
    default: code = static_cast<uint16_t>(gid); break;
  }
  FT_Fixed advance = 0;
  FT_Get_Advance(f, gid, FT_LOAD_NO_SCALE, &advance);
  int upem = f->units_per_EM ? f->units_per_EM : 1000;
  // Unscaled advance in thousandths of the em: 1229 units in a 2048 em gives 600.1, rounded to
  // 600. A zero em size counts as 1000.
  auto width = static_cast<uint16_t>(std::lround(static_cast<double>(advance) * 1000.0 / upem));
  if (ownCode)
    FMissing.emplace(Char, TPdfGlyph{code, width});
  else
    FByGid[gid] = {static_cast<uint16_t>(code + 1), width};
  // emplace leaves an entry already under this code as it is, so the first character recorded
  // stays.
  FUsed.emplace(code, TUsed{gid, width, Char});
  return {code, width};
}

std::string TPdfEmbeddedFont::SubsetTag() const {
  // Six capitals from the glyph set: the same pages give the same name.
  uint64_t h = 1469598103934665603ull;
  // Mixes each code and glyph number in code order, then the face index, and reads off six base-26
  // digits. Equal glyph sets give equal tags, and different sets usually differ.
  for (const auto& [code, used] : FUsed) h = (h ^ (code * 65599u + used.Gid)) * 1099511628211ull;
  h ^= static_cast<uint64_t>(FIndex) * 31;
  std::string tag;
  for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
  return tag;
}

// The font program cut down to the used glyphs (and those they are built
// from), with layout tables and hinting left out: a PDF reader only draws.
std::string TPdfEmbeddedFont::SubsetProgram(std::map<unsigned, unsigned>& NewGids) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(FFile.c_str());
  if (!blob) throw EInOutError("Cannot read the font \"" + FFile + "\" to embed it in the PDF document.", EIO);
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(FIndex));
  // The face holds its own reference to the blob, so this drops only ours.
  hb_blob_destroy(blob);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  // Glyph 0 is always kept, since missing characters are drawn with it.
  hb_set_add(glyphs, 0);
  for (const auto& [code, used] : FUsed) hb_set_add(glyphs, used.Gid);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "vhea", "vmtx", "VORG"})
    hb_set_add(drop, hb_tag_from_string(tag, 4));
  unsigned flags = HB_SUBSET_FLAGS_NO_HINTING;
  // Only plain CFF keeps glyph numbers; TrueType codes reach renumbered glyphs through NewGids and
  // the CIDToGIDMap, and CID-keyed fonts through their CIDs.
  if (FKind == TKind::PlainCff) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
  hb_subset_input_set_flags(input, flags);
  hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face, input);
  hb_face_t* subset = plan ? hb_subset_plan_execute_or_fail(plan) : nullptr;
  std::string program;
  if (subset) {
    const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan);
    for (const auto& [code, used] : FUsed) NewGids[used.Gid] = hb_map_get(map, used.Gid);
    // A CID-keyed font embeds only its bare CFF table; the others embed the whole subset font
    // file.
    hb_blob_t* out = FKind == TKind::CidCff ? hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' '))
                                           : hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(out, &length);
    program.assign(data ? data : "", length);
    hb_blob_destroy(out);
    hb_face_destroy(subset);
  }
  if (plan) hb_subset_plan_destroy(plan);
  hb_subset_input_destroy(input);
  hb_face_destroy(face);
  // A failure at any step leaves the program empty, and this throws only after every HarfBuzz
  // object has been released.
  if (program.empty())
    throw EInOutError("Cannot make the subset of the font \"" + FFile + "\" for the PDF document.", EINVAL);
  return program;
}

void TPdfEmbeddedFont::Write(TPdfFileWriter& Writer) {
  using PdfText::AppendInt;
  FT_Face f = FFace->Face;
  std::map<unsigned, unsigned> newGids;
  std::string program = SubsetProgram(newGids);
  std::string baseName = SubsetTag() + "+" + CleanName(FT_Get_Postscript_Name(f));
  int upem = f->units_per_EM ? f->units_per_EM : 1000;
  // Font units to thousandths of the em: a descender of -434 in 2048 gives -211.9, rounded to
  // -212.
  auto em = [&](double units) { return static_cast<int64_t>(std::lround(units * 1000.0 / upem)); };

  // gidMap is reserved only for TrueType and stays 0 otherwise, which later decides whether a map
  // is written.
  int cidFont = Writer.Reserve(), descriptor = Writer.Reserve(), file = Writer.Reserve(),
      toUnicode = Writer.Reserve(), gidMap = FKind == TKind::TrueType ? Writer.Reserve() : 0;

  std::string d = "/Type/FontDescriptor/FontName/" + baseName + "/Flags ";
  // 4 is the Symbolic flag and 64 the Italic flag of the PDF font descriptor.
  AppendInt(d, 4 | (FItalic ? 64 : 0));
  d += "/FontBBox[";
  for (FT_Pos v : {f->bbox.xMin, f->bbox.yMin, f->bbox.xMax, f->bbox.yMax}) {
    AppendInt(d, em(static_cast<double>(v)));
    d += ' ';
  }
  d += "]/ItalicAngle ";
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  // italicAngle is 16.16 fixed point; dividing truncates toward zero, so -12.5 degrees becomes
  // -12.
  AppendInt(d, post ? static_cast<int64_t>(post->italicAngle / 65536) : 0);
  d += "/Ascent ";
  AppendInt(d, em(f->ascender));
  d += "/Descent ";
  AppendInt(d, em(f->descender));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  d += "/CapHeight ";
  AppendInt(d, em(os2 && os2->version >= 2 && os2->sCapHeight ? os2->sCapHeight : f->ascender));
  d += "/StemV ";
  // StemV is not measured; it is one of two fixed values picked by FBold.
  AppendInt(d, FBold ? 140 : 80);
  d += FKind == TKind::TrueType ? "/FontFile2 " : "/FontFile3 ";
  AppendInt(d, file);
  d += " 0 R";
  Writer.WriteDictionary(descriptor, d);

  std::string fileDict;
  if (FKind == TKind::TrueType) {
    // FontFile2 streams need /Length1, the length of the program before compression.
    fileDict = "/Length1 ";
    AppendInt(fileDict, static_cast<int64_t>(program.size()));
  } else {
    fileDict = FKind == TKind::CidCff ? "/Subtype/CIDFontType0C" : "/Subtype/OpenType";
  }
  Writer.WriteStream(file, fileDict, program);

  // Widths: runs of consecutive codes share one array.
  std::string w = "[";
  // For codes 1, 2, 3 and 7 with widths 600, 550, 600 and 300 this builds "1[600 550 600]7[300]".
  // The space after each run's last width becomes its ']'. No used glyphs give "[]".
  for (auto it = FUsed.begin(); it != FUsed.end();) {
    AppendInt(w, it->first);
    w += '[';
    unsigned next = it->first;
    for (; it != FUsed.end() && it->first == next; ++it, ++next) {
      AppendInt(w, it->second.Width);
      w += ' ';
    }
    w.back() = ']';
  }
  w += ']';

  const char* registry = "Adobe";
  const char* ordering = "Identity";
  FT_Int supplement = 0;
  // A CID-keyed CFF font gives its own registry, ordering and supplement; every other font
  // declares Adobe-Identity-0.
  if (FKind == TKind::CidCff) FT_Get_CID_Registry_Ordering_Supplement(f, &registry, &ordering, &supplement);
  std::string c = std::string("/Type/Font/Subtype/") + (FKind == TKind::TrueType ? "CIDFontType2" : "CIDFontType0") +
                  "/BaseFont/" + baseName + "/CIDSystemInfo<</Registry(" + CleanName(registry) + ")/Ordering(" +
                  CleanName(ordering) + ")/Supplement ";
  AppendInt(c, supplement);
  c += ">>/FontDescriptor ";
  AppendInt(c, descriptor);
  c += " 0 R/DW 1000/W" + w;
  if (gidMap) {
    c += "/CIDToGIDMap ";
    AppendInt(c, gidMap);
    c += " 0 R";
  }
  Writer.WriteDictionary(cidFont, c);

  if (gidMap) {
    // Two big-endian bytes per code from 0 to the largest code, with unused codes left at glyph 0.
    // Code 3 taking new glyph 0x0105 sets bytes 6 and 7 to 0x01 and 0x05.
    unsigned last = FUsed.empty() ? 0 : FUsed.rbegin()->first;
    std::string map(2 * (static_cast<size_t>(last) + 1), '\0');
    for (const auto& [code, used] : FUsed) {
      unsigned g = newGids[used.Gid];
      map[2 * code] = static_cast<char>(g >> 8);
      map[2 * code + 1] = static_cast<char>(g & 0xFF);
    }
    Writer.WriteStream(gidMap, "", map);
  }

  std::string cmap =
      "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
  size_t inBlock = 0;
  std::string block;
  auto flush = [&] {
    if (inBlock == 0) return;
    AppendInt(cmap, static_cast<int64_t>(inBlock));
    cmap += " beginbfchar\n" + block + "endbfchar\n";
    block.clear();
    inBlock = 0;
  };
  for (const auto& [code, used] : FUsed) {
    // Glyphs recorded with character 0 get no ToUnicode entry.
    if (used.Char == 0) continue;
    block += '<';
    AppendHex4(block, code);
    block += "><";
    AppendUtf16(block, used.Char);
    block += ">\n";
    if (++inBlock == 100) flush();  // readers take at most 100 entries a block
  }
  flush();
  cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
  Writer.WriteStream(toUnicode, "", cmap);

  std::string t = "/Type/Font/Subtype/Type0/BaseFont/" + baseName + "/Encoding/Identity-H/DescendantFonts[";
  AppendInt(t, cidFont);
  t += " 0 R]/ToUnicode ";
  AppendInt(t, toUnicode);
  t += " 0 R";
  // Identity-H makes each two-byte code in the content streams the CID itself, which the
  // descendant font maps to a glyph.
  Writer.WriteDictionary(FObject, t);
}

TPdfFontSet::TPdfFontSet(TPdfFileWriter& Writer) : FWriter(Writer) {}
TPdfFontSet::~TPdfFontSet() = default;

TPdfEmbeddedFont& TPdfFontSet::Face(const AnsiString& File, int Index) {
  // The key is the file name and face index, so two faces of one collection file become two fonts.
  auto key = std::make_pair(std::string(File), Index);
  if (auto it = FFaces.find(key); it != FFaces.end()) return *it->second;
  // A font is added only once its constructor succeeds, so a face that fails takes no resource
  // name and the names stay F1, F2 and so on without gaps.
  auto font = std::make_unique<TPdfEmbeddedFont>(File, Index, FWriter, "F" + std::to_string(FFonts.size() + 1));
  TPdfEmbeddedFont* raw = font.get();
  FFonts.push_back(std::move(font));
  FFaces.emplace(key, raw);
  return *raw;
}

void TPdfFontSet::WriteAll() {
  // Fonts are written in the order they first appeared.
  for (auto& f : FFonts) f->Write(FWriter);
}
