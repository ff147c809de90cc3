// The option window's messages: message codes looked up in the host's
// catalogue, the two pending lists other steps test, and the message box.

#include <cassert>

#include "platform/com/ComObj.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/WindowSystem.h"
#include "src/environment/CodeConverter.h"
#include "src/environment/LanguageController.h"
#include "src/framework/BaseGene.h"
#include "src/report/LibStrs.h"

namespace {

// Turns message codes and error texts into display text, keeps a running record of them, and shows
// dialogs. ReportMessage splits a code of the form type;id;arguments. It appends the code and its
// formatted text to PendingCodes and PendingTexts, and shows a dialog only for a numeric id above
// zero. RecordError adds a plain text under the code "E;-1". An empty code or a blank text clears
// both lists. Nothing is recorded while the Cancel button has focus.
constexpr int MaxMessageArguments = 10;

// The dialog kind of a message type when a message code is shown.
TMsgDlgType DialogKindOf(const AnsiString& Type) {
  const AnsiString T = UpperCase(Type);
  if (T == "C" || T == "D" || T == "W") return mtWarning;
  if (T == "E") return mtError;
  if (T == "I") return mtInformation;
  if (T == "Q") return mtConfirmation;
  return mtCustom;
}

// The buttons a coded message shows when the caller names none.
TMsgDlgButtons DefaultButtonsOf(const AnsiString& Type) {
  const AnsiString T = UpperCase(Type);
  if (T == "C" || T == "W" || T == "Q") return mbOKCancel;
  if (T == "D") return mbYesNoCancel;
  return TMsgDlgButtons{mbOK};
}

// What is recorded when a text cannot be looked up or formatted: the raw
// text, a carriage return and every argument followed by ";".
AnsiString RawWithArguments(const AnsiString& Raw, const std::vector<AnsiString>& Args) {
  AnsiString Text = Raw + "\r";
  for (const AnsiString& A : Args) Text += A + ";";
  return Text;
}

// Whether Control is Root or one of its (nested) child controls: a pointer
// kept across a focus change is used only while its control still exists.
bool HoldsControl(const TWinControl* Root, const TControl* Control) {
  if (Root == Control) return true;
  for (int i = 0; i < Root->ControlCount(); ++i) {
    const TControl* Child = Root->Controls(i);
    if (Child == Control) return true;
    if (const auto* Win = dynamic_cast<const TWinControl*>(Child); Win && HoldsControl(Win, Control))
      return true;
  }
  return false;
}

}  // namespace


bool TfrmBaseGene::CancelIsActive() {
  TWinControl* Active = ActiveControl();
  // Compared by pointer with the component named "btnCancel". A window without one never counts as
  // cancelling.
  return Active != nullptr && Active == FindComponent("btnCancel");
}

TCodeConverter& TfrmBaseGene::Converter() {
  assert(KwConverter && "the base form's description makes the converter");
  return *KwConverter;
}

bool TfrmBaseGene::WindowConverted() const { return Converted; }

AnsiString TfrmBaseGene::LangText(const AnsiString& Key, const AnsiString& Default) {
  // The default is converted to display form before the package lookup under the key, so the
  // fallback text shows in the window's encoding.
  return GetPackageMessage(dtClient, "TfrmBaseGene", Key, VarToStr(Converter().ToDisplay(Default)));
}

void TfrmBaseGene::ReportMessage(const AnsiString& MessageCode) {
  if (CancelIsActive()) return;
  if (MessageCode.empty()) {
    PendingCodes.clear();
    PendingTexts.clear();
    return;
  }
  PendingCodes += MessageCode + "; ";

  // Each SplitFirst takes the next ";" field. For "E;12;abc;5", the type is "E", the id is "12"
  // (numeric, so shown), and the arguments are "abc" and "5".
  AnsiString Rest = MessageCode;
  const AnsiString Type = SplitFirst(Rest, ";");
  AnsiString ID = SplitFirst(Rest, ";");
  const bool Show = StrToIntDef(ID, 0) > 0;
  // A non-numeric id such as "x12" is not shown, and its first character is dropped, which leaves
  // "12".
  if (!Show && !ID.empty()) ID.erase(0, 1);

  std::vector<AnsiString> Args;
  // Runs at least once, so a code with no arguments still has one empty argument. An eleventh
  // field throws.
  do {
    if (static_cast<int>(Args.size()) == MaxMessageArguments)
      throw Exception("Message code has more than 10 arguments: " + MessageCode);
    Args.push_back(SplitFirst(Rest, ";"));
  } while (!Rest.empty());
  // Pads the arguments to 10 with empty texts, so the format always has 10 arguments to draw on.
  Args.resize(MaxMessageArguments);

  const AnsiString Text = FormattedMessage(Type, ID, std::vector<TVarRec>(Args.begin(), Args.end()), Args);
  // A text already contained in PendingTexts, even inside a longer entry, is not added again.
  if (PendingTexts.find(Text) == AnsiString::npos) PendingTexts += Text + "; ";
  if (Show) ShowMessageDlg(Text, DialogKindOf(Type), TMsgDlgButtons{mbOK});
}

