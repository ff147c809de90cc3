// The base form: disabled images of one-image buttons pixel for pixel, the
// English interface's fonts, and the language files of the class chain.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/FormClass.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/IdentMaps.h"
#include "platform/vcl/StdCtrls.h"
#include "src/environment/CodeConverter.h"
#include "src/framework/KWForm.h"

// Two levels below the base form, without descriptions of their own.
class TfrmLangB : public TKWForm {
  KW_DECLARE_CLASS(TfrmLangB, TKWForm)
 public:
  using TKWForm::TKWForm;
};
class TfrmLangC : public TfrmLangB {
  KW_DECLARE_CLASS(TfrmLangC, TfrmLangB)
 public:
  using TfrmLangB::TfrmLangB;
};
KW_REGISTER_FORM(TfrmLangB)
KW_REGISTER_FORM(TfrmLangC)

namespace {

// Pictures as text, one letter a pixel: '.' the transparent colour (the
// bottom-left pixel), 'd' dark, 'l' light; and in results 'F' button face,
// 'H' highlight, 'S' shadow.
TColor ColourOf(char C) {
  switch (C) {
    case '.': return clOlive;
    case 'd': return clNavy;    // R+G+B = 128
    case 'l': return clYellow;  // R+G+B = 510
    case 'F': return clBtnFace;
    case 'H': return clBtnHighlight;
    case 'S': return clBtnShadow;
  }
  ADD_FAILURE() << "no colour for " << C;
  return clBlack;
}

std::unique_ptr<TBitmap> Picture(const std::vector<std::string>& Rows) {
  auto B = std::make_unique<TBitmap>(static_cast<int>(Rows[0].size()), static_cast<int>(Rows.size()));
  for (int y = 0; y < B->Height(); ++y)
    for (int x = 0; x < B->Width(); ++x) B->SetPixel(x, y, ColourOf(Rows[y][x]));
  return B;
}

// The letters of Rows' colours found in B from column Left on.
std::vector<std::string> Letters(const TBitmap& B, int Left, const char* Alphabet) {
  std::vector<std::string> Rows;
  for (int y = 0; y < B.Height(); ++y) {
    std::string Row;
    for (int x = Left; x < B.Width(); ++x) {
      char Found = '?';
      for (const char* A = Alphabet; *A; ++A)
        if (ColorToRGB(B.Pixel(x, y)) == ColorToRGB(ColourOf(*A))) Found = *A;
      Row += Found;
    }
    Rows.push_back(Row);
  }
  return Rows;
}

TEST(KWForm, OneImageButtonsGetAnEmbossedDisabledImage) {
  std::unique_ptr<TKWForm> Form(CreateForm<TKWForm>(nullptr));
  const std::vector<std::string> Glyph = {
      ".dll.",
      ".lll.",
      ".llld",
      ".....",
  };
  auto* Speed = NewComponent<TSpeedButton>(Form.get());
  Speed->SetGlyph(Picture(Glyph).get());
  auto* Blank = NewComponent<TBitBtn>(Form.get());
  Blank->SetGlyph(Picture({"...", "..."}).get());
  auto* Two = NewComponent<TBitBtn>(Form.get());
  Two->SetGlyph(Picture({".d.d", "...."}).get());
  Two->SetNumGlyphs(2);
  auto* Bare = NewComponent<TSpeedButton>(Form.get());

  Form->FormCreate(Form.get());

  // Dark pixels and light pixels next to the transparent colour (the border
  // compares with itself) are the outline: shadow, with the highlight one
  // pixel down and right.
  ASSERT_EQ(Speed->NumGlyphs(), 2);
  ASSERT_EQ(Speed->Glyph()->Width(), 10);
  EXPECT_EQ(Letters(*Speed->Glyph(), 0, ".dl").at(0).substr(0, 5), Glyph[0]);
  const std::vector<std::string> Disabled = {
      "FSFSF",
      "FSHSH",
      "FSSSS",
      "FFHHH",
  };
  EXPECT_EQ(Letters(*Speed->Glyph(), 5, "FHS"), Disabled);
  std::vector<std::string> Left;
  for (const std::string& Row : Letters(*Speed->Glyph(), 0, ".dl")) Left.push_back(Row.substr(0, 5));
  EXPECT_EQ(Left, Glyph) << "the enabled image stays as it was";

  // Nothing but the transparent colour: a plain button face.
  ASSERT_EQ(Blank->NumGlyphs(), 2);
  EXPECT_EQ(Letters(*Blank->Glyph(), 3, "FHS"), (std::vector<std::string>{"FFF", "FFF"}));
  // Two images already, or none at all: left alone.
  EXPECT_EQ(Two->Glyph()->Width(), 4);
  EXPECT_EQ(Bare->NumGlyphs(), 1);
  EXPECT_TRUE(Bare->Glyph() == nullptr || Bare->Glyph()->Empty());
}

TEST(KWForm, TheEnglishInterfaceSetsFontsByPropertyPath) {
  for (const char* CodePage : {"437", "936", "950"}) {
    SCOPED_TRACE(CodePage);
    std::unique_ptr<TKWForm> Form(CreateForm<TKWForm>(nullptr));
    auto* Label = NewComponent<TLabel>(Form.get());
    Label->SetParent(Form.get());
    Label->Font()->SetName("Arial");
    Label->Font()->SetCharset(0);
    Form->KwConverter->UICodePage = CodePage;
    Form->FormCreate(Form.get());
    const bool English = std::string(CodePage) == "437";
    EXPECT_EQ(Label->Font()->Name(), English ? "Tahoma" : "Arial");
    EXPECT_EQ(Label->Font()->Charset(), English ? 134 : 0);
  }
}

class KWFormLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/kw_kwform_XXXXXX";
    ASSERT_NE(::mkdtemp(Pattern), nullptr);
    Root = Pattern;
    Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KWE\\Tandril]\nClientPath=" + Root + "/\n");
    Write("TandrilC.ini", "[CodePage]\nUICodePage=936\n");
    ::setenv("KWE_REGISTRY", (Root + "/registry.ini").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KWE_REGISTRY");
    std::filesystem::remove_all(Root);
  }
  void Write(const std::string& Name, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(Root + "/" + Name).parent_path());
    std::ofstream(Root + "/" + Name, std::ios::binary) << Text;
  }
  std::string Root;
};

