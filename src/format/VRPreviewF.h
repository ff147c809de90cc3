#pragma once
// TfrmVRPreview: the window that shows the pages a layout window generated
// into its report's printer. The layout window creates it owned by itself,
// hands it the report with ShowReport, sets up the send buttons and runs it
// modally; closing it tells the printer that no preview shows its pages any
// more. The user zooms and pages through the pages, prints them again
// through the layout window (then they count as printed), exports the page
// shown to a picture or PDF file, and sends the report by e-mail or fax.
// Its layout is forms/TfrmVRPreview.dfm.

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/StringList.h"
#include "src/framework/KWForm.h"

class TComboBox;
class TEdit;
class TImageList;
class TLabel;
class TMemo;
class TMenuItem;
class TPopupMenu;
class TQRPreview;
class TQuickRep;
class TSaveDialog;
class TStatusBar;
class TToolBar;
class TToolButton;
class TfrmVRBaseFmt;

class TfrmVRPreview : public TKWForm {
  KW_DECLARE_CLASS(TfrmVRPreview, TKWForm)
  KW_PUBLISHED(TfrmVRPreview)
 public:
  explicit TfrmVRPreview(TComponent* AOwner);

  // The zoom box's list runs from the largest zoom down to the smallest; a
  // typed zoom is kept between them.
  static constexpr int LargestListedZoom = 200;
  static constexpr int SmallestListedZoom = 20;

  // ---- Components of the form description -----------------------------------------
  TQRPreview* QRPreview = nullptr;
  TMemo* moPaperSize = nullptr;  // paper-size names by the report's paper number
  TMemo* moUnits = nullptr;      // unit names by the report's unit number
  TToolBar* ToolBar1 = nullptr;
  TToolButton* btnZoomToPage = nullptr;
  TToolButton* btnZoomToWidth = nullptr;
  TLabel* lblScale = nullptr;
  TComboBox* cboZoom = nullptr;
  TToolButton* btnPrint = nullptr;
  TToolButton* btnFirstPage = nullptr;
  TToolButton* btnPreviousPage = nullptr;
  TLabel* lblPageNo = nullptr;
  TEdit* edtPageNo = nullptr;
  TToolButton* btnNextPage = nullptr;
  TToolButton* btnLastPage = nullptr;
  TToolButton* btnSaveBMP = nullptr;
  TToolButton* btnExit = nullptr;
  TToolButton* btnEmail = nullptr;
  TToolButton* btnFax = nullptr;
  TStatusBar* StatusBar = nullptr;
  TImageList* Images = nullptr;
  TPopupMenu* PopupMenuSendFax = nullptr;
  TPopupMenu* pmuSaveBMP = nullptr;
  TMenuItem* pmBMP = nullptr;
  TMenuItem* pmGIF = nullptr;
  TMenuItem* pmJPG = nullptr;
  TMenuItem* pmPDF = nullptr;
  TSaveDialog* dlgSave = nullptr;

  // ---- Set up by the layout window ---------------------------------------------------
  // Binds the preview control to Report's printer at zoom 100 on page 1,
  // tells the printer that a preview shows its pages and fills the paper
  // panel from Report's page settings.
  void ShowReport(TQuickRep* Report);
  TQuickRep* Report() const { return FReport; }
  // The layout window that owns this window, or nullptr.
  TfrmVRBaseFmt* FormatWindow() const;

  // ---- Pages and zoom -----------------------------------------------------------------
  // Shows page Page, clamped to 1..the page count; without pages the page
  // box shows "0".
  void GoToPage(int Page);
  // Selects the zoom box's item for Zoom (none when it has none) and, when
  // Zoom is not the zoom shown, scrolls to the top left and zooms.
  void SetZoom(int Zoom);
  // After every page change and every new page: the page box, the page
  // panel, the zoom box and which navigation buttons can be pressed.
  void UpdateControls();
  // The zoom a text typed into the zoom box gives: kept between the
  // smallest and the largest listed zoom; 100 when it is no number.
  int TypedZoom(const AnsiString& Text) const;

  // ---- Export --------------------------------------------------------------------------
  // Writes the page shown as Kind (pkBMP, pkJPG, pkGIF, pkPDF) into the
  // user's folder under the client folder, "c_data" + UserCode, named
  // ProgramCode + "_" + the time + the logical page as three digits (both
  // halves of a half-page sheet), then offers to open the files.
  // True when a file was written; ExportedFiles() lists them.
  bool ExportShownPage(int Kind);
  // The files the last export wrote.
  const TStringList& ExportedFiles() const { return FExported; }

  // ---- Event handlers of the form description -------------------------------------
  void FormCreate(TObject* Sender) override;
  virtual void FormClose(TObject* Sender, TCloseAction& Action);
  virtual void FormDestroy(TObject* Sender);
  void QRPreviewPageAvailable(TObject* Sender, int PageCount);
  void btnZoomToPageClick(TObject* Sender);
  void btnZoomToWidthClick(TObject* Sender);
  void cboZoomClick(TObject* Sender);
  void cboZoomExit(TObject* Sender);
  void cboZoomKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
  void EnterMovesOn(TObject* Sender, char& Key);
  void edtPageNoExit(TObject* Sender);
  void btnPrintClick(TObject* Sender);
  void btnFirstPageClick(TObject* Sender);
  void btnPreviousPageClick(TObject* Sender);
  void btnNextPageClick(TObject* Sender);
  void btnLastPageClick(TObject* Sender);
  void btnExitClick(TObject* Sender);
  void btnEmailClick(TObject* Sender);
  void btnFaxClick(TObject* Sender);
  // The click of a fax server's menu item (the layout window's
  // SetupSendButtons makes one per fax server, captioned name + "(" +
  // address + ")").
  void FaxServerClick(TObject* Sender);
  void pmBMPClick(TObject* Sender);
  void pmGIFClick(TObject* Sender);
  void pmJPGClick(TObject* Sender);
  void pmPDFClick(TObject* Sender);

 private:
  void ShowPaperPanel();
  void SelectZoomItem(int Zoom);
  void Unbind();

  TQuickRep* FReport = nullptr;
  // The paper panel's own text, which heads the paper description.
  AnsiString FPaperText;
  TStringList FExported;
};
