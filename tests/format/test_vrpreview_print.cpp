// Printing and sending from the preview window over real report runs (the
// layout window fixture: demo vouchers on SQLite and PostgreSQL).

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <map>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Menus.h"
#include "tests/format/layout_window_fixture.h"
#include "tests/outside/outside_fixture.h"

namespace {

class PreviewPrintTest : public LayoutWindowTest {};

// Printing from the preview makes the pages again and counts each voucher
// once the job is delivered, as direct printing does; a printer dialog that
// is cancelled prints and counts nothing.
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

// The fax menu lists the fax program's servers, and a server's item sends
// the registered pages through that server.
TEST_P(PreviewPrintTest, FaxMenuListsTheServersAndSendsThroughTheOneChosen) {
  namespace fs = std::filesystem;
  const std::string Root = Folder.Path() + "/send/", Client = Root + "client/";
  fs::create_directories(Client + "C_KWBIN");
  fs::create_directories(Root + "tmp");
  fs::create_symlink(kwtest::OutsideBuildDir("Pictavo") + "libPictavo.so", Client + "C_KWBIN/libPictavo.so");
  kwtest::WriteAll(Root + "registry.ini", "[HKEY_CLASSES_ROOT\\TELRIX.APP\\InprocServer32]\nLibrary=" +
                                              kwtest::OutsideBuildDir("Telrix") + "libTelrix.so\n");
  kwtest::WriteAll(Root + "fax.ini", "[Fax Servers]\n" + GB("本地传真") +
                                         "=127.0.0.1\nOffice=fax.example.com\n[Fax]\nSpool=" + Root + "spool\n");
  std::list<kwtest::ScopedEnv> Env;
  Env.emplace_back("KWE_REGISTRY", Root + "registry.ini");
  Env.emplace_back("KWE_FAX_INI", Root + "fax.ini");
  Env.emplace_back("TMPDIR", Root + "tmp");
  // Every voucher goes to the number typed in the options.
  Options->Way = TVRSendWay{"", "", "TC033", "5551234"};
  Options->Prepare = [&](TfrmTestFmt& Format) {
    Format.ClientPath = Client;
    Format.SendModes = 2;
  };
  ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
    auto& Preview = dynamic_cast<TfrmVRPreview&>(Form);
    EXPECT_FALSE(Preview.btnEmail->Enabled());
    EXPECT_TRUE(Preview.btnFax->Enabled());
    TMenuItem* Servers = Preview.PopupMenuSendFax->Items();
    ASSERT_EQ(Servers->Count(), 2);
    EXPECT_EQ(Servers->Items(0)->Caption(), GB("本地传真") + "(127.0.0.1)");
    EXPECT_EQ(Servers->Items(1)->Caption(), "Office(fax.example.com)");
    Servers->Items(1)->Click();
    Form.Close();
  });
  TRunRecord Run = Options->Run(kwtest::ReportStatement(kWhere), true);
  ASSERT_EQ(Run.Result, 1);
  std::vector<std::string> Jobs;
  for (const auto& Entry : fs::directory_iterator(Root + "spool"))
    if (Entry.path().extension() == ".job") Jobs.push_back(kwtest::ReadAll(Entry.path().string()));
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_NE(Jobs[0].find("Server=fax.example.com"), std::string::npos) << Jobs[0];
  EXPECT_NE(Jobs[0].find("5551234"), std::string::npos) << Jobs[0];
  ui.VerifyAllAnswered();
}

INSTANTIATE_TEST_SUITE_P(Backends, PreviewPrintTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) { return std::string(kwtest::BackendName(Info.param)); });

}  // namespace
