// The scheme panel of the option window: saving the window's state under a
// name on the application server, listing, opening, renaming and deleting
// the saved schemes, and the value lines a scheme keeps per control.

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/com/ComObj.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Publisher.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypeInfo.h"
#include "src/environment/CodeConverter.h"
#include "src/framework/BaseGene.h"
#include "src/framework/GeneConditionCF.h"
#include "src/framework/SchemeDateEnv.h"
#include "src/report/LibStrsDates.h"
#include "src/report/PropHelpers.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"

// Registers the scheme panel's handlers by name; ToolButton1Click finds the view handlers by their
// published names, so those four entries are what it can reach.
void TfrmBaseGene::PublishSchemeMembers(TPublisher<TfrmBaseGene>& P) {
  KW_PUBLISH_METHOD(P, TfrmBaseGene, btnInsertClick);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, btnOpenClick);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, btnDeleteClick);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, lstConditionEdited);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, ToolButton1Click);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, ViewIconExecute);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, ViewSmallIconExecute);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, ViewListExecute);
  KW_PUBLISH_METHOD(P, TfrmBaseGene, ViewReportExecute);
}

namespace {

// Ends every value line SaveScheme writes; ValueLines splits on the same pair, so both sides must
// agree on it.
const char kLineEnd[] = "\r\n";

// The entries of a property list: "Component.Property" separated by ";"; a
// closing ";" ends the last entry rather than starting an empty one.
std::vector<AnsiString> PropertyEntries(const AnsiString& List) {
  std::vector<AnsiString> Out;
  size_t Start = 0;
  // Example: "a;;b" gives "a", "" and "b", so an empty middle entry is kept and positions still
  // line up with value lines; an empty list gives no entries.
  while (Start < List.size()) {
    size_t Sep = List.find(';', Start);
    if (Sep == AnsiString::npos) Sep = List.size();
    Out.push_back(List.substr(Start, Sep - Start));
    Start = Sep + 1;
  }
  return Out;
}

// The value lines: each ended by CR LF (a last line without one counts too).
std::vector<AnsiString> ValueLines(const AnsiString& Values) {
  std::vector<AnsiString> Out;
  size_t Start = 0;
  // Start = End + 2 steps over the CR LF. Example: "x\r\n\r\n" gives "x" and "", so an empty value
  // written for the last entry still counts as a line and SaveScheme's output yields one line per
  // entry.
  while (Start < Values.size()) {
    size_t End = Values.find(kLineEnd, Start);
    if (End == AnsiString::npos) End = Values.size();
    Out.push_back(Values.substr(Start, End - Start));
    Start = End + 2;
  }
  return Out;
}

// Missing parts read as empty, so a stored line holding only "sp_Range" sets both range edits to
// empty text instead of failing.
AnsiString Part(const std::vector<AnsiString>& Parts, size_t Index) {
  return Index < Parts.size() ? Parts[Index] : AnsiString();
}

// "Component.Property": false for an entry without a point or with an empty
// side. The property may itself be a dotted path ("Font.Color").
bool SplitEntry(const AnsiString& Entry, AnsiString& Component, AnsiString& Property) {
  // Only the first point splits: "pnlA.Font.Color" gives component "pnlA" and property
  // "Font.Color".
  const size_t Dot = Entry.find('.');
  if (Dot == AnsiString::npos) return false;
  Component = Trim(Entry.substr(0, Dot));
  Property = Trim(Entry.substr(Dot + 1));
  return !Component.empty() && !Property.empty();
}

// The published property a path names, or none.
TPropTarget FindProperty(TComponent* Component, const AnsiString& Path) {
  // A path the component does not publish comes back as a target with a null Prop rather than an
  // error, which callers treat as the combo-box item-index case.
  try {
    return ResolvePropPath(Component, Path);
  } catch (const Exception&) {
    return {};
  }
}

// Integers, characters and sets: kept as decimal numbers.
bool IsNumberProperty(const TPropTarget& Target) {
  // Sets are read with GetOrdProp like integers, so they round-trip as the same decimal text.
  const TTypeKind Kind = Target.Prop->Kind();
  return Kind == tkInteger || Kind == tkChar || Kind == tkWChar || Kind == tkInt64 || Kind == tkSet;
}

bool IsTextProperty(const TPropTarget& Target) {
  const TTypeKind Kind = Target.Prop->Kind();
  return Kind == tkString || Kind == tkLString || Kind == tkWString;
}

// Membership in a "," separated list of names, by whole names.
bool Listed(const AnsiString& List, const AnsiString& Name) {
  // An empty name never matches, even when the list has an empty entry such as ",,"; comparison
  // ignores case and blanks around entries.
  for (const AnsiString& Entry : SplitFields(List, ','))
    if (!Name.empty() && SameText(Trim(Entry), Name)) return true;
  return false;
}

// Indexed by view-style ordinal (vsIcon, vsSmallIcon, vsList, vsReport), which ToolButton1's Tag
// and SetSchemeView both use; "mnu" in front names the menu items, "Execute" after names the
// handlers.
const char* const kViewNames[] = {"ViewIcon", "ViewSmallIcon", "ViewList", "ViewReport"};

// What a control showed before a scheme's line was applied to it, so that a
// line that fails half-way leaves the control as it was.
class TShownState {
 public:
  // A selection panel's whole state (mask, both edits, choice flag, rows) is captured because
  // ApplySchemeLine may change any of them; other controls capture only the edit mask and the one
  // property the line targets.
  TShownState(TComponent* Component, const TPropTarget& Target) {
    if (auto* Panel = ObjectAs<TSelectPanel>(Component)) {
      const AnsiString Mask = Panel->EditMask(), Begin = Panel->edBegin()->Text(),
                       End = Panel->edFinal()->Text(), Rows = Panel->RowsText();
      const bool Choice = Panel->UserChoice();
      // The mask goes back before the edit texts so the old texts are set under their old mask,
      // and the rows are loaded last.
      FRestore = [=] {
        Panel->SetEditMask(Mask);
        Panel->edBegin()->SetText(Begin);
        Panel->edFinal()->SetText(End);
        Panel->SetUserChoice(Choice);
        Panel->LoadRows(Rows);
      };
      return;
    }
    std::vector<std::function<void()>> Steps;
    if (HasPropByName(Component, "EditMask")) {
      const AnsiString Mask = GetStrPropByName(Component, "EditMask");
      Steps.push_back([=] { SetStrPropByName(Component, "EditMask", Mask); });
    }
    // Enumerations are captured as ordinals here although they are saved by name, since only the
    // shown value matters for restoring.
    if (Target.Prop && (IsNumberProperty(Target) || Target.Prop->Kind() == tkEnumeration)) {
      const int64_t Value = GetOrdProp(Target.Instance, Target.Prop);
      Steps.push_back([=] { SetOrdProp(Target.Instance, Target.Prop, Value); });
    } else if (Target.Prop && Target.Prop->Kind() == tkFloat) {
      const double Value = GetFloatProp(Target.Instance, Target.Prop);
      Steps.push_back([=] { SetFloatProp(Target.Instance, Target.Prop, Value); });
    } else if (Target.Prop && IsTextProperty(Target)) {
      const AnsiString Value = GetStrProp(Target.Instance, Target.Prop);
      Steps.push_back([=] { SetStrProp(Target.Instance, Target.Prop, Value); });
    } else if (auto* Combo = ObjectAs<TCustomComboBox>(Component); Combo && !Target.Prop) {
      const int Index = Combo->ItemIndex();
      Steps.push_back([=] { Combo->SetItemIndex(Index); });
    }
    // Steps are copied into the closure, so each value captured here is put back in the order it
    // was captured.
    FRestore = [Steps] {
      for (const auto& Step : Steps) Step();
    };
  }
  // Never raises: a control that cannot take its old state back keeps what
  // it has.
  void Restore() noexcept {
    try {
      FRestore();
    } catch (...) {
    }
  }

