// The "Vector PDF" page output: one PDF document of real text, the pages
// played onto the vector PDF painter and written as they come.

#include "platform/qr/PageOutput.h"
#include "platform/qr/PagePlayer.h"
#include "platform/qr/PdfPagePainter.h"

namespace {

class TVectorPdfOutput : public TPageOutput {
 public:
  explicit TVectorPdfOutput(const TPageOutputJob& Job)
      : FDocument(Job.FileName, Job.Title), FPainter(FDocument), FFileName(Job.FileName) {}

  void Page(const TPageMetafile& Page, const TPageResources& Resources) override {
    FPlayer.Play(Page, Resources, FPainter);
  }
  void Finish() override { FDocument.Finish(); }
  AnsiString Result() const override { return FFileName; }

 private:
  TPdfDocument FDocument;
  TPdfPagePainter FPainter;
  TPagePlayer FPlayer;
  AnsiString FFileName;
};

}  // namespace

TPageOutputClass VectorPdfOutput() {
  TPageOutputClass c;
  c.Name = "Vector PDF";
  c.Extension = ".pdf";
  c.Create = [](const TPageOutputJob& Job) { return std::make_unique<TVectorPdfOutput>(Job); };
  return c;
}
