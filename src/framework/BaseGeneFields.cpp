// Required and date fields of the option window. The window marks controls
// by name; it never touches their own handlers: it installs its own events,
// keeps the replaced ones in hook tables and calls them after its check
// passes. Also the date display types: masks, blank texts and the reading
// of displayed dates.

#include <cassert>

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/Publisher.h"
#include "src/environment/CodeConverter.h"
#include "src/framework/BaseGene.h"
#include "src/report/LibStrs.h"
#include "src/report/PropHelpers.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"

namespace {

constexpr TColor RequiredColour = 0xAFFFFF;  // light yellow
constexpr int RocYearOffset = 1911;
// The buttons whose OnClick SetRequiredFields replaces with RequiredExit; a name the window does
// not have is skipped, because FindComponent then gives nullptr.
const char* const RequiredButtons[] = {"btnOk", "btnQuery", "btnDesign", "btnPeriod"};

// Splits at commas, trims each piece and drops empty ones, so "a, ,b" gives "a" and "b". The loop
// relies on SplitFirst taking the first piece off Rest.
std::vector<AnsiString> ListEntries(const AnsiString& List) {
  std::vector<AnsiString> Entries;
  AnsiString Rest = List;
  while (!Rest.empty()) {
    const AnsiString Entry = Trim(SplitFirst(Rest, ","));
    if (!Entry.empty()) Entries.push_back(Entry);
  }
  return Entries;
}

// Membership as the window tests it: the name occurs somewhere in the list
// text, so a name that is part of a longer listed name also belongs.
bool InList(const AnsiString& List, const AnsiString& Name) {
  // An empty name never belongs. With the list "edDate1,edDate10", the name "edDate" also belongs.
  return !Name.empty() && List.find(Name) != AnsiString::npos;
}

// Year picture and blank year of the date types.
AnsiString YearPicture(int Type) {
  if (Type >= 1 && Type <= 3) return "9999";
  if (Type == 4) return "99";
  if (Type == 5) return "999";
  return AnsiString();
}

// As many spaces as the year picture has digits: type 1 gives four, type 5 three, and an unknown
// type none.
AnsiString BlankYear(int Type) { return AnsiString(YearPicture(Type).size(), ' '); }

// Only types 2 and 3 put the year last in masks and blank texts. DisplayToDate reads type 3 day
// first, so the two parts before the year are not always month then day.
bool MonthFirst(int Type) { return Type == 2 || Type == 3; }

// A trimmed number of a displayed date; Fallback when it is none.
int DatePart(const AnsiString& Text, const AnsiString& Separator, int Index, int Fallback) {
  // A padded part such as " 5" still reads as 5. A blank or non-numeric part gives Fallback.
  return StrToIntDef(Trim(GetToken(Text, Separator, Index)), Fallback);
}

// Builds the key in the caller's Line and returns it, so it can be passed inline; for example
// "btnOk.OnClick.Code".
const AnsiString& HookLine(AnsiString& Line, const AnsiString& Name, const AnsiString& Event,
                           const char* Half) {
  Line = Name + "." + Event + "." + Half;
  return Line;
}

// The hook tables keep raw code and data pointers in the list's object slot. The cast only lets
// them travel there.
TObject* AsObject(void* Pointer) { return reinterpret_cast<TObject*>(Pointer); }

// The selection panel that Control is part of (or is), or nullptr.
TSelectPanel* PanelOf(TControl* Control) {
  // Starts at Control itself, so the edit of a panel, the panel itself and anything inside it all
  // give the panel.
  for (TControl* C = Control; C != nullptr; C = C->Parent())
    if (auto* Panel = dynamic_cast<TSelectPanel*>(C)) return Panel;
  return nullptr;
}

}  // namespace

// ---- Date types ---------------------------------------------------------------------

int TfrmBaseGene::DateType() { return StrToIntDef(GetSysValue("Sys001"), 1); }

// GetSysValue answers "" both when the key is missing and on an error, so either case gives "/".
AnsiString TfrmBaseGene::DateSeparator() {
  const AnsiString Separator = GetSysValue("Sys002");
  return Separator.empty() ? AnsiString("/") : Separator;
}

