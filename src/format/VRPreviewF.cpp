/*
 * Shows a generated report's pages from its printer's page store, with page moves, zoom, a paper
 * description, printing, sending by e-mail or fax, and export of the shown sheet. It works through
 * the layout window that owns it (FormatWindow). ShowReport binds a report and its page store.
 * After each move UpdateControls brings the page panel, page box, zoom box and buttons back in
 * line with the preview control. Print, send and export go to the layout window's Print, Send and
 * RenderPageImage. Closing frees the window and clears the printer's preview flag, and destroying
 * also detaches the page store.
 */
#include "src/format/VRPreviewF.h"

#include <algorithm>
#include <cassert>

#include "platform/qr/PageOutput.h"
#include "platform/qr/PrintBackend.h"
#include "platform/qr/QRPreview.h"
#include "platform/qr/QRPrinter.h"
#include "platform/qr/QuickRpt.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "src/environment/CodeConverter.h"
#include "src/format/VRBaseFmtF.h"

KW_REGISTER_FORM(TfrmVRPreview)

namespace {
// Windows numbers F1..F12 one after another, so F1 + 10 is F11, the key cboZoomKeyDown waits for
// with Ctrl.
constexpr unsigned short kVkF11 = VK_F1 + 10;
}  // namespace

// Registers every component field and event handler by name, so that the form description's
// objects and events can be bound to these members.
void TfrmVRPreview::PublishMembers(TPublisher<TfrmVRPreview>& P) {
  KW_PUBLISH_FIELD(P, TfrmVRPreview, QRPreview);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, moPaperSize);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, moUnits);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, ToolBar1);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnZoomToPage);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnZoomToWidth);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, lblScale);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, cboZoom);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnPrint);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnFirstPage);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnPreviousPage);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, lblPageNo);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, edtPageNo);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnNextPage);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnLastPage);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnSaveBMP);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnExit);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnEmail);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, btnFax);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, StatusBar);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, Images);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, PopupMenuSendFax);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, pmuSaveBMP);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, pmBMP);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, pmGIF);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, pmJPG);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, pmPDF);
  KW_PUBLISH_FIELD(P, TfrmVRPreview, dlgSave);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, FormClose);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, FormDestroy);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, QRPreviewPageAvailable);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnZoomToPageClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnZoomToWidthClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, cboZoomClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, cboZoomExit);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, cboZoomKeyDown);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, EnterMovesOn);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, edtPageNoExit);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnPrintClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnFirstPageClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnPreviousPageClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnNextPageClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnLastPageClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnExitClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnEmailClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, btnFaxClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, pmBMPClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, pmGIFClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, pmJPGClick);
  KW_PUBLISH_METHOD(P, TfrmVRPreview, pmPDFClick);
}

namespace {
// The form text creates the image list by its class name: its unit must be
// linked into every program that shows the window.
[[gnu::used]] void (*const LinkImageList)(TPublisher<TImageList>&) = &TImageList::PublishMembers;
}  // namespace

TfrmVRPreview::TfrmVRPreview(TComponent* AOwner) : TKWForm(AOwner) {}

// Only an owner that is a layout window gives a result; any other owner gives nullptr, and every
// caller below returns early on null.
TfrmVRBaseFmt* TfrmVRPreview::FormatWindow() const { return dynamic_cast<TfrmVRBaseFmt*>(Owner()); }

// No report is bound yet, so GoToPage(0) takes its no-report branch: the page box shows 0 and
// UpdateControls sets the buttons from the preview's page count.
void TfrmVRPreview::FormCreate(TObject* Sender) {
  assert(QRPreview && StatusBar && cboZoom && "forms/TfrmVRPreview.dfm makes them");
  TKWForm::FormCreate(Sender);
  // The panel's own text heads the paper description every time it is made.
  FPaperText = StatusBar->Panels()->Items(1)->Text();
  SetZoom(100);
  GoToPage(0);
  SetWindowState(wsMaximized);
  ShowPaperPanel();
  btnSaveBMP->SetVisible(true);
}

// Binds the report printer's page store to the preview control, resets to 100% and page 1 (clamped
// to the page count), and marks the printer as showing a preview.
void TfrmVRPreview::ShowReport(TQuickRep* Report) {
  assert(Report);
  FReport = Report;
  TQRPrinter* Printer = Report->QRPrinter();
  QRPreview->SetPageStore(&Printer->PageStore());
  SetZoom(100);
  GoToPage(1);
  // Unbind clears this flag again when the window closes or is destroyed.
  Printer->SetShowingPreview(true);
  ShowPaperPanel();
}

// ---- The paper panel --------------------------------------------------------------------

