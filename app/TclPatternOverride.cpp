#include "app/TclPatternOverride.h"

#include <cstring>
#include <string>
#include <vector>

// Tcl's command record: the compile procedure of a command is reachable only there.
#include <tclInt.h>

#include "app/TclLibraryFunction.h"
#include "shell/TclDepthGuard.h"
#include "shell/TclGlobMatch.h"

const char* const kAssemblyStrmatchRefused = "Assembly code with strmatch refused.";

int Tcl_StringCaseMatch(const char* str, const char* pattern, int nocase) {
  return TclGlobMatchUtf(str, pattern, nocase);
}

int Tcl_StringMatch(const char* str, const char* pattern) { return TclGlobMatchUtf(str, pattern, 0); }

int TclUniCharMatch(const Tcl_UniChar* string, int strLen, const Tcl_UniChar* pattern, int ptnLen, int nocase) {
  return TclGlobMatchUnicode(string, strLen, pattern, ptnLen, nocase);
}

Tcl_Interp* Tcl_CreateInterp() {
  using Fn = Tcl_Interp*();
  static Fn* const tcl = TclLibraryFunction<Fn>("Tcl_CreateInterp");
  Tcl_Interp* interp = tcl();
  TclAdjustPatternCommands(interp);
  return interp;
}

namespace {

// Tcl's own procedures of the adjusted commands, the same in every interpreter.
CompileProc* gStringMatchCompile = nullptr;
CompileProc* gSwitchCompile = nullptr;
CompileProc* gAssembleCompile = nullptr;
Tcl_ObjCmdProc* gAssembleCmd = nullptr;
Tcl_ObjCmdProc* gAssembleNre = nullptr;
Tcl_ObjCmdProc* gGlobCmd = nullptr;

int countStars(const char* text, int length) {
  int stars = 0;
  for (int i = 0; i < length; ++i)
    if (text[i] == '*') ++stars;
  return stars;
}

Tcl_Token* wordAfter(Tcl_Token* token) { return token + token->numComponents + 1; }

// Tcl's TclStringMatchObj: the form of the text picks the matcher.
int matchObjects(Tcl_Obj* text, Tcl_Obj* pattern, int nocase) {
  static const Tcl_ObjType* const unicodeType = Tcl_GetObjType("string");
  static const Tcl_ObjType* const bytesType = Tcl_GetObjType("bytearray");
  auto pureBytes = [](Tcl_Obj* obj) { return obj->typePtr == bytesType && obj->bytes == nullptr; };
  if (text->typePtr == unicodeType || text->typePtr == nullptr) {
    int length = 0;
    int patternLength = 0;
    Tcl_UniChar* chars = Tcl_GetUnicodeFromObj(text, &length);
    Tcl_UniChar* patternChars = Tcl_GetUnicodeFromObj(pattern, &patternLength);
    return TclGlobMatchUnicode(chars, length, patternChars, patternLength, nocase);
  }
  if (pureBytes(text) && pureBytes(pattern) && !nocase) {
    int length = 0;
    int patternLength = 0;
    unsigned char* bytes = Tcl_GetByteArrayFromObj(text, &length);
    unsigned char* patternBytes = Tcl_GetByteArrayFromObj(pattern, &patternLength);
    return TclGlobMatchBytes(bytes, length, patternBytes, patternLength);
  }
  return TclGlobMatchUtf(Tcl_GetString(text), Tcl_GetString(pattern), nocase);
}

// `string match ?-nocase? pattern string`, as Tcl's own with TclGlobMatch.
int stringMatchCmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  int nocase = 0;
  if (objc < 3 || objc > 4) {
    Tcl_WrongNumArgs(interp, 1, objv, "?-nocase? pattern string");
    return TCL_ERROR;
  }
  if (objc == 4) {
    int length = 0;
    const char* option = Tcl_GetStringFromObj(objv[1], &length);
    if (length > 1 && strncmp(option, "-nocase", size_t(length)) == 0) {
      nocase = TCL_MATCH_NOCASE;
    } else {
      Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad option \"%s\": must be -nocase", option));
      Tcl_SetErrorCode(interp, "TCL", "LOOKUP", "INDEX", "option", option, nullptr);
      return TCL_ERROR;
    }
  }
  Tcl_SetObjResult(interp, Tcl_NewBooleanObj(matchObjects(objv[objc - 1], objv[objc - 2], nocase)));
  return TCL_OK;
}

