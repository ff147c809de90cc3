inherited frmZKPW31: TfrmZKPW31
  Width = 644
  Height = 364
  Caption = 'frmZKPW31'
  inherited pgOption: TExtPageControl
    inherited tsOption1: TTabSheet
      object lblTC001: TLabel
        Left = 8
        Top = 12
        Caption = '选择单别'
      end
      object edtTC001: TEdit
        Left = 72
        Top = 8
        Width = 52
        Height = 21
        Hint = '[F2]单据性质信息'
        MaxLength = 4
        TabOrder = 0
        OnEnter = edtTC001Enter
        OnExit = edtTC001Exit
      end
      object btnTC001: TF2Button
        Left = 126
        Top = 8
        Width = 21
        Height = 21
        Hint = '单据性质信息'
        GlyphIndex = 8
        F2Control = edtTC001
      end
      object txtTC001: TLabel
        Left = 156
        Top = 12
      end
      object splTC002: TSelectPanel
        Left = 4
        Top = 34
        Width = 236
        Height = 112
        Caption = '选择单号'
        TabOrder = 1
        BeginWords.Strings = (
          '起'
          '起')
        CanOpenWin = True
        ChildHints.Strings = (
          '用户自定输入方式'
          '[F2]单号信息查询'
          '单号信息查询'
          '[F2]单号信息查询'
          '单号信息查询'
          '[F2]单号信息查询'
          '单号信息查询'
          '多选-删除一笔信息'
          '多选-删除己选信息')
        ColumnsAutoSize = True
        DateSign = '/'
        FinalWords.Strings = (
          '止'
          '止')
        GlyphIndex = 8
        HideSelection = False
        HintWord = '区间选择'
        OtherHeight = 57
        OtherWidth = 345
        ShowColumnHeader = False
        Style = sp_UserChoice
        UseDiscard = False
        UserChoice = False
        ValueType = vt_String
      end
      object splTC004: TSelectPanel
        Left = 244
        Top = 34
        Width = 232
        Height = 112
        Caption = '选择资产编号'
        TabOrder = 2
        BeginWords.Strings = (
          '起'
          '起')
        CanOpenWin = True
        ChildHints.Strings = (
          '用户自定输入方式'
          '[F2]资产信息查询'
          '资产信息查询'
          '[F2]资产信息查询'
          '资产信息查询'
          '[F2]资产信息查询'
          '资产信息查询'
          '多选-删除一笔信息'
          '多选-删除己选信息')
        ColumnsAutoSize = True
        DateSign = '/'
        Discard = '-'
        FinalWords.Strings = (
          '止'
          '止')
        GlyphIndex = 8
        HideSelection = False
        HintWord = '区间选择'
        OtherHeight = 64
        OtherWidth = 446
        ShowColumnHeader = False
        Style = sp_UserChoice
        UseDiscard = False
        UserChoice = True
        ValueType = vt_String
      end
      object splTC003: TSelectPanel
        Left = 4
        Top = 150
        Width = 236
        Height = 90
        Caption = '选择交易日期'
        TabOrder = 3
        BeginWords.Strings = (
          '起'
          '起')
        CanOpenWin = True
        ChildHints.Strings = (
          '用户自定输入方式'
          '[F2]日期快手'
          '日期快手'
          '[F2]日期快手'
          '日期快手'
          '多选-己选择的信息'
          '多选-信息开窗'
          '多选-删除一笔信息'
          '多选-删除己选信息')
        ColumnsAutoSize = True
        DateSign = '/'
        FinalWords.Strings = (
          '止'
          '止')
        GlyphIndex = 9
        HideSelection = False
        HintWord = '区间选择'
        OtherHeight = 57
        OtherWidth = 342
        ShowColumnHeader = False
        Style = sp_Range
        UseDiscard = False
        UserChoice = True
        UseVertical = True
        ValueType = vt_Date
      end
      object splTC027: TSelectPanel
        Left = 244
        Top = 150
        Width = 232
        Height = 90
        Caption = '选择单据日期'
        TabOrder = 4
        BeginWords.Strings = (
          '起'
          '起')
        CanOpenWin = True
        ChildHints.Strings = (
          '用户自定输入方式'
          '[F2]日期快手'
          '日期快手'
          '[F2]日期快手'
          '日期快手'
          '多选-己选择的信息'
          '多选-信息开窗'
          '多选-删除一笔信息'
          '多选-删除己选信息')
        ColumnsAutoSize = True
        DateSign = '/'
        FinalWords.Strings = (
          '止'
          '止')
        GlyphIndex = 9
        HideSelection = False
        HintWord = '区间选择'
        OtherHeight = 57
        OtherWidth = 345
        ShowColumnHeader = False
        Style = sp_Range
        UseDiscard = False
        UserChoice = True
        UseVertical = True
        ValueType = vt_Date
      end
    end
    object TabSheet1: TTabSheet
      Caption = '高级选项'
      PageIndex = 1
      object lblTC015: TLabel
        Left = 8
        Top = 12
        Caption = '选择审核状态'
      end
      object cboTC015: TComboBox
        Left = 100
        Top = 8
        Width = 120
        Height = 21
        Style = csDropDownList
        TabOrder = 0
        Items.Strings = (
          '已审核'
          '未审核'
          '作废'
          '全部')
      end
      object lblTC016: TLabel
        Left = 8
        Top = 40
        Caption = '选择打印状态'
      end
      object cboTC016: TComboBox
        Left = 100
        Top = 36
        Width = 120
        Height = 21
        Style = csDropDownList
        TabOrder = 1
        Items.Strings = (
          '已打印'
          '未打印'
          '全部')
      end
      object chkMoneyRight: TBitCheckBox
        Left = 8
        Top = 68
        Width = 140
        Height = 17
        Caption = '打印成本金额'
        TabOrder = 2
      end
    end
    inherited tsFEP: TTabSheet
      inherited cboSendWay: TComboBox
        Items.Strings = (
          'FAX To 自定义对象'
          'Email To 自定义对象')
      end
    end
  end
end
