#include "app/TclPatternOverride.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Tcl's command record (the compile procedure of a command is reachable only
// there) and its compile environment, whose code the guards below extend.
#include <tclCompile.h>
#include <tclInt.h>

#include "app/ZTclLibraryCheck.h"
#include "base/KtNextFunction.h"
#include "shell/TclDepthGuard.h"
#include "shell/TclGlobMatch.h"

const char* const kAssemblyStrmatchRefused = "Assembly code with strmatch refused.";

int Tcl_StringCaseMatch(const char* str, const char* pattern, int nocase) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kStringCaseMatch);
  return TclGlobMatchUtf(str, pattern, nocase);
}

int Tcl_StringMatch(const char* str, const char* pattern) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kStringMatch);
  return TclGlobMatchUtf(str, pattern, 0);
}

int TclUniCharMatch(const Tcl_UniChar* string, int strLen, const Tcl_UniChar* pattern, int ptnLen, int nocase) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kUniCharMatch);
  return TclGlobMatchUnicode(string, strLen, pattern, ptnLen, nocase);
}

namespace {

const KtNextFunction<Tcl_Interp*()> tclCreateInterp("Tcl", "Tcl_CreateInterp");

}  // namespace

Tcl_Interp* Tcl_CreateInterp() {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kCreateInterp);
  Tcl_Interp* interp = tclCreateInterp();
  TclAdjustPatternCommands(interp);
  return interp;
}

