/*
 * Implements TProgressBar's range and position rules, which keep Min ≤ Position ≤ Max, and its
 * published properties with their defaults. A painter, registered once per process, draws a sunken
 * trough with the done share filled.
 */
#include "platform/vcl/ProgressBar.h"

#include <algorithm>

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/IdentMaps.h"
#include "platform/vcl/StdCtrlsPublish.h"
#include "platform/vcl/WindowPicture.h"

KW_REGISTER_CLASS(TProgressBar)

namespace {

// A sunken trough with the done part in the selection colour.
void PaintProgressBar(TControl& C, TCanvas& Canvas, const TRect& R) {
  auto& bar = static_cast<TProgressBar&>(C);
  Canvas.Brush()->SetColor(clBtnFace);
  Canvas.FillRect(R);
  TRect inner = DrawEdge(Canvas, R, ekSunkenInner);
  const int span = bar.Max() - bar.Min();
  // With an empty range (Min equal to Max) nothing is filled.
  if (span <= 0 || inner.Right <= inner.Left) return;
  // The fill width is computed in 64 bits to avoid overflow: a trough 100 pixels wide with Min 0,
  // Max 200 and Position 50 fills 25 pixels.
  const long long done = static_cast<long long>(inner.Right - inner.Left) * (bar.Position() - bar.Min()) / span;
  Canvas.Brush()->SetColor(clHighlight);
  Canvas.FillRect(TRect{inner.Left, inner.Top, inner.Left + static_cast<int>(done), inner.Bottom});
}

}  // namespace

void TProgressBar::PublishMembers(TPublisher<TProgressBar>& P) {
  kw_stdctrls::PublishVisual(P, clBtnFace);
  kw_stdctrls::PublishWinControl(P, false);
  P.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
  P.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
  P.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
  P.Property("Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
}

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  // A function-local static runs the registration only on the first construction.
  static const bool Painter = (RegisterControlPainter(StaticClass(), &PaintProgressBar), true);
  (void)Painter;
  SetBounds(0, 0, 150, 16);
}

// Moving Min above Max drags Max along: with 0..100, SetMin(150) gives 150..150.
void TProgressBar::SetMin(int Value) { SetRange(Value, std::max(Value, FMax)); }
void TProgressBar::SetMax(int Value) { SetRange(std::min(FMin, Value), Value); }

void TProgressBar::SetRange(int Min, int Max) {
  FMin = Min;
  FMax = std::max(Min, Max);
  // Position is clamped again, so a narrowed range pulls it inside.
  SetPosition(FPosition);
}

void TProgressBar::SetPosition(int Value) {
  FPosition = std::clamp(Value, FMin, FMax);
}
