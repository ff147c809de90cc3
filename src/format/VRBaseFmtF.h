#pragma once
// TfrmVRBaseFmt: the base of every layout ("format") window. It is an
// invisible window that owns the report QuickRep1 with its two data sets and
// is where one report run happens: the option window that owns it hands over
// the user's values and the query, asks it to bind and fetch the data, and
// then to preview or print. The same window is what users redesign at run
// time (DreamDesigner1) and what stored layouts are read into. Its layout is
// forms/TfrmVRBaseFmt.dfm.
//
// The order the option window relies on: create it owned by the option
// window (which implements IVRFormatOwner), set FormatName, let pending
// messages run, hand over the public values below, BindData, OpenData(Sql)
// (1 rows, 0 none, -1 failure), then PrintCountMode 0 and Preview, or
// PrintCountMode 1 and Print; read back the printer index; free the window.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Events.h"
#include "src/framework/KWForm.h"

class TClientDataSet;
class TDataSource;
class TDreamDesigner;
class TMemo;
class TMenuItem;
class TPopupMenu;
class TQRLabel;
class TQRProgressForm;
struct TPrintJobSettings;
class TQuickRep;
class IVRFormatOwner;
class TfrmVRConvPic;
class TfrmVRPreview;
class TfrmVRSendOut;

// When a voucher counts as printed (PrintCountMode).
enum : int { pcmPreview = 0, pcmPrint = 1, pcmSend = 2 };

// What a run into one PDF file is told (GenerateToPdf).
struct TPdfRunOptions {
  // The document's title; empty: the report title.
  AnsiString Title;
  // Told on the calling thread after each page generated and once at the
  // end: pages generated and pages written to the file so far (writing may
  // run behind generation).
  std::function<void(int Generated, int Written)> OnProgress;
  // Looked at between pages: once true, the run stops and leaves no file.
  const std::atomic<bool>* Cancel = nullptr;
  // Printing semantics: each voucher counts as printed (TC016) once the
  // file is complete. Otherwise nothing is counted, as in a preview.
  bool CountPrints = false;
  // Pages are played and compressed on a second thread while the next ones
  // are generated; the file is the same byte for byte either way.
  bool BackgroundWriter = true;
};

// What a run into one PDF file made.
struct TPdfRunResult {
  // False when the run was cancelled (no file then).
  bool Completed = false;
  int Vouchers = 0;
  int Pages = 0;  // pages of the document (sheets)
  uint64_t Bytes = 0;
};

// The layout commands of the designer's menu and the keyboard: Ctrl+S saves,
// Ctrl+N saves under a new name, Ctrl+Alt+L loads a layout from a local file;
// saving to a local file is a menu command only.
enum class TLayoutCommand { None, Save, SaveAs, SaveLocal, LoadLocal };
// The command of a key; other keys, and any other combination of Shift, Ctrl
// and Alt, give None.
TLayoutCommand LayoutCommandForKey(unsigned short Key, TShiftState Shift);

class TfrmVRBaseFmt : public TKWForm {
  KW_DECLARE_CLASS(TfrmVRBaseFmt, TKWForm)
  KW_PUBLISHED(TfrmVRBaseFmt)
 public:
  explicit TfrmVRBaseFmt(TComponent* AOwner);
  ~TfrmVRBaseFmt() override;

  // ---- Components of the form description -----------------------------------------
  TClientDataSet* ClientDataSet1 = nullptr;
  TQuickRep* QuickRep1 = nullptr;
  TClientDataSet* ClientDataSet2 = nullptr;
  TDreamDesigner* DreamDesigner1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TDataSource* dsBarCode = nullptr;
  TMemo* memoChCapital = nullptr;
  TMenuItem* miDel = nullptr;
  TQRLabel* qrLostFocus = nullptr;

  // ---- Values handed over by the option window ------------------------------------
  // "<New>" while no stored layout is in use.
  AnsiString FormatName = "<New>";
  AnsiString ProgramCode;
  AnsiString CompanyCode;
  AnsiString CompanyDbName;
  AnsiString UserCode;
  int DateType = 1;  // 1..5, the date styles of the option window
  AnsiString DateSeparator;
  // "Name=value" lines, not owned.
  TStrings* SysParams = nullptr;
  // The company's lines, not owned; line 1 is the company name.
  TStrings* CompanyInfo = nullptr;
  Variant Validator;
  Variant Counter;
  // Bit 0: e-mail allowed, bit 1: fax allowed.
  int SendModes = 0;
  // pcmPreview, pcmPrint or pcmSend; see CountPrint.
  int PrintCountMode = pcmPreview;

