// Starts an interpreter the way the shell does (TclInterp::initTclLibrary) and
// prints, for TclScriptArchiveTest, "code=", "library=" (info library) and
// "year=" (clock format 0 -gmt 1 -format %Y), one per line.
#include <cstdio>

#include "base/KtMessageStack.h"
#include "shell/TclInterp.h"

int main() {
  TclInterp interp;
  int code = interp.initTclLibrary();
  std::printf("code=%d\n", code);
  if (code != 0) {
    std::printf("result=%s\n", interp.resultChars());
    KtFlushMessages();
    return 1;
  }
  interp.eval("info library");
  std::printf("library=%s\n", interp.resultChars());
  interp.eval("clock format 0 -gmt 1 -format %Y");
  std::printf("year=%s\n", interp.resultChars());
  return 0;
}
