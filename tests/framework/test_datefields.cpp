// Required and date fields of the option window: the date types' masks,
// blank texts and readings, the checks on entering and leaving a date field,
// the required-field block on OK, the hook tables that keep the controls' own
// handlers, and the quiet check before a page change.

#include <gtest/gtest.h>

#include "basegene_fixture.h"
#include "src/controls/GSpdBtn.h"
#include "src/report/PropHelpers.h"
#include "src/report/SelectPnl.h"
#include "src/report/SelectPnlParts.h"

namespace {

using kw_test::OptionWindowTest;

// The controls' own handlers, which the window must keep calling.
class THandlers : public TObject {
 public:
  void Enter(TObject*) { Log.push_back("enter"); }
  void Exit(TObject*) { Log.push_back("exit"); }
  void Click(TObject*) { Log.push_back("click"); }
  std::vector<AnsiString> Log;
};

class DateFields : public OptionWindowTest {
 protected:
  void SetUp() override {
    OptionWindowTest::SetUp();
    Window->HostObject = NewDemoHost();
    SetDateType("1", "/");
    Date = Window->Ensure<TMaskEdit>("edtDate", Window->Basic);
    Other = Window->Ensure<TEdit>("edtOther", Window->Basic);
    Other->SetTop(40);
    Date->OnEnter = Bind<&THandlers::Enter>(&Own);
    Date->OnExit = Bind<&THandlers::Exit>(&Own);
  }
  void SetDateType(const char* Type, const char* Separator) {
    Window->SysInfo.SetValues("Sys001", Type);
    Window->SysInfo.SetValues("Sys002", Separator);
  }
  THandlers Own;
  TMaskEdit* Date = nullptr;
  TEdit* Other = nullptr;
};

TEST_F(DateFields, MasksBlankTextsAndReadingsFollowTheDateType) {
  struct TCase {
    const char* Type;
    const char* Separator;
    const char* DateMask;
    const char* MonthMask;
    const char* EmptyDate;
    const char* EmptyMonth;
    const char* Shown;  // a date as this type shows it
    const char* Date8;
    const char* ShownMonth;
    const char* Month6;
  };
  const TCase cases[] = {
      {"1", "/", "9999/99/99;1; ", "9999/99;1; ", "    /  /  ", "    /  ", "2000/7/01", "20000701", "2000/07", "200007"},
      {"2", "-", "99-99-9999;1; ", "99-9999;1; ", "  -  -    ", "  -    ", "07-01-2000", "20000701", "07-2000", "200007"},
      {"3", ".", "99.99.9999;1; ", "99.9999;1; ", "  .  .    ", "  .    ", "01.07.2000", "20000701", "07.2000", "200007"},
      {"4", "/", "99/99/99;1; ", "99/99;1; ", "  /  /  ", "  /  ", "89/07/01", "20000701", "89/07", "200007"},
      {"5", "/", "999/99/99;1; ", "999/99;1; ", "   /  /  ", "   /  ", "089/07/01", "20000701", "089/07", "200007"},
      {"7", "/", "/99/99;1; ", "/99;1; ", "/  /  ", "/  ", "2000/07/01", "", "2000/07", ""},
      {"", "", "9999/99/99;1; ", "9999/99;1; ", "    /  /  ", "    /  ", "2000/07/01", "20000701", "2000/07", "200007"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.Type);
    SetDateType(c.Type, c.Separator);
    EXPECT_EQ(Window->DateEditMask(), c.DateMask);
    EXPECT_EQ(Window->YearMonthEditMask(), c.MonthMask);
    EXPECT_EQ(Window->EmptyDateText(), c.EmptyDate);
    EXPECT_EQ(Window->EmptyYearMonthText(), c.EmptyMonth);
    EXPECT_EQ(Window->DisplayToDate(c.Shown), c.Date8);
    EXPECT_EQ(Window->DisplayToYearMonth(c.ShownMonth), c.Month6);
    EXPECT_EQ(Window->DisplayToDate(c.EmptyDate), "");
    EXPECT_EQ(Window->DisplayToYearMonth(c.EmptyMonth), "");
  }
  // Unreadable texts come back as they are, to fail the validation.
  SetDateType("1", "/");
  EXPECT_EQ(Window->DisplayToDate("2000/13/01"), "20001301");
  EXPECT_EQ(Window->DisplayToDate(" 2000/ab/01"), " 2000/ab/01");
  EXPECT_EQ(Window->DisplayToDate("2000/07"), "2000/07");
  EXPECT_EQ(Window->DisplayToYearMonth("2000/00"), "2000/00");
  EXPECT_EQ(Window->DisplayToDate(""), "");
}

TEST_F(DateFields, ADateFieldGetsItsMaskOnEnteringAndIsValidatedOnLeaving) {
  Window->SetDateFields("edPrintDate");
  Window->SetDateFields("edtDate");
  EXPECT_EQ(Window->DateFieldList, "edtDate,edPrintDate");
  ShowWith(Other);
  // Showing the window focused its first field on the way.
  Own.Log.clear();

  Date->SetFocus();
  EXPECT_EQ(Date->EditMask(), "9999/99/99;1; ");
  EXPECT_EQ(Own.Log, std::vector<AnsiString>{"enter"});

  // An invalid date: the message, the focus stays, the own handler is skipped.
  Date->SetText("2000/13/01");
  ui.ExpectMessage(Catalogue("E", "000005"), mtError).Answer(mrOk);
  Other->SetFocus();
  ui.VerifyAllAnswered();
  EXPECT_EQ(Window->ActiveControl(), Date);
  EXPECT_TRUE(Window->Blocked);
  EXPECT_EQ(Window->PendingCodes, "E;000005; ");
  // Taking the focus back enters the field again; its own exit never ran.
  EXPECT_EQ(Own.Log, (std::vector<AnsiString>{"enter", "enter"}));

  // A good one passes, empties the pending lists and calls the own handler.
  Date->SetText("2000/02/29");
  Other->SetFocus();
  EXPECT_EQ(Window->ActiveControl(), Other);
  EXPECT_FALSE(Window->Blocked);
  EXPECT_EQ(Window->PendingCodes, "");
  EXPECT_EQ(Own.Log, (std::vector<AnsiString>{"enter", "enter", "exit"}));

  // Leaving for Cancel checks nothing and calls nothing.
  Date->SetFocus();
  Date->SetText("2000/13/01");
  Own.Log.clear();
  Window->Cancel->SetFocus();
  EXPECT_EQ(Window->ActiveControl(), Window->Cancel);
  EXPECT_TRUE(Own.Log.empty());
  EXPECT_TRUE(ui.Questions().size() == 1u);
}

TEST_F(DateFields, HookTablesGiveTheOwnHandlersBack) {
  const TMethod ownEnter = Date->OnEnter.Method;
  const TMethod ownExit = Date->OnExit.Method;
  Window->SetDateFields("edPrintDate");
  Window->SetDateFields("edtDate");
  // Hooking the same field again (it stays listed) keeps the first handler.
  Window->SetDateFields("edtOther,edtDate");
  EXPECT_EQ(Window->DateFieldList, "edtOther,edtDate,edtDate,edPrintDate");
  EXPECT_EQ(Date->OnExit.Method, Window->OnDateFieldExit().Method);
  EXPECT_EQ(Window->PrintDate->OnEnter.Method, Window->OnDateFieldEnter().Method);
  EXPECT_EQ(Window->DateHookTable.IndexOf("edtDate.OnExit.Code"), 2);

  // A list with the print date replaces the others: they get their own back.
  Window->SetDateFields("edPrintDate");
  EXPECT_EQ(Date->OnEnter.Method, ownEnter);
  EXPECT_EQ(Date->OnExit.Method, ownExit);
  EXPECT_FALSE(Other->OnExit.Assigned());
  EXPECT_EQ(Window->PrintDate->OnExit.Method, Window->OnDateFieldExit().Method);

  // A field without a handler of its own, listed twice, still ends.
  // Showing the window opens its first page.
  ShowWith();
  Window->Pages->SetActivePage(Window->System);
  Window->PrintDate->SetFocus();
  Window->SetDateFields("edPrintDate,edPrintDate");
  Window->Ok->SetFocus();
  EXPECT_EQ(Window->ActiveControl(), Window->Ok);
}

TEST_F(DateFields, OnlyEditsAndSelectionPanelsAreDateFields) {
  ui.ExpectMessage(GB("判断日期的函数第一个参数错误")).Answer(mrOk);
  EXPECT_FALSE(Window->CheckDateField(Window->Ok, true));
  ui.ExpectMessage(GB("判断年月的函数第一个参数错误")).Answer(mrOk);
  EXPECT_FALSE(Window->CheckYearMonthField(Window->Ok, false));
  ui.VerifyAllAnswered();
  EXPECT_NE(ui.Questions()[0].Message.Text.find("TSelectPanel, TMaskedit, TEdit"), AnsiString::npos);

  // A plain edit gets the blank text; a year and month is validated as the
  // first of that month.
  ShowWith(Other);
  SetDateType("2", "-");
  EXPECT_TRUE(Window->CheckYearMonthField(Other, true));
  EXPECT_EQ(Other->Text(), "  -    ");
  EXPECT_TRUE(Window->CheckYearMonthField(Other, false));
  Other->SetText("02-2024");
  EXPECT_TRUE(Window->CheckYearMonthField(Other, false));
  Other->SetText("13-2024");
  ui.ExpectMessage(Catalogue("E", "000005"), mtError).Answer(mrOk);
  EXPECT_FALSE(Window->CheckYearMonthField(Other, false));
}

class RequiredFields : public DateFields {
 protected:
  void SetUp() override {
    DateFields::SetUp();
    SetBitmoraFolders({KW_BITMORA_DIR});
    Range = Window->Ensure<TSelectPanel>("splRange", Window->Basic);
    Range->SetTop(80);
    List = Window->Ensure<TSelectPanel>("splList", Window->Basic);
    List->SetTop(140);
    List->SetStyle(sp_Discrete);
    Window->Ok->OnClick = Bind<&THandlers::Click>(&Own);
    Window->RecordColours(Window.get());
  }
  // Clicks OK; true when the window let its own handler run.
  bool ClickOk() {
    Own.Log.clear();
    Window->Ok->Click();
    return Own.Log == std::vector<AnsiString>{"click"};
  }
  TSelectPanel* Range = nullptr;
  TSelectPanel* List = nullptr;
};

TEST_F(RequiredFields, AnEmptyRequiredFieldBlocksOkAndTakesTheFocus) {
  Window->SetRequiredFields(" splRange;Y;0,edtOther;N,edtDate;1,edtMissing ");
  EXPECT_EQ(Range->edBegin()->Color(), 0xAFFFFF);
  EXPECT_EQ(Range->edFinal()->Color(), 0xAFFFFF);
  EXPECT_EQ(Other->Color(), 0xAFFFFF);  // painted, never tested
  EXPECT_EQ(Date->Color(), 0xAFFFFF);
  EXPECT_NE(Window->Ok->Color(), 0xAFFFFF);
  ShowWith(Other);
  Window->Pages->SetActivePage(Window->System);

  Range->edBegin()->SetText("A1");
  ui.ExpectMessage(Catalogue("E", "000037"), mtError).Answer(mrOk);
  EXPECT_FALSE(ClickOk());
  ui.VerifyAllAnswered();
  EXPECT_TRUE(Window->Blocked);
  EXPECT_EQ(Window->Pages->ActivePage(), Window->Basic);
  EXPECT_EQ(Window->ActiveControl(), Range->edBegin());

  Range->edFinal()->SetText("A9");
  EXPECT_TRUE(ClickOk());
  EXPECT_FALSE(Window->Blocked);

  // A list panel is blank without rows; its list takes the focus.
  Window->SetRequiredFields("splList;;3");
  EXPECT_EQ(List->ListBox()->Color(), 0xAFFFFF);
  EXPECT_NE(List->edBegin()->Color(), 0xAFFFFF);
  ui.ExpectMessage(Catalogue("E", "000037"), mtError).Answer(mrOk);
  EXPECT_FALSE(ClickOk());
  EXPECT_EQ(Window->ActiveControl(), List->ListBox());
  List->ListBox()->AddRow({"A1"});
  EXPECT_TRUE(ClickOk());
}

TEST_F(RequiredFields, AMaskedFieldShowingOnlyItsMaskIsBlank) {
  Date->SetEditMask(Window->DateEditMask());
  EXPECT_EQ(Date->Text(), "    /  /  ");
  Window->SetRequiredFields("edtDate");
  ShowWith(Other);
  ui.ExpectMessage(Catalogue("E", "000037"), mtError).Answer(mrOk);
  EXPECT_FALSE(ClickOk());
  EXPECT_EQ(Window->ActiveControl(), Date);
  Date->SetText("2024/03/05");
  EXPECT_TRUE(ClickOk());
}

TEST_F(RequiredFields, ANewListRestoresColoursAndHandlersFirst) {
  const TColor original = Range->edBegin()->Color();
  const TMethod ownClick = Window->Ok->OnClick.Method;
  Window->SetRequiredFields("splRange,edtOther");
  Window->SetRequiredFields("splRange,edtOther");  // hooking again keeps the own click
  EXPECT_EQ(Window->Ok->OnClick.Method, Window->OnRequiredExit().Method);
  Window->SetRequiredFields("");
  EXPECT_EQ(Range->edBegin()->Color(), original);
  EXPECT_NE(Other->Color(), 0xAFFFFF);
  EXPECT_EQ(Window->Ok->OnClick.Method, ownClick);
  EXPECT_TRUE(ClickOk());
}

TEST_F(RequiredFields, APageChangeRunsTheExitCheckQuietly) {
  Window->SetDateFields("edPrintDate");
  Window->SetDateFields("edtDate,splRange");
  EXPECT_EQ(Range->ValueType(), vt_Date);
  EXPECT_EQ(Range->DateType(), dt_YYYYMMDD);
  ShowWith(Date);
  Date->SetText("2000/13/01");
  // The date error is still shown; the change is refused.
  ui.ExpectMessage(Catalogue("E", "000005"), mtError).Answer(mrOk);
  EXPECT_FALSE(Window->PageChangeAllowed());
  ui.VerifyAllAnswered();
  EXPECT_FALSE(Window->QuietMessages);

  // Inside a selection panel the panel's check runs.
  Date->SetText("2000/01/01");
  Range->edBegin()->SetFocus();
  Range->edFinal()->SetText("2000/13/01");
  ui.ExpectMessage(Catalogue("E", "000005"), mtError).Answer(mrOk);
  EXPECT_FALSE(Window->PageChangeAllowed());
  EXPECT_EQ(Window->ActiveControl(), Range->edFinal());
  Range->edFinal()->SetText("2000/12/31");
  EXPECT_TRUE(Window->PageChangeAllowed());

  // A blocked OK does not hold the pages back.
  Window->SetRequiredFields("edtOther");
  ui.ExpectMessage(Catalogue("E", "000037"), mtError).Answer(mrOk);
  EXPECT_FALSE(ClickOk());
  EXPECT_EQ(Window->ActiveControl(), Other);
  EXPECT_TRUE(Window->PageChangeAllowed());
}

}  // namespace