// Type 1 with "/" gives "9999/99/99;1; " and type 2 gives "99/99/9999;1; ". The ";1; " suffix
// keeps the literals in the text and uses a space as the blank character.
AnsiString TfrmBaseGene::DateEditMask() {
  const int Type = DateType();
  const AnsiString S = DateSeparator();
  const AnsiString Y = YearPicture(Type);
  return (MonthFirst(Type) ? "99" + S + "99" + S + Y : Y + S + "99" + S + "99") + ";1; ";
}

// Type 4 with "/" gives "99/99;1; ". Types 2 and 3 give "99/9999;1; ".
AnsiString TfrmBaseGene::YearMonthEditMask() {
  const int Type = DateType();
  const AnsiString S = DateSeparator();
  const AnsiString Y = YearPicture(Type);
  return (MonthFirst(Type) ? "99" + S + Y : Y + S + "99") + ";1; ";
}

// Type 1 with "/" gives four spaces, "/", two spaces, "/" and two spaces: what a masked edit shows
// with nothing typed.
AnsiString TfrmBaseGene::EmptyDateText() {
  const int Type = DateType();
  const AnsiString S = DateSeparator();
  const AnsiString B = BlankYear(Type);
  return MonthFirst(Type) ? "  " + S + "  " + S + B : B + S + "  " + S + "  ";
}

// Type 2 with "/" gives two spaces, "/" and four spaces.
AnsiString TfrmBaseGene::EmptyYearMonthText() {
  const int Type = DateType();
  const AnsiString S = DateSeparator();
  const AnsiString B = BlankYear(Type);
  return MonthFirst(Type) ? "  " + S + B : B + S + "  ";
}

// Gives "" for blank or mask-only text and also for an unknown date type. It gives Text unchanged
// when any part is not a number.
AnsiString TfrmBaseGene::DisplayToDate(const AnsiString& Text) {
  try {
    const AnsiString T = Trim(Text);
    // Both sides are trimmed, so the type 1 blank text compares as "/  /".
    if (T.empty() || T == Trim(EmptyDateText())) return AnsiString();
    const AnsiString S = DateSeparator();
    // -1 marks a missing or non-numeric part. Any one of them returns the input untouched.
    const int A = DatePart(T, S, 1, -1);
    const int B = DatePart(T, S, 2, -1);
    const int C = DatePart(T, S, 3, -1);
    if (A == -1 || B == -1 || C == -1) return Text;
    int Year, Month, Day;
    switch (DateType()) {
      case 1: Year = A; Month = B; Day = C; break;
      case 2: Month = A; Day = B; Year = C; break;
      case 3: Day = A; Month = B; Year = C; break;
      case 4:
      // Types 4 and 5 hold a year counted from the offset: a shown year of 100 becomes 2011.
      case 5: Year = A + RocYearOffset; Month = B; Day = C; break;
      default: return AnsiString();
    }
    // Month and day are padded to two digits and the year is not: month 3 and day 5 become "0305"
    // after the year.
    return Format("%d%.2d%.2d", {Year, Month, Day});
  } catch (const std::exception&) {
    return Text;
  }
}

// The fallback here is 0, so a part that reads as 0 also counts as unreadable and Text comes back.
// Types 2 and 3 both read the month first.
AnsiString TfrmBaseGene::DisplayToYearMonth(const AnsiString& Text) {
  try {
    const AnsiString T = Trim(Text);
    if (T.empty() || T == Trim(EmptyYearMonthText())) return AnsiString();
    const AnsiString S = DateSeparator();
    const int A = DatePart(T, S, 1, 0);
    const int B = DatePart(T, S, 2, 0);
    if (A == 0 || B == 0) return Text;
    int Year, Month;
    switch (DateType()) {
      case 1: Year = A; Month = B; break;
      case 2:
      case 3: Month = A; Year = B; break;
      case 4:
      case 5: Year = A + RocYearOffset; Month = B; break;
      default: return AnsiString();
    }
    // Month 3 becomes "03". CheckDateKindField appends "01" to test the result as a full date.
    return Format("%d%.2d", {Year, Month});
  } catch (const std::exception&) {
    return Text;
  }
}

