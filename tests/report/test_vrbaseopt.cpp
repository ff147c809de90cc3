// The report option window base over real report runs: a small report of
// the test suite (one condition, the voucher type, over the demo vouchers,
// printed through the two-band test layout) initialised by the host's
// parameters, connected to the in-process application server on SQLite and
// on PostgreSQL, driven by its buttons, by the controller's commands and by
// the scripted UI driver's answers.

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "appserver/SqlBackend.h"
#include "host/HostManager.h"
#include "platform/com/AutoServer.h"
#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "platform/designer/DreamDesigner.h"
#include "platform/qr/PrintBackend.h"
#include "platform/qr/QRPreview.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "src/boundary/DLLFunc.h"
#include "src/boundary/DLLVRCtrller.h"
#include "src/boundary/UserRun.h"
#include "src/controls/ExtPage.h"
#include "src/controls/F2Button.h"
#include "src/controls/KwRadioGroup.h"
#include "src/format/VRBaseFmtF.h"
#include "src/format/VRPreviewF.h"
#include "src/report/LibStrsSql.h"
#include "src/report/VRBaseOptF.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/appserver/report_statement.h"
#include "tests/report/report_window_fixture.h"
#include "tests/format/layout_fixture.h"

// ---- The test report --------------------------------------------------------------------

// One option of its own, the voucher type; the statement is the asset
// voucher report's with that condition. Its name matches the plug-in file's
// program code.
class TfrmZKPReport : public TfrmVRBaseOpt {
  KW_DECLARE_CLASS(TfrmZKPReport, TfrmVRBaseOpt)
 public:
  // Only the owner is passed on; the edit and the table settings are made in AfterConstruction,
  // once the base has built its pages.
  explicit TfrmZKPReport(TComponent* AOwner) : TfrmVRBaseOpt(AOwner) {}

  // The base runs first so that tsOption1 exists before the edit is parented to it. The control
  // name "edtTC001" is what ties the edit to the rest of the report: the option captions pair it
  // with column TC001, user-run settings address it by that name, and the rights test expects the
  // scheme list to be exactly "edtTC001.text;".
  void AfterConstruction() override {
    TfrmVRBaseOpt::AfterConstruction();
    SetName("frmZKPReport");
    edtTC001 = NewComponent<TEdit>(this);
    edtTC001->SetName("edtTC001");
    edtTC001->SetParent(tsOption1);
    // ASTTC is also the table the server session names in ServerGoneBeforeTheRun, and TC033 is the
    // column where the send status is kept.
    MainTable = "ASTTC";
    SendStatusColumn = "TC033";
  }
  // Adding one option on top of the base's reserved ones gives the counts the initialisation test
  // checks: ReservedCount 2 and OptionCount 3.
  void DeclareOptions() override {
    TfrmVRBaseOpt::DeclareOptions();
    AddOptionCount(1);
    // A fax number typed in the window, or the supplier's e-mail address.
    SendRoutes = "FAX,,;EMAIL,TC046,PURMA002";
    // Layout windows are made of this class, so layouts stored on the server under "TfrmTestFmt"
    // are the ones the list offers, and LayoutWindows counts its instances.
    SetFormatClass(&TfrmTestFmt::StaticClass());
  }
  // The base fills the reserved entries and can refuse; on a refusal nothing of this report's own
  // is added. Entry 1 pairs the column with the name of the control holding its value.
  bool GetOptionCaptions(Variant& Captions, int Index) override {
    if (!TfrmVRBaseOpt::GetOptionCaptions(Captions, Index)) return false;
    Captions[1] = VarArrayOf({"TC001", "edtTC001"});
    return true;
  }
  // The raw text goes in unquoted. Quoting is left to AddCondition, which is why a typed value
  // like "A1' OR '1'='1" only finds no rows in the failure test.
  bool GetOptionValues(Variant& Values, int Index) override {
    if (!TfrmVRBaseOpt::GetOptionValues(Values, Index)) return false;
    Values[1] = edtTC001->Text();
    return true;
  }
  // Every part is set again on each call, so a run never reuses parts from an earlier one.
  void BuildQuery(int Mode, const Variant& Options) override {
    TfrmVRBaseOpt::BuildQuery(Mode, Options);
    // BadStatement swaps in a column the table lacks. The fetch then fails on the server and the
    // window shows its read error, while the rest of the statement stays the same.
    SetSelectPart(BadStatement ? "SELECT NO_SUCH_COLUMN" : kwtest::kReportSelect);
    SetFromPart(kwtest::kReportFrom);
    SetJoinPart(kwtest::kReportJoin);
    AnsiString Where;
    const Variant Type = Options[1];
    // The same value is given for both bounds of the array. With "A1" typed, the tests expect
    // "(TC001='A1')" in the final statement.
    AddCondition(Where, "TC001", VarArrayOf({AnsiString(1, '\x04'), Type, Type}), ckText);
    SetWherePart(Where);
    SetOrderByPart(kwtest::kReportOrder);
  }
  // The base's result is replaced by the plain concatenation of the parts. Anything the base
  // contributes, such as the rights condition "and (TC015='Y')" the rights test finds in LastSql,
  // must therefore already sit in one of the parts.
  void AssembleQuery(AnsiString& Sql) override {
    TfrmVRBaseOpt::AssembleQuery(Sql);
    Sql = SelectPart + FromPart + JoinPart + WherePart + OrderByPart;
    // This keeps the exact text that was run, so tests can compare it with what a user run
    // reports.
    LastSql = Sql;
  }
  // This runs once the layout window has its data. Rows is the record count of that window's
  // dataset, which can exceed the number of vouchers, as the print test's lower bound allows.
  void AfterDataOpened(TfrmVRBaseFmt* Format) override {
    TfrmVRBaseOpt::AfterDataOpened(Format);
    Rows = Format->ClientDataSet1->RecordCount();
  }

  TEdit* edtTC001 = nullptr;
  // Set by a test before a run and cleared afterwards; only BuildQuery reads it.
  bool BadStatement = false;
  AnsiString LastSql;
  int Rows = 0;
};

KW_REGISTER_FORM(TfrmZKPReport)