 private:
  std::function<void()> FRestore;
};

}  // namespace

// ---- Setting up the panel -------------------------------------------------------------------

void TfrmBaseGene::SetupSchemePanel() {
  // Runs once per window: the flag is set first so later calls from LoadSchemeList do nothing, and
  // a window without the list view returns before setting it and is tried again next call.
  if (SchemePanelReady || !lstCondition) return;
  SchemePanelReady = true;
  // Handlers already assigned, for example at design time, are kept; only empty events get the
  // built-in ones.
  auto BindClick = [](TNotifyEvent& Event, TNotifyEvent Handler) {
    if (!Event.Assigned()) Event = Handler;
  };
  if (btnInsert) BindClick(btnInsert->OnClick, Bind<&TfrmBaseGene::btnInsertClick>(this));
  if (btnOpen) BindClick(btnOpen->OnClick, Bind<&TfrmBaseGene::btnOpenClick>(this));
  if (btnDelete) BindClick(btnDelete->OnClick, Bind<&TfrmBaseGene::btnDeleteClick>(this));
  if (ToolButton1) BindClick(ToolButton1->OnClick, Bind<&TfrmBaseGene::ToolButton1Click>(this));
  // Double-clicking a scheme opens it like the Open button.
  BindClick(lstCondition->OnDblClick, Bind<&TfrmBaseGene::btnOpenClick>(this));
  if (!lstCondition->OnEdited.Assigned()) lstCondition->OnEdited = Bind<&TfrmBaseGene::lstConditionEdited>(this);
  // Names are edited in place.
  lstCondition->SetReadOnly(false);

  // The menus of the list and of the view-style button.
  auto AddItem = [this](TPopupMenu* Menu, const char* Name, const AnsiString& Caption, TNotifyEvent Handler) {
    // A missing menu is skipped, and an item already present under that name is not added twice.
    if (!Menu || FindComponent(Name)) return;
    auto* Item = NewComponent<TMenuItem>(this);
    Item->SetName(Name);
    Item->SetCaption(Converted ? VarToStr(KwConverter->ToDisplay(Caption)) : Caption);
    Item->OnClick = Handler;
    Menu->Items()->Add(Item);
  };
  AddItem(muOperation, "mnuOpen", GB("开启(&O)"), Bind<&TfrmBaseGene::btnOpenClick>(this));
  AddItem(muOperation, "mnuDelete", GB("删除(&D)"), Bind<&TfrmBaseGene::btnDeleteClick>(this));
  AddItem(mnList, "mnuViewIcon", GB("大型图标(&G)"), Bind<&TfrmBaseGene::ViewIconExecute>(this));
  AddItem(mnList, "mnuViewSmallIcon", GB("小型图标(&M)"), Bind<&TfrmBaseGene::ViewSmallIconExecute>(this));
  AddItem(mnList, "mnuViewList", GB("清单(&L)"), Bind<&TfrmBaseGene::ViewListExecute>(this));
  AddItem(mnList, "mnuViewReport", GB("详细信息(&D)"), Bind<&TfrmBaseGene::ViewReportExecute>(this));

  // The columns, each as wide as its header.
  TListColumns* Columns = lstCondition->Columns();
  // Columns are rebuilt from scratch; the bitmap's canvas only measures header text in the list's
  // own font, plus 14 pixels, so a longer translated header widens its column.
  Columns->Clear();
  TBitmap Measure;
  Measure.Canvas()->Font()->Assign(lstCondition->Font());
  auto AddColumn = [&](const char* Key, const AnsiString& Default, TAlignment Alignment) {
    TListColumn* Column = Columns->Add();
    Column->SetCaption(SchemeText(Key, Default));
    Column->SetWidth(Measure.Canvas()->TextWidth(Column->Caption()) + 14);
    Column->SetAlignment(Alignment);
  };
  AddColumn("sProjectName", GB("方案名称"), taRightJustify);
  AddColumn("sCreateTime", GB("创建时间"), taLeftJustify);
  // The button's Tag holds the current view-style ordinal, which ToolButton1Click advances.
  if (ToolButton1) ToolButton1->SetTag(static_cast<int>(lstCondition->ViewStyle()));
}

