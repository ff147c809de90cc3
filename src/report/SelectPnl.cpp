/*
 * A group box that takes one report condition in one of three styles: a range of two masked edits
 * with lookup buttons, a list view of chosen rows with lookup, delete and clear buttons, or a
 * check box that lets the person switch between the two. The word, hint and caption lists are
 * string lists that call back into the panel on every change. LayoutParts places the parts and is
 * kept from running again while it runs by the FLayingOut counter, which also silences the
 * switch's click when code sets it. SaveValue and LoadValue turn the entry into one text and back.
 * ConditionValue builds the marked array that AddCondition turns into a WHERE fragment.
 */
#include "src/report/SelectPnl.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrlsPublish.h"
#include "src/controls/F2Button.h"
#include "src/report/LibStrs.h"
#include "src/report/SelectPnlParts.h"

// The name lists follow the enumerators' order; kStyleNames below repeats the style names, so
// SaveValue and LoadValue write and read the same words the typeinfo publishes.
KW_DEFINE_ENUM_TYPEINFO(TSelectStyle, "sp_Range", "sp_Discrete", "sp_UserChoice")
KW_DEFINE_ENUM_TYPEINFO(TValueType, "vt_String", "vt_Number", "vt_Date", "vt_Time", "vt_Float",
                        "vt_OtherMask")
KW_DEFINE_ENUM_TYPEINFO(TDateType, "dt_NoneCare", "dt_YYYYMMDD", "dt_MMDDYYYY", "dt_DDMMYYYY",
                        "dt_YYMMDD", "dt_YYYMMDD")
KW_DEFINE_ENUM_TYPEINFO(TCheckDuplicate, "cd_None", "cd_CheckCase", "cd_CaseInsensitive")
KW_DEFINE_EVENT_TYPEINFO(TOpenWinClickEvent)
KW_DEFINE_EVENT_TYPEINFO(TStyleChangingEvent)
KW_DEFINE_EVENT_TYPEINFO(TStyleChangeEvent)
KW_DEFINE_EVENT_TYPEINFO(TListViewSelectItemEvent)
KW_DEFINE_EVENT_TYPEINFO(TQelItemChangeEvent)
KW_DEFINE_EVENT_TYPEINFO(TQelItemChangingEvent)

KW_REGISTER_CLASS(TSelectPanel)

// A string list that tells its panel after every change, also when a form
// description fills it in place.
class TSelectPanel::TWordList : public TStringList {
 public:
  // The callback runs on every change, also while the constructor fills the list. The panel's
  // handlers therefore return early until FConstructed is set.
  explicit TWordList(std::function<void()> OnChanged) : FOnChanged(std::move(OnChanged)) {}

 protected:
  // The base notice is replaced, so a change reaches only the panel's callback.
  void Changed() override {
    // FBusy stops re-entry when the callback changes the list itself. For example, ApplyWords
    // deletes entries beyond two, and that would call Changed again.
    if (FBusy) return;
    FBusy = true;
    try {
      FOnChanged();
    } catch (...) {
      // The flag is cleared on the way out of a failing callback too; otherwise the list would
      // never notify again.
      FBusy = false;
      throw;
    }
    FBusy = false;
  }

 private:
  std::function<void()> FOnChanged;
  bool FBusy = false;
};

namespace {

// The etched frame of the group box, inside which the pages keep 2 pixels
// clear on the right and at the bottom.
constexpr int kFrame = 2;
// Width and height of every lookup, delete and clear button.
constexpr int kButtonSize = 23;
constexpr int kEditHeight = 24;
// Indexes into the button glyph library for the delete and clear buttons.
constexpr int kDeleteGlyph = 47;
constexpr int kClearGlyph = 4;

const char* const kStyleNames[] = {"sp_Range", "sp_Discrete", "sp_UserChoice"};

// Raised for any saved value that the panel cannot have written; LoadRows and LoadValue use it.
[[noreturn]] void ParseError() { throw Exception("parse spSaveValue error"); }

// A null source empties the target list rather than leaving its old entries.
void SetWordsFrom(TStrings* Target, TStrings* Source) {
  if (Source)
    Target->Assign(Source);
  else
    Target->Clear();
}

// Splits at every occurrence of Sep (a text without Sep gives one field).
std::vector<AnsiString> SplitAll(const AnsiString& S, char Sep) {
  // Adjacent separators give empty fields. For example, "a||b" with '|' gives "a", "", "b", and an
  // empty text gives one empty field, so the result is never empty.
  std::vector<AnsiString> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = S.find(Sep, from);
    if (at == AnsiString::npos) {
      parts.push_back(S.substr(from));
      return parts;
    }
    parts.push_back(S.substr(from, at - from));
    from = at + 1;
  }
}

bool AllDigits(const AnsiString& S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// A float bound rewritten as its integer part and its fraction digits, so
// that "1.5x" or "abc" cannot reach the comparison as text.
AnsiString NormaliseFloatText(const AnsiString& Text) {
  // Worked examples: "1.5x" keeps the integer part 1 and replaces the bad fraction, giving "1.0";
  // "abc" gives "0"; " 12 " gives "12".
  AnsiString t = Trim(Text);
  std::size_t dot = t.find('.');
  AnsiString intPart = Trim(t.substr(0, dot));
  int64_t value = StrToInt64Def(intPart, 0);
  // A negative number above -1 reads as 0 and would lose its sign. For example, "-0.5" has the
  // integer part "-0", so the "-" is put back to give "-0.5".
  AnsiString result = (value == 0 && !intPart.empty() && intPart[0] == '-' ? "-" : "") +
                      IntToStr(static_cast<long long>(value));
  if (dot == AnsiString::npos) return result;
  // The fraction keeps its digits as they are: read as an integer, "05"
  // would become 5 and 1.05 would turn into 1.5.
  AnsiString frac = Trim(t.substr(dot + 1));
  return result + "." + (AllDigits(frac) ? frac : AnsiString("0"));
}

}  // namespace

// ===========================================================================
// Publishing