  // ---- State ---------------------------------------------------------------------
  // Recipients and pages registered for sending by the last generation.
  TStringList SendList;
  // Names of the layout components added at run time.
  TStringList AddedComponents;
  // The client installation folder, a prefix of the window's file names.
  AnsiString ClientPath;
  bool SaveOk = false;
  bool Saved = false;
  // The longest layout name accepted, in bytes.
  int MaxNameLength = 0;
  // Pages started by the current (or last) generation.
  int PageCount = 0;
  // Vouchers started by the current (or last) generation (voucher layouts;
  // 0 in reports without vouchers).
  int VoucherCount = 0;
  bool SendFailed = false;
  int ImageDpi = 96;
  bool CancelRequested = false;
  AnsiString BackgroundFile;
  // Copies of the converter's interface and database modes (0 without an
  // owner: the window is then not converted either).
  uint8_t UIConvertMode = 0;
  uint8_t DBConvertMode = 0;
  bool KeepHorzMargin = true;
  bool KeepVertMargin = true;
  // The words of capital amounts, memoChCapital lines 0 to 19.
  AnsiString CapitalWords[20];
  // The application server's object, fetched from the owner by BindData.
  Variant AppServer;
  // Why the last OpenMainData failed (the server's message), else empty.
  AnsiString OpenError;
  // The rows are read once, forward, by the run (a bulk run over rows
  // streamed from the server): set before OpenData, ClientDataSet1 is
  // opened in forward-only mode and holds one packet and the record before
  // it, so nothing may walk the rows before the pages are made. Voucher
  // layouts then learn their vouchers' lines from a narrow statement over
  // the same FROM and WHERE instead; where that cannot be had, the rows
  // are read again whole (ReadRowsWhole), which clears it. Cleared as well
  // when ClientDataSet1 has a sorted view, which fetches every row first.
  bool ForwardOnlyRows = false;
  // The statement OpenMainData fetched last.
  const AnsiString& MainSql() const { return FMainSql; }

  // ---- Event handlers of the form description -------------------------------------
  void FormCreate(TObject* Sender) override;
  virtual void FormDestroy(TObject* Sender);
  virtual void FormClose(TObject* Sender, TCloseAction& Action);
  virtual void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
  // Every generation pass starts here: the send list and the page count
  // start again.
  virtual void QuickRep1BeforePrint(TQuickRep* Sender, bool& PrintReport);
  // The preview pass begins: the progress window follows the printer.
  virtual void QuickRep1Preview(TObject* Sender);
  virtual void QuickRep1StartPage(TQuickRep* Sender);
  // The designer was switched on or off; off tells the owner design ended.
  virtual void DreamDesigner1ActiveChanged(TObject* Sender);
  // The layout commands of the designer's menu (the form's menus see their
  // shortcuts before OnKeyDown does).
  void nuSaveClick(TObject* Sender);
  void nuSaveAsClick(TObject* Sender);
  void nuSaveLocClick(TObject* Sender);
  void nuLoadLocClick(TObject* Sender);

  // ---- Operations ------------------------------------------------------------------
  // Print handler of asterisk texts; the base prints the text as it is.
  virtual void OnAsteriskPrint(TObject* Sender, AnsiString& Value);
  // Points the data sets at the owner's connection (providers "Provider1"
  // and "Provider2"), takes the server object, binds ConvertPrintText to the
  // data texts when the database needs its texts converted, and feeds the
  // barcode source from ClientDataSet1. Raises without an owner that
  // implements IVRFormatOwner.
  virtual void BindData();
  // Fetches the rows of Sql: 1 rows, 0 no rows, -1 failure. The base window
  // has no query of its own and answers 0; layouts use OpenMainData.
  virtual int OpenData(const AnsiString& Sql);
  // Print handler: the text in the interface's code page (direction
  // DBConvertMode); a failing conversion leaves it unchanged.
  virtual void ConvertPrintText(TObject* Sender, AnsiString& Value);
  // Called before design mode starts; nothing in the base.
  virtual void PrepareDesign();

