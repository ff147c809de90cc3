// The option window base as its stored layout makes it, drawn by the control
// library: the scheme panel with its tool bar and list on the left, the
// splitter, the option pages (the system page with the print date shown) and
// OK and Cancel at the bottom. The picture is written as
// option_window_base.png into the test's build folder.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/IdentMaps.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdControlPainters.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WindowPicture.h"
#include "src/controls/DBLabel.h"
#include "src/controls/ExtPage.h"
#include "src/controls/GSpdBtn.h"
#include "tests/framework/window_fixture.h"

using namespace kw_framework_test;

namespace {

// The position of C in its form's client area.
TPoint FormPos(const TControl* C) {
  TPoint P{0, 0};
  for (; C && !ObjectAs<TCustomForm>(C); C = C->Parent()) {
    P.X += C->Left();
    P.Y += C->Top();
  }
  return P;
}

class OptionWindowPicture : public OptionWindowTest {};

TEST_F(OptionWindowPicture, TheBaseLayoutDrawnAsAPicture) {
  RegisterStdControlPainters();
  SetBitmoraFolders({KW_BITMORA_DIR});
  TfrmZKPTest* W = OpenWindow();
  W->CaptionName = "ZKPW31";
  W->Show();
  W->pgOption->SetActivePage(W->tsOption2);
  W->edPrintDate->SetText("2024/03/05");

  // The layout: scheme panel left, pages beside it, buttons along the bottom.
  EXPECT_EQ(W->Width(), 509);
  EXPECT_EQ(W->Height(), 355);
  EXPECT_EQ(W->pnlCondition->Left(), 0);
  EXPECT_EQ(W->pnlCondition->Width(), 151);
  EXPECT_EQ(W->Panel1->Height(), 43);
  EXPECT_EQ(W->Panel1->Top() + W->Panel1->Height(), W->ClientHeight());
  EXPECT_EQ(W->pnlCondition->Height(), W->ClientHeight() - 43);
  EXPECT_GE(W->pgOption->Left(), W->Splitter1->Left() + W->Splitter1->Width());
  EXPECT_EQ(W->pgOption->Left() + W->pgOption->Width(), W->ClientWidth());
  // The tool bar's buttons side by side within the scheme panel.
  EXPECT_GE(W->btnOpen->Left(), W->btnInsert->Left() + W->btnInsert->Width());
  EXPECT_GE(W->btnDelete->Left(), W->btnOpen->Left() + W->btnOpen->Width());
  EXPECT_LE(W->ToolButton1->Left() + W->ToolButton1->Width(), W->pnlCondition->Width());
  // The pages sit below their tabs.
  EXPECT_GT(W->tsOption2->Top(), 10);
  // The system page laid out on first showing.
  EXPECT_TRUE(W->SystemPageReady);
  EXPECT_EQ(W->lblToday->Left(), 8);
  EXPECT_EQ(W->edPrintDate->Left(), 60);
  EXPECT_EQ(W->edPrintDate->Width(), 85);

  TBitmap Client(W->Width(), W->Height());
  PaintControlTree(*W, *Client.Canvas(), 0, 0);
  auto At = [&](const TControl* C, int Dx, int Dy) {
    TPoint P = FormPos(C);
    return ColorToRGB(Client.Canvas()->Pixel(P.X + Dx, P.Y + Dy));
  };
  EXPECT_EQ(At(W->edPrintDate, W->edPrintDate->Width() - 4, W->edPrintDate->Height() / 2), ColorToRGB(clWindow));
  EXPECT_EQ(At(W->lstCondition, W->lstCondition->Width() / 2, W->lstCondition->Height() - 6),
            ColorToRGB(clWindow));

  const AnsiString File = AnsiString(KW_TEST_BINARY_DIR_PATH) + "/tests/framework/option_window_base.png";
  DeleteFile(File);
  SaveWindowPicture(W, File);
  std::ifstream In(File, std::ios::binary);
  std::vector<unsigned char> Head(24);
  ASSERT_TRUE(In.read(reinterpret_cast<char*>(Head.data()), 24)) << File;
  EXPECT_EQ(std::string(Head.begin() + 1, Head.begin() + 4), "PNG");
}

}  // namespace
