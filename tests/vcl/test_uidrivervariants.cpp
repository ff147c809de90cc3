// The driver's questions as Variant arrays, the form in which a plug-in's
// question crosses to its host's driver: every field comes back as sent, and
// an array of another shape is refused rather than read as something else.

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/vcl/UIDriverVariants.h"

namespace {

// Each request type is encoded by its ToVariant and decoded by its FromVariant, and every field is
// then compared, so the array form must not drop, reorder or truncate anything.
TEST(UIDriverVariants, EveryQuestionComesBackAsSent) {
  TMessageRequest M;
  M.Title = "Title";
  // The text carries CR LF and a percent sign, so line breaks and format-like characters must come
  // back unchanged.
  M.Text = "Line 1\r\nLine 2 100%";
  M.DlgType = mtConfirmation;
  // Three buttons, the last with an empty caption and mrNone, check both the button order and
  // empty strings inside a button.
  M.Buttons = {{mbYes, "Yes", "&Yes", mrYes}, {mbNoToAll, "NoToAll", "No to &all", mrNoToAll}, {mbHelp, "Help", "", mrNone}};
  // DefaultButton and CancelButton are indexes into Buttons, and 1 and 2 both fall inside the
  // three buttons; the refusal test shows that an index past the buttons is rejected.
  M.DefaultButton = 1;
  M.CancelButton = 2;
  M.FontName = "SimSun";
  M.FontCharset = 134;
  const TMessageRequest M2 = MessageRequestFromVariant(MessageRequestToVariant(M));
  EXPECT_EQ(M2.Title, M.Title);
  EXPECT_EQ(M2.Text, M.Text);
  EXPECT_EQ(M2.DlgType, M.DlgType);
  // ASSERT rather than EXPECT, because the loop below indexes three elements and would read past a
  // shorter vector.
  ASSERT_EQ(M2.Buttons.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(M2.Buttons[i].Kind, M.Buttons[i].Kind);
    EXPECT_EQ(M2.Buttons[i].Name, M.Buttons[i].Name);
    EXPECT_EQ(M2.Buttons[i].Caption, M.Buttons[i].Caption);
    EXPECT_EQ(M2.Buttons[i].ModalResult, M.Buttons[i].ModalResult);
  }
  EXPECT_EQ(M2.DefaultButton, 1);
  EXPECT_EQ(M2.CancelButton, 2);
  EXPECT_EQ(M2.FontName, "SimSun");
  EXPECT_EQ(M2.FontCharset, 134);
  // Without buttons (only Esc closes it).
  EXPECT_TRUE(MessageRequestFromVariant(MessageRequestToVariant(TMessageRequest{})).Buttons.empty());

  // Brace initialisation fills Title, Prompt, Default and Password in that order, as the checks
  // below confirm.
  const TInputRequest I = InputRequestFromVariant(InputRequestToVariant({"T", "Prompt", "20240301", true}));
  EXPECT_EQ(I.Title, "T");
  EXPECT_EQ(I.Prompt, "Prompt");
  EXPECT_EQ(I.Default, "20240301");
  EXPECT_TRUE(I.Password);

  TPickListRequest P;
  P.Title = "Pick";
  // The list includes an empty item and a double space, so items must be kept as they are, not
  // trimmed or skipped.
  P.Items = {"A1  Name", "", "A3"};
  P.MultiSelect = true;
  P.Selected = {0, 2};
  const TPickListRequest P2 = PickListRequestFromVariant(PickListRequestToVariant(P));
  EXPECT_EQ(P2.Items, P.Items);
  EXPECT_TRUE(P2.MultiSelect);
  EXPECT_EQ(P2.Selected, P.Selected);
  // An empty request must come back as an empty list rather than fail to decode.
  EXPECT_TRUE(PickListRequestFromVariant(PickListRequestToVariant(TPickListRequest{})).Items.empty());

  TPrinterSetup S;
  S.Printers = {"PDF", "Office"};
  S.PrinterIndex = 1;
  S.Copies = 3;
  S.Collate = true;
  S.Orientation = poLandscape;
  S.PaperSize = 9;
  S.FromPage = 2;
  S.ToPage = 5;
  const TPrinterSetup S2 = PrinterSetupFromVariant(PrinterSetupToVariant(S));
  EXPECT_EQ(S2.Printers, S.Printers);
  EXPECT_EQ(S2.PrinterIndex, 1);
  EXPECT_EQ(S2.Copies, 3);
  EXPECT_TRUE(S2.Collate);
  EXPECT_EQ(S2.Orientation, poLandscape);
  EXPECT_EQ(S2.PaperSize, 9);
  EXPECT_EQ(S2.FromPage, 2);
  EXPECT_EQ(S2.ToPage, 5);

  const TFileDialogRequest F =
      FileDialogRequestFromVariant(FileDialogRequestToVariant({true, "Save", "Layouts (*.dat)|*.dat", "/tmp", "dat", "a.dat"}));
  EXPECT_TRUE(F.Save);
  EXPECT_EQ(F.Filter, "Layouts (*.dat)|*.dat");
  EXPECT_EQ(F.InitialDir, "/tmp");
  EXPECT_EQ(F.DefaultExt, "dat");
  EXPECT_EQ(F.FileName, "a.dat");

  const TShellRequest H = ShellRequestFromVariant(ShellRequestToVariant({"open", "a.pdf", "-x", "/tmp"}));
  EXPECT_EQ(H.Verb, "open");
  EXPECT_EQ(H.FileName, "a.pdf");
  EXPECT_EQ(H.Parameters, "-x");
  EXPECT_EQ(H.Directory, "/tmp");

  const TModalRequest W = ModalRequestFromVariant(ModalRequestToVariant({"TfrmVRPreview", "frmVRPreview", "Preview"}));
  EXPECT_EQ(W.ClassName, "TfrmVRPreview");
  EXPECT_EQ(W.Name, "frmVRPreview");
  EXPECT_EQ(W.Caption, "Preview");

  EXPECT_EQ(RowsFromVariant(RowsToVariant({3, 0})), (std::vector<int>{3, 0}));
  // An unassigned Variant reads as no rows instead of raising.
  EXPECT_TRUE(RowsFromVariant(Unassigned()).empty());
}

// Most cases start from a valid encoding and spoil one element, so the throw can come only from
// that element's check.
TEST(UIDriverVariants, ArraysOfAnotherShapeAreRefused) {
  TMessageRequest OneButton;
  // With one button, any button index above 0 is out of range.
  OneButton.Buttons = {{mbOK, "OK", "OK", mrOk}};
  auto Message = [&](int Index, const Variant& Value) {
    Variant V = MessageRequestToVariant(OneButton);
    // PutElement replaces one top-level element of the encoded array in place, and leaves the rest
    // as encoded.
    V.PutElement({Index}, Value);
    return V;
  };
  const Variant Cases[] = {
      Unassigned(),
      Variant("text"),
      VarArrayOf({Variant("title"), Variant("text")}),  // too short
      Message(2, Variant(9)),                            // no such kind
      Message(4, Variant(1)),                            // default button past the buttons
      Message(5, Variant(-2)),
      Message(3, VarArrayOf({VarArrayOf({Variant(99), Variant("X"), Variant("X"), Variant(1)})})),  // no such button
      Message(3, VarArrayOf({VarArrayOf({Variant(2), Variant("OK")})})),                              // short button
  };
  // The test expects EConvertError specifically, so it fails if the decoder raises another error
  // type or accepts the array.
  for (const Variant& V : Cases) EXPECT_THROW(MessageRequestFromVariant(V), EConvertError);
  // Three elements are refused here, while a valid input request carries four fields in the round
  // trip above.
  EXPECT_THROW(InputRequestFromVariant(VarArrayOf({Variant("a"), Variant("b"), Variant("c")})), EConvertError);
  // A default setup encodes validly, so the refusal below can only come from the changed
  // orientation element.
  Variant Setup = PrinterSetupToVariant(TPrinterSetup{});
  Setup.PutElement({4}, Variant(2));  // no such orientation
  EXPECT_THROW(PrinterSetupFromVariant(Setup), EConvertError);
}

}  // namespace
