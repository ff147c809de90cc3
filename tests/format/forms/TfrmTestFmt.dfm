inherited frmTestFmt: TfrmTestFmt
  inherited QuickRep1: TQuickRep
    object QRGroup: TQRGroup
      Top = 20
      Height = 40
      Expression = 'ClientDataSet1.TC001+ClientDataSet1.TC002'
      BeforePrint = QRGroupBeforePrint
      object txtTC001: TQRDBText
        Left = 8
        Top = 8
        DataSet = ClientDataSet1
        DataField = 'TC001'
      end
      object txtTC002: TQRDBText
        Left = 60
        Top = 8
        DataSet = ClientDataSet1
        DataField = 'TC002'
      end
      object txtCMSMQ002: TQRDBText
        Left = 160
        Top = 8
        DataSet = ClientDataSet1
        DataField = 'CMSMQ002'
      end
      object txtTC027: TQRDBText
        Left = 300
        Top = 8
        DataSet = ClientDataSet1
        DataField = 'TC027'
        OnPrint = txtTC027Print
      end
      object txtTC032: TQRDBText
        Left = 400
        Top = 8
        DataSet = ClientDataSet1
        DataField = 'TC032'
        Items.Strings = (
          '0=待处理'
          'N=不运行电子签核')
      end
    end
    object QRDetailBand: TQRBand
      Top = 60
      Height = 60
      BandType = rbDetail
      object txtTDK01: TQRDBText
        Left = 8
        Top = 4
        DataSet = ClientDataSet1
        DataField = 'TDK01'
      end
      object txtTDK09: TQRDBText
        Left = 300
        Top = 4
        DataSet = ClientDataSet1
        DataField = 'TDK09'
      end
    end
  end
end
