/*
 * Converts each driver request, the printer setup and lists of rows to and from Variant arrays
 * whose elements sit at fixed positions. Writers build nested arrays with VarArrayOf, putting
 * enums in as their ordinals and lists as inner arrays. Readers check the outer array's shape with
 * TElements, then read each position by index. An outer array of the wrong shape, an enum ordinal
 * out of range or a button index outside the button list raises EConvertError. Each writer's
 * element order has to match the indexes its reader uses.
 */
#include "platform/vcl/UIDriverVariants.h"

#include "platform/rtl/Exceptions.h"

namespace {

// The elements of a one-dimensional array from 0, checked for their count.
class TElements {
 public:
  // Accepts only a one-dimensional array with low bound 0 and exactly Count elements, so a
  // four-element array with bounds 1..4 is refused. FValue keeps a reference, so the Variant has
  // to outlive this object.
  TElements(const Variant& Value, int Count, const char* What) : FValue(Value) {
    if (!Value.IsArray() || VarArrayDimCount(Value) != 1 || VarArrayLowBound(Value, 1) != 0 ||
        VarArrayHighBound(Value, 1) + 1 != Count)
      throw EConvertError(AnsiString("A ") + What + " is an array of " + std::to_string(Count) + " values");
  }
  Variant operator[](int Index) const { return FValue.GetElement({Index}); }
  AnsiString Text(int Index) const { return VarToStr((*this)[Index]); }
  int Number(int Index) const { return (*this)[Index].AsInteger(); }
  bool Flag(int Index) const { return (*this)[Index].AsBoolean(); }

 private:
  const Variant& FValue;
};

Variant Texts(const std::vector<AnsiString>& Items) {
  std::vector<Variant> Values;
  for (const AnsiString& Item : Items) Values.push_back(Variant(Item));
  return VarArrayOf(Values);
}

// An empty list crosses as an empty array or as no value at all.
std::vector<Variant> Items(const Variant& Value) {
  std::vector<Variant> Result;
  // Unlike TElements, any non-array value (an empty Variant, say) gives an empty list instead of
  // an error. Elements are read from the array's own low bound, so arrays that do not start at 0
  // pass here.
  if (!Value.IsArray()) return Result;
  for (int i = VarArrayLowBound(Value, 1); i <= VarArrayHighBound(Value, 1); ++i) Result.push_back(Value.GetElement({i}));
  return Result;
}

std::vector<AnsiString> TextsFrom(const Variant& Value) {
  std::vector<AnsiString> Result;
  for (const Variant& Item : Items(Value)) Result.push_back(VarToStr(Item));
  return Result;
}

template <class TEnum>
TEnum Ordinal(int Value, TEnum Last, const char* What) {
  // For a message kind, Last is mtCustom, so 0 to 4 pass and 5 raises "No message kind 5".
  if (Value < 0 || Value > static_cast<int>(Last)) throw EConvertError(AnsiString("No ") + What + " " + std::to_string(Value));
  return static_cast<TEnum>(Value);
}

}  // namespace

Variant MessageRequestToVariant(const TMessageRequest& Request) {
  std::vector<Variant> Buttons;
  for (const TDialogButton& B : Request.Buttons)
    Buttons.push_back(VarArrayOf({Variant(static_cast<int>(B.Kind)), Variant(B.Name), Variant(B.Caption),
                                  Variant(B.ModalResult)}));
  // The order here fixes the reader's indexes: the buttons go at 3, the default button at 4 and
  // the cancel button at 5.
  return VarArrayOf({Variant(Request.Title), Variant(Request.Text), Variant(static_cast<int>(Request.DlgType)),
                     VarArrayOf(Buttons), Variant(Request.DefaultButton), Variant(Request.CancelButton),
                     Variant(Request.FontName), Variant(Request.FontCharset)});
}

TMessageRequest MessageRequestFromVariant(const Variant& Value) {
  const TElements E(Value, 8, "message question");
  TMessageRequest R;
  R.Title = E.Text(0);
  R.Text = E.Text(1);
  R.DlgType = Ordinal(E.Number(2), mtCustom, "message kind");
  for (const Variant& Item : Items(E[3])) {
    const TElements B(Item, 4, "dialog button");
    // Each button has to be a 0-based array of four. Its kind is checked against mbHelp, but its
    // modal result is taken as whatever number it holds.
    R.Buttons.push_back({Ordinal(B.Number(0), mbHelp, "dialog button"), B.Text(1), B.Text(2), B.Number(3)});
  }
  const int Count = static_cast<int>(R.Buttons.size());
  R.DefaultButton = E.Number(4);
  R.CancelButton = E.Number(5);
  // The indexes are checked against the buttons already read. With two buttons, -1, 0 and 1 pass
  // and 2 raises, where -1 means there is none.
  if (R.DefaultButton < -1 || R.DefaultButton >= Count || R.CancelButton < -1 || R.CancelButton >= Count)
    throw EConvertError("The default or cancel button of a message question is no button of it");
  R.FontName = E.Text(6);
  R.FontCharset = E.Number(7);
  return R;
}

