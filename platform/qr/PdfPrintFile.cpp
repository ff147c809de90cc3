/*
 * Builds a raster PDF through TPdfFileWriter. The constructor reserves the page-tree object
 * number; each AddPage writes an image object, a content stream that draws it over the whole page,
 * and a page object naming that reserved parent. Finish then writes the page tree and title from
 * the collected page numbers. Pages can only be added before Finish, and Finish needs at least one
 * page and does nothing once it has succeeded.
 */
#include "platform/qr/PdfPrintFile.h"

#include <cerrno>
#include <string>

#include "platform/qr/PdfFileWriter.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Bitmap.h"

TPdfPrintFile::TPdfPrintFile(const AnsiString& FileName, const AnsiString& Title)
    // The fastest level: printed pages are mostly white.
    : FWriter(std::make_unique<TPdfFileWriter>(FileName, 1)), FFileName(FileName), FTitle(Title) {
  // Reserved first so that every page can name its parent before Finish writes the page tree
  // itself.
  FPagesObject = FWriter->Reserve();
}

TPdfPrintFile::~TPdfPrintFile() = default;

void TPdfPrintFile::AddPage(const TBitmap& Image, double WidthPt, double HeightPt) {
  using PdfText::AppendInt;
  using PdfText::AppendNumber;
  if (FFinished) throw EInOutError("The PDF document \"" + FFileName + "\" is already finished.", EINVAL);
  if (Image.Width() <= 0 || Image.Height() <= 0)
    throw EInOutError("A PDF page needs a picture that is not empty.", EINVAL);

  int image = FWriter->Reserve();
  // The samples are 8-bit RGB, so each pixel of the bitmap becomes three bytes from RgbSamples.
  std::string d = "/Type/XObject/Subtype/Image/Width ";
  AppendInt(d, Image.Width());
  d += "/Height ";
  AppendInt(d, Image.Height());
  d += "/ColorSpace/DeviceRGB/BitsPerComponent 8";
  FWriter->WriteStream(image, d, RgbSamples(Image));

  std::string content = "q ";
  // The matrix WidthPt 0 0 HeightPt 0 0 stretches the image's unit square over the whole page,
  // whatever the bitmap's own pixel size.
  AppendNumber(content, WidthPt, 4);
  content += " 0 0 ";
  AppendNumber(content, HeightPt, 4);
  content += " 0 0 cm /Im0 Do Q\n";
  int contents = FWriter->Reserve();
  FWriter->WriteStream(contents, "", content, false);

  std::string resources = "<</ProcSet[/PDF/ImageC]/XObject<</Im0 ";
  AppendInt(resources, image);
  resources += " 0 R>>>>";
  // The page number is kept so that Finish can list the pages in the order they were added.
  int page = FWriter->WritePage(FPagesObject, WidthPt, HeightPt, resources, contents);
  FPageObjects.push_back(page);
}

void TPdfPrintFile::Finish() {
  if (FFinished) return;
  if (FPageObjects.empty()) throw EInOutError("A PDF document needs at least one page.", EINVAL);
  FWriter->FinishDocument(FPagesObject, FPageObjects, FTitle);
  FFinished = true;
}