// ---- Colours --------------------------------------------------------------------------

void TfrmBaseGene::RecordColours(TWinControl* Container) {
  // Descends into containers that have children, except spin edits, which count as single
  // controls. A selection panel gives three "panel.part" entries. Other controls are recorded only
  // when named and having a Color property. Lines are added, never replaced, so IndexOfName later
  // finds the first recording of a name.
  assert(Container != nullptr);
  for (int i = 0; i < Container->ControlCount(); ++i) {
    TControl* C = Container->Controls(i);
    if (auto* Panel = dynamic_cast<TSelectPanel*>(C)) {
      ColourTable.Add(Panel->Name() + ".edBegin=" + IntToStr(Panel->edBegin()->Color()));
      ColourTable.Add(Panel->Name() + ".edFinal=" + IntToStr(Panel->edFinal()->Color()));
      ColourTable.Add(Panel->Name() + ".ListBox=" + IntToStr(Panel->ListBox()->Color()));
      continue;
    }
    auto* Win = dynamic_cast<TWinControl*>(C);
    if (Win != nullptr && Win->ControlCount() > 0 && dynamic_cast<TSpinEdit*>(C) == nullptr) {
      RecordColours(Win);
    } else if (!C->Name().empty() && HasPropByName(C, "Color")) {
      ColourTable.Add(C->Name() + "=" + IntToStr(C->Color()));
    }
  }
}

void TfrmBaseGene::RestoreColours(TWinControl* Container) {
  assert(Container != nullptr);
  auto Restore = [this](TControl* C, const AnsiString& Key) {
    const int Index = ColourTable.IndexOfName(Key);
    // A control with no entry is left alone. A stored value that is not a number keeps the current
    // colour through the StrToIntDef fallback.
    if (Index >= 0) C->SetColor(StrToIntDef(ColourTable.ValueFromIndex(Index), C->Color()));
  };
  for (int i = 0; i < Container->ControlCount(); ++i) {
    TControl* C = Container->Controls(i);
    if (auto* Panel = dynamic_cast<TSelectPanel*>(C)) {
      Restore(Panel->edBegin(), Panel->Name() + ".edBegin");
      Restore(Panel->edFinal(), Panel->Name() + ".edFinal");
      Restore(Panel->ListBox(), Panel->Name() + ".ListBox");
      continue;
    }
    auto* Win = dynamic_cast<TWinControl*>(C);
    if (Win != nullptr && Win->ControlCount() > 0 && dynamic_cast<TSpinEdit*>(C) == nullptr)
      RestoreColours(Win);
    else if (!C->Name().empty())
      Restore(C, C->Name());
  }
}

// ---- Hook tables ------------------------------------------------------------------------

void TfrmBaseGene::HookEvent(TStringList& Table, TComponent* Component, const AnsiString& Event,
                             const TMethod& Handler) {
  // A component without this event property is skipped entirely; nothing is recorded and nothing
  // installed.
  if (!HasPropByName(Component, Event)) return;
  const TMethod Current = GetMethodPropByName(Component, Event);
  // The window's own handler is never kept as a replaced one: calling it as
  // "the previous handler" would call itself without end.
  if (!(Current == Handler)) {
    AnsiString Line;
    // Code and data go on separate lines, and a null half is not stored. A second hook of the same
    // event with a different handler adds a new pair, but IndexOf finds the first one, which keeps
    // the handler from before any hook.
    if (Current.Code != nullptr) Table.AddObject(HookLine(Line, Component->Name(), Event, "Code"), AsObject(Current.Code));
    if (Current.Data != nullptr) Table.AddObject(HookLine(Line, Component->Name(), Event, "Data"), AsObject(Current.Data));
  }
  // Handler is installed even when it is already there; the guard above only keeps it out of the
  // table.
  SetMethodPropByName(Component, Event, Handler);
}

