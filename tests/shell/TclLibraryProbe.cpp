// Starts an interpreter the way the shell does (its application name, then
// TclInterp::initTclLibrary) and prints, for TclScriptArchiveTest, "code=",
// "library=" (info library) and "year=" (clock format 0 -gmt 1 -format %Y),
// one per line.
// With the argument "handler" it builds a TclHandler instead and prints
// "endwith=" with the code and result of the endwith command.
#include <cstdio>
#include <cstring>

#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "shell/TclHandler.h"

int main(int argc, char** argv) {
  KtSetApplicationName("ztcl");  // as the shell does
  if (argc > 1 && std::strcmp(argv[1], "handler") == 0) {
    TclHandler handler;
    int code = handler.interp()->eval("endwith");
    std::printf("endwith=%d %s\n", code, handler.interp()->resultChars());
    return 0;
  }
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
