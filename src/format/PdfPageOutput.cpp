#include "src/format/PdfPageOutput.h"

#include "platform/qr/PageOutput.h"
#include "platform/vcl/Bitmap.h"
#include "src/format/libPDF.h"

namespace {

// A page of the paper's size (the picture's pixels at the resolution it was
// rendered at, which the picture's canvas keeps) filled by the picture,
// without a title.
void SavePdfPage(const TBitmap& Picture, const AnsiString& FileName) {
  TBitmap copy;  // the writer switches the bitmap it is given to 24 bits
  copy.Assign(&Picture);
  TPrintPDF pdf(nullptr);
  pdf.SetTITLE("");
  pdf.SetCompress(true);
  pdf.SetPixelsPerInch(Picture.Canvas()->PixelsPerInch());
  pdf.SetPageWidth(copy.Width());
  pdf.SetPageHeight(copy.Height());
  pdf.SetFileName(FileName);
  pdf.BeginDoc();
  pdf.DrawImage(0, 0, &copy);
  pdf.EndDoc();
}

const bool Registered = (RegisterPdfPageOutput(), true);

}  // namespace

void RegisterPdfPageOutput() {
  (void)Registered;
  TPageOutputClass c;
  c.Name = "PDF page";
  c.PictureKind = pkPDF;
  c.Extension = ".pdf";
  c.SavePicture = SavePdfPage;
  RegisterPageOutput(std::move(c));
}
