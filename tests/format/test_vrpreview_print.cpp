// Printing from the preview window over real report runs (the layout window
// fixture: demo vouchers on SQLite and PostgreSQL): the pages are made again
// and each voucher counts as printed once the job is delivered, as in direct
// printing; a printer dialog that is cancelled prints and counts nothing.

#include <gtest/gtest.h>

#include <map>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/format/layout_window_fixture.h"

namespace {

class PreviewPrintTest : public LayoutWindowTest {};

TEST_P(PreviewPrintTest, PrintFromThePreviewCountsEachVoucherOnce) {
  const std::map<AnsiString, int> Before = PrintCounts();
  const std::map<AnsiString, int> Selected = PrintCounts("WHERE TC001 = 'A1'");
  ASSERT_LT(Selected.size(), Before.size());
  int Shown = 0;
  ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
    auto& Preview = dynamic_cast<TfrmVRPreview&>(Form);
    Shown = Preview.QRPreview->PageCount();
    Preview.btnPrint->Click();  // the printer dialog is cancelled
    EXPECT_TRUE(PrintedFiles().empty());
    EXPECT_EQ(PrintCounts(), Before);
    Preview.btnPrint->Click();
    EXPECT_EQ(PrintedFiles().size(), 1u);
    // The preview goes on showing the pages.
    EXPECT_EQ(Preview.QRPreview->PageCount(), Shown);
    EXPECT_EQ(Preview.edtPageNo->Text(), "1");
    Form.Close();
  });
  ui.ExpectPrinterSetup().Cancel();
  ui.ExpectPrinterSetup().Accept();
  TRunRecord Run = Options->Run(kwtest::ReportStatement(kWhere), true);
  ASSERT_EQ(Run.Result, 1);
  EXPECT_GT(Shown, 1);
  EXPECT_EQ(Run.Passes, 2);
  const std::map<AnsiString, int> After = PrintCounts();
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + (Selected.count(Voucher) ? 1 : 0)) << Voucher;
  ui.VerifyAllAnswered();
}

INSTANTIATE_TEST_SUITE_P(Backends, PreviewPrintTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) { return std::string(kwtest::BackendName(Info.param)); });

}  // namespace