namespace {

using kw_test::UITest;

// The window gets this path through SetModulePath, and the controller gets it through
// OverridePluginModulePath, so both see the same program code. The UserDef.ini key "ZKPW31_A1" in
// the host-request test starts with that code.
constexpr const char* kModulePath = "/opt/kwe/ZKPW31C.so";

// This is called in SetUp for its side effect of making the shared installation ready before any
// configuration is read.
const TDemoInstallation& Installation() { return kwtest::ReportInstallation(); }
Variant Params(const char* User) { return kwtest::HostParams(User); }

// Each test runs once per backend kind. Every run gets its own temporary folder, a demo company
// served from a fresh configuration, and two printers whose output goes to a folder the tests
// inspect.
class ReportWindowTest : public UITest, public ::testing::WithParamInterface<TBackendKind> {
 protected:
  void SetUp() override {
    // The UI driver must be set up before anything that can show a window or message.
    UITest::SetUp();
    Installation();
    Config = kwtest::ConfigFor(GetParam(), Folder);
    // The company must be served before Open, because Initialize connects to the server during
    // construction of the test window.
    kwtest::ServeDemoCompany(Config, 24);
    PrintFolder = Folder.Path() + "/print";
    TPrinterConfig Printers;
    // Only the second printer has a non-empty value; the printer setup test selects index 1 and
    // expects it to be kept.
    Printers.Printers = {{"PDF", ""}, {"Office", "office"}};
    // Printed output lands here, so a count of files in this folder tells whether a run reached
    // the printer.
    Printers.OutputFolder = PrintFolder;
    SetPrinterConfig(Printers);
  }
  void TearDown() override {
    // The option window is freed first, together with any design or layout window it owns, while
    // the UI driver still exists. The queued messages are then processed so that freeing ends
    // before the printer configuration is reset.
    Window.reset();
    Application->ProcessMessages();
    ResetPrinterConfig();
    UITest::TearDown();
  }

  // Each call builds a new window and frees the previous one, so a test can open the window as
  // several users in turn. The host object and module path must be set before Initialize reads the
  // host parameters.
  TfrmZKPReport* Open(const char* User = kDemoAdmin) {
    Window.reset(CreateForm<TfrmZKPReport>(nullptr));
    Window->HostObject = CreateOleObject(HostClassName);
    Window->SetModulePath(kModulePath);
    // EXPECT rather than ASSERT lets the window still be shown and returned; PendingTexts holds
    // what the initialisation wanted to tell the user.
    EXPECT_TRUE(Window->Initialize(Params(User))) << Window->PendingTexts;
    Window->Show();
    return Window.get();
  }

  // Voucher type/number -> print count (TC016), as the server has them.
  std::map<AnsiString, int> PrintCounts(const AnsiString& Where = "") {
    // The server is read through the window's connection, so this only works after Open. Where is
    // appended as written, for example "WHERE TC001 = 'A1'".
    return VoucherPrintCounts(Window->MainMidas, Where);
  }
  std::vector<std::filesystem::path> FilesIn(const std::string& Path) const {
    std::vector<std::filesystem::path> Files;
    // A folder that does not exist yet gives an empty list rather than an error, and only the
    // folder's own entries are listed, not those of subfolders.
    if (std::filesystem::exists(Path))
      for (const auto& Entry : std::filesystem::directory_iterator(Path)) Files.push_back(Entry.path());
    return Files;
  }
  static AnsiString Catalogue(const char* Type, const char* Number, std::vector<Variant> Args = {}) {
    // The result is the catalogue's message text with the arguments filled in, so message
    // expectations match the shown text exactly.
    return kwtest::CatalogueText(Type, Number, std::move(Args));
  }
  // A layout of the test layout class stored on the server for an option
  // state.
  void StoreLayout(const AnsiString& Name, const AnsiString& State) {
    // These two lines are the smallest layout text: an inherited form of the test layout class
    // with no contents.
    Variant Lines = VarArrayOf({Variant("inherited frmTestFmt: TfrmTestFmt"), Variant("end")});
    // The key has seven elements: company "01", user, an empty element, layout class, layout name,
    // another empty element, and the option state. The list only offers a layout whose state
    // matches the window's controls.
    Variant Key = VarArrayOf({"01", kDemoAdmin, "", "TfrmTestFmt", Name, "", State});
    // The server answers 1 when the insert succeeds; anything else stops the test here.
    ASSERT_EQ(OleCall(Window->ServerObject, "RunInsUpdSQL", {Variant(false), Lines, Key, Variant(1)}).AsInteger(), 1);
  }
  std::vector<AnsiString> LayoutItems() const {
    // The items are returned in combo order, so a comparison checks "<New>" first and then the
    // stored names in their order.
    std::vector<AnsiString> Items;
    for (int i = 0; i < Window->cboFormStyleName->Items()->Count(); ++i)
      Items.push_back(Window->cboFormStyleName->Items()->Strings(i));
    return Items;
  }
  static int LayoutWindows() {
    int Count = 0;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (dynamic_cast<TfrmVRBaseFmt*>(Screen->CustomForms(i))) ++Count;
    return Count;
  }

  kwtest::TTempFolder Folder;
  TDatabaseConfig Config;
  std::string PrintFolder;
  // Owned here and reset in TearDown or by Open; tests also reset it to check what closing the
  // window frees.
  std::unique_ptr<TfrmZKPReport> Window;
};

// ---- Printing and previewing ------------------------------------------------------------

TEST_P(ReportWindowTest, PrintCountsEachVoucherOnceAndPreviewNever) {
  // There must be more than one selected voucher, and fewer than all, so the count check can tell
  // counted vouchers from untouched ones.
  Open();
  const std::map<AnsiString, int> Before = PrintCounts();
  const std::map<AnsiString, int> Selected = PrintCounts("WHERE TC001 = 'A1'");
  ASSERT_GT(Selected.size(), 1u);
  ASSERT_LT(Selected.size(), Before.size());
  Window->edtTC001->SetText("A1");

  // The OK button prints directly. No layout window stays open afterwards, and exactly one PDF
  // appears in the print folder.
  Window->btnOk->Click();
  EXPECT_NE(Window->LastSql.find("(TC001='A1')"), AnsiString::npos) << Window->LastSql;
  EXPECT_GE(Window->Rows, static_cast<int>(Selected.size()));
  EXPECT_EQ(Window->FormatWindow, nullptr);
  EXPECT_EQ(LayoutWindows(), 0);
  const std::vector<std::filesystem::path> Printed = FilesIn(PrintFolder);
  ASSERT_EQ(Printed.size(), 1u);
  EXPECT_EQ(Printed[0].extension(), ".pdf");
  std::map<AnsiString, int> After = PrintCounts();
  // Each voucher of the chosen type gains exactly one print and every other voucher keeps its
  // count; a voucher missing from After makes at() throw.
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + (Selected.count(Voucher) ? 1 : 0)) << Voucher;

  int Shown = 0;
  // The preview is modal, so its page count is read inside the driver's callback, which then
  // closes the window so that the click returns.
  ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
    auto& Preview = dynamic_cast<TfrmVRPreview&>(Form);
    Shown = Preview.QRPreview->PageCount();
    Form.Close();
  });
  Window->btnPreview->Click();
  EXPECT_GT(Shown, 1);
  // A preview changes no counts and writes no file; the single file from the printed run is still
  // the only one.
  EXPECT_EQ(PrintCounts(), After);
  EXPECT_EQ(FilesIn(PrintFolder).size(), 1u);
  EXPECT_EQ(LayoutWindows(), 0);
  ui.VerifyAllAnswered();
}