void TSelectPanel::PublishMembers(TPublisher<TSelectPanel>& P) {
  // Default names the value that counts as the property's default; Stored(false) on ColumnCaptions
  // keeps it out of a description, because it is rebuilt from Columns.
  P.Property("AutoChangeDateSite", &TSelectPanel::AutoChangeDateSite, &TSelectPanel::SetAutoChangeDateSite)
      .Default(true);
  P.Property("BeginWords", &TSelectPanel::BeginWords, &TSelectPanel::SetBeginWords);
  P.Property("CanOpenWin", &TSelectPanel::CanOpenWin, &TSelectPanel::SetCanOpenWin).Default(true);
  P.Property("CheckDuplicate", &TSelectPanel::CheckDuplicate, &TSelectPanel::SetCheckDuplicate)
      .Default(cd_None);
  P.Property("ChildHints", &TSelectPanel::ChildHints, &TSelectPanel::SetChildHints);
  P.Property("ColumnCaptions", &TSelectPanel::ColumnCaptions, &TSelectPanel::SetColumnCaptions)
      .Stored(false);
  P.Property("Columns", &TSelectPanel::Columns, &TSelectPanel::SetColumns);
  P.Property("ColumnsAutoSize", &TSelectPanel::ColumnsAutoSize, &TSelectPanel::SetColumnsAutoSize)
      .Default(true);
  P.Property("DateSign", &TSelectPanel::DateSign, &TSelectPanel::SetDateSign);
  P.Property("DateType", &TSelectPanel::DateType, &TSelectPanel::SetDateType).Default(dt_NoneCare);
  P.Property("Discard", &TSelectPanel::Discard, &TSelectPanel::SetDiscard);
  P.Property("EditMask", &TSelectPanel::EditMask, &TSelectPanel::SetEditMask);
  P.Property("FinalWords", &TSelectPanel::FinalWords, &TSelectPanel::SetFinalWords);
  P.Property("GlyphIndex", &TSelectPanel::GlyphIndex, &TSelectPanel::SetGlyphIndex).Default(8);
  P.Property("HideSelection", &TSelectPanel::HideSelection, &TSelectPanel::SetHideSelection)
      .Default(false);
  P.Property("HintWord", &TSelectPanel::HintWord, &TSelectPanel::SetHintWord);
  // The chosen rows, after Columns so each row finds its columns.
  P.Property("Items", &TSelectPanel::Items, &TSelectPanel::SetItems);
  P.Property("OtherHeight", &TSelectPanel::OtherHeight, &TSelectPanel::SetOtherHeight).Default(105);
  P.Property("OtherWidth", &TSelectPanel::OtherWidth, &TSelectPanel::SetOtherWidth).Default(200);
  P.Property("ShowColumnHeader", &TSelectPanel::ShowColumnHeader, &TSelectPanel::SetShowColumnHeader)
      .Default(false);
  P.Property("SortListBox", &TSelectPanel::SortListBox, &TSelectPanel::SetSortListBox).Default(false);
  // Style before the properties that only count in one style (UserChoice,
  // UseVertical), so a description applies them in a sensible order.
  P.Property("Style", &TSelectPanel::Style, &TSelectPanel::SetStyle).Default(sp_Range);
  P.Property("UseDiscard", &TSelectPanel::UseDiscard, &TSelectPanel::SetUseDiscard).Default(false);
  P.Property("UserChoice", &TSelectPanel::UserChoice, &TSelectPanel::SetUserChoice).Default(true);
  P.Property("UseVertical", &TSelectPanel::UseVertical, &TSelectPanel::SetUseVertical).Default(false);
  P.Property("ValueType", &TSelectPanel::ValueType, &TSelectPanel::SetValueType).Default(vt_String);
  // Events are published with the same member as getter and setter, because they are plain fields.
  P.Property("OnClearClick", &TSelectPanel::OnClearClick, &TSelectPanel::OnClearClick);
  P.Property("OnDeleteClick", &TSelectPanel::OnDeleteClick, &TSelectPanel::OnDeleteClick);
  P.Property("OnItemChange", &TSelectPanel::OnItemChange, &TSelectPanel::OnItemChange);
  P.Property("OnItemChanging", &TSelectPanel::OnItemChanging, &TSelectPanel::OnItemChanging);
  P.Property("OnItemSelect", &TSelectPanel::OnItemSelect, &TSelectPanel::OnItemSelect);
  P.Property("OnOpenWinClick", &TSelectPanel::OnOpenWinClick, &TSelectPanel::OnOpenWinClick);
  P.Property("OnStyleChange", &TSelectPanel::OnStyleChange, &TSelectPanel::OnStyleChange);
  P.Property("OnStyleChanging", &TSelectPanel::OnStyleChanging, &TSelectPanel::OnStyleChanging);
  P.Property("OnTypeClick", &TSelectPanel::OnTypeClick, &TSelectPanel::OnTypeClick);
}

// Only font and text changes are caught here; every other message goes to the group box's table,
// which is the chain parent.
const TMessageTable& TSelectPanel::StaticMessageTable() {
  using ThisClass = TSelectPanel;
  static const TMessageTable table(&TCustomGroupBox::StaticMessageTable(),
                                   {
                                       KW_ON_MESSAGE(CM_FONTCHANGED, CMFontChanged),
                                       KW_ON_MESSAGE(CM_TEXTCHANGED, CMTextChanged),
                                   });
  return table;
}

// ===========================================================================
// Construction

