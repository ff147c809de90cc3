#pragma once
// TKWForm: the base of every window of the library. It carries the window's
// code-page converter and language controller, adapts its components when it
// is created (input-method names, fonts of the English interface, disabled
// images of one-image buttons) and applies the language files of its class
// chain when it is first shown. Its layout is forms/TKWForm.dfm.

#include <cstdint>

#include "platform/rtl/AnsiStrings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Publisher.h"

class TBitmap;
class TCodeConverter;
class TKwLangController;
class TTranslator;

class TKWForm : public TForm {
  KW_DECLARE_CLASS(TKWForm, TForm)
  KW_PUBLISHED(TKWForm)
 public:
  explicit TKWForm(TComponent* AOwner);

  // OnCreate: adapts every owned component in component order (see the .cpp).
  // Descendants override it and run this one first.
  virtual void FormCreate(TObject* Sender);
  // OnShow: applies the language files of the class chain while
  // LanguageOnShow is set.
  virtual void FormShow(TObject* Sender);

  // Applies, for each class name from the oldest ancestor below TForm down to
  // Target's own class (only Target's own class unless WholeChain), the
  // language file of that name when it exists.
  virtual void ApplyLanguageFiles(TComponent* Target, bool WholeChain);
  // The same, with the chain stopping below TKWForm: this class's own file
  // is not applied.
  virtual void ApplyDerivedLanguageFiles(TComponent* Target, bool WholeChain);

  // Converts the whole window the first time it is called.
  void ConvertOnce();
  // A message box through the converter; the modal result.
  TModalResult ShowMsg(const AnsiString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
  // The text of Section (a class name) and Key in the language files, or
  // Default (converted for display first when ConvertDefault).
  void GetLangText(const AnsiString& Section, const AnsiString& Key, AnsiString& Out,
                   bool ConvertDefault, const AnsiString& Default);

  const AnsiString& SystemCodePage() const;
  const AnsiString& UICodePage() const;
  uint8_t UIConvertMode() const;
  TTranslator* Translator() const;

  TCodeConverter* KwConverter = nullptr;
  TKwLangController* LangController = nullptr;
  // The converter has converted this window; descendants that convert texts
  // themselves test and set it.
  bool Converted = false;
  bool LanguageOnShow = true;

 private:
  void ApplyChain(TComponent* Target, bool WholeChain, const TClassInfo& StopBelow);
};

// Widens a one-image button glyph to two images: the left half unchanged,
// the right half the embossed grey image a disabled button shows. Nothing
// happens for an empty glyph.
void AddDisabledImage(TBitmap& Glyph);
