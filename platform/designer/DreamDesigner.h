#pragma once
// TDreamDesigner: the run-time form designer a window carries so that its
// users can rearrange it while the program runs. This is the part the
// windows rely on before anything is edited: the designer is switched on and
// off (by the program or with its start and stop key) and tells its window
// when that changed, and it keeps the actions it allows and the popup menu it
// offers on the designed window.

#include "platform/vcl/Component.h"
#include "platform/vcl/Events.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Sets.h"
#include "platform/vcl/TypeInfo.h"

// What the person designing may do with a component. Which of them a
// component allows can change while designing (a window may let only the
// components added at run time be deleted).
enum TDreamAction { daSelect, daDelete, daCopy, daMove, daResize, daShow, daEdit };
using TDreamActions = TSet<TDreamAction>;
KW_DECLARE_TYPEINFO(TDreamAction)
KW_DECLARE_TYPEINFO(TDreamActions)

class TDreamDesigner : public TComponent {
  KW_DECLARE_CLASS(TDreamDesigner, TComponent)
 public:
  static void PublishMembers(TPublisher<TDreamDesigner>& P);
  explicit TDreamDesigner(TComponent* AOwner);

  // Switching the designer on or off fires OnActiveChanged (not while the
  // designer is read from a form description).
  bool Active() const { return FActive; }
  void SetActive(bool Value);

  TDreamActions AllowedActions() const { return FAllowedActions; }
  void SetAllowedActions(TDreamActions Value) { FAllowedActions = Value; }
  // The menu shown on the designed window.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  // The key that switches the designer on and off (Ctrl+F12 unless set).
  TShortCut StartStopKey() const { return FStartStopKey; }
  void SetStartStopKey(TShortCut Value) { FStartStopKey = Value; }
  bool SnapToGrid() const { return FSnapToGrid; }
  void SetSnapToGrid(bool Value) { FSnapToGrid = Value; }

  TNotifyEvent OnActiveChanged;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool FActive = false;
  TDreamActions FAllowedActions{daSelect, daMove, daResize, daShow, daEdit};
  TPopupMenu* FPopupMenu = nullptr;
  TShortCut FStartStopKey = 16507;  // Ctrl+F12
  bool FSnapToGrid = true;
};