Variant InputRequestToVariant(const TInputRequest& Request) {
  return VarArrayOf({Variant(Request.Title), Variant(Request.Prompt), Variant(Request.Default), Variant(Request.Password)});
}

TInputRequest InputRequestFromVariant(const Variant& Value) {
  const TElements E(Value, 4, "input question");
  return {E.Text(0), E.Text(1), E.Text(2), E.Flag(3)};
}

Variant PickListRequestToVariant(const TPickListRequest& Request) {
  return VarArrayOf({Variant(Request.Title), Variant(Request.Prompt), Texts(Request.Items),
                     Variant(Request.MultiSelect), RowsToVariant(Request.Selected)});
}

TPickListRequest PickListRequestFromVariant(const Variant& Value) {
  const TElements E(Value, 5, "pick list question");
  TPickListRequest R;
  R.Title = E.Text(0);
  R.Prompt = E.Text(1);
  R.Items = TextsFrom(E[2]);
  R.MultiSelect = E.Flag(3);
  // The selected rows are not checked against the number of items.
  R.Selected = RowsFromVariant(E[4]);
  return R;
}

Variant PrinterSetupToVariant(const TPrinterSetup& S) {
  return VarArrayOf({Texts(S.Printers), Variant(S.PrinterIndex), Variant(S.Copies), Variant(S.Collate),
                     Variant(static_cast<int>(S.Orientation)), Variant(S.PaperSize), Variant(S.FromPage),
                     Variant(S.ToPage)});
}

TPrinterSetup PrinterSetupFromVariant(const Variant& Value) {
  const TElements E(Value, 8, "printer setup");
  TPrinterSetup S;
  S.Printers = TextsFrom(E[0]);
  S.PrinterIndex = E.Number(1);
  S.Copies = E.Number(2);
  S.Collate = E.Flag(3);
  // Only orientations from 0 to poLandscape are accepted. The printer index, copies, paper size
  // and page numbers are taken unchecked.
  S.Orientation = Ordinal(E.Number(4), poLandscape, "orientation");
  S.PaperSize = E.Number(5);
  S.FromPage = E.Number(6);
  S.ToPage = E.Number(7);
  return S;
}

Variant FileDialogRequestToVariant(const TFileDialogRequest& Request) {
  return VarArrayOf({Variant(Request.Save), Variant(Request.Title), Variant(Request.Filter),
                     Variant(Request.InitialDir), Variant(Request.DefaultExt), Variant(Request.FileName)});
}

TFileDialogRequest FileDialogRequestFromVariant(const Variant& Value) {
  const TElements E(Value, 6, "file dialog");
  return {E.Flag(0), E.Text(1), E.Text(2), E.Text(3), E.Text(4), E.Text(5)};
}

Variant ShellRequestToVariant(const TShellRequest& Request) {
  return VarArrayOf({Variant(Request.Verb), Variant(Request.FileName), Variant(Request.Parameters),
                     Variant(Request.Directory)});
}

TShellRequest ShellRequestFromVariant(const Variant& Value) {
  const TElements E(Value, 4, "shell request");
  return {E.Text(0), E.Text(1), E.Text(2), E.Text(3)};
}

Variant ModalRequestToVariant(const TModalRequest& Request) {
  return VarArrayOf({Variant(Request.ClassName), Variant(Request.Name), Variant(Request.Caption)});
}

TModalRequest ModalRequestFromVariant(const Variant& Value) {
  const TElements E(Value, 3, "modal window");
  return {E.Text(0), E.Text(1), E.Text(2)};
}

// The rows are written in the given order. RowsFromVariant reads them back through Items, so it
// accepts any bounds and reads a non-array value as no rows.
Variant RowsToVariant(const std::vector<int>& Rows) {
  std::vector<Variant> Values;
  for (int Row : Rows) Values.push_back(Variant(Row));
  return VarArrayOf(Values);
}

std::vector<int> RowsFromVariant(const Variant& Value) {
  std::vector<int> Rows;
  for (const Variant& Item : Items(Value)) Rows.push_back(Item.AsInteger());
  return Rows;
}
