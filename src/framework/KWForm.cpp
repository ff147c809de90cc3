#include "src/framework/KWForm.h"

#include <cassert>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/IdentMaps.h"
#include "src/controls/F2Button.h"
#include "src/controls/GSpdBtn.h"
#include "src/controls/KwcEdit.h"
#include "src/environment/CodeConverter.h"
#include "src/environment/LanguageController.h"
#include "src/report/PropHelpers.h"
#include "src/report/SelectPnl.h"

KW_REGISTER_FORM(TKWForm)

void TKWForm::PublishMembers(TPublisher<TKWForm>& P) {
  KW_PUBLISH_METHOD(P, TKWForm, FormCreate);
  KW_PUBLISH_METHOD(P, TKWForm, FormShow);
  KW_PUBLISH_FIELD(P, TKWForm, KwConverter);
  KW_PUBLISH_FIELD(P, TKWForm, LangController);
}

TKWForm::TKWForm(TComponent* AOwner) : TForm(AOwner) {}

// ---- Disabled images ---------------------------------------------------------------

namespace {

// The raster operation that paints the brush where the (1-bit) source is set
// and keeps the destination elsewhere.
constexpr uint32_t ROP_DSPDxax = 0x00E20746;

bool SameColour(TColor A, TColor B) { return ColorToRGB(A) == ColorToRGB(B); }

int Brightness(TColor C) {
  int32_t Rgb = ColorToRGB(C);
  return (Rgb & 0xFF) + ((Rgb >> 8) & 0xFF) + ((Rgb >> 16) & 0xFF);
}

// Paints Colour into Image wherever Mask is black, shifted by (X, Y).
void PaintThroughMask(TBitmap& Image, const TBitmap& Mask, int X, int Y, TColor Colour) {
  TCanvas& C = *Image.Canvas();
  C.Brush()->SetColor(Colour);
  // A 1-bit source's 0 (black) becomes TextColor: white, so that the
  // operation takes the brush there.
  C.SetTextColor(clWhite);
  C.SetBkColor(clBlack);
  BitBlt(C, X, Y, Mask.Width(), Mask.Height(), Mask.Canvas(), 0, 0, ROP_DSPDxax);
}

}  // namespace

void AddDisabledImage(TBitmap& Glyph) {
  const int W = Glyph.Width(), H = Glyph.Height();
  if (W == 0 || H == 0) return;
  const TColor T = Glyph.TransparentColor();
  auto IsT = [&](int X, int Y) {
    X = X < 0 ? 0 : (X >= W ? W - 1 : X);
    Y = Y < 0 ? 0 : (Y >= H ? H - 1 : Y);
    return SameColour(Glyph.Pixel(X, Y), T);
  };

  // The outline: dark pixels, and light pixels at the edge of the picture.
  TBitmap Mask(W, H, pf1bit);
  Mask.Canvas()->Brush()->SetColor(clWhite);
  Mask.Canvas()->FillRect(TRect(0, 0, W, H));
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      if (IsT(X, Y)) continue;
      bool Marked = Brightness(Glyph.Pixel(X, Y)) < 384 || IsT(X, Y - 1) || IsT(X, Y + 1) ||
                    IsT(X - 1, Y) || IsT(X + 1, Y);
      if (Marked) Mask.SetPixel(X, Y, clBlack);
    }

  // Embossed: the highlight one pixel down and right, the shadow on top.
  TBitmap Embossed(W, H, pf24bit);
  Embossed.Canvas()->Brush()->SetColor(clBtnFace);
  Embossed.Canvas()->FillRect(TRect(0, 0, W, H));
  PaintThroughMask(Embossed, Mask, 1, 1, clBtnHighlight);
  PaintThroughMask(Embossed, Mask, 0, 0, clBtnShadow);

  Glyph.SetWidth(2 * W);
  TCanvas& G = *Glyph.Canvas();
  G.Brush()->SetColor(T);
  G.FillRect(TRect(W, 0, 2 * W, H));
  G.Draw(W, 0, Embossed);
}

// ---- Creation and showing ------------------------------------------------------------

