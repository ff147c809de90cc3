#pragma once
// What the printer setup dialog shows and edits: plain settings, so the
// print back end can fill and read them without knowing any dialog.

#include <vector>

#include "platform/rtl/AnsiStrings.h"

enum TPrinterOrientation { poPortrait, poLandscape };

// The printer setup dialog edits these settings in place.
struct TPrinterSetup {
  std::vector<AnsiString> Printers;
  int PrinterIndex = -1;  // -1: the default printer
  int Copies = 1;
  bool Collate = false;
  TPrinterOrientation Orientation = poPortrait;
  int PaperSize = 0;  // paper code of the printer driver; 0 keeps the printer's own
  int FromPage = 0;   // 0 and 0: all pages
  int ToPage = 0;
};
