#pragma once
// TfrmEmailSubject: asks for the subject of the e-mails of a send run. OK
// keeps the edited text in Subject; closing it otherwise leaves Subject
// empty. A plain form (no converter of its own: the layout window converts
// it). Its layout is forms/TfrmEmailSubject.dfm.

#include "platform/vcl/Forms.h"
#include "platform/vcl/Publisher.h"

class TButton;
class TEdit;
class TLabel;

class TfrmEmailSubject : public TForm {
  KW_DECLARE_CLASS(TfrmEmailSubject, TForm)
  KW_PUBLISHED(TfrmEmailSubject)
 public:
  explicit TfrmEmailSubject(TComponent* AOwner);

  TLabel* lblSubject = nullptr;
  TEdit* edtSubject = nullptr;
  TButton* btnOk = nullptr;

  AnsiString Subject;

  void btnOkClick(TObject* Sender);
};