AnsiString TfrmBaseGene::SchemeText(const char* Key, const AnsiString& Default) {
  // Texts put on the window before it is converted are converted with it.
  AnsiString Out;
  GetLangText("TfrmBaseGene", Key, Out, Converted, Default);
  return Out;
}

void TfrmBaseGene::ShowSchemeError(const char* Key, const AnsiString& Default) {
  ShowMsg(SchemeText(Key, Default), mtError, {mbOK});
}

// The stored form of a name can differ in length from the typed one, which is why the 20 limit in
// lstConditionEdited is checked on this form.
AnsiString TfrmBaseGene::SchemeNameForDatabase(const AnsiString& Name) {
  return VarToStr(KwConverter->ToDatabase(Name));
}

Variant TfrmBaseGene::SchemeKey(const AnsiString& Name) {
  // Element order matches the "NCONDITION;CREATOR;PROGRAMME" fields Locate searches, and is the
  // key passed to the server's delete and rename calls.
  return VarArrayOf({SchemeNameForDatabase(Name), UserCode, ProgramCode});
}

// ---- The list ---------------------------------------------------------------------------------

void TfrmBaseGene::LoadSchemeList() {
  SetupSchemePanel();
  // A window that keeps no controls in schemes has none to list (the report
  // window hides the panel then), and asks the server nothing.
  if (!VarIsDispatch(ServerObject) || !lstCondition || Trim(SchemeControlList).empty()) return;
  TListItems* Items = lstCondition->Items();
  const TViewStyle Style = lstCondition->ViewStyle();
  // The hourglass, BeginUpdate and the temporary list style are all undone at scope exit, so a
  // server or dataset error still leaves the list usable and in the user's chosen style.
  TCursorScope Hourglass;
  Items->BeginUpdate();
  struct TRestore {
    TListView* List;
    TViewStyle Style;
    ~TRestore() {
      List->Items()->EndUpdate();
      List->SetViewStyle(Style);
    }
  } Restore{lstCondition, Style};
  lstCondition->SetViewStyle(vsList);
  Items->Clear();
  Variant Keys = VarArrayOf({UserCode, ProgramCode});
  // The server is given user and program first; the client dataset is then closed and opened so
  // the loop reads the rows as they are after that call.
  OleCall(ServerObject, "LoadTable", {ByRef(Keys)});
  ClientDataSet1->Close();
  ClientDataSet1->Open();
  // Each row becomes an item with image 0, the name converted back from its database form, and the
  // creation date in the user's format; a stored date that does not parse (Value 0) is shown as
  // the stored text.
  for (ClientDataSet1->First(); !ClientDataSet1->Eof(); ClientDataSet1->Next()) {
    TListItem* Item = Items->Add();
    Item->SetImageIndex(0);
    Item->SetCaption(VarToStr(KwConverter->FromDatabase(ClientDataSet1->FieldByName("NCONDITION")->AsString())));
    const AnsiString Created = ClientDataSet1->FieldByName("CREATE_DATE")->AsString();
    const TDateTime Day = Date8ToDate(Created);
    Item->SubItems()->Add(Day.Value != 0 ? DateToStr(Day) : Created);
  }
}

