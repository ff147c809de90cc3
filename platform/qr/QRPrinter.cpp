/*
 * Holds a report's page store and its print settings. Status is read from the store's state, and
 * Print sends the finished pages as a job built from those settings.
 */
#include "platform/qr/QRPrinter.h"

#include "platform/qr/PrintBackend.h"
#include "platform/qr/QuickRpt.h"
#include "platform/vcl/Bitmap.h"

namespace {
constexpr int kCanvasDpi = 600;
}

TQRPrinter::TQRPrinter(TQuickRep* Report) : FReport(Report), FStore(std::make_unique<TPageStore>()) {}
TQRPrinter::~TQRPrinter() = default;

TCanvas& TQRPrinter::Canvas() {
  if (!FCanvasBitmap) {
    FCanvasBitmap = std::make_unique<TBitmap>(1, 1);
    FCanvasBitmap->Canvas()->SetPixelsPerInch(kCanvasDpi);
  }
  return *FCanvasBitmap->Canvas();
}

double TQRPrinter::YFactor() const {
  // 600 / 96 gives 6.25 canvas dots per screen pixel.
  return kCanvasDpi / 96.0;
}

TQRPrinterStatus TQRPrinter::Status() const {
  switch (FStore->Status()) {
    case TPageStoreStatus::Busy: return mpBusy;
    case TPageStoreStatus::Finished: return mpFinished;
    default: return mpReady;
  }
}

void TQRPrinter::Print() {
  // Pages must be finished: a store that is still generating, or that holds no pages, raises
  // instead of printing.
  if (Status() != mpFinished || PageCount() == 0) throw EPrinter("There are no pages to print");
  PrintPageStore(*FStore, JobSettings());
}

TPrintJobSettings TQRPrinter::JobSettings() const {
  TPrintJobSettings Settings;
  // The printer's own Title comes first; otherwise the report's title is used, or an empty title
  // when there is no report.
  Settings.Title = !Title.empty() ? Title : FReport ? FReport->ReportTitle() : AnsiString();
  Settings.Copies = FCopies;
  Settings.FromPage = FromPage;
  Settings.ToPage = ToPage;
  Settings.PrinterIndex = FPrinterIndex;
  return Settings;
}
