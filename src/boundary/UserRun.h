#pragma once
// A report run as a person makes it in the option window: the conditions are
// typed into the window's controls (found by name, their exit checks run as
// the focus leaves them), then the print or preview button is pressed, or the
// pages are written to files as the preview's export would. Every message the
// window shows meanwhile is recorded, so a caller that sees no window learns
// why a run was not done.
//
// It runs inside the plug-in, on the plug-in's own copy of the component
// library, and is reached by the host through the controller's RunAsUser
// operation, whose request and answer are plain Variant arrays:
//
//   request [settings, action, kind, folder, dpi, progress, target,
//            count prints, cancel flag]
//     settings  array of [NAME, VALUE] (texts): an edit or mask edit gets
//               VALUE typed; a combo box or radio group chooses the item
//               whose text is VALUE; a check box is ticked by "true" and
//               cleared by "false"; a selection panel takes "BEGIN..END" as
//               a range and "A,B,C" as a list
//     action    "print", "preview", "export" or "bulk" (the pages as one PDF
//               document, target)
//     kind      export: "bmp", "jpg", "gif", "pdf" (the picture kinds) or "png"
//     folder    export: where the files go (created when missing)
//     dpi       export: the pictures' resolution
//     progress  true: pages generated and written are reported on standard
//               error as the run goes
//     target    bulk: the PDF file
//     count prints  bulk: true counts the vouchers as printed, as printing
//               does; otherwise nothing is counted
//     cancel flag   bulk: the address (a whole number; 0 none) of the
//               host's std::atomic<bool> (lock-free, so a signal handler may
//               set it) that the host sets to stop the run; read between
//               pages. The plug-in runs in the host's process, so the
//               address is the host's own.
//   answer  [done, reason, messages, statement, pages, files, vouchers,
//            bytes, cancelled]
//     done       true when the pages were printed, shown or written
//     reason     not done: the last error or warning the window showed, or
//                what kept the run from starting
//     messages   array of "[Kind] text" of every message shown
//     statement  the statement the report sent to the server ("" when none)
//     pages      the pages generated
//     files      array of the files written
//     vouchers   bulk: the vouchers on the pages
//     bytes      bulk: the document's size
//     cancelled  bulk: true when the run stopped because the flag was set
//
// Fields are only ever appended: a request or answer without the later ones
// reads as if they held their defaults, so hosts and plug-ins of either age
// understand each other (an older plug-in refuses the bulk action by name).

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Variant.h"

class TfrmVRBaseOpt;

struct TUserRunSetting {
  AnsiString Name;
  AnsiString Value;
};

struct TUserRunRequest {
  std::vector<TUserRunSetting> Settings;
  AnsiString Action;  // print, preview, export, bulk
  AnsiString Kind;    // export: bmp, jpg, gif, pdf, png
  AnsiString Folder;  // export
  int Dpi = 96;
  bool Progress = false;
  AnsiString Target;  // bulk
  bool CountPrints = false;
  const std::atomic<bool>* CancelFlag = nullptr;
};

struct TUserRunResult {
  bool Done = false;
  AnsiString Reason;
  std::vector<AnsiString> Messages;
  AnsiString Statement;
  int Pages = 0;
  std::vector<AnsiString> Files;
  int Vouchers = 0;
  int64_t Bytes = 0;
  bool Cancelled = false;
};

// Raises EConvertError naming what is malformed.
TUserRunRequest UserRunRequestFromVariant(const Variant& Request);
Variant UserRunRequestToVariant(const TUserRunRequest& Request);
Variant UserRunResultToVariant(const TUserRunResult& Result);
TUserRunResult UserRunResultFromVariant(const Variant& Answer);

// Carries the run out on Window (shown first when hidden; a bulk run hides
// it again, see UserRun.cpp). A setting that
// names no usable control, a value a control cannot take or a check that
// refuses it stops the run before any button is pressed.
TUserRunResult RunAsUser(TfrmVRBaseOpt& Window, const TUserRunRequest& Request);