void TfrmBaseGene::ToolButton1Click(TObject*) {
  // Example: Tag 3 (report view) wraps to 0, so the next press calls "ViewIconExecute".
  const int Next = (ToolButton1->Tag() + 1) % 4;
  ToolButton1->SetTag(Next);
  // The handler is found by its published name, so a descendant's handler
  // of the same name is the one called.
  const TMethodEntry* Entry = FindMethodEntry(ClassType(), AnsiString(kViewNames[Next]) + "Execute");
  if (!Entry) return;
  // Builds an event bound to this window from the found entry and calls it as if the button had
  // raised it.
  TNotifyEvent Handler(TMethod{Entry->Code, Entry->DataOf(this)});
  Handler(ToolButton1);
}

void TfrmBaseGene::SetSchemeView(int Style) {
  lstCondition->SetViewStyle(static_cast<TViewStyle>(Style));
  // Checks only the item whose index equals Style, so one present view item is checked and the
  // others cleared; items never created are skipped.
  for (int i = 0; i < 4; ++i)
    if (auto* Item = ObjectAs<TMenuItem>(FindComponent(AnsiString("mnu") + kViewNames[i])))
      Item->SetChecked(i == Style);
}

void TfrmBaseGene::ViewIconExecute(TObject*) { SetSchemeView(vsIcon); }
void TfrmBaseGene::ViewSmallIconExecute(TObject*) { SetSchemeView(vsSmallIcon); }
void TfrmBaseGene::ViewListExecute(TObject*) { SetSchemeView(vsList); }
void TfrmBaseGene::ViewReportExecute(TObject*) { SetSchemeView(vsReport); }

