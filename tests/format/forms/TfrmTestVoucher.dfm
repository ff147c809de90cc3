inherited frmTestVoucher: TfrmTestVoucher
  inherited QuickRep1: TQuickRep
    PageStyle = qpsFullPage
    inherited QRGroup: TQRGroup
      Expression = 'ClientDataSet1.TC001+ClientDataSet1.TC002'
      object lblPageCaption: TQRLabel
        Left = 526
        Top = 70
        Width = 30
        Height = 12
        Caption = '页次:'
      end
      object lblPageOf: TQRLabel
        Left = 590
        Top = 70
        Width = 8
        Height = 12
        Caption = '/'
      end
      object txtTC001: TKWQRDBText
        Left = 8
        Top = 54
        Width = 30
        Height = 12
        DataSet = ClientDataSet1
        DataField = 'TC001'
      end
      object txtTC002: TKWQRDBText
        Left = 40
        Top = 54
        Width = 80
        Height = 12
        DataSet = ClientDataSet1
        DataField = 'TC002'
      end
      object txtTC027: TKWQRDBText
        Left = 160
        Top = 54
        Width = 80
        Height = 12
        DataSet = ClientDataSet1
        DataField = 'TC027'
        TextKind = 1
        OnTextKindChange = BindOnPrint
      end
    end
    inherited QRDetailBand: TQRBand
      object txtTDK01: TKWQRDBText
        Left = 48
        Top = 2
        Width = 40
        Height = 12
        DataSet = ClientDataSet1
        DataField = 'TDK01'
      end
      object txtTDK09: TKWQRDBText
        Left = 400
        Top = 2
        Width = 100
        Height = 12
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TDK09'
        Mask = '#,##0.00'
      end
    end
    inherited GroupFooterChildBand: TQRChildBand
      object txtTC007: TKWQRDBText
        Left = 400
        Top = 18
        Width = 100
        Height = 12
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC007'
        Mask = '#,##0.00'
        TextKind = 4
        OnTextKindChange = BindOnPrint
      end
      object txtTC007Words: TKWQRDBText
        Left = 200
        Top = 32
        Width = 200
        Height = 12
        DataSet = ClientDataSet1
        DataField = 'TC007'
        TextKind = 3
        OnTextKindChange = BindOnPrint
      end
    end
  end
end