  // ---- Print kinds of data texts (VRPrintKinds.cpp) --------------------------------
  // The capital-amount words of an amount text ("1,000.05"): "壹仟元零伍分";
  // "零元整" for zero and for a text that is not a number.
  virtual void AmountToChinese(const AnsiString& Text, AnsiString& Result);
  // The words of four digits without the group's unit: "0105" "壹佰零伍".
  virtual void GroupToChinese(const AnsiString& Digits, AnsiString& Result);
  // Binds the print handler of a data text's print kind (TKWQRDBText): 0 none,
  // 1 OnDatePrint, 2 OnPercentPrint, 3 OnChinesePrint, 4 OnAsteriskPrint,
  // 5 OnDictionaryPrint; other kinds and other components are left alone.
  // It is also the texts' kind-change event.
  virtual void BindOnPrint(TObject* Text);
  // The print handlers; each leaves the text as it was when it fails.
  // "yyyymmdd" in DateType and DateSeparator (empty when not a date).
  void OnDatePrint(TObject* Sender, AnsiString& Value);
  // The number (0 when not one) times 100 in shortest form and "%".
  void OnPercentPrint(TObject* Sender, AnsiString& Value);
  // AmountToChinese.
  void OnChinesePrint(TObject* Sender, AnsiString& Value);
  // The meaning of the text's code in the text's dictionary.
  void OnDictionaryPrint(TObject* Sender, AnsiString& Value);

  // Builds the pages into QuickRep1's printer without showing a preview:
  // every other top-level window but the option window is disabled and the
  // progress window shown meanwhile; afterwards (also on failure) the
  // windows are enabled and the window active before is activated again.
  // True when the printer finished and generation was not cancelled.
  bool Generate();
  // Generates and shows the pages in the preview window, modally. Nothing
  // is shown when generation fails or is cancelled.
  void Preview();
  // Generates and prints the pages through the report's printer. One set
  // of all pages goes to the printer as the pages are made and is not kept
  // (unless a preview shows them); a page range, or copies the file printer
  // repeats, keep the pages and print afterwards. The vouchers counted
  // during generation reach the server only once the job was delivered: a
  // run that is cancelled or whose job fails prints nothing and counts
  // nothing. True when the job was delivered.
  bool Print();
  // Generates the report's pages from the opened data (the pass a print or
  // preview makes, without any window) and writes them as one vector PDF
  // to FileName. The pages go to the file as they are made, so memory does
  // not grow with the run. The document is written under a temporary name
  // in FileName's folder and renamed to FileName only when complete: a
  // cancelled run answers Completed false, a failing one raises, and
  // neither leaves a file (an older FileName stays as it was).
  TPdfRunResult GenerateToPdf(const AnsiString& FileName, const TPdfRunOptions& Options);
  TPdfRunResult GenerateToPdf(const AnsiString& FileName) { return GenerateToPdf(FileName, TPdfRunOptions()); }
  // Switches design mode: PrepareDesign, the window maximised, the designer
  // on or off.
  void SetDesignMode(bool On);
  // Counts a voucher as printed or sent: Params holds table, column and
  // condition ("$$ASTTC", "TC016", "TC001='..' and TC002='..'"). In preview
  // mode nothing happens and nobody is called (0). While sending, the
  // server's UpdatePrintCount is called at once and its answer returned;
  // while printing directly the request waits for the job (see Print) and 0
  // is answered. A failing server call raises.
  int CountPrint(const Variant& Params);
  // Count requests of the current direct print that wait for the job.
  size_t PendingPrintCounts() const { return FPendingCounts.size(); }

  // The value of a system parameter: the text after "=" on the line of
  // SysParams that starts with Name and "="; empty when there is none.
  AnsiString SysParam(const AnsiString& Name) const;
  // The option window that owns this window, or nullptr.
  IVRFormatOwner* FormatOwner() const;
  // The progress window while Generate runs, else nullptr.
  TQRProgressForm* ProgressForm() const { return FProgress; }

 protected:
  // What OpenData does for a layout over ClientDataSet1: closes it, hands
  // Sql to its provider as the next statement and opens it. 1 when rows
  // came, 0 (and closed again) when none, -1 when fetching raised.
  int OpenMainData(const AnsiString& Sql);
  // For a layout that has to walk the rows before the pages after all: a
  // forward-only ClientDataSet1 fetches MainSql again, whole and on its
  // first record, and ForwardOnlyRows is cleared. Raises when the rows
  // cannot be fetched again; nothing happens to rows not read forward.
  void ReadRowsWhole();
  // A layout command of the menu or the keyboard (format storage carries
  // them out); the base window stores no layouts and ignores them.
  virtual void RunLayoutCommand(TLayoutCommand Command);