namespace {

// Tcl's own procedures of the adjusted commands, the same in every interpreter.
CompileProc* gStringMatchCompile = nullptr;
CompileProc* gSwitchCompile = nullptr;
CompileProc* gRegexpCompile = nullptr;
CompileProc* gAssembleCompile = nullptr;
Tcl_ObjCmdProc* gAssembleCmd = nullptr;
Tcl_ObjCmdProc* gAssembleNre = nullptr;
Tcl_ObjCmdProc* gGlobCmd = nullptr;
Tcl_ObjCmdProc* gInterpCmd = nullptr;
Tcl_ObjCmdProc* gInterpNre = nullptr;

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

// Tcl's instruction at `pc` takes this many bytes.
int instructionBytes(const unsigned char* pc) {
  static const InstructionDesc* const table = static_cast<const InstructionDesc*>(TclGetInstructionTable());
  return table[*pc].numBytes;
}

// Appends `bytes` to the code being compiled.
void emit(CompileEnv* env, const unsigned char* bytes, size_t count) {
  while (env->codeEnd - env->codeNext < std::ptrdiff_t(count)) TclExpandCodeArray(env);
  memcpy(env->codeNext, bytes, count);
  env->codeNext += count;
}

void emitInt4(CompileEnv* env, unsigned char op, int operand) {
  unsigned char bytes[5] = {op};
  TclStoreInt4AtPtr(operand, bytes + 1);
  emit(env, bytes, 5);
}

// Appends the push of an empty literal.
void emitPushEmpty(CompileEnv* env) {
  int index = TclRegisterLiteral(env, const_cast<char*>(""), 0, 0);
  if (index <= 255) {
    const unsigned char bytes[] = {INST_PUSH1, static_cast<unsigned char>(index)};
    emit(env, bytes, 2);
  } else {
    emitInt4(env, INST_PUSH4, index);
  }
}

void needStack(CompileEnv* env, int depth) {
  if (env->maxStackDepth < depth) env->maxStackDepth = depth;
}

// Tcl's `strmatch` instruction matches a text that is a pure byte array
// with Tcl's own byte matcher, which the program cannot replace; any other
// text goes to Tcl_StringCaseMatch or TclUniCharMatch, which it does. So the
// code compiled for `string match`, `switch` and `regexp` (which compiles a
// regular expression that is a glob pattern in disguise, `^a.*b` say, to
// `strmatch`) gives the text a string form first, through `strtrimLeft` with
// an empty set, which leaves every value as it is, byte arrays with both
// forms: a byte array then matches as its characters, as `string match` run
// as a command matches it.

// Tcl's own compile of `string match` or `regexp`, then, where its last
// instruction is a case-sensitive `strmatch`, the guard of the text on top of
// the stack before it.
int compileGuarded(CompileProc* tcl, Tcl_Interp* interp, Tcl_Parse* parsePtr, Command* cmdPtr, CompileEnv* envPtr) {
  const int start = int(envPtr->codeNext - envPtr->codeStart);
  const int depth = envPtr->currStackDepth;
  int code = tcl(interp, parsePtr, cmdPtr, envPtr);
  if (code != TCL_OK) return code;
  const unsigned char* pc = envPtr->codeStart + start;
  const unsigned char* last = nullptr;
  while (pc < envPtr->codeNext) {
    last = pc;
    pc += instructionBytes(pc);
  }
  if (!last || last[0] != INST_STR_MATCH || last[1] != 0 || pc != envPtr->codeNext) return TCL_OK;
  envPtr->codeNext -= 2;
  emitPushEmpty(envPtr);
  const unsigned char rest[] = {INST_STR_TRIM_LEFT, INST_STR_MATCH, 0};
  emit(envPtr, rest, sizeof rest);
  // Pattern, text and the empty set.
  needStack(envPtr, depth + 3);
  return TCL_OK;
}

int stringMatchCompile(Tcl_Interp* interp, Tcl_Parse* parsePtr, Command* cmdPtr, CompileEnv* envPtr) {
  // Where libtcl's own calls do not reach the matchers here, its strmatch
  // instruction would match with Tcl's own: the command is called instead.
  if (!ZTclLibraryCheck::globMatchOn()) return TCL_ERROR;
  return compileGuarded(gStringMatchCompile, interp, parsePtr, cmdPtr, envPtr);
}

int regexpCompile(Tcl_Interp* interp, Tcl_Parse* parsePtr, Command* cmdPtr, CompileEnv* envPtr) {
  return compileGuarded(gRegexpCompile, interp, parsePtr, cmdPtr, envPtr);
}

// `switch`: Tcl's own compile; for -glob (and -regexp, where an arm's
// expression is a glob pattern in disguise) it pushes the value once, then
// tests the arms in order, each as `push pattern; over 1; strmatch`. The
// first such test among the switch's own instructions (those of the commands
// nested in its value and bodies are skipped) jumps to a guard appended
// after the switch, which makes the value safe for every arm and jumps back:
//   over 1              ->  jump4 guard
//   ...end of switch...     jump1 past the guard
//                           guard: over 1; push ""; strtrimLeft; jump4 back
int switchCompile(Tcl_Interp* interp, Tcl_Parse* parsePtr, Command* cmdPtr, CompileEnv* envPtr) {
  const int start = int(envPtr->codeNext - envPtr->codeStart);
  const int depth = envPtr->currStackDepth;
  const int firstNested = envPtr->numCommands;
  int code = gSwitchCompile(interp, parsePtr, cmdPtr, envPtr);
  if (code != TCL_OK) return code;
  const int end = int(envPtr->codeNext - envPtr->codeStart);
  // The code ranges of the nested commands, by their start.
  std::map<int, int> nested;
  for (int i = firstNested; i < envPtr->numCommands; ++i) {
    const CmdLocation& location = envPtr->cmdMapPtr[i];
    if (location.codeOffset < start || location.numCodeBytes <= 0) continue;
    int& stop = nested[location.codeOffset];
    stop = std::max(stop, location.codeOffset + location.numCodeBytes);
  }
  int over = -1;
  for (int pc = start; pc < end;) {
    auto skip = nested.find(pc);
    if (skip != nested.end()) {
      pc = skip->second;
      continue;
    }
    const unsigned char* at = envPtr->codeStart + pc;
    if (at[0] == INST_OVER && TclGetInt4AtPtr(at + 1) == 1 && pc + 7 <= end && at[5] == INST_STR_MATCH) {
      if (at[6] == 0) over = pc;
      break;
    }
    pc += instructionBytes(at);
  }
  if (over < 0) return TCL_OK;
  // The jump past the guard, whose distance depends on the push of the
  // empty literal (two bytes or five).
  const int jumpPast = end;
  const unsigned char placeholder[] = {INST_JUMP1, 0};
  emit(envPtr, placeholder, 2);
  const int guard = int(envPtr->codeNext - envPtr->codeStart);
  emitInt4(envPtr, INST_OVER, 1);
  emitPushEmpty(envPtr);
  const unsigned char trim = INST_STR_TRIM_LEFT;
  emit(envPtr, &trim, 1);
  const int back = int(envPtr->codeNext - envPtr->codeStart);
  emitInt4(envPtr, INST_JUMP4, over + 5 - back);
  const int after = int(envPtr->codeNext - envPtr->codeStart);
  envPtr->codeStart[jumpPast + 1] = static_cast<unsigned char>(after - jumpPast);
  envPtr->codeStart[over] = INST_JUMP4;
  TclStoreInt4AtPtr(guard - over, envPtr->codeStart + over + 1);
  // The value, a pattern, the value again and the empty set.
  needStack(envPtr, depth + 4);
  return TCL_OK;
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

// A hidden command (a safe interpreter's glob); null when there is none.
Command* findHidden(Tcl_Interp* interp, const char* name) {
  Tcl_HashTable* hidden = reinterpret_cast<Interp*>(interp)->hiddenCmdTablePtr;
  Tcl_HashEntry* entry = hidden ? Tcl_FindHashEntry(hidden, name) : nullptr;
  return entry ? static_cast<Command*>(Tcl_GetHashValue(entry)) : nullptr;
}

// True when the words are `interp create ...` ("cr" is the shortest
// abbreviation Tcl takes).
bool createsChild(int objc, Tcl_Obj* const objv[]) {
  if (objc < 2) return false;
  int length = 0;
  const char* word = Tcl_GetStringFromObj(objv[1], &length);
  return length >= 2 && strncmp(word, "create", size_t(length)) == 0;
}

// Adjusts the child that `interp create` made, named by the result, which
// stays as it is. Tcl_CreateInterp does it already where libtcl's own calls
// reach it; where they do not, this keeps it for the children of scripts.
void adjustCreated(Tcl_Interp* interp, int code, int objc, Tcl_Obj* const objv[]) {
  if (code != TCL_OK || !createsChild(objc, objv)) return;
  Tcl_Obj* path = Tcl_GetObjResult(interp);
  Tcl_IncrRefCount(path);
  if (Tcl_Interp* child = Tcl_GetChild(interp, Tcl_GetString(path))) TclAdjustPatternCommands(child);
  Tcl_SetObjResult(interp, path);
  Tcl_DecrRefCount(path);
}

int interpCmd(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  int code = gInterpCmd(data, interp, objc, objv);
  adjustCreated(interp, code, objc, objv);
  return code;
}

// Tcl's makes a child at once and leaves nothing to run after.
int interpNre(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  int code = gInterpNre(data, interp, objc, objv);
  adjustCreated(interp, code, objc, objv);
  return code;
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
  // The command records are Tcl's private ones.
  if (!ZTclLibraryCheck::tclRecordMendsOn()) return;
  if (Command* match = findCommand(interp, "::tcl::string::match")) {
    match->objProc = stringMatchCmd;
    replace(match->compileProc, gStringMatchCompile, stringMatchCompile);
  }
  if (Command* sw = findCommand(interp, "::switch")) replace(sw->compileProc, gSwitchCompile, switchCompile);
  if (Command* re = findCommand(interp, "::regexp")) replace(re->compileProc, gRegexpCompile, regexpCompile);
  if (Command* assemble = findCommand(interp, "::tcl::unsupported::assemble")) {
    replace(assemble->objProc, gAssembleCmd, assembleCmd);
    replace(assemble->nreProc, gAssembleNre, assembleNre);
    replace(assemble->compileProc, gAssembleCompile, assembleCompile);
  }
  Command* glob = findCommand(interp, "::glob");
  if (!glob) glob = findHidden(interp, "glob");
  if (glob) replace(glob->objProc, gGlobCmd, globCmd);
  if (Command* childMaker = findCommand(interp, "::interp")) {
    replace(childMaker->objProc, gInterpCmd, interpCmd);
    replace(childMaker->nreProc, gInterpNre, interpNre);
  }
}