TEST_F(KWFormLanguage, ShowingAppliesTheFilesOfTheClassChainOldestFirst) {
  Write("MultiLanguage/CHS/TKWForm.Lng", R"(<TKWForm Caption="base" Hint="base hint"/>)");
  Write("MultiLanguage/CHS/TfrmLangB.Lng", R"(<TfrmLangB Caption="level B"><sKey Msg="from B"/></TfrmLangB>)");
  // No file for TfrmLangC: skipped.

  std::unique_ptr<TfrmLangC> Shown(CreateForm<TfrmLangC>(nullptr));
  Shown->Show();
  EXPECT_EQ(Shown->Caption(), "level B");
  EXPECT_EQ(Shown->Hint(), "base hint");
  Shown->Hide();

  // Without the base form's own file.
  std::unique_ptr<TfrmLangC> Derived(CreateForm<TfrmLangC>(nullptr));
  Derived->SetHint("own");
  Derived->ApplyDerivedLanguageFiles(Derived.get(), true);
  EXPECT_EQ(Derived->Caption(), "level B");
  EXPECT_EQ(Derived->Hint(), "own");
  // Only the class's own file: there is none.
  Derived->SetCaption("own");
  Derived->ApplyLanguageFiles(Derived.get(), false);
  EXPECT_EQ(Derived->Caption(), "own");

  // A file that cannot be read is passed over: the window still shows.
  Write("MultiLanguage/CHS/TfrmLangC.Lng", R"(<TfrmLangC Caption="broken)");
  std::unique_ptr<TfrmLangC> Broken(CreateForm<TfrmLangC>(nullptr));
  Broken->Show();
  EXPECT_TRUE(Broken->Visible());
  EXPECT_EQ(Broken->Caption(), "level B");
  Broken->Hide();

  // Language texts by class and key, with the default otherwise.
  AnsiString Text;
  Derived->GetLangText("TfrmLangB", "sKey", Text, true, "default");
  EXPECT_EQ(Text, "from B");
  Derived->GetLangText("TfrmLangB", "sOther", Text, true, "default");
  EXPECT_EQ(Text, "default");
  Derived->GetLangText("TfrmLangC", "sKey", Text, false, "no file");
  EXPECT_EQ(Text, "no file");
}

}  // namespace
