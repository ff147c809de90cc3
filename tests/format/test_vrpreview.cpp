// The preview window over a small report of the layout window base: zooming
// and paging with their clamps, the buttons' states, the paper panel, the
// send buttons, and export of the page shown, the files read back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/qr/PageOutput.h"
#include "platform/qr/QRPreview.h"
#include "platform/qr/QRPrinter.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "src/format/VRPreviewF.h"
#include "tests/format/preview_report.h"
#include "platform/qr/PageRender.h"
#include "tests/appserver/appserver_fixture.h"
#include "tests/vcl/ui_fixture.h"

namespace {

// Each test gets its own temporary folder, and the report built in it writes its exports under
// that folder. Preview runs the window as a modal dialog, driven through the ui fixture's
// expectations.
class PreviewTest : public kw_test::UITest {
 protected:
  // Shows the report's pages in the preview and lets Act work in the window
  // as a person would; the window is closed afterwards. Asked queues the
  // questions the window asks meanwhile.
  void Preview(kw_test::TPreviewReport& Report, std::function<void(TfrmVRPreview&)> Act,
               std::function<void()> Asked = {}) {
    // Set only inside the modal handler and checked after Preview returns, so a preview that never
    // opens fails here. Otherwise Act's expectations would simply never run.
    bool Shown = false;
    // The handler is registered before Layout->Preview() because the modal loop blocks that call.
    // Form.Close ends the loop so the call can return.
    ui.ExpectModal("frmVRPreview").Act([&](TCustomForm& Form) {
      Shown = true;
      Act(dynamic_cast<TfrmVRPreview&>(Form));
      Form.Close();
    });
    // Questions are queued before the window opens because they are asked while the modal loop is
    // running, not after it ends.
    if (Asked) Asked();
    Report.Layout->Preview();
    EXPECT_TRUE(Shown);
  }

  // Typing into a box and leaving it with Tab.
  static void Type(TfrmVRPreview& Window, TWinControl* Box, const AnsiString& Text) {
    Box->SetFocus();
    Box->SetText(Text);
    Window.SelectNext(Box, true, true);
    // Proves focus really left the box, so the box's leave handling ran before the caller checks
    // the result.
    ASSERT_NE(Window.ActiveControl(), Box);
  }

  // The Enabled flags of the four paging buttons, compared all at once through the defaulted ==.
  struct TNavigation {
    bool First, Previous, Next, Last;
    bool operator==(const TNavigation&) const = default;
  };
  static TNavigation Navigation(const TfrmVRPreview& W) {
    return {W.btnFirstPage->Enabled(), W.btnPreviousPage->Enabled(), W.btnNextPage->Enabled(),
            W.btnLastPage->Enabled()};
  }