// A half with no line stays at TMethod's default, so an event that had no handler before gives
// back an empty one.
TMethod TfrmBaseGene::PreviousHandler(const TStringList& Table, const AnsiString& Name,
                                      const AnsiString& Event) const {
  TMethod Handler;
  AnsiString Line;
  const int Code = Table.IndexOf(HookLine(Line, Name, Event, "Code"));
  if (Code >= 0) Handler.Code = Table.Objects(Code);
  const int Data = Table.IndexOf(HookLine(Line, Name, Event, "Data"));
  if (Data >= 0) Handler.Data = Table.Objects(Data);
  return Handler;
}

// Restores the earlier handler (or an empty one). The table's lines stay, so a later hook still
// finds the oldest handler first.
void TfrmBaseGene::UnhookEvent(TStringList& Table, TComponent* Component, const AnsiString& Event) {
  if (HasPropByName(Component, Event))
    SetMethodPropByName(Component, Event, PreviousHandler(Table, Component->Name(), Event));
}

// The getter is const, so this is cast away to bind a non-const member.
TNotifyEvent TfrmBaseGene::OnDateFieldEnter() const {
  return Bind<&TfrmBaseGene::DateFieldEnter>(const_cast<TfrmBaseGene*>(this));
}

TNotifyEvent TfrmBaseGene::OnDateFieldExit() const {
  return Bind<&TfrmBaseGene::DateFieldExit>(const_cast<TfrmBaseGene*>(this));
}

TNotifyEvent TfrmBaseGene::OnRequiredExit() const {
  return Bind<&TfrmBaseGene::RequiredExit>(const_cast<TfrmBaseGene*>(this));
}

// The three events have getters only and so are read-only. WantLog has a getter and a setter and
// defaults to false.
void TfrmBaseGene::PublishHelperMembers(TPublisher<TfrmBaseGene>& P) {
  P.Property("OnDateFieldEnter", &TfrmBaseGene::OnDateFieldEnter);
  P.Property("OnDateFieldExit", &TfrmBaseGene::OnDateFieldExit);
  P.Property("OnRequiredExit", &TfrmBaseGene::OnRequiredExit);
  P.Property("WantLog", &TfrmBaseGene::WantLog, &TfrmBaseGene::WantLog).Default(false);
}

// ---- Required fields -------------------------------------------------------------------

void TfrmBaseGene::PaintRequired(TComponent* Component, int Part) {
  // A Part outside 0 to 3 counts as 0: Part 7 paints the begin edit, the end edit and the list.
  if (auto* Panel = dynamic_cast<TSelectPanel*>(Component)) {
    if (Part < 0 || Part > 3) Part = 0;
    if (Part == 0 || Part == 1) Panel->edBegin()->SetColor(RequiredColour);
    if (Part == 0 || Part == 2) Panel->edFinal()->SetColor(RequiredColour);
    if (Part == 0 || Part == 3) Panel->ListBox()->SetColor(RequiredColour);
  } else if (HasPropByName(Component, "Color")) {
    SetOrdPropByName(Component, "Color", RequiredColour);
  }
}

// A second call replaces the first: colours go back and the buttons get their earlier handlers
// before the new list applies. Every entry is painted, including those flagged "N" or with a
// number; only RequiredMissing skips them.
void TfrmBaseGene::SetRequiredFields(const AnsiString& Names) {
  const AnsiString List = Trim(Names);
  if (!RequiredFieldList.empty()) {
    RestoreColours(this);
    for (const char* Button : RequiredButtons)
      if (TComponent* C = FindComponent(Button)) UnhookEvent(RequiredHookTable, C, "OnClick");
  }
  RequiredFieldList = List;
  const std::vector<AnsiString> Entries = ListEntries(List);
  for (const AnsiString& Entry : Entries) {
    TComponent* C = FindComponent(Trim(GetToken(Entry, ";", 1)));
    // A missing or non-numeric third part gives 0, which paints all parts of a panel.
    if (C != nullptr) PaintRequired(C, StrToIntDef(Trim(GetToken(Entry, ";", 3)), 0));
  }
  // An empty list leaves the buttons unhooked, after the restore above.
  if (Entries.empty()) return;
  const TMethod Handler = OnRequiredExit().Method;
  for (const char* Button : RequiredButtons)
    if (TComponent* C = FindComponent(Button)) HookEvent(RequiredHookTable, C, "OnClick", Handler);
}

