/*
 * Registers the designer's action enum and set with the type system and publishes its properties,
 * whose defaults match the fields' initial values. SetActive reports changes through
 * OnActiveChanged, and the popup menu is watched by free notification so that a destroyed menu is
 * dropped.
 */
#include "platform/designer/DreamDesigner.h"

#include "platform/vcl/Publisher.h"

// The names follow the enum's order, so each name sits at its value's ordinal.
KW_DEFINE_ENUM_TYPEINFO(TDreamAction, "daSelect", "daDelete", "daCopy", "daMove", "daResize", "daShow", "daEdit")
KW_DEFINE_SET_TYPEINFO(TDreamActions, TDreamAction)
KW_REGISTER_CLASS(TDreamDesigner)

void TDreamDesigner::PublishMembers(TPublisher<TDreamDesigner>& P) {
  P.Property("Active", &TDreamDesigner::Active, &TDreamDesigner::SetActive).Default(false);
  P.Property("AllowedActions", &TDreamDesigner::AllowedActions, &TDreamDesigner::SetAllowedActions)
      .Default(TDreamActions{daSelect, daMove, daResize, daShow, daEdit});
  P.Property("PopupMenu", &TDreamDesigner::PopupMenu, &TDreamDesigner::SetPopupMenu);
  P.Property("StartStopKey", &TDreamDesigner::StartStopKey, &TDreamDesigner::SetStartStopKey).Default(16507);
  P.Property("SnapToGrid", &TDreamDesigner::SnapToGrid, &TDreamDesigner::SetSnapToGrid).Default(true);
  P.Property("OnActiveChanged", &TDreamDesigner::OnActiveChanged, &TDreamDesigner::OnActiveChanged);
}

TDreamDesigner::TDreamDesigner(TComponent* AOwner) : TComponent(AOwner) {}

void TDreamDesigner::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  // A value read from a form description fires nothing, and no Loaded override fires it later.
  if (!ComponentState().Contains(csLoading)) OnActiveChanged(this);
}

void TDreamDesigner::SetPopupMenu(TPopupMenu* Value) {
  if (FPopupMenu == Value) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TDreamDesigner::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}
