/*
 * Writes a single-page PDF 1.4 file made of bitmaps. Between BeginDoc and EndDoc, DrawImage stores
 * each bitmap's image object in a temporary file and adds its placement to the page's content
 * text. EndDoc then assembles the info, content, length, outline, fourteen standard font,
 * page-tree, resource, image, page and catalogue objects, plus the cross-reference table and
 * trailer, and writes the whole file to FileName. Objects are begun in number order, so their
 * recorded offsets are the table's entries in order. The temporary files are deleted at the end of
 * EndDoc, when it fails, on a new BeginDoc and in the destructor.
 */
#include "src/format/libPDF.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Publisher.h"

namespace {

// Font k, counting from 1, is entry k - 1 here and becomes /Fk in the resources.
const char* const kFontNames[] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};
// This must equal the number of names above, because the object numbers after the fonts are
// derived from it.
constexpr int kFontCount = 14;

// Fixed object numbers of the layout; the images, the page and the catalogue
// follow the resources.
constexpr int kInfoObject = 1;
constexpr int kContentObject = 2;
constexpr int kLengthObject = 3;
constexpr int kOutlinesObject = 4;
constexpr int kFirstFontObject = 5;
constexpr int kPagesObject = kFirstFontObject + kFontCount;  // 19
constexpr int kResourcesObject = kPagesObject + 1;           // 20

AnsiString Str(long long Value) { return std::to_string(Value); }

// A literal string's body: a backslash or parenthesis in a title would
// otherwise end the string early or swallow the next character, leaving a
// file no reader accepts. The bytes themselves stay as they are.
AnsiString Escaped(const AnsiString& Text) {
  AnsiString out;
  out.reserve(Text.size());
  for (char c : Text) {
    // The title "Q(1)" becomes the body "Q\(1\)".
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    out += c;
  }
  return out;
}

// A length of Pixels at Dpi in hundredths of a point (72 points an inch).
long long Hundredths(long long Pixels, int Dpi) {
  // Rounded to the nearest hundredth: 100 pixels at 96 dpi give 7500, that is 75 points.
  return std::llround(static_cast<double>(Pixels) * 7200.0 / Dpi);
}

// Hundredths of a point as a PDF number: "595.5", "842.25", "75".
AnsiString PointText(long long Hundredths) {
  // For -12345, whole 12345 gives "-123" and part 45 gives ".45". A part of 50 gives ".5" and a
  // part of 5 gives ".05", so no trailing zero is ever written.
  const long long whole = std::llabs(Hundredths);
  AnsiString text = (Hundredths < 0 ? "-" : "") + Str(whole / 100);
  const long long part = whole % 100;
  if (part != 0) text += part % 10 == 0 ? "." + Str(part / 10) : (part < 10 ? ".0" : ".") + Str(part);
  return text;
}

