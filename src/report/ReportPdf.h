#pragma once
// The bulk run's output: the pages of a layout window whose data is open,
// generated and written as ONE vector PDF document, with progress, a cancel
// question asked between pages, print counts only on request, and the
// document under its final name only when it is complete.

#include <cstdint>
#include <functional>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exceptions.h"

class TfrmVRBaseFmt;

struct TReportPdfJob {
  // The document. An existing file of that name is replaced only by a
  // complete document; a run that stops leaves it as it was.
  AnsiString FileName;
  // Printing semantics: each voucher counts as printed once the document is
  // complete. Otherwise nothing is counted, as a preview counts nothing.
  bool CountPrints = false;
  // Asked between pages; true stops the run.
  std::function<bool()> Cancelled;
  // Stage "generated" after each page made (Total 0: not known yet),
  // "written" after each page written (of Total).
  std::function<void(const char* Stage, int Done, int Total)> OnProgress;
};

struct TReportPdfResult {
  bool Done = false;       // the document is complete under its name
  bool Cancelled = false;  // stopped because Cancelled answered true
  int Vouchers = 0;        // vouchers on the pages (0 for a layout without vouchers)
  int Pages = 0;
  int64_t Bytes = 0;       // the document's size
};

// Generates Format's pages and writes the document. Raises when a page
// cannot be made or written, or the file cannot be made; nothing is left
// behind then and nothing is counted.
TReportPdfResult GenerateReportPdf(TfrmVRBaseFmt& Format, const TReportPdfJob& Job);
