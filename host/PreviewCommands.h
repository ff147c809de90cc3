#pragma once
// What a person does in the report's preview window, as commands of a batch
// run: kwhost reads them from its answers file or from the terminal and
// carries them out on the window through its controls, as clicks and typing
// would (a disabled button does nothing, a typed zoom is checked when the
// zoom box is left).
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
