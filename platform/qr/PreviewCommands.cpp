/*
 * Turns typed preview commands into actions on a preview window and back into text.
 * ParsePreviewCommand lowercases the line, splits it into words and maps them to a
 * TPreviewCommand; PreviewCommandText writes a command back in the form the parser accepts.
 * ApplyPreviewCommand finds the window's buttons, menu items and boxes by component name and
 * clicks, chooses or types into them. When a control is missing or unusable, it returns the reason
 * as text instead of acting. The describe and picture helpers work on the preview control found by
 * its name.
 */
#include "platform/qr/PreviewCommands.h"

#include <cassert>
#include <vector>

#include "platform/qr/QRPreview.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace {

// Only blanks and tabs separate words. For example, "  zoom\t 50 " gives "zoom" and "50"; an empty
// or all-blank text gives no words.
std::vector<AnsiString> Words(const AnsiString& Text) {
  std::vector<AnsiString> Result;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t')) ++Pos;
    size_t End = Pos;
    while (End < Text.size() && Text[End] != ' ' && Text[End] != '\t') ++End;
    if (End > Pos) Result.push_back(Text.substr(Pos, End - Pos));
    Pos = End;
  }
  return Result;
}

// A number of at least 1 (a typed page or zoom the window then checks).
bool PositiveNumber(const AnsiString& Text, int& Value) { return TryStrToInt(Text, Value) && Value > 0; }

// Page, Zoom, Export and Fax have no button here. ApplyPreviewCommand handles them before it ever
// asks for one.
const char* ButtonOf(TPreviewCommand::TAction Action) {
  switch (Action) {
    case TPreviewCommand::Next: return "btnNextPage";
    case TPreviewCommand::Previous: return "btnPreviousPage";
    case TPreviewCommand::First: return "btnFirstPage";
    case TPreviewCommand::Last: return "btnLastPage";
    case TPreviewCommand::ZoomToPage: return "btnZoomToPage";
    case TPreviewCommand::ZoomToWidth: return "btnZoomToWidth";
    case TPreviewCommand::Print: return "btnPrint";
    case TPreviewCommand::Mail: return "btnEmail";
    case TPreviewCommand::Close: return "btnExit";
    default: return "";
  }
}

// An empty result means the click happened. A control that is disabled or hidden is left alone, as
// a person could not click it either.
AnsiString Press(TCustomForm& Form, const AnsiString& Name) {
  auto* Button = dynamic_cast<TControl*>(Form.FindComponent(Name));
  if (!Button) return "the window has no " + Name;
  if (!Button->Enabled() || !Button->Visible()) return Name + " cannot be pressed now";
  Button->Click();
  return {};
}

// A menu item only has to be enabled, not visible, to be chosen.
AnsiString Choose(TCustomForm& Form, const AnsiString& Name) {
  auto* Item = dynamic_cast<TMenuItem*>(Form.FindComponent(Name));
  if (!Item) return "the window has no " + Name;
  if (!Item->Enabled()) return Name + " cannot be chosen now";
  Item->Click();
  return {};
}

// Typing into a box and leaving it, as Tab would: the box's exit check runs.
AnsiString Type(TCustomForm& Form, const AnsiString& Name, const AnsiString& Text) {
  auto* Box = dynamic_cast<TWinControl*>(Form.FindComponent(Name));
  if (!Box) return "the window has no " + Name;
  if (!Box->CanFocus()) return Name + " cannot be typed into now";
  // Focus is given to the box first so that moving it on by SelectNext counts as leaving the box
  // and runs its exit check.
  Box->SetFocus();
  Box->SetText(Text);
  Form.SelectNext(Box, true, true);
  return {};
}

}  // namespace

std::optional<TPreviewCommand> ParsePreviewCommand(const AnsiString& Text) {
  // Lowercasing makes "Page 3" and "page 3" the same command. The fax branch reads the original
  // Text again to keep the server's case.
  const std::vector<AnsiString> W = Words(LowerCase(Text));
  if (W.empty()) return std::nullopt;
  TPreviewCommand C;
  const AnsiString& Verb = W[0];
  if (W.size() == 1) {
    static const std::pair<const char*, TPreviewCommand::TAction> Single[] = {
        {"next", TPreviewCommand::Next},   {"previous", TPreviewCommand::Previous},
        {"first", TPreviewCommand::First}, {"last", TPreviewCommand::Last},
        {"print", TPreviewCommand::Print}, {"mail", TPreviewCommand::Mail},
        {"fax", TPreviewCommand::Fax},     {"close", TPreviewCommand::Close}};
    for (const auto& [Name, Action] : Single)
      if (Verb == Name) {
        C.Action = Action;
        return C;
      }
    return std::nullopt;
  }
  // Only fax may have more than two words, e.g. "fax Main Office". Any other verb with extra words
  // is no command.
  if (W.size() != 2) {
    // A fax server's name may hold blanks: the rest of the line names it.
    if (Verb != "fax") return std::nullopt;
  }
  const AnsiString& Arg = W[1];
  // "page 0" or "page x" fails here and reaches the final else, so it is no command.
  if (Verb == "page" && PositiveNumber(Arg, C.Number)) {
    C.Action = TPreviewCommand::Page;
  } else if (Verb == "zoom" && Arg == "page") {
    C.Action = TPreviewCommand::ZoomToPage;
  } else if (Verb == "zoom" && Arg == "width") {
    C.Action = TPreviewCommand::ZoomToWidth;
  } else if (Verb == "zoom" && PositiveNumber(Arg, C.Number)) {
    C.Action = TPreviewCommand::Zoom;
  } else if (Verb == "export" && (Arg == "bmp" || Arg == "jpg" || Arg == "gif" || Arg == "pdf")) {
    C.Action = TPreviewCommand::Export;
    C.Argument = Arg;
  } else if (Verb == "fax") {
    // The server as written (its case kept), after the verb.
    C.Action = TPreviewCommand::Fax;
    // The trimmed original starts with the three letters of the verb. For example, "  FAX Main
    // Office " gives the server "Main Office".
    AnsiString Rest = Trim(Text);
    C.Argument = Trim(Rest.substr(3));
  } else {
    return std::nullopt;
  }
  return C;
}