// Inline only with a literal pattern of few "*"; otherwise the command is
// invoked (a compile procedure that fails leaves the command to run).
int stringMatchCompile(Tcl_Interp* interp, Tcl_Parse* parsePtr, Command* cmdPtr, CompileEnv* envPtr) {
  if (parsePtr->numWords != 3 && parsePtr->numWords != 4) return TCL_ERROR;
  Tcl_Token* pattern = wordAfter(parsePtr->tokenPtr);
  if (parsePtr->numWords == 4) pattern = wordAfter(pattern);
  if (pattern->type != TCL_TOKEN_SIMPLE_WORD || countStars(pattern[1].start, pattern[1].size) > kInlineStars)
    return TCL_ERROR;
  return gStringMatchCompile(interp, parsePtr, cmdPtr, envPtr);
}

// The patterns of a compiled `switch` are words of the command itself.
int switchCompile(Tcl_Interp* interp, Tcl_Parse* parsePtr, Command* cmdPtr, CompileEnv* envPtr) {
  if (countStars(parsePtr->commandStart, parsePtr->commandSize) > kInlineStars) return TCL_ERROR;
  return gSwitchCompile(interp, parsePtr, cmdPtr, envPtr);
}

bool holdsStrmatch(int objc, Tcl_Obj* const objv[]) {
  for (int i = 1; i < objc; ++i)
    if (strstr(Tcl_GetString(objv[i]), "strmatch")) return true;
  return false;
}

int refuseAssembly(Tcl_Interp* interp) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(kAssemblyStrmatchRefused, -1));
  return TCL_ERROR;
}

int assembleCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (holdsStrmatch(objc, objv)) return refuseAssembly(interp);
  return gAssembleCmd(data, interp, objc, objv);
}

int assembleNre(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (holdsStrmatch(objc, objv)) return refuseAssembly(interp);
  return gAssembleNre(data, interp, objc, objv);
}

int assembleCompile(Tcl_Interp* interp, Tcl_Parse* parsePtr, Command* cmdPtr, CompileEnv* envPtr) {
  if (memmem(parsePtr->commandStart, size_t(parsePtr->commandSize), "strmatch", 8)) return TCL_ERROR;
  return gAssembleCompile(interp, parsePtr, cmdPtr, envPtr);
}

// True when the word ends in a backslash that escapes nothing.
bool endsInLoneBackslash(Tcl_Obj* word) {
  int length = 0;
  const char* text = Tcl_GetStringFromObj(word, &length);
  int run = 0;
  while (run < length && text[length - 1 - run] == '\\') ++run;
  return run % 2 == 1;
}

// The index of glob's first pattern after its options, and whether they
// join the patterns into one; objc when Tcl will refuse the options.
int firstGlobPattern(int objc, Tcl_Obj* const objv[], bool* join) {
  static const char* const options[] = {"-directory", "-join", "-nocomplain", "-path", "-tails", "-types", "--", nullptr};
  enum { kDirectory, kJoin, kNoComplain, kPath, kTails, kTypes, kLast };
  int i = 1;
  while (i < objc) {
    int index = 0;
    if (Tcl_GetIndexFromObj(nullptr, objv[i], options, "option", 0, &index) != TCL_OK)
      return Tcl_GetString(objv[i])[0] == '-' ? objc : i;
    ++i;
    if (index == kLast) break;
    if (index == kJoin) *join = true;
    if (index == kDirectory || index == kPath || index == kTypes) ++i;
  }
  return i;
}

