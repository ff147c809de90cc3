// The library's main block: the option-window class of this report library.
// Compiled only into the shared library (KW_PLUGIN_LIBRARY_MAIN); the static
// library of the plug-in's code, which the glob also gives this file, gets an
// empty object, so programs that link that library choose their own window.

#ifdef KW_PLUGIN_LIBRARY_MAIN

#include "appserver/ServerObject.h"
#include "src/boundary/DLLVRCtrller.h"
#include "src/report/ZKPW31OptF.h"

namespace {

// The option window of this library's report: the asset voucher report.
const bool OptionWindowClassRegistered = (frmVRBaseOptClass = &TfrmZKPW31::StaticClass(), true);

// The application server the option window creates in this process when the
// configured server address is this machine ("127.0.0.1"). Registering the
// class opens nothing; the server reads its settings when it is created.
const bool InProcessServerRegistered = (RegisterServerObject(), true);

}  // namespace

#endif
