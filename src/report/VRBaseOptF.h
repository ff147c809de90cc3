#pragma once
// TfrmVRBaseOpt: the base of every report option window, and the class the
// controller drives. It adds to the option window base what every printed
// report needs: the print, preview, design, printer-setup and paper-size
// buttons, the layout and date-type choice on the system page, the fax and
// e-mail page, the report's statement in sections with the user's data
// rights, and the driving of the report's layout window for printing,
// preview, picture export and design. A concrete report sets FormatClass,
// fills the sections in BuildQuery and returns the statement from
// AssembleQuery. Its layout is forms/TfrmVRBaseOpt.dfm.

#include <functional>

#include "platform/rtl/StringList.h"
#include "src/format/VRFormatOwner.h"
#include "src/framework/BaseGene.h"

class TComboBox;
class TEdit;
class TKwRadioGroup;
class TMemo;
class TPrintDialog;
class TfrmVRBaseFmt;
struct TPageOutputClass;
struct TPdfRunOptions;
struct TPdfRunResult;

class TfrmVRBaseOpt : public TfrmBaseGene, public IVRFormatOwner {
  KW_DECLARE_CLASS(TfrmVRBaseOpt, TfrmBaseGene)
  KW_PUBLISHED(TfrmVRBaseOpt)
 public:
  explicit TfrmVRBaseOpt(TComponent* AOwner);
  ~TfrmVRBaseOpt() override;

  // ---- Components of the layout --------------------------------------------------
  TMemo* moPaperSize = nullptr;  // paper size names by number
  TMemo* moUnits = nullptr;      // report unit names by number
  TTabSheet* tsFEP = nullptr;
  TKwRadioGroup* rgSendType = nullptr;
  TLabel* lblSendStatus = nullptr;
  TComboBox* cboSendStatus = nullptr;
  TLabel* lblSendWay = nullptr;
  TComboBox* cboSendWay = nullptr;
  TLabel* lblFaxEmail = nullptr;
  TEdit* edtFaxEmailData = nullptr;
  TLabel* lblFormStyleName = nullptr;
  TComboBox* cboFormStyleName = nullptr;
  TF2Button* btnDelFormStype = nullptr;
  TLabel* lblDateType = nullptr;
  TComboBox* cboDateType = nullptr;
  TButton* btnPreview = nullptr;
  TButton* btnDesign = nullptr;
  TButton* btnPrintSetup = nullptr;
  TButton* btnPaperSize = nullptr;
  TPrintDialog* PrintDialog = nullptr;

  // ---- Event handlers -------------------------------------------------------------
  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormDestroy(TObject* Sender);
  void btnOkClick(TObject* Sender);
  void btnPreviewClick(TObject* Sender);
  void btnDesignClick(TObject* Sender);
  void btnPrintSetupClick(TObject* Sender);
  void btnPaperSizeClick(TObject* Sender);
  void btnDelFormStypeClick(TObject* Sender);
  void rgSendTypeClick(TObject* Sender);
  void cboSendWayChange(TObject* Sender);
  void cboFormStyleNameDropDown(TObject* Sender);
  void cboFormStyleNameKeyPress(TObject* Sender, char& Key);
  void pgOptionChange(TObject* Sender);
  void tsOption2Show(TObject* Sender);

  // ---- Overrides of the option window base ---------------------------------------
  void DeclareOptions() override;
  bool Initialize(const Variant& Params) override;
  bool GetOptionValues(Variant& Values, int Index) override;
  bool GetOptionCaptions(Variant& Captions, int Index) override;
  void RightsChanged() override;

  // ---- What the layout window needs of its owner -----------------------------------
  TCustomRemoteServer* FormatConnection() override;
  Variant FetchServerObject() override;
  // Design ended: this window is enabled again, the design window closed,
  // the layout list reloaded and this window brought to the front.
  void EndDesign() override;

  // ---- Virtual operations, in slot order ----------------------------------------------
  // The layout from the program's settings and the send options' defaults.
  virtual void InitOutputOptions();
  // Prints (Preview false) or previews the report with the window's options,
  // with the user's table rights injected.
  virtual bool RunReport(bool Preview);
  // The same for option values given by the host (no table rights); the
  // layout is the user's saved default for Options[0].
  virtual bool RunReportFor(const Variant& Options, bool Preview);
  // Lists the controls a condition scheme stores in SchemeControlList.
  virtual void CollectSchemeControls();
  // Mode 0 (values from the window): the send status is taken from the
  // options; mode 1 (values from the host): no send status. Reports fill
  // the sections after running this.
  virtual void BuildQuery(int Mode, const Variant& Options);
  // Called when the layout window has rows.
  virtual void AfterDataOpened(TfrmVRBaseFmt* FormatWindow);
  // Adds the send-status and rights conditions to WherePart; reports return
  // the statement after running this.
  virtual void AssembleQuery(AnsiString& Sql);
  // Collects the options, builds and assembles the statement without
  // running it; 0.
  virtual int PrepareQuery();
  // Writes the pages for the given options as pictures of Kind (0 BMP, 1
  // JPG, 2 GIF, 3 PDF page) named from Target at Dpi. Reserved is unused.
  virtual bool ExportReportImages(const Variant& Options, int Kind, const AnsiString& Reserved,
                                  const AnsiString& Target, int Dpi);

