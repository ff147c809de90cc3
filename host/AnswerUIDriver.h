#pragma once
// The UI driver of batch runs: questions are answered from an answers file,
// and every question is written as one line "[Kind] text -> answer" (UTF-8)
// to a stream, as the console driver does.
//
// Answers file (UTF-8), one rule a line, blank lines and "#" comments ignored:
//
//   KIND [PATTERN] => ANSWER
//
// KIND is message, input, pick, file or preview. A rule answers every
// question of its kind whose title or text contains PATTERN (no pattern:
// every question of the kind); the first rule that matches wins and stays
// for later questions. Preview rules are the exception: each is one command
// in the report's preview window (platform/qr/PreviewCommands.h), used once, in
// the order of the file, for a preview whose caption contains PATTERN.
// ANSWER: for a message the name of a button (OK, Cancel, Yes, No, Abort,
// Retry, Ignore, All, NoToAll, YesToAll); for an input box the text; for a
// pick list row numbers from 0 separated by "," ("!selected" takes the rows
// the list opened with); for a file dialog the file name. "!cancel" cancels
// any question.
//
// A question no rule answers gets the console driver's answer (Enter: the
// default button, the default text, nothing chosen), or, when the driver is
// strict, is cancelled and recorded as unanswered. A preview without
// commands left asks the terminal when one is given, else it is closed.
//
// Every turn of a preview writes the page shown, at the zoom shown, as
// "preview-NNN.png" (NNN the turn) into the preview folder when one is set.

#include <iosfwd>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/UIDriver.h"

class TPreviewWindow;

KW_DECLARE_EXCEPTION(EAnswerFileError, Exception)

class TAnswerUIDriver : public TConsoleUIDriver {
 public:
  explicit TAnswerUIDriver(std::ostream& Out);

  // Adds the rules of an answers text; raises EAnswerFileError naming the
  // line of a malformed rule.
  void LoadAnswers(std::string_view Utf8, const AnsiString& SourceName);
  void LoadAnswersFile(const AnsiString& FileName);
  void SetStrict(bool Strict) { FStrict = Strict; }
  // Where each preview turn's picture goes (created when missing); empty:
  // no pictures.
  void SetPreviewFolder(const AnsiString& Folder) { FPreviewFolder = Folder; }
  // Where a person types preview commands once the answers have none left
  // (UTF-8 lines); nullptr: nobody.
  void SetTerminal(std::istream* In) { FTerminal = In; }
  // The preview pictures written, in order.
  const std::vector<AnsiString>& PreviewPictures() const { return FPreviewPictures; }
  // The questions (one line each) that no rule answered in strict mode.
  const std::vector<AnsiString>& Unanswered() const { return FUnanswered; }

  TModalResult MessageDialog(const TMessageRequest& Request) override;
  bool InputQuery(const TInputRequest& Request, AnsiString& Value) override;
  bool PickFromList(const TPickListRequest& Request, std::vector<int>& Chosen) override;
  bool FileDialog(const TFileDialogRequest& Request, AnsiString& FileName) override;
  // A preview window: one command a turn; other windows as the console
  // driver (cancelled).
  TModalResult RunModal(TCustomForm& Form, const TModalRequest& Request) override;
  // One turn of a modal window that may live in another module (a plug-in's
  // windows, host/HostUIBridge.h): Preview is the window as a preview
  // window, nullptr for any other window, which is cancelled.
  TModalResult RunWindowTurn(const TModalRequest& Request, TPreviewWindow* Preview);

 private:
  enum class TKind { Message, Input, Pick, File, Preview };
  struct TRule {
    TKind Kind;
    AnsiString Pattern;  // ANSI code page
    AnsiString Answer;   // ANSI code page
    int Line;
  };

  const TRule* Match(TKind Kind, const AnsiString& Title, const AnsiString& Text) const;
  void Write(const char* Kind, const AnsiString& Text, const AnsiString& Answer);
  // Strict: records the question and returns true (the caller cancels).
  bool Unmatched(const char* Kind, const AnsiString& Text);
  // The next preview command for a window of that caption: the next unused
  // preview rule that fits, else a line from the terminal; "close" when
  // there is neither.
  AnsiString NextPreviewCommand(const AnsiString& Caption, const AnsiString& Shown);

  std::ostream* FOut;
  std::vector<TRule> FRules;
  bool FStrict = false;
  std::vector<AnsiString> FUnanswered;
  std::vector<bool> FUsed;  // per rule: a preview rule already carried out
  AnsiString FPreviewFolder;
  std::istream* FTerminal = nullptr;
  int FPreviewTurn = 0;
  std::vector<AnsiString> FPreviewPictures;
};
