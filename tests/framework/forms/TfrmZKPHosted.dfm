inherited frmZKPHosted: TfrmZKPHosted
  inherited MainMidas: TSocketConnection
    ServerName = 'Brannok.Class1'
    ConnectTimeout = 1500
  end
end
