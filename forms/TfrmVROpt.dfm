inherited frmVROpt: TfrmVROpt
  Width = 706
  Height = 426
  Caption = 'frmVROpt'
  inherited Panel1: TPanel
    inherited btnOk: TButton
      Hint = '打印'
    end
    inherited btnPreview: TButton
      Hint = '预览'
    end
    inherited btnDesign: TButton
      Hint = '设计凭证'
    end
    inherited btnPrintSetup: TButton
      Hint = '设置打印机'
    end
  end
  inherited pgOption: TExtPageControl
    inherited tsOption2: TTabSheet
      inherited cboFormStyleName: TComboBox
        Width = 105
      end
      inherited cboDateType: TComboBox
        Width = 95
      end
      object grpNote: TGroupBox
        Left = 4
        Top = 36
        Width = 262
        Height = 148
        Caption = '页脚'
        TabOrder = 3
        object lblNoteID: TLabel
          Left = 8
          Top = 22
          Caption = '编号'
        end
        object edtNoteID: TEdit
          Left = 52
          Top = 18
          Width = 64
          Height = 21
          Hint = '[F2]页脚信息查询'
          MaxLength = 6
          TabOrder = 0
          OnEnter = edtNoteIDEnter
          OnExit = edtNoteIDExit
        end
        object btnNote: TF2Button
          Left = 118
          Top = 18
          Width = 21
          Height = 21
          Hint = '页脚信息查询'
          GlyphIndex = 81
          F2Control = edtNoteID
        end
        object lblNote1: TLabel
          Left = 8
          Top = 50
          Caption = '页脚一'
        end
        object edtNote1: TEdit
          Left = 52
          Top = 46
          Width = 200
          Height = 21
          TabOrder = 1
        end
        object lblNote2: TLabel
          Left = 8
          Top = 76
          Caption = '页脚二'
        end
        object edtNote2: TEdit
          Left = 52
          Top = 72
          Width = 200
          Height = 21
          TabOrder = 2
        end
        object lblNote3: TLabel
          Left = 8
          Top = 102
          Caption = '页脚三'
        end
        object edtNote3: TEdit
          Left = 52
          Top = 98
          Width = 200
          Height = 21
          TabOrder = 3
        end
        object chkNoteEPPrint: TBitCheckBox
          Left = 8
          Top = 124
          Width = 140
          Height = 17
          Caption = '每页打印页脚'
          TabOrder = 4
        end
      end
      object grpSignIn: TGroupBox
        Left = 272
        Top = 36
        Width = 262
        Height = 148
        Caption = '签核'
        TabOrder = 4
        object lblSignInID: TLabel
          Left = 8
          Top = 22
          Caption = '编号'
        end
        object edtSignInID: TEdit
          Left = 52
          Top = 18
          Width = 64
          Height = 21
          Hint = '[F2]签核信息查询'
          MaxLength = 6
          TabOrder = 0
          OnEnter = edtSignInIDEnter
          OnExit = edtSignInIDExit
        end
        object btnSignIn: TF2Button
          Left = 118
          Top = 18
          Width = 21
          Height = 21
          Hint = '签核信息查询'
          GlyphIndex = 81
          F2Control = edtSignInID
        end
        object lblSignIn1: TLabel
          Left = 8
          Top = 50
          Caption = '签核一'
        end
        object edtSignIn1: TEdit
          Left = 52
          Top = 46
          Width = 200
          Height = 21
          TabOrder = 1
        end
        object lblSignIn2: TLabel
          Left = 8
          Top = 76
          Caption = '签核二'
        end
        object edtSignIn2: TEdit
          Left = 52
          Top = 72
          Width = 200
          Height = 21
          TabOrder = 2
        end
        object lblSignIn3: TLabel
          Left = 8
          Top = 102
          Caption = '签核三'
        end
        object edtSignIn3: TEdit
          Left = 52
          Top = 98
          Width = 200
          Height = 21
          TabOrder = 3
        end
        object chkSignInEPPrint: TBitCheckBox
          Left = 8
          Top = 124
          Width = 140
          Height = 17
          Caption = '每页打印签核'
          TabOrder = 4
        end
      end
      object chkTotalPrint: TBitCheckBox
        Left = 8
        Top = 190
        Width = 140
        Height = 17
        Caption = '每页打印合计'
        TabOrder = 5
      end
    end
  end
end
