inherited frmVRPreview: TfrmVRPreview
  Width = 800
  Height = 600
  Caption = '凭证预览'
  OnClose = FormClose
  OnDestroy = FormDestroy
  object QRPreview: TQRPreview
    Align = alClient
  end
  object ToolBar1: TToolBar
    Align = alTop
    ShowCaptions = True
    object btnEmail: TToolButton
      Hint = 'E-Mail'
      Caption = 'E-Mail'
      OnClick = btnEmailClick
    end
    object btnFax: TToolButton
      Hint = 'Fax'
      Caption = 'Fax'
      Style = tbsDropDown
      OnClick = btnFaxClick
    end
  end
  object PopupMenuSendFax: TPopupMenu
  end
end
