#pragma once
// Page outputs: everything generated pages can be written to, registered by
// name and, for the picture kinds of exported pages, by kind number; and the
// one loop that sends chosen pages to an output (page range, copies and
// collation live only there).
//
// Registered by the platform: "BMP" (kind 0), "JPG" (kind 1), "GIF" (kind
// 2), "PNG", "Raster PDF" (a PDF document of page pictures) and "Printer"
// (the configured printers, PrintBackend.h). The plug-in registers kind 3,
// its one-page PDF of a page picture. "Vector PDF" is the name a PDF
// document of real text registers under; the PDF printer writes it when it
// is registered and "Raster PDF" otherwise (PdfDocumentOutput).

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exceptions.h"

class TBitmap;
class TPageMetafile;
class TPageResources;
class TPageStore;

// An output that cannot be made or written, or a page that is gone.
KW_DECLARE_EXCEPTION(EPageOutput, Exception)

// Picture kinds of exported pages.
enum : int { pkBMP = 0, pkJPG = 1, pkGIF = 2, pkPDF = 3 };

struct TPageOutputJob {
  // The file a file output writes. An output writing a picture per page
  // numbers them when there are several: "Page.png" becomes "Page1.png",
  // "Page2.png"... (padded to the digits of the page count).
  AnsiString FileName;
  AnsiString Title;          // document information, the print job's name
  int Dpi = 200;             // raster outputs: the pages' resolution
  // Printing: the printer by name (empty: the default) and the folder of
  // the PDF printer (empty: the configured one).
  AnsiString Printer;
  AnsiString OutputFolder;
  // Told to outputs that make the copies themselves (a print queue).
  int Copies = 1;
  bool Collate = true;
};

class TPageOutput {
 public:
  virtual ~TPageOutput() = default;
  // True when the output makes the copies itself: the loop then sends one
  // set and the job's Copies and Collate say the rest.
  virtual bool MakesCopies() const { return false; }
  // How many pages will come (before the first).
  virtual void Begin(int Pages) { (void)Pages; }
  virtual void Page(const TPageMetafile& Page, const TPageResources& Resources) = 0;
  // The same for a page the caller has no more use for (a page streamed
  // from generation); an output that keeps pages for later takes it over
  // instead of copying it.
  virtual void TakePage(std::unique_ptr<TPageMetafile> Page, const TPageResources& Resources) {
    this->Page(*Page, Resources);
  }
  // Completes the output (closes the document, delivers the job). A
  // document destroyed without Finish is removed rather than left truncated;
  // pictures already written stay.
  virtual void Finish() = 0;
  // What the output made: the file written, or the print queue's answer.
  virtual AnsiString Result() const { return {}; }
};

struct TPageOutputClass {
  AnsiString Name;
  int PictureKind = -1;   // pkBMP..pkPDF, or -1
  AnsiString Extension;   // with the dot; empty for outputs that are no file
  // Writes one picture to a file (picture outputs; the extension is the
  // caller's).
  std::function<void(const TBitmap& Picture, const AnsiString& FileName)> SavePicture;
  std::function<std::unique_ptr<TPageOutput>(const TPageOutputJob& Job)> Create;
};

// The output a picture class without Create gets: each page drawn at the
// job's resolution and saved with Save.
std::unique_ptr<TPageOutput> MakePictureOutput(const TPageOutputJob& Job,
                                               std::function<void(const TBitmap&, const AnsiString&)> Save);

// Adds or replaces (by name) an output. A class with SavePicture and no
// Create gets MakePictureOutput as its Create.
void RegisterPageOutput(TPageOutputClass Class);
void UnregisterPageOutput(const AnsiString& Name);
// Null when there is none.
const TPageOutputClass* FindPageOutput(const AnsiString& Name);
const TPageOutputClass* FindPictureKind(int Kind);
std::vector<AnsiString> PageOutputNames();
// Raises EPageOutput "There is no page output "x"." when it is not registered.
std::unique_ptr<TPageOutput> CreatePageOutput(const AnsiString& Name, const TPageOutputJob& Job);
// The PDF document output: "Vector PDF" when registered, else "Raster PDF".
const TPageOutputClass& PdfDocumentOutput();

// Which pages and how many times.
struct TPageSelection {
  int FromPage = 0;  // 0 and 0: all pages; otherwise clamped to the pages there are,
  int ToPage = 0;    // ToPage 0 meaning the last
  int Copies = 1;
  bool Collate = true;  // with several copies: whole sets rather than each page repeated
};

// The pages Selection chooses among Count; false when none.
bool ResolvePageRange(const TPageSelection& Selection, int Count, int& From, int& To);

// Sends the chosen pages of Store to Output in order, Begin to Finish, and
// answers the pages per copy. Raises EPageOutput when no page is chosen or
// a page is gone; Output is not finished then.
int OutputPages(const TPageStore& Store, const TPageSelection& Selection, TPageOutput& Output);