void TfrmVRPreview::ShowPaperPanel() {
  // Each call starts from the panel text saved in FormCreate, so descriptions never pile up. The
  // paper size and unit enums index the lines of the hidden memos. An index past a memo's lines
  // gives an empty name: paper size 3 with a three-line memo (indexes 0..2) still shows the
  // length, width and unit.
  AnsiString Text = FPaperText;
  if (FReport) {
    const TQRPage& Page = *FReport->Page();
    const int Paper = static_cast<int>(Page.PaperSize());
    const int Unit = static_cast<int>(FReport->Units());
    TStrings* Papers = moPaperSize->Lines();
    TStrings* Units = moUnits->Lines();
    Text += (Paper < Papers->Count() ? Papers->Strings(Paper) : AnsiString()) + " ( " +
            FloatToStr(Page.ValueInUnits(TQRPage::LengthValue, FReport->Units())) + " x " +
            FloatToStr(Page.ValueInUnits(TQRPage::WidthValue, FReport->Units())) + " / " +
            (Unit < Units->Count() ? Units->Strings(Unit) : AnsiString()) + " ) ";
  }
  StatusBar->Panels()->Items(1)->SetText(Text);
}

// ---- Pages and zoom ---------------------------------------------------------------------

void TfrmVRPreview::UpdateControls() {
  // With no pages the navigation buttons go off and the page panel is emptied; the page box is
  // left as it was.
  QRPreview->ScrollToTopLeft();
  const int Count = QRPreview->PageCount();
  TStatusPanel* PagePanel = StatusBar->Panels()->Items(0);
  if (Count == 0) {
    for (TToolButton* Button : {btnFirstPage, btnPreviousPage, btnNextPage, btnLastPage}) Button->SetEnabled(false);
    PagePanel->SetText("");
    return;
  }
  const int Page = QRPreview->PageNumber();
  // E.g. page 3 of 10 shows "3 / 10". First and previous are enabled only above page 1, next and
  // last only below the count.
  PagePanel->SetText(IntToStr(Page) + " / " + IntToStr(Count));
  edtPageNo->SetText(IntToStr(Page));
  SelectZoomItem(QRPreview->Zoom());
  btnFirstPage->SetEnabled(Page > 1);
  btnPreviousPage->SetEnabled(Page > 1);
  btnNextPage->SetEnabled(Page < Count);
  btnLastPage->SetEnabled(Page < Count);
}

void TfrmVRPreview::SelectZoomItem(int Zoom) {
  const AnsiString Text = IntToStr(Zoom);
  // IndexOf gives -1 for a zoom the list lacks, which clears the selection.
  cboZoom->SetItemIndex(cboZoom->Items()->IndexOf(Text));
  // The box shows the zoom also when its item was selected already (the
  // typed text is replaced), and a zoom the list lacks (typed, or fitted to
  // the page) shows its number rather than an empty box.
  cboZoom->SetText(Text);
}

void TfrmVRPreview::SetZoom(int Zoom) {
  SelectZoomItem(Zoom);
  // An unchanged zoom skips the scroll and the set, but the box was still refreshed above.
  if (Zoom == QRPreview->Zoom()) return;
  QRPreview->ScrollToTopLeft();
  QRPreview->SetZoom(Zoom);
}

void TfrmVRPreview::GoToPage(int Page) {
  if (!FReport || QRPreview->PageCount() == 0) {
    edtPageNo->SetText("0");
    UpdateControls();
    return;
  }
  // Out-of-range pages are clamped: 0 goes to 1, and 15 of 10 pages goes to 10.
  QRPreview->SetPageNumber(std::clamp(Page, 1, QRPreview->PageCount()));
  UpdateControls();
}

// Text that is not a number gives 100. The first list item is taken as the upper bound and the
// last as the lower bound. An empty list or an item that is not a number falls back to the
// LargestListedZoom or SmallestListedZoom constant. With items "200" first and "25" last, typed
// "500" gives 200, "10" gives 25 and "abc" gives 100.
int TfrmVRPreview::TypedZoom(const AnsiString& Text) const {
  int Zoom = 0;
  if (!TryStrToInt(Trim(Text), Zoom)) return 100;
  TStrings* Items = cboZoom->Items();
  const int Largest = Items->Count() ? StrToIntDef(Items->Strings(0), LargestListedZoom) : LargestListedZoom;
  const int Smallest =
      Items->Count() ? StrToIntDef(Items->Strings(Items->Count() - 1), SmallestListedZoom) : SmallestListedZoom;
  return std::clamp(Zoom, Smallest, Largest);
}

void TfrmVRPreview::QRPreviewPageAvailable(TObject*, int) { UpdateControls(); }

