// libOutlook.so: serves the automation class "Outlook.Application" to any
// program that creates it by name (the registry names this library).

#include "outside/Outlook/MailObjects.h"
#include "platform/rtl/AnsiText.h"

extern "C" __attribute__((visibility("default"))) IDispatch* KwCreateOleObject(const char* ClassName) {
  try {
    if (ClassName && SameText(ClassName, mailclient::MailApplicationClassName))
      return new mailclient::TMailApplication();
  } catch (...) {
    // Nothing may cross the C boundary; the caller reports the class as
    // not available.
  }
  return nullptr;
}