TSelectPanel::TSelectPanel(TComponent* AOwner) : TGroupBox(AOwner) {
  // The default caption of the style switch; SetHintWord replaces it.
  FHintWord = GB("区间选择");
  FBeginWords = std::make_unique<TWordList>([this] { ApplyWords(); });
  FFinalWords = std::make_unique<TWordList>([this] { ApplyWords(); });
  FChildHints = std::make_unique<TWordList>([this] { ApplyChildHints(); });
  // Only a change made from outside rebuilds the columns. ColumnCaptions raises FLayingOut while
  // it refreshes this list from the columns, so its own refresh is not applied back.
  FColumnCaptions = std::make_unique<TWordList>([this] {
    if (FLayingOut == 0) SetColumnCaptions(FColumnCaptions.get());
  });

  // Each page is a borderless panel whose clicks are reported as the panel's own through
  // PartClick.
  auto page = [this] {
    auto* p = new TPanel(this);
    p->SetParent(this);
    p->SetBevelInner(bvNone);
    p->SetBevelOuter(bvNone);
    p->SetCaption(" ");
    p->OnClick = Bind<&TSelectPanel::PartClick>(this);
    p->OnDblClick = Bind<&TSelectPanel::PartDblClick>(this);
    return p;
  };
  auto label = [this](TWinControl* Parent) {
    auto* l = new TLabel(this);
    l->SetParent(Parent);
    l->SetAutoSize(true);
    l->OnClick = Bind<&TSelectPanel::PartClick>(this);
    l->OnDblClick = Bind<&TSelectPanel::PartDblClick>(this);
    return l;
  };
  // Every edit forwards clicks and keys, so the panel's handlers see the person's input in either
  // edit.
  auto edit = [this](TWinControl* Parent) {
    auto* e = new TQelMaskEdit(this);
    e->SetParent(Parent);
    e->SetHeight(kEditHeight);
    e->OnClick = Bind<&TSelectPanel::PartClick>(this);
    e->OnDblClick = Bind<&TSelectPanel::PartDblClick>(this);
    e->OnKeyDown = Bind<&TSelectPanel::PartKeyDown>(this);
    e->OnKeyUp = Bind<&TSelectPanel::PartKeyUp>(this);
    e->OnKeyPress = Bind<&TSelectPanel::PartKeyPress>(this);
    return e;
  };
  auto button = [this](TWinControl* Parent, TGSpeedButton* B) {
    B->SetParent(Parent);
    B->SetFlat(true);
    B->SetBounds(0, 0, kButtonSize, kButtonSize);
    return B;
  };

  // The switch starts checked, so sp_UserChoice opens with range entry. Its state is the value of
  // UserChoice.
  FStyleSwitch = new TQelCheckBox(this);
  FStyleSwitch->SetParent(this);
  FStyleSwitch->SetChecked(true);
  FStyleSwitch->OnClick = Bind<&TSelectPanel::StyleSwitchClick>(this);

  FRangePage = page();
  FBeginLabel = label(FRangePage);
  FBeginEdit = edit(FRangePage);
  // The helper returns the base button type; the cast back is sound because a TF2Button was just
  // created.
  FBeginButton = static_cast<TF2Button*>(button(FRangePage, new TF2Button(this)));
  FFinalLabel = label(FRangePage);
  FFinalEdit = edit(FRangePage);
  FFinalButton = static_cast<TF2Button*>(button(FRangePage, new TF2Button(this)));

  FListPage = page();
  FList = new TQelListView(this);
  FList->SetParent(FListPage);
  FList->SetViewStyle(vsReport);
  FList->SetMultiSelect(true);
  FList->SetRowSelect(true);
  FList->SetReadOnly(true);
  FList->SetShowColumnHeaders(false);
  FList->SetHideSelection(false);
  FList->SetCursor(crHandPoint);
  // A single default column, so rows can be shown before any Columns are described.
  FList->Columns()->Add()->SetCaption("Data");
  FList->OnClick = Bind<&TSelectPanel::PartClick>(this);
  FList->OnDblClick = Bind<&TSelectPanel::PartDblClick>(this);
  FList->OnKeyDown = Bind<&TSelectPanel::PartKeyDown>(this);
  FList->OnKeyUp = Bind<&TSelectPanel::PartKeyUp>(this);
  FList->OnKeyPress = Bind<&TSelectPanel::PartKeyPress>(this);
  FList->OnSelectItem = Bind<&TSelectPanel::ListSelectItem>(this);
  FList->OnItemChange = Bind<&TSelectPanel::ListItemChange>(this);
  FList->OnItemChanging = Bind<&TSelectPanel::ListItemChanging>(this);

  FListButton = static_cast<TF2Button*>(button(FListPage, new TF2Button(this)));
  FDeleteButton = button(FListPage, new TGSpeedButton(this));
  FClearButton = button(FListPage, new TGSpeedButton(this));
  FDeleteButton->SetGlyphIndex(kDeleteGlyph);
  FDeleteButton->SetNumGlyphs(1);
  FClearButton->SetGlyphIndex(kClearGlyph);
  FClearButton->SetNumGlyphs(2);
  for (TF2Button* b : {FBeginButton, FFinalButton, FListButton})
    b->OnClick = Bind<&TSelectPanel::LookupButtonClick>(this);
  FDeleteButton->OnClick = Bind<&TSelectPanel::DeleteButtonClick>(this);
  FClearButton->OnClick = Bind<&TSelectPanel::ClearButtonClick>(this);

  // Each list gets two entries: entry 0 for the horizontal layout, entry 1 for the vertical one
  // (see ApplyWords).
  FBeginWords->Add(GB("起"));
  FBeginWords->Add(GB("起"));
  FFinalWords->Add(GB("止"));
  FFinalWords->Add(GB("止"));
  // Nine hints in the order of the parts array in ApplyChildHints: switch, begin edit and button,
  // final edit and button, list, list button, delete, clear.
  for (const char* hint : {"用户自定输入方式", "区间选择-起始信息", "区间选择-起始信息开窗",
                           "区间选择-截止信息", "区间选择-截止信息开窗", "多选-己选择的信息",
                           "多选-信息开窗", "多选-删除一笔信息", "多选-删除己选信息"})
    FChildHints->Add(Utf8ToGB(hint));

  // Until here the word and hint callbacks did nothing. Setting the flag and applying everything
  // once gives the parts their texts, glyphs, visibility and layout in one pass.
  FConstructed = true;
  ApplyChildHints();
  SetGlyphIndex(FGlyphIndex);
  FStyleSwitch->SetCaption(FHintWord);
  ApplyWords();
  // Default size 353 by 45; SetStyle swaps it with OtherWidth and OtherHeight when the shape
  // changes.
  SetBounds(Left(), Top(), 353, 45);
  UpdateVisibility();
  LayoutParts();
}

TSelectPanel::~TSelectPanel() {
  // The parts go while the panel is whole: their events point back at it.
  Destroying();
  DestroyComponents();
}

bool TSelectPanel::Designing() const { return ComponentState().Contains(csDesigning); }
bool TSelectPanel::Loading() const { return ComponentState().Contains(csLoading); }

// ===========================================================================
// Style

bool TSelectPanel::UserChoice() const { return FStyleSwitch->Checked(); }

void TSelectPanel::SetUserChoice(bool Value) {
  // A description may give UserChoice before Style: while loading the value
  // is kept whatever the style.
  if (FStyle != sp_UserChoice && !Loading()) return;
  // No change means no relayout, and no click reaches the switch.
  if (FStyleSwitch->Checked() == Value) return;
  // Setting the switch from code fires its OnClick; that is not a person's
  // click, so OnTypeClick stays quiet.
  ++FLayingOut;
  FStyleSwitch->SetChecked(Value);
  --FLayingOut;
  UpdateVisibility();
  LayoutParts();
}

