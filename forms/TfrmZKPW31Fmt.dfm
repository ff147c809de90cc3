inherited frmZKPW31Fmt: TfrmZKPW31Fmt
  Caption = 'frmZKPW31Fmt'
  inherited QuickRep1: TQuickRep
    Width = 816
    Height = 1056
    Zoom = 100
    PageStyle = qpsFullPage
    inherited QRGroup: TQRGroup
      Width = 740
      Height = 196
      Expression = 'ClientDataSet1.TC001+ClientDataSet1.TC002'
      inherited lblPageNo: TQRLabel
        Left = -400
        Top = 4
        Enabled = False
      end
      inherited lblTotalPage: TQRLabel
        Left = -400
        Top = 20
        Enabled = False
      end
      inherited lblCompany: TQRLabel
        Left = 170
        Top = 4
        Width = 400
      end
      inherited lblVoucherName: TQRLabel
        Left = 270
        Top = 34
        Width = 200
      end
      inherited lblCreateDate1: TQRLabel
        Left = 560
        Top = 60
      end
      inherited lblPrintDate1: TQRLabel
        Left = -400
        Top = 36
        Enabled = False
      end
      inherited lblPrintTime1: TQRLabel
        Left = -400
        Top = 52
        Enabled = False
      end
      object lblPageCnt: TQRLabel
        Left = 680
        Top = 60
        Width = 48
        Height = 14
        Hint = '单据页数'
        Caption = '单据页数'
      end
      object txtTC001: TKWQRDBText
        Left = 8
        Top = 84
        Width = 40
        Height = 14
        Hint = '单别'
        DataSet = ClientDataSet1
        DataField = 'TC001'
        OnTextKindChange = BindOnPrint
      end
      object txtCMSMQ002: TKWQRDBText
        Left = 56
        Top = 84
        Width = 120
        Height = 14
        Hint = '单据名称'
        DataSet = ClientDataSet1
        DataField = 'CMSMQ002'
        OnTextKindChange = BindOnPrint
      end
      object txtTC002: TKWQRDBText
        Left = 184
        Top = 84
        Width = 100
        Height = 14
        Hint = '单号'
        DataSet = ClientDataSet1
        DataField = 'TC002'
        OnTextKindChange = BindOnPrint
      end
      object txtTC027: TKWQRDBText
        Left = 300
        Top = 84
        Width = 80
        Height = 14
        Hint = '单据日期'
        DataSet = ClientDataSet1
        DataField = 'TC027'
        OnTextKindChange = BindOnPrint
        OnPrint = txtTC027Print
      end
      object txtTC015: TKWQRDBText
        Left = 400
        Top = 84
        Width = 16
        Height = 14
        Hint = '审核码'
        DataSet = ClientDataSet1
        DataField = 'TC015'
        OnTextKindChange = BindOnPrint
      end
      object txtTC023: TKWQRDBText
        Left = 440
        Top = 84
        Width = 40
        Height = 14
        Hint = '凭证单别'
        DataSet = ClientDataSet1
        DataField = 'TC023'
        OnTextKindChange = BindOnPrint
      end
      object txtTC024: TKWQRDBText
        Left = 488
        Top = 84
        Width = 100
        Height = 14
        Hint = '凭证单号'
        DataSet = ClientDataSet1
        DataField = 'TC024'
        OnTextKindChange = BindOnPrint
      end
      object txtTC004: TKWQRDBText
        Left = 8
        Top = 108
        Width = 100
        Height = 14
        Hint = '资产编号'
        DataSet = ClientDataSet1
        DataField = 'TC004'
        OnTextKindChange = BindOnPrint
      end
      object txtMB002: TKWQRDBText
        Left = 116
        Top = 108
        Width = 180
        Height = 14
        Hint = '资产名称'
        DataSet = ClientDataSet1
        DataField = 'MB002'
        OnTextKindChange = BindOnPrint
      end
      object txtMB003: TKWQRDBText
        Left = 304
        Top = 108
        Width = 300
        Height = 14
        Hint = '资产规格'
        DataSet = ClientDataSet1
        DataField = 'MB003'
        OnTextKindChange = BindOnPrint
      end
      object txtTC013: TKWQRDBText
        Left = 8
        Top = 132
        Width = 500
        Height = 14
        Hint = '备注'
        DataSet = ClientDataSet1
        DataField = 'TC013'
        OnTextKindChange = BindOnPrint
      end
      object txtTC009: TKWQRDBText
        Left = 520
        Top = 132
        Width = 50
        Height = 14
        Hint = '未摊月数'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC009'
        OnTextKindChange = BindOnPrint
      end
      object txtTC037: TKWQRDBText
        Left = 578
        Top = 132
        Width = 60
        Height = 14
        Hint = '工作量'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC037'
        OnTextKindChange = BindOnPrint
      end
      object txtTC010: TKWQRDBText
        Left = 646
        Top = 132
        Width = 90
        Height = 14
        Hint = '净残值'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC010'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTC006: TKWQRDBText
        Left = 8
        Top = 160
        Width = 130
        Height = 14
        Hint = '取得成本'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC006'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTCK10: TKWQRDBText
        Left = 154
        Top = 160
        Width = 130
        Height = 14
        Hint = '改良后成本'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TCK10'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTC008: TKWQRDBText
        Left = 300
        Top = 160
        Width = 130
        Height = 14
        Hint = '累积折旧'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC008'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTCK11: TKWQRDBText
        Left = 446
        Top = 160
        Width = 130
        Height = 14
        Hint = '减值准备'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TCK11'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTC004C: TKWQRDBText
        Left = 592
        Top = 160
        Width = 140
        Height = 14
        Hint = '固定资产净值'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC004C'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTC003: TKWQRDBText
        Left = -400
        Top = 0
        Width = 100
        Height = 12
        Hint = '日期'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC003'
        OnTextKindChange = BindOnPrint
        OnPrint = txtTC003Print
      end
      object txtTC032: TKWQRDBText
        Left = -400
        Top = 12
        Width = 100
        Height = 12
        Hint = '签核状态码'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC032'
        Items.Strings = (
          '0=待处理'
          'S=传送中'
          '1=签核中'
          '2=退件'
          '3=已核准'
          '4=撤销审核中'
          '5=作废中'
          '6=取消作废中'
          'N=不运行电子签核')
        OnTextKindChange = BindOnPrint
      end
      object txtTC016: TKWQRDBText
        Left = -400
        Top = 24
        Width = 100
        Height = 12
        Hint = '打印次数'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC016'
        OnTextKindChange = BindOnPrint
      end
      object txtTC028: TKWQRDBText
        Left = -400
        Top = 36
        Width = 100
        Height = 12
        Hint = '审核者'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC028'
        OnTextKindChange = BindOnPrint
      end
      object txtTC031: TKWQRDBText
        Left = -400
        Top = 48
        Width = 100
        Height = 12
        Hint = '生成分录'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC031'
        OnTextKindChange = BindOnPrint
      end
      object txtMF002C1: TKWQRDBText
        Left = -400
        Top = 60
        Width = 100
        Height = 12
        Hint = '用户名称'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'MF002C1'
        OnTextKindChange = BindOnPrint
      end
      object txtMF002C2: TKWQRDBText
        Left = -400
        Top = 72
        Width = 100
        Height = 12
        Hint = '用户名称'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'MF002C2'
        OnTextKindChange = BindOnPrint
      end
      object txtCREATOR: TKWQRDBText
        Left = -400
        Top = 84
        Width = 100
        Height = 12
        Hint = '录入者'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'CREATOR'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF01D: TKWQRDBText
        Left = -400
        Top = 96
        Width = 100
        Height = 12
        Hint = '用户自定义字段1'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF01D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF02D: TKWQRDBText
        Left = -400
        Top = 108
        Width = 100
        Height = 12
        Hint = '用户自定义字段2'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF02D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF03D: TKWQRDBText
        Left = -400
        Top = 120
        Width = 100
        Height = 12
        Hint = '用户自定义字段3'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF03D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF04D: TKWQRDBText
        Left = -400
        Top = 132
        Width = 100
        Height = 12
        Hint = '用户自定义字段4'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF04D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF05D: TKWQRDBText
        Left = -400
        Top = 144
        Width = 100
        Height = 12
        Hint = '用户自定义字段5'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF05D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF06D: TKWQRDBText
        Left = -400
        Top = 156
        Width = 100
        Height = 12
        Hint = '用户自定义字段6'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF06D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF51D: TKWQRDBText
        Left = -400
        Top = 168
        Width = 100
        Height = 12
        Hint = '用户自定义字段7'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF51D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF52D: TKWQRDBText
        Left = -400
        Top = 180
        Width = 100
        Height = 12
        Hint = '用户自定义字段8'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF52D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF53D: TKWQRDBText
        Left = -290
        Top = 0
        Width = 100
        Height = 12
        Hint = '用户自定义字段9'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF53D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF54D: TKWQRDBText
        Left = -290
        Top = 12
        Width = 100
        Height = 12
        Hint = '用户自定义字段10'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF54D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF55D: TKWQRDBText
        Left = -290
        Top = 24
        Width = 100
        Height = 12
        Hint = '用户自定义字段11'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF55D'
        OnTextKindChange = BindOnPrint
      end
      object txtUDF56D: TKWQRDBText
        Left = -290
        Top = 36
        Width = 100
        Height = 12
        Hint = '用户自定义字段12'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'UDF56D'
        OnTextKindChange = BindOnPrint
      end
      object txtTC019: TKWQRDBText
        Left = -290
        Top = 48
        Width = 100
        Height = 12
        Hint = '币种'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC019'
        OnTextKindChange = BindOnPrint
      end
      object txtTC020: TKWQRDBText
        Left = -290
        Top = 60
        Width = 100
        Height = 12
        Hint = '汇率'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC020'
        Mask = '#,##0.0000'
        OnTextKindChange = BindOnPrint
      end
      object txtTC047: TKWQRDBText
        Left = -290
        Top = 72
        Width = 100
        Height = 12
        Hint = '税种'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC047'
        Items.Strings = (
          '1=应税内含'
          '2=应税外加'
          '3=零税率'
          '4=免税'
          '9=不计税')
        OnTextKindChange = BindOnPrint
      end
      object txtTC048: TKWQRDBText
        Left = -290
        Top = 84
        Width = 100
        Height = 12
        Hint = '税率'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC048'
        Mask = '0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTC050: TKWQRDBText
        Left = -290
        Top = 96
        Width = 100
        Height = 12
        Hint = '原币税额'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC050'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTC054: TKWQRDBText
        Left = -290
        Top = 108
        Width = 100
        Height = 12
        Hint = '原币改良成本'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC054'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTC052: TKWQRDBText
        Left = -290
        Top = 120
        Width = 100
        Height = 12
        Hint = '本币税额'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC052'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTC053: TKWQRDBText
        Left = -290
        Top = 132
        Width = 100
        Height = 12
        Hint = '本币改良成本'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC053'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
    end
    inherited QRDetailBand: TQRBand
      Width = 740
      Height = 18
      inherited lblSeq: TQRLabel
        Left = -400
        Top = 2
        Enabled = False
      end
      object txtTDK01: TKWQRDBText
        Left = 4
        Top = 2
        Width = 32
        Height = 14
        Hint = '序号'
        DataSet = ClientDataSet1
        DataField = 'TDK01'
        OnTextKindChange = BindOnPrint
      end
      object txtTDK0203: TQRExpr
        Left = 40
        Top = 2
        Width = 130
        Height = 14
        Hint = '来源单号'
        Expression = 'ClientDataSet1.TDK02+''-''+ClientDataSet1.TDK03'
      end
      object txtTDK04: TKWQRDBText
        Left = 174
        Top = 2
        Width = 72
        Height = 14
        Hint = '单据日期'
        DataSet = ClientDataSet1
        DataField = 'TDK04'
        OnTextKindChange = BindOnPrint
        OnPrint = txtTDK04Print
      end
      object txtTDK06: TKWQRDBText
        Left = 250
        Top = 2
        Width = 80
        Height = 14
        Hint = '原币税前金额'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TDK06'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTDK09: TKWQRDBText
        Left = 332
        Top = 2
        Width = 80
        Height = 14
        Hint = '本币税前金额'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TDK09'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTDK07: TKWQRDBText
        Left = 414
        Top = 2
        Width = 80
        Height = 14
        Hint = '原币税额'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TDK07'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTDK10: TKWQRDBText
        Left = 496
        Top = 2
        Width = 80
        Height = 14
        Hint = '本币税额'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TDK10'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTDK05: TKWQRDBText
        Left = 578
        Top = 2
        Width = 80
        Height = 14
        Hint = '原币改良成本'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TDK05'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
      object txtTDK08: TKWQRDBText
        Left = 660
        Top = 2
        Width = 80
        Height = 14
        Hint = '本币改良成本'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TDK08'
        Mask = '#,##0.00'
        OnTextKindChange = BindOnPrint
      end
    end
    inherited QRGroupFooter: TQRBand
      Width = 740
      Height = 522
      inherited lblNoData: TQRLabel
        Left = 340
      end
    end
    inherited GroupFooterChildBand: TQRChildBand
      Width = 740
      Height = 150
      object txtTC049: TKWQRDBText
        Left = 250
        Top = 4
        Width = 80
        Height = 14
        Hint = '原币税前金额'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC049'
        Mask = '#,##0.00'
        TextKind = 4
        OnTextKindChange = BindOnPrint
      end
      object txtTC007A: TKWQRDBText
        Left = 332
        Top = 4
        Width = 80
        Height = 14
        Hint = '本币税前金额'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC007'
        Mask = '#,##0.00'
        TextKind = 4
        OnTextKindChange = BindOnPrint
      end
      object txtTC050A: TKWQRDBText
        Left = 414
        Top = 4
        Width = 80
        Height = 14
        Hint = '原币税额'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC050'
        Mask = '#,##0.00'
        TextKind = 4
        OnTextKindChange = BindOnPrint
      end
      object txtTC052A: TKWQRDBText
        Left = 496
        Top = 4
        Width = 80
        Height = 14
        Hint = '本币税额'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC052'
        Mask = '#,##0.00'
        TextKind = 4
        OnTextKindChange = BindOnPrint
      end
      object txtTC054A: TKWQRDBText
        Left = 578
        Top = 4
        Width = 80
        Height = 14
        Hint = '原币改良成本'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC054'
        Mask = '#,##0.00'
        TextKind = 4
        OnTextKindChange = BindOnPrint
      end
      object txtTC053A: TKWQRDBText
        Left = 660
        Top = 4
        Width = 80
        Height = 14
        Hint = '本币改良成本'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TC053'
        Mask = '#,##0.00'
        TextKind = 4
        OnTextKindChange = BindOnPrint
      end
      object txtTCK02: TKWQRDBText
        Left = 578
        Top = 22
        Width = 162
        Height = 14
        Hint = '在建工程合计'
        AutoSize = False
        Alignment = taRightJustify
        DataSet = ClientDataSet1
        DataField = 'TCK02'
        Mask = '#,##0.00'
        TextKind = 4
        OnTextKindChange = BindOnPrint
      end
      inherited lblNote1: TQRLabel
        Top = 40
      end
      inherited lblNote2: TQRLabel
        Top = 54
      end
      inherited lblNote3: TQRLabel
        Top = 68
      end
      inherited lblNextPage: TQRLabel
        Left = 676
        Top = 40
      end
      inherited lblSignIn1: TQRLabel
        Top = 88
      end
      inherited lblSignIn2: TQRLabel
        Top = 102
      end
      inherited lblSignIn3: TQRLabel
        Top = 116
      end
      inherited lblCreateDate2: TQRLabel
        Left = -400
        Top = 4
        Enabled = False
      end
      inherited lblPrintDate2: TQRLabel
        Left = 600
        Top = 134
      end
      inherited lblPrintTime2: TQRLabel
        Left = 680
        Top = 134
      end
      object txtCREATORA: TKWQRDBText
        Left = -400
        Top = 20
        Width = 100
        Height = 12
        Hint = '录入者'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'CREATOR'
        OnTextKindChange = BindOnPrint
      end
      object txtMF002C1A: TKWQRDBText
        Left = -400
        Top = 32
        Width = 100
        Height = 12
        Hint = '用户名称'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'MF002C1'
        OnTextKindChange = BindOnPrint
      end
      object txtMF002C2A: TKWQRDBText
        Left = -400
        Top = 44
        Width = 100
        Height = 12
        Hint = '用户名称'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'MF002C2'
        OnTextKindChange = BindOnPrint
      end
      object txtTC028A: TKWQRDBText
        Left = -400
        Top = 56
        Width = 100
        Height = 12
        Hint = '审核者'
        Enabled = False
        DataSet = ClientDataSet1
        DataField = 'TC028'
        OnTextKindChange = BindOnPrint
      end
    end
  end
end
