inherited frmBaseGene: TfrmBaseGene
  Width = 509
  Height = 355
  BorderIcons = [biMaximize]
  Caption = 'frmBaseGene'
  ActiveControl = pgOption
  OnClose = FormClose
  OnDestroy = FormDestroy
  OnKeyDown = FormKeyDown
  OnKeyPress = FormKeyPress
  OnResize = FormResize
  object Panel1: TPanel
    Align = alBottom
    Height = 43
    BevelOuter = bvNone
    TabOrder = 2
    object btnOk: TButton
      Left = 318
      Top = 9
      Width = 75
      Height = 25
      Caption = '确定'
      TabOrder = 0
    end
    object btnCancel: TButton
      Left = 406
      Top = 9
      Width = 75
      Height = 25
      Caption = '取消'
      Cancel = True
      ModalResult = 2
      TabOrder = 1
    end
  end
  object pnlCondition: TPanel
    Align = alLeft
    Width = 151
    BevelOuter = bvNone
    TabOrder = 0
    object lblCondition: TLabel
      Align = alTop
      Height = 17
      Caption = ' 条件方案'
      Layout = tlCenter
    end
    object ToolBar1: TToolBar
      Align = alTop
      Top = 17
      Height = 24
      ButtonWidth = 46
      ButtonHeight = 22
      Flat = True
      Images = ImageList1
      ShowCaptions = True
      List = True
      object btnInsert: TToolButton
        Left = 0
        Top = 0
        Width = 46
        Height = 22
        Caption = '保存(&S)'
        ImageIndex = 0
      end
      object btnOpen: TToolButton
        Left = 46
        Top = 0
        Width = 46
        Height = 22
        Caption = '开启(&O)'
        ImageIndex = 1
      end
      object btnDelete: TToolButton
        Left = 92
        Top = 0
        Width = 46
        Height = 22
        Caption = '删除(&D)'
        ImageIndex = 2
      end
      object ToolButton1: TToolButton
        Left = 138
        Top = 0
        Width = 13
        Height = 22
        Style = tbsDropDown
        ImageIndex = 3
      end
    end
    object lstCondition: TListView
      Align = alClient
      Top = 41
      ReadOnly = True
      RowSelect = True
      ViewStyle = vsReport
      TabOrder = 1
    end
  end
  object Splitter1: TSplitter
    Left = 151
    Width = 3
    Align = alLeft
  end
  object pgOption: TExtPageControl
    Align = alClient
    Left = 154
    Hint = '请输入选项条件'
    TabOrder = 1
    OnChange = pgOptionChange
    OnChanging = pgOptionChanging
    object tsOption1: TTabSheet
      Caption = '基本选项'
    end
    object tsOption2: TTabSheet
      Caption = '系统选项'
      OnShow = tsOption2Show
      object lblToday: TDBLabel
        Left = 8
        Top = 12
        Caption = '制表日期'
        FocusControl = edPrintDate
      end
      object edPrintDate: TMaskEdit
        Left = 60
        Top = 8
        Width = 85
        Height = 21
        Hint = '[F2]日期快手'
        TabOrder = 0
      end
      object btnPrintDate: TF2Button
        Left = 146
        Top = 8
        Width = 21
        Height = 21
        Hint = '日期快手'
        GlyphIndex = 9
        F2Control = edPrintDate
      end
    end
  end
  object MainMidas: TSocketConnection
    ConnectTimeout = 5000
  end
  object ObjBroker: TSimpleObjectBroker
  end
  object ClientDataSet1: TClientDataSet
    ProviderName = 'pvdConSave'
    RemoteServer = MainMidas
    IndexName = 'Index1'
    IndexDefs = <
      item
        Name = 'Index1'
        Fields = 'NCONDITION;CREATOR;PROGRAMME'
      end>
  end
  object muOperation: TPopupMenu
  end
  object mnList: TPopupMenu
  end
  object ImageList1: TImageList
    Height = 18
    Width = 18
  end
  object ImageList2: TImageList
    Height = 24
    Width = 24
  end
end
