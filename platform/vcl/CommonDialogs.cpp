/*
 * Publishes the dialogs' properties and runs each dialog through the UI driver. The open and save
 * dialogs share one publishing helper, and every dialog also publishes OnShow and OnClose. Each
 * Execute calls OnShow, asks the driver, then calls OnClose. The print dialog then tidies an
 * accepted page range against MinPage and MaxPage. ExecutePrintDialog wraps a temporary print
 * dialog around a caller's TPrinterSetup and copies the answer back only on acceptance.
 */
#include "platform/vcl/CommonDialogs.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Publisher.h"

KW_REGISTER_CLASS(TOpenDialog)
KW_REGISTER_CLASS(TSaveDialog)
KW_REGISTER_CLASS(TPrinterSetupDialog)
KW_REGISTER_CLASS(TPrintDialog)

namespace {
template <class C>
void PublishDialogEvents(TPublisher<C>& P) {
  P.Property("OnClose", &TCommonDialog::OnClose, &TCommonDialog::OnClose);
  P.Property("OnShow", &TCommonDialog::OnShow, &TCommonDialog::OnShow);
}

template <class C>
void PublishFileDialog(TPublisher<C>& P) {
  P.Property("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
  P.Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
  P.Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
  // The default of 1 matches the FFilterIndex initializer, so a freshly made dialog holds its
  // default value.
  P.Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
  P.Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
  P.Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
  PublishDialogEvents(P);
}
}  // namespace

void TOpenDialog::PublishMembers(TPublisher<TOpenDialog>& P) { PublishFileDialog(P); }
void TSaveDialog::PublishMembers(TPublisher<TSaveDialog>& P) { PublishFileDialog(P); }
// The printer setup itself is not published; it is reached through Settings().
void TPrinterSetupDialog::PublishMembers(TPublisher<TPrinterSetupDialog>& P) { PublishDialogEvents(P); }

void TPrintDialog::PublishMembers(TPublisher<TPrintDialog>& P) {
  P.Property("Collate", &TPrintDialog::Collate, &TPrintDialog::SetCollate).Default(false);
  P.Property("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies).Default(1);
  P.Property("FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage).Default(0);
  P.Property("MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage).Default(0);
  P.Property("MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage).Default(0);
  P.Property("ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage).Default(0);
  PublishDialogEvents(P);
}

bool TOpenDialog::Execute() {
  OnShow(this);
  // The driver works on a copy, so a cancelled dialog leaves FFileName as it was.
  AnsiString name = FFileName;
  bool ok = PromptForFileName(name, FFilter, FDefaultExt, FTitle, FInitialDir, IsSaveDialog());
  if (ok) FFileName = name;
  OnClose(this);
  return ok;
}

bool TPrinterSetupDialog::Execute() {
  OnShow(this);
  bool ok = PrinterSetupDialog(FSettings);
  OnClose(this);
  return ok;
}

bool TPrintDialog::Execute() {
  bool ok = TPrinterSetupDialog::Execute();
  if (!ok) return false;
  TPrinterSetup& s = Settings();
  // Example with MinPage 1 and MaxPage 10: a range of 5 to 2 is swapped to 2..5 and stays inside
  // 1..10. A range of 3 to 0 ends as 3..10, because a ToPage of 0 means up to MaxPage. A range of
  // 0 and 0 (all pages) is left untouched.
  if (s.Copies < 1) s.Copies = 1;
  if (s.FromPage != 0 || s.ToPage != 0) {
    if (s.FromPage > s.ToPage && s.ToPage != 0) std::swap(s.FromPage, s.ToPage);
    if (FMaxPage > 0) {
      s.FromPage = std::clamp(s.FromPage, std::max(FMinPage, 1), FMaxPage);
      s.ToPage = std::clamp(s.ToPage == 0 ? FMaxPage : s.ToPage, s.FromPage, FMaxPage);
    }
  }
  return true;
}

bool ExecutePrintDialog(TPrinterSetup& Setup, int MaxPage) {
  // The dialog has no owner; the unique_ptr frees it on every return path, including a throw from
  // Execute.
  std::unique_ptr<TPrintDialog> dialog(NewComponent<TPrintDialog>(nullptr));
  dialog->Settings() = Setup;
  // Passing Copies through the setter raises a count below 1 to 1.
  dialog->SetCopies(Setup.Copies);
  dialog->SetMinPage(1);
  // A negative MaxPage becomes 0, which turns off the range clamping in Execute.
  dialog->SetMaxPage(std::max(0, MaxPage));
  if (!dialog->Execute()) return false;
  Setup = dialog->Settings();
  return true;
}
