inherited frmVRPreview: TfrmVRPreview
  Width = 800
  Height = 600
  Caption = '凭证预览'
  OnClose = FormClose
  OnDestroy = FormDestroy
  object QRPreview: TQRPreview
    Align = alClient
  end
end
