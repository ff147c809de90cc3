/*
 * Implements the base controller's slots. The abstract ones raise EAbstractError. The window-event
 * slots become notification codes passed to OnNotify. The bridge slot and the destructor install
 * and release the UI bridge with this controller as its owner.
 */
#include "src/boundary/DLLBaseCtrller.h"

#include "platform/rtl/Exceptions.h"
#include "src/boundary/BridgedUIDriver.h"

TDLLControllerClass DLLControllerClass = nullptr;

namespace {

// Marked noreturn so that the abstract slots with a return type need no return statement.
[[noreturn]] void AbstractCall() { throw EAbstractError("Abstract Error"); }

}  // namespace

// The owner is this controller, so a bridge installed later by another controller stays in place.
TDLLBaseController::~TDLLBaseController() { ReleaseUIBridge(this); }

void TDLLBaseController::GetVersion(WideString&) { AbstractCall(); }
int32_t TDLLBaseController::GetVisible() { AbstractCall(); }
void TDLLBaseController::SetVisible(int16_t) { AbstractCall(); }
uintptr_t TDLLBaseController::GetHandle() { AbstractCall(); }
int32_t TDLLBaseController::Open(Variant) { AbstractCall(); }
int32_t TDLLBaseController::RunConditions(Variant) { AbstractCall(); }
int32_t TDLLBaseController::RunCommand(int32_t, Variant) { AbstractCall(); }
Variant TDLLBaseController::ShowModal() { AbstractCall(); }
void TDLLBaseController::FreeWindow() { AbstractCall(); }
int32_t TDLLBaseController::GetProgramInfo(Variant&) { AbstractCall(); }
bool TDLLBaseController::IsWindowGone() { AbstractCall(); }

void TDLLBaseController::DoWindowCreated() { Notify(ncWindowCreated); }
void TDLLBaseController::DoWindowShow(TObject*) { Notify(ncWindowShow); }
void TDLLBaseController::DoWindowHide(TObject*) { Notify(ncWindowHide); }
void TDLLBaseController::DoWindowDestroy(TObject*) { Notify(ncWindowDestroy); }
void TDLLBaseController::DoExtraNotify() { Notify(ncExtraNotify); }

void TDLLBaseController::Notify(int32_t Code) {
  // Without a handler the notification is dropped.
  if (OnNotify.Assigned()) OnNotify(Code, this);
}

void TDLLBaseController::CloseFormatWindow() {}

int32_t TDLLBaseController::RunAsUser(Variant, Variant&) { return -1; }

// Passing this makes the destructor's release match this installation.
void TDLLBaseController::SetUIBridge(IUIBridge* Bridge) { InstallUIBridge(Bridge, this); }