// The user's rights reach the statement: the accounting group sees only
// audited vouchers (its row condition) whose status is not void (its table
// rights), and a direct print counts exactly those.
TEST_P(ReportWindowTest, RightsLimitTheRowsPrinted) {
  // U003 belongs to the accounting group; its row condition becomes the first element of
  // RightsData.
  Open("U003");  // of the accounting group
  EXPECT_EQ(VarToStr(Window->RightsData[0]), "TC015='Y'");
  const std::map<AnsiString, int> Before = PrintCounts();
  // A voucher type with audited and other vouchers.
  AnsiString Type;
  std::map<AnsiString, int> Visible;
  // The loop looks for a type where the user sees some vouchers but not all of them. Without such
  // a type, an unlimited run could not be told apart from one limited by rights.
  for (const char* Candidate : {"A1", "A2", "A3", "A4", "A5"}) {
    const AnsiString Where = AnsiString("WHERE TC001 = '") + Candidate + "'";
    Visible = PrintCounts(Where + " AND TC015 = 'Y' AND TC015 <> 'V'");
    if (!Visible.empty() && Visible.size() < PrintCounts(Where).size()) {
      Type = Candidate;
      break;
    }
  }
  ASSERT_FALSE(Type.empty());
  Window->edtTC001->SetText(Type);
  // false means print, not preview, and a print with rows returns true.
  EXPECT_TRUE(Window->RunReport(false));
  EXPECT_NE(Window->LastSql.find("and (TC015='Y')"), AnsiString::npos) << Window->LastSql;
  const std::map<AnsiString, int> After = PrintCounts();
  // Only the vouchers the user could see gain a print, even though the typed condition selects
  // more of them.
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + (Visible.count(Voucher) ? 1 : 0)) << Voucher;
}

// ---- A run as a person makes it --------------------------------------------------------

// Width and height of a PNG file and whether any pixel is dark (text was
// drawn); 0 x 0 when it does not decode.
struct TPngPicture {
  int Width = 0, Height = 0;
  bool Inked = false;
};
// The simplified libpng API is used with a one-byte-per-pixel grey format, so PNG_IMAGE_SIZE is
// width times height, and a stride of 0 asks for rows packed one after another. Width and Height
// are only set after the whole image decodes, so a file that fails at either step keeps 0 x 0.
TPngPicture DecodePng(const std::filesystem::path& File) {
  TPngPicture Result;
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, File.c_str())) return Result;
  Image.format = PNG_FORMAT_GRAY;
  std::vector<unsigned char> Pixels(PNG_IMAGE_SIZE(Image));
  if (!png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr)) return Result;
  Result.Width = static_cast<int>(Image.width);
  Result.Height = static_cast<int>(Image.height);
  // The threshold is half the grey range, so any pixel darker than mid-grey counts as ink.
  for (unsigned char Pixel : Pixels) Result.Inked = Result.Inked || Pixel < 128;
  return Result;
}

TUserRunRequest UserRun(std::vector<TUserRunSetting> Settings, const char* Action, const char* Kind = "",
                        const std::string& Folder = "") {
  TUserRunRequest Request;
  Request.Settings = std::move(Settings);
  Request.Action = Action;
  Request.Kind = Kind;
  Request.Folder = Folder;
  // A low resolution keeps the pictures small. At 40 dpi, an 8.5-inch-wide page is 340 pixels
  // wide, above the 100 the export check asks for.
  Request.Dpi = 40;
  return Request;
}

// Typed conditions reach the statement; print counts, exports do not, and
// every page becomes a file of the kind asked for.
TEST_P(ReportWindowTest, UserRunTypesTheConditionsAndPrintsOrExports) {
  // Before and Selected are taken before any run, so the counts after the print can be compared
  // voucher by voucher.
  Open();
  const std::map<AnsiString, int> Before = PrintCounts();
  const std::map<AnsiString, int> Selected = PrintCounts("WHERE TC001 = 'A1'");

  TUserRunResult Printed =
      RunAsUser(*Window, UserRun({{"edtTC001", "A1"}, {"cboDateType", Window->cboDateType->Items()->Strings(1)}}, "print"));
  ASSERT_TRUE(Printed.Done) << Printed.Reason;
  EXPECT_EQ(Window->edtTC001->Text(), "A1");
  EXPECT_EQ(Window->cboDateType->ItemIndex(), 1);
  // The statement a user run reports is the exact text the window last assembled.
  EXPECT_EQ(Printed.Statement, Window->LastSql);
  EXPECT_NE(Printed.Statement.find("(TC001='A1')"), AnsiString::npos) << Printed.Statement;
  EXPECT_GT(Printed.Pages, 1);
  EXPECT_TRUE(Printed.Messages.empty());
  EXPECT_EQ(FilesIn(PrintFolder).size(), 1u);
  const std::map<AnsiString, int> After = PrintCounts();
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + (Selected.count(Voucher) ? 1 : 0)) << Voucher;

  const std::string Pictures = Folder.Path() + "/png";
  TUserRunResult Png = RunAsUser(*Window, UserRun({{"edtTC001", "A1"}}, "export", "png", Pictures));
  ASSERT_TRUE(Png.Done) << Png.Reason;
  // An export of the same conditions gives the same pages as the print, one PNG file per page.
  EXPECT_EQ(Png.Pages, Printed.Pages);
  ASSERT_EQ(Png.Files.size(), static_cast<size_t>(Png.Pages));
  for (const AnsiString& File : Png.Files) {
    const TPngPicture Picture = DecodePng(File.c_str());
    EXPECT_GT(Picture.Width, 100) << File;
    EXPECT_GT(Picture.Height, Picture.Width) << File;  // an upright page
    EXPECT_TRUE(Picture.Inked) << File;
  }

  // What a terminal is shown: every page made, then every page written.
  std::vector<std::string> Progress;
  // While pages are made the total is not known and is reported as 0; while they are written it is
  // the page count. With 3 pages the driver sees "generated 1/0", "generated 2/0", "generated
  // 3/0", "written 1/3", "written 2/3" and "written 3/3", which is 2 x 3 entries.
  Window->OnRunProgress = [&](const char* Stage, int Done, int Total) {
    Progress.push_back(std::string(Stage) + " " + std::to_string(Done) + "/" + std::to_string(Total));
  };
  const std::string Pdfs = Folder.Path() + "/pdf";
  std::filesystem::create_directories(Pdfs);
  // The last argument is the resolution, and the path has no extension: the run itself adds
  // ".pdf".
  ASSERT_TRUE(Window->RunReportToFiles("Raster PDF", Pdfs + "/All", 40));
  const int N = Png.Pages;
  ASSERT_EQ(Progress.size(), static_cast<size_t>(2 * N));
  EXPECT_EQ(Progress[0], "generated 1/0");
  EXPECT_EQ(Progress[N - 1], "generated " + std::to_string(N) + "/0");
  EXPECT_EQ(Progress[N], "written 1/" + std::to_string(N));
  EXPECT_EQ(Progress.back(), "written " + std::to_string(N) + "/" + std::to_string(N));
  // pdfinfo and grep must be on the PATH; the exit status is 0 only when the line "Pages:" shows
  // exactly N.
  EXPECT_EQ(std::system(("pdfinfo '" + Pdfs + "/All.pdf' | grep -q '^Pages: *" + std::to_string(N) + "$'").c_str()), 0);
  Window->OnRunProgress = nullptr;
  // The combined file is removed so that the following per-page PDF export can be checked against
  // its own files.
  std::filesystem::remove(Pdfs + "/All.pdf");

  TUserRunResult Pdf = RunAsUser(*Window, UserRun({{"edtTC001", "A1"}}, "export", "pdf", Pdfs));
  ASSERT_TRUE(Pdf.Done) << Pdf.Reason;
  ASSERT_EQ(Pdf.Files.size(), static_cast<size_t>(Pdf.Pages));
  for (const AnsiString& File : Pdf.Files)
    EXPECT_EQ(std::system(("pdfinfo '" + File + "' | grep -q '^Pages: *1$'").c_str()), 0) << File;
  // Neither export changed a print count; only the earlier print did.
  EXPECT_EQ(PrintCounts(), After);
}

