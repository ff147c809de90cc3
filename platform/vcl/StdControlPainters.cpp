// How the standard and common controls look in a window picture, built from
// the classic-look building blocks of WindowPicture.h. Registered when this
// file is linked (and again, harmlessly, by RegisterStdControlPainters).

#include <algorithm>

#include "platform/vcl/BitCheckBox.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Tabs.h"
#include "platform/vcl/StdControlPainters.h"
#include "platform/vcl/WindowPicture.h"

namespace {

// Measured on "Wg" so the height includes both ascender and descender. It is at least 1, so loops
// stepping by it always advance.
int LineHeight(TCanvas& Canvas, const TControl& Control) {
  Canvas.SetFont(Control.Font());
  return std::max(Canvas.TextHeight("Wg"), 1);
}

void PaintLabel(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& l = static_cast<TCustomLabel&>(C);
  // tlTop adds no flag because top placement is DrawText's default.
  unsigned flags = l.Alignment() == taCenter ? DT_CENTER : l.Alignment() == taRightJustify ? DT_RIGHT : DT_LEFT;
  if (l.Layout() == tlCenter) flags |= DT_VCENTER;
  if (l.Layout() == tlBottom) flags |= DT_BOTTOM;
  flags |= l.WordWrap() ? DT_WORDBREAK : DT_SINGLELINE;
  // A transparent label leaves whatever is beneath it and draws only its text.
  if (!l.Transparent()) {
    Canvas.Brush()->SetColor(l.Color());
    Canvas.FillRect(R);
  }
  DrawControlText(Canvas, l, R, l.DisplayText(), flags);
}

void PaintEdit(TControl& C, TCanvas& Canvas, const TRect& R) {
  DrawEditField(Canvas, C, R, static_cast<TCustomEdit&>(C).DisplayText());
}

void PaintMemo(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& m = static_cast<TCustomMemo&>(C);
  // The field is drawn empty, then each line goes in its own row 3 pixels inside. Drawing stops
  // before a row would begin within 2 pixels of the bottom.
  DrawEditField(Canvas, C, R, AnsiString());
  int h = LineHeight(Canvas, C);
  TRect line{R.Left + 3, R.Top + 3, R.Right - 3, R.Top + 3 + h};
  for (int i = 0; i < m.Lines()->Count() && line.Top < R.Bottom - 2; ++i) {
    DrawControlText(Canvas, C, line, m.Lines()->Strings(i), DT_LEFT | DT_SINGLELINE);
    line.Top += h;
    line.Bottom += h;
  }
}

void PaintButton(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& b = static_cast<TButton&>(C);
  // The button is drawn unpressed, marked as default only when it is the active default.
  DrawPushButton(Canvas, C, R, b.Caption(), false, b.IsActiveDefault());
}

void PaintSpeedButton(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& b = static_cast<TSpeedButton&>(C);
  // A flat speed button that is up shows only its caption; when down it gets the pressed frame
  // like any other.
  if (b.Flat() && !b.Down()) {
    DrawControlText(Canvas, C, R, b.Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  DrawPushButton(Canvas, C, R, b.Caption(), b.Down(), false);
}

void PaintCheckBox(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& b = static_cast<TCustomCheckBox&>(C);
  // The check state enum passes through as an int, and false selects the check box shape rather
  // than the radio shape used by PaintRadioButton.
  DrawCheckControl(Canvas, C, R, b.Caption(), static_cast<int>(b.State()), false);
}

void PaintBitCheckBox(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& b = static_cast<TBitCheckBox&>(C);
  const TBitmap* g = b.CurrentGlyph();
  // Without a glyph for the current state it looks like an ordinary check box.
  if (!g) {
    PaintCheckBox(C, Canvas, R);
    return;
  }
  // The glyph is centred vertically at the left, and the caption starts 4 pixels after it.
  int y = R.Top + (R.Height() - g->Height()) / 2;
  Canvas.Draw(R.Left, y, *g);
  TRect text{R.Left + g->Width() + 4, R.Top, R.Right, R.Bottom};
  DrawControlText(Canvas, C, text, b.Caption(), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void PaintRadioButton(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& b = static_cast<TRadioButton&>(C);
  DrawCheckControl(Canvas, C, R, b.Caption(), b.Checked() ? 1 : 0, true);
}

void PaintGroupBox(TControl& C, TCanvas& Canvas, const TRect& R) { DrawGroupFrame(Canvas, C, R, C.Caption()); }

void PaintRadioGroup(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& g = static_cast<TCustomRadioGroup&>(C);
  DrawGroupFrame(Canvas, C, R, C.Caption());
  int n = g.Items()->Count();
  if (n == 0) return;
  // Columns is clamped to 1..n. With 5 items in 2 columns there are 3 rows, and items fill column
  // by column: item 3 lands in column 1, row 0.
  int cols = std::max(1, std::min(g.Columns(), n));
  int rows = (n + cols - 1) / cols;
  int h = LineHeight(Canvas, C);
  // The items start below the caption line, with an 8-pixel margin on each side.
  TRect inner{R.Left + 8, R.Top + h + 2, R.Right - 8, R.Bottom - 4};
  int cw = inner.Width() / cols;
  // A row is at least one text line plus 2 pixels tall, even if the box is too short to hold every
  // row.
  int rh = std::max(inner.Height() / rows, h + 2);
  for (int i = 0; i < n; ++i) {
    int col = i / rows, row = i % rows;
    TRect cell{inner.Left + col * cw, inner.Top + row * rh, inner.Left + (col + 1) * cw, inner.Top + (row + 1) * rh};
    DrawCheckControl(Canvas, C, cell, g.Items()->Strings(i), i == g.ItemIndex() ? 1 : 0, true);
  }
}

// Lends the picture's canvas to a control for the handlers it calls while
// it is painted.
template <class C>
class TCanvasLoan {
 public:
  // The control's own canvas is saved and the picture's canvas installed; the destructor restores
  // it on every exit, including when a handler throws.
  TCanvasLoan(C& Control, TCanvas& Canvas) : FControl(Control), FSaved(Control.Canvas()) { Control.SetCanvas(&Canvas); }
  ~TCanvasLoan() { FControl.SetCanvas(FSaved); }
  TCanvasLoan(const TCanvasLoan&) = delete;
  TCanvasLoan& operator=(const TCanvasLoan&) = delete;

 private:
  C& FControl;
  TCanvas* FSaved;
};

// One item of an owner-drawn list or combo box: the canvas prepared with the
// item's colours and the control's font, then OnDrawItem; without a handler
// the item's text, as the system draws it.
template <class L>
void DrawOwnerItem(L& List, TCanvas& Canvas, int Index, const TRect& Cell, TOwnerDrawState State) {
  // The colours are set before the handler runs, so a handler that just fills and writes gets the
  // system's selected or normal look.
  const bool selected = State.Contains(odSelected);
  Canvas.SetFont(List.Font());
  Canvas.Font()->SetColor(selected ? clHighlightText : List.Font()->Color());
  Canvas.Brush()->SetStyle(bsSolid);
  Canvas.Brush()->SetColor(selected ? clHighlight : List.Color());
  if (List.OnDrawItem.Assigned()) {
    // An assigned handler draws the whole item itself, including the background.
    List.OnDrawItem(&List, Index, Cell, State);
    return;
  }
  Canvas.FillRect(Cell);
  // A clear brush keeps the text from repainting the background just filled.
  Canvas.Brush()->SetStyle(bsClear);
  TRect text{Cell.Left + 2, Cell.Top, Cell.Right, Cell.Bottom};
  Canvas.DrawText(List.Items()->Strings(Index), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintComboBox(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& cb = static_cast<TCustomComboBox&>(C);
  if (!cb.OwnerDraw()) {
    DrawComboField(Canvas, C, R, C.Text());
    return;
  }
  // The selected item is drawn in the field, left of the button, as
  // DrawComboField lays the field out.
  DrawComboField(Canvas, C, R, AnsiString());
  // With no item selected, or an index past the list, the field stays empty.
  if (cb.ItemIndex() < 0 || cb.ItemIndex() >= cb.Items()->Count()) return;
  // The button is 16 pixels wide, or less on a narrow box: a box 12 wide gives an 8-pixel button,
  // a field of −2 width, and nothing drawn.
  const int button = std::min(16, std::max(0, R.Width() - 4));
  TRect field{R.Left + 3, R.Top + 3, R.Right - 3 - button, R.Bottom - 3};
  if (field.Width() <= 0 || field.Height() <= 0) return;
  // odComboBoxEdit marks the edit part; a focused combo shows its item as selected, as the system
  // does.
  TOwnerDrawState state{odComboBoxEdit};
  if (cb.Focused()) {
    state.Include(odSelected);
    state.Include(odFocused);
  }
  if (!cb.Enabled()) state.Include(odDisabled);
  TCanvasLoan<TCustomComboBox> loan(cb, Canvas);
  DrawOwnerItem(cb, Canvas, cb.ItemIndex(), field, state);
}

// An owner-drawn list box: each visible item in its own height.
void PaintOwnerDrawListBox(TCustomListBox& l, TCanvas& Canvas, const TRect& R) {
  TRect inner = DrawEdge(Canvas, R, ekSunken);
  Canvas.Brush()->SetStyle(bsSolid);
  Canvas.Brush()->SetColor(l.Color());
  Canvas.FillRect(inner);
  TCanvasLoan<TCustomListBox> loan(l, Canvas);
  int top = inner.Top;
  // Drawing starts at TopIndex and stops once the next item would begin below the frame.
  for (int i = std::max(0, l.TopIndex()); i < l.Items()->Count() && top < inner.Bottom; ++i) {
    int height = l.ItemHeight();
    // For variable-height lists, each item's height comes from OnMeasureItem, starting from
    // ItemHeight.
    if (l.Style() == lbOwnerDrawVariable) l.OnMeasureItem(&l, i, height);
    // An item with no height is skipped and takes no space.
    if (height <= 0) continue;
    TOwnerDrawState state;
    if (l.Selected(i)) state.Include(odSelected);
    if (i == l.ItemIndex() && l.Focused()) state.Include(odFocused);
    if (!l.Enabled()) state.Include(odDisabled);
    // The last visible item is clipped at the frame's bottom.
    DrawOwnerItem(l, Canvas, i, {inner.Left, top, inner.Right, std::min(top + height, inner.Bottom)}, state);
    top += height;
  }
}

void PaintListBox(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& l = static_cast<TCustomListBox&>(C);
  if (l.OwnerDraw()) {
    PaintOwnerDrawListBox(l, Canvas, R);
    return;
  }
  // A plain list box is drawn as a one-column list view with its selection.
  TListViewPicture p;
  for (int i = 0; i < l.Items()->Count(); ++i) {
    p.Rows.push_back({l.Items()->Strings(i)});
    p.Selected.push_back(l.Selected(i));
  }
  DrawListView(Canvas, C, R, p);
}

void PaintListView(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& lv = static_cast<TCustomListView&>(C);
  TListViewPicture p;
  bool report = lv.ViewStyle() == vsReport;
  // A hidden header hides only the header: the rows keep their columns.
  p.ShowHeader = lv.ShowColumnHeaders();
  // Column captions and widths, and sub-item texts below, are gathered only for the report view.
  if (report)
    for (int i = 0; i < lv.Columns()->Count(); ++i) {
      p.Columns.push_back(lv.Columns()->Items(i)->Caption());
      p.ColumnWidths.push_back(lv.Columns()->Items(i)->Width());
    }
  for (int i = 0; i < lv.Items()->Count(); ++i) {
    TListItem* it = lv.Items()->Item(i);
    // The item being edited shows the edit text instead of its caption.
    std::vector<AnsiString> row{lv.IsEditing() && lv.EditingItem() == it ? lv.EditText() : it->Caption()};
    if (report)
      for (int k = 0; k < it->SubItems()->Count(); ++k) row.push_back(it->SubItems()->Strings(k));
    p.Rows.push_back(row);
    p.Selected.push_back(it->Selected());
  }
  if (!lv.OnCustomDrawItem.Assigned()) {
    DrawListView(Canvas, C, R, p);
    return;
  }
  // Each item's handler sees the canvas as the item would be drawn with, and
  // the colours it leaves there are the item's.
  TCanvasLoan<TCustomListView> loan(lv, Canvas);
  // Before each row the font and brush are reset to the control's, so one item's colours never
  // carry into the next. Only colours the handler changed become the row's overrides.
  p.BeforeRow = [&](size_t Row, const TRect&, TListRowStyle& Style) {
    TListItem* item = lv.Items()->Item(static_cast<int>(Row));
    TCustomDrawState state;
    if (item->Selected()) state.Include(cdsSelected);
    if (item->Focused()) state.Include(cdsFocused);
    if (item->Checked()) state.Include(cdsChecked);
    if (!lv.Enabled()) state.Include(cdsDisabled);
    Canvas.SetFont(lv.Font());
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(lv.Color());
    bool defaultDraw = true;
    lv.OnCustomDrawItem(&lv, item, state, defaultDraw);
    Style.DefaultDraw = defaultDraw;
    // For example, a handler that sets the font to red on a list whose font is black gives that
    // row red text; leaving it black keeps the default.
    if (Canvas.Font()->Color() != lv.Font()->Color()) Style.Text = Canvas.Font()->Color();
    if (Canvas.Brush()->Color() != lv.Color()) Style.Back = Canvas.Brush()->Color();
  };
  DrawListView(Canvas, C, R, p);
}

void PaintTreeView(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& tv = static_cast<TCustomTreeView&>(C);
  DrawEditField(Canvas, C, R, AnsiString());
  // Each node row is one text line plus 2 pixels.
  int h = LineHeight(Canvas, C) + 2;
  int y = R.Top + 3;
  // GetNext walks every node in order; nodes that are not visible are skipped and take no row.
  for (TTreeNode* n = tv.Items()->GetFirstNode(); n && y < R.Bottom - 2; n = n->GetNext()) {
    if (!n->IsVisible()) continue;
    // Each tree level indents by 16 pixels.
    int x = R.Left + 4 + n->Level() * 16;
    TRect line{x, y, R.Right - 3, y + h};
    if (n->HasChildren()) {
      // The classic plus / minus box.
      TRect box{x, y + h / 2 - 4, x + 9, y + h / 2 + 5};
      Canvas.Pen()->SetColor(clBtnShadow);
      Canvas.Brush()->SetColor(clWindow);
      Canvas.Rectangle(box);
      Canvas.Pen()->SetColor(clWindowText);
      Canvas.MoveTo(box.Left + 2, box.Top + 4);
      Canvas.LineTo(box.Right - 2, box.Top + 4);
      if (!n->Expanded()) {
        Canvas.MoveTo(box.Left + 4, box.Top + 2);
        Canvas.LineTo(box.Left + 4, box.Bottom - 2);
      }
    }
    // The text sits 12 pixels past the box position whether or not the node has a box, so siblings
    // line up.
    line.Left += 12;
    if (n->Selected()) {
      Canvas.Brush()->SetColor(clHighlight);
      TRect sel = line;
      Canvas.SetFont(C.Font());
      // The highlight spans the text plus 4 pixels, clipped 3 pixels inside the right edge.
      sel.Right = std::min(sel.Left + Canvas.TextWidth(n->Text()) + 4, R.Right - 3);
      Canvas.FillRect(sel);
    }
    DrawControlText(Canvas, C, TRect{line.Left + 2, line.Top, line.Right, line.Bottom}, n->Text(),
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    y += h;
  }
}

void PaintPageControl(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& pc = static_cast<TPageControl&>(C);
  std::vector<AnsiString> tabs;
  // Hidden pages get no tab, and TabIndex is passed as the page control reports it.
  for (int i = 0; i < pc.PageCount(); ++i)
    if (pc.Pages(i)->TabVisible()) tabs.push_back(pc.Pages(i)->Caption());
  DrawTabs(Canvas, C, R, tabs, pc.TabIndex());
}

void PaintTabSheet(TControl&, TCanvas&, const TRect&) {
  // The page control drew the page; the sheet only holds the controls.
}

void PaintTabControl(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& tc = static_cast<TTabControl&>(C);
  std::vector<AnsiString> tabs;
  for (int i = 0; i < tc.Tabs()->Count(); ++i) tabs.push_back(tc.Tabs()->Strings(i));
  DrawTabs(Canvas, C, R, tabs, tc.TabIndex());
}

void PaintTabSet(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& ts = static_cast<TTabSet&>(C);
  std::vector<AnsiString> tabs;
  for (int i = 0; i < ts.Tabs()->Count(); ++i) tabs.push_back(ts.Tabs()->Strings(i));
  DrawTabs(Canvas, C, R, tabs, ts.TabIndex());
}

void PaintStatusBar(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& sb = static_cast<TStatusBar&>(C);
  Canvas.Brush()->SetColor(C.Color());
  Canvas.FillRect(R);
  // Simple mode, or a bar with no panels, shows SimpleText in one sunken strip.
  if (sb.SimplePanel() || sb.Panels()->Count() == 0) {
    TRect inner = DrawEdge(Canvas, TRect{R.Left, R.Top + 2, R.Right, R.Bottom}, ekSunkenInner);
    DrawControlText(Canvas, C, TRect{inner.Left + 2, inner.Top, inner.Right, inner.Bottom}, sb.SimpleText(),
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  int x = R.Left;
  for (int i = 0; i < sb.Panels()->Count(); ++i) {
    TStatusPanel* p = sb.Panels()->Items(i);
    // The last panel takes all the remaining width, and the others are clipped to the bar: widths
    // 100 and 50 on a 120-pixel bar give 0..100 and 100..120.
    int right = i + 1 == sb.Panels()->Count() ? R.Right : std::min(x + p->Width(), R.Right);
    TRect cell{x, R.Top + 2, right - 2, R.Bottom};
    TRect inner = p->Bevel() == pbNone ? cell
                  : DrawEdge(Canvas, cell, p->Bevel() == pbRaised ? ekRaisedInner : ekSunkenInner);
    unsigned align = p->Alignment() == taCenter ? DT_CENTER : p->Alignment() == taRightJustify ? DT_RIGHT : DT_LEFT;
    DrawControlText(Canvas, C, TRect{inner.Left + 2, inner.Top, inner.Right - 2, inner.Bottom}, p->Text(),
                    align | DT_VCENTER | DT_SINGLELINE);
    x = right;
    // Panels that would start past the right edge are not drawn.
    if (x >= R.Right) break;
  }
}

void PaintPanel(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& p = static_cast<TCustomPanel&>(C);
  Canvas.Brush()->SetColor(C.Color());
  Canvas.FillRect(R);
  TRect inner = R;
  // The outer bevel is drawn first and the inner one inside it, each shrinking the area the
  // caption is centred in.
  if (p.BevelOuter() == bvRaised || p.BevelOuter() == bvLowered)
    inner = DrawEdge(Canvas, inner, p.BevelOuter() == bvRaised ? ekRaisedInner : ekSunkenInner);
  if (p.BevelInner() == bvRaised || p.BevelInner() == bvLowered)
    inner = DrawEdge(Canvas, inner, p.BevelInner() == bvRaised ? ekRaisedInner : ekSunkenInner);
  unsigned align = p.Alignment() == taCenter ? DT_CENTER : p.Alignment() == taRightJustify ? DT_RIGHT : DT_LEFT;
  DrawControlText(Canvas, C, inner, C.Caption(), align | DT_VCENTER | DT_SINGLELINE);
}

void PaintGrid(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& g = static_cast<TCustomGrid&>(C);
  // ObjectAs gives null for a grid that is not a string grid; such grids get their cell lines but
  // no text.
  auto* sg = ObjectAs<TStringGrid>(&C);
  DrawEditField(Canvas, C, R, AnsiString());
  int y = R.Top + 2;
  for (int row = 0; row < g.RowCount() && y < R.Bottom - 2; ++row) {
    // Fixed rows are always drawn; scrolling rows above TopRow are skipped. Columns before LeftCol
    // are handled the same way below.
    if (row >= g.FixedRows() && row < g.TopRow()) continue;
    int h = g.RowHeights(row);
    int x = R.Left + 2;
    for (int col = 0; col < g.ColCount() && x < R.Right - 2; ++col) {
      if (col >= g.FixedCols() && col < g.LeftCol()) continue;
      int w = g.ColWidths(col);
      TRect cell{x, y, std::min(x + w, R.Right - 2), std::min(y + h, R.Bottom - 2)};
      bool fixed = row < g.FixedRows() || col < g.FixedCols();
      if (fixed) {
        Canvas.Brush()->SetColor(clBtnFace);
        Canvas.FillRect(cell);
        DrawEdge(Canvas, cell, ekRaisedInner);
      } else {
        Canvas.Pen()->SetColor(clBtnFace);
        Canvas.MoveTo(cell.Left, cell.Bottom - 1);
        Canvas.LineTo(cell.Right, cell.Bottom - 1);
        Canvas.MoveTo(cell.Right - 1, cell.Top);
        Canvas.LineTo(cell.Right - 1, cell.Bottom);
        // Only the current cell is highlighted, not a whole selection.
        if (row == g.Row() && col == g.Col()) {
          Canvas.Brush()->SetColor(clHighlight);
          Canvas.FillRect(TRect{cell.Left, cell.Top, cell.Right - 1, cell.Bottom - 1});
        }
      }
      if (sg) {
        // While the in-place editor is open, the current cell shows the editor's text.
        AnsiString text = (g.EditorMode() && row == g.Row() && col == g.Col()) ? g.InplaceText() : sg->Cells(col, row);
        DrawControlText(Canvas, C, TRect{cell.Left + 2, cell.Top, cell.Right - 2, cell.Bottom}, text,
                        DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      }
      x += w;
    }
    y += h;
  }
}

void PaintSpinEdit(TControl& C, TCanvas& Canvas, const TRect& R) {
  // The rightmost 16 pixels hold the up and down buttons, each half the height.
  TRect field{R.Left, R.Top, R.Right - 16, R.Bottom};
  DrawEditField(Canvas, C, field, C.Text());
  int mid = R.Top + R.Height() / 2;
  DrawPushButton(Canvas, C, TRect{R.Right - 16, R.Top, R.Right, mid}, "", false, false);
  DrawPushButton(Canvas, C, TRect{R.Right - 16, mid, R.Right, R.Bottom}, "", false, false);
}

void PaintToolButton(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& b = static_cast<TToolButton&>(C);
  // A separator is blank space; a divider is a 2-pixel etched line down the middle.
  if (b.Style() == tbsSeparator || b.Style() == tbsDivider) {
    if (b.Style() == tbsDivider) DrawEdge(Canvas, TRect{R.Left + R.Width() / 2 - 1, R.Top, R.Left + R.Width() / 2 + 1, R.Bottom}, ekEtched);
    return;
  }
  TToolBar* tb = b.ToolBar();
  bool flat = tb && tb->Flat();
  // A flat toolbar draws a button's frame only while it is down; otherwise, when captions are
  // shown, only the caption.
  if (!flat || b.Down()) DrawPushButton(Canvas, C, R, (tb && tb->ShowCaptions()) ? b.Caption() : AnsiString(), b.Down(), false);
  else if (tb && tb->ShowCaptions())
    DrawControlText(Canvas, C, R, b.Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintToolBar(TControl& C, TCanvas& Canvas, const TRect& R) {
  Canvas.Brush()->SetColor(C.Color());
  Canvas.FillRect(R);
  // Only a toolbar that is not flat gets a raised edge.
  if (!static_cast<TToolBar&>(C).Flat()) DrawEdge(Canvas, R, ekRaisedInner);
}

void PaintNothing(TControl&, TCanvas&, const TRect&) {}

void PaintImage(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& img = static_cast<TImage&>(C);
  const TBitmap* pic = img.Picture();
  // An image with no picture, or an empty one, draws nothing.
  if (!pic || pic->Empty()) return;
  if (img.Stretch()) {
    Canvas.StretchDraw(R, *pic);
    return;
  }
  int x = R.Left, y = R.Top;
  // Centring can give negative offsets when the picture is larger than the control; the picture
  // then overhangs on both sides.
  if (img.Center()) {
    x += (R.Width() - pic->Width()) / 2;
    y += (R.Height() - pic->Height()) / 2;
  }
  Canvas.Draw(x, y, *pic);
}

// Runs during static initialisation, so the painters exist as soon as this file is linked in.
[[maybe_unused]] const bool kRegistered = (RegisterStdControlPainters(), true);

}  // namespace

void RegisterStdControlPainters() {
  RegisterControlPainter(TCustomLabel::StaticClass(), &PaintLabel);
  RegisterControlPainter(TCustomEdit::StaticClass(), &PaintEdit);
  RegisterControlPainter(TCustomMemo::StaticClass(), &PaintMemo);
  RegisterControlPainter(TButton::StaticClass(), &PaintButton);
  RegisterControlPainter(TSpeedButton::StaticClass(), &PaintSpeedButton);
  RegisterControlPainter(TCustomCheckBox::StaticClass(), &PaintCheckBox);
  RegisterControlPainter(TBitCheckBox::StaticClass(), &PaintBitCheckBox);
  RegisterControlPainter(TRadioButton::StaticClass(), &PaintRadioButton);
  RegisterControlPainter(TCustomGroupBox::StaticClass(), &PaintGroupBox);
  RegisterControlPainter(TCustomRadioGroup::StaticClass(), &PaintRadioGroup);
  RegisterControlPainter(TCustomComboBox::StaticClass(), &PaintComboBox);
  RegisterControlPainter(TCustomListBox::StaticClass(), &PaintListBox);
  RegisterControlPainter(TCustomListView::StaticClass(), &PaintListView);
  RegisterControlPainter(TCustomTreeView::StaticClass(), &PaintTreeView);
  RegisterControlPainter(TPageControl::StaticClass(), &PaintPageControl);
  RegisterControlPainter(TTabSheet::StaticClass(), &PaintTabSheet);
  RegisterControlPainter(TTabControl::StaticClass(), &PaintTabControl);
  RegisterControlPainter(TTabSet::StaticClass(), &PaintTabSet);
  RegisterControlPainter(TStatusBar::StaticClass(), &PaintStatusBar);
  RegisterControlPainter(TCustomPanel::StaticClass(), &PaintPanel);
  RegisterControlPainter(TToolBar::StaticClass(), &PaintToolBar);
  RegisterControlPainter(TToolButton::StaticClass(), &PaintToolButton);
  RegisterControlPainter(TCustomGrid::StaticClass(), &PaintGrid);
  RegisterControlPainter(TSpinEdit::StaticClass(), &PaintSpinEdit);
  // Splitters and bevels are drawn with the do-nothing painter.
  RegisterControlPainter(TSplitter::StaticClass(), &PaintNothing);
  RegisterControlPainter(TBevel::StaticClass(), &PaintNothing);
  RegisterControlPainter(TImage::StaticClass(), &PaintImage);
}