bool TSelectPanel::IsRangeEntry() const {
  // Range entry shows in sp_Range, and in sp_UserChoice while the switch is checked; every other
  // case shows the list.
  return FStyle == sp_Range || (FStyle == sp_UserChoice && FStyleSwitch->Checked());
}

void TSelectPanel::SetStyle(TSelectStyle Value) {
  if (Value == FStyle) return;
  const TSelectStyle old = FStyle;
  // At design time the change is not offered to OnStyleChanging and cannot be refused.
  if (!Designing()) {
    bool accept = true;
    OnStyleChanging(this, old, Value, accept);
    if (!accept) return;
  }
  FStyle = Value;
  UpdateVisibility();
  const bool parentLoading = Parent() && Parent()->ComponentState().Contains(csLoading);
  // Only a change between range and non-range swaps sizes, and only at run time, horizontally and
  // outside loading. Each shape keeps its own size: with defaults, a 353 by 45 range panel becomes
  // 200 by 105, and 353 by 45 is remembered for the way back.
  if ((old == sp_Range) != (Value == sp_Range) && !FUseVertical && !Loading() && !parentLoading &&
      !Designing()) {
    const int w = Width();
    const int h = Height();
    const int ow = FOtherWidth;
    const int oh = FOtherHeight;
    FOtherWidth = w;
    FOtherHeight = h;
    SetBounds(Left(), Top(), ow, oh);
  }
  ApplyWords();
  LayoutParts();
  if (!Designing()) OnStyleChange(this, old, Value);
}

void TSelectPanel::SetUseVertical(bool Value) {
  if (FUseVertical == Value) return;
  if (FStyle != sp_Range && !Loading()) return;
  FUseVertical = Value;
  ApplyWords();
  LayoutParts();
}

void TSelectPanel::UpdateVisibility() {
  // The switch shows only in sp_UserChoice. Exactly one of the two pages is visible, chosen by
  // IsRangeEntry.
  FStyleSwitch->SetVisible(FStyle == sp_UserChoice);
  const bool range = IsRangeEntry();
  FRangePage->SetVisible(range);
  FListPage->SetVisible(!range);
}

void TSelectPanel::StyleSwitchClick(TObject*) {
  // Only a person's click in sp_UserChoice counts: SetUserChoice raises FLayingOut around its own
  // SetChecked.
  if (FLayingOut > 0 || Designing() || FStyle != sp_UserChoice) return;
  UpdateVisibility();
  LayoutParts();
  OnTypeClick(this);
}

// ===========================================================================
// Layout

int TSelectPanel::TextHeightOf(const AnsiString& Text) const {
  // An empty text measures 0 high; the height of "W" is used then, so an empty caption or hint
  // still reserves a line.
  int h = MeasureText(*Font(), Text).Height;
  return h > 0 ? h : MeasureText(*Font(), "W").Height;
}

void TSelectPanel::Resize() {
  // The parts are placed for the new size before the group box's own resize handling runs.
  LayoutParts();
  TGroupBox::Resize();
}

void TSelectPanel::Loaded() {
  TGroupBox::Loaded();
  UpdateVisibility();
  ApplyWords();
  LayoutParts();
}

void TSelectPanel::CMFontChanged(TMessage& Message) {
  DispatchFrom(&TCustomGroupBox::StaticMessageTable(), Message);
  LayoutParts();
}

void TSelectPanel::CMTextChanged(TMessage& Message) {
  DispatchFrom(&TCustomGroupBox::StaticMessageTable(), Message);
  LayoutParts();
}

void TSelectPanel::LayoutParts() {
  // Nothing is placed before the constructor ends, or while a layout or a caption refresh is
  // running. The counter is restored on every exit, also when a step throws.
  if (!FConstructed || FLayingOut > 0) return;
  ++FLayingOut;
  try {
    const TTextExtent hint = MeasureText(*Font(), FHintWord);
    // The switch is as wide as the hint plus 24 pixels, which leaves room for the check box
    // itself.
    FStyleSwitch->SetBounds(FStyleSwitch->Left(), FStyleSwitch->Top(), hint.Width + 24,
                            TextHeightOf(FHintWord) + 2);
    const int captionHeight = TextHeightOf(Caption());
    // The pages start below the caption, and in sp_UserChoice also below the switch.
    int pageTop = captionHeight + 3;
    if (FStyle == sp_UserChoice) {
      const int switchTop = captionHeight + 1;
      FStyleSwitch->SetBounds(16, switchTop, FStyleSwitch->Width(), FStyleSwitch->Height());
      pageTop = switchTop + TextHeightOf(FHintWord) + 2;
    }
    // Each page is 2 pixels in from the left, with 2 more pixels and the frame clear on the right
    // and at the bottom. For example, a panel 353 wide gives pages 347 wide.
    const int pageWidth = Width() - 2 - 2 - kFrame;
    const int pageHeight = Height() - pageTop - 2 - kFrame;
    FRangePage->SetBounds(2, pageTop, pageWidth, pageHeight);
    FListPage->SetBounds(2, pageTop, pageWidth, pageHeight);
    switch (FStyle) {
      case sp_Range:
        if (FUseVertical)
          LayoutRangeVertical();
        else
          LayoutRangeHorizontal();
        break;
      case sp_Discrete:
        LayoutList();
        break;
      case sp_UserChoice:
        // Both pages are laid out because the switch can show either of them without another
        // resize.
        LayoutRangeVertical();
        LayoutList();
        break;
    }
  } catch (...) {
    --FLayingOut;
    throw;
  }
  --FLayingOut;
}

