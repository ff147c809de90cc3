/*
 * Answers a console run's dialogs from a rules file, one "KIND [PATTERN] => ANSWER" per line, and
 * writes each question with the answer it got. LoadAnswers or LoadAnswersFile parses the UTF-8
 * rules into FRules, with a parallel FUsed flag, before the dialogs come. Message, input, pick
 * list and file dialogs take the first rule of their kind whose pattern occurs in the title or the
 * text, and such a rule answers every time it matches; preview rules are used once each, in file
 * order. A question no rule answers is cancelled and listed when FStrict is set; otherwise it is
 * handed to the console driver. Preview windows are driven one turn at a time through
 * RunWindowTurn.
 */
#include "host/AnswerUIDriver.h"

#include <istream>
#include <ostream>
#include <string>

#include "platform/qr/PreviewCommands.h"
#include "platform/qr/QRPreview.h"
#include "platform/vcl/Forms.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace {

// These are the reserved answers: "!cancel" cancels a dialog, and "!selected" keeps a pick list's
// current selection.
const char* const kCancel = "!cancel";
const char* const kSelected = "!selected";

// Strips blanks at both ends and a trailing '\r', so rules files with CRLF line ends parse like LF
// ones.
std::string_view TrimView(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

// An empty pattern occurs everywhere, so a rule written without one matches every question of its
// kind.
bool Contains(const AnsiString& Text, const AnsiString& Pattern) {
  return Pattern.empty() || Text.find(Pattern) != AnsiString::npos;
}

// Row numbers "0, 2,5"; false when the text is not such a list.
bool ParseRows(const AnsiString& Text, std::vector<int>& Rows) {
  Rows.clear();
  size_t pos = 0;
  // The loop runs once more after the last comma, so "1,2," ends with an empty piece and is
  // rejected, as is empty text; "0, 2,5" gives 0, 2 and 5.
  while (pos <= Text.size()) {
    size_t comma = Text.find(',', pos);
    if (comma == AnsiString::npos) comma = Text.size();
    AnsiString piece = Trim(Text.substr(pos, comma - pos));
    int row;
    if (piece.empty() || !TryStrToInt(piece, row) || row < 0) return false;
    Rows.push_back(row);
    pos = comma + 1;
  }
  return !Rows.empty();
}

}  // namespace

TAnswerUIDriver::TAnswerUIDriver(std::ostream& Out) : TConsoleUIDriver(Out), FOut(&Out) {}