AnsiString Padded10(long long Value) {
  AnsiString digits = Str(Value);
  // Cross-reference entries need ten-digit offsets, so 917 becomes "0000000917"; longer numbers
  // stay as they are.
  return AnsiString(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
}

// Writes all of Bytes to a descriptor; false (errno set) when the system refuses.
bool WriteAll(int Fd, const AnsiString& Bytes) {
  size_t done = 0;
  while (done < Bytes.size()) {
    // A short write continues from where it stopped, and an interrupted call is retried.
    ssize_t n = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// ---- TPDFFont ------------------------------------------------------------------

KW_REGISTER_CLASS(TPDFFont)

void TPDFFont::PublishMembers(TPublisher<TPDFFont>& P) {
  P.Property("Name", &TPDFFont::Name, &TPDFFont::SetName).NoDefault();
  P.Property("Size", &TPDFFont::Size, &TPDFFont::SetSize).NoDefault();
}

TPDFFont::TPDFFont(int AName, int ASize) : FName(AName), FSize(ASize) {}

void TPDFFont::Assign(const TPersistent* Source) {
  // Copies only from another TPDFFont; any other source goes to TPersistent::Assign.
  if (const auto* font = ObjectAs<TPDFFont>(Source)) {
    FName = font->FName;
    FSize = font->FSize;
    return;
  }
  TPersistent::Assign(Source);
}

// ---- TPrintPDF -----------------------------------------------------------------

KW_REGISTER_CLASS(TPrintPDF)

const char* const TPrintPDF::DefaultAuthor = "Velmo-ERP Report";

void TPrintPDF::PublishMembers(TPublisher<TPrintPDF>& P) {
  P.Property("FileName", &TPrintPDF::FileName, &TPrintPDF::SetFileName);
  P.Property("TITLE", &TPrintPDF::TITLE, &TPrintPDF::SetTITLE);
  P.Property("PageNumber", &TPrintPDF::PageNumber).Default(1);
  P.Property("PageWidth", &TPrintPDF::PageWidth, &TPrintPDF::SetPageWidth).Default(612);
  P.Property("PageHeight", &TPrintPDF::PageHeight, &TPrintPDF::SetPageHeight).Default(792);
  P.Property("PixelsPerInch", &TPrintPDF::PixelsPerInch, &TPrintPDF::SetPixelsPerInch).Default(0);
  P.Property("LineWidth", &TPrintPDF::LineWidth, &TPrintPDF::SetLineWidth).Default(1);
  P.Property("Author", &TPrintPDF::Author, &TPrintPDF::SetAuthor);
  P.Property("Creator", &TPrintPDF::Creator, &TPrintPDF::SetCreator);
  P.Property("Producer", &TPrintPDF::Producer, &TPrintPDF::SetProducer);
  P.Property("Keywords", &TPrintPDF::Keywords, &TPrintPDF::SetKeywords);
  P.Property("Subject", &TPrintPDF::Subject, &TPrintPDF::SetSubject);
  P.Property("Font", &TPrintPDF::Font, &TPrintPDF::SetFont);
  P.Property("Compress", &TPrintPDF::Compress, &TPrintPDF::SetCompress).Default(false);
}

TPrintPDF::TPrintPDF(TComponent* AOwner)
    : TComponent(AOwner),
      FAuthor(DefaultAuthor),
      FCreator(DefaultAuthor),
      FProducer(DefaultAuthor),
      FFont(std::make_unique<TPDFFont>(4, 12)) {}

// A document left without EndDoc must not leave its image files behind.
TPrintPDF::~TPrintPDF() { DeleteImageFiles(); }

// The component keeps its own font and copies Value into it, so Value stays the caller's.
void TPrintPDF::SetFont(TPDFFont* Value) { FFont->Assign(Value); }

int TPrintPDF::Resolution() const {
  // The result is PixelsPerInch when it is above zero, else the screen's, else 96. It is never
  // zero, so Hundredths never divides by zero.
  if (FPixelsPerInch > 0) return FPixelsPerInch;
  const int screen = GetScreen()->PixelsPerInch();
  return screen > 0 ? screen : 96;
}

void TPrintPDF::Line(AnsiString& Out, const AnsiString& Text) const {
  // Every line ends in CR LF, and the offsets that BeginObject records count these two bytes.
  Out += Text;
  Out += "\r\n";
}

// Records where object Number starts, before writing it. Objects must be begun in ascending order
// with no number skipped, because EndDoc writes these offsets as entries 1, 2, 3 and so on, and
// takes the last number as the count.
void TPrintPDF::BeginObject(int Number) {
  FOffsets.push_back(static_cast<long long>(FDocument.size()));
  FObjectCount = Number;
  Line(FDocument, Str(Number) + " 0 obj");
}

void TPrintPDF::BeginDoc() {
  // Starting again drops the image files and text of a document that was never ended.
  DeleteImageFiles();
  FDocument.clear();
  FContent.clear();
  FOffsets.clear();
  FObjectCount = 0;
  FInDoc = true;

  Line(FDocument, "%PDF-1.4");
  BeginObject(kInfoObject);
  Line(FDocument, "<<");
  Line(FDocument, "/Producer (" + Escaped(FProducer) + ")");
  Line(FDocument, "/Author (" + Escaped(FAuthor) + ")");
  Line(FDocument, "/CreationDate (D:" + FormatDateTime("yyyymmddhhnnss", Now()) + ")");
  Line(FDocument, "/Creator (" + Escaped(FCreator) + ")");
  Line(FDocument, "/Keywords (" + Escaped(FKeywords) + ")");
  Line(FDocument, "/Subject (" + Escaped(FSubject) + ")");
  Line(FDocument, "/Title (" + Escaped(FTitle) + ")");
  Line(FDocument, "/ModDate ()");
  Line(FDocument, ">>");
  Line(FDocument, "endobj");
}

// The run-time names the file "~tmpim<k>" in the current folder; two writers
// in one folder would overwrite and delete each other's samples, so a name
// already taken gets a suffix instead, and the file is created exclusively.
AnsiString TPrintPDF::CreateImageFile(int Index) const {
  // ExpandFileName makes the name absolute, so EndDoc and DeleteImageFiles find the file even if
  // the current folder changes later.
  const AnsiString base = ExpandFileName("~tmpim" + Str(Index));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    AnsiString name = attempt == 0 ? base : base + "-" + Str(attempt);
    // With O_EXCL, the call fails with EEXIST when the name exists, so a taken name moves on to
    // the suffix "-1", "-2" and so on up to 999. Any other error is thrown at once.
    int fd = ::open(ToSystemPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) {
      SetLastOSError(errno);
      throw EFCreateError("Cannot create file \"" + name + "\". " +
                          SysErrorMessage(GetLastOSError()));
    }
  }
  SetLastOSError(EEXIST);
  throw EFCreateError("Cannot create file \"" + base + "\". " + SysErrorMessage(EEXIST));
}

void TPrintPDF::DrawImage(int X, int Y, TBitmap* Bitmap) {
  if (!FInDoc) throw EPrintPDFError("DrawImage outside BeginDoc and EndDoc");
  if (!Bitmap || Bitmap->Empty()) throw EPrintPDFError("DrawImage needs a bitmap with pixels");

  // Images are numbered from 1 in drawing order. The number names both /Im<k> and its object,
  // kResourcesObject + k.
  const int index = static_cast<int>(FImageFiles.size()) + 1;
  const int w = Bitmap->Width();
  const int h = Bitmap->Height();
  // The page, the position and the bitmap are in pixels of one resolution;
  // the file measures in points, so the page keeps its real size and a
  // bitmap of the page's size covers it whole.
  const int dpi = Resolution();
  const long long sx = Hundredths(w, dpi);
  const long long sy = Hundredths(h, dpi);
  const long long tx = Hundredths(X, dpi);
  // PDF measures y from the bottom, so an image whose top is Y pixels below the page top has its
  // lower edge at page height - Y - height. For a page of 1123 px, Y 0 and h 1123 at 96 dpi, ty =
  // 84225 - 0 - 84225 = 0.
  const long long ty = Hundredths(FPageHeight, dpi) - Hundredths(Y, dpi) - sy;

  // The loop below reads three bytes a pixel, which needs the bitmap converted to 24 bits first.
  Bitmap->SetPixelFormat(pf24bit);
  const long long sampleBytes = static_cast<long long>(w) * 3 * h;
  AnsiString data;
  Line(data, "<< /Type /XObject");
  Line(data, "/Subtype /Image");
  Line(data, "/Width " + Str(w));
  Line(data, "/Height " + Str(h));
  Line(data, "/ColorSpace /DeviceRGB");
  Line(data, "/BitsPerComponent 8");
  // Rows are written without padding, so the length is exactly width × 3 × height; a 10 by 2
  // bitmap gives 60.
  Line(data, "/Length " + Str(sampleBytes));
  Line(data, "/Name /Im" + Str(index));
  Line(data, ">>");
  Line(data, "stream");
  data.reserve(data.size() + static_cast<size_t>(sampleBytes));
  // Scan lines are stored B, G, R and padded to four bytes; PDF wants R, G, B
  // rows without padding.
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = Bitmap->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + 3 * x;
      data += static_cast<char>(p[2]);
      data += static_cast<char>(p[1]);
      data += static_cast<char>(p[0]);
    }
  }

  // The image object is kept in a file until EndDoc, so FDocument holds no image samples before
  // then.
  AnsiString name = CreateImageFile(index);
  // The name is registered before writing, so a failed write still leaves the file to
  // DeleteImageFiles.
  FImageFiles.push_back(name);
  int fd = ::open(ToSystemPath(name).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool written = fd >= 0 && WriteAll(fd, data);
  // errno is saved at once, because close may change it.
  int error = errno;
  // A close failure counts only when the write succeeded, so the first error is the one reported.
  if (fd >= 0 && ::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    SetLastOSError(error);
    throw EFCreateError("Cannot create file \"" + name + "\". " + SysErrorMessage(error));
  }

  Line(FContent, "q");
  // The cm matrix scales the unit square to sx by sy points and moves it to tx, ty. Do paints the
  // image into it, and q and Q limit the change to this image.
  Line(FContent, PointText(sx) + " 0 0 " + PointText(sy) + " " + PointText(tx) + " " + PointText(ty) + " cm");
  Line(FContent, "/Im" + Str(index) + " Do");
  Line(FContent, "Q");
}

void TPrintPDF::EndDoc() {
  if (!FInDoc) throw EPrintPDFError("EndDoc without BeginDoc");
  // The flag is cleared before anything can fail, so even a failed EndDoc needs a new BeginDoc
  // before another DrawImage.
  FInDoc = false;
  try {
    const int images = static_cast<int>(FImageFiles.size());
    // Images take objects 21 to 20 + images, followed by the page and the catalogue. With two
    // images, the page is 23 and the catalogue 24.
    const int pageObject = kPagesObject + 1 + images + 1;
    const int catalogObject = pageObject + 1;

    BeginObject(kContentObject);
    // The length is a reference to object 3, written next, because the content's size is only
    // printed once the stream is out.
    Line(FDocument, "<< /Length " + Str(kLengthObject) + " 0 R");
    Line(FDocument, " >>");
    Line(FDocument, "stream");
    FDocument += FContent;
    Line(FDocument, "endstream");
    Line(FDocument, "endobj");

    BeginObject(kLengthObject);
    Line(FDocument, Str(static_cast<long long>(FContent.size())));
    Line(FDocument, "endobj");

    BeginObject(kOutlinesObject);
    Line(FDocument, "<< /Type /Outlines");
    Line(FDocument, "/Count 0");
    Line(FDocument, ">>");
    Line(FDocument, "endobj");

    for (int k = 1; k <= kFontCount; ++k) {
      BeginObject(kFirstFontObject + k - 1);
      Line(FDocument, "<< /Type /Font");
      Line(FDocument, "/Subtype /Type1");
      Line(FDocument, "/Name /F" + Str(k));
      Line(FDocument, AnsiString("/BaseFont /") + kFontNames[k - 1]);
      Line(FDocument, "/Encoding /WinAnsiEncoding");
      Line(FDocument, ">>");
      Line(FDocument, "endobj");
    }

    BeginObject(kPagesObject);
    Line(FDocument, "<< /Type /Pages");
    Line(FDocument, "/Kids [");
    Line(FDocument, Str(pageObject) + " 0 R");
    Line(FDocument, "]");
    Line(FDocument, "/Count " + Str(FPageNumber));
    Line(FDocument, ">>");
    Line(FDocument, "endobj");

    BeginObject(kResourcesObject);
    Line(FDocument, "<< /ProcSet [ /PDF /Text /ImageC]");
    Line(FDocument, "/XObject << ");
    for (int k = 1; k <= images; ++k)
      Line(FDocument, "/Im" + Str(k) + " " + Str(kResourcesObject + k) + " 0 R");
    Line(FDocument, ">>");
    Line(FDocument, "/Font << ");
    for (int k = 1; k <= kFontCount; ++k)
      Line(FDocument, "/F" + Str(k) + " " + Str(kFirstFontObject + k - 1) + " 0 R ");
    Line(FDocument, ">>");
    Line(FDocument, ">>");
    Line(FDocument, "endobj");

    for (int k = 1; k <= images; ++k) {
      AnsiString data;
      const AnsiString& name = FImageFiles[static_cast<size_t>(k - 1)];
      // Each file already holds the image's dictionary, the stream keyword and the samples, so
      // only the line end, endstream and endobj are added here.
      if (!ReadFileBytes(name, data))
        throw EFOpenError("Cannot open file \"" + name + "\". " +
                          SysErrorMessage(GetLastOSError()));
      BeginObject(kResourcesObject + k);
      FDocument += data;
      FDocument += "\r\n";
      Line(FDocument, "endstream");
      Line(FDocument, "endobj");
    }

    BeginObject(pageObject);
    Line(FDocument, "<< /Type /Page");
    Line(FDocument, "/Parent " + Str(kPagesObject) + " 0 R");
    const int dpi = Resolution();
    // Uses the same conversion as DrawImage, so a bitmap of PageWidth by PageHeight pixels fills
    // the page: 794 by 1123 pixels at 96 dpi give 595.5 by 842.25 points.
    Line(FDocument, "/MediaBox [ 0 0 " + PointText(Hundredths(FPageWidth, dpi)) + " " +
                        PointText(Hundredths(FPageHeight, dpi)) + "]");
    Line(FDocument, "/Contents " + Str(kContentObject) + " 0 R");
    Line(FDocument, "/Resources " + Str(kResourcesObject) + " 0 R");
    Line(FDocument, ">>");
    Line(FDocument, "endobj");

    BeginObject(catalogObject);
    Line(FDocument, "<< /Type /Catalog");
    Line(FDocument, "/Pages " + Str(kPagesObject) + " 0 R");
    Line(FDocument, "/Outlines " + Str(kOutlinesObject) + " 0 R");
    Line(FDocument, ">>");
    Line(FDocument, "endobj");

    // startxref must give the byte offset of the xref keyword, so the offset is taken before the
    // keyword is written.
    const long long xref = static_cast<long long>(FDocument.size());
    Line(FDocument, "xref");
    // The entries cover object 0, the head of the free list, plus objects 1 to FObjectCount.
    Line(FDocument, "0 " + Str(FObjectCount + 1));
    Line(FDocument, "0000000000 65535 f");
    for (long long offset : FOffsets) Line(FDocument, Padded10(offset) + " 00000 n");
    Line(FDocument, "trailer");
    Line(FDocument, "<< /Size " + Str(FObjectCount + 1));
    Line(FDocument, "/Root " + Str(catalogObject) + " 0 R");
    Line(FDocument, "/Info " + Str(kInfoObject) + " 0 R");
    Line(FDocument, ">>");
    Line(FDocument, "startxref");
    Line(FDocument, Str(xref));
    Line(FDocument, "%%EOF");

    // The whole file is built in memory, and nothing reaches FileName before this single write.
    if (!WriteFileBytes(FFileName, FDocument))
      throw EFCreateError("Cannot create file \"" + FFileName + "\". " +
                          SysErrorMessage(GetLastOSError()));
  } catch (...) {
    // The image files go on any failure, and the exception still reaches the caller.
    DeleteImageFiles();
    throw;
  }
  DeleteImageFiles();
}

void TPrintPDF::DeleteImageFiles() {
  // The list is emptied whether or not each deletion succeeds, so a second call does nothing.
  for (const AnsiString& name : FImageFiles) DeleteFile(name);
  FImageFiles.clear();
}
