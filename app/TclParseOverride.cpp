#include "app/TclParseOverride.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tcl.h>
// Tcl's compiled pattern: its compile flags are reachable only there.
#include <tclRegexp.h>

#include "app/ZTclLibraryCheck.h"
#include "base/KtNextFunction.h"
#include "base/KtSideStack.h"
#include "shell/TclDepthGuard.h"

namespace {

std::atomic<unsigned long> gRefusals{0};

const KtNextFunction<int(Tcl_Interp*, const char*, int, int, Tcl_Parse*)> tclParseCommand("Tcl", "Tcl_ParseCommand");
const KtNextFunction<int(Tcl_Interp*, const char*, int, Tcl_Parse*, int)> tclParseVarName("Tcl", "Tcl_ParseVarName");
const KtNextFunction<int(Tcl_Interp*, const char*, int, Tcl_Parse*, int, const char**)> tclParseQuotedString(
    "Tcl", "Tcl_ParseQuotedString");
const KtNextFunction<Tcl_RegExp(Tcl_Interp*, Tcl_Obj*, int)> tclGetRegExpFromObj("Tcl", "Tcl_GetRegExpFromObj");
const KtNextFunction<Tcl_RegExp(Tcl_Interp*, const char*)> tclRegExpCompile("Tcl", "Tcl_RegExpCompile");

// The calling thread's parse calls in progress through these overrides, and
// whether one of them was refused since the outermost began.
thread_local int tCalls = 0;
thread_local bool tRefused = false;
// The calling thread's parse steps so far.
thread_local unsigned long tSteps = 0;

// One level of the calling thread's parse, entered when the stack takes it
// (see TclDepthGuard::enterParse). Empty text takes no level: Tcl parses it
// again after an error, up to where the error was, and that must end.
class ParseLevel {
public:
  // Every level owes the work that follows the parse (TclDepthGuard::kNestLevel,
  // or kCommandLevel for a bracketed command).
  ParseLevel(int numBytes, size_t owed)
      : owed_(owed), entered_(numBytes != 0 && TclDepthGuard::enterParse(owed)), allowed_(numBytes == 0 || entered_) {
    ++tSteps;
  }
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

// Fails a parse as Tcl's own parse errors do: the parse holds no tokens and
// tells where it stopped, and the interpreter result the reason.
int refuseParse(Tcl_Interp* interp, const char* start, int numBytes, Tcl_Parse* parsePtr, int append) {
  gRefusals.fetch_add(1, std::memory_order_relaxed);
  tRefused = true;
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
  // Appended parses report to the interpreter of the parse, as Tcl's own errors do.
  if (Tcl_Interp* reportTo = append ? parsePtr->interp : interp)
    Tcl_SetObjResult(reportTo, Tcl_NewStringObj(TclDepthGuard::kScriptTooDeep, -1));
  Tcl_FreeParse(parsePtr);
  return TCL_ERROR;
}

// The "(" that opens the index of the array variable at `start` ("$name(");
// null when the text names no array element (a scalar, ${name}, a lone $).
// The name is read as Tcl reads it: letters, digits, "_" and "::" runs.
const char* indexOpen(const char* start, int numBytes) {
  const char* end = start + (numBytes < 0 ? strlen(start) : size_t(numBytes));
  const char* p = start + 1;
  while (p < end) {
    char c = *p;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      ++p;
    } else if (c == ':' && p + 1 < end && p[1] == ':') {
      while (p < end && *p == ':') ++p;
    } else {
      break;
    }
  }
  return p < end && *p == '(' ? p : nullptr;
}

enum class Step { kCommand, kNestedCommand, kVarName, kQuoted };

// Runs one of Tcl's parse steps at `start` through `tcl`, one level deep.
// Where the stack does not take the level the step is refused (a variable
// with no index recurses no further and is never refused). A refused parse
// comes back out through every level; the outermost then reports the error
// where the text it parses opened, so that callers that parse the text again
// up to the error (`subst`, which substitutes what comes before) do so once,
// on the text before it, and not once for each level that was open: for a
// variable at its "(" (as a missing ")" would be), for a bracketed command at
// its start (Tcl then finds the bracket unclosed). Other callers read the
// place only for their messages.
template <typename Call>
int parseStep(Step step, Tcl_Interp* interp, const char* start, int numBytes, Tcl_Parse* parsePtr, int append,
              Call tcl) {
  ParseLevel level(numBytes, step == Step::kNestedCommand ? TclDepthGuard::kCommandLevel : TclDepthGuard::kNestLevel);
  const bool outermost = tCalls == 0;
  int code;
  if (level.allowed() || (step == Step::kVarName && !indexOpen(start, numBytes))) {
    ++tCalls;
    code = tcl();
    --tCalls;
  } else {
    code = refuseParse(interp, start, numBytes, parsePtr, append);
  }
  if (outermost) {
    if (code != TCL_OK && tRefused) {
      if (step == Step::kVarName) {
        if (const char* open = indexOpen(start, numBytes)) parsePtr->term = open;
      } else if (step == Step::kNestedCommand) {
        parsePtr->term = start;
      }
    }
    tRefused = false;
  }
  return code;
}

}  // namespace