void TfrmBaseGene::RecordError(const AnsiString& Text) {
  if (CancelIsActive()) return;
  const AnsiString Trimmed = Trim(Text);
  if (Trimmed.empty()) {
    PendingCodes.clear();
    PendingTexts.clear();
    return;
  }
  // Plain error texts share the fixed code "E;-1" in PendingCodes.
  PendingCodes += "E;-1; ";
  if (PendingTexts.find(Trimmed) == AnsiString::npos) PendingTexts += Trimmed + "; ";
}

AnsiString TfrmBaseGene::FormattedMessage(const AnsiString& Type, const AnsiString& ID,
                                          const std::vector<TVarRec>& Args, const std::vector<AnsiString>& Texts) {
  AnsiString Raw;
  try {
    Raw = GetMessageText(Type, ID);
    return FormatV(Raw, Args);
  } catch (const std::exception&) {
    // Raw is still empty if the catalogue lookup itself threw. In that case only the arguments are
    // recorded.
    return RawWithArguments(Raw, Texts);
  }
}

TModalResult TfrmBaseGene::ShowCodedMessage(const AnsiString& Type, const AnsiString& ID, TMsgDlgButtons Buttons,
                                            const std::vector<Variant>& Args) {
  std::vector<AnsiString> Texts;
  for (const Variant& A : Args) Texts.push_back(VarToStrDef(A, ""));
  const AnsiString Text = FormattedMessage(Type, ID, std::vector<TVarRec>(Args.begin(), Args.end()), Texts);
  // An empty button set takes the type's defaults: OK/Cancel for C, W and Q, Yes/No/Cancel for D,
  // and OK otherwise.
  if (Buttons.Empty()) Buttons = DefaultButtonsOf(Type);
  return ShowMessageDlg(Text, DialogKindOf(Type), Buttons);
}

AnsiString TfrmBaseGene::GetMessageText(const AnsiString& Type, const AnsiString& ID) {
  AnsiString Text;
  if (VarIsDispatch(HostObject))
    Text = VarToStr(OleCall(HostObject, "GetMessage", {Type, ID}));
  else
    Text = Format("Can not Get Message\rType= %s, ID= %s ", {Type, ID});
  return VarToStr(Converter().FromDatabase(Text));
}

TModalResult TfrmBaseGene::ShowMessageDlg(const AnsiString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  // Quiet mode skips every dialog except errors and returns mrNone.
  if (QuietMessages && DlgType != mtError) return mrNone;
  TCodeConverter& Conv = Converter();
  std::unique_ptr<TMessageDialog> Dialog = CreateMessageDialog(Text, DlgType, Buttons);
  Dialog->Caption = Caption();
  // Button captions are replaced with display-converted ones except under code page "437".
  if (Conv.UICodePage != "437")
    for (TDialogButton& Button : Dialog->Buttons)
      Button.Caption = VarToStr(Conv.ToDisplay(ButtonCaption(Button.Name)));
  TCodeConverter::ApplyModeFont(Conv.UIConvertMode, Dialog->Font());
  const TModalResult Result = Dialog->ShowModal();
  Dialog.reset();

  // A mouse capture started before the dialog opened would otherwise stay.
  if (TWinControl* Active = ActiveControl()) PostMessage(Active->Handle(), WM_LBUTTONUP, 0, 0);
  // After an error, focus returns to the last focused field, but only while that control is still
  // inside this window.
  if (DlgType == mtError && LastFocused != nullptr && HoldsControl(this, LastFocused)) FocusField(LastFocused);
  return Result;
}