// What a person would be stopped by: a control the window lacks, a value a
// control cannot take, a date its check refuses, no rows. The reason is the
// message shown; nothing is written and nothing counted.
TEST_P(ReportWindowTest, UserRunStopsWithTheReason) {
  Open();
  const std::map<AnsiString, int> Before = PrintCounts();
  const std::string Pictures = Folder.Path() + "/pictures";
  // The empty argument gives the text of the message shown when a run finds no rows.
  const AnsiString NoRows = Catalogue("W", "000006", {Variant("")});
  struct TCase {
    std::vector<TUserRunSetting> Settings;
    // For cases where a message is shown, the reason is checked against that message instead of
    // against this text.
    const char* Reason;  // part of it; empty: the message shown
    bool Message;
  } Cases[] = {
      {{{"edtNoSuchControl", "A1"}}, "the window has no control edtNoSuchControl", false},
      {{{"cboDateType", "no such item"}}, "cboDateType has no item", false},
      {{{"edtTC001", "A1"}, {"edPrintDate", "2024-13-45"}}, "", true},
      {{{"edtTC001", "none"}}, "", true},
  };
  // Every case is run both as a print and as an export.
  for (const TCase& Case : Cases)
    for (const char* Action : {"print", "export"}) {
      // The answer is queued before the run, because the message is modal and the run only returns
      // after it is answered.
      if (Case.Message) ui.ExpectMessage().Answer(mrOk);
      const TUserRunResult Result = RunAsUser(*Window, UserRun(Case.Settings, Action, "png", Pictures));
      EXPECT_FALSE(Result.Done) << Action;
      if (Case.Message) {
        ASSERT_EQ(Result.Messages.size(), 1u) << Action;
        // A stopped run's reason must be contained in the single message the user saw.
        EXPECT_NE(Result.Messages[0].find(Result.Reason), AnsiString::npos) << Result.Messages[0];
      } else {
        EXPECT_NE(Result.Reason.find(Case.Reason), AnsiString::npos) << Result.Reason;
      }
      EXPECT_TRUE(Result.Files.empty());
      // A refused date stays in the field, so it is cleared to keep it from stopping the cases
      // that follow.
      Window->edPrintDate->SetText("");
    }
  EXPECT_TRUE(FilesIn(PrintFolder).empty());
  EXPECT_TRUE(FilesIn(Pictures).empty());
  EXPECT_EQ(PrintCounts(), Before);
  // The last case was the empty result.
  ui.ExpectMessage(NoRows, mtWarning).Answer(mrOk);
  // A preview with no rows stops with the warning text itself as its reason.
  EXPECT_EQ(RunAsUser(*Window, UserRun({{"edtTC001", "none"}}, "preview")).Reason, NoRows);
  ui.VerifyAllAnswered();
}

// The bulk run: one PDF document of every page, counted only when asked. A
// run cancelled before or while pages are made leaves the file of that name
// as it was, nothing else behind, and counts nothing.
TEST_P(ReportWindowTest, BulkRunWritesOnePdfAndACancelledOneNothing) {
  Open();
  const std::map<AnsiString, int> Before = PrintCounts();
  const std::map<AnsiString, int> Selected = PrintCounts("WHERE TC001 = 'A1'");
  ASSERT_GT(Selected.size(), 1u);
  Window->edtTC001->SetText("A1");
  const std::string Out = Folder.Path() + "/bulk";
  const std::string File = Out + "/all.pdf";
  std::filesystem::create_directories(Out);
  // The file's old content must survive every cancelled run; any write to it before completion
  // would show here.
  std::ofstream(File) << "older";
  auto Content = [&] {
    std::ifstream In(File);
    return std::string(std::istreambuf_iterator<char>(In), {});
  };

  // Cancelled before the run, after its first page, after its second.
  for (int At : {0, 1, 2}) {
    // At 0 the flag is set before the run starts. Otherwise the progress callback sets it once At
    // pages are made, for example after the second page when At is 2.
    std::atomic<bool> Cancel{At == 0};
    TPdfRunOptions Options;
    Options.CountPrints = true;
    Options.Cancel = &Cancel;
    Options.OnProgress = [&](int Generated, int) {
      if (Generated >= At) Cancel = true;
    };
    const TPdfRunResult Result = Window->RunReportToPdf(File, Options);
    EXPECT_FALSE(Result.Completed) << At;
    // Only the old file may remain in the folder, so a cancelled run leaves no partial file of any
    // name behind.
    EXPECT_EQ(FilesIn(Out), std::vector<std::filesystem::path>{File}) << At;
    EXPECT_EQ(Content(), "older");
  }
  // The cancelled runs asked for counting but counted nothing.
  EXPECT_EQ(PrintCounts(), Before);

  for (bool Count : {false, true}) {
    std::vector<std::pair<int, int>> Progress;
    TPdfRunOptions Options;
    Options.CountPrints = Count;
    bool ReadForward = true;
    // The callback runs while the layout window is open, so its dataset is read in the middle of
    // the run. Every call must see forward-only reading and packets of BulkPacketRows.
    Options.OnProgress = [&](int Generated, int Written) {
      Progress.push_back({Generated, Written});
      // The rows are read once, forward, in the bulk run's packets.
      const TClientDataSet& Rows = *Window->FormatWindow->ClientDataSet1;
      ReadForward = ReadForward && Rows.ForwardOnly() && Rows.PacketRecords() == TfrmVRBaseOpt::BulkPacketRows;
    };
    const TPdfRunResult Result = Window->RunReportToPdf(File, Options);
    ASSERT_TRUE(Result.Completed) << Count;
    EXPECT_TRUE(ReadForward);
    EXPECT_EQ(FilesIn(Out), std::vector<std::filesystem::path>{File});
    // The reported size must be the size of the file as written.
    EXPECT_EQ(Result.Bytes, std::filesystem::file_size(File));
    const int N = Result.Pages;
    EXPECT_EQ(Window->LastPageCount, N);
    EXPECT_EQ(std::system(("pdfinfo '" + File + "' | grep -q '^Pages: *" + std::to_string(N) + "$'").c_str()), 0);
    ASSERT_FALSE(Progress.empty());
    // The last progress report has every page both made and written.
    EXPECT_EQ(Progress.back(), std::make_pair(N, N));
  }
  // Counted once: by the run that asked.
  const std::map<AnsiString, int> After = PrintCounts();
  // Only the run with CountPrints set added a print; the first, uncounted run added none.
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + (Selected.count(Voucher) ? 1 : 0)) << Voucher;
  // A bulk run goes to its own file and not to the printer, and it leaves no layout window open.
  EXPECT_TRUE(FilesIn(PrintFolder).empty());
  EXPECT_EQ(LayoutWindows(), 0);

  // A folder that is not there yet is made.
  const std::string Deeper = Out + "/new/folder/all.pdf";
  // Default options do not count prints; the missing folders on the way are created.
  ASSERT_TRUE(Window->RunReportToPdf(Deeper, TPdfRunOptions()).Completed);
  EXPECT_TRUE(std::filesystem::is_regular_file(Deeper));
}