// A masked edit is blank when it shows only its mask's empty text, such as separators; any other
// control is blank when its trimmed text is empty.
bool TfrmBaseGene::IsBlank(TControl* Control) {
  AnsiString Blank;
  if (auto* Masked = dynamic_cast<TCustomMaskEdit*>(Control); Masked != nullptr && Masked->IsMasked())
    Blank = Masked->Mask().TextFor(Masked->Mask().EmptyEditText());
  return Trim(Control->Text()) == Trim(Blank);
}

// Brings the nearest enclosing tab sheet to the front and stops there. A disabled control still
// has its page shown but is not focused.
void TfrmBaseGene::FocusMissing(TControl* Control) {
  for (TControl* C = Control->Parent(); C != nullptr && C != this; C = C->Parent()) {
    if (auto* Sheet = dynamic_cast<TTabSheet*>(C)) {
      if (Sheet->PageControl() != nullptr) Sheet->PageControl()->SetActivePage(Sheet);
      break;
    }
  }
  TWinControl* Target = dynamic_cast<TWinControl*>(Control);
  if (auto* Panel = dynamic_cast<TSelectPanel*>(Control))
    Target = Panel->IsRangeEntry() ? static_cast<TWinControl*>(Panel->edBegin()) : Panel->ListBox();
  if (Target != nullptr && Control->Enabled()) FocusField(Target);
}

// "edCode;N" and "edCode;2" are skipped, while "edCode" and "edCode;;3" are tested. The first
// blank one gives one message and stops the loop; names with no control are passed over. A range
// panel is blank when either end is blank, a list panel when its list is empty.
bool TfrmBaseGene::RequiredMissing(const AnsiString& Names) {
  for (const AnsiString& Entry : ListEntries(Names)) {
    const AnsiString Flag = Trim(GetToken(Entry, ";", 2));
    int Number;
    if (UpperCase(Flag) == "N" || TryStrToInt(Flag, Number)) continue;
    auto* Control = dynamic_cast<TControl*>(FindComponent(Trim(GetToken(Entry, ";", 1))));
    if (Control == nullptr) continue;
    bool Blank;
    if (auto* Panel = dynamic_cast<TSelectPanel*>(Control))
      Blank = Panel->IsRangeEntry() ? IsBlank(Panel->edBegin()) || IsBlank(Panel->edFinal())
                                    : Panel->ListBox()->Items()->Count() == 0;
    else
      Blank = IsBlank(Control);
    if (Blank) {
      ReportMessage("E;000037");
      FocusMissing(Control);
      return true;
    }
  }
  return false;
}

// Installed as OnClick of the four buttons. The test runs for OK, Query and Design, and for any of
// them while the period button is down. Blocked is cleared first so that a skipped test leaves no
// earlier verdict.
void TfrmBaseGene::RequiredExit(TObject* Sender) {
  Blocked = false;
  TComponent* Period = FindComponent("btnPeriod");
  TComponent* Ok = FindComponent("btnOk");
  const bool PeriodDown = Period != nullptr && GetOrdPropByName(Period, "Down") != 0;
  const bool QueryOrDesign =
      Sender != nullptr && (Sender == FindComponent("btnQuery") || Sender == FindComponent("btnDesign"));
  // One test (and at most one message) however many reasons ask for it.
  if (Sender == Ok || PeriodDown || QueryOrDesign) Blocked = RequiredMissing(RequiredFieldList);

  // The button's own handler never runs on a blocked click. The last page is hidden only when it
  // is not the active one.
  if (Period != nullptr && Blocked) {
    // The period page is only reachable through the period button: a blocked
    // run releases the button and hides that page again.
    auto* Pages = dynamic_cast<TPageControl*>(FindComponent("pgOption"));
    if (Pages != nullptr && Pages->PageCount() > 0) {
      TTabSheet* Last = Pages->Pages(Pages->PageCount() - 1);
      if (Pages->ActivePage() != Last) {
        SetOrdPropByName(Period, "Down", 0);
        Last->SetTabVisible(false);
      }
    }
    return;
  }
  if (Blocked) return;
  auto* Component = dynamic_cast<TComponent*>(Sender);
  // Runs the button's own OnClick, looked up by the sender's name. A sender that is not a
  // component gets no call.
  if (Component != nullptr) TNotifyEvent(PreviousHandler(RequiredHookTable, Component->Name(), "OnClick"))(Sender);
}

