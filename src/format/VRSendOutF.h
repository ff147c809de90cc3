#pragma once
// TfrmVRSendOut: the progress dialog of a fax run: the recipient, which
// recipient of how many, the pages handed to the fax program, and a Cancel
// button that sets the layout window's cancel flag. Its layout is
// forms/TfrmVRSendOut.dfm.

#include "src/framework/KWForm.h"

class TButton;
class TLabel;
class TProgressBar;

class TfrmVRSendOut : public TKWForm {
  KW_DECLARE_CLASS(TfrmVRSendOut, TKWForm)
  KW_PUBLISHED(TfrmVRSendOut)
 public:
  explicit TfrmVRSendOut(TComponent* AOwner);

  TLabel* lblReceiver = nullptr;
  TLabel* txtReceiver = nullptr;
  TLabel* txtReceiveCnt = nullptr;
  TLabel* lblPageCnt = nullptr;
  TLabel* txtPageCnt = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TButton* btnCancel = nullptr;

  // Set true by Cancel; not owned (the layout window's CancelRequested).
  bool* CancelFlag = nullptr;

  void FormCreate(TObject* Sender) override;
  void btnCancelClick(TObject* Sender);
};