void TfrmVRPreview::btnZoomToPageClick(TObject*) {
  // The window may just have been resized: its layout settles first.
  Application->ProcessMessages();
  // A fitted zoom is seldom a listed item; SelectZoomItem then shows its number in the box.
  QRPreview->ZoomToFit();
  SelectZoomItem(QRPreview->Zoom());
}

void TfrmVRPreview::btnZoomToWidthClick(TObject*) {
  Application->ProcessMessages();
  QRPreview->ZoomToWidth();
  SelectZoomItem(QRPreview->Zoom());
}

// An item picked from the list is applied unclamped; text that is not a number gives 100.
void TfrmVRPreview::cboZoomClick(TObject*) { SetZoom(StrToIntDef(Trim(cboZoom->Text()), 100)); }

// Leaving the box applies the typed text, clamped to the listed range by TypedZoom.
void TfrmVRPreview::cboZoomExit(TObject*) { SetZoom(TypedZoom(cboZoom->Text())); }

// The whole shift state is compared, so Ctrl+Shift+F11 does not toggle the button; only Ctrl+F11
// does.
void TfrmVRPreview::cboZoomKeyDown(TObject*, unsigned short& Key, TShiftState Shift) {
  // The export button is there for those who know the key.
  if (Key == kVkF11 && Shift == TShiftState{ssCtrl}) btnSaveBMP->SetVisible(!btnSaveBMP->Visible());
}

// Enter is swallowed and focus moves to the next control in tab order, so a control with an exit
// handler, such as the page box, applies its typed value.
void TfrmVRPreview::EnterMovesOn(TObject* Sender, char& Key) {
  if (Key != '\r') return;
  Key = 0;
  SelectNext(dynamic_cast<TWinControl*>(Sender), true, true);
}

void TfrmVRPreview::edtPageNoExit(TObject*) {
  // A page box that does not hold a number keeps the current page; GoToPage clamps the rest.
  GoToPage(StrToIntDef(Trim(edtPageNo->Text()), QRPreview->PageNumber()));
}

// The preview control moves the page itself; UpdateControls then brings the panel, box and buttons
// in line.
void TfrmVRPreview::btnFirstPageClick(TObject*) {
  QRPreview->First();
  UpdateControls();
}

void TfrmVRPreview::btnPreviousPageClick(TObject*) {
  QRPreview->Prior();
  UpdateControls();
}

void TfrmVRPreview::btnNextPageClick(TObject*) {
  QRPreview->Next();
  UpdateControls();
}

void TfrmVRPreview::btnLastPageClick(TObject*) {
  QRPreview->Last();
  UpdateControls();
}

// ---- Printing, closing ------------------------------------------------------------------

// The printer dialog over the report printer's settings (printer, copies,
// page range within the pages generated). A confirmed dialog sets the
// report's Tag to 0 and a cancelled one to 1: callers print only at 0.
static void RunPrinterSetup(TQuickRep& Report) {
  TQRPrinter* Printer = Report.QRPrinter();
  TPrintJobSettings Settings;
  Settings.PrinterIndex = Printer->PrinterIndex();
  Settings.Copies = Printer->Copies();
  Settings.FromPage = Printer->FromPage;
  Settings.ToPage = Printer->ToPage;
  TPrinterSetup Setup = PrinterSetupOf(Settings);
  // A cancelled dialog leaves the printer's index, copies and page range as they were; only a
  // confirmed one copies the chosen settings back.
  if (!ExecutePrintDialog(Setup, Printer->PageCount())) {
    Report.SetTag(1);
    return;
  }
  ApplyPrinterSetup(Setup, Settings);
  Printer->SetPrinterIndex(Settings.PrinterIndex);
  Printer->SetCopies(Settings.Copies);
  Printer->FromPage = Settings.FromPage;
  Printer->ToPage = Settings.ToPage;
  Report.SetTag(0);
}

void TfrmVRPreview::btnPrintClick(TObject*) {
  TfrmVRBaseFmt* Layout = FormatWindow();
  if (!Layout || !FReport) return;
  // Printed from the preview, each voucher counts as printed.
  Layout->PrintCountMode = pcmPrint;
  BringToFront();
  RunPrinterSetup(*FReport);
  // Tag is read right after the dialog: 0 means confirmed. The printing itself is done by the
  // layout window, not by the preview.
  if (FReport->Tag() == 0) Layout->Print();
  UpdateControls();
}

void TfrmVRPreview::btnExitClick(TObject*) { Close(); }

// Runs on close and again on destroy; without a bound report it does nothing.
void TfrmVRPreview::Unbind() {
  if (!FReport) return;
  FReport->QRPrinter()->SetShowingPreview(false);
}

void TfrmVRPreview::FormClose(TObject*, TCloseAction& Action) {
  // caFree frees the window after closing, which runs FormDestroy.
  Action = caFree;
  Unbind();
}

