/*
 * Drives the progress dialog. The layout binds the published fields and the Cancel handler by
 * name. Cancel raises the caller's flag, and ShowPage moves the bar and its caption.
 */
#include "src/format/VRConvPicF.h"

#include <cassert>

#include "platform/rtl/Format.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/ProgressBar.h"
#include "platform/vcl/StdCtrls.h"

KW_REGISTER_FORM(TfrmVRConvPic)

void TfrmVRConvPic::PublishMembers(TPublisher<TfrmVRConvPic>& P) {
  KW_PUBLISH_FIELD(P, TfrmVRConvPic, lblCurrent);
  KW_PUBLISH_FIELD(P, TfrmVRConvPic, lblState);
  KW_PUBLISH_FIELD(P, TfrmVRConvPic, ProgressBar);
  KW_PUBLISH_FIELD(P, TfrmVRConvPic, btnCancel);
  KW_PUBLISH_METHOD(P, TfrmVRConvPic, btnCancelClick);
}

TfrmVRConvPic::TfrmVRConvPic(TComponent* AOwner) : TKWForm(AOwner) {}

void TfrmVRConvPic::FormCreate(TObject* Sender) {
  assert(lblState && ProgressBar && btnCancel && "forms/TfrmVRConvPic.dfm makes them");
  TKWForm::FormCreate(Sender);
}

void TfrmVRConvPic::btnCancelClick(TObject*) {
  // CancelFlag is not owned; while it is null, Cancel has no effect.
  if (CancelFlag) *CancelFlag = true;
}

void TfrmVRConvPic::ShowPage(int Page, int Count) {
  ProgressBar->SetPosition(Page);
  lblState->SetCaption(Format("%d/%d", {Page, Count}));
}
