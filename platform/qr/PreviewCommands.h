#pragma once
// What a person does in a report's preview window, as commands of a batch
// run: a batch driver reads them from its answers or from the terminal and
// they are carried out on the window through its controls, as clicks and
// typing would (a disabled button does nothing, a typed zoom is checked when
// the zoom box is left). The window may live in another module (a plug-in
// with its own copy of the component library): the driver then sees it
// through TPreviewWindow, and the command crosses as its text.
//
//   next, previous, first, last   the paging buttons
//   page N                        N typed into the page box
//   zoom N                        N typed into the zoom box
//   zoom page, zoom width         the fitting buttons
//   export bmp|jpg|gif|pdf        the export menu's item for the kind
//   print                         the print button (then the printer dialog)
//   mail                          the e-mail button
//   fax [SERVER]                  the fax button, or the fax menu's item
//                                 whose caption contains SERVER
//   close                         the exit button
//
// A preview window is a modal window with a preview control named
// "QRPreview"; the buttons are found by their names in the window.

#include <optional>

#include "platform/rtl/AnsiStrings.h"

class TCustomForm;
class TQRPreview;

struct TPreviewCommand {
  enum TAction { Next, Previous, First, Last, Page, Zoom, ZoomToPage, ZoomToWidth, Export, Print, Mail, Fax, Close };
  TAction Action = Close;
  int Number = 0;       // Page, Zoom
  AnsiString Argument;  // Export: the kind in lower case; Fax: the server (may be empty)
};

// The command of a text (blanks around words ignored, words in any case);
// nothing when the text is no command.
std::optional<TPreviewCommand> ParsePreviewCommand(const AnsiString& Text);
// One line naming every command, for a person at the terminal.
const char* PreviewCommandHelp();
// The command as text that ParsePreviewCommand reads back as the same command.
AnsiString PreviewCommandText(const TPreviewCommand& Command);

// The preview control of a preview window; nullptr for other windows.
TQRPreview* PreviewControl(TCustomForm& Form);
// "page P/N zoom Z" of the window's preview control.
AnsiString DescribePreview(const TQRPreview& Preview);
// Writes the page shown at the preview's zoom as a PNG picture; false
// without a page.
bool WritePreviewPicture(TQRPreview& Preview, const AnsiString& FileName);
// Carries Command out on Form. Empty when done, else why nothing happened
// (a button that is disabled or missing, a fax server the menu lacks).
AnsiString ApplyPreviewCommand(TCustomForm& Form, const TPreviewCommand& Command);

// A preview window as a driver acts on it for one turn of its modal loop,
// wherever the window lives.
class TPreviewWindow {
 public:
  virtual ~TPreviewWindow() = default;
  // "page P/N zoom Z".
  virtual AnsiString Describe() = 0;
  // The page shown, at the zoom shown, as a PNG picture; false without a page.
  virtual bool WritePicture(const AnsiString& FileName) = 0;
  // Empty when done, else why nothing happened.
  virtual AnsiString Apply(const TPreviewCommand& Command) = 0;
};

// A preview window of this module's own windows.
class TFormPreviewWindow : public TPreviewWindow {
 public:
  // Preview is Form's preview control (PreviewControl).
  TFormPreviewWindow(TCustomForm& Form, TQRPreview& Preview) : FForm(Form), FPreview(Preview) {}
  AnsiString Describe() override { return DescribePreview(FPreview); }
  bool WritePicture(const AnsiString& FileName) override { return WritePreviewPicture(FPreview, FileName); }
  AnsiString Apply(const TPreviewCommand& Command) override { return ApplyPreviewCommand(FForm, Command); }

 private:
  TCustomForm& FForm;
  TQRPreview& FPreview;
};
