#pragma once
// A multi-page vector PDF being written: pages drawn with lines, shapes,
// pictures and text in embedded fonts, each page written to the file when
// it ends. What stays in memory is independent of the page count but for
// one number per object: the fonts (subset at the end from the glyphs the
// pages used) and the pictures, each stored once however many pages show it.
//
// Coordinates are page units (hundredths of a millimetre from the top-left
// corner), as the page records hold them.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/qr/PageMetafile.h"
#include "platform/qr/PdfContent.h"
#include "platform/rtl/AnsiStrings.h"

class TBitmap;
class TPdfEmbeddedFont;
class TPdfFileWriter;
class TPdfFontSet;

// A glyph of a text line: its number in the face, the character it shows
// (what copying gives back) and its pen position on the page.
struct TPdfPlacedGlyph {
  uint32_t Index = 0;
  char32_t Char = 0;
  double X = 0;
};

class TPdfDocument {
 public:
  // Creates FileName (EFCreateError when it cannot be). Title (bytes in the
  // process code page) is the document information's title. Level is the
  // Flate level of the streams.
  TPdfDocument(const AnsiString& FileName, const AnsiString& Title, int Level = 1);
  // A document never finished is removed rather than left truncated.
  ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  void BeginPage(TPageUnit Width, TPageUnit Height);
  // Writes the page's content and page object.
  void EndPage();
  // Writes fonts, resources, page tree, catalogue and information and closes
  // the file. A document needs at least one page.
  void Finish();
  int PageCount() const { return static_cast<int>(FPages.size()); }
  uint64_t Size() const;
  // Bytes the embedded fonts took in the file (known once finished).
  uint64_t FontBytes() const { return FFontBytes; }

  // Drawing on the open page. A pen's frame lies inside the box of a
  // rectangle or ellipse; a clear pen or brush draws nothing.
  void Line(TPageUnit X1, TPageUnit Y1, TPageUnit X2, TPageUnit Y2, const TPagePen& Pen);
  void Rectangle(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush);
  void Ellipse(const TPageRect& Box, const TPagePen* Pen, const TPageBrush* Brush);
  // Picture stretched into Box; a picture (by identity) is stored once per
  // document. A transparent picture leaves its key colour out.
  void Picture(const TPageRect& Box, const std::shared_ptr<const TBitmap>& Picture);
  // The embedded font of face Index in File (see TFontEngine::FaceInfo).
  TPdfEmbeddedFont& Font(const AnsiString& File, int Index);
  // Glyphs of Font at their pen positions on Baseline, Size page units to
  // the em. Embolden strokes the outlines, Oblique slants them (bold or
  // italic asked of a face without such a design).
  void Text(TPdfEmbeddedFont& Font, double Size, TColor Color, bool Embolden, bool Oblique,
            double Baseline, std::span<const TPdfPlacedGlyph> Glyphs);
  // Clips what follows to Box until the matching PopClip.
  void PushClip(const TPageRect& Box);
  void PopClip();

 private:
  void Hatch(const TPageRect& Box, const TPageBrush& Brush);
  bool SetPen(const TPagePen& Pen);
  std::string ImageResource(const std::shared_ptr<const TBitmap>& Picture);

  std::unique_ptr<TPdfFileWriter> FWriter;
  std::unique_ptr<TPdfFontSet> FFonts;
  AnsiString FTitle;
  int FPagesObject = 0;
  int FResourcesObject = 0;
  std::vector<int> FPages;
  bool FPageOpen = false;
  uint64_t FFontBytes = 0;
  TPageUnit FWidth = 0, FHeight = 0;
  TPdfContent FContent;
  struct TImage {
    std::shared_ptr<const TBitmap> Picture;  // held so the key is never reused
    std::string Name;
    int Object;
  };
  std::map<const TBitmap*, TImage> FImages;
  // Text scratch, reused from text to text.
  std::vector<uint16_t> FCodes;
  std::vector<int> FAdjust;
};
