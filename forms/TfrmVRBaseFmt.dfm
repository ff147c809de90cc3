inherited frmVRBaseFmt: TfrmVRBaseFmt
  Width = 753
  Height = 547
  Caption = 'frmVRBaseFmt'
  Font.Height = -11
  Font.Name = '宋体'
  Scaled = False
  OnClose = FormClose
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnKeyDown = FormKeyDown
  object ClientDataSet1: TClientDataSet
    ProviderName = 'pvdMain'
  end
  object QuickRep1: TQuickRep
    Left = 16
    Top = 16
    Width = 653
    Height = 845
    Hint = '页面'
    DataSet = ClientDataSet1
    Functions.Strings = (
      'PAGENUMBER=0'
      'COLUMNNUMBER=0'
      'REPORTTITLE=''''')
    Options = [FirstPageHeader, LastPageFooter]
    Page.Columns = 1
    Page.Orientation = poPortrait
    Page.PaperSize = Letter
    Page.BottomMargin = 100
    Page.Length = 2794
    Page.TopMargin = 100
    Page.Width = 2159
    Page.LeftMargin = 100
    Page.RightMargin = 100
    Page.ColumnSpace = 0
    Copies = 1
    PrintIfEmpty = True
    SnapToGrid = True
    Units = MM
    Zoom = 80
    PrintBackground = True
    PageStyle = qpsNone
    BeforePrint = QuickRep1BeforePrint
    OnPreview = QuickRep1Preview
    OnStartPage = QuickRep1StartPage
    object qrLostFocus: TQRLabel
      Left = -200
      Top = 0
      Width = 65
      Height = 13
      Enabled = False
      Caption = 'qrLostFocus'
    end
  end
  object ClientDataSet2: TClientDataSet
  end
  object DreamDesigner1: TDreamDesigner
    PopupMenu = PopupMenu1
    OnActiveChanged = DreamDesigner1ActiveChanged
  end
  object PopupMenu1: TPopupMenu
    object ShowObjectInsp1: TMenuItem
      Caption = '显示元件检示器'
    end
    object mnuDOCtoEMF: TMenuItem
      Caption = 'Word doc转emf图档'
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object nuAlignToGrid: TMenuItem
      Caption = '对齐格线'
    end
    object nuBringToFront: TMenuItem
      Caption = '提至上一层'
    end
    object nuSendToBack: TMenuItem
      Caption = '移至下一层'
    end
    object N5: TMenuItem
      Caption = '-'
    end
    object nuAlignSelected: TMenuItem
      Caption = '元件对齐'
    end
    object nuSize: TMenuItem
      Caption = '大小'
    end
    object sss1: TMenuItem
      Caption = '缩放'
    end
    object miDel: TMenuItem
      Caption = '删除(&Del)'
      Enabled = False
    end
    object N2: TMenuItem
      Caption = '-'
    end
    object nuSave: TMenuItem
      Caption = '保存格式(&S)'
      ShortCut = 16467
      OnClick = nuSaveClick
    end
    object nuSaveAs: TMenuItem
      Caption = '另存格式(&N)'
      ShortCut = 16462
      OnClick = nuSaveAsClick
    end
    object nuSaveLoc: TMenuItem
      Caption = '保存本地'
      Visible = False
      OnClick = nuSaveLocClick
    end
    object nuLoadLoc: TMenuItem
      Caption = '加载本地'
      Visible = False
      OnClick = nuLoadLocClick
    end
  end
  object dsBarCode: TDataSource
    DataSet = ClientDataSet1
  end
  object memoChCapital: TMemo
    Left = 0
    Top = 0
    Width = 185
    Height = 89
    Visible = False
    Lines.Strings = (
      '零'
      '壹'
      '贰'
      '叁'
      '肆'
      '伍'
      '陆'
      '柒'
      '捌'
      '玖'
      '仟'
      '佰'
      '拾'
      '角'
      '分'
      ' '
      '万'
      '亿'
      '元'
      '整'
      '负'
      '人民币合计')
  end
end