// ---- Saving ------------------------------------------------------------------------------------

void TfrmBaseGene::btnInsertClick(TObject*) {
  // Leaving the active field runs its check; a field that refuses to be
  // left keeps the focus and the save does not start.
  Blocked = false;
  if (Visible() && lstCondition->CanFocus()) lstCondition->SetFocus();
  if (Blocked) return;
  // The dialog returns name, date-rule rows and replace flag; an empty name means it was
  // cancelled.
  const Variant Answer = ShowSchemeDialog(DateFieldList, this);
  const AnsiString Name = VarToStr(Answer[0]);
  if (Name.empty()) return;
  // The rows must be in place before SaveScheme, since EncodeDateEnv reads them for every date
  // field.
  DateEnvRows.SetText(VarToStr(Answer[1]));
  // A failure message gets the server's or exception's text on a second line; the list is reloaded
  // whether or not the save succeeded.
  if (!SaveScheme(SchemeControlList, Name, Answer[2].AsBoolean() ? 1 : 0)) {
    AnsiString Text = SchemeText("sSaveProjFailed", GB("保存方案失败!"));
    if (!LastSchemeError.empty()) Text += "\r\n" + LastSchemeError;
    ShowMsg(Text, mtError, {mbOK});
  }
  LoadSchemeList();
}

AnsiString TfrmBaseGene::EncodeDateEnv(TControl* Control) {
  // A control the dialog gave no row falls back to a default single row; the first row named for
  // the control, ignoring case, wins.
  TDateEnvRow Row = TDateEnvRow::Single(Control->Name());
  for (int i = 0; i < DateEnvRows.Count(); ++i) {
    TDateEnvRow Candidate = TDateEnvRow::Parse(DateEnvRows[i]);
    if (SameText(Candidate.Component, Control->Name())) {
      Row = Candidate;
      break;
    }
  }
  if (auto* Panel = ObjectAs<TSelectPanel>(Control)) {
    const AnsiString Begin = DisplayToDate(Trim(Panel->edBegin()->Text()));
    const AnsiString End = DisplayToDate(Trim(Panel->edFinal()->Text()));
    // A range panel yields begin and end joined by SaveFieldSep; if its row is not a range, the
    // end date goes through a default rule instead of the row's end rule.
    return Row.Begin.Apply(Begin) + SaveFieldSep + (Row.IsRange ? Row.End : TDateEnvRule()).Apply(End);
  }
  const AnsiString Text = Trim(GetStrPropByName(Control, "Text"));
  const bool Month = Listed(YearMonthFieldList, Control->Name());
  // Other controls give one value, read as a year-month when listed in YearMonthFieldList and
  // otherwise as a date, which the row's begin rule then shapes.
  return Row.Begin.Apply(Month ? DisplayToYearMonth(Text) : DisplayToDate(Text));
}

AnsiString TfrmBaseGene::EncodeSchemeValue(const AnsiString& Entry) {
  AnsiString Name, Property;
  // Each entry yields a string, empty when it cannot be read, so SaveScheme still writes one line
  // per entry and ApplyScheme can pair lines with entries by position.
  if (!SplitEntry(Entry, Name, Property)) return AnsiString();
  TComponent* Component = FindComponent(Name);
  if (!Component) return AnsiString();
  const bool DateField = Listed(DateFieldList, Name);
  // A selection panel's "Style" entry stands for its whole state: date ranges are saved through
  // their rule, anything else in the panel's own save format, which ApplySchemeLine splits on
  // SaveFieldSep.
  if (auto* Panel = ObjectAs<TSelectPanel>(Component); Panel && SameText(Property, "Style")) {
    // Dates of a range are kept as their date environment gives them.
    if (Panel->Style() == sp_Range && DateField)
      return AnsiString("sp_Range") + SaveFieldSep + EncodeDateEnv(Panel);
    return Panel->SaveValue();
  }
  const TPropTarget Target = FindProperty(Component, Property);
  // A combo box without the named property is saved as its item index.
  if (!Target.Prop) {
    if (auto* Combo = ObjectAs<TCustomComboBox>(Component)) return IntToStr(Combo->ItemIndex());
    return AnsiString();
  }
  // Ordinals are saved as decimal numbers, enumerations by name so the line does not depend on the
  // ordinal, floats as text, and kinds without a branch as empty lines.
  if (IsNumberProperty(Target)) return IntToStr(static_cast<long long>(GetOrdProp(Target.Instance, Target.Prop)));
  if (Target.Prop->Kind() == tkEnumeration)
    return GetEnumName(Target.Prop->PropType, static_cast<int>(GetOrdProp(Target.Instance, Target.Prop)));
  if (Target.Prop->Kind() == tkFloat) return FloatToStr(GetFloatProp(Target.Instance, Target.Prop));
  if (!IsTextProperty(Target)) return AnsiString();
  // Only the "Text" property of a listed field is turned into stored date or year-month form;
  // other text properties are saved as shown.
  const bool Text = SameText(Property, "Text");
  auto* Control = ObjectAs<TControl>(Component);
  if (Text && DateField && Control) return EncodeDateEnv(Control);
  if (Text && Listed(YearMonthFieldList, Name)) return DisplayToYearMonth(Trim(GetStrProp(Target.Instance, Target.Prop)));
  return GetStrProp(Target.Instance, Target.Prop);
}