// ---- The failure table ------------------------------------------------------------------

TEST_P(ReportWindowTest, FailedFetchAndNoRowsAreReportedAndNothingRuns) {
  Open();
  const std::map<AnsiString, int> Before = PrintCounts();
  // The expected text is the read error built from the demo server's address and port, with four
  // empty arguments.
  const AnsiString Unreadable = Catalogue("E", "000025", {Variant("127.0.0.1"), Variant(IntToStr(kDemoServerPort)), Variant(""),
                                                          Variant(""), Variant(""), Variant("")});
  const AnsiString NoRows = Catalogue("W", "000006", {Variant("")});
  Window->edtTC001->SetText("A1");
  Window->BadStatement = true;
  // The failing statement is reported the same way for both print and preview.
  for (bool Preview : {false, true}) {
    ui.ExpectMessage(Unreadable, mtError).Answer(mrOk);
    EXPECT_FALSE(Window->RunReport(Preview));
  }
  Window->BadStatement = false;
  // A value that tries to leave its quotes is only a type no voucher has.
  for (const char* Type : {"none", "A1' OR '1'='1"}) {
    for (bool Preview : {false, true}) {
      Window->edtTC001->SetText(Type);
      ui.ExpectMessage(NoRows, mtWarning).Answer(mrOk);
      EXPECT_FALSE(Window->RunReport(Preview)) << Type;
    }
  }
  // After all these failures no layout window exists and no file or count changed.
  EXPECT_EQ(Window->FormatWindow, nullptr);
  EXPECT_EQ(LayoutWindows(), 0);
  EXPECT_TRUE(FilesIn(PrintFolder).empty());
  EXPECT_EQ(PrintCounts(), Before);
  ui.VerifyAllAnswered();
}

// The server goes away between the initialisation and the run.
TEST_P(ReportWindowTest, ServerGoneBeforeTheRun) {
  Open();
  // A second server is started on a port the system picks, and the window's connection is pointed
  // at it, so that stopping it leaves the window connected to a server that is gone.
  TAutoServer Server;
  Server.AddClass(ServerClassName);
  Server.Start("127.0.0.1", 0);
  Window->MainMidas->SetAppServer(Variant());
  Window->MainMidas->SetPort(Server.Port());
  Window->MainMidas->Open();
  // With ServerIsLocal false, the run reaches the server through the connection just opened.
  Window->ServerIsLocal = false;
  Window->ServerObject = Window->MainMidas->AppServer();
  // The session is program, user, company, database and main table; it is passed by reference to
  // Connect.
  Variant Session = VarArrayOf({kDemoProgram, kDemoAdmin, "01", "DEMO", "ASTTC"});
  OleCall(Window->ServerObject, "Connect", {ByRef(Session)});
  // Stopping happens after Connect, so only the run itself finds the server missing.
  Server.Stop();

  Window->edtTC001->SetText("A1");
  // The expected message carries the second server's port, not the demo server's.
  ui.ExpectMessage(Catalogue("E", "000025", {Variant("127.0.0.1"), Variant(IntToStr(Server.Port())), Variant(""),
                                             Variant(""), Variant(""), Variant("")}),
                   mtError)
      .Answer(mrOk);
  EXPECT_FALSE(Window->RunReport(false));
  EXPECT_EQ(LayoutWindows(), 0);
  EXPECT_TRUE(FilesIn(PrintFolder).empty());
  ui.VerifyAllAnswered();
}

// Sending by fax needs a number when the route names no address column.
TEST_P(ReportWindowTest, FaxWithoutNumberStopsTheRun) {
  Open();
  Window->edtTC001->SetText("A1");
  // Sending by fax selects the FAX route, which names no column, so SendMode becomes 2 and the
  // number field is enabled.
  Window->rgSendType->SetItemIndex(1);
  Window->cboSendWay->SelectItem(0);
  EXPECT_EQ(Window->SendMode, 2);
  EXPECT_TRUE(Window->edtFaxEmailData->Enabled());
  // The message quotes the caption of the field's label.
  ui.ExpectMessage(Catalogue("E", "000003", {Variant(Window->lblFaxEmail->Caption())}), mtError).Answer(mrOk);
  EXPECT_FALSE(Window->RunReport(true));
  // On this failure the window switches to the send page, where the missing number is typed.
  EXPECT_EQ(Window->pgOption->ActivePage(), Window->tsFEP);
  EXPECT_EQ(LayoutWindows(), 0);
  ui.VerifyAllAnswered();
}