// ---- Date fields -------------------------------------------------------------------------

void TfrmBaseGene::SetDateFields(const AnsiString& Names) {
  // The same list twice does nothing, so hooks are not reinstalled.
  AnsiString List = Trim(Names);
  if (List == DateFieldList) return;
  if (!DateFieldList.empty()) {
    for (const AnsiString& Name : ListEntries(DateFieldList)) {
      if (TComponent* C = FindComponent(Name)) {
        UnhookEvent(DateHookTable, C, "OnEnter");
        UnhookEvent(DateHookTable, C, "OnExit");
      }
    }
    // The print date declared by the base window stays a date field.
    if (!InList(List, "edPrintDate")) List += "," + DateFieldList;
  }
  // When the new list lacks "edPrintDate", the whole old list is appended: an old list
  // "edPrintDate" and a new list "edFrom" give "edFrom,edPrintDate", and earlier fields stay
  // hooked too.
  DateFieldList = List;
  const TMethod Enter = OnDateFieldEnter().Method;
  const TMethod Exit = OnDateFieldExit().Method;
  for (const AnsiString& Name : ListEntries(DateFieldList)) {
    TComponent* C = FindComponent(Name);
    if (C == nullptr) continue;
    // A name listed twice is hooked twice. HookEvent's guard keeps the second hook from recording
    // the window's own handler as the previous one.
    HookEvent(DateHookTable, C, "OnEnter", Enter);
    HookEvent(DateHookTable, C, "OnExit", Exit);
    // The panel itself is hooked and switched to date values. A date type outside 1 to 5 becomes
    // 0.
    if (auto* Panel = dynamic_cast<TSelectPanel*>(C)) {
      const int Type = DateType();
      Panel->SetValueType(vt_Date);
      Panel->SetDateSign(DateSeparator());
      Panel->SetDateType(static_cast<TDateType>(Type >= 1 && Type <= 5 ? Type : 0));
    }
  }
}

bool TfrmBaseGene::CheckDateField(TControl* Control, bool Prepare) {
  return CheckDateKindField(Control, Prepare, false);
}

bool TfrmBaseGene::CheckYearMonthField(TControl* Control, bool Prepare) {
  return CheckDateKindField(Control, Prepare, true);
}