bool TfrmBaseGene::SaveScheme(const Variant& Props, const AnsiString& SchemeName, int Flag) {
  // Cleared up front, so after a false return it holds either the server's answer or the exception
  // text.
  LastSchemeError.clear();
  try {
    const AnsiString List = VarToStr(Props);
    AnsiString Values;
    // Example: list "edA.Text;cboB" gives two lines, the second empty because "cboB" has no point.
    for (const AnsiString& Entry : PropertyEntries(List)) Values += EncodeSchemeValue(Entry) + kLineEnd;
    AnsiString Created;
    // The creation date is today, formatted with type 1 and no separator.
    FormatDateByType(1, "", Date(), Created);
    // Field order here is what the server's InsertConTable receives; Flag becomes a boolean
    // replace flag.
    Variant Record = VarArrayOf({SchemeNameForDatabase(SchemeName), UserCode, Created, ProgramCode, List,
                                 KwConverter->ToDatabase(Values), Flag != 0});
    // Any non-empty answer from the server counts as failure and is kept as its message.
    LastSchemeError = VarToStr(OleCall(ServerObject, "InsertConTable", {ByRef(Record)}));
    return LastSchemeError.empty();
  } catch (const std::exception& E) {
    LastSchemeError = E.what();
    return false;
  }
}

// ---- Opening -----------------------------------------------------------------------------------

void TfrmBaseGene::btnOpenClick(TObject*) {
  // The selected caption is matched through its database form; if the dataset is closed or no row
  // matches, nothing is applied but SchemeOpened still runs.
  TListItem* Item = lstCondition->Selected();
  if (!Item) return;
  if (ClientDataSet1->Active() && ClientDataSet1->Locate("NCONDITION;CREATOR;PROGRAMME", SchemeKey(Item->Caption()))) {
    bool Applied = false;
    {
      // The hourglass is scoped to the apply only, so it is gone before any message box appears.
      TCursorScope Hourglass;
      Applied = ApplyScheme(ClientDataSet1->FieldByName("SCONDITION")->AsString(),
                            KwConverter->FromDatabase(ClientDataSet1->FieldByName("VCONDITION")->AsString()));
    }
    if (!Applied) ShowCodedMessage("R", "200235");
  }
  SchemeOpened();
}

AnsiString TfrmBaseGene::StoredDateText(const AnsiString& Date8) {
  // An empty stored date shows as empty text; a non-empty one that does not parse raises
  // EConvertError so ApplyScheme restores the control.
  if (Date8.empty()) return AnsiString();
  const TDateTime Day = Date8ToDate(Date8);
  if (Day.Value == 0) throw EConvertError("\"" + Date8 + "\" is not a valid date");
  // Text starts as the stored text and is formatted in place with the window's date type and
  // separator.
  AnsiString Text = Date8;
  FormatDateByType(DateType(), DateSeparator(), Day, Text);
  return Text;
}