TEST_P(ReportWindowTest, LayoutListFollowsTheOptionStateAndDeletes) {
  Open();
  // The empty state matches any option state, the second state needs date type 1, and "Lost" names
  // a control the window lacks, so it is never offered.
  StoreLayout("Plain", "");
  StoreLayout("Western", "cboDateType:ItemIndex=1\r\nrgSendType:ItemIndex=0");
  StoreLayout("Lost", "edtNoSuchControl:Text=1");
  Window->cboDateType->SetItemIndex(0);
  // The list is rebuilt from the server only when LoadLayoutList is called; changing a control
  // alone does not refresh it.
  Window->LoadLayoutList();
  EXPECT_EQ(LayoutItems(), (std::vector<AnsiString>{"<New>", "Plain"}));
  Window->cboDateType->SetItemIndex(1);
  Window->LoadLayoutList();
  EXPECT_EQ(LayoutItems(), (std::vector<AnsiString>{"<New>", "Plain", "Western"}));

  // The chosen layout reaches the layout window.
  Window->cboFormStyleName->SetItemIndex(2);
  Window->edtTC001->SetText("A1");
  AnsiString Used;
  ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
    // The preview's owner is the layout window, whose FormatName tells which layout the run used.
    Used = dynamic_cast<TfrmVRBaseFmt*>(Form.Owner())->FormatName;
    Form.Close();
  });
  EXPECT_TRUE(Window->RunReport(true));
  EXPECT_EQ(Used, "Western");

  ui.ExpectMessage(GB("确认删除选中的凭证格式吗?"), mtWarning).Answer(mrYes);
  ui.ExpectMessage(GB("删除成功!"), mtInformation).Answer(mrOk);
  // Answering yes deletes the layout, reports success, refreshes the list and resets the selection
  // to "<New>".
  Window->btnDelFormStype->Click();
  EXPECT_EQ(LayoutItems(), (std::vector<AnsiString>{"<New>", "Plain"}));
  EXPECT_EQ(Window->cboFormStyleName->ItemIndex(), 0);

  // A name the server does not have; and "No" deletes nothing.
  Window->cboFormStyleName->SetText("Western");
  ui.ExpectMessage(GB("确认删除选中的凭证格式吗?"), mtWarning).Answer(mrYes);
  ui.ExpectMessage(GB("格式档不存在!"), mtError).Answer(mrOk);
  Window->btnDelFormStype->Click();
  Window->cboFormStyleName->SetText("Plain");
  // Answering no deletes nothing; the refreshed list below still shows "Plain".
  ui.ExpectMessage(GB("确认删除选中的凭证格式吗?"), mtWarning).Answer(mrNo);
  Window->btnDelFormStype->Click();
  Window->LoadLayoutList();
  EXPECT_EQ(LayoutItems(), (std::vector<AnsiString>{"<New>", "Plain"}));

  // A name with a quote is only a name.
  StoreLayout("O'Brien", "");
  Window->LoadLayoutList();
  Window->cboFormStyleName->SetText("O'Brien");
  ui.ExpectMessage(GB("确认删除选中的凭证格式吗?"), mtWarning).Answer(mrYes);
  ui.ExpectMessage(GB("删除成功!"), mtInformation).Answer(mrOk);
  Window->btnDelFormStype->Click();
  EXPECT_EQ(LayoutItems(), (std::vector<AnsiString>{"<New>", "Plain"}));
  ui.VerifyAllAnswered();
}

TEST_P(ReportWindowTest, LayoutNameKeysStopAtTwentyBytes) {
  Open();
  // The combo box must be on the active page and focused for the typed keys to reach it.
  Window->pgOption->SetActivePage(Window->tsOption2);
  Window->cboFormStyleName->SetFocus();
  // With 19 characters and the caret at the end, one more character reaches the limit of 20.
  Window->cboFormStyleName->SetText("ABCDEFGHIJKLMNOPQRS");
  Window->cboFormStyleName->SetSelStart(19);
  auto Type = [](const char* Text) {
    ASSERT_TRUE(TypeText(Text));
    Application->ProcessMessages();
  };
  Type("T");
  EXPECT_EQ(Window->cboFormStyleName->Text(), "ABCDEFGHIJKLMNOPQRST");
  // A 21st character is refused with an error message and the text is left unchanged.
  ui.ExpectMessage(Catalogue("E", "100319"), mtError).Answer(mrOk);
  Type("U");
  EXPECT_EQ(Window->cboFormStyleName->Text(), "ABCDEFGHIJKLMNOPQRST");
  // Replacing a selection keeps the length; a point is never refused here.
  Window->cboFormStyleName->SetSelStart(0);
  // Replacing a one-character selection keeps the length at 20, so the key is accepted.
  Window->cboFormStyleName->SetSelLength(1);
  Type("a");
  EXPECT_EQ(Window->cboFormStyleName->Text(), "aBCDEFGHIJKLMNOPQRST");
  ui.VerifyAllAnswered();
}

// ---- Rights, scheme controls, send options ---------------------------------------------------

TEST_P(ReportWindowTest, RightsEnableTheButtons) {
  // Design and Delete are the enabled states expected for the design and delete buttons; Print is
  // expected for both the OK and preview buttons.
  struct TCase {
    const char* User;
    bool Design, Delete, Print;
  };
  // "YYYYYYYY", "YYNYYYNY" (the asset group), "YNNYYYYY" (the accounting
  // group) in the demo.
  for (const TCase& C : {TCase{kDemoAdmin, true, true, true}, TCase{"U001", true, false, true},
                         TCase{"U003", false, false, true}}) {
    // Each user gets a freshly initialised window, because Open replaces the previous one.
    Open(C.User);
    EXPECT_EQ(Window->btnDesign->Enabled(), C.Design) << C.User;
    EXPECT_EQ(Window->btnDelFormStype->Enabled(), C.Delete) << C.User;
    EXPECT_EQ(Window->btnOk->Enabled(), C.Print) << C.User;
    EXPECT_EQ(Window->btnPreview->Enabled(), C.Print) << C.User;
    // Only the report's own condition is kept by schemes (the system and
    // send pages are not).
    EXPECT_EQ(Window->SchemeControlList, "edtTC001.text;") << C.User;
    EXPECT_TRUE(Window->pnlCondition->Visible());
  }
}