void TAnswerUIDriver::LoadAnswers(std::string_view Utf8, const AnsiString& SourceName) {
  // Lines are counted before blank and '#' lines are skipped, so error messages name the file's
  // own line number.
  int lineNo = 0;
  size_t pos = 0;
  while (pos < Utf8.size()) {
    size_t end = Utf8.find('\n', pos);
    if (end == std::string_view::npos) end = Utf8.size();
    std::string_view line = TrimView(Utf8.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;
    const AnsiString where = SourceName + " line " + IntToStr(lineNo);
    size_t arrow = line.find("=>");
    if (arrow == std::string_view::npos) throw EAnswerFileError(where + ": a rule is \"KIND [PATTERN] => ANSWER\"");
    std::string_view head = TrimView(line.substr(0, arrow));
    std::string_view answer = TrimView(line.substr(arrow + 2));
    // The kind is the first word, and the rest of the head, trimmed, is the pattern, which may
    // contain blanks: "input User name => admin" has pattern "User name" and answer "admin".
    size_t blank = head.find_first_of(" \t");
    std::string_view kindName = head.substr(0, blank);
    std::string_view pattern = blank == std::string_view::npos ? std::string_view() : TrimView(head.substr(blank));
    TRule rule{TKind::Message, Utf8ToAnsi(pattern), Utf8ToAnsi(answer), lineNo};
    if (kindName == "message")
      rule.Kind = TKind::Message;
    else if (kindName == "input")
      rule.Kind = TKind::Input;
    else if (kindName == "pick")
      rule.Kind = TKind::Pick;
    else if (kindName == "file")
      rule.Kind = TKind::File;
    else if (kindName == "preview")
      rule.Kind = TKind::Preview;
    else
      throw EAnswerFileError(where + ": unknown kind \"" + AnsiString(kindName) +
                             "\" (message, input, pick, file, preview)");
    // Answers are checked here, so a malformed rule stops the load rather than a dialog mid-run;
    // pick row numbers are checked against the list's length only when the list is shown.
    if (rule.Kind == TKind::Preview && !ParsePreviewCommand(rule.Answer))
      throw EAnswerFileError(where + ": a preview answer is one of " + PreviewCommandHelp());
    std::vector<int> rows;
    if (rule.Kind == TKind::Pick && rule.Answer != kCancel && rule.Answer != kSelected &&
        !ParseRows(rule.Answer, rows))
      throw EAnswerFileError(where + ": a pick list answer is row numbers from 0, \"!selected\" or \"!cancel\"");
    if (rule.Kind == TKind::Message && rule.Answer.empty())
      throw EAnswerFileError(where + ": a message answer names a button");
    // FUsed is kept index for index with FRules, and NextPreviewCommand relies on that.
    FRules.push_back(std::move(rule));
    FUsed.push_back(false);
  }
}

void TAnswerUIDriver::LoadAnswersFile(const AnsiString& FileName) {
  AnsiString bytes;
  if (!ReadFileBytes(FileName, bytes)) throw EAnswerFileError("Cannot read the answers file " + FileName);
  LoadAnswers(bytes, FileName);
}

// The first rule of the kind in file order wins, so a specific pattern must come before one left
// blank.
const TAnswerUIDriver::TRule* TAnswerUIDriver::Match(TKind Kind, const AnsiString& Title,
                                                     const AnsiString& Text) const {
  for (const TRule& rule : FRules)
    if (rule.Kind == Kind && (Contains(Title, rule.Pattern) || Contains(Text, rule.Pattern))) return &rule;
  return nullptr;
}

// Text is converted back to UTF-8 for output, and std::endl flushes each answer line at once.
void TAnswerUIDriver::Write(const char* Kind, const AnsiString& Text, const AnsiString& Answer) {
  *FOut << "[" << Kind << "] " << AnsiToUtf8(Text) << " -> " << AnsiToUtf8(Answer) << std::endl;
}

// True means the caller must cancel: in strict mode the question is recorded in FUnanswered and
// cancelled. Otherwise false lets the console driver ask it.
bool TAnswerUIDriver::Unmatched(const char* Kind, const AnsiString& Text) {
  if (!FStrict) return false;
  FUnanswered.push_back(AnsiString(Kind) + ": " + Text);
  Write(Kind, Text, "no answer given, cancelled");
  return true;
}

TModalResult TAnswerUIDriver::MessageDialog(const TMessageRequest& Request) {
  const TRule* rule = Match(TKind::Message, Request.Title, Request.Text);
  const char* kind = "Message";
  // The answer names a button by its Name, and the button's caption is what gets written.
  if (rule && rule->Answer != kCancel) {
    for (const TDialogButton& button : Request.Buttons)
      if (SameText(button.Name, rule->Answer)) {
        Write(kind, Request.Text, StripHotkey(button.Caption));
        return button.ModalResult;
      }
    // A button this dialog lacks: the rule does not fit this question.
    rule = nullptr;
  }
  // A rule is still set here only when its answer was "!cancel".
  if (rule || Unmatched(kind, Request.Text)) {
    // The cancel button is the one returning mrCancel, or else the one at CancelButton; a dialog
    // with neither still returns mrCancel.
    const TDialogButton* cancel = Request.ButtonFor(mrCancel);
    if (!cancel && Request.CancelButton >= 0) cancel = &Request.Buttons[static_cast<size_t>(Request.CancelButton)];
    Write(kind, Request.Text, cancel ? StripHotkey(cancel->Caption) : AnsiString("Cancel"));
    return cancel ? cancel->ModalResult : mrCancel;
  }
  return TConsoleUIDriver::MessageDialog(Request);
}

bool TAnswerUIDriver::InputQuery(const TInputRequest& Request, AnsiString& Value) {
  const TRule* rule = Match(TKind::Input, Request.Title, Request.Prompt);
  if (rule) {
    if (rule->Answer == kCancel) {
      Write("Input", Request.Prompt, "Cancel");
      return false;
    }
    // Value changes only when an answer is given.
    Value = rule->Answer;
    Write("Input", Request.Prompt, "\"" + Value + "\"");
    return true;
  }
  if (Unmatched("Input", Request.Prompt)) return false;
  return TConsoleUIDriver::InputQuery(Request, Value);
}

bool TAnswerUIDriver::PickFromList(const TPickListRequest& Request, std::vector<int>& Chosen) {
  // Chosen is cleared first, so it is empty whenever false is returned.
  Chosen.clear();
  const AnsiString what = Request.Title.empty() ? Request.Prompt : Request.Title;
  const TRule* rule = Match(TKind::Pick, Request.Title, Request.Prompt);
  if (rule) {
    std::vector<int> rows;
    if (rule->Answer == kSelected)
      rows = Request.Selected;
    else if (rule->Answer != kCancel)
      ParseRows(rule->Answer, rows);
    // One row past the end cancels the whole pick: with three items, "1,3" is refused.
    for (int row : rows)
      if (row >= static_cast<int>(Request.Items.size())) {
        Write("Pick list", what, "row " + IntToStr(row) + " does not exist, cancelled");
        return false;
      }
    // A single-select list keeps only the first row named: "2,0" picks row 2.
    if (rows.size() > 1 && !Request.MultiSelect) rows.resize(1);
    if (rows.empty()) {
      Write("Pick list", what, "nothing chosen");
      return false;
    }
    AnsiString shown;
    for (int row : rows) shown += (shown.empty() ? "" : "; ") + Request.Items[static_cast<size_t>(row)];
    Write("Pick list", what, shown);
    Chosen = rows;
    return true;
  }
  if (Unmatched("Pick list", what)) return false;
  return TConsoleUIDriver::PickFromList(Request, Chosen);
}

bool TAnswerUIDriver::FileDialog(const TFileDialogRequest& Request, AnsiString& FileName) {
  const TRule* rule = Match(TKind::File, Request.Title, Request.FileName);
  if (rule) {
    if (rule->Answer == kCancel) {
      Write("File", Request.Title, "Cancel");
      return false;
    }
    FileName = rule->Answer;
    Write("File", Request.Title, FileName);
    return true;
  }
  if (Unmatched("File", Request.Title)) return false;
  return TConsoleUIDriver::FileDialog(Request, FileName);
}

// ---- The preview window ------------------------------------------------------------------

AnsiString TAnswerUIDriver::NextPreviewCommand(const AnsiString& Caption, const AnsiString& Shown) {
  // Only the caption is matched, and each preview rule is marked used, so a second preview turn
  // goes to the next matching rule.
  for (size_t i = 0; i < FRules.size(); ++i)
    if (FRules[i].Kind == TKind::Preview && !FUsed[i] && Contains(Caption, FRules[i].Pattern)) {
      FUsed[i] = true;
      return FRules[i].Answer;
    }
  // With a terminal, the typed line is the command, and end of input closes the window.
  if (FTerminal) {
    *FOut << "[Preview] " << AnsiToUtf8(Caption + " " + Shown) << " - command (" << PreviewCommandHelp()
          << ")? " << std::flush;
    std::string line;
    if (std::getline(*FTerminal, line)) return Utf8ToAnsi(line);
    return "close";
  }
  // With no rule and no terminal the turn closes, and in strict mode the window is recorded.
  Unmatched("Preview", Caption);
  return "close";
}

TModalResult TAnswerUIDriver::RunModal(TCustomForm& Form, const TModalRequest& Request) {
  TQRPreview* Preview = PreviewControl(Form);
  // Forms without a preview control go to the console driver.
  if (!Preview) return TConsoleUIDriver::RunModal(Form, Request);
  TFormPreviewWindow Window(Form, *Preview);
  return RunWindowTurn(Request, &Window);
}

TModalResult TAnswerUIDriver::RunWindowTurn(const TModalRequest& Request, TPreviewWindow* Preview) {
  if (!Preview) {
    // What the console driver does with a window it cannot act on.
    Write("Window", Request.Caption.empty() ? Request.ClassName : Request.Caption + " (" + Request.ClassName + ")",
          "Cancel");
    return mrCancel;
  }
  // The turn counter names the pictures: turn 7 writes preview-007.png.
  ++FPreviewTurn;
  AnsiString Shown = Preview->Describe();
  // A picture is written only when a folder is set and can be created, and its name is added to
  // what the log shows.
  if (!FPreviewFolder.empty() && ForceDirectories(FPreviewFolder)) {
    const AnsiString Picture =
        IncludeTrailingPathDelimiter(FPreviewFolder) + "preview-" + Format("%.3d", {FPreviewTurn}) + ".png";
    if (Preview->WritePicture(Picture)) {
      FPreviewPictures.push_back(Picture);
      Shown += ", picture " + Picture;
    }
  }
  const AnsiString Text = NextPreviewCommand(Request.Caption, Shown);
  const std::optional<TPreviewCommand> Command = ParsePreviewCommand(Text);
  if (!Command) {
    // Mistyped at the terminal: asked again at the next turn.
    Write("Preview", Request.Caption + " " + Shown, "\"" + Text + "\" is no command (" + PreviewCommandHelp() + ")");
    return mrNone;
  }
  Write("Preview", Request.Caption + " " + Shown, Trim(Text));
  const AnsiString Why = Preview->Apply(*Command);
  // An empty reason means the window carried out the command.
  if (Why.empty()) return mrNone;
  Write("Preview", Request.Caption, "not done: " + Why);
  // A window that cannot be closed through its button is closed all the same.
  return Command->Action == TPreviewCommand::Close ? mrCancel : mrNone;
}
