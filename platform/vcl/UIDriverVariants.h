#pragma once
// The driver's questions and answers as Variant arrays of texts, numbers and
// booleans: the form in which a question crosses to a driver of another
// module (a plug-in with its own copy of this library asking its host's
// driver). Each side converts with its own copy of these functions, so only
// the arrays' shape is shared:
//
//   message   [title, text, kind, buttons, default, cancel, font name, charset]
//             buttons: array of [kind, name, caption, modal result]
//   input     [title, prompt, default, password]
//   pick list [title, prompt, items, multiple, selected]  (rows as numbers)
//   printer   [printers, index, copies, collate, orientation, paper, from, to]
//   file      [save, title, filter, folder, extension, file name]
//   shell     [verb, file name, parameters, folder]
//   window    [class name, name, caption]
//
// The readers raise EConvertError for a value of another shape.

#include <vector>

#include "platform/rtl/Variant.h"
#include "platform/vcl/UIDriver.h"

Variant MessageRequestToVariant(const TMessageRequest& Request);
TMessageRequest MessageRequestFromVariant(const Variant& Value);
Variant InputRequestToVariant(const TInputRequest& Request);
TInputRequest InputRequestFromVariant(const Variant& Value);
Variant PickListRequestToVariant(const TPickListRequest& Request);
TPickListRequest PickListRequestFromVariant(const Variant& Value);
Variant PrinterSetupToVariant(const TPrinterSetup& Settings);
TPrinterSetup PrinterSetupFromVariant(const Variant& Value);
Variant FileDialogRequestToVariant(const TFileDialogRequest& Request);
TFileDialogRequest FileDialogRequestFromVariant(const Variant& Value);
Variant ShellRequestToVariant(const TShellRequest& Request);
TShellRequest ShellRequestFromVariant(const Variant& Value);
Variant ModalRequestToVariant(const TModalRequest& Request);
TModalRequest ModalRequestFromVariant(const Variant& Value);
// Row numbers (a pick list's chosen rows).
Variant RowsToVariant(const std::vector<int>& Rows);
std::vector<int> RowsFromVariant(const Variant& Value);