bool TfrmBaseGene::ApplySchemeLine(TComponent* Component, const AnsiString& Property, const AnsiString& Line) {
  const bool DateField = Listed(DateFieldList, Component->Name());
  if (auto* Panel = ObjectAs<TSelectPanel>(Component); Panel && SameText(Property, "Style")) {
    // Part 0 names the style and the other parts depend on it, missing parts reading as empty.
    const std::vector<AnsiString> Parts = SplitFields(Line, SaveFieldSep);
    const AnsiString Style = Part(Parts, 0);
    if (Style == "sp_Range" && DateField) {
      // Both dates are converted before anything is set, so a bad begin or end date raises before
      // the panel changes.
      const AnsiString Begin = StoredDateText(Part(Parts, 1)), End = StoredDateText(Part(Parts, 2));
      Panel->SetEditMask(DateEditMask());
      Panel->edBegin()->SetText(Begin);
      Panel->edFinal()->SetText(End);
    } else if (Style == "sp_Range") {
      Panel->edBegin()->SetText(Part(Parts, 1));
      Panel->edFinal()->SetText(Part(Parts, 2));
    } else if (Style == "sp_Discrete") {
      Panel->LoadRows(Part(Parts, 1));
    } else if (Style == "sp_UserChoice") {
      // Only the exact text "True" selects a range; anything else loads part 2 as the panel's
      // rows.
      const bool Range = Part(Parts, 1) == "True";
      Panel->SetUserChoice(Range);
      if (Range) {
        Panel->edBegin()->SetText(Part(Parts, 2));
        Panel->edFinal()->SetText(Part(Parts, 3));
      } else {
        Panel->LoadRows(Part(Parts, 2));
      }
    }
    // An unknown style leaves the panel as it was and still counts as applied.
    return true;
  }
  const TPropTarget Target = FindProperty(Component, Property);
  // A combo box without the property gets its item index from the line; any other component
  // without it is skipped as applied.
  if (!Target.Prop) {
    if (auto* Combo = ObjectAs<TCustomComboBox>(Component)) Combo->SetItemIndex(StrToInt(Line));
    return true;
  }
  if (IsNumberProperty(Target)) {
    SetOrdProp(Target.Instance, Target.Prop, StrToInt64(Line));
    return true;
  }
  if (Target.Prop->Kind() == tkEnumeration) {
    const int Value = GetEnumValue(Target.Prop->PropType, Line);
    // A name the enumeration does not have raises, so ApplyScheme restores the control and reports
    // the name.
    if (Value < 0) throw EConvertError("\"" + Line + "\" is not a value of " + Target.Prop->Name);
    SetOrdProp(Target.Instance, Target.Prop, Value);
    return true;
  }
  if (Target.Prop->Kind() == tkFloat) {
    SetFloatProp(Target.Instance, Target.Prop, StrToFloat(Line));
    return true;
  }
  // Kinds that are neither ordinal, float nor text are not applied, and the false makes
  // ApplyScheme stop.
  if (!IsTextProperty(Target)) return false;
  const bool Text = SameText(Property, "Text");
  if (Text && DateField) {
    const AnsiString Shown = StoredDateText(Line);
    // The edit mask is switched to the date mask before the text is set, so the formatted date
    // fits it.
    if (HasPropByName(Component, "EditMask")) SetStrPropByName(Component, "EditMask", DateEditMask());
    SetStrProp(Target.Instance, Target.Prop, Shown);
  } else if (Text && Listed(YearMonthFieldList, Component->Name())) {
    AnsiString Shown;
    if (!Line.empty()) {
      // A stored year-month gets "01" appended to make an eight-digit date for parsing; an empty
      // line clears the control.
      const TDateTime Day = Date8ToDate(Line + "01");
      if (Day.Value == 0) throw EConvertError("\"" + Line + "\" is not a valid month");
      Shown = Line;
      FormatYearMonthByType(DateType(), DateSeparator(), Day, Shown);
    }
    if (HasPropByName(Component, "EditMask")) SetStrPropByName(Component, "EditMask", YearMonthEditMask());
    SetStrProp(Target.Instance, Target.Prop, Shown);
  } else {
    SetStrProp(Target.Instance, Target.Prop, Line);
  }
  return true;
}

