// The option window's messages: message codes looked up in the demo host's
// catalogue, the pending lists, the message box and the rules that keep a
// message from being shown.

#include <gtest/gtest.h>

#include "basegene_fixture.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/Messages.h"

namespace {

using kw_test::OptionWindowTest;

class Messages : public OptionWindowTest {
 protected:
  void SetUp() override {
    OptionWindowTest::SetUp();
    Window->HostObject = NewDemoHost();
  }
};

TEST_F(Messages, AMessageCodeIsLookedUpRecordedAndShownByItsType) {
  struct TCase {
    const char* MessageCode;
    const char* Type;
    const char* Number;
    TMsgDlgType Kind;
  };
  const TCase cases[] = {
      {"E;000037", "E", "000037", mtError},
      {"W;000014", "W", "000014", mtWarning},
      {"I;000003", "I", "000003", mtInformation},
      {"Q;000003", "Q", "000003", mtConfirmation},
      {"R;200235", "R", "200235", mtCustom},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.MessageCode);
    ui.Reset();
    Window->ReportMessage("");
    const AnsiString text = Catalogue(c.Type, c.Number);
    ui.ExpectMessage(text, c.Kind).Answer(mrOk);
    Window->ReportMessage(c.MessageCode);
    ui.VerifyAllAnswered();
    EXPECT_EQ(Window->PendingCodes, AnsiString(c.MessageCode) + "; ");
    EXPECT_EQ(Window->PendingTexts, text + "; ");
    // A message code is shown with OK alone, whatever the type.
    const TMessageRequest& shown = ui.Questions().back().Message;
    ASSERT_EQ(shown.Buttons.size(), 1u);
    EXPECT_EQ(shown.Buttons[0].Name, "OK");
  }
}

TEST_F(Messages, PendingListsKeepEveryCodeButEachTextOnce) {
  // A negative number is recorded without being shown, under the number
  // without its sign.
  Window->ReportMessage("E;-000030");
  EXPECT_TRUE(ui.Questions().empty());
  const AnsiString printDate = Catalogue("E", "000030");
  EXPECT_EQ(Window->PendingTexts, Format(printDate, {""}) + "; ");

  ui.ExpectMessage().Answer(mrOk);
  ui.ExpectMessage().Answer(mrOk);
  Window->ReportMessage("E;000037");
  Window->ReportMessage("E;000037");
  Window->RecordError("  Access violation  ");
  Window->RecordError("Access violation");
  EXPECT_EQ(Window->PendingCodes, "E;-000030; E;000037; E;000037; E;-1; E;-1; ");
  EXPECT_EQ(Window->PendingTexts,
            Format(printDate, {""}) + "; " + Catalogue("E", "000037") + "; " + "Access violation; ");

  Window->RecordError("   ");
  EXPECT_EQ(Window->PendingCodes, "");
  EXPECT_EQ(Window->PendingTexts, "");
}

TEST_F(Messages, ArgumentsAreFormattedAndATextThatCannotBeFormattedIsKeptRaw) {
  // E 000030 takes one text.
  ui.ExpectMessage().Answer(mrOk);
  Window->ReportMessage("E;000030;" + Catalogue("I", "000011"));
  EXPECT_EQ(Window->PendingTexts, Format(Catalogue("E", "000030"), {Catalogue("I", "000011")}) + "; ");

  // W 000002 wants numbers where these are words: the raw text, a carriage
  // return and all ten arguments, each followed by ";".
  Window->ReportMessage("");
  const AnsiString raw = Catalogue("W", "000002");
  ui.ExpectMessage(raw + "\rSection;many;few;;;;;;;;", mtWarning).Answer(mrOk);
  Window->ReportMessage("W;000002;Section;many;few");
  EXPECT_EQ(Window->PendingTexts, raw + "\rSection;many;few;;;;;;;;; ");

  // Ten arguments are the most a message code carries.
  EXPECT_THROW(Window->ReportMessage("W;-000002;1;2;3;4;5;6;7;8;9;10;11"), Exception);
}