  kwtest::TTempFolder Folder;
};

TEST_F(PreviewTest, TypedZoomIsKeptBetweenTheListedZooms) {
  kw_test::TPreviewReport Report(Folder.Path(), 3);
  struct TCase {
    const char* Typed;
    int Zoom;
    int Item;  // the zoom box's item shown, -1 for none
  };
  // Traced: "500" is clamped to 200, which is item 0; "5" and "-40" go up to 20, item 5; "abc" and
  // "" fall back to 100, item 2; 175 is within range but not listed, so no item is shown.
  const TCase Cases[] = {{"500", 200, 0}, {"5", 20, 5},    {"abc", 100, 2}, {"", 100, 2},
                         {"75", 75, 3},   {"175", 175, -1}, {"20", 20, 5},  {"-40", 20, 5}};
  Preview(Report, [&](TfrmVRPreview& W) {
    for (const TCase& c : Cases) {
      Type(W, W.cboZoom, c.Typed);
      EXPECT_EQ(W.QRPreview->Zoom(), c.Zoom) << c.Typed;
      EXPECT_EQ(W.cboZoom->ItemIndex(), c.Item) << c.Typed;
      // The box is rewritten with the zoom actually applied, so "abc" is shown as "100".
      EXPECT_EQ(W.cboZoom->Text(), IntToStr(c.Zoom)) << c.Typed;
    }
    // Picking from the list zooms at once; fitting selects what fits.
    W.cboZoom->SelectItem(1);
    EXPECT_EQ(W.QRPreview->Zoom(), 150);
    W.btnZoomToPage->Click();
    EXPECT_EQ(W.QRPreview->ZoomState(), qrZoomToFit);
    // The fitted zoom depends on the window's size, so it is compared with the preview's own zoom
    // rather than a fixed number.
    EXPECT_EQ(W.cboZoom->Text(), IntToStr(W.QRPreview->Zoom()));
  });
  ui.VerifyAllAnswered();
}

TEST_F(PreviewTest, TypedPageIsKeptWithinThePagesAndTheButtonsFollow) {
  kw_test::TPreviewReport Report(Folder.Path(), 5);  // three sheets
  struct TCase {
    const char* Typed;
    int Page;
    TNavigation Buttons;
  };
  // "0" and "-3" clamp to page 1, which disables First and Previous; "99" clamps to 3, which
  // disables Next and Last. "x" follows "3", so it leaves page 3 in place.
  const TCase Cases[] = {
      {"2", 2, {true, true, true, true}},    {"0", 1, {false, false, true, true}},
      {"99", 3, {true, true, false, false}}, {"-3", 1, {false, false, true, true}},
      {"3", 3, {true, true, false, false}},  {"x", 3, {true, true, false, false}},  // not a number: stays
  };
  Preview(Report, [&](TfrmVRPreview& W) {
    ASSERT_EQ(W.QRPreview->PageCount(), 3);
    EXPECT_EQ(W.QRPreview->PageNumber(), 1);
    for (const TCase& c : Cases) {
      Type(W, W.edtPageNo, c.Typed);
      EXPECT_EQ(W.QRPreview->PageNumber(), c.Page) << c.Typed;
      EXPECT_EQ(W.edtPageNo->Text(), IntToStr(c.Page)) << c.Typed;
      // Status panel 0 reads "page / pages".
      EXPECT_EQ(W.StatusBar->Panels()->Items(0)->Text(), IntToStr(c.Page) + " / 3") << c.Typed;
      EXPECT_TRUE(Navigation(W) == c.Buttons) << c.Typed;
    }
    // The buttons page as their names say.
    W.btnFirstPage->Click();
    EXPECT_EQ(W.QRPreview->PageNumber(), 1);
    W.btnNextPage->Click();
    W.btnNextPage->Click();
    EXPECT_EQ(W.QRPreview->PageNumber(), 3);
    W.btnPreviousPage->Click();
    EXPECT_EQ(W.QRPreview->PageNumber(), 2);
    W.btnLastPage->Click();
    EXPECT_EQ(W.edtPageNo->Text(), "3");
    // Enter in the page box moves on, as Tab does.
    W.edtPageNo->SetFocus();
    W.edtPageNo->SetText("1");
    char Enter = '\r';
    // Enter is passed as a variable, and the handler moves focus on to the zoom box, which applies
    // the typed page 1.
    W.EnterMovesOn(W.edtPageNo, Enter);
    EXPECT_EQ(W.ActiveControl(), W.cboZoom);
    EXPECT_EQ(W.QRPreview->PageNumber(), 1);
  });
  ui.VerifyAllAnswered();
}

TEST_F(PreviewTest, WindowWithoutPagesOffersNoPaging) {
  // Built directly, with no report behind it, to show the window's defaults.
  std::unique_ptr<TfrmVRPreview> Empty(CreateForm<TfrmVRPreview>(nullptr));
  EXPECT_EQ(Empty->Caption(), GB("凭证预览"));
  EXPECT_EQ(Empty->edtPageNo->Text(), "0");
  EXPECT_TRUE(Navigation(*Empty) == (TNavigation{false, false, false, false}));
  EXPECT_EQ(Empty->StatusBar->Panels()->Items(0)->Text(), "");
  EXPECT_TRUE(Empty->btnSaveBMP->Visible());
  EXPECT_EQ(Empty->WindowState(), wsMaximized);
  // With no pages, asking for page 5 leaves the box at "0".
  Empty->GoToPage(5);
  EXPECT_EQ(Empty->edtPageNo->Text(), "0");

  kw_test::TPreviewReport One(Folder.Path(), 1);
  Preview(One, [&](TfrmVRPreview& W) {
    EXPECT_EQ(W.StatusBar->Panels()->Items(0)->Text(), "1 / 1");
    // A single page has nowhere to go, so all four buttons stay off.
    EXPECT_TRUE(Navigation(W) == (TNavigation{false, false, false, false}));
  });
  ui.VerifyAllAnswered();
}

TEST_F(PreviewTest, PaperPanelNamesThePaperAndItsSizeInTheReportsUnits) {
  kw_test::TPreviewReport Report(Folder.Path(), 1);
  Preview(Report, [&](TfrmVRPreview& W) {
    // Letter paper in millimetres is shown height first: 279.4 x 215.9.
    EXPECT_EQ(W.StatusBar->Panels()->Items(1)->Text(), GB(" 纸张格式 : ") + "Letter ( 279.4 x 215.9 / MM ) ");
  });
  Report.Report().Page()->SetPaperSize(TQRPaperSize::A4);
  // Paper and units are changed on the same report before it is shown again. A4's 297 x 210 mm
  // then reads 2970 x 2100 in Native units.
  Report.Report().SetUnits(TQRUnit::Native);
  Preview(Report, [&](TfrmVRPreview& W) {
    EXPECT_EQ(W.StatusBar->Panels()->Items(1)->Text(), GB(" 纸张格式 : ") + "A4 ( 2970 x 2100 / Native ) ");
  });
  ui.VerifyAllAnswered();
}

TEST_F(PreviewTest, SendButtonsFollowTheSendModes) {
  kw_test::TPreviewReport Report(Folder.Path(), 1);
  struct TCase {
    int Modes;
    bool EmailShown, EmailEnabled, FaxEnabled;
  };
  // Without the fax program (no registry entry here) fax cannot be offered,
  // and neither can e-mail then.
  const TCase Cases[] = {{0, false, false, false}, {1, true, true, false}, {2, true, false, false},
                         {3, true, false, false}};
  for (const TCase& c : Cases) {
    Report.Layout->SendModes = c.Modes;
    Preview(Report, [&](TfrmVRPreview& W) {
      EXPECT_EQ(W.btnEmail->Visible(), c.EmailShown) << c.Modes;
      // The fax button is shown exactly when the e-mail button is, so both use EmailShown.
      EXPECT_EQ(W.btnFax->Visible(), c.EmailShown) << c.Modes;
      EXPECT_EQ(W.btnEmail->Enabled(), c.EmailEnabled) << c.Modes;
      EXPECT_EQ(W.btnFax->Enabled(), c.FaxEnabled) << c.Modes;
      // The fax popup menu stays empty in every mode.
      EXPECT_EQ(W.PopupMenuSendFax->Items()->Count(), 0);
    });
  }
  ui.VerifyAllAnswered();
}

TEST_F(PreviewTest, CtrlF11InTheZoomBoxTogglesTheExportButton) {
  kw_test::TPreviewReport Report(Folder.Path(), 1);
  Preview(Report, [&](TfrmVRPreview& W) {
    ASSERT_TRUE(W.btnSaveBMP->Visible());
    // VK_F1 + 10 is F11.
    unsigned short Key = VK_F1 + 10;
    // Ctrl+Shift leaves the button alone; only Ctrl on its own toggles it, and a second press
    // brings it back.
    W.cboZoomKeyDown(W.cboZoom, Key, TShiftState{ssCtrl, ssShift});
    EXPECT_TRUE(W.btnSaveBMP->Visible()) << "another combination does nothing";
    W.cboZoomKeyDown(W.cboZoom, Key, TShiftState{ssCtrl});
    EXPECT_FALSE(W.btnSaveBMP->Visible());
    W.cboZoomKeyDown(W.cboZoom, Key, TShiftState{ssCtrl});
    EXPECT_TRUE(W.btnSaveBMP->Visible());
  });
  ui.VerifyAllAnswered();
}

// ---- Export of the page shown ---------------------------------------------------------------

// The files the export wrote, by the user's folder under the client folder.
AnsiString UserFolder(const kwtest::TTempFolder& Folder) { return Folder.Path() + "/c_data/DS"; }

TEST_F(PreviewTest, ExportWritesThePageShownIntoTheUsersFolder) {
  kw_test::TPreviewReport Report(Folder.Path(), 5);
  // Kept outside the lambda because the files are checked after the window has closed.
  AnsiString Bmp, Pdf;
  Preview(
      Report,
      [&](TfrmVRPreview& W) {
        Type(W, W.edtPageNo, "2");
        W.pmBMP->Click();
        // A page of a full-page report exports as exactly one file per click.
        ASSERT_EQ(W.ExportedFiles().Count(), 1);
        Bmp = W.ExportedFiles().Strings(0);
        W.pmPDF->Click();
        ASSERT_EQ(W.ExportedFiles().Count(), 1);
        Pdf = W.ExportedFiles().Strings(0);
      },
      [&] {
        // These are consumed in the order the two exports ask them. Only the final Yes leads to
        // the shell opening the .pdf.
        ui.ExpectMessage(GB("转出文件为："), mtConfirmation).Answer(mrNo);
        ui.ExpectMessage(GB("是否打开文件？"), mtConfirmation).Answer(mrYes);
        ui.ExpectShell(".pdf").Accept();
      });
  // ZKPW31_yyyymmddhhnnss + the page as three digits + the kind's extension.
  for (const AnsiString& File : {Bmp, Pdf}) {
    EXPECT_EQ(ExtractFilePath(File), IncludeTrailingPathDelimiter(UserFolder(Folder))) << File;
    const AnsiString Name = ExtractFileName(File);
    EXPECT_EQ(Name.substr(0, 7), "ZKPW31_") << Name;
    // The page number sits after the 7-character prefix and the 14 timestamp digits.
    EXPECT_EQ(Name.substr(7 + 14, 3), "002") << Name;
  }
  EXPECT_EQ(ExtractFileExt(Bmp), ".bmp");
  EXPECT_EQ(ExtractFileExt(Pdf), ".pdf");

  // The picture is page 2 at 96 dots an inch, as the page draws.
  TBitmap Read;
  Read.LoadFromFile(Bmp);
  // 816 x 1056 is Letter, 8.5 x 11 inches, at 96 dots an inch.
  EXPECT_EQ(Read.Width(), 816);
  EXPECT_EQ(Read.Height(), 1056);
  const TQRPrinter& Printer = *Report.Report().QRPrinter();
  const std::unique_ptr<TBitmap> Page2 = RenderPage(*Printer.Page(2), Printer.PageStore().Resources(), 96);
  const TBitmap& Drawn = *Page2;
  // The export's picture has 16-bit colour: compared as ink and paper.
  auto Ink = [](TColor C) { return (C & 0xFF) + ((C >> 8) & 0xFF) + ((C >> 16) & 0xFF) < 384; };
  int Differing = 0, Inked = 0;
  for (int y = 0; y < Read.Height(); ++y)
    for (int x = 0; x < Read.Width(); ++x) {
      if (Ink(Read.Pixel(x, y)) != Ink(Drawn.Pixel(x, y))) ++Differing;
      if (Ink(Drawn.Pixel(x, y))) ++Inked;
    }
  EXPECT_GT(Inked, 20);
  // At least 20 inked pixels keep a blank page from passing. Up to a tenth of them may differ, to
  // allow for the export's lower colour depth.
  EXPECT_LE(Differing, Inked / 10);
  AnsiString PdfBytes;
  ASSERT_TRUE(ReadFileBytes(Pdf, PdfBytes));
  EXPECT_EQ(PdfBytes.substr(0, 5), "%PDF-");
  ui.VerifyAllAnswered();
}

TEST_F(PreviewTest, ExportOfAHalfPageSheetWritesItsTwoReportPages) {
  kw_test::TPreviewReport Report(Folder.Path(), 8);
  // Half-page style puts two report pages on each sheet.
  Report.Report().SetPageStyle(qpsHalfPage);
  Preview(
      Report,
      [&](TfrmVRPreview& W) {
        // Four pages are needed so that sheet 2 carries both of its halves.
        ASSERT_GE(Report.Layout->PageCount, 4);
        Type(W, W.edtPageNo, "2");
        W.pmPDF->Click();
        ASSERT_EQ(W.ExportedFiles().Count(), 2);
        for (int i = 0; i < 2; ++i) {
          const AnsiString Name = ChangeFileExt(ExtractFileName(W.ExportedFiles().Strings(i)), "");
          // Sheet 2 holds report pages 3 and 4, so its two files end in 003 and 004, in that
          // order.
          EXPECT_EQ(Name.substr(Name.size() - 3), i == 0 ? "003" : "004") << Name;
          EXPECT_EQ(ExtractFileExt(W.ExportedFiles().Strings(i)), ".pdf");
        }
      },
      [&] { ui.ExpectMessage(GB("转出文件为："), mtConfirmation).Answer(mrNo); });
  ui.VerifyAllAnswered();
}

TEST_F(PreviewTest, ExportIntoAFolderThatCannotBeMadeSaysSoAndWritesNothing) {
  kw_test::TPreviewReport Report(Folder.Path(), 1);
  // A file where the user's folder would go.
  ASSERT_TRUE(ForceDirectories(Folder.Path() + "/c_data"));
  // A plain file takes the user folder's path inside an existing c_data, so the folder cannot be
  // created there.
  ASSERT_TRUE(WriteFileBytes(UserFolder(Folder), "in the way"));
  Preview(
      Report,
      [&](TfrmVRPreview& W) {
        W.pmGIF->Click();
        // Nothing is recorded as exported, and the error message names the folder that could not
        // be made.
        EXPECT_EQ(W.ExportedFiles().Count(), 0);
      },
      [&] { ui.ExpectMessage(GB("创建目录失败：") + UserFolder(Folder), mtError).Answer(mrOk); });
  ui.VerifyAllAnswered();
}

}  // namespace
