object frmEmailSubject: TfrmEmailSubject
  Left = 0
  Top = 0
  Width = 420
  Height = 130
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'E-Mail 主题'
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = '宋体'
  Position = poScreenCenter
  object lblSubject: TLabel
    Left = 16
    Top = 20
    Width = 60
    Height = 12
    Caption = 'E-Mail主题'
  end
  object edtSubject: TEdit
    Left = 88
    Top = 16
    Width = 304
    Height = 20
    TabOrder = 0
  end
  object btnOk: TButton
    Left = 168
    Top = 52
    Width = 75
    Height = 25
    Caption = '确定'
    Default = True
    ModalResult = 1
    TabOrder = 1
    OnClick = btnOkClick
  end
end
