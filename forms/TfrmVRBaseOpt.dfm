inherited frmVRBaseOpt: TfrmVRBaseOpt
  Width = 711
  Height = 344
  Caption = 'frmVRBaseOpt'
  OnDestroy = FormDestroy
  inherited Panel1: TPanel
    inherited btnOk: TButton
      Left = 318
      Caption = '打印'
      OnClick = btnOkClick
    end
    inherited btnCancel: TButton
      Left = 406
    end
    object btnPreview: TButton
      Left = 230
      Top = 9
      Width = 75
      Height = 25
      Caption = '预览'
      TabOrder = 2
      OnClick = btnPreviewClick
    end
    object btnDesign: TButton
      Left = 142
      Top = 9
      Width = 75
      Height = 25
      Caption = '设计凭证'
      TabOrder = 3
      OnClick = btnDesignClick
    end
    object btnPrintSetup: TButton
      Left = 494
      Top = 9
      Width = 75
      Height = 25
      Caption = '设置打印机'
      TabOrder = 4
      OnClick = btnPrintSetupClick
    end
    object btnPaperSize: TButton
      Left = 582
      Top = 9
      Width = 75
      Height = 25
      Caption = '纸张格式'
      TabOrder = 5
      OnClick = btnPaperSizeClick
    end
  end
  inherited pgOption: TExtPageControl
    inherited tsOption2: TTabSheet
      object lblFormStyleName: TLabel
        Left = 8
        Top = 44
        Caption = '打印使用格式'
      end
      object cboFormStyleName: TComboBox
        Left = 96
        Top = 40
        Width = 160
        Height = 21
        TabOrder = 1
        OnDropDown = cboFormStyleNameDropDown
        OnKeyPress = cboFormStyleNameKeyPress
      end
      object btnDelFormStype: TF2Button
        Left = 258
        Top = 40
        Width = 21
        Height = 21
        Hint = '删除格式'
        GlyphIndex = 4
        OnClick = btnDelFormStypeClick
      end
      object lblDateType: TLabel
        Left = 8
        Top = 76
        Caption = '日期类型'
      end
      object cboDateType: TComboBox
        Left = 96
        Top = 72
        Width = 160
        Height = 21
        Style = csDropDownList
        TabOrder = 2
        Items.Strings = (
          '公历 YYYYMMDD'
          '公历 MMDDYYYY'
          '公历 DDMMYYYY'
          '民国年 YYMMDD'
          '民国年 YYYMMDD')
      end
    end
    object tsFEP: TTabSheet
      Caption = 'Fax/Email选项'
      object rgSendType: TKwRadioGroup
        Left = 8
        Top = 4
        Width = 300
        Height = 41
        Caption = '选择传送方式'
        Columns = 2
        ItemIndex = 0
        TabOrder = 0
        Items.Strings = (
          '打印'
          'Fax/Email')
        OnClick = rgSendTypeClick
      end
      object lblSendStatus: TLabel
        Left = 8
        Top = 56
        Caption = '选择FAX/Email传送状态'
      end
      object cboSendStatus: TComboBox
        Left = 160
        Top = 52
        Width = 148
        Height = 21
        Style = csDropDownList
        Enabled = False
        TabOrder = 1
        Items.Strings = (
          '已传送'
          '未传送'
          '全部')
      end
      object lblSendWay: TLabel
        Left = 8
        Top = 84
        Caption = '选择FAX/Email传送方式'
      end
      object cboSendWay: TComboBox
        Left = 160
        Top = 80
        Width = 148
        Height = 21
        Style = csDropDownList
        Enabled = False
        TabOrder = 2
        Items.Strings = (
          'FAX To 供应商'
          'Email To 供应商'
          'FAX To 客户'
          'Email To 客户'
          'FAX To 自定义对象'
          'Email To 自定义对象')
        OnChange = cboSendWayChange
      end
      object lblFaxEmail: TLabel
        Left = 8
        Top = 112
        Caption = 'FAX NO'
      end
      object edtFaxEmailData: TEdit
        Left = 160
        Top = 108
        Width = 148
        Height = 21
        Enabled = False
        TabOrder = 3
      end
    end
  end
  object moPaperSize: TMemo
    Left = 8
    Top = 8
    Width = 10
    Height = 10
    Visible = False
    Lines.Strings = (
      'Default'
      'Letter'
      'LetterSmall'
      'Tabloid'
      'Ledger'
      'Legal'
      'Statement'
      'Executive'
      'A3'
      'A4'
      'A4Small'
      'A5'
      'B4'
      'B5'
      'Folio'
      'Quarto'
      'qr10X14'
      'qr11X17'
      'Note'
      'Env9'
      'Env10'
      'Env11'
      'Env12'
      'Env14'
      'CSheet'
      'DSheet'
      'ESheet'
      'Custom')
  end
  object moUnits: TMemo
    Left = 20
    Top = 8
    Width = 10
    Height = 10
    Visible = False
    Lines.Strings = (
      'MM'
      'Inches'
      'Pixels'
      'Characters'
      'Native')
  end
  inherited MainMidas: TSocketConnection
    ServerName = 'Brannok.Class1'
  end
  object PrintDialog: TPrintDialog
  end
end