void TSelectPanel::LayoutRangeVertical() {
  const int pageWidth = FRangePage->Width();
  // The leftover height is split into three equal gaps: above, between and below the edits. For
  // example, a page 60 high with two edits 24 high gives a gap of 4.
  const int gap = (FRangePage->Height() - FBeginEdit->Height() - FFinalEdit->Height()) / 3;
  const bool buttons = FCanOpenWin;
  FBeginLabel->SetBounds(2, gap, FBeginLabel->Width(), FBeginLabel->Height());
  const int editLeft = FBeginLabel->Left() + FBeginLabel->Width() + 2;
  const int editWidth =
      buttons ? pageWidth - editLeft - FBeginButton->Width() - 4 : pageWidth - editLeft - 2;
  FBeginEdit->SetBounds(editLeft, gap, editWidth, FBeginEdit->Height());
  FBeginButton->SetBounds(editLeft + editWidth + 1, gap, FBeginButton->Width(), FBeginButton->Height());
  // The begin label's top equals the gap, so the final row starts at twice the gap plus the edit
  // height; in the example above that is 32.
  const int endTop = gap + FBeginLabel->Top() + FBeginEdit->Height();
  FFinalLabel->SetBounds(FBeginLabel->Left(), endTop, FFinalLabel->Width(), FFinalLabel->Height());
  FFinalEdit->SetBounds(editLeft, endTop, editWidth, FFinalEdit->Height());
  FFinalButton->SetBounds(FBeginButton->Left(), endTop, FFinalButton->Width(), FFinalButton->Height());
}

void TSelectPanel::LayoutRangeHorizontal() {
  const int pageWidth = FRangePage->Width();
  const int pageHeight = FRangePage->Height();
  const bool buttons = FCanOpenWin;
  const int labelLeft = 2;
  // Both edits share what remains after the labels, the buttons and the spacing. For example, a
  // page 347 wide with labels 13 wide and buttons 23 wide gives (347-2-13-23-23-13-8)/2 = 132.
  const int editWidth =
      buttons ? (pageWidth - labelLeft - FBeginLabel->Width() - FBeginButton->Width() -
                 FFinalButton->Width() - FFinalLabel->Width() - 8) /
                    2
              : (pageWidth - labelLeft - FBeginLabel->Width() - FFinalLabel->Width() - 4) / 2;
  auto centred = [pageHeight](TControl* C) { return (pageHeight - C->Height()) / 2; };
  FBeginLabel->SetBounds(labelLeft, centred(FBeginLabel), FBeginLabel->Width(), FBeginLabel->Height());
  int x = FBeginLabel->Left() + FBeginLabel->Width() + 1;
  FBeginEdit->SetBounds(x, centred(FBeginEdit), editWidth, FBeginEdit->Height());
  x += editWidth;
  if (buttons) {
    FBeginButton->SetBounds(x + 2, centred(FBeginButton), FBeginButton->Width(), FBeginButton->Height());
    x = FBeginButton->Left() + FBeginButton->Width() + 2;
  } else {
    // Without buttons, 4 pixels separate the begin edit from the final label.
    x += 4;
  }
  FFinalLabel->SetBounds(x, centred(FFinalLabel), FFinalLabel->Width(), FFinalLabel->Height());
  x = FFinalLabel->Left() + FFinalLabel->Width() + 2;
  FFinalEdit->SetBounds(x, centred(FFinalEdit), editWidth, FFinalEdit->Height());
  FFinalButton->SetBounds(x + editWidth + 2, centred(FFinalButton), FFinalButton->Width(),
                          FFinalButton->Height());
}

void TSelectPanel::LayoutList() {
  const int pageWidth = FListPage->Width();
  const int listLeft = 0;
  // The list leaves a column for the buttons, 3 pixels wider than one button.
  const int listWidth = pageWidth - listLeft - FListButton->Width() - 3;
  FList->SetBounds(listLeft, 0, listWidth, FListPage->Height());
  int top = 0;
  // The visible buttons stack downwards from the top; a hidden lookup button leaves no gap.
  for (TGSpeedButton* b : {static_cast<TGSpeedButton*>(FListButton), FDeleteButton, FClearButton}) {
    if (!b->Visible()) continue;
    b->SetBounds(listLeft + listWidth + 2, top, b->Width(), b->Height());
    top += b->Height();
  }
}

// ===========================================================================
// Texts

void TSelectPanel::SetHintWord(const AnsiString& Value) {
  FHintWord = Value;
  // The switch caption and its measured width both follow the hint.
  FStyleSwitch->SetCaption(Value);
  LayoutParts();
}

TStrings* TSelectPanel::BeginWords() const { return FBeginWords.get(); }
void TSelectPanel::SetBeginWords(TStrings* Value) { SetWordsFrom(FBeginWords.get(), Value); }
TStrings* TSelectPanel::FinalWords() const { return FFinalWords.get(); }
void TSelectPanel::SetFinalWords(TStrings* Value) { SetWordsFrom(FFinalWords.get(), Value); }

void TSelectPanel::ApplyWords() {
  for (TStrings* words : {static_cast<TStrings*>(FBeginWords.get()), static_cast<TStrings*>(FFinalWords.get())})
    while (words->Count() > 2) words->Delete(words->Count() - 1);
  if (!FConstructed) return;
  // Entry 1 belongs to the vertical layout (sp_UserChoice, or a vertical
  // range), entry 0 to the horizontal one and the list styles.
  const bool vertical = FStyle == sp_UserChoice || (FStyle == sp_Range && FUseVertical);
  // An empty list gives no text, and a single entry serves both layouts.
  auto word = [vertical](TStrings* Words) {
    if (Words->Count() == 0) return AnsiString();
    if (Words->Count() == 1) return Words->Strings(0);
    return Words->Strings(vertical ? 1 : 0);
  };
  FBeginLabel->SetCaption(word(FBeginWords.get()));
  FFinalLabel->SetCaption(word(FFinalWords.get()));
  LayoutParts();
}

TStrings* TSelectPanel::ChildHints() const { return FChildHints.get(); }
void TSelectPanel::SetChildHints(TStrings* Value) { SetWordsFrom(FChildHints.get(), Value); }

void TSelectPanel::ApplyChildHints() {
  if (!FConstructed) return;
  TControl* parts[] = {FStyleSwitch, FBeginEdit, FBeginButton, FFinalEdit, FFinalButton,
                       FList,        FListButton, FDeleteButton, FClearButton};
  // Hints are assigned by position; a shorter list leaves the remaining parts' hints as they were,
  // and extra entries are ignored.
  for (int i = 0; i < 9 && i < FChildHints->Count(); ++i) parts[i]->SetHint(FChildHints->Strings(i));
}

void TSelectPanel::SetCanOpenWin(bool Value) {
  FCanOpenWin = Value;
  // Hidden buttons free their width: both range layouts and LayoutList size the edits and the list
  // without them.
  ApplyButtonsVisible();
  LayoutParts();
}

void TSelectPanel::ApplyButtonsVisible() {
  for (TF2Button* b : {FBeginButton, FFinalButton, FListButton}) b->SetVisible(FCanOpenWin);
}

