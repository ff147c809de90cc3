inherited frmGeneCondition: TfrmGeneCondition
  Width = 400
  Height = 268
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'frmGeneCondition'
  ActiveControl = edConName
  OnKeyPress = FormKeyPress
  object lblConName: TLabel
    Left = 12
    Top = 15
    Caption = '方案名'
  end
  object edConName: TEdit
    Left = 64
    Top = 11
    Width = 180
    Height = 21
    Color = 11534335
    MaxLength = 20
    TabOrder = 0
  end
  object grpDate: TGroupBox
    Left = 8
    Top = 42
    Width = 376
    Height = 172
    Caption = '日期字段'
    TabOrder = 1
    object cbodatecondition: TComboBox
      Left = 12
      Top = 22
      Width = 200
      Height = 21
      Style = csDropDownList
      TabOrder = 0
      OnChange = cbodateconditionChange
    end
    object pnlSingle: TPanel
      Left = 4
      Top = 52
      Width = 368
      Height = 112
      BevelOuter = bvNone
      TabOrder = 1
      object chkSingle: TCheckBox
        Left = 8
        Top = 2
        Width = 120
        Height = 17
        Caption = '变动日期'
        TabOrder = 0
        OnClick = RowControlChange
      end
      object lblSingleRun: TLabel
        Left = 24
        Top = 29
        Caption = '=预定运行日'
      end
      object spnSingleAmount: TKwSpinEdit
        Left = 104
        Top = 25
        Width = 46
        Height = 21
        MaxValue = 99
        MinValue = -99
        Value = 0
        TabOrder = 1
        OnChange = RowControlChange
      end
      object cboSingleUnit: TComboBox
        Left = 154
        Top = 25
        Width = 46
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '周'
          '月')
        TabOrder = 2
        OnChange = RowControlChange
      end
      object cboSingleMode: TComboBox
        Left = 204
        Top = 25
        Width = 84
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '加/减'
          '第一天'
          '最后一天')
        TabOrder = 3
        OnChange = RowControlChange
      end
      object spnSingleOffset: TKwSpinEdit
        Left = 292
        Top = 25
        Width = 52
        Height = 21
        MaxValue = 999
        MinValue = -999
        Value = 0
        TabOrder = 4
        OnChange = RowControlChange
      end
      object lblSingleDay: TLabel
        Left = 348
        Top = 29
        Caption = '天'
      end
    end
    object pnlRange: TPanel
      Left = 4
      Top = 52
      Width = 368
      Height = 112
      BevelOuter = bvNone
      TabOrder = 2
      Visible = False
      object chkBegin: TCheckBox
        Left = 8
        Top = 2
        Width = 120
        Height = 17
        Caption = '起始日期'
        TabOrder = 0
        OnClick = RowControlChange
      end
      object lblBeginRun: TLabel
        Left = 24
        Top = 29
        Caption = '=预定运行日'
      end
      object spnBeginAmount: TKwSpinEdit
        Left = 104
        Top = 25
        Width = 46
        Height = 21
        MaxValue = 99
        MinValue = -99
        Value = 0
        TabOrder = 1
        OnChange = RowControlChange
      end
      object cboBeginUnit: TComboBox
        Left = 154
        Top = 25
        Width = 46
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '周'
          '月')
        TabOrder = 2
        OnChange = RowControlChange
      end
      object cboBeginMode: TComboBox
        Left = 204
        Top = 25
        Width = 84
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '加/减'
          '第一天'
          '最后一天')
        TabOrder = 3
        OnChange = RowControlChange
      end
      object spnBeginOffset: TKwSpinEdit
        Left = 292
        Top = 25
        Width = 52
        Height = 21
        MaxValue = 999
        MinValue = -999
        Value = 0
        TabOrder = 4
        OnChange = RowControlChange
      end
      object lblBeginDay: TLabel
        Left = 348
        Top = 29
        Caption = '天'
      end
      object chkEnd: TCheckBox
        Left = 8
        Top = 54
        Width = 120
        Height = 17
        Caption = '截止日期'
        TabOrder = 5
        OnClick = RowControlChange
      end
      object lblEndRun: TLabel
        Left = 24
        Top = 81
        Caption = '=预定运行日'
      end
      object spnEndAmount: TKwSpinEdit
        Left = 104
        Top = 77
        Width = 46
        Height = 21
        MaxValue = 99
        MinValue = -99
        Value = 0
        TabOrder = 6
        OnChange = RowControlChange
      end
      object cboEndUnit: TComboBox
        Left = 154
        Top = 77
        Width = 46
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '周'
          '月')
        TabOrder = 7
        OnChange = RowControlChange
      end
      object cboEndMode: TComboBox
        Left = 204
        Top = 77
        Width = 84
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '加/减'
          '第一天'
          '最后一天')
        TabOrder = 8
        OnChange = RowControlChange
      end
      object spnEndOffset: TKwSpinEdit
        Left = 292
        Top = 77
        Width = 52
        Height = 21
        MaxValue = 999
        MinValue = -999
        Value = 0
        TabOrder = 9
        OnChange = RowControlChange
      end
      object lblEndDay: TLabel
        Left = 348
        Top = 81
        Caption = '天'
      end
    end
  end
  object btnOk: TButton
    Left = 214
    Top = 224
    Width = 75
    Height = 25
    Caption = '确定'
    Default = True
    TabOrder = 2
    OnClick = btnOkClick
  end
  object btnCancel: TButton
    Left = 304
    Top = 224
    Width = 75
    Height = 25
    Caption = '取消'
    Cancel = True
    ModalResult = 2
    TabOrder = 3
  end
end