  // ---- Running ----------------------------------------------------------------------
  // Prints or previews Sql through a new layout window; true only when rows
  // came and the pages were shown or printed. The layout window is freed.
  bool RunWithSql(const AnsiString& Sql, bool Preview);
  // Creates and fills the layout window and fetches the rows of Sql: 1 rows
  // (the window is kept in FormatWindow), 0 no rows, -1 failure (messages
  // shown, the window freed). PacketRows above 0: the rows come from the
  // server in packets of that many as the report reads them, instead of
  // all at once, and are read once, forward (ForwardOnlyRows): the layout
  // window holds one packet of them, not the whole result.
  int LoadFormatWindow(const AnsiString& Sql, int PacketRows = 0);
  // The layout window of the current run (between LoadFormatWindow and its
  // release), else nullptr.
  TfrmVRBaseFmt* FormatWindow = nullptr;
  // The statement of the last run as the layout window sent it to the
  // server, and the pages that run generated (0 without rows).
  AnsiString LastStatement;
  int LastPageCount = 0;
  // Told of a run's progress when assigned: Stage "generated" after each
  // page made (Total 0: not known yet), "written" after each page written
  // to files (of Total).
  std::function<void(const char* Stage, int Done, int Total)> OnRunProgress;
  // Writes the pages for the window's own conditions, as a print run would
  // collect them, through the page output of that name (BMP, JPG, GIF, PNG,
  // a PDF kind) to files named from Target at Dpi (several pages of a
  // picture kind are numbered: "Page1.png", "Page2.png"). True when the
  // pages were written.
  bool RunReportToFiles(const AnsiString& OutputName, const AnsiString& Target, int Dpi);
  // The bulk run: the pages for the window's own conditions, as a print run
  // collects them, written as one vector PDF document FileName (its folder
  // made when missing) by the layout window's GenerateToPdf; the rows come
  // in packets of BulkPacketRows. Not completed when the conditions are
  // incomplete, no rows come or the run was cancelled; the window showed
  // why, as a print run does. Raises nothing: a failure is shown as an
  // error.
  TPdfRunResult RunReportToPdf(const AnsiString& FileName, const TPdfRunOptions& Options);
  static constexpr int BulkPacketRows = 5000;

  // Stores the layout class and reloads the layout list.
  void SetFormatClass(const TClassInfo* Class);
  // Reloads cboFormStyleName from the layouts stored for FormatClass whose
  // option state matches the window.
  void LoadLayoutList();
  // Whether a layout saved for State (lines "Component:...=value") fits the
  // window's current option controls.
  bool OptionStateMatches(const AnsiString& State);
  // Applies the send type and send way: send mode, columns, the address
  // edit and the Enter stops.
  void ApplySendWay();

  // ---- Query sections ----------------------------------------------------------------
  // Each setter trims its text, puts its keyword in front unless the text
  // starts with it, and appends one blank.
  void SetSelectPart(const AnsiString& Text);
  void SetFromPart(const AnsiString& Text);
  void SetWherePart(const AnsiString& Text);
  void SetGroupByPart(const AnsiString& Text);
  void SetOrderByPart(const AnsiString& Text);
  void SetJoinPart(const AnsiString& Text);
  // Appends "(" + Field + OpValue + ")" to Where (joined by " and "); nothing
  // when either is empty. No keyword is added.
  static void AddRawCondition(AnsiString& Where, const AnsiString& Field, const AnsiString& OpValue);
  // The user's per-table rights injected behind every FROM of Sql, when the
  // rights data says they apply; otherwise Sql unchanged.
  AnsiString ApplyTableRights(const AnsiString& Sql);
  // Element Index (counted from the array's low bound) of a one-dimensional
  // array as text; empty when Array is no array or has no such element.
  static AnsiString ElementText(const Variant& Array, int Index);

  // ---- State ----------------------------------------------------------------------------
  const TClassInfo* FormatClass = nullptr;
  TfrmVRBaseFmt* DesignWindow = nullptr;
  TStringList CompanyInfo;
  int PrinterIndex = -1;
  AnsiString MainTable;
  AnsiString SelectPart, FromPart, WherePart, GroupByPart, OrderByPart, JoinPart;
  bool SqlBuilderEnabled = true;
  int SqlDialect = 0;
  Variant RightsData;
  bool UseRightsFilter = true;
  bool ImageKeepLeft = false;
  bool ImageKeepTop = false;
  bool ExtensionEnabled = false;
  AnsiString LayoutOptionControls;
  AnsiString ClientPath;
  AnsiString ProfilePath;
  AnsiString RTBuilderDataPath;
  AnsiString SendRoutes;
  int SendMode = 0;  // 0 print, 1 e-mail, 2 fax
  AnsiString SendKeyColumn;
  AnsiString SendAddressColumn;
  AnsiString SendStatusColumn;
  AnsiString SendStatusCondition;
  AnsiString FormatNameFromHost;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // A new layout window of FormatClass owned by this window.
  TfrmVRBaseFmt* NewFormatWindow();
  void ReleaseFormatWindow();
  // Hands the pages FormatWindow makes to OnRunProgress.
  void FollowGeneratedPages();
  // The host's saved layout for Key selected in cboFormStyleName.
  void SelectHostLayout(const Variant& Key);
  // Writes the generated pages of FormatWindow as pictures of Kind.
  bool ExportPages(const AnsiString& Target, int Kind, int Dpi);
  // Writes the generated pages of FormatWindow through Output.
  bool WritePages(const TPageOutputClass& Output, const AnsiString& Target, int Dpi);
  // The statement of the window's own conditions with the user's table
  // rights, as a print run sends it; false when the options are incomplete.
  bool WindowStatement(AnsiString& Sql);
  void ShowFetchFailed();
  void AddEnterStop(TWinControl* Control);
  void RemoveEnterStop(TWinControl* Control);
  // The layout name as the database has it.
  AnsiString LayoutName();
};
