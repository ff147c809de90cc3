#include "src/format/VRPreviewF.h"

#include <cassert>

#include "platform/qr/PageOutput.h"
#include "platform/qr/QRPreview.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Menus.h"
#include "src/format/VRBaseFmtF.h"

KW_REGISTER_FORM(TfrmVRPreview)

void TfrmVRPreview::PublishMembers(TPublisher<TfrmVRPreview>& P) {
  KW_PUBLISH_FIELD(P, TfrmVRPreview, QRPreview);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, ToolBar1);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnEmail);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnFax);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, PopupMenuSendFax);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnEmailClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnFaxClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, FormClose);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, FormDestroy);
}

TfrmVRPreview::TfrmVRPreview(TComponent* AOwner) : TKWForm(AOwner) {}

void TfrmVRPreview::FormCreate(TObject* Sender) {
  assert(QRPreview && btnEmail && btnFax && PopupMenuSendFax && "forms/TfrmVRPreview.dfm makes them");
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

void TfrmVRPreview::btnEmailClick(TObject*) {
  if (auto* Format = dynamic_cast<TfrmVRBaseFmt*>(Owner())) Format->Send(1, pkGIF, "");
}

void TfrmVRPreview::btnFaxClick(TObject*) {
  TMenuItem* Servers = PopupMenuSendFax->Items();
  if (Servers->Count() > 0) FaxServerClick(Servers->Items(0));
}

void TfrmVRPreview::FaxServerClick(TObject* Sender) {
  auto* Item = dynamic_cast<TMenuItem*>(Sender);
  auto* Format = dynamic_cast<TfrmVRBaseFmt*>(Owner());
  if (Item && Format) Format->Send(2, pkJPG, Item->Caption());
}
