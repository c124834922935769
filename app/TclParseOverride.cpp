#include "app/TclParseOverride.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tcl.h>

#include "app/TclLibraryFunction.h"
#include "shell/TclDepthGuard.h"

namespace {

std::atomic<unsigned long> gRefusals{0};

template <typename F>
F* own(const char* name) {
  return TclLibraryFunction<F>(name);
}

// Fails a parse as Tcl's own parse errors do: the parse holds no tokens and
// tells where it stopped, and the interpreter result the reason.
// One level of the calling thread's parse, entered when the stack takes it
// (see TclDepthGuard::enterParse). Empty text takes no level: Tcl parses it
// again after an error, up to where the error was, and that must end.
class ParseLevel {
public:
  // Every level owes the work that follows the parse (TclDepthGuard::kNestLevel).
  ParseLevel(int numBytes, size_t owed)
      : owed_(owed), entered_(numBytes != 0 && TclDepthGuard::enterParse(owed)), allowed_(numBytes == 0 || entered_) {}
  ~ParseLevel() {
    if (entered_) TclDepthGuard::leaveParse(owed_);
  }
  ParseLevel(const ParseLevel&) = delete;
  ParseLevel& operator=(const ParseLevel&) = delete;
  bool allowed() const { return allowed_; }

private:
  size_t owed_;
  bool entered_;
  bool allowed_;
};

int refuseParse(Tcl_Interp* interp, const char* start, int numBytes, Tcl_Parse* parsePtr, int append) {
  gRefusals.fetch_add(1, std::memory_order_relaxed);
  if (!append) {
    parsePtr->commentStart = nullptr;
    parsePtr->commentSize = 0;
    parsePtr->commandStart = nullptr;
    parsePtr->commandSize = 0;
    parsePtr->numWords = 0;
    parsePtr->tokenPtr = parsePtr->staticTokens;
    parsePtr->numTokens = 0;
    parsePtr->tokensAvailable = NUM_STATIC_TOKENS;
    parsePtr->string = start;
    parsePtr->end = start + (numBytes < 0 ? 0 : numBytes);
    parsePtr->interp = interp;
  }
  parsePtr->errorType = TCL_PARSE_SYNTAX;
  parsePtr->term = start;
  parsePtr->incomplete = 0;
  if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(TclDepthGuard::kScriptTooDeep, -1));
  Tcl_FreeParse(parsePtr);
  return TCL_ERROR;
}

void refusePattern(Tcl_Interp* interp) {
  gRefusals.fetch_add(1, std::memory_order_relaxed);
  if (interp) Tcl_SetObjResult(interp, Tcl_NewStringObj(TclDepthGuard::kPatternTooDeep, -1));
}

}  // namespace

unsigned long TclParseOverrideRefusals() { return gRefusals.load(std::memory_order_relaxed); }

int Tcl_ParseCommand(Tcl_Interp* interp, const char* start, int numBytes, int nested, Tcl_Parse* parsePtr) {
  using Fn = int(Tcl_Interp*, const char*, int, int, Tcl_Parse*);
  static Fn* const tcl = own<Fn>("Tcl_ParseCommand");
  ParseLevel level(numBytes, TclDepthGuard::kNestLevel);
  if (!level.allowed()) return refuseParse(interp, start, numBytes, parsePtr, 0);
  return tcl(interp, start, numBytes, nested, parsePtr);
}

int Tcl_ParseVarName(Tcl_Interp* interp, const char* start, int numBytes, Tcl_Parse* parsePtr, int append) {
  using Fn = int(Tcl_Interp*, const char*, int, Tcl_Parse*, int);
  static Fn* const tcl = own<Fn>("Tcl_ParseVarName");
  ParseLevel level(numBytes, TclDepthGuard::kNestLevel);
  if (!level.allowed()) return refuseParse(interp, start, numBytes, parsePtr, append);
  return tcl(interp, start, numBytes, parsePtr, append);
}

int Tcl_ParseQuotedString(Tcl_Interp* interp, const char* start, int numBytes, Tcl_Parse* parsePtr, int append,
                          const char** termPtr) {
  using Fn = int(Tcl_Interp*, const char*, int, Tcl_Parse*, int, const char**);
  static Fn* const tcl = own<Fn>("Tcl_ParseQuotedString");
  ParseLevel level(numBytes, TclDepthGuard::kNestLevel);
  if (!level.allowed()) return refuseParse(interp, start, numBytes, parsePtr, append);
  return tcl(interp, start, numBytes, parsePtr, append, termPtr);
}

Tcl_RegExp Tcl_GetRegExpFromObj(Tcl_Interp* interp, Tcl_Obj* patObj, int flags) {
  using Fn = Tcl_RegExp(Tcl_Interp*, Tcl_Obj*, int);
  static Fn* const tcl = own<Fn>("Tcl_GetRegExpFromObj");
  int length = 0;
  const char* pattern = Tcl_GetStringFromObj(patObj, &length);
  if (!TclDepthGuard::roomForPattern(pattern, size_t(length))) {
    refusePattern(interp);
    return nullptr;
  }
  return tcl(interp, patObj, flags);
}

Tcl_RegExp Tcl_RegExpCompile(Tcl_Interp* interp, const char* pattern) {
  using Fn = Tcl_RegExp(Tcl_Interp*, const char*);
  static Fn* const tcl = own<Fn>("Tcl_RegExpCompile");
  if (!TclDepthGuard::roomForPattern(pattern, strlen(pattern))) {
    refusePattern(interp);
    return nullptr;
  }
  return tcl(interp, pattern);
}