const char* PreviewCommandHelp() {
  return "next, previous, first, last, page N, zoom N, zoom page, zoom width, export bmp|jpg|gif|pdf, print, mail, "
         "fax [SERVER], close";
}

AnsiString PreviewCommandText(const TPreviewCommand& Command) {
  switch (Command.Action) {
    case TPreviewCommand::Next: return "next";
    case TPreviewCommand::Previous: return "previous";
    case TPreviewCommand::First: return "first";
    case TPreviewCommand::Last: return "last";
    case TPreviewCommand::Page: return "page " + IntToStr(Command.Number);
    case TPreviewCommand::Zoom: return "zoom " + IntToStr(Command.Number);
    case TPreviewCommand::ZoomToPage: return "zoom page";
    case TPreviewCommand::ZoomToWidth: return "zoom width";
    case TPreviewCommand::Export: return "export " + Command.Argument;
    case TPreviewCommand::Print: return "print";
    case TPreviewCommand::Mail: return "mail";
    // An empty server gives the single word "fax", which parses back as Fax with no argument.
    case TPreviewCommand::Fax: return Command.Argument.empty() ? AnsiString("fax") : "fax " + Command.Argument;
    case TPreviewCommand::Close: return "close";
  }
  // This is reached only if Action holds a value outside the enumeration.
  assert(false && "every preview command has a text");
  return "close";
}

TQRPreview* PreviewControl(TCustomForm& Form) { return dynamic_cast<TQRPreview*>(Form.FindComponent("QRPreview")); }

AnsiString DescribePreview(const TQRPreview& Preview) {
  return "page " + IntToStr(Preview.PageNumber()) + "/" + IntToStr(Preview.PageCount()) + " zoom " +
         IntToStr(Preview.Zoom());
}

// The file is written only when the preview draws a page; otherwise nothing is saved.
bool WritePreviewPicture(TQRPreview& Preview, const AnsiString& FileName) {
  TBitmap Picture;
  if (!Preview.DrawPage(Picture)) return false;
  Picture.SaveToPngFile(FileName);
  return true;
}

AnsiString ApplyPreviewCommand(TCustomForm& Form, const TPreviewCommand& Command) {
  switch (Command.Action) {
    case TPreviewCommand::Page:
      return Type(Form, "edtPageNo", IntToStr(Command.Number));
    case TPreviewCommand::Zoom:
      return Type(Form, "cboZoom", IntToStr(Command.Number));
    case TPreviewCommand::Export:
      // The menu item's name is built from the kind, e.g. "pdf" gives "pmPDF".
      return Choose(Form, "pm" + UpperCase(Command.Argument));
    case TPreviewCommand::Fax: {
      // Without a server, the fax button itself is pressed.
      if (Command.Argument.empty()) return Press(Form, "btnFax");
      auto* Menu = dynamic_cast<TPopupMenu*>(Form.FindComponent("PopupMenuSendFax"));
      auto* Button = dynamic_cast<TControl*>(Form.FindComponent("btnFax"));
      if (!Menu || !Button) return "the window has no fax menu";
      // The button is only checked, not clicked: the command is refused when a person could not
      // reach the menu either.
      if (!Button->Enabled() || !Button->Visible()) return "btnFax cannot be pressed now";
      for (int i = 0; i < Menu->Items()->Count(); ++i) {
        TMenuItem* Item = Menu->Items()->Items(i);
        // Matching is a case-sensitive substring test and the first matching item wins, so "Main"
        // picks "Main Office" when that comes first.
        if (Item->Caption().find(Command.Argument) != AnsiString::npos) {
          Item->Click();
          return {};
        }
      }
      return "no fax server \"" + Command.Argument + "\" in the fax menu";
    }
    default:
      return Press(Form, ButtonOf(Command.Action));
  }
}
