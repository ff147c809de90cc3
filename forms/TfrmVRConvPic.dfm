inherited frmVRConvPic: TfrmVRConvPic
  Width = 320
  Height = 132
  BorderIcons = [biMinimize, biMaximize]
  BorderStyle = bsSingle
  Caption = '转图档中'
  Font.Height = -12
  object lblCurrent: TLabel
    Left = 16
    Top = 16
    Width = 60
    Height = 12
    Caption = '当前页数:'
  end
  object lblState: TLabel
    Left = 88
    Top = 16
    Width = 100
    Height = 12
    Caption = '0/0'
  end
  object ProgressBar: TProgressBar
    Left = 16
    Top = 40
    Width = 280
    Height = 16
  end
  object btnCancel: TButton
    Left = 120
    Top = 66
    Width = 75
    Height = 25
    Cancel = True
    Caption = '取消'
    TabOrder = 0
    OnClick = btnCancelClick
  end
end