unsigned long TclParseOverrideRefusals() { return gRefusals.load(std::memory_order_relaxed); }

unsigned long TclParseOverrideSteps() { return tSteps; }

int Tcl_ParseCommand(Tcl_Interp* interp, const char* start, int numBytes, int nested, Tcl_Parse* parsePtr) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kParseCommand);
  return parseStep(nested ? Step::kNestedCommand : Step::kCommand, interp, start, numBytes, parsePtr, 0,
                   [&] { return tclParseCommand(interp, start, numBytes, nested, parsePtr); });
}

int Tcl_ParseVarName(Tcl_Interp* interp, const char* start, int numBytes, Tcl_Parse* parsePtr, int append) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kParseVarName);
  return parseStep(Step::kVarName, interp, start, numBytes, parsePtr, append,
                   [&] { return tclParseVarName(interp, start, numBytes, parsePtr, append); });
}

int Tcl_ParseQuotedString(Tcl_Interp* interp, const char* start, int numBytes, Tcl_Parse* parsePtr, int append,
                          const char** termPtr) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kParseQuotedString);
  return parseStep(Step::kQuoted, interp, start, numBytes, parsePtr, append,
                   [&] { return tclParseQuotedString(interp, start, numBytes, parsePtr, append, termPtr); });
}

namespace {

// Fails a pattern as Tcl's own compile errors do.
void refusePattern(Tcl_Interp* interp) {
  gRefusals.fetch_add(1, std::memory_order_relaxed);
  if (!interp) return;
  Tcl_SetObjResult(interp, Tcl_NewStringObj(TclDepthGuard::kPatternTooDeep, -1));
  Tcl_SetErrorCode(interp, "REGEXP", "REG_ETOOBIG", TclDepthGuard::kPatternTooDeepReason, nullptr);
}

// The stack on which a pattern too long for the caller's is compiled. Tcl's
// compiler refuses, with its own errors, any pattern that would take it more
// than some 14 MB of stack (its limits on the states of a pattern end every
// recursion first), so that on this one only its own limits apply.
const size_t kCompileStack = size_t(64) << 20;

// Compiles the pattern through `compile` (Tcl's own) on the calling thread's
// stack when it takes the compilation and the matching after it. A pattern
// whose levels the stack takes but whose length it does not is compiled on
// a stack of its own, so that Tcl's own limits on length apply and its
// errors stand; a pattern too complex to match in the stack left is refused
// at once for the stack, in the form of Tcl's errors. `compiled` tells that
// Tcl only looks the compiled pattern up.
template <typename Compile>
Tcl_RegExp compilePattern(Tcl_Interp* interp, const char* pattern, size_t length, bool compiled, Compile compile) {
  if (TclDepthGuard::roomForPattern(pattern, length)) return compile();
  if (!TclDepthGuard::roomToMatchPattern(pattern, length)) {
    refusePattern(interp);
    return nullptr;
  }
  if (compiled) return compile();
  Tcl_RegExp regexp = nullptr;
  if (!KtSideStack::run(kCompileStack, [&] { regexp = compile(); })) {
    refusePattern(interp);
    return nullptr;
  }
  return regexp;
}

}  // namespace

Tcl_RegExp Tcl_GetRegExpFromObj(Tcl_Interp* interp, Tcl_Obj* patObj, int flags) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kGetRegExpFromObj);
  static const Tcl_ObjType* const regexpType = Tcl_GetObjType("regexp");
  int length = 0;
  const char* pattern = Tcl_GetStringFromObj(patObj, &length);
  // Tcl compiles nothing for an object that holds the pattern compiled with
  // these flags (its private record, read while the check allows it).
  const bool compiled = ZTclLibraryCheck::tclRecordMendsOn() && patObj->typePtr == regexpType && regexpType &&
                        static_cast<TclRegexp*>(patObj->internalRep.twoPtrValue.ptr1)->flags == flags;
  return compilePattern(interp, pattern, size_t(length), compiled,
                        [&] { return tclGetRegExpFromObj(interp, patObj, flags); });
}

Tcl_RegExp Tcl_RegExpCompile(Tcl_Interp* interp, const char* pattern) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kRegExpCompile);
  return compilePattern(interp, pattern, strlen(pattern), false, [&] { return tclRegExpCompile(interp, pattern); });
}
