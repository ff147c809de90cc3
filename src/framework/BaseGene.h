#pragma once
// TfrmBaseGene: the base of every option (condition) window. The controller
// creates it through the registered option-window class, gives it the
// library's path and the host object, and initialises it with the host's
// parameters: the window reads them, attaches the host's services, lets every
// level declare its option items and connects to the application server.
// Descendants override the virtual operations and run the inherited one
// first. Its layout is forms/TfrmBaseGene.dfm: the scheme panel, the option
// pages with the print date, OK and Cancel, and the server connection.

#include <cstdint>
#include <vector>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Variant.h"
#include "src/framework/KWForm.h"

class TButton;
class TCodeConverter;
class TClientDataSet;
class TDBLabel;
class TExtPageControl;
class TF2Button;
class TField;
class TImageList;
class TLabel;
class TListView;
class TMaskEdit;
class TPanel;
class TPopupMenu;
class TSelectPanel;
class TSimpleObjectBroker;
class TSocketConnection;
class TSplitter;
class TTabSheet;
class TToolBar;
class TToolButton;
class TVarRec;

// The messages that matter to an option window.
inline constexpr UINT WM_F2ACTION = 0x040A;  // user message 10: F2 on the control in LParam

class TfrmBaseGene : public TKWForm {
  KW_DECLARE_CLASS(TfrmBaseGene, TKWForm)
  KW_PUBLISHED(TfrmBaseGene)
 public:
  static const TMessageTable& StaticMessageTable();
  const TMessageTable& MessageTable() const override { return StaticMessageTable(); }

  explicit TfrmBaseGene(TComponent* AOwner);
  ~TfrmBaseGene() override;

  // ---- Components of the layout --------------------------------------------------
  TPanel* pnlCondition = nullptr;
  TLabel* lblCondition = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* btnInsert = nullptr;
  TToolButton* btnOpen = nullptr;
  TToolButton* btnDelete = nullptr;
  TToolButton* ToolButton1 = nullptr;
  TListView* lstCondition = nullptr;
  TSplitter* Splitter1 = nullptr;
  TExtPageControl* pgOption = nullptr;
  TTabSheet* tsOption1 = nullptr;
  TTabSheet* tsOption2 = nullptr;
  TDBLabel* lblToday = nullptr;
  TMaskEdit* edPrintDate = nullptr;
  TF2Button* btnPrintDate = nullptr;
  TPanel* Panel1 = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;
  TSocketConnection* MainMidas = nullptr;
  TSimpleObjectBroker* ObjBroker = nullptr;
  TClientDataSet* ClientDataSet1 = nullptr;
  TPopupMenu* muOperation = nullptr;
  TPopupMenu* mnList = nullptr;
  TImageList* ImageList1 = nullptr;
  TImageList* ImageList2 = nullptr;

