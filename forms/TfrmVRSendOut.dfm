inherited frmVRSendOut: TfrmVRSendOut
  Width = 340
  Height = 172
  BorderIcons = []
  BorderStyle = bsSingle
  Caption = '传送'
  Font.Height = -12
  object lblReceiver: TLabel
    Left = 16
    Top = 16
    Width = 48
    Height = 12
    Caption = '接收者:'
  end
  object txtReceiver: TLabel
    Left = 84
    Top = 16
    Width = 160
    Height = 12
  end
  object txtReceiveCnt: TLabel
    Left = 252
    Top = 16
    Width = 60
    Height = 12
  end
  object lblPageCnt: TLabel
    Left = 16
    Top = 40
    Width = 60
    Height = 12
    Caption = '转换页数:'
  end
  object txtPageCnt: TLabel
    Left = 84
    Top = 40
    Width = 100
    Height = 12
  end
  object ProgressBar1: TProgressBar
    Left = 16
    Top = 64
    Width = 300
    Height = 16
  end
  object btnCancel: TButton
    Left = 130
    Top = 96
    Width = 75
    Height = 25
    Cancel = True
    Caption = '取消'
    TabOrder = 0
    OnClick = btnCancelClick
  end
end
