/*
 * Renders controls to a canvas in a flat classic look, with no screen involved. Painters are kept
 * in a mutex-guarded map keyed by class name; FindControlPainter walks a class's ancestor chain
 * for one and otherwise picks a base painter by the kind of control. PaintTree moves the canvas
 * origin and clip to each control in turn, calls its painter and recurses into visible children,
 * graphic ones before windowed ones. DrawWindowToBitmap sizes a 24-bit bitmap for the form's
 * border and caption bar, draws them, then runs PaintTree over the client area. The Draw* building
 * blocks are what painters call to share one look.
 */
#include "platform/vcl/WindowPicture.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/rtl/CodePages.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

namespace {

// Shared by every thread that registers or looks up painters; Mutex guards Painters, and the key
// is the class name, not the TClassInfo address.
struct TPainterRegistry {
  std::mutex Mutex;
  std::map<std::string, TControlPainter> Painters;
};

// A function-local static, so the registry is built on first use, and C++ makes that construction
// thread-safe whatever order static initialisers run in.
TPainterRegistry& Registry() {
  static TPainterRegistry registry;
  return registry;
}

// A colour a control may leave unset.
bool HasColor(TColor C) { return C != clNone && C != clDefault; }

// Sets a solid brush first, so a bsClear left behind by text drawing cannot turn the fill into
// nothing.
void FillWith(TCanvas& Canvas, const TRect& R, TColor Color) {
  Canvas.Brush()->SetStyle(bsSolid);
  Canvas.Brush()->SetColor(Color);
  Canvas.FillRect(R);
}

// A control without a font leaves the canvas font as it is, so the previous control's font carries
// over.
void UseFont(TCanvas& Canvas, const TControl& Control) {
  if (Control.Font()) Canvas.SetFont(Control.Font());
}

// Measuring "Ag" covers both a capital and a descender in the control's font. It also sets the
// canvas font as a side effect.
int LineHeightOf(TCanvas& Canvas, const TControl& Control) {
  UseFont(Canvas, Control);
  return Canvas.TextHeight("Ag");
}

// ---- The painters of the base classes ----------------------------------------

// A form's client area: its colour.
void PaintFormClient(TControl& Control, TCanvas& Canvas, const TRect& Bounds) {
  // With clNone or clDefault nothing is filled, so whatever is already on the canvas shows
  // through.
  if (HasColor(Control.Color())) FillWith(Canvas, Bounds, Control.Color());
}

// A windowed control nobody told us about: its colour, a thin frame and the
// caption.
void PaintUnknownWindow(TControl& Control, TCanvas& Canvas, const TRect& Bounds) {
  if (HasColor(Control.Color())) FillWith(Canvas, Bounds, Control.Color());
  // A flat one-pixel frame, with the same colour on both sides, marks the control's extent.
  DrawFrame3D(Canvas, Bounds, clBtnShadow, clBtnShadow);
  // Insetting by 3 horizontally and 2 vertically keeps the caption clear of the frame.
  DrawControlText(Canvas, Control, InflateRect(Bounds, -3, -2), Control.Caption(),
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

// A non-windowed control nobody told us about: a frame and the caption on
// the parent's background.
void PaintUnknownGraphic(TControl& Control, TCanvas& Canvas, const TRect& Bounds) {
  DrawFrame3D(Canvas, Bounds, clBtnShadow, clBtnShadow);
  DrawControlText(Canvas, Control, InflateRect(Bounds, -2, -1), Control.Caption(),
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

// Caption font of the desktop: the system's Chinese face on a Chinese
// system, Tahoma elsewhere.
void UseCaptionFont(TCanvas& Canvas) {
  TFont* f = Canvas.Font();
  // GetACP gives the system's ANSI code page: 936 and 950 choose the two Chinese faces with their
  // charsets at size 9, and any other page gets an 8-point face with the default charset.
  unsigned acp = GetACP();
  if (acp == 936) {
    f->SetName(GB("宋体"));
    f->SetCharset(GB2312_CHARSET);
    f->SetSize(9);
  } else if (acp == 950) {
    // The face name is converted from UTF-8 into code page 950, so it is in the system's own
    // encoding.
    f->SetName(Utf8ToAnsi("新細明體", 950));
    f->SetCharset(CHINESEBIG5_CHARSET);
    f->SetSize(9);
  } else {
    f->SetName("Tahoma");
    f->SetCharset(DEFAULT_CHARSET);
    f->SetSize(8);
  }
  // Bold and the caption text colour apply whichever branch ran.
  f->SetStyle({fsBold});
  f->SetColor(clCaptionText);
}

// Blends A towards B by Num/Den in each channel, after resolving system colours with ColorToRGB.
// For example, x = 40, y = 200, Num = 3, Den = 4 gives 40 + 160*3/4 = 160. Den is clamped to at
// least 1 so a zero never divides. Only the channels at shifts 0, 8 and 16 are rebuilt, so the top
// byte is dropped.
TColor Mix(TColor A, TColor B, int Num, int Den) {
  int32_t a = ColorToRGB(A), b = ColorToRGB(B);
  auto ch = [&](int shift) {
    int x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    return (x + (y - x) * Num / std::max(1, Den)) << shift;
  };
  return ch(0) | ch(8) | ch(16);
}

// One of the little caption buttons: 0 close, 1 maximise, 2 minimise.
void DrawCaptionButton(TCanvas& Canvas, const TRect& R, int Kind) {
  // Every kind starts as a raised button face, and its glyph is drawn around the centre (cx, cy).
  FillWith(Canvas, R, clBtnFace);
  DrawEdge(Canvas, R, ekRaised);
  Canvas.Pen()->SetColor(clBtnText);
  Canvas.Pen()->SetWidth(1);
  int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  switch (Kind) {
    case 0:
      // Two passes one pixel apart make each diagonal of the cross two pixels wide.
      for (int d = 0; d < 2; ++d) {
        Canvas.MoveTo(cx - 4 + d, cy - 3);
        Canvas.LineTo(cx + 3 + d, cy + 4);
        Canvas.MoveTo(cx + 2 + d, cy - 3);
        Canvas.LineTo(cx - 5 + d, cy + 4);
      }
      break;
    case 1:
      Canvas.Brush()->SetColor(clBtnText);
      // A 9x8 outline, plus a second row under its top edge, gives the window glyph its thick
      // title line.
      Canvas.FrameRect({cx - 5, cy - 4, cx + 4, cy + 4});
      Canvas.FillRect({cx - 5, cy - 3, cx + 4, cy - 2});
      break;
    default:
      Canvas.Brush()->SetColor(clBtnText);
      // Minimise is a 6x2 bar just below the centre.
      Canvas.FillRect({cx - 4, cy + 2, cx + 2, cy + 4});
      break;
  }
}

}  // namespace

// ---- Registry ------------------------------------------------------------------

void RegisterControlPainter(const TClassInfo& ClassInfo, TControlPainter Painter) {
  TPainterRegistry& r = Registry();
  std::lock_guard lock(r.Mutex);
  // A null painter erases the entry, so the class falls back to its ancestors' painter again.
  // Registering twice overwrites the first painter.
  if (Painter)
    r.Painters[ClassInfo.Name] = Painter;
  else
    r.Painters.erase(ClassInfo.Name);
}

TControlPainter FindControlPainter(const TClassInfo& ClassInfo) {
  {
    TPainterRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    // Walks from the class itself up through Parent until null. The first name found wins, so a
    // descendant's painter hides an ancestor's.
    for (const TClassInfo* c = &ClassInfo; c; c = c->Parent)
      if (auto it = r.Painters.find(c->Name); it != r.Painters.end()) return it->second;
  }
  // The lock is released before these fallbacks. The form test comes first, so a class matching
  // both tests gets PaintFormClient.
  if (ClassInfo.InheritsFrom(TCustomForm::StaticClass())) return PaintFormClient;
  if (ClassInfo.InheritsFrom(TWinControl::StaticClass())) return PaintUnknownWindow;
  return PaintUnknownGraphic;
}

// ---- Windows -------------------------------------------------------------------

namespace {
// X and Y are the control's top-left in canvas coordinates, and ParentClip is the area its
// ancestors leave visible.
void PaintTree(TControl& Control, TCanvas& Canvas, int X, int Y, const TRect& ParentClip) {
  TRect clip = IntersectRect(ParentClip, Bounds(X, Y, Control.Width(), Control.Height()));
  // A fully clipped control returns before painting, so its children are skipped too.
  if (clip.IsEmpty()) return;
  // Putting the origin at the control's corner lets painters draw in (0, 0, Width, Height), while
  // the clip keeps them inside the visible part.
  Canvas.SetOrigin({X, Y});
  Canvas.SetClipRect(clip);
  // Brush, pen and font are reset for every control, so settings one painter leaves behind don't
  // leak into the next.
  Canvas.Brush()->SetStyle(bsSolid);
  Canvas.Brush()->SetColor(clBtnFace);
  Canvas.Pen()->SetColor(clBlack);
  Canvas.Pen()->SetWidth(1);
  Canvas.Pen()->SetStyle(psSolid);
  UseFont(Canvas, Control);
  FindControlPainter(Control.ClassType())(Control, Canvas, {0, 0, Control.Width(),
                                                            Control.Height()});
  // Only windowed controls are walked for children.
  auto* win = ObjectAs<TWinControl>(&Control);
  if (!win) return;
  // Windowed children lie above the parent's graphic controls.
  for (bool windowed : {false, true})
    for (int i = 0; i < win->ControlCount(); ++i) {
      TControl* child = win->Controls(i);
      // Null and hidden children are skipped. A child whose windowed-ness doesn't match the
      // current pass is also skipped, so graphic children are drawn in the first pass and windowed
      // ones in the second.
      if (!child || !child->Visible() || (ObjectAs<TWinControl>(child) != nullptr) != windowed)
        continue;
      // Child positions are relative to the parent and are added to the parent's absolute ones.
      // This control's clip is passed down, so a child never paints outside its parent.
      PaintTree(*child, Canvas, X + child->Left(), Y + child->Top(), clip);
    }
}
}  // namespace

void PaintControlTree(TControl& Control, TCanvas& Canvas, int X, int Y) {
  // PaintTree overwrites origin and clip. Saving them here and restoring them after leaves the
  // caller's canvas state unchanged.
  TPoint origin = Canvas.Origin();
  TRect clip = Canvas.ClipRect();
  // X and Y are relative to the current origin; adding it gives the absolute coordinates that
  // PaintTree sets.
  PaintTree(Control, Canvas, X + origin.X, Y + origin.Y, clip);
  Canvas.SetOrigin(origin);
  Canvas.SetClipRect(clip);
}

void DrawWindowToBitmap(TWinControl* Form, TBitmap& Out) {
  if (!Form) throw EInvalidOperation("No window to draw");
  auto* form = ObjectAs<TCustomForm>(Form);
  int border = 0, caption = 0;
  // A control that is not a form gets bsNone, and so no frame or caption.
  TFormBorderStyle style = form ? form->BorderStyle() : bsNone;
  if (style != bsNone) {
    // Example: a bsSizeable form of 300x200 gets border 4 and caption 19, which makes a 308x227
    // bitmap with the client area at (4, 23).
    border = (style == bsSizeable || style == bsSizeToolWin) ? 4 : 3;
    caption = (style == bsToolWindow || style == bsSizeToolWin) ? 16 : 19;
  }
  // Clamped to 1, so a control of zero size still gives a non-empty bitmap.
  int w = std::max(1, Form->Width()), h = std::max(1, Form->Height());
  Out.SetPixelFormat(pf24bit);
  Out.SetSize(w + 2 * border, h + caption + 2 * border);
  TCanvas& c = *Out.Canvas();
  // A fixed 96 makes font sizes come out as the same pixel sizes on every host.
  c.SetPixelsPerInch(96);
  c.SetOrigin({0, 0});
  c.ResetClip();
  TRect all{0, 0, Out.Width(), Out.Height()};
  // The button-face fill is the background for the frame and for any control that leaves its
  // colour unset.
  FillWith(c, all, clBtnFace);
  if (border > 0) {
    // A two-pixel raised edge around the whole bitmap, drawn inside the border.
    DrawEdge(c, all, ekRaised);
    // The caption bar, shading from the active caption colour to its
    // gradient partner as the classic desktop draws it.
    TRect bar{border, border, border + w, border + caption - 1};
    // One column per pixel, blended by (x - bar.Left) / bar.Width(). The first column is pure
    // clActiveCaption and the last is just short of clGradientActiveCaption; on a 300-wide bar,
    // column 150 is a half blend.
    for (int x = bar.Left; x < bar.Right; ++x) {
      c.Brush()->SetColor(Mix(clActiveCaption, clGradientActiveCaption, x - bar.Left, bar.Width()));
      c.FillRect({x, bar.Top, x + 1, bar.Bottom});
    }
    // Example: caption 19 gives buttons 14 high and 16 wide, placed 2 pixels below the bar's top.
    int buttonH = caption - 5, buttonW = buttonH + 2;
    int right = bar.Right - 2;
    // Close is drawn unless a form lacks biSystemMenu. After each button, right moves left past it
    // so the next button and the text get room.
    if (!form || form->BorderIcons().Contains(biSystemMenu)) {
      DrawCaptionButton(c, {right - buttonW, bar.Top + 2, right, bar.Top + 2 + buttonH}, 0);
      right -= buttonW + 2;
      // Tool windows and dialogs get only the close button.
      bool small = style == bsToolWindow || style == bsSizeToolWin || style == bsDialog;
      if (!small && form &&
          (form->BorderIcons().Contains(biMaximize) || form->BorderIcons().Contains(biMinimize))) {
        DrawCaptionButton(c, {right - buttonW, bar.Top + 2, right, bar.Top + 2 + buttonH}, 1);
        right -= buttonW;
        DrawCaptionButton(c, {right - buttonW, bar.Top + 2, right, bar.Top + 2 + buttonH}, 2);
        right -= buttonW + 2;
      }
    }
    // The clear brush keeps the gradient visible behind the caption text.
    UseCaptionFont(c);
    c.Brush()->SetStyle(bsClear);
    // The text ends 2 pixels left of the leftmost button drawn, so a long caption stops short of
    // the buttons.
    TRect text{bar.Left + 4, bar.Top, right - 2, bar.Bottom};
    c.DrawText(Form->Caption(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The client area is offset by the border and caption, with the whole bitmap as the starting
  // clip.
  PaintTree(*Form, c, border, border + caption, all);
  // Leaves the bitmap canvas at the default origin and with no clip.
  c.SetOrigin({0, 0});
  c.ResetClip();
}

void SaveWindowPicture(TWinControl* Form, const AnsiString& FileName) {
  TBitmap picture;
  // If DrawWindowToBitmap throws, for a null Form for instance, nothing is written.
  DrawWindowToBitmap(Form, picture);
  picture.SaveToFile(FileName);
}

// ---- Building blocks -------------------------------------------------------------

void DrawFrame3D(TCanvas& Canvas, const TRect& R, TColor TopLeft, TColor BottomRight,
                 int Width) {
  TRect r = R;
  // Each ring shrinks by one pixel per side. The loop stops early once the rectangle is empty, so
  // a wide frame on a small rectangle draws no further rings.
  for (int i = 0; i < Width && !r.IsEmpty(); ++i) {
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(TopLeft);
    // The top row and left column stop one pixel short, so the corner pixels belong to
    // BottomRight. For R = (0, 0, 10, 10), the top row covers x 0..8 and the right column is x 9
    // at full height.
    Canvas.FillRect({r.Left, r.Top, r.Right - 1, r.Top + 1});
    Canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom - 1});
    Canvas.Brush()->SetColor(BottomRight);
    Canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
    Canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
    r = InflateRect(r, -1, -1);
  }
}

TRect DrawEdge(TCanvas& Canvas, const TRect& R, TEdgeKind Kind) {
  switch (Kind) {
    case ekRaised:
      // Raised is an outer light and dark-shadow ring with an inner highlight and shadow ring.
      DrawFrame3D(Canvas, R, cl3DLight, cl3DDkShadow);
      DrawFrame3D(Canvas, InflateRect(R, -1, -1), clBtnHighlight, clBtnShadow);
      // Returns the rectangle inside the rings, so callers place content without painting over the
      // edge.
      return InflateRect(R, -2, -2);
    case ekSunken:
      DrawFrame3D(Canvas, R, clBtnShadow, clBtnHighlight);
      DrawFrame3D(Canvas, InflateRect(R, -1, -1), cl3DDkShadow, cl3DLight);
      return InflateRect(R, -2, -2);
    case ekEtched:
      DrawFrame3D(Canvas, R, clBtnShadow, clBtnHighlight);
      DrawFrame3D(Canvas, InflateRect(R, -1, -1), clBtnHighlight, clBtnShadow);
      return InflateRect(R, -2, -2);
    case ekRaisedInner:
      DrawFrame3D(Canvas, R, clBtnHighlight, clBtnShadow);
      return InflateRect(R, -1, -1);
    case ekSunkenInner:
      DrawFrame3D(Canvas, R, clBtnShadow, clBtnHighlight);
      return InflateRect(R, -1, -1);
  }
  // An unlisted Kind draws nothing and returns R unchanged.
  return R;
}

void DrawControlText(TCanvas& Canvas, const TControl& Control, TRect R, const AnsiString& Text,
                     unsigned Flags) {
  // Empty text returns before the font or brush are touched.
  if (Text.empty()) return;
  UseFont(Canvas, Control);
  // A clear brush keeps DrawText from painting a background behind the glyphs.
  Canvas.Brush()->SetStyle(bsClear);
  if (Control.Enabled()) {
    Canvas.DrawText(Text, R, Flags);
    return;
  }
  // For a disabled control, a highlight copy goes one pixel down-right and a shadow copy is drawn
  // over it at R, which gives the embossed look. The font colour is restored afterwards, so later
  // text isn't drawn in shadow.
  TColor saved = Canvas.Font()->Color();
  TRect shifted = OffsetRect(R, 1, 1);
  Canvas.Font()->SetColor(clBtnHighlight);
  Canvas.DrawText(Text, shifted, Flags);
  Canvas.Font()->SetColor(clBtnShadow);
  Canvas.DrawText(Text, R, Flags);
  Canvas.Font()->SetColor(saved);
}

void DrawPushButton(TCanvas& Canvas, const TControl& Control, const TRect& R,
                    const AnsiString& Caption, bool Down, bool IsDefault) {
  TRect r = R;
  FillWith(Canvas, r, clBtnFace);
  // A default button gets a one-pixel dark outline, and everything else is drawn inside it.
  if (IsDefault) {
    DrawFrame3D(Canvas, r, cl3DDkShadow, cl3DDkShadow);
    r = InflateRect(r, -1, -1);
  }
  // Pressed means a flat shadow frame with the content shifted one pixel down-right. Otherwise a
  // raised edge is drawn, and its inner rectangle carries the caption.
  if (Down) {
    DrawFrame3D(Canvas, r, clBtnShadow, clBtnShadow);
    r = OffsetRect(InflateRect(r, -1, -1), 1, 1);
  } else {
    r = DrawEdge(Canvas, r, ekRaised);
  }
  DrawControlText(Canvas, Control, r, Caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DrawEditField(TCanvas& Canvas, const TControl& Control, const TRect& R,
                   const AnsiString& Text) {
  TRect inner = DrawEdge(Canvas, R, ekSunken);
  // A disabled control, or one with its colour unset, is filled with button face.
  FillWith(Canvas, inner, Control.Enabled() && HasColor(Control.Color()) ? Control.Color()
                                                                        : clBtnFace);
  TRect text = InflateRect(inner, -2, 0);
  DrawControlText(Canvas, Control, text, Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawComboField(TCanvas& Canvas, const TControl& Control, const TRect& R,
                    const AnsiString& Text) {
  TRect inner = DrawEdge(Canvas, R, ekSunken);
  FillWith(Canvas, inner, Control.Enabled() && HasColor(Control.Color()) ? Control.Color()
                                                                        : clBtnFace);
  // The button is up to 16 pixels wide, narrower when the field is narrower, and sits flush right.
  int bw = std::min(16, inner.Width());
  TRect button{inner.Right - bw, inner.Top, inner.Right, inner.Bottom};
  FillWith(Canvas, button, clBtnFace);
  DrawEdge(Canvas, button, ekRaised);
  // The arrow: a small triangle pointing down.
  int cx = (button.Left + button.Right) / 2, cy = (button.Top + button.Bottom) / 2;
  Canvas.Brush()->SetColor(Control.Enabled() ? clBtnText : clGrayText);
  // Four rows, each narrower by one pixel per side, make rows 7, 5, 3 and 1 pixels wide, starting
  // one row above the centre.
  for (int i = 0; i < 4; ++i) Canvas.FillRect({cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i});
  // The text stops one pixel short of the button.
  TRect text{inner.Left + 2, inner.Top, button.Left - 1, inner.Bottom};
  DrawControlText(Canvas, Control, text, Text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawCheckControl(TCanvas& Canvas, const TControl& Control, const TRect& R,
                      const AnsiString& Caption, int State, bool Radio) {
  const int size = CheckControlBoxSize;
  // The box is centred vertically; for example, R of height 21 puts its top 4 pixels below R.Top.
  int top = R.Top + (R.Height() - size) / 2;
  TRect box{R.Left, top, R.Left + size, top + size};
  // A greyed state or a disabled control gets a button-face inside and a shadow-coloured mark.
  TColor inside = (State == 2 || !Control.Enabled()) ? clBtnFace : clWindow;
  TColor mark = Control.Enabled() && State != 2 ? clWindowText : clBtnShadow;
  if (Radio) {
    // A 12-pixel circle by rows: the span of each row of the disc.
    static const int spans[12][2] = {{4, 8}, {2, 10}, {1, 11}, {1, 11}, {0, 12}, {0, 12},
                                     {0, 12}, {0, 12}, {1, 11}, {1, 11}, {2, 10}, {4, 8}};
    // Each row is filled with the inside colour across its span. Its end pixels get shadow in the
    // upper six rows and highlight in the lower six, which makes a bevelled ring.
    for (int y = 0; y < 12; ++y) {
      int x1 = box.Left + spans[y][0], x2 = box.Left + spans[y][1];
      bool upper = y < 6;
      FillWith(Canvas, {x1, box.Top + y, x2, box.Top + y + 1}, inside);
      Canvas.SetPixel(x1, box.Top + y, upper ? clBtnShadow : clBtnHighlight);
      Canvas.SetPixel(x2 - 1, box.Top + y, upper ? clBtnShadow : clBtnHighlight);
    }
    // The top and bottom rows are overwritten across their whole span, so the circle's top and
    // bottom edges are solid.
    FillWith(Canvas, {box.Left + 4, box.Top, box.Left + 8, box.Top + 1}, clBtnShadow);
    FillWith(Canvas, {box.Left + 4, box.Top + 11, box.Left + 8, box.Top + 12}, clBtnHighlight);
    if (State == 1) {
      // Two overlapping rectangles, 4x2 and 2x4, make a rounded dot in the centre.
      FillWith(Canvas, {box.Left + 4, box.Top + 5, box.Left + 8, box.Top + 7}, mark);
      FillWith(Canvas, {box.Left + 5, box.Top + 4, box.Left + 7, box.Top + 8}, mark);
    }
  } else {
    TRect inner = DrawEdge(Canvas, box, ekSunken);
    FillWith(Canvas, inner, inside);
    // Any nonzero state draws the tick; greyed differs only in colours.
    if (State != 0) {
      // The classic tick: seven columns, three pixels high.
      static const int rows[7] = {2, 3, 4, 3, 2, 1, 0};
      for (int i = 0; i < 7; ++i) {
        // Column i sits rows[i] pixels down. The offsets fall from 4 to 0 after the third column,
        // which gives the check shape; each column is 3 pixels tall.
        int x = inner.Left + 1 + i, y = inner.Top + 2 + rows[i];
        FillWith(Canvas, {x, y, x + 1, y + 3}, mark);
      }
    }
  }
  // The caption starts CheckControlTextLeft pixels in, past the box and a gap, for both boxes and
  // circles.
  TRect text{R.Left + CheckControlTextLeft, R.Top, R.Right, R.Bottom};
  DrawControlText(Canvas, Control, text, Caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void DrawGroupFrame(TCanvas& Canvas, const TControl& Control, const TRect& R,
                    const AnsiString& Caption) {
  int line = LineHeightOf(Canvas, Control);
  if (HasColor(Control.Color())) FillWith(Canvas, R, Control.Color());
  // The frame starts half a line down, so its top edge runs through the middle of the caption.
  DrawEdge(Canvas, {R.Left, R.Top + line / 2, R.Right, R.Bottom}, ekEtched);
  if (Caption.empty()) return;
  UseFont(Canvas, Control);
  int w = Canvas.TextWidth(Caption);
  // The caption strip starts 8 pixels in and is the text width plus 4. Filling it erases the frame
  // line beneath, and the text is drawn 2 pixels inside the strip.
  TRect text{R.Left + 8, R.Top, R.Left + 8 + w + 4, R.Top + line};
  FillWith(Canvas, text, HasColor(Control.Color()) ? Control.Color() : clBtnFace);
  DrawControlText(Canvas, Control, {text.Left + 2, text.Top, text.Right, text.Bottom}, Caption,
                  DT_LEFT | DT_TOP | DT_SINGLELINE);
}

void DrawListView(TCanvas& Canvas, const TControl& Control, const TRect& R,
                  const TListViewPicture& List) {
  TRect inner = DrawEdge(Canvas, R, ekSunken);
  FillWith(Canvas, inner, HasColor(Control.Color()) ? Control.Color() : clWindow);
  int line = LineHeightOf(Canvas, Control);
  // Copied so that padding the widths doesn't touch the caller's list.
  std::vector<int> widths = List.ColumnWidths;
  size_t columns = std::max<size_t>(1, List.Columns.size());
  // With no columns there is one column spanning the inner width, whatever ColumnWidths holds.
  if (List.Columns.empty()) widths = {inner.Width()};
  // Missing widths are padded with 64, and any beyond the column count are dropped; for example, 3
  // columns with widths {100} become {100, 64, 64}.
  widths.resize(columns, 64);

  int top = inner.Top;
  if (!List.Columns.empty() && List.ShowHeader) {
    // The header is the line height plus 6, and each cell is a two-ring raised button.
    int headerH = line + 6, x = inner.Left;
    for (size_t i = 0; i < columns; ++i) {
      TRect cell{x, top, x + widths[i], top + headerH};
      FillWith(Canvas, cell, clBtnFace);
      DrawFrame3D(Canvas, cell, clBtnHighlight, cl3DDkShadow);
      DrawFrame3D(Canvas, InflateRect(cell, -1, -1), clBtnFace, clBtnShadow);
      DrawControlText(Canvas, Control, {cell.Left + 6, cell.Top, cell.Right - 4, cell.Bottom},
                      List.Columns[i], DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      x += widths[i];
    }
    // The rest of the header is an empty button.
    if (x < inner.Right) {
      TRect rest{x, top, inner.Right, top + headerH};
      FillWith(Canvas, rest, clBtnFace);
      DrawFrame3D(Canvas, rest, clBtnHighlight, cl3DDkShadow);
    }
    top += headerH;
  }
  // Rows are the line height plus 2. The loop stops once a row's top reaches inner.Bottom, so rows
  // past the visible height are not drawn.
  int rowH = line + 2;
  for (size_t r = 0; r < List.Rows.size() && top < inner.Bottom; ++r, top += rowH) {
    // When Selected is shorter than Rows, the rows it doesn't cover count as unselected.
    bool selected = r < List.Selected.size() && List.Selected[r];
    TListRowStyle style;
    // BeforeRow can recolour a row or take it over. With DefaultDraw false the row is skipped, but
    // the loop increment still advances top, which leaves the row's space.
    if (List.BeforeRow) {
      List.BeforeRow(r, {inner.Left, top, inner.Right, top + rowH}, style);
      if (!style.DefaultDraw) continue;
      if (HasColor(style.Back)) FillWith(Canvas, {inner.Left, top, inner.Right, top + rowH}, style.Back);
    }
    int x = inner.Left;
    // A row with fewer items than columns leaves the remaining cells empty, and items beyond the
    // column count are ignored.
    for (size_t i = 0; i < columns && i < List.Rows[r].size(); ++i) {
      TRect cell{x + 2, top, x + widths[i] - 2, top + rowH};
      // The selection is highlighted only behind the first column's text: text width plus 4,
      // capped at the column width minus 2.
      if (i == 0 && selected) {
        UseFont(Canvas, Control);
        int w = std::min(Canvas.TextWidth(List.Rows[r][0]) + 4, widths[i] - 2);
        FillWith(Canvas, {x + 2, top, x + 2 + w, top + rowH}, clHighlight);
      }
      // The text colour is the row style's, else the control font's, else clWindowText. The
      // selected first cell uses clHighlightText instead.
      TColor saved = HasColor(style.Text) ? style.Text : Control.Font() ? Control.Font()->Color() : clWindowText;
      UseFont(Canvas, Control);
      Canvas.Font()->SetColor(i == 0 && selected ? clHighlightText : saved);
      Canvas.Brush()->SetStyle(bsClear);
      TRect text{cell.Left + 2, cell.Top, cell.Right, cell.Bottom};
      // Plain DrawText is used, so no disabled emboss applies and the chosen colours stay.
      Canvas.DrawText(List.Rows[r][i], text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      x += widths[i];
    }
  }
}

TRect DrawTabs(TCanvas& Canvas, const TControl& Control, const TRect& R,
               const std::vector<AnsiString>& Tabs, int ActiveTab) {
  int line = LineHeightOf(Canvas, Control);
  // The tab strip is the line height plus 6, and the page frame begins below it.
  int tabH = line + 6;
  TRect page{R.Left, R.Top + tabH, R.Right, R.Bottom};
  if (HasColor(Control.Color())) FillWith(Canvas, page, Control.Color());
  DrawFrame3D(Canvas, page, clBtnHighlight, cl3DDkShadow);
  DrawFrame3D(Canvas, InflateRect(page, -1, -1), clBtnFace, clBtnShadow);

  std::vector<TRect> tabs;
  int x = R.Left + 2;
  for (const AnsiString& t : Tabs) {
    UseFont(Canvas, Control);
    // Each tab is its text width plus 12, laid left to right from R.Left + 2 and running from 2
    // pixels below R.Top to the page top.
    int w = Canvas.TextWidth(t) + 12;
    tabs.push_back({x, R.Top + 2, x + w, page.Top});
    x += w;
  }
  auto drawTab = [&](size_t i, bool active) {
    TRect t = tabs[i];
    // The active tab grows 2 pixels on each side, reaches R.Top and extends one pixel into the
    // page. Its fill covers the page's top frame line there, which joins the tab to the page.
    if (active) t = {t.Left - 2, R.Top, t.Right + 2, page.Top + 1};
    FillWith(Canvas, t, HasColor(Control.Color()) ? Control.Color() : clBtnFace);
    // Left and top in the highlight with a cut corner, right in the shadows.
    FillWith(Canvas, {t.Left, t.Top + 2, t.Left + 1, t.Bottom}, clBtnHighlight);
    Canvas.SetPixel(t.Left + 1, t.Top + 1, clBtnHighlight);
    FillWith(Canvas, {t.Left + 2, t.Top, t.Right - 2, t.Top + 1}, clBtnHighlight);
    FillWith(Canvas, {t.Right - 2, t.Top + 1, t.Right - 1, t.Bottom}, clBtnShadow);
    FillWith(Canvas, {t.Right - 1, t.Top + 2, t.Right, t.Bottom}, cl3DDkShadow);
    Canvas.SetPixel(t.Right - 2, t.Top + 1, cl3DDkShadow);
    TRect text{t.Left, t.Top + (active ? 1 : 0), t.Right, page.Top};
    DrawControlText(Canvas, Control, text, Tabs[i], DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  };
  // Inactive tabs are drawn first, so the active one, drawn last, overlaps its neighbours.
  for (size_t i = 0; i < tabs.size(); ++i)
    if (static_cast<int>(i) != ActiveTab) drawTab(i, false);
  // An out-of-range ActiveTab, such as -1, leaves every tab drawn flat.
  if (ActiveTab >= 0 && ActiveTab < static_cast<int>(tabs.size())) drawTab(ActiveTab, true);
  // The 4-pixel inset clears the two frame rings plus a 2-pixel margin.
  return InflateRect(page, -4, -4);
}
