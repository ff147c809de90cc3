#include "src/format/VRPreviewF.h"

#include <cassert>

#include "platform/qr/QRPreview.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/vcl/FormClass.h"

KW_REGISTER_FORM(TfrmVRPreview)

void TfrmVRPreview::PublishMembers(TPublisher<TfrmVRPreview>& P) {
  KW_PUBLISH_FIELD(P, TfrmVRPreview, QRPreview);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, FormClose);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, FormDestroy);
}

TfrmVRPreview::TfrmVRPreview(TComponent* AOwner) : TKWForm(AOwner) {}

void TfrmVRPreview::FormCreate(TObject* Sender) {
  assert(QRPreview && "forms/TfrmVRPreview.dfm makes it");
  TKWForm::FormCreate(Sender);
  QRPreview->SetZoom(100);
  SetWindowState(wsMaximized);
}

void TfrmVRPreview::ShowReport(TQuickRep* Report) {
  FReport = Report;
  TQRPrinter* Printer = Report->QRPrinter();
  QRPreview->SetPageStore(&Printer->PageStore());
  QRPreview->SetZoom(100);
  QRPreview->SetPageNumber(1);
  Printer->SetShowingPreview(true);
}

void TfrmVRPreview::FormClose(TObject*, TCloseAction& Action) {
  Action = caFree;
  if (FReport) FReport->QRPrinter()->SetShowingPreview(false);
}

void TfrmVRPreview::FormDestroy(TObject*) {
  if (FReport) FReport->QRPrinter()->SetShowingPreview(false);
  QRPreview->SetPageStore(nullptr);
}