TEST_F(Messages, CodedMessagesShowTheirTypesButtonsAndLeaveThePendingListsAlone) {
  struct TCase {
    const char* Type;
    TMsgDlgType Kind;
    std::vector<const char*> Buttons;
  };
  const TCase cases[] = {
      {"C", mtWarning, {"OK", "Cancel"}}, {"D", mtWarning, {"Yes", "No", "Cancel"}},
      {"W", mtWarning, {"OK", "Cancel"}}, {"E", mtError, {"OK"}},
      {"I", mtInformation, {"OK"}},       {"Q", mtConfirmation, {"OK", "Cancel"}},
      {"R", mtCustom, {"OK"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    ui.Reset();
    ui.ExpectMessage({}, c.Kind).Answer(c.Buttons.size() > 1 ? mrCancel : mrOk);
    const TModalResult result = Window->ShowCodedMessage(c.Type, "000003");
    ui.VerifyAllAnswered();
    const TMessageRequest& shown = ui.Questions().back().Message;
    std::vector<AnsiString> names;
    for (const TDialogButton& b : shown.Buttons) names.push_back(b.Name);
    EXPECT_EQ(names, std::vector<AnsiString>(c.Buttons.begin(), c.Buttons.end()));
    EXPECT_EQ(result, c.Buttons.size() > 1 ? mrCancel : mrOk);
  }
  // Named buttons replace the type's own; numbers fill %d.
  ui.ExpectMessage(Format(Catalogue("W", "000002"), {"Options", 5, 3})).Answer(mrYes);
  EXPECT_EQ(Window->ShowCodedMessage("W", "000002", mbYesNoCancel, {Variant("Options"), Variant(5), Variant(3)}),
            mrYes);
  EXPECT_EQ(Window->PendingCodes, "");
  EXPECT_EQ(Window->PendingTexts, "");
}

TEST_F(Messages, WithoutAHostTheFallbackTextNamesTypeAndNumber) {
  Window->HostObject = Unassigned();
  EXPECT_EQ(Window->GetMessageText("W", "000003"), "Can not Get Message\rType= W, ID= 000003 ");
  ui.ExpectMessage("Can not Get Message\rType= W, ID= 000003 ", mtWarning).Answer(mrOk);
  EXPECT_EQ(Window->ShowCodedMessage("W", "000003"), mrOk);
  // The fallback holds no placeholder, so a message code formats it as it is.
  Window->ReportMessage("E;-000037;x");
  EXPECT_EQ(Window->PendingTexts, "Can not Get Message\rType= E, ID= 000037 ; ");
}

TEST_F(Messages, NothingIsRecordedOrShownWhileCancelIsTheActiveControl) {
  ShowWith(Window->Cancel);
  Window->ReportMessage("E;000037");
  Window->RecordError("lost");
  Window->ReportMessage("");
  EXPECT_TRUE(ui.Questions().empty());
  EXPECT_EQ(Window->PendingCodes, "");

  ShowWith(Window->Ok);
  Window->RecordError("kept");
  ShowWith(Window->Cancel);
  Window->ReportMessage("");  // the reset obeys the same rule
  EXPECT_EQ(Window->PendingCodes, "E;-1; ");
}

TEST_F(Messages, QuietMessagesShowOnlyErrors) {
  Window->QuietMessages = true;
  EXPECT_EQ(Window->ShowCodedMessage("W", "000014"), mrNone);
  EXPECT_EQ(Window->ShowMessageDlg("question", mtConfirmation, mbOKCancel), mrNone);
  EXPECT_TRUE(ui.Questions().empty());
  ui.ExpectMessage({}, mtError).Answer(mrOk);
  Window->ReportMessage("E;000005");
  ui.VerifyAllAnswered();
  EXPECT_EQ(Window->PendingCodes, "E;000005; ");
}

TEST_F(Messages, TheMessageBoxSpeaksTheWindowsLanguageAndGivesTheFocusBack) {
  auto* first = Window->Ensure<TEdit>("edtFirst", Window->Basic);
  auto* second = Window->Ensure<TEdit>("edtSecond", Window->Basic);
  second->SetTop(40);
  ShowWith(first);
  Window->LastFocused = second;

  ui.ExpectMessage("E-text", mtError).Answer(mrYes);
  Window->ShowMessageDlg("E-text", mtError, mbYesNoCancel);
  const TMessageRequest& shown = ui.Questions().back().Message;
  EXPECT_EQ(shown.Title, Window->Caption());
  std::vector<AnsiString> captions;
  for (const TDialogButton& b : shown.Buttons) captions.push_back(b.Caption);
  EXPECT_EQ(captions, (std::vector<AnsiString>{GB("是(&Y)"), GB("否(&N)"), GB("取消")}));
  EXPECT_EQ(shown.FontName, "SimSun");
  EXPECT_EQ(shown.FontCharset, 134);
  EXPECT_EQ(Window->ActiveControl(), second);

  // The control active while the box was up is told the mouse button is up.
  bool released = false;
  TMsg m;
  while (PeekMessage(m, true))
    if (m.Message == WM_LBUTTONUP && m.Hwnd == first->Handle()) released = true;
  EXPECT_TRUE(released);

  // Only errors move the focus.
  ShowWith(first);
  ui.ExpectMessage("W-text", mtWarning).Answer(mrOk);
  Window->ShowMessageDlg("W-text", mtWarning, TMsgDlgButtons{mbOK});
  EXPECT_EQ(Window->ActiveControl(), first);
}

}  // namespace