bool TfrmBaseGene::ApplyScheme(const Variant& Props, const Variant& Values) {
  // Applies entry and line pairs in order and stops at the first failure.
  LastSchemeError.clear();
  const std::vector<AnsiString> Entries = PropertyEntries(VarToStr(Props));
  const std::vector<AnsiString> Lines = ValueLines(VarToStr(Values));
  // Entries without a line, and lines without an entry, are left alone.
  const size_t Count = std::min(Entries.size(), Lines.size());
  // Example: four entries and three lines apply three; the fourth control is untouched.
  for (size_t i = 0; i < Count; ++i) {
    AnsiString Name, Property;
    if (!SplitEntry(Entries[i], Name, Property)) continue;
    TComponent* Component = FindComponent(Name);
    if (!Component) continue;
    // State is captured before the BeforeApplyValue hook, so a restore also undoes what that hook
    // changed in the captured properties.
    TShownState Before(Component, FindProperty(Component, Property));
    try {
      BeforeApplyValue(Component, Lines[i]);
      // A false result and a thrown exception both restore this control; LastSchemeError names the
      // entry in the first case and carries the exception text in the second.
      if (!ApplySchemeLine(Component, Property, Lines[i])) {
        Before.Restore();
        LastSchemeError = "Property " + Entries[i] + " cannot be restored";
        return false;
      }
      AfterApplyValue(Component, Lines[i]);
    } catch (const std::exception& E) {
      // The control that failed shows what it showed before; the ones
      // already applied keep their values.
      Before.Restore();
      LastSchemeError = E.what();
      return false;
    }
  }
  return true;
}

// ---- Deleting and renaming -----------------------------------------------------------------------

void TfrmBaseGene::btnDeleteClick(TObject*) {
  TListItem* Item = lstCondition->Selected();
  if (!Item) return;
  // The scheme name follows the question text directly.
  const AnsiString Question = SchemeText("sDeleteProj", GB("确实要删除此方案吗？")) + Item->Caption();
  if (ShowMsg(Question, mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  Variant Key = SchemeKey(Item->Caption());
  // A non-empty answer is raised as an exception, so the list is not reloaded and the item stays.
  const AnsiString Answer = VarToStr(OleCall(ServerObject, "DeleteConTable", {ByRef(Key)}));
  if (!Answer.empty()) throw Exception(Answer);
  LoadSchemeList();
}

void TfrmBaseGene::lstConditionEdited(TObject*, TListItem* Item, AnsiString& S) {
  const AnsiString Old = Item->Caption();
  // Each rejection puts the old caption back in S, so the list item keeps its name.
  if (Trim(S).empty()) {
    ShowSchemeError("sProjNameEmpty", GB("方案名不可空白!"));
    S = Old;
    return;
  }
  // The limit holds for the name as the database stores it.
  if (SchemeNameForDatabase(S).size() > 20) {
    ShowSchemeError("sProjNameError", GB("方案名长度不可大于20!"));
    S = Old;
    return;
  }
  TListItems* Items = lstCondition->Items();
  for (int i = 0; i < Items->Count(); ++i)
    if (Items->Item(i) != Item && Items->Item(i)->Caption() == S) {
      ShowSchemeError("sProjNameExist", GB("此方案名称已经存在！"));
      S = Old;
      return;
    }
  // An unchanged name makes no server call.
  if (S == Old) return;
  Variant OldKey = SchemeKey(Old), NewKey = SchemeKey(S);
  // Both keys carry user and program; a non-empty answer reverts S and is raised after the
  // message.
  const AnsiString Answer = VarToStr(OleCall(ServerObject, "ChangeConName", {ByRef(OldKey), ByRef(NewKey)}));
  if (!Answer.empty()) {
    ShowSchemeError("sFailedRename", GB("更改方案名失败!"));
    S = Old;
    throw Exception(Answer);
  }
  // The open dataset row takes the new database form too, so btnOpenClick's Locate finds the
  // scheme under its new name without a reload.
  if (ClientDataSet1->Active() && ClientDataSet1->Locate("NCONDITION;CREATOR;PROGRAMME", SchemeKey(Old))) {
    ClientDataSet1->Edit();
    ClientDataSet1->FieldByName("NCONDITION")->SetAsString(SchemeNameForDatabase(S));
    ClientDataSet1->Post();
  }
}
