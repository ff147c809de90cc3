#pragma once
// TfrmVRPreview: the window that shows the pages a layout window generated
// into its report's printer. The layout window creates it, hands it the
// report with ShowReport and runs it modally; closing it tells the printer
// that no preview shows its pages any more. Its layout is
// forms/TfrmVRPreview.dfm.

#include "src/framework/KWForm.h"

class TMenuItem;
class TPopupMenu;
class TQRPreview;
class TQuickRep;
class TToolBar;
class TToolButton;

class TfrmVRPreview : public TKWForm {
  KW_DECLARE_CLASS(TfrmVRPreview, TKWForm)
  KW_PUBLISHED(TfrmVRPreview)
 public:
  explicit TfrmVRPreview(TComponent* AOwner);

  TQRPreview* QRPreview = nullptr;
  TToolBar* ToolBar1 = nullptr;
  // Send the report by e-mail (GIF pictures) or by fax (JPG pictures)
  // through the layout window that owns the preview; the fax menu holds one
  // item per fax server, captioned name + "(" + address + ")", and the fax
  // button uses the first.
  TToolButton* btnEmail = nullptr;
  TToolButton* btnFax = nullptr;
  TPopupMenu* PopupMenuSendFax = nullptr;

  // Binds the preview control to Report's printer at zoom 100 on page 1 and
  // tells the printer that a preview shows its pages.
  void ShowReport(TQuickRep* Report);
  TQuickRep* Report() const { return FReport; }

  void FormCreate(TObject* Sender) override;
  virtual void FormClose(TObject* Sender, TCloseAction& Action);
  virtual void FormDestroy(TObject* Sender);
  void btnEmailClick(TObject* Sender);
  void btnFaxClick(TObject* Sender);
  // The click of a fax server's menu item.
  void FaxServerClick(TObject* Sender);

 private:
  TQuickRep* FReport = nullptr;
};