// Prepare gives a panel the mask, masked edits the mask and plain edits the blank text. For a
// panel it also empties the pending message lists. Any other kind of control gets a dialog and
// false, and no message code is recorded.
bool TfrmBaseGene::CheckDateKindField(TControl* Control, bool Prepare, bool YearMonth) {
  const AnsiString Mask = YearMonth ? YearMonthEditMask() : DateEditMask();
  std::vector<TCustomEdit*> Edits;
  if (auto* Panel = dynamic_cast<TSelectPanel*>(Control)) {
    if (Prepare) {
      Panel->SetEditMask(Mask);
      ReportMessage("");
      return true;
    }
    Edits = {Panel->edBegin(), Panel->edFinal()};
  } else if (dynamic_cast<TCustomMaskEdit*>(Control) != nullptr || dynamic_cast<TEdit*>(Control) != nullptr) {
    Edits = {static_cast<TCustomEdit*>(static_cast<TWinControl*>(Control))};
  } else {
    const AnsiString Text =
        YearMonth ? LangText("sYMPramError", GB("判断年月的函数第一个参数错误, 只能传下列三种物件:"))
                  : LangText("sDatePramError", GB("判断日期的函数第一个参数错误, 只能传下列三种物件:"));
    // Shown through the converter directly, so it is not added to the pending lists.
    Converter().MessageDialog(Text + "\r" + "TSelectPanel, TMaskedit, TEdit", mtCustom, TMsgDlgButtons{mbOK});
    return false;
  }

  const AnsiString Separator = DateSeparator();
  TCustomEdit* FirstBad = nullptr;
  for (TCustomEdit* Edit : Edits) {
    auto* Masked = dynamic_cast<TCustomMaskEdit*>(Edit);
    if (Prepare) {
      if (Masked != nullptr)
        Masked->SetEditMask(Mask);
      else
        Edit->SetText(YearMonth ? EmptyYearMonthText() : EmptyDateText());
      continue;
    }
    bool Bad;
    if (YearMonth) {
      // A blank month shows only its separator (or nothing at all).
      const AnsiString T = Trim(Edit->Text());
      // A blank month, or one showing only its separator (such as "/" for the type 2 blank text),
      // passes. Otherwise "01" is appended and tested as a date, so month 13 fails.
      Bad = !T.empty() && T != Separator && !IsValidDate8(DisplayToYearMonth(Edit->Text()) + "01");
    } else {
      const AnsiString Date8 = DisplayToDate(Edit->Text());
      // A blank date passes. Every edit is tested, but only the first bad one gets the focus.
      Bad = !Date8.empty() && !IsValidDate8(Date8);
    }
    if (Bad && FirstBad == nullptr) FirstBad = Edit;
  }
  AnsiString MessageCode;
  if (FirstBad != nullptr) {
    MessageCode = "E;000005";
    FocusField(FirstBad);
  }
  // An empty code on success empties both pending lists; a bad edit records and shows "E;000005".
  ReportMessage(MessageCode);
  return FirstBad == nullptr;
}

// Blocked is cleared first. A date-list name is checked as a date, otherwise a year-month name as
// a month, and a name in neither passes straight to its own handler.
void TfrmBaseGene::RunDateCheck(TObject* Sender, bool Prepare, const AnsiString& Event) {
  Blocked = false;
  auto* Control = dynamic_cast<TControl*>(Sender);
  if (Control == nullptr) return;
  if (InList(DateFieldList, Control->Name()))
    Blocked = !CheckDateField(Control, Prepare);
  else if (InList(YearMonthFieldList, Control->Name()))
    Blocked = !CheckYearMonthField(Control, Prepare);
  // The field's own handler runs only after a passed check, so a failed exit never reaches it.
  if (!Blocked) TNotifyEvent(PreviousHandler(DateHookTable, Control->Name(), Event))(Sender);
}

void TfrmBaseGene::DateFieldEnter(TObject* Sender) { RunDateCheck(Sender, true, "OnEnter"); }

void TfrmBaseGene::DateFieldExit(TObject* Sender) {
  // Leaving a field by pressing Cancel checks nothing.
  if (!CancelIsActive()) RunDateCheck(Sender, false, "OnExit");
}

// Runs whatever OnExit the focused control has, with QuietMessages set so that only errors are
// shown. The flag is cleared on both the normal and the exception path before the rethrow. An exit
// handler that never sets Blocked lets the page change.
bool TfrmBaseGene::PageChangeAllowed() {
  // A check that does not run must not leave an earlier check's verdict.
  Blocked = false;
  TControl* Target = ActiveControl();
  // A control inside a selection panel is replaced by the panel, since SetDateFields hooks the
  // panel's own OnExit.
  if (TSelectPanel* Panel = PanelOf(Target)) Target = Panel;
  if (Target != nullptr) {
    QuietMessages = true;
    try {
      TNotifyEvent(GetMethodPropByName(Target, "OnExit"))(Target);
    } catch (...) {
      QuietMessages = false;
      throw;
    }
    QuietMessages = false;
  }
  return !Blocked;
}
