// libTelrix.so: serves the automation class "TELRIX.APP" to any program
// that creates it by name (the registry names this library).

#include "outside/Telrix/FaxObjects.h"
#include "platform/rtl/AnsiText.h"

extern "C" __attribute__((visibility("default"))) IDispatch* KwCreateOleObject(const char* ClassName) {
  try {
    if (ClassName && SameText(ClassName, faxprogram::FaxProgramClassName)) return new faxprogram::TFaxProgram();
  } catch (...) {
    // Nothing may cross the C boundary; the caller reports the class as
    // not available.
  }
  return nullptr;
}
