#pragma once
// TQRProgressForm: the engine's progress window while pages are generated
// without a preview. Linked to a report's printer it shows, after every page,
// how many pages are done and lets the pending window messages run; that is
// when a click on its Cancel button (or Esc) is seen, which stops the run at
// the next page boundary. The pages made so far stay in the printer.

#include <functional>

#include "platform/vcl/Forms.h"

class TButton;
class TLabel;
class TQRPrinter;

class TQRProgressForm : public TForm {
  KW_DECLARE_CLASS(TQRProgressForm, TForm)
 public:
  explicit TQRProgressForm(TComponent* AOwner);
  ~TQRProgressForm() override;

  // Follows Printer's pages from now on (nullptr: none). The page store's
  // own page handler is still called, and put back when the form unlinks or
  // goes away.
  void Link(TQRPrinter* Printer);
  TQRPrinter* Printer() const { return FPrinter; }
  // Pages made since the form was linked.
  int PagesDone() const { return FPagesDone; }
  // Cancel was pressed while linked.
  bool CancelPressed() const { return FCancelPressed; }

  TLabel* lblInfo = nullptr;
  TButton* btnCancel = nullptr;

 private:
  void PageAvailable(int Count);
  void CancelClick(TObject* Sender);

  TQRPrinter* FPrinter = nullptr;
  std::function<void(int)> FPreviousHandler;
  int FPagesDone = 0;
  bool FCancelPressed = false;
};