void TSelectPanel::SetGlyphIndex(int Value) {
  FGlyphIndex = Value;
  // The library skips some numbers below its highest: those fall back too.
  const int glyph = Value >= 1 && Value <= BitmoraMaxBmpID() && BitmoraHasBmp(Value) ? Value : 0;
  for (TF2Button* b : {FBeginButton, FFinalButton, FListButton}) {
    b->SetGlyphIndex(glyph);
    b->SetNumGlyphs(1);
  }
}

void TSelectPanel::SetEditMask(const AnsiString& Value) {
  // The begin edit is emptied under the new mask so that its text then shows what an empty masked
  // edit holds. That text becomes FBlankMaskText, which ReadDateBound and OrderBounds treat as no
  // value. The person's text is put back afterwards.
  const AnsiString remembered = FBeginEdit->Text();
  // Change events stay off while the text is swapped; they are switched back on also when the mask
  // is refused.
  FBeginEdit->SetSuppressChange(true);
  try {
    FBeginEdit->SetText(AnsiString());
    FBeginEdit->SetEditMask(Value);
    FFinalEdit->SetEditMask(Value);
    FBlankMaskText = FBeginEdit->Text();
    FBeginEdit->SetText(remembered);
  } catch (...) {
    FBeginEdit->SetSuppressChange(false);
    throw;
  }
  FBeginEdit->SetSuppressChange(false);
  FEditMask = Value;
}

// ===========================================================================
// The list

TCheckDuplicate TSelectPanel::CheckDuplicate() const { return FList->CheckDuplicate(); }

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate Value) {
  FList->SetCheckDuplicate(Value);
  if (Value == cd_None) return;
  // Checking for duplicates turns sorting on; rows already in the list are only thinned out while
  // the list is the page on show.
  FList->SetSortByText(true);
  if (!IsRangeEntry()) FList->RemoveDuplicates();
}

bool TSelectPanel::SortListBox() const { return FList->SortByText(); }
void TSelectPanel::SetSortListBox(bool Value) { FList->SetSortByText(Value); }
TListColumns* TSelectPanel::Columns() const { return FList->Columns(); }
void TSelectPanel::SetColumns(TListColumns* Value) { FList->SetColumns(Value); }

TStrings* TSelectPanel::ColumnCaptions() const {
  // Refreshed on every read; FLayingOut keeps the refresh from rebuilding
  // the columns through the list's change notice.
  auto* self = const_cast<TSelectPanel*>(this);
  // The const read changes the cached list, so the counter is raised through a non-const pointer.
  ++self->FLayingOut;
  FColumnCaptions->BeginUpdate();
  FColumnCaptions->Clear();
  for (int i = 0; i < FList->Columns()->Count(); ++i)
    FColumnCaptions->Add(FList->Columns()->Items(i)->Caption());
  FColumnCaptions->EndUpdate();
  --self->FLayingOut;
  return FColumnCaptions.get();
}

void TSelectPanel::SetColumnCaptions(TStrings* Value) {
  std::vector<AnsiString> captions;
  // A null Value leaves the list with no columns at all; every new column sizes itself.
  if (Value)
    for (int i = 0; i < Value->Count(); ++i) captions.push_back(Value->Strings(i));
  FList->Columns()->Clear();
  for (const AnsiString& c : captions) {
    TListColumn* col = FList->Columns()->Add();
    col->SetCaption(c);
    col->SetAutoSize(true);
  }
}

bool TSelectPanel::ColumnsAutoSize() const { return FList->ColumnsAutoSize(); }
void TSelectPanel::SetColumnsAutoSize(bool Value) { FList->SetColumnsAutoSize(Value); }
bool TSelectPanel::ShowColumnHeader() const { return FList->ShowColumnHeaders(); }
void TSelectPanel::SetShowColumnHeader(bool Value) { FList->SetShowColumnHeaders(Value); }
bool TSelectPanel::HideSelection() const { return FList->HideSelection(); }
void TSelectPanel::SetHideSelection(bool Value) { FList->SetHideSelection(Value); }
TListItems* TSelectPanel::Items() const { return FList->Items(); }
void TSelectPanel::SetItems(TListItems* Value) { FList->SetItems(Value); }

void TSelectPanel::DeleteSelectedRows() {
  bool accept = true;
  // OnDeleteClick may refuse by clearing accept; at design time nothing is asked.
  if (!Designing()) OnDeleteClick(this, accept);
  if (!accept) return;
  // Deleting from the end keeps the indexes of the rows still to be checked valid.
  for (int i = FList->Items()->Count() - 1; i >= 0; --i)
    if (FList->Items()->Item(i)->Selected()) FList->Items()->Delete(i);
}

void TSelectPanel::ClearRows() {
  FList->Clear();
  // The list takes the focus only when it can, for example when it is visible and enabled.
  if (FList->CanFocus()) FList->SetFocus();
  if (!Designing()) OnClearClick(this);
}

void TSelectPanel::DeleteButtonClick(TObject*) { DeleteSelectedRows(); }
void TSelectPanel::ClearButtonClick(TObject*) { ClearRows(); }

void TSelectPanel::LookupButtonClick(TObject* Sender) {
  if (Sender == FBeginButton)
    OpenLookup(FBeginEdit);
  else if (Sender == FFinalButton)
    OpenLookup(FFinalEdit);
  else
    OpenLookup(FList);
}

void TSelectPanel::OpenLookup(TWinControl* Target) {
  if (Designing() || !Target) return;
  if (Target->CanFocus()) {
    Target->SetFocus();
    // A field that kept the focus (its check on leaving failed) stops the
    // lookup: the person first has to put that field right.
    TCustomForm* form = GetParentForm(Target);
    // An OnExit check that refuses the move keeps the focus on the old control, so ActiveControl
    // differs from Target.
    if (form && form->ActiveControl() != Target) return;
  }
  // An owner that is a windowed control receives the request with the target control as its
  // parameter, before OnOpenWinClick runs.
  if (auto* window = ObjectAs<TWinControl>(Owner()))
    SendMessage(window->Handle(), WM_LOOKUPREQUEST, 0, ObjectToLParam(static_cast<TControl*>(Target)));
  OnOpenWinClick(this, Target);
}

// ===========================================================================
// Ordering the bounds