// Puts the caller's patterns from `from` on back into Tcl's "no files
// matched" message, which ends by quoting them as handed on.
void nameOwnPatterns(Tcl_Interp* interp, int from, int objc, Tcl_Obj* const objv[], const std::vector<Tcl_Obj*>& words) {
  std::string handed;
  std::string own;
  for (int i = from; i < objc; ++i) {
    const char* space = i > from ? " " : "";
    handed = handed + space + Tcl_GetString(words[size_t(i)]);
    own = own + space + Tcl_GetString(objv[i]);
  }
  handed += '"';
  own += '"';
  std::string message = Tcl_GetStringResult(interp);
  if (handed == own || message.rfind("no files matched glob pattern", 0) != 0 || message.size() < handed.size() ||
      message.compare(message.size() - handed.size(), handed.size(), handed) != 0)
    return;
  message.replace(message.size() - handed.size(), handed.size(), own);
  Tcl_SetObjResult(interp, Tcl_NewStringObj(message.data(), int(message.size())));
}

// Tcl's scan of a file name pattern takes a backslash at its very end for a
// quoted directory separator, and reads on past the end; each pattern that
// ends so is handed on with the separator in its place (with -join, the
// last: the others are joined by one).
int globCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  for (int i = 1; i < objc; ++i) {
    int length = 0;
    const char* word = Tcl_GetStringFromObj(objv[i], &length);
    if (!TclDepthGuard::roomForFilePattern(word, size_t(length))) {
      Tcl_SetObjResult(interp, Tcl_NewStringObj(TclDepthGuard::kFilePatternTooDeep, -1));
      return TCL_ERROR;
    }
  }
  bool join = false;
  const int first = firstGlobPattern(objc, objv, &join);
  std::vector<Tcl_Obj*> words(objv, objv + objc);
  for (int i = join ? objc - 1 : first; i < objc; ++i) {
    if (i < first || !endsInLoneBackslash(objv[i])) continue;
    int length = 0;
    const char* text = Tcl_GetStringFromObj(objv[i], &length);
    words[size_t(i)] = Tcl_NewStringObj(text, length - 1);
    Tcl_AppendToObj(words[size_t(i)], "/", 1);
    Tcl_IncrRefCount(words[size_t(i)]);
  }
  int code = gGlobCmd(data, interp, objc, words.data());
  if (code == TCL_ERROR) nameOwnPatterns(interp, join ? objc - 1 : first, objc, objv, words);
  for (int i = 0; i < objc; ++i)
    if (words[size_t(i)] != objv[i]) Tcl_DecrRefCount(words[size_t(i)]);
  return code;
}

Command* findCommand(Tcl_Interp* interp, const char* name) {
  return reinterpret_cast<Command*>(Tcl_FindCommand(interp, name, nullptr, TCL_GLOBAL_ONLY));
}

// Notes Tcl's own procedure the first time, and puts ours in its place.
template <typename Proc>
void replace(Proc*& field, Proc*& own, Proc* ours) {
  if (!field || field == ours) return;
  if (!own) own = field;
  if (field == own) field = ours;
}

}  // namespace

void TclAdjustPatternCommands(Tcl_Interp* interp) {
  if (Command* match = findCommand(interp, "::tcl::string::match")) {
    match->objProc = stringMatchCmd;
    replace(match->compileProc, gStringMatchCompile, stringMatchCompile);
  }
  if (Command* sw = findCommand(interp, "::switch")) replace(sw->compileProc, gSwitchCompile, switchCompile);
  if (Command* assemble = findCommand(interp, "::tcl::unsupported::assemble")) {
    replace(assemble->objProc, gAssembleCmd, assembleCmd);
    replace(assemble->nreProc, gAssembleNre, assembleNre);
    replace(assemble->compileProc, gAssembleCompile, assembleCompile);
  }
  if (Command* glob = findCommand(interp, "::glob")) replace(glob->objProc, gGlobCmd, globCmd);
}