namespace {

// The glyphs of a component's one-image buttons, by the component's class.
std::vector<TSpeedButton*> SpeedButtonsOf(TComponent* C) {
  if (auto* Edit = ObjectAs<TKwBtnDBEdit>(C)) return {Edit->Button()};
  if (auto* Button = ObjectAs<TSpeedButton>(C)) return {Button};
  if (auto* Panel = ObjectAs<TSelectPanel>(C))
    return {Panel->BeginButton(), Panel->FinalButton(), Panel->ListButton()};
  return {};
}

template <class B>
void GiveDisabledImage(B* Button) {
  if (!Button || Button->NumGlyphs() != 1 || !Button->Glyph() || Button->Glyph()->Empty()) return;
  AddDisabledImage(*Button->Glyph());
  Button->SetNumGlyphs(2);
}

}  // namespace

void TKWForm::FormCreate(TObject*) {
  assert(KwConverter && LangController && "forms/TKWForm.dfm makes both");
  Converted = false;
  LanguageOnShow = true;
  const bool English = UICodePage() == "437";
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* C = Components(i);
    // The input method of the user's system, not the one of the designer's.
    if (HasPropByName(C, "ImeName")) SetStrPropByName(C, "ImeName", "");
    if (English && HasPropByName(C, "Font")) {
      SetOrdPropByName(C, "Font.Charset", 134);
      SetStrPropByName(C, "Font.Name", "Tahoma");
    }
    if (auto* Bit = ObjectAs<TBitBtn>(C))
      GiveDisabledImage(Bit);
    else
      for (TSpeedButton* Button : SpeedButtonsOf(C)) GiveDisabledImage(Button);
  }
}

void TKWForm::FormShow(TObject*) {
  if (LanguageOnShow) ApplyLanguageFiles(this, true);
}

void TKWForm::ApplyLanguageFiles(TComponent* Target, bool WholeChain) {
  ApplyChain(Target, WholeChain, TForm::StaticClass());
}

void TKWForm::ApplyDerivedLanguageFiles(TComponent* Target, bool WholeChain) {
  ApplyChain(Target, WholeChain, TKWForm::StaticClass());
}

void TKWForm::ApplyChain(TComponent* Target, bool WholeChain, const TClassInfo& StopBelow) {
  std::vector<AnsiString> Names;
  if (WholeChain) {
    for (const TClassInfo* C = &Target->ClassType(); C && !C->SameAs(StopBelow); C = C->Parent)
      Names.insert(Names.begin(), C->Name);
  } else {
    Names.push_back(Target->ClassName());
  }
  for (const AnsiString& Name : Names) {
    LangController->SetLangPackageName(Name);
    if (!FileExists(LangController->FileName())) continue;
    // A file that cannot be read leaves the window's own texts: it must not
    // keep the window from showing.
    try {
      LangController->SetActive(true);
      LangController->GetReader()->ReadComponent(Target);
    } catch (const Exception&) {
      LangController->SetActive(false);
    }
  }
}

// ---- Services ------------------------------------------------------------------------

void TKWForm::ConvertOnce() {
  if (Converted) return;
  KwConverter->ConvertForm(this, true);
  Converted = true;
}

TModalResult TKWForm::ShowMsg(const AnsiString& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  return KwConverter->MessageDialog(Text, DlgType, Buttons);
}

void TKWForm::GetLangText(const AnsiString& Section, const AnsiString& Key, AnsiString& Out,
                          bool ConvertDefault, const AnsiString& Default) {
  AnsiString Fallback = ConvertDefault ? VarToStr(KwConverter->ToDisplay(Default)) : Default;
  Out = GetPackageMessage(LangController->DesignType(), Section, Key, Fallback);
}

const AnsiString& TKWForm::SystemCodePage() const { return KwConverter->SystemCodePage; }
const AnsiString& TKWForm::UICodePage() const { return KwConverter->UICodePage; }
uint8_t TKWForm::UIConvertMode() const { return KwConverter->UIConvertMode; }
TTranslator* TKWForm::Translator() const { return KwConverter->Translator.get(); }