TDateTime TSelectPanel::ReadDateBound(const AnsiString& Text) const {
  AnsiString t = Trim(Text);
  // Returns 0 for every bound it cannot read, so an unreadable date orders as the earliest one.
  if (t.empty() || t == Trim(FBlankMaskText)) return TDateTime(0);
  if (FDateType == dt_NoneCare || FDateSign.empty()) return TDateTime(0);
  int signs = 0;
  // The signs are counted without overlap: the search goes on after the whole sign.
  for (std::size_t at = t.find(FDateSign); at != AnsiString::npos; at = t.find(FDateSign, at + FDateSign.size()))
    ++signs;
  // A date with one sign lacks its day; day 01 is inserted where the date type expects it. For
  // example, with "/" as the sign: "2024/03" becomes "2024/03/01", MMDDYYYY "03/2024" becomes
  // "03/01/2024", and DDMMYYYY "03/2024" becomes "01/03/2024".
  if (signs == 1) {
    if (FDateType == dt_MMDDYYYY)
      t = Copy(t, 1, 2) + FDateSign + "01" + Copy(t, 3, static_cast<int>(t.size()));
    else if (FDateType == dt_DDMMYYYY)
      t = "01" + FDateSign + t;
    else
      t = t + FDateSign + "01";
  } else if (signs != 2) {
    return TDateTime(0);
  }
  std::vector<int> n;
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t at = i < 2 ? t.find(FDateSign, from) : AnsiString::npos;
    AnsiString part = Trim(t.substr(from, at == AnsiString::npos ? AnsiString::npos : at - from));
    // More than nine digits would not fit StrToInt, so such a part makes the date unreadable.
    if (!AllDigits(part) || part.size() > 9) return TDateTime(0);
    n.push_back(StrToInt(part));
    if (at != AnsiString::npos) from = at + FDateSign.size();
  }
  int y = 0, m = 0, d = 0;
  switch (FDateType) {
    case dt_YYYYMMDD: y = n[0]; m = n[1]; d = n[2]; break;
    case dt_MMDDYYYY: m = n[0]; d = n[1]; y = n[2]; break;
    case dt_DDMMYYYY: d = n[0]; m = n[1]; y = n[2]; break;
    case dt_YYMMDD:
    // Both short year types add 1911 to the year: "113/03/05" reads as 5 March 2024.
    case dt_YYYMMDD: y = n[0] + 1911; m = n[1]; d = n[2]; break;
    default: return TDateTime(0);
  }
  TDateTime date;
  // Impossible dates such as month 13 or 31 February read as 0 as well.
  return TryEncodeDate(y, m, d, date) ? date : TDateTime(0);
}

bool TSelectPanel::OrderBounds() {
  // The exchange moves the edits' own texts; the comparison sees them trimmed.
  const AnsiString rawBegin = FBeginEdit->Text();
  const AnsiString rawEnd = FFinalEdit->Text();
  AnsiString b = rawBegin;
  AnsiString e = rawEnd;
  // A mask that begins with '!' keeps the texts untrimmed for the comparison.
  if (FEditMask.empty() || FEditMask[0] != '!') {
    b = Trim(b);
    e = Trim(e);
    // A masked edit keeps its characters in their mask positions: written
    // back, "2024/03/  " trimmed would shift into the wrong places.
    if (!FBeginEdit->IsMasked() && b != rawBegin) FBeginEdit->SetText(b);
    if (!FFinalEdit->IsMasked() && e != rawEnd) FFinalEdit->SetText(e);
  }
  // With an empty bound there is nothing to order, and nothing is swapped.
  if (b.empty() || e.empty()) return false;

  const AnsiString blank = Trim(FBlankMaskText);
  const AnsiString discard = Trim(FDiscard);
  auto isBlank = [&](const AnsiString& S) { return S == FBlankMaskText || Trim(S) == blank; };
  auto isDiscard = [&](const AnsiString& S) { return FUseDiscard && Trim(S) == discard; };
  bool exchange = false;
  switch (FValueType) {
    case vt_Number:
      // Texts that are not whole numbers read as 0. For example, begin "abc" and end "-5" are
      // swapped, because -5 is less than 0.
      exchange = StrToInt64Def(Trim(e), 0) < StrToInt64Def(Trim(b), 0);
      break;
    case vt_Date:
      // With AutoChangeDateSite off, dates are never reordered. A blank mask text or the discard
      // word in either bound also leaves both bounds as they are.
      if (!FAutoChangeDateSite || isBlank(b) || isBlank(e) || isDiscard(b) || isDiscard(e)) break;
      if (FDateType == dt_NoneCare)
        exchange = CompareStr(b, e) > 0;
      else
        exchange = ReadDateBound(b).Value > ReadDateBound(e).Value;
      break;
    case vt_Float:
      b = NormaliseFloatText(b);
      e = NormaliseFloatText(e);
      // Float bounds are written back normalised even when they are not swapped.
      FBeginEdit->SetText(b);
      FFinalEdit->SetText(e);
      exchange = StrToFloatOr(e, 0) < StrToFloatOr(b, 0);
      break;
    case vt_OtherMask:
      break;
    case vt_String:
    case vt_Time:
      if (isBlank(b) || isBlank(e) || isDiscard(b) || isDiscard(e)) break;
      exchange = CompareStr(b, e) > 0;
      break;
  }
  // The swap moves the edits' current texts, which at this point are the trimmed or normalised
  // ones.
  if (exchange) {
    const AnsiString begin = FBeginEdit->Text();
    FBeginEdit->SetText(FFinalEdit->Text());
    FFinalEdit->SetText(begin);
  }
  return exchange;
}

void TSelectPanel::DoExit() {
  if (Designing()) return;
  // The bounds are ordered before the group box's exit handling, so OnExit already sees them in
  // order.
  OrderBounds();
  TGroupBox::DoExit();
}

// ===========================================================================
// Focus and enabled state

void TSelectPanel::SetFocus() {
  // The focus goes to the entry part of the page on show, never to the group box itself.
  if (IsRangeEntry())
    FBeginEdit->SetFocus();
  else
    FList->SetFocus();
}

namespace {
void EnableTree(TWinControl* Parent, bool Value) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    c->SetEnabled(Value);
    // Windowed children are walked recursively, so the controls on the pages follow as well.
    if (auto* w = ObjectAs<TWinControl>(c)) EnableTree(w, Value);
  }
}
}  // namespace

void TSelectPanel::SetEnabled(bool Value) {
  TGroupBox::SetEnabled(Value);
  EnableTree(this, Value);
}