  // ---- Event handlers ---------------------------------------------------------------
  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  // Option windows free themselves when closed.
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
  void FormKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift);
  void FormKeyPress(TObject* Sender, char& Key);
  void FormResize(TObject* Sender);
  void pgOptionChanging(TObject* Sender, bool& AllowChange);
  void pgOptionChange(TObject* Sender);
  void tsOption2Show(TObject* Sender);

  // ---- Virtual operations, in slot order ----------------------------------------------
  // Arranges the system page the first time it is shown.
  virtual void LayoutSystemPage();
  // Builds CollectedOptions = [environment, captions, values]; false with a
  // message when a level delivered too few items.
  virtual bool CollectOptions();
  // Declares the option items, date fields and counts; descendants call the
  // inherited one first and then AddOptionCount with their own count.
  virtual void DeclareOptions();
  // (PhraseLookup and SetRequiredFields come with the host services and the
  // field checks below.)
  // Gives the window's client data sets display labels and text handlers in
  // the interface's code page.
  virtual void ConvertFieldLabels();
  // Runs after the parameters are read: colours, host objects, declarations.
  virtual void AfterParams();
  // Reads the host's parameters [user, company, company database, host
  // window, rights], attaches the host's services, declares the options and
  // connects to the application server. False at once for a second call.
  virtual bool Initialize(const Variant& Params);
  virtual bool GetOptionValues(Variant& Values, int Index);
  // Run-request values given by position; the base window has none.
  virtual bool ApplyRunValues(const Variant& Values);
  virtual bool GetEnvironment(Variant& Env, int Count);
  virtual bool GetOptionCaptions(Variant& Captions, int Index);
  // (RightsChanged comes with the host services below.)
  // (F2Lookup comes with the host services below.)
  // After the connection's address is set, before connecting.
  virtual void ConnectionPrepared(TSocketConnection* Connection);
  // Condition schemes (GeneConditionCF) fill these in.
  virtual bool SaveScheme(const Variant& Props, const AnsiString& SchemeName, int Flag);
  virtual bool ApplyScheme(const Variant& Props, const Variant& Values);
  virtual void LoadSchemeList();
  virtual void SchemeOpened();
  // A run request with a mode above 2.
  virtual void RunMode(int Mode);
  virtual void BeforeApplyValue(TComponent* Control, const Variant& Value);
  virtual void AfterApplyValue(TComponent* Control, const Variant& Value);
  // F2 on Control: focuses it and, for the print date, runs the date picker.
  virtual void F2Action(unsigned short Key, TWinControl* Control);

  // ---- Operations ---------------------------------------------------------------------
  // Stores the module path. A file whose extension is not the shared
  // library's (".so", any case) is the stand-alone test program: the window
  // then initialises itself at once with ["796", "QVTest60", "QVTest60"].
  void SetModulePath(const AnsiString& Path);
  // Whether ModulePath names a shared library.
  bool IsLibrary() const;
  // The host's run request; element 1 of Params is [mode, [by names, values]].
  virtual void RunConditions(const Variant& Params);
  // Whether every control a run request names can take a value: V[0] the
  // name entries (element 1 a component name), V[1] the values.
  bool ApplyNamedValues(const Variant& V);
  // OptionCount := Count plus the reserved items (unless already counted).
  void AddOptionCount(int Count);
  // Values[Index] := [chr(4), begin, end] of two displayed dates as
  // "YYYYMMDD", in order.
  void PutRange(const AnsiString& BeginText, const AnsiString& EndText, Variant& Values, int Index);
  // Values[Index] := a selection panel's range [chr(4), begin, end] or its
  // list [chr(5), [caption, sub-items...]...].
  void PutPanelValue(TSelectPanel* Panel, Variant& Values, int Index);

  // The program code the module's file name gives: the name without folder
  // and extension, without its last letter (the client marker; the last two
  // in test mode), at least six characters, in upper case.
  static AnsiString ProgramCodeFromPath(const AnsiString& Path, bool Library);

  // ---- State ----------------------------------------------------------------------------
  AnsiString ModulePath;
  AnsiString UserCode;
  AnsiString CompanyCode;
  AnsiString CompanyDatabase;
  uintptr_t HostWindow = 0;
  Variant UserRights;
  AnsiString ProgramCode;
  AnsiString ServerClassName;
  AnsiString ProgramName;
  AnsiString CaptionName;
  AnsiString VersionStamp = "870401-0.00.00";
  AnsiString ReportKind = "R";
  int EnvCount = 9;
  int OptionCount = 0;
  int ReservedCount = 0;
  uint8_t FeatureFlags = 0;
  Variant CollectedOptions;
  Variant RunRequest;
  bool UseNames = true;
  bool AutoRun = false;
  Variant ServerObject;
  bool ServerIsLocal = false;
  // Controls after which Enter moves to the next page.
  std::vector<TWinControl*> EnterStopControls;
  bool SystemPageReady = false;
  // The host's automation object, handed over by the controller.
  Variant HostObject;
  // Copied by the controller when the window is destroyed.
  int32_t ResultCode = 0;
  Variant ResultValue;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool PrepareConnection();
  bool ConnectServer();
  void RequestClose();
  void RepaintHost();
  // Enter on the active control; true when it was used.
  bool EnterKey(TWinControl* Active);
  bool IsEnterStop(TWinControl* Control) const;
  void FocusFirstControl(TWinControl* Page);
  AnsiString SectionText(const char* Key, const AnsiString& Default);
  bool CheckPart(const Variant& Part, int Count, const AnsiString& Section);
  void FieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void FieldSetText(TField* Sender, const AnsiString& Text);
  void WMF2Action(TMessage& Message);
  void WMMove(TMessage& Message);
  void CMFocusChanged(TMessage& Message);

  bool FSwallowReturn = false;

 public:
  // Messages, host services, required and date fields: declared below and
  // defined in BaseGeneMessages.cpp, BaseGeneHost.cpp and BaseGeneFields.cpp.

  // ---- Messages (BaseGeneMessages.cpp) -----------------------------------------
  // A message code is "Type;ID[;arg...]": a type letter (C, D, E, I,
  // Q, W, others), a six-digit catalogue number and up to ten arguments. A
  // positive number is looked up, recorded and shown; zero or negative (the
  // sign is dropped before the look-up) only looked up and recorded.

  // Every message code raised since the last reset, each followed by "; ".
  AnsiString PendingCodes;
  // Every distinct resulting text, each followed by "; ".
  AnsiString PendingTexts;
  // While set, only error messages are shown (the page-change check).
  bool QuietMessages = false;
  // The control that last had the focus; an error message gives it back.
  TWinControl* LastFocused = nullptr;

  // Records and shows (or only records) a message code; an empty one empties
  // both pending lists. Nothing happens while the Cancel button is the active
  // control, so leaving a field by pressing Cancel raises no message. More
  // than ten arguments raise Exception.
  void ReportMessage(const AnsiString& MessageCode);
  // Records a free text (an exception's message) as "E;-1" without showing
  // it; an empty text empties both lists. Same Cancel-button rule.
  void RecordError(const AnsiString& Text);
  // Looks up Type/ID, formats it with Args and shows it with the dialog kind
  // of the type and Buttons (an empty set: the type's default buttons).
  // Returns the modal result; the pending lists are not touched.
  TModalResult ShowCodedMessage(const AnsiString& Type, const AnsiString& ID, TMsgDlgButtons Buttons = {},
                                const std::vector<Variant>& Args = {});
  // The catalogue text of Type/ID from the host, converted for display;
  // without a host object a fixed text naming both.
  AnsiString GetMessageText(const AnsiString& Type, const AnsiString& ID);
  // The message box behind all of the above; 0 when nothing was shown.
  TModalResult ShowMessageDlg(const AnsiString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

  // ---- Host services (BaseGeneHost.cpp) ------------------------------------------
  // Decoded rights data of the application server's PowerData.
  struct TRightsData {
    AnsiString Field1;      // first field of the rights line
    bool Flag2 = false;     // second field is "Y"
    bool Flag3 = false;     // third field is "Y"
    AnsiString RightsText;  // fourth field
    AnsiString Field5;
    AnsiString Field6;
    AnsiString Element2;    // elements 2 and 3 of the data, as texts
    AnsiString Element3;
    bool SeventhRight = false;  // seventh character of RightsText is not "N"
    bool EighthRight = false;   // eighth character of RightsText is not "N"
  };

  // The host's sub-objects, or Unassigned when the host lacks them.
  Variant CounterObject;
  Variant ValidatorObject;
  Variant LookupObject;
  // The company's system information (name=value), loaded on first use.
  TStringList SysInfo;
  AnsiString CompanyName;
  int ProductVersionType = 0;
  int ProductID = 3;
  WideString DataLimit;
  TRightsData Rights;
  // The program master's log flag.
  bool WantLog = false;

  // Takes the host object (a new "CortanWorkCenter.Manager" in stand-alone
  // test mode), its counter (and with it the system information and the
  // company name) and validator, VersionType and ProductID. Only VersionType
  // may raise: a host without it cannot serve this window.
  void AttachHostObjects();
  // Takes the lookup-window object when FeatureFlags asks for it (bit 4).
  void AttachLookupObject();
  // Key empty: loads the whole system information and answers "". Otherwise
  // the value of Key ("" when missing or on any error).
  AnsiString GetSysValue(const AnsiString& Key);
  // QueryData (Query) or CheckValue of the validator on Table/Kind with
  // Values; Result receives the row(s), converted for display when the window
  // has been converted. False when not found, on any error or without a
  // validator.
  bool ValidateValue(const AnsiString& Table, const AnsiString& Kind, bool Query, Variant& Result,
                     const Variant& Values);
  // The program's name from the program master (ADMMB "01"); also sets
  // WantLog and ProgramName.
  AnsiString GetProgramName();
  // The host counter's next value for Name; Src travels by reference.
  void GetCounterValue(const AnsiString& Name, Variant& Src, Variant& Result);
  // The phrase picker: the chosen common text becomes Control's text.
  virtual void PhraseLookup(TControl* Control);
  // The host's pick list. Result: Unassigned (no lookup window, or
  // cancelled), a value, or an array of rows whose element 0 is the code.
  virtual void F2Lookup(const AnsiString& Name, const AnsiString& Param, Variant& Result, bool Multi,
                        const AnsiString& Current, const Variant& Values);
  // F2 on a part of a selection panel: the list gets every chosen row (at
  // most four columns unless AllColumns), an edit the chosen code.
  void PanelF2(TControl* Control, const AnsiString& Name, const AnsiString& Param, const AnsiString& Current,
               const Variant& Values, bool AllColumns = false);
  // The host's date picker, started at Text ("yyyymmdd") or today; Result is
  // the chosen date for display, Text when none was chosen, "" without a
  // lookup window.
  void PickDate(const AnsiString& Text, bool RocYear, AnsiString& Result);
  // F1: asks the host for the help topic of the program code.
  void ShowHelp();
  // Decodes the PowerData answer into Rights and DataLimit, then RightsChanged.
  void DecodeRights(const Variant& Data);
  // Called after the rights data is decoded; descendants enable controls.
  virtual void RightsChanged();

  // ---- Required and date fields (BaseGeneFields.cpp) -------------------------------
  // Date display types 1-5 and the separator come from the system information
  // ("Sys001", default 1; "Sys002", default "/"), read each time.

  AnsiString RequiredFieldList;
  AnsiString DateFieldList;
  AnsiString YearMonthFieldList;
  // "name=colour" of the controls before any painting; a selection panel's
  // parts as "panel.edBegin", "panel.edFinal", "panel.ListBox".
  TStringList ColourTable;
  // Replaced handlers: the line "name.event.Code" carries the code pointer as
  // its object, "name.event.Data" the data pointer; the first line of a name
  // holds the handler from before the first hook.
  TStringList DateHookTable;
  TStringList RequiredHookTable;
  // Set by a failed check: the replaced handler is not called and a page
  // change is refused.
  bool Blocked = false;

  int DateType();
  AnsiString DateSeparator();
  AnsiString DateEditMask();
  AnsiString YearMonthEditMask();
  AnsiString EmptyDateText();
  AnsiString EmptyYearMonthText();

  void RecordColours(TWinControl* Container);
  void RestoreColours(TWinControl* Container);
  // Paints the listed controls light yellow and hooks the OK, Query, Design
  // and period buttons so that they test the list first. Entries are
  // "Name[;Flag[;Part]]": Flag "N" or a number paints only; Part chooses a
  // selection panel's parts (0 all, 1 begin, 2 end, 3 list).
  virtual void SetRequiredFields(const AnsiString& Names);
  // Hooks OnEnter/OnExit of the listed controls (the print date stays).
  void SetDateFields(const AnsiString& Names);
  // True (with "E;000037" and the focus on it) at the first tested entry
  // that is blank.
  bool RequiredMissing(const AnsiString& Names);
  // Prepare: gives the field its mask or blank text. Otherwise validates it
  // ("E;000005" and the focus on the first bad edit). Both end by reporting
  // their resulting message code, which is empty on success.
  bool CheckDateField(TControl* Control, bool Prepare);
  bool CheckYearMonthField(TControl* Control, bool Prepare);
  // A displayed date as "yyyymmdd" ("" for a blank one, Text itself when it
  // is unreadable); a displayed month as "yyyymm".
  AnsiString DisplayToDate(const AnsiString& Text);
  AnsiString DisplayToYearMonth(const AnsiString& Text);
  // The installed handlers.
  void DateFieldEnter(TObject* Sender);
  void DateFieldExit(TObject* Sender);
  void RequiredExit(TObject* Sender);
  TNotifyEvent OnDateFieldEnter() const;
  TNotifyEvent OnDateFieldExit() const;
  TNotifyEvent OnRequiredExit() const;
  // What the page control asks before it changes page: runs the active
  // control's exit check quietly; false when the check failed.
  bool PageChangeAllowed();
  // Gives Control the focus when it can take it. A window that is not shown
  // (a host may run it hidden) only makes it the active control, since a
  // hidden window cannot take the focus.
  void FocusField(TWinControl* Control);

  // Publishes the three events above (read-only) and WantLog; the class's
  // own publishing calls it.
  static void PublishHelperMembers(TPublisher<TfrmBaseGene>& P);

 protected:
  // The window's code-page converter, the base form's "KwConverter".
  TCodeConverter& Converter();
  // Whether the window's own texts have been converted for display; results
  // from the host are converted for display only then.
  bool WindowConverted() const;
  // A text of the window's language section "TfrmBaseGene", Default (for
  // display) when the language file has none.
  AnsiString LangText(const AnsiString& Key, const AnsiString& Default);

 private:
  bool CancelIsActive();
  // The catalogue text formatted with Args; when looking it up or formatting
  // fails, the raw text, a carriage return and each of Texts followed by ";".
  AnsiString FormattedMessage(const AnsiString& Type, const AnsiString& ID, const std::vector<TVarRec>& Args,
                              const std::vector<AnsiString>& Texts);
  // The date check of the entered or left field (Prepare on entering), then,
  // when it passes, the field's own handler of Event.
  void RunDateCheck(TObject* Sender, bool Prepare, const AnsiString& Event);
  bool CheckDateKindField(TControl* Control, bool Prepare, bool YearMonth);
  void HookEvent(TStringList& Table, TComponent* Component, const AnsiString& Event, const TMethod& Handler);
  TMethod PreviousHandler(const TStringList& Table, const AnsiString& Name, const AnsiString& Event) const;
  void UnhookEvent(TStringList& Table, TComponent* Component, const AnsiString& Event);
  void PaintRequired(TComponent* Component, int Part);
  bool IsBlank(TControl* Control);
  void FocusMissing(TControl* Control);

  // Condition schemes: declared below and defined in BaseGeneSchemes.cpp; the
  // save dialog is GeneConditionCF.h, the date environment SchemeDateEnv.h.
 public:
  // ---- Condition schemes (BaseGeneSchemes.cpp) -------------------------------------
  // The scheme panel on the left keeps named states of the window on the
  // application server, per user and program. SaveScheme, ApplyScheme,
  // LoadSchemeList, SchemeOpened and the apply hooks are the virtual
  // operations above; a scheme is a property list ("Component.Property;"
  // entries) and one value line per entry, each ended by CR LF.

  // The entries a save stores. The base starts it empty; the report option
  // window lists its controls in it.
  AnsiString SchemeControlList;
  // The date-environment rows of the last save dialog, one text a row.
  TStringList DateEnvRows;
  // Why the last save or apply failed: the server's answer or the error's
  // text; empty after a success.
  AnsiString LastSchemeError;

  // Save: the active field's exit check, the save dialog, SaveScheme with
  // SchemeControlList, the list again. A failed save is shown with its
  // reason.
  void btnInsertClick(TObject* Sender);
  // Open (also the list's double click and the menu): applies the selected
  // scheme; a scheme that does not fit is reported as "R;200235".
  void btnOpenClick(TObject* Sender);
  // Delete after a confirmation; the server's refusal is raised.
  void btnDeleteClick(TObject* Sender);
  // In-place rename; refused names keep the old one, the server's refusal
  // is shown and raised.
  void lstConditionEdited(TObject* Sender, class TListItem* Item, AnsiString& S);
  // Cycles the list's view style through the published handlers below.
  void ToolButton1Click(TObject* Sender);
  void ViewIconExecute(TObject* Sender);
  void ViewSmallIconExecute(TObject* Sender);
  void ViewListExecute(TObject* Sender);
  void ViewReportExecute(TObject* Sender);

  // The date environment's result for one date field: "yyyymmdd" ("yyyymm"
  // for a year-month field); for a selection panel its begin and end
  // separated by the character 3.
  AnsiString EncodeDateEnv(TControl* Control);
  // The value line of one property-list entry.
  AnsiString EncodeSchemeValue(const AnsiString& Entry);
  // Binds the panel's handlers (where the layout left them unbound), makes
  // the menus' items and the list's columns. Runs once, from LoadSchemeList.
  void SetupSchemePanel();

  // Publishes the handlers above; the class's own publishing calls it.
  static void PublishSchemeMembers(TPublisher<TfrmBaseGene>& P);

 private:
  // Applies one value line; false for a property of a kind a line cannot
  // hold. A line the control cannot take raises.
  bool ApplySchemeLine(TComponent* Component, const AnsiString& Property, const AnsiString& Line);
  // A stored "yyyymmdd" as the window shows dates; raises for a text that
  // is not a date.
  AnsiString StoredDateText(const AnsiString& Date8);
  void SetSchemeView(int Style);
  AnsiString SchemeText(const char* Key, const AnsiString& Default);
  void ShowSchemeError(const char* Key, const AnsiString& Default);
  AnsiString SchemeNameForDatabase(const AnsiString& Name);
  Variant SchemeKey(const AnsiString& Name);

  bool SchemePanelReady = false;
};
