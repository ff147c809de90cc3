inherited frmVRFormat: TfrmVRFormat
  Caption = 'frmVRFormat'
  inherited QuickRep1: TQuickRep
    Functions.Strings = (
      'PAGENUMBER=0'
      'COLUMNNUMBER=0'
      'REPORTTITLE='''''
      'QRSTRINGSBAND1=''''')
    PageStyle = qpsHalfPage
    PageStartBand = QRGroup
    PageDetailBand = QRDetailBand
    PageAttachBand = QRGroupFooter
    PageEndBand = GroupFooterChildBand
    object QRGroup: TQRGroup
      Tag = 1
      Left = 0
      Top = 38
      Width = 653
      Height = 90
      Hint = '单头'
      BeforePrint = QRGroupBeforePrint
      FooterBand = QRGroupFooter
      object lblPageNo: TQRLabel
        Left = 560
        Top = 70
        Width = 48
        Height = 12
        Hint = '单据页数'
        Caption = '单据页数'
      end
      object lblTotalPage: TQRLabel
        Left = 604
        Top = 70
        Width = 60
        Height = 12
        Hint = '单据总页数'
        Caption = '单据总页数'
      end
      object lblCompany: TQRLabel
        Left = 226
        Top = 2
        Width = 200
        Height = 24
        Hint = '公司名称'
        Alignment = taCenter
        Caption = '公司名称'
        Font.Height = -24
        Font.Name = '宋体'
        Font.Style = [fsBold]
      end
      object lblVoucherName: TQRLabel
        Left = 276
        Top = 34
        Width = 100
        Height = 16
        Hint = '单据名称'
        Alignment = taCenter
        Caption = '单据名称'
        Font.Height = -16
        Font.Name = '宋体'
      end
      object lblCreateDate1: TQRLabel
        Left = 8
        Top = 70
        Width = 48
        Height = 12
        Hint = '制表日期'
        Caption = '制表日期'
        OnPrint = lblCreateDate1Print
      end
      object lblPrintDate1: TQRLabel
        Left = -200
        Top = 70
        Width = 48
        Height = 12
        Hint = '打印日期'
        Enabled = False
        Caption = '打印日期'
      end
      object lblPrintTime1: TQRLabel
        Left = -140
        Top = 70
        Width = 48
        Height = 12
        Hint = '打印时间'
        Enabled = False
        Caption = '打印时间'
      end
    end
    object QRDetailBand: TQRBand
      Tag = 2
      Left = 0
      Top = 128
      Width = 653
      Height = 16
      Hint = '单身'
      BandType = rbDetail
      BeforePrint = QRDetailBandBeforePrint
      AfterPrint = QRDetailBandAfterPrint
      object lblSeq: TQRLabel
        Left = 8
        Top = 2
        Width = 24
        Height = 12
        Hint = '项次'
        Caption = '项次'
      end
    end
    object QRGroupFooter: TQRBand
      Tag = 3
      Left = 0
      Top = 144
      Width = 653
      Height = 64
      Hint = '单尾'
      BandType = rbGroupFooter
      BeforePrint = QRGroupFooterBeforePrint
      HasChild = GroupFooterChildBand
      object lblNoData: TQRLabel
        Left = 290
        Top = 2
        Width = 60
        Height = 12
        Hint = '以下空白//'
        Caption = '以下空白//'
      end
    end
    object GroupFooterChildBand: TQRChildBand
      Tag = 4
      Left = 0
      Top = 208
      Width = 653
      Height = 104
      Hint = '页脚签核'
      ParentBand = QRGroupFooter
      object lblNote1: TQRLabel
        Left = 8
        Top = 4
        Width = 30
        Height = 12
        Hint = '备注1'
        Caption = '备注1'
      end
      object lblNote2: TQRLabel
        Left = 8
        Top = 18
        Width = 30
        Height = 12
        Hint = '备注2'
        Caption = '备注2'
      end
      object lblNote3: TQRLabel
        Left = 8
        Top = 32
        Width = 30
        Height = 12
        Hint = '备注3'
        Caption = '备注3'
      end
      object lblNextPage: TQRLabel
        Left = 560
        Top = 4
        Width = 54
        Height = 12
        Hint = '接下页...'
        Caption = '接下页...'
      end
      object lblSignIn1: TQRLabel
        Left = 8
        Top = 50
        Width = 42
        Height = 12
        Hint = '签核栏1'
        Caption = '签核栏1'
      end
      object lblSignIn2: TQRLabel
        Left = 8
        Top = 64
        Width = 42
        Height = 12
        Hint = '签核栏2'
        Caption = '签核栏2'
      end
      object lblSignIn3: TQRLabel
        Left = 8
        Top = 78
        Width = 42
        Height = 12
        Hint = '签核栏3'
        Caption = '签核栏3'
      end
      object lblCreateDate2: TQRLabel
        Left = 420
        Top = 90
        Width = 48
        Height = 12
        Hint = '制表日期'
        Caption = '制表日期'
      end
      object lblPrintDate2: TQRLabel
        Left = 500
        Top = 90
        Width = 48
        Height = 12
        Hint = '打印日期'
        Caption = '打印日期'
      end
      object lblPrintTime2: TQRLabel
        Left = 580
        Top = 90
        Width = 48
        Height = 12
        Hint = '打印时间'
        Caption = '打印时间'
      end
    end
  end
end