 private:
  void BindConvertPrintText();
  // OpenMainData's fetch: ForwardOnlyRows says the mode. 1 rows, 0 none
  // (closed again); raises when fetching fails.
  int FetchMainRows();
  void SendPendingCounts();
  // Print's job made as the pages are made (the pages are not kept). True
  // when the job was delivered; false when generation was cancelled.
  bool PrintWhileGenerating(const TPrintJobSettings& Job);

  TQRProgressForm* FProgress = nullptr;
  std::vector<Variant> FPendingCounts;
  AnsiString FMainSql;

  // ---- Output and delivery (VRBaseFmtOutput.cpp, VRBaseFmtSend.cpp) ------------------
 public:
  // Logical page N as a picture file of Kind (pkBMP, pkJPG, pkGIF, pkPDF) at
  // ImageDpi, the margins cut as KeepHorzMargin/KeepVertMargin say; Name gets
  // the kind's extension (the picture library may rewrite it further). False
  // when the page does not exist or the file was not written.
  bool RenderPageImage(AnsiString& Name, int Kind, int N);
  // Every page to BaseName + the page number (padded to the digits of
  // PageCount) with the progress dialog; the window is disabled meanwhile.
  // False when a page failed or Cancel was pressed.
  bool ExportPageImages(const AnsiString& BaseName, int Kind);
  // Registers the current voucher page for sending, to the recipient the
  // option window's send way gives for the current record (SendModes 1:
  // e-mail, 2: fax; otherwise nothing). Layouts call it for every page of a
  // voucher; Condition is empty on continuation pages, so that only the
  // first page counts the voucher as sent.
  void RegisterVoucher(const AnsiString& Table, const AnsiString& Condition);
  // Adds the page group "Page,Table;Column;Condition;" to the line of Key in
  // SendList ("Key=Email|Fax|groups"), starting the line when it is new.
  void AddSendEntry(const AnsiString& Key, const AnsiString& Email, const AnsiString& Fax, int Page,
                    const AnsiString& Table, const AnsiString& Column, const AnsiString& Condition);
  // Sends the registered pages: Type 1 by e-mail, 2 by fax through the fax
  // server whose address is between "(" and ")" in Data. False when there
  // are no pages or nothing is registered.
  bool Send(int Type, int Kind, const AnsiString& Data);
  void SendByEmail(int Kind);
  void SendByFax(int Kind, const AnsiString& Address);
  // The temporary folder and ProgramCode + "_" + yyyymmddhhnnss + "_".
  AnsiString MakeTempBaseName();
  // The pictures of one SendList value's pages, BaseName + page number,
  // with the progress dialog. False (and no file left) when a page failed
  // or Cancel was pressed. The vouchers the pages count are counted once
  // the recipient's pages were really sent (CountSentVouchers).
  bool MakeAttachments(const AnsiString& Value, const AnsiString& BaseName, int Kind, TStrings& Files);
  // One send-log record on the server: Message is "recipient|text"; the
  // flag is N once SendFailed is set.
  void LogSend(const AnsiString& Message);
  // The statement LogSend runs.
  AnsiString SendLogStatement(const AnsiString& Message) const;
  // The preview's send buttons: hidden with SendModes 0, otherwise e-mail
  // enabled by bit 0 and fax by bit 1; with fax, one fax-menu item per fax
  // server of the fax program. Both disabled when the fax program cannot be
  // created.
  void SetupSendButtons(TfrmVRPreview& Preview);
  // Told after every page exported, attached or handed to the fax program,
  // before pending messages run (a status line, a test pressing Cancel).
  std::function<void(int Done, int Count)> OnOutputProgress;
  // The progress dialogs while they show, else nullptr.
  TfrmVRConvPic* ConvPicDialog() const { return FConvPic; }
  TfrmVRSendOut* SendOutDialog() const { return FSendOut; }

 private:
  void OutputProgress(int Done, int Count);
  // MakeTempBaseName for a send run; a failure is logged and answers false.
  bool SendBaseName(AnsiString& BaseName);
  // Counts the vouchers of the recipient just sent (CountPrint, mode 2).
  void CountSentVouchers();
  void DeleteFiles(TStrings& Files);

  TfrmVRConvPic* FConvPic = nullptr;
  TfrmVRSendOut* FSendOut = nullptr;
  // The count requests of the attachments in hand.
  std::vector<Variant> FSendCounts;
};
