/*
 * Builds the progress dialog in code and hooks it into a printer's page store. The store's earlier
 * page handler is chained, so both run for every page.
 */
#include "platform/qr/QRProgress.h"

#include "platform/qr/QRPrinter.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/StdCtrls.h"

TQRProgressForm::TQRProgressForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("QRProgressForm");
  SetCaption("Generating report");
  SetBorderStyle(bsDialog);
  SetBorderIcons({});
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 260, 110);
  lblInfo = new TLabel(this);
  lblInfo->SetName("lblInfo");
  lblInfo->SetParent(this);
  lblInfo->SetBounds(16, 16, 228, 13);
  lblInfo->SetCaption("");
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetBounds(92, 48, 75, 25);
  btnCancel->SetCaption("Cancel");
  btnCancel->SetCancel(true);
  btnCancel->OnClick = Bind<&TQRProgressForm::CancelClick>(this);
}

TQRProgressForm::~TQRProgressForm() { Link(nullptr); }

void TQRProgressForm::Link(TQRPrinter* Printer) {
  // The earlier handler goes back before the new printer is taken, so relinking, or linking to
  // nullptr, never leaves this form's lambda on the old store.
  if (FPrinter) FPrinter->PageStore().OnPageAvailable = std::move(FPreviousHandler);
  FPreviousHandler = nullptr;
  FPrinter = Printer;
  FPagesDone = 0;
  FCancelPressed = false;
  if (!FPrinter) return;
  lblInfo->SetCaption("");
  FPreviousHandler = FPrinter->PageStore().OnPageAvailable;
  FPrinter->PageStore().OnPageAvailable = [this](int Count) { PageAvailable(Count); };
}

void TQRProgressForm::PageAvailable(int Count) {
  if (FPreviousHandler) FPreviousHandler(Count);
  FPagesDone = Count;
  lblInfo->SetCaption(Format("Page %d", {Count}));
  // The Cancel button's click arrives through the queue, like any click.
  Application->ProcessMessages();
}

void TQRProgressForm::CancelClick(TObject*) {
  // Cancel only sets a flag on the store; the run sees it the next time it closes a page.
  FCancelPressed = true;
  if (FPrinter) FPrinter->Cancel();
}