TEST_P(ReportWindowTest, InitialisationReadsTheCompanyAndTheOutputDefaults) {
  Open();
  // These values come from the company and host data that Initialize reads; ReservedCount and
  // OptionCount follow from DeclareOptions.
  EXPECT_EQ(Window->SqlDialect, 0);
  EXPECT_EQ(Window->ReservedCount, 2);
  EXPECT_EQ(Window->OptionCount, 3);
  ASSERT_GT(Window->CompanyInfo.Count(), 1);
  EXPECT_EQ(Window->CompanyInfo.Strings(0), "01");
  // Index 2, the empty condition, is preselected, and the box stays disabled while nothing is
  // being sent.
  EXPECT_EQ(Window->cboSendStatus->ItemIndex(), 2);
  EXPECT_EQ(Window->cboSendWay->ItemIndex(), 0);
  EXPECT_FALSE(Window->cboSendStatus->Enabled());
  EXPECT_EQ(Window->SendMode, 0);
  EXPECT_EQ(Window->PrinterIndex, -1);
  EXPECT_TRUE(Window->tsFEP->TabVisible());
  EXPECT_EQ(Window->cboDateType->Items()->Count(), 5);

  // The send status option: "<>0" sent, "=0" not sent, empty for all; its
  // caption follows the report's own items.
  Window->edtTC001->SetText("A1");
  // Choosing to send moves the status to index 1, the "=0" condition.
  Window->rgSendType->SetItemIndex(1);
  EXPECT_EQ(Window->cboSendStatus->ItemIndex(), 1);
  // A number is typed so that CollectOptions passes its check on the fax route.
  Window->edtFaxEmailData->SetText("0755-1234");
  // Each status index maps to the condition stored in option 2: 0 gives "<>0", 1 gives "=0" and 2
  // gives an empty condition. Option 1 keeps the caption text.
  for (auto [Index, Condition] : {std::pair{0, "<>0"}, std::pair{1, "=0"}, std::pair{2, ""}}) {
    Window->cboSendStatus->SetItemIndex(Index);
    ASSERT_TRUE(Window->CollectOptions());
    EXPECT_EQ(VarToStr(Window->CollectedOptions[2][2]), Condition);
    EXPECT_EQ(VarToStr(Window->CollectedOptions[1][2]), GB("传送状态"));
  }
  // Enter stops: the send way while it names the address column, the typed
  // number otherwise; the send type only while printing.
  auto Stops = [&](TWinControl* C) {
    return std::count(Window->EnterStopControls.begin(), Window->EnterStopControls.end(), C);
  };
  // The EMAIL route names PURMA002, so the typed number is disabled and Enter stops on the send
  // way instead.
  Window->cboSendWay->SelectItem(1);
  EXPECT_EQ(Window->SendMode, 1);
  EXPECT_EQ(Window->SendAddressColumn, "PURMA002");
  EXPECT_FALSE(Window->edtFaxEmailData->Enabled());
  EXPECT_EQ(Stops(Window->cboSendWay), 1);
  EXPECT_EQ(Stops(Window->rgSendType), 0);
  Window->cboSendWay->SelectItem(0);
  EXPECT_EQ(Stops(Window->cboSendWay), 0);
  EXPECT_EQ(Stops(Window->edtFaxEmailData), 1);
  // Going back to printing makes the send type an Enter stop again and resets the status to index
  // 2.
  Window->rgSendType->SetItemIndex(0);
  EXPECT_EQ(Window->SendMode, 0);
  EXPECT_EQ(Stops(Window->rgSendType), 1);
  EXPECT_EQ(Window->cboSendStatus->ItemIndex(), 2);
}

// The company's system values: the date type preselected, the years counted
// from 1911 left out, the send page hidden.
TEST_P(ReportWindowTest, SystemValuesShapeTheDateAndSendOptions) {
  struct TCase {
    const char* DateType;
    const char* RocYears;
    const char* Sending;
    int Selected, Types;
    bool SendPage;
  };
  // In the cases shown, the preselected index is the date-type value minus one ("3" gives 2, "5"
  // gives 4). A year value of "2" leaves 3 date types and "1" leaves all 5; "N" hides the send
  // page.
  for (const TCase& C : {TCase{"3", "2", "Y", 2, 3, true}, TCase{"5", "1", "N", 4, 5, false}}) {
    {
      // The backend is released when this block ends, before Open connects and reads the values.
      std::unique_ptr<TSqlBackend> Db = OpenCompanyDatabase(Config, "DEMO");
      for (auto [Key, Value] : {std::pair{"Sys001", C.DateType}, std::pair{"Sys026", C.RocYears},
                                std::pair{"Sys042", C.Sending}})
        Db->Execute("UPDATE ADMSS SET SS003 = ? WHERE SS002 = ?", {Variant(Value), Variant(Key)});
    }
    Open();
    EXPECT_EQ(Window->cboDateType->ItemIndex(), C.Selected) << C.DateType;
    EXPECT_EQ(Window->cboDateType->Items()->Count(), C.Types) << C.RocYears;
    EXPECT_EQ(Window->tsFEP->TabVisible(), C.SendPage) << C.Sending;
  }
}

// ---- Design, printer, paper -------------------------------------------------------------

TEST_P(ReportWindowTest, DesignDisablesTheWindowUntilItEnds) {
  Open();
  Window->btnDesign->Click();
  // Clicking Design opens a visible layout window with its designer active, and the option window
  // is disabled meanwhile.
  TfrmVRBaseFmt* Design = Window->DesignWindow;
  ASSERT_NE(Design, nullptr);
  EXPECT_TRUE(Design->Visible());
  EXPECT_TRUE(Design->DreamDesigner1->Active());
  EXPECT_FALSE(Window->Enabled());
  // The designer switched off ends design (as the controller's
  // CloseFormatWindow does).
  Design->SetDesignMode(false);
  // Ending design takes effect only once the queued messages are processed; after that the window
  // is re-enabled and no layout window is left.
  Application->ProcessMessages();
  EXPECT_EQ(Window->DesignWindow, nullptr);
  EXPECT_TRUE(Window->Enabled());
  EXPECT_EQ(LayoutWindows(), 0);

  // Closing the option window while designing frees the design window too.
  Window->btnDesign->Click();
  ASSERT_NE(Window->DesignWindow, nullptr);
  // Freeing the option window while designing must also free the design window.
  Window.reset();
  EXPECT_EQ(LayoutWindows(), 0);
}

TEST_P(ReportWindowTest, PrinterSetupAndPaperSize) {
  Open();
  // The dialog opens with no printer chosen (-1); choosing index 1 is kept by the window.
  ui.ExpectPrinterSetup().Edit([](TPrinterSetup& Setup) {
    EXPECT_EQ(Setup.PrinterIndex, -1);
    Setup.PrinterIndex = 1;
  });
  Window->btnPrintSetup->Click();
  EXPECT_EQ(Window->PrinterIndex, 1);
  // Cancelling the dialog leaves the earlier choice in place.
  ui.ExpectPrinterSetup().Cancel();
  Window->btnPrintSetup->Click();
  EXPECT_EQ(Window->PrinterIndex, 1);

  // The message reports the paper name, its two sizes and their unit; showing it leaves no layout
  // window open.
  ui.ExpectMessage(Catalogue("I", "000012", {Variant("Letter"), Variant("279.4"), Variant("215.9"), Variant("MM")}))
      .Answer(mrOk);
  Window->btnPaperSize->Click();
  EXPECT_EQ(LayoutWindows(), 0);
  ui.VerifyAllAnswered();
}

