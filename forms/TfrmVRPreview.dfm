inherited frmVRPreview: TfrmVRPreview
  Width = 800
  Height = 600
  Caption = '凭证预览'
  ShowHint = True
  OnClose = FormClose
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  object QRPreview: TQRPreview
    Align = alClient
    Zoom = 100
    PageNumber = 1
    OnPageAvailable = QRPreviewPageAvailable
    object moPaperSize: TMemo
      Left = 8
      Top = 8
      Width = 185
      Height = 89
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
      Left = 8
      Top = 104
      Width = 185
      Height = 89
      Visible = False
      Lines.Strings = (
        'MM'
        'Inches'
        'Pixels'
        'Characters'
        'Native')
    end
  end
  object ToolBar1: TToolBar
    Left = 0
    Top = 0
    Width = 800
    Height = 29
    Align = alTop
    ButtonHeight = 24
    ButtonWidth = 24
    Flat = True
    Images = Images
    object btnZoomToPage: TToolButton
      Left = 0
      Top = 0
      Hint = '显示整页'
      ImageIndex = 0
      OnClick = btnZoomToPageClick
    end
    object btnZoomToWidth: TToolButton
      Left = 24
      Top = 0
      Hint = '显示页宽'
      ImageIndex = 1
      OnClick = btnZoomToWidthClick
    end
    object lblScale: TLabel
      Left = 48
      Top = 0
      Width = 72
      Height = 24
      Caption = '缩放比率(%)'
    end
    object cboZoom: TComboBox
      Left = 120
      Top = 0
      Width = 56
      Height = 21
      Items.Strings = (
        '200'
        '150'
        '100'
        '75'
        '50'
        '20')
      Text = '100'
      OnClick = cboZoomClick
      OnExit = cboZoomExit
      OnKeyDown = cboZoomKeyDown
      OnKeyPress = EnterMovesOn
    end
    object ToolButton1: TToolButton
      Left = 176
      Top = 0
      Width = 8
      Style = tbsDivider
    end
    object btnPrint: TToolButton
      Left = 184
      Top = 0
      Hint = '打印'
      ImageIndex = 2
      OnClick = btnPrintClick
    end
    object ToolButton2: TToolButton
      Left = 208
      Top = 0
      Width = 8
      Style = tbsDivider
    end
    object btnFirstPage: TToolButton
      Left = 216
      Top = 0
      Hint = '第一页'
      ImageIndex = 3
      OnClick = btnFirstPageClick
    end
    object btnPreviousPage: TToolButton
      Left = 240
      Top = 0
      Hint = '上一页'
      ImageIndex = 4
      OnClick = btnPreviousPageClick
    end
    object lblPageNo: TLabel
      Left = 264
      Top = 0
      Width = 24
      Height = 24
      Caption = '页次'
    end
    object edtPageNo: TEdit
      Left = 288
      Top = 0
      Width = 40
      Height = 21
      Text = '0'
      OnExit = edtPageNoExit
      OnKeyPress = EnterMovesOn
    end
    object btnNextPage: TToolButton
      Left = 328
      Top = 0
      Hint = '下一页'
      ImageIndex = 5
      OnClick = btnNextPageClick
    end
    object btnLastPage: TToolButton
      Left = 352
      Top = 0
      Hint = '最后一页'
      ImageIndex = 6
      OnClick = btnLastPageClick
    end
    object ToolButton3: TToolButton
      Left = 376
      Top = 0
      Width = 8
      Style = tbsDivider
    end
    object btnSaveBMP: TToolButton
      Left = 384
      Top = 0
      Hint = '导出图片'
      DropdownMenu = pmuSaveBMP
      ImageIndex = 7
      Style = tbsDropDown
      Visible = False
    end
    object btnExit: TToolButton
      Left = 420
      Top = 0
      Hint = '退出'
      ImageIndex = 8
      OnClick = btnExitClick
    end
    object ToolButton4: TToolButton
      Left = 444
      Top = 0
      Width = 8
      Style = tbsSeparator
    end
    object btnEmail: TToolButton
      Left = 452
      Top = 0
      ImageIndex = 9
      OnClick = btnEmailClick
    end
    object btnFax: TToolButton
      Left = 476
      Top = 0
      DropdownMenu = PopupMenuSendFax
      ImageIndex = 10
      Style = tbsDropDown
      OnClick = btnFaxClick
    end
  end
  object StatusBar: TStatusBar
    Left = 0
    Top = 581
    Width = 800
    Height = 19
    Align = alBottom
    Panels = <
      item
        Alignment = taRightJustify
        Width = 40
      end
      item
        Text = ' 纸张格式 : '
        Width = 50
      end>
    SimplePanel = False
  end
  object Images: TImageList
  end
  object PopupMenuSendFax: TPopupMenu
  end
  object pmuSaveBMP: TPopupMenu
    object pmBMP: TMenuItem
      Caption = '转出成 .BMP档'
      OnClick = pmBMPClick
    end
    object pmGIF: TMenuItem
      Caption = '转出成 .GIF档'
      OnClick = pmGIFClick
    end
    object pmJPG: TMenuItem
      Caption = '转出成 .JPG档'
      OnClick = pmJPGClick
    end
    object pmPDF: TMenuItem
      Caption = '转出成 .PDF档'
      OnClick = pmPDFClick
    end
  end
  object dlgSave: TSaveDialog
  end
end
