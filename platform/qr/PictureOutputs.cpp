// The platform's picture outputs (BMP, JPG, GIF, PNG: one picture per page)
// and the raster PDF document (one page picture per PDF page).

#include <memory>
#include <string>

#include "platform/qr/PageMetafile.h"
#include "platform/qr/PageOutput.h"
#include "platform/qr/PageRender.h"
#include "platform/qr/PdfPrintFile.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/PictureFiles.h"

namespace {

// Draws each page at the job's resolution and saves it with Save; several
// pages are numbered.
class TPictureOutput : public TPageOutput {
 public:
  TPictureOutput(const TPageOutputJob& Job, std::function<void(const TBitmap&, const AnsiString&)> Save)
      : FJob(Job), FSave(std::move(Save)) {}

  void Begin(int Pages) override { FPages = Pages; }

  // FNumber is raised before FileName reads it, so the first page is number 1.
  void Page(const TPageMetafile& Page, const TPageResources& Resources) override {
    ++FNumber;
    FRenderer.Render(Page, Resources, FJob.Dpi, FBitmap);
    // A job without a resolution is marked as 96 pixels per inch.
    FBitmap.Canvas()->SetPixelsPerInch(FJob.Dpi > 0 ? FJob.Dpi : 96);
    FSave(FBitmap, FileName());
    // Result reports only the last file written, not every numbered file.
    FLast = FileName();
  }

  void Finish() override {}
  AnsiString Result() const override { return FLast; }

 private:
  // The number is padded to the width of the page count. For example, with 12 pages and "out.bmp",
  // page 3 becomes "out03.bmp". With one page, or when Begin was never called and FPages keeps its
  // 1, the job's own name is used unchanged.
  AnsiString FileName() const {
    if (FPages <= 1) return FJob.FileName;
    std::string number = std::to_string(FNumber);
    number.insert(0, std::to_string(FPages).size() - number.size(), '0');
    AnsiString ext = ExtractFileExt(FJob.FileName);
    return FJob.FileName.substr(0, FJob.FileName.size() - ext.size()) + number + ext;
  }

  TPageOutputJob FJob;
  std::function<void(const TBitmap&, const AnsiString&)> FSave;
  TPageRenderer FRenderer;
  TBitmap FBitmap;
  int FPages = 1;
  int FNumber = 0;
  AnsiString FLast;
};

// A PDF document whose pages are pictures of the report pages.
class TRasterPdfOutput : public TPageOutput {
 public:
  // The PDF file is created here, before any page is drawn, so a file that cannot be created fails
  // the job at once; a job without a resolution is drawn at 200.
  explicit TRasterPdfOutput(const TPageOutputJob& Job)
      : FPdf(Job.FileName, Job.Title), FDpi(Job.Dpi > 0 ? Job.Dpi : 200) {}

  void Page(const TPageMetafile& Page, const TPageResources& Resources) override {
    // A page repeated (copies that are not collated) is drawn once.
    if (&Page != FLastPage) FRenderer.Render(Page, Resources, FDpi, FBitmap);
    // The page is compared by address, so FBitmap still holds the last page drawn when the same
    // page object comes again.
    FLastPage = &Page;
    FPdf.AddPage(FBitmap, PageToPoints(Page.Width()), PageToPoints(Page.Height()));
  }

  void Finish() override { FPdf.Finish(); }
  AnsiString Result() const override { return FPdf.FileName(); }

 private:
  TPdfPrintFile FPdf;
  int FDpi;
  TPageRenderer FRenderer;
  TBitmap FBitmap;
  const TPageMetafile* FLastPage = nullptr;
};

// Save is copied into the Create lambda, so each job builds its own TPictureOutput with its own
// renderer and bitmap around the same save function.
TPageOutputClass Picture(const AnsiString& Name, int Kind, const AnsiString& Extension,
                         std::function<void(const TBitmap&, const AnsiString&)> Save) {
  TPageOutputClass c;
  c.Name = Name;
  c.PictureKind = Kind;
  c.Extension = Extension;
  c.SavePicture = Save;
  c.Create = [Save](const TPageOutputJob& Job) { return std::make_unique<TPictureOutput>(Job, Save); };
  return c;
}

}  // namespace

std::unique_ptr<TPageOutput> MakePictureOutput(const TPageOutputJob& Job,
                                               std::function<void(const TBitmap&, const AnsiString&)> Save) {
  return std::make_unique<TPictureOutput>(Job, std::move(Save));
}

std::vector<TPageOutputClass> PictureOutputs() {
  std::vector<TPageOutputClass> list;
  list.push_back(Picture("BMP", pkBMP, ".bmp", [](const TBitmap& B, const AnsiString& F) {
    // BMP whatever the name says (TBitmap::SaveToFile writes PNG for ".png").
    if (!WriteFileBytes(F, B.SaveToBytes()))
      throw EFCreateError("Cannot create file \"" + F + "\". " + SysErrorMessage(GetLastOSError()));
  }));
  list.push_back(Picture("JPG", pkJPG, ".jpg", [](const TBitmap& B, const AnsiString& F) { SaveBitmapToJpegFile(B, F); }));
  list.push_back(Picture("GIF", pkGIF, ".gif", [](const TBitmap& B, const AnsiString& F) { SaveBitmapToGifFile(B, F); }));
  // PNG is given the kind -1, unlike BMP, JPG and GIF.
  list.push_back(Picture("PNG", -1, ".png", [](const TBitmap& B, const AnsiString& F) { B.SaveToPngFile(F); }));
  // The PDF entry sets only a name, an extension and Create: it has no picture kind and no
  // SavePicture, since its pages go into one document instead of separate picture files.
  TPageOutputClass pdf;
  pdf.Name = "Raster PDF";
  pdf.Extension = ".pdf";
  pdf.Create = [](const TPageOutputJob& Job) { return std::make_unique<TRasterPdfOutput>(Job); };
  list.push_back(std::move(pdf));
  return list;
}