// ===========================================================================
// Saved value and condition value

AnsiString TSelectPanel::RowsText() const {
  AnsiString s;
  for (int i = 0; i < FList->Items()->Count(); ++i) {
    TListItem* item = FList->Items()->Item(i);
    s += item->Caption();
    // Each row is its caption followed by its sub-item texts, each after the column separator, and
    // the row is closed by the row-end character.
    for (int k = 0; k < item->SubItems()->Count(); ++k) s += SaveColumnSep + item->SubItems()->Strings(k);
    s += SaveRowEnd;
  }
  return s;
}

void TSelectPanel::LoadRows(const AnsiString& Rows) {
  // Every row is closed by the character 4: text after the last one is a row
  // cut short, and the whole value is refused before the list is touched.
  if (!Rows.empty() && Rows.back() != SaveRowEnd) ParseError();
  // SplitAll always gives at least one field, so the text after the last row end can be dropped.
  // An empty Rows gives no rows and only clears the list.
  std::vector<AnsiString> rows = SplitAll(Rows, SaveRowEnd);
  rows.pop_back();  // the empty text after the last closing character
  FList->Clear();
  for (const AnsiString& row : rows) {
    // Empty rows between two closing characters are skipped, not added as blank rows.
    if (row.empty()) continue;
    if (!FList->AddRow(SplitAll(row, SaveColumnSep))) ParseError();
  }
}

AnsiString TSelectPanel::SaveValue() const {
  // The style name comes first; then sp_Range gives begin and end, sp_Discrete gives the rows as
  // one field, and sp_UserChoice adds "True" with both bounds or "False" with the rows.
  AnsiString s = kStyleNames[FStyle];
  s += SaveFieldSep;
  if (FStyle == sp_Range) return s + FBeginEdit->Text() + SaveFieldSep + FFinalEdit->Text();
  if (FStyle == sp_Discrete) return s + RowsText();
  if (FStyleSwitch->Checked()) return s + "True" + SaveFieldSep + FBeginEdit->Text() + SaveFieldSep + FFinalEdit->Text();
  return s + "False" + SaveFieldSep + RowsText();
}

void TSelectPanel::LoadValue(const AnsiString& Value) {
  std::vector<AnsiString> parts = SplitAll(Value, SaveFieldSep);
  auto part = [&parts](std::size_t I) { return I < parts.size() ? parts[I] : AnsiString(); };
  // SplitAll never returns an empty vector, so element 0 always exists. A style name the panel
  // does not know leaves the panel unchanged.
  const AnsiString& style = parts[0];
  if (style == "sp_Range") {
    FBeginEdit->SetText(part(1));
    FFinalEdit->SetText(part(2));
  } else if (style == "sp_Discrete") {
    // The rows are one field: a value without it, or with more fields, was
    // not written by a panel.
    if (parts.size() != 2) ParseError();
    LoadRows(parts[1]);
  } else if (style == "sp_UserChoice") {
    // Any word other than "True" selects the list. SetUserChoice changes the switch only in
    // sp_UserChoice or while loading.
    const bool range = part(1) == "True";
    SetUserChoice(range);
    if (range) {
      FBeginEdit->SetText(part(2));
      FFinalEdit->SetText(part(3));
    } else {
      if (parts.size() > 3) ParseError();
      LoadRows(part(2));
    }
  }
}

Variant TSelectPanel::ConditionValue() const {
  // The range shape [#4, begin, end] that AddCondition reads, with the edits' texts untrimmed.
  if (IsRangeEntry())
    return VarArrayOf({Variant(AnsiString(1, '\x04')), Variant(FBeginEdit->Text()), Variant(FFinalEdit->Text())});
  const int n = FList->Items()->Count();
  // Bounds 0..n give n + 1 elements: the list mark and then one element per row. An empty list
  // holds only the mark, and AddCondition then makes no condition.
  Variant list = VarArrayCreate({0, n}, varVariant);
  list.PutElement({0}, Variant(AnsiString(1, '\x05')));
  for (int i = 0; i < n; ++i) {
    TListItem* item = FList->Items()->Item(i);
    const int subs = item->SubItems()->Count();
    // Each row is an array whose element 0 is the caption; ListCondition quotes only that element.
    Variant row = VarArrayCreate({0, subs}, varVariant);
    row.PutElement({0}, Variant(item->Caption()));
    for (int k = 0; k < subs; ++k) row.PutElement({k + 1}, Variant(item->SubItems()->Strings(k)));
    list.PutElement({i + 1}, row);
  }
  return list;
}

// ===========================================================================
// Events of the parts

void TSelectPanel::PartClick(TObject* Sender) {
  if (Designing()) return;
  // Edits and the list report themselves as the sender; labels, pages and the switch report the
  // panel.
  const bool own = Sender == FBeginEdit || Sender == FFinalEdit || Sender == FList;
  OnClick(own ? Sender : this);
}

void TSelectPanel::PartDblClick(TObject* Sender) {
  if (Designing()) return;
  const bool own = Sender == FBeginEdit || Sender == FFinalEdit || Sender == FList;
  OnDblClick(own ? Sender : this);
}

void TSelectPanel::PartKeyDown(TObject* Sender, unsigned short& Key, TShiftState Shift) {
  if (!Designing()) OnKeyDown(Sender, Key, Shift);
}

void TSelectPanel::PartKeyUp(TObject* Sender, unsigned short& Key, TShiftState Shift) {
  if (!Designing()) OnKeyUp(Sender, Key, Shift);
}

void TSelectPanel::PartKeyPress(TObject* Sender, char& Key) {
  if (!Designing()) OnKeyPress(Sender, Key);
}

void TSelectPanel::ListSelectItem(TObject* Sender, TListItem* Item, bool Selected) {
  // Select notices that come while the list is sorting, or without an item, are not passed on.
  if (Designing() || FList->Sorting() || !Item) return;
  OnItemSelect(Sender, Item, Item->Index(), Selected);
}

void TSelectPanel::ListItemChange(TObject* Sender, TListItem* Item, TItemChangeKind Change) {
  if (!Designing()) OnItemChange(Sender, Item, Change);
}

void TSelectPanel::ListItemChanging(TObject* Sender, TListItem* Item, TItemChangeKind Change,
                                    bool& Allow) {
  if (!Designing()) OnItemChanging(Sender, Item, Change, Allow);
}
