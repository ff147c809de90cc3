#pragma once
// TProgressBar: a bar that fills from Min to Max as Position grows, as the
// progress dialogs of long exports and sends show it.

#include "platform/vcl/Controls.h"

class TProgressBar : public TWinControl {
  KW_DECLARE_CLASS(TProgressBar, TWinControl)
 public:
  static void PublishMembers(TPublisher<TProgressBar>& P);
  explicit TProgressBar(TComponent* AOwner);

  int Min() const { return FMin; }
  int Max() const { return FMax; }
  // Position is kept inside Min..Max.
  int Position() const { return FPosition; }
  void SetMin(int Value);
  void SetMax(int Value);
  void SetPosition(int Value);
  // Min and Max at once, so that no bound is checked against the old other.
  void SetRange(int Min, int Max);
  int Step() const { return FStep; }
  void SetStep(int Value) { FStep = Value; }
  void StepIt() { SetPosition(FPosition + FStep); }
  void StepBy(int Delta) { SetPosition(FPosition + Delta); }

 private:
  int FMin = 0;
  int FMax = 100;
  int FPosition = 0;
  int FStep = 10;
};
