#pragma once
// A small report for the preview window's tests: a layout window whose data
// set holds numbered rows in memory and whose one detail band is tall enough
// that two rows fill a Letter page, so the rows decide the pages. Its client
// folder is a temporary folder of the test's own.

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/qr/QRCtrls.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/FormClass.h"
#include "src/format/VRBaseFmtF.h"

namespace kw_test {

class TPreviewReport {
 public:
  // Rows make ceil(Rows / 2) sheets in the plain page style.
  TPreviewReport(const AnsiString& ClientFolder, int Rows) : Layout(CreateForm<TfrmVRBaseFmt>(nullptr)) {
    Layout->ClientPath = IncludeTrailingPathDelimiter(ClientFolder);
    Layout->ProgramCode = "ZKPW31";
    Layout->UserCode = "DS";
    TClientDataSet* Data = Layout->ClientDataSet1;
    Data->FieldDefs().Add("TC002", ftString, 11);
    Data->CreateDataSet();
    for (int i = 1; i <= Rows; ++i) Data->AppendRecord({Variant("V" + IntToStr(i))});
    Data->First();
    auto* Band = new TQRBand(Layout.get());
    Band->SetName("Detail");
    Band->SetParent(Layout->QuickRep1);
    Band->SetBandType(rbDetail);
    Band->SetBounds(0, 20, 700, 350);
    auto* Text = new TQRDBText(Layout.get());
    Text->SetName("txtTC002");
    Text->SetParent(Band);
    Text->SetBounds(8, 8, 200, 17);
    Text->SetDataSet(Data);
    Text->SetDataField("TC002");
  }

  TQuickRep& Report() const { return *Layout->QuickRep1; }

  std::unique_ptr<TfrmVRBaseFmt> Layout;
};

}  // namespace kw_test
