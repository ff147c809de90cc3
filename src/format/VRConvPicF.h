#pragma once
// TfrmVRConvPic: the progress dialog of picture export and of making
// attachments, page by page ("3/12"), with a Cancel button that sets the
// layout window's cancel flag; the work sees it after the page it is on.
// Its layout is forms/TfrmVRConvPic.dfm.

#include "src/framework/KWForm.h"

class TButton;
class TLabel;
class TProgressBar;

class TfrmVRConvPic : public TKWForm {
  KW_DECLARE_CLASS(TfrmVRConvPic, TKWForm)
  KW_PUBLISHED(TfrmVRConvPic)
 public:
  explicit TfrmVRConvPic(TComponent* AOwner);

  TLabel* lblCurrent = nullptr;
  TLabel* lblState = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TButton* btnCancel = nullptr;

  // Set true by Cancel; not owned (the layout window's CancelRequested).
  bool* CancelFlag = nullptr;

  void FormCreate(TObject* Sender) override;
  void btnCancelClick(TObject* Sender);
  // The bar at Page of Count and "Page/Count".
  void ShowPage(int Page, int Count);
};