// ---- The controller's commands ---------------------------------------------------------------

class ReportCommandTest : public ReportWindowTest {
 protected:
  void SetUp() override {
    ReportWindowTest::SetUp();
    // The plug-in path and the option window class are process-wide settings; the controller reads
    // both when it opens, so they are set before Open and cleared in TearDown.
    OverridePluginModulePath(kModulePath);
    frmVRBaseOptClass = &TfrmZKPReport::StaticClass();
    Ctrl.reset(GetController());
    Ctrl->Host = CreateOleObject(HostClassName);
    // Open returns 0 when it succeeds, and the window it built is then taken from the controller.
    ASSERT_EQ(Ctrl->Open(Params(kDemoAdmin)), 0);
    Opened = dynamic_cast<TfrmZKPReport*>(static_cast<TDLLVRCtrller*>(Ctrl.get())->Window);
    ASSERT_NE(Opened, nullptr);
  }
  void TearDown() override {
    // The controller is freed before the process-wide settings are cleared, so it is gone before
    // anything it reads is reset.
    Ctrl.reset();
    Application->ProcessMessages();
    OverridePluginModulePath("");
    frmVRBaseOptClass = nullptr;
    ReportWindowTest::TearDown();
  }
  std::map<AnsiString, int> Counts(const AnsiString& Where = "") {
    // Counts are read through the controller's window, because this fixture never calls Open.
    return VoucherPrintCounts(Opened->MainMidas, Where);
  }

  std::unique_ptr<TDLLBaseController> Ctrl;
  TfrmZKPReport* Opened = nullptr;
};

TEST_P(ReportCommandTest, RunExportAndCloseDesignReachTheWindow) {
  const std::map<AnsiString, int> Before = Counts();
  const std::map<AnsiString, int> Selected = Counts("WHERE TC001 = 'A1'");

  // 5: the window's own options.
  Opened->edtTC001->SetText("A1");
  ui.ExpectModal("frmVRPreview").Act([](TCustomForm& Form) { Form.Close(); });
  // Command 5 takes only the preview flag and uses the window's own options; a preview counts
  // nothing.
  EXPECT_EQ(Ctrl->RunCommand(5, VarArrayOf({true})), 0);
  EXPECT_EQ(Counts(), Before);

  // 6: conditions from the host, printed; no rows is a failure.
  EXPECT_EQ(Ctrl->RunCommand(6, VarArrayOf({false, VarArrayOf({"A1", "A1"})})), 0);
  EXPECT_TRUE(Opened->Converted);
  EXPECT_EQ(Opened->FormatNameFromHost, "<New>");
  const std::map<AnsiString, int> After = Counts();
  for (const auto& [Voucher, Count] : Before)
    EXPECT_EQ(After.at(Voucher), Count + (Selected.count(Voucher) ? 1 : 0)) << Voucher;
  ui.ExpectMessage(Catalogue("W", "000006", {Variant("")})).Answer(mrOk);
  // When a command's run finds no rows, it shows the warning and returns -1.
  EXPECT_EQ(Ctrl->RunCommand(6, VarArrayOf({false, VarArrayOf({"A1", "none"})})), -1);

  // 11: the pages as pictures, one file a page, nothing counted.
  const std::string Pictures = Folder.Path() + "/pictures";
  std::filesystem::create_directories(Pictures);
  // The arguments are the conditions, 0, a path prefix for the files and 50. Every page becomes a
  // .bmp file and no count changes.
  EXPECT_EQ(Ctrl->RunCommand(11, VarArrayOf({VarArrayOf({"A1", "A1"}), 0, AnsiString(Pictures + "/page"), 50})), 0);
  const std::vector<std::filesystem::path> Files = FilesIn(Pictures);
  EXPECT_GT(Files.size(), 1u);
  for (const auto& File : Files) EXPECT_EQ(File.extension(), ".bmp") << File;
  EXPECT_EQ(Counts(), After);
  EXPECT_FALSE(Opened->ImageKeepLeft || Opened->ImageKeepTop);

  // CloseFormatWindow ends design.
  Opened->btnDesign->Click();
  ASSERT_NE(Opened->DesignWindow, nullptr);
  // The controller's close ends design the same way the designer switch does.
  Ctrl->CloseFormatWindow();
  EXPECT_EQ(Opened->DesignWindow, nullptr);
  EXPECT_TRUE(Opened->Enabled());
  EXPECT_EQ(LayoutWindows(), 0);
  ui.VerifyAllAnswered();
}

// A host request uses the layout the user saved as default for its key.
TEST_P(ReportCommandTest, HostRequestsUseTheUsersSavedLayout) {
  Variant Lines = VarArrayOf({Variant("inherited frmTestFmt: TfrmTestFmt"), Variant("end")});
  Variant Key = VarArrayOf({"01", kDemoAdmin, "", "TfrmTestFmt", "Western", "", ""});
  // The layout is stored with an empty state, so the list offers it whatever the options are.
  ASSERT_EQ(OleCall(Opened->ServerObject, "RunInsUpdSQL", {Variant(false), Lines, Key, Variant(1)}).AsInteger(), 1);
  Opened->LoadLayoutList();
  const std::string UserDef = Installation().Folder + "UserDef.ini";
  // The file maps this program's key for type A1 to the layout name. It is removed right after the
  // run so that later host requests do not pick it up.
  std::ofstream(UserDef) << "ZKPW31_A1=Western\n";
  AnsiString Used;
  ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
    Used = dynamic_cast<TfrmVRBaseFmt*>(Form.Owner())->FormatName;
    Form.Close();
  });
  // A previewed host request uses the saved layout: it is put in the combo box and the layout
  // window opens with it.
  EXPECT_EQ(Ctrl->RunCommand(6, VarArrayOf({true, VarArrayOf({"A1", "A1"})})), 0);
  std::filesystem::remove(UserDef);
  EXPECT_EQ(Opened->FormatNameFromHost, "Western");
  EXPECT_EQ(Opened->cboFormStyleName->Text(), "Western");
  EXPECT_EQ(Used, "Western");
  ui.VerifyAllAnswered();
}

// Both suites run on SQLite and on PostgreSQL, and the backend's name becomes part of each test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, ReportWindowTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) { return std::string(kwtest::BackendName(Info.param)); });
INSTANTIATE_TEST_SUITE_P(Backends, ReportCommandTest, ::testing::Values(TBackendKind::SQLite, TBackendKind::PostgreSQL),
                         [](const auto& Info) { return std::string(kwtest::BackendName(Info.param)); });

}  // namespace
