/*
 * Registers the fax progress dialog with the form framework and publishes its controls and Cancel
 * handler by name for the form description. FormCreate checks, before the base runs, that the
 * description made the needed controls. Cancel only sets the flag the caller placed in CancelFlag,
 * and does nothing when none was placed.
 */
#include "src/format/VRSendOutF.h"

#include <cassert>

#include "platform/vcl/FormClass.h"
#include "platform/vcl/ProgressBar.h"
#include "platform/vcl/StdCtrls.h"

KW_REGISTER_FORM(TfrmVRSendOut)

void TfrmVRSendOut::PublishMembers(TPublisher<TfrmVRSendOut>& P) {
  KW_PUBLISH_FIELD(P, TfrmVRSendOut, lblReceiver);
  KW_PUBLISH_FIELD(P, TfrmVRSendOut, txtReceiver);
  KW_PUBLISH_FIELD(P, TfrmVRSendOut, txtReceiveCnt);
  KW_PUBLISH_FIELD(P, TfrmVRSendOut, lblPageCnt);
  KW_PUBLISH_FIELD(P, TfrmVRSendOut, txtPageCnt);
  KW_PUBLISH_FIELD(P, TfrmVRSendOut, ProgressBar1);
  KW_PUBLISH_FIELD(P, TfrmVRSendOut, btnCancel);
  KW_PUBLISH_METHOD(P, TfrmVRSendOut, btnCancelClick);
}

TfrmVRSendOut::TfrmVRSendOut(TComponent* AOwner) : TKWForm(AOwner) {}

void TfrmVRSendOut::FormCreate(TObject* Sender) {
  assert(txtReceiver && txtReceiveCnt && txtPageCnt && ProgressBar1 && btnCancel &&
         "forms/TfrmVRSendOut.dfm makes them");
  TKWForm::FormCreate(Sender);
}

void TfrmVRSendOut::btnCancelClick(TObject*) {
  if (CancelFlag) *CancelFlag = true;
}
