/*
 * Points TK_LIBRARY at a script library, starts Tk in the shell's interpreter, hides the main
 * window, and hands the widget toolkit's event waits to the Tcl notifier.
 */
#include "app/TclTkInit.h"

#include <clocale>
#include <iostream>

#include <tcl.h>
#include <tk.h>

#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "base/KtSystem.h"
#include "shell/TclInterp.h"
#include "shell/TclScriptArchive.h"
#include "shell/TclXtEventLoop.h"
#include "widgets/KwUtil.h"

int InitTk(TclInterp* wrapper) {
  // An existing TK_LIBRARY is left as it is; otherwise it is set before Tk_Init, which looks for
  // its script library there.
  if (!KtHasEnv("TK_LIBRARY")) {
    KtStr dir = InstallScriptLibrary(TkScriptArchive, TkScriptLibraryName, TkSystemScriptLibrary);
    TclInterp::putEnv((KtStr("TK_LIBRARY=") + dir).chars());
  }
  Tcl_Interp* interp = wrapper->interp();
  if (Tk_Init(interp) == TCL_ERROR) {
    std::cerr << "Tk_Init failed.\n";
    KtPushError("%s", wrapper->resultChars());
  } else {
    Tcl_StaticPackage(interp, "Tk", Tk_Init, nullptr);
  }
  // This runs even after Tk_Init fails, and its result is not checked.
  wrapper->eval("wm withdraw .");
  if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) Tcl_Flush(out);
  KwSetEventProc(ProcessOneTclEvent);
  setlocale(LC_ALL, "POSIX");
  return 0;
}
