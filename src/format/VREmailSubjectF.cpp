/*
 * Asks for the mail subject. The layout binds the published fields and the OK handler, and OK
 * copies the edit text into Subject, which the sender reads after ShowModal.
 */
#include "src/format/VREmailSubjectF.h"

#include "platform/vcl/FormClass.h"
#include "platform/vcl/StdCtrls.h"

KW_REGISTER_FORM(TfrmEmailSubject)

void TfrmEmailSubject::PublishMembers(TPublisher<TfrmEmailSubject>& P) {
  KW_PUBLISH_FIELD(P, TfrmEmailSubject, lblSubject);
  KW_PUBLISH_FIELD(P, TfrmEmailSubject, edtSubject);
  KW_PUBLISH_FIELD(P, TfrmEmailSubject, btnOk);
  KW_PUBLISH_METHOD(P, TfrmEmailSubject, btnOkClick);
}

TfrmEmailSubject::TfrmEmailSubject(TComponent* AOwner) : TForm(AOwner) {}

void TfrmEmailSubject::btnOkClick(TObject*) { Subject = edtSubject->Text(); }
