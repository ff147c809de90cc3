inherited frmZKPTest: TfrmZKPTest
  inherited pgOption: TExtPageControl
    inherited tsOption1: TTabSheet
      object edtTC001: TEdit
        Left = 8
        Top = 8
        Width = 100
        Height = 21
        TabOrder = 0
      end
      object memNote: TMemo
        Left = 8
        Top = 36
        Width = 200
        Height = 60
        TabOrder = 1
      end
      object edtTC002: TEdit
        Left = 8
        Top = 104
        Width = 100
        Height = 21
        TabOrder = 2
      end
      object grdLines: TStringGrid
        Left = 8
        Top = 132
        Width = 200
        Height = 60
        ColCount = 3
        RowCount = 2
        FixedCols = 1
        FixedRows = 1
        TabOrder = 3
      end
    end
  end
  inherited Panel1: TPanel
    inherited btnOk: TButton
      OnClick = btnOkClick
    end
  end
  inherited MainMidas: TSocketConnection
    ServerName = 'Brannok.Class1'
  end
end