void TfrmVRPreview::FormDestroy(TObject*) {
  Unbind();
  // Detaches the page store so the preview control no longer refers to the report printer's store.
  QRPreview->SetPageStore(nullptr);
}

// ---- Sending ----------------------------------------------------------------------------

void TfrmVRPreview::btnEmailClick(TObject*) {
  // E-mail passes kind 1, GIF pages and an empty third argument; the fax path passes kind 2, JPG
  // and the server item's caption.
  if (TfrmVRBaseFmt* Layout = FormatWindow()) Layout->Send(1, pkGIF, "");
}

void TfrmVRPreview::btnFaxClick(TObject*) {
  // The fax button uses the popup menu's first server item; with no items it does nothing.
  TMenuItem* Servers = PopupMenuSendFax->Items();
  if (Servers->Count() == 0) return;
  FaxServerClick(Servers->Items(0));
}

void TfrmVRPreview::FaxServerClick(TObject* Sender) {
  auto* Item = dynamic_cast<TMenuItem*>(Sender);
  TfrmVRBaseFmt* Layout = FormatWindow();
  if (!Item || !Layout) return;
  Layout->Send(2, pkJPG, Item->Caption());
}

// ---- Export of the page shown -----------------------------------------------------------

void TfrmVRPreview::pmBMPClick(TObject*) { ExportShownPage(pkBMP); }
void TfrmVRPreview::pmJPGClick(TObject*) { ExportShownPage(pkJPG); }
void TfrmVRPreview::pmGIFClick(TObject*) { ExportShownPage(pkGIF); }
void TfrmVRPreview::pmPDFClick(TObject*) { ExportShownPage(pkPDF); }

// FExported is cleared first so that it lists only this run's files. The folder is
// <ClientPath>\c_data\<UserCode>, created when missing; if it cannot be made, a message shows and
// false is returned.
bool TfrmVRPreview::ExportShownPage(int Kind) {
  FExported.Clear();
  TfrmVRBaseFmt* Layout = FormatWindow();
  if (!Layout || !FReport) return false;
  AnsiString Client = Layout->ClientPath;
  // A backslash is added only to a non-empty ClientPath lacking a separator; an empty one gives a
  // relative c_data path.
  if (!Client.empty() && Client.back() != '\\' && Client.back() != '/') Client += "\\";
  const AnsiString Folder = NormalizePath(Client + "c_data\\" + Layout->UserCode);
  if (!DirectoryExists(Folder) && !ForceDirectories(Folder)) {
    AnsiString Text;
    GetLangText("TdmSingle", "sCreateDirError", Text, false, GB("创建目录失败："));
    KwConverter->MessageDialog(VarToStr(KwConverter->ToDisplay(Text + Folder)), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  const AnsiString Base =
      IncludeTrailingPathDelimiter(Folder) + Layout->ProgramCode + "_" + FormatDateTime("yyyymmddhhnnss", Now());

  // The page shown is a sheet; a half-page sheet holds two report pages.
  const int Shown = QRPreview->PageNumber();
  // A preview with no pages shows page 0, and nothing is exported.
  if (Shown < 1) return false;
  int First = Shown, Last = Shown;
  // E.g. half-page sheet 3 holds report pages 5 and 6.
  if (FReport->PageStyle() == qpsHalfPage) {
    First = 2 * Shown - 1;
    Last = 2 * Shown;
  }
  // Capped to the layout's page count, so with 5 pages sheet 3 exports only page 5.
  Last = std::min(Last, Layout->PageCount);
  for (int n = First; n <= Last; ++n) {
    // "%.3d" pads to at least three digits: page 7 appends "007", page 1234 appends "1234".
    AnsiString Name = Base + Format("%.3d", {n});
    // Only the pages that RenderPageImage reports as written are listed and offered for opening.
    if (Layout->RenderPageImage(Name, Kind, n)) FExported.Add(Name);
  }
  // No page written gives false without asking anything.
  if (FExported.Count() == 0) return false;

  AnsiString Ask;
  GetLangText("TdmSingle", "sOpenDoc", Ask, false, GB("转出文件为：%s") + "\r\r" + GB("是否打开文件？"));
  // The question names Base, without a page number.
  const AnsiString Question = VarToStr(KwConverter->ToDisplay(Format(Ask, {Base})));
  if (KwConverter->MessageDialog(Question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes) {
    // The files are opened by the names they were written under (the
    // picture library may have renamed them), so a folder with a dot in its
    // name opens the right files too.
    for (int i = 0; i < FExported.Count(); ++i) ShellExecute("OPEN", FExported.Strings(i));
  }
  // True once any file was written, whether or not the user chose to open them.
  return true;
}
