#include "shell/TclInterp.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tcl.h>
#include <unistd.h>

#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "base/KtSystem.h"
#include "shell/TclScript.h"
#include "shell/TclScriptArchive.h"
#include "shell/TclStackBudget.h"

struct TclInterp::CommandRecord {
  TclCommandProc* proc;
  void* data;
  int commandWords = 1;     // words below this index name commands
  int wholeFrom = INT_MAX;  // words from this index on reach the procedure whole
};

namespace {

// The words of a command that Tcl called, linked to the words of the command
// that ran it; see TclInterp::wordLength.
struct WordFrame {
  int objc;
  Tcl_Obj* const* objv;
  const WordFrame* outer;
};
thread_local const WordFrame* runningWords = nullptr;

// The Tcl object behind a word that a running command got from Tcl, or null.
// The innermost command's word at the same index is tried first: words that
// are passed on keep their places.
Tcl_Obj* runningWord(const char* word, int index) {
  const WordFrame* inner = runningWords;
  if (inner && index >= 0 && index < inner->objc && inner->objv[index]->bytes == word) return inner->objv[index];
  for (const WordFrame* f = runningWords; f; f = f->outer)
    for (int i = 0; i < f->objc; ++i)
      if (f->objv[i]->bytes == word) return f->objv[i];
  return nullptr;
}

// The word with each raw NUL byte as Tcl's own NUL, C0 80, which a KtStr
// holds and messages show as "\x00".
KtStr wordWithTclNuls(const char* word, size_t length) {
  if (!memchr(word, '\0', length)) return KtStr(word, unsigned(length));
  std::string text;
  text.reserve(length + 2);
  for (size_t i = 0; i < length; ++i)
    if (word[i])
      text += word[i];
    else
      text += "\xC0\x80";
  return KtStr(text.data(), unsigned(text.size()));
}

// The string of a Tcl object whole, as wordWithTclNuls gives it; null for none.
KtStr wholeText(Tcl_Obj* object) {
  if (!object) return KtStr();
  int length = 0;
  const char* text = Tcl_GetStringFromObj(object, &length);
  return wordWithTclNuls(text, size_t(length));
}

// Whether the procedure may have its words: a word it does not take whole is
// refused when it holds a raw NUL byte, where its C string would end.
// Result: the refusal, naming the whole word.
bool wordsFit(int commandWords, int wholeFrom, Tcl_Interp* interp, int argc, const char** argv) {
  int checked = std::min(argc, wholeFrom);
  for (int i = 0; i < checked; ++i) {
    const Tcl_Obj* object = runningWord(argv[i], i);
    if (!object || !memchr(argv[i], '\0', size_t(object->length))) continue;
    KtStr text = KtStr(i < commandWords ? "Invalid command name '" : "Invalid argument '") +
                 KtQuoteForMessage(wordWithTclNuls(argv[i], size_t(object->length))) + "': it holds a NUL byte.";
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.chars(), text.length()));
    return false;
  }
  return true;
}

// The words of the interpreter's result, which is then reset.
std::vector<std::string> resultWords(Tcl_Interp* interp) {
  Tcl_Obj* list = Tcl_GetObjResult(interp);
  Tcl_IncrRefCount(list);
  int count = 0;
  Tcl_Obj** items = nullptr;
  std::vector<std::string> words;
  if (Tcl_ListObjGetElements(nullptr, list, &count, &items) == TCL_OK)
    for (int i = 0; i < count; ++i) words.push_back(Tcl_GetString(items[i]));
  Tcl_DecrRefCount(list);
  Tcl_ResetResult(interp);
  return words;
}

}  // namespace

void TclInterp::prepareProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
  Tcl_FindExecutable(n > 0 ? path : nullptr);
}

TclInterp::TclInterp() {
  prepareProcess();
  ownedInterp_ = interp_ = Tcl_CreateInterp();
  TclStackBudget budget = TclStackBudget::here();
  commandNestingLimit_ = budget.commandNesting;
  Tcl_SetRecursionLimit(interp_, budget.recursionLimit);
  commands_ = new Tcl_HashTable;
  Tcl_InitHashTable(commands_, TCL_STRING_KEYS);
  noteInterpCommand();
  setlocale(LC_ALL, "POSIX");
}

TclInterp::TclInterp(Tcl_Interp* interp)
    : interp_(interp), commandNestingLimit_(TclStackBudget::here().commandNesting) {
  commands_ = new Tcl_HashTable;
  Tcl_InitHashTable(commands_, TCL_STRING_KEYS);
  noteInterpCommand();
}

void TclInterp::noteInterpCommand() {
  Tcl_CmdInfo info;
  if (!Tcl_GetCommandInfo(interp_, "::interp", &info) || !info.objProc) return;
  interpCommand_ = info.objProc;
  interpCommandData_ = info.objClientData;
}

std::vector<Tcl_Interp*> TclInterp::family() {
  std::vector<Tcl_Interp*> found{interp_};
  Tcl_Preserve(interp_);
  if (!interpCommand_) return found;
  // Paths relative to this interpreter, each found in turn: "interp slaves
  // <path>" names the children of each.
  std::vector<Tcl_Obj*> paths{Tcl_NewListObj(0, nullptr)};
  Tcl_IncrRefCount(paths[0]);
  Tcl_Obj* words[3] = {Tcl_NewStringObj("interp", -1), Tcl_NewStringObj("slaves", -1), nullptr};
  Tcl_IncrRefCount(words[0]);
  Tcl_IncrRefCount(words[1]);
  for (size_t i = 0; i < paths.size(); ++i) {
    words[2] = paths[i];
    Tcl_ResetResult(interp_);
    if (interpCommand_(interpCommandData_, interp_, 3, words) != TCL_OK) continue;
    for (const std::string& name : resultWords(interp_)) {
      Tcl_Obj* path = Tcl_DuplicateObj(paths[i]);
      Tcl_ListObjAppendElement(nullptr, path, Tcl_NewStringObj(name.data(), int(name.size())));
      Tcl_IncrRefCount(path);
      Tcl_Interp* child = Tcl_GetSlave(interp_, Tcl_GetString(path));
      if (!child || Tcl_InterpDeleted(child)) {
        Tcl_DecrRefCount(path);
        continue;
      }
      Tcl_Preserve(child);
      found.push_back(child);
      paths.push_back(path);
    }
  }
  for (Tcl_Obj* path : paths) Tcl_DecrRefCount(path);
  Tcl_DecrRefCount(words[0]);
  Tcl_DecrRefCount(words[1]);
  Tcl_ResetResult(interp_);
  return found;
}

std::string TclInterp::commandTooDeep(size_t levels) {
  return "Command nested more than " + std::to_string(levels) + " levels deep refused.";
}

TclInterp::~TclInterp() {
  deleteCommandRecords();
  if (ownedInterp_) Tcl_DeleteInterp(ownedInterp_);
}

void TclInterp::deleteCommandRecords() {
  if (!commands_) return;
  Tcl_HashSearch search;
  for (Tcl_HashEntry* e = Tcl_FirstHashEntry(commands_, &search); e; e = Tcl_NextHashEntry(&search))
    delete static_cast<CommandRecord*>(Tcl_GetHashValue(e));
  Tcl_DeleteHashTable(commands_);
  delete commands_;
  commands_ = nullptr;
}

int TclInterp::initTclLibrary() {
  if (!KtHasEnv("TCL_LIBRARY")) {
    KtStr dir = InstallScriptLibrary(TclScriptArchive, TclScriptLibraryName, TclSystemScriptLibrary);
    putEnv((KtStr("TCL_LIBRARY=") + dir).chars());
  }
  return normalize(Tcl_Init(interp_));
}

void TclInterp::exitProcess(int status) { Tcl_Exit(status); }

namespace {

// Flushes the channel's output, blocking, so that all of it goes; the
// channel is left blocking.
// Result: false when a write failed, with the channel's own error for it
// where it has one (a reflected channel's), else Tcl's message; the
// channel's error is taken, so that its close does not tell it again.
bool flushBlocking(Tcl_Channel channel, std::string& message) {
  if (!(Tcl_GetChannelMode(channel) & TCL_WRITABLE)) return true;
  Tcl_SetChannelOption(nullptr, channel, "-blocking", "1");
  if (Tcl_Flush(channel) == TCL_OK) return true;
  message = Tcl_ErrnoMsg(Tcl_GetErrno());
  Tcl_Obj* own = nullptr;
  Tcl_GetChannelError(channel, &own);
  if (own) {
    // A reflected channel's error is its return options, then the message.
    int count = 0;
    Tcl_Obj** words = nullptr;
    if (Tcl_ListObjGetElements(nullptr, own, &count, &words) == TCL_OK && count % 2 == 1)
      message = Tcl_GetString(words[count - 1]);
    else
      message = Tcl_GetString(own);
    Tcl_DecrRefCount(own);
  }
  return false;
}

// As flushBlocking, then gives the channel back the blocking mode it had: a
// script that runs on may rely on it.
bool flushKeepingMode(Tcl_Channel channel, std::string& message) {
  Tcl_DString mode;
  Tcl_DStringInit(&mode);
  bool known = Tcl_GetChannelOption(nullptr, channel, "-blocking", &mode) == TCL_OK;
  bool flushed = flushBlocking(channel, message);
  if (known) Tcl_SetChannelOption(nullptr, channel, "-blocking", Tcl_DStringValue(&mode));
  Tcl_DStringFree(&mode);
  return flushed;
}

// Flushes the standard output and error as flushStandardChannels does;
// `fail` gets the line of each that failed.
template <typename Fail>
void flushStandard(Fail fail) {
  for (int type : {TCL_STDOUT, TCL_STDERR}) {
    Tcl_Channel channel = Tcl_GetStdChannel(type);
    std::string message;
    if (!channel || flushKeepingMode(channel, message)) continue;
    fail(std::string("flushing ") + (type == TCL_STDOUT ? "stdout" : "stderr") + ": " + message);
  }
}

}  // namespace

std::string TclInterp::flushStandardChannels() {
  std::string failures;
  flushStandard([&failures](const std::string& line) {
    if (!failures.empty()) failures += '\n';
    failures += line;
  });
  return failures;
}

bool TclInterp::closeChannels(const std::function<void(const std::string&)>& failed) {
  std::string failures;
  auto fail = [&failures, &failed](const std::string& line) {
    if (!failures.empty()) failures += '\n';
    failures += line;
    if (failed) failed(line);
  };
  flushStandard(fail);
  // Each channel by name, with the interpreters that hold it (this one
  // first). A channel is found by name again before each use: flushing or
  // closing one (a reflected channel runs a script) may close another, or
  // delete an interpreter, which stays preserved until the end.
  std::vector<Tcl_Interp*> interps = family();
  std::vector<std::pair<std::string, std::vector<Tcl_Interp*>>> channels;
  std::unordered_map<std::string, size_t> index;
  auto held = [](Tcl_Interp* interp, const std::string& name) -> Tcl_Channel {
    return Tcl_InterpDeleted(interp) ? nullptr : Tcl_GetChannel(interp, name.c_str(), nullptr);
  };
  for (Tcl_Interp* interp : interps) {
    Tcl_ResetResult(interp);
    if (Tcl_GetChannelNamesEx(interp, nullptr) != TCL_OK) continue;
    for (const std::string& name : resultWords(interp)) {
      Tcl_Channel channel = Tcl_GetChannel(interp, name.c_str(), nullptr);
      if (!channel || channel == Tcl_GetStdChannel(TCL_STDIN) || channel == Tcl_GetStdChannel(TCL_STDOUT) ||
          channel == Tcl_GetStdChannel(TCL_STDERR))
        continue;
      auto [at, added] = index.emplace(name, channels.size());
      if (added) channels.push_back({name, {}});
      channels[at->second].second.push_back(interp);
    }
  }
  // Each channel is told once, on its first failure.
  std::unordered_set<std::string> told;
  auto failOnce = [&told, &fail](const std::string& name, const std::string& message) {
    if (told.insert(name).second) fail("closing " + name + ": " + message);
  };
  // All output goes out while every channel is still open: closing one end
  // first (a listening socket with the program's own connection not yet
  // accepted, say) would reset a connection whose data is still buffered.
  for (const auto& [name, holders] : channels) {
    Tcl_Channel channel = nullptr;
    for (Tcl_Interp* interp : holders)
      if ((channel = held(interp, name))) break;
    std::string message;
    // Held by one of these alone, or only by these.
    bool theirs = holders.size() > 1 || (channel && !Tcl_IsChannelShared(channel));
    if (channel && theirs && !flushBlocking(channel, message)) failOnce(name, message);
  }
  for (const auto& [name, holders] : channels) {
    for (Tcl_Interp* interp : holders) {
      Tcl_Channel channel = held(interp, name);
      if (!channel) continue;
      Tcl_SetChannelOption(nullptr, channel, "-blocking", "1");
      Tcl_ResetResult(interp);
      if (Tcl_UnregisterChannel(interp, channel) != TCL_OK) failOnce(name, Tcl_GetStringResult(interp));
      if (!Tcl_InterpDeleted(interp)) Tcl_ResetResult(interp);
    }
  }
  if (!Tcl_InterpDeleted(interp_)) Tcl_SetObjResult(interp_, Tcl_NewStringObj(failures.data(), int(failures.size())));
  for (Tcl_Interp* interp : interps) Tcl_Release(interp);
  return failures.empty();
}

void TclInterp::putEnv(const char* assignment) { Tcl_PutEnv(assignment); }

int TclInterp::commandProc(void* record, Tcl_Interp* interp, int argc, const char** argv) {
  CommandRecord* r = static_cast<CommandRecord*>(record);
  // Every call of a command made here comes through this check, from Tcl
  // (objCommandProc) and from invoke alike.
  if (!wordsFit(r->commandWords, r->wholeFrom, interp, argc, argv)) return kError;
  return r->proc(argc, argv, r->data);
}

int TclInterp::objCommandProc(void* record, Tcl_Interp* interp, int objc, Tcl_Obj* const* objv) {
  // The words as Tcl's own string commands get them; their Tcl objects stay
  // known while the command runs.
  const char* fewWords[8];
  std::vector<const char*> manyWords;
  const char** argv = fewWords;
  if (size_t(objc) + 1 > sizeof fewWords / sizeof *fewWords) {
    manyWords.resize(size_t(objc) + 1);
    argv = manyWords.data();
  }
  for (int i = 0; i < objc; ++i) argv[i] = Tcl_GetString(objv[i]);
  argv[objc] = nullptr;
  WordFrame frame{objc, objv, runningWords};
  runningWords = &frame;
  int code = commandProc(record, interp, objc, argv);
  runningWords = frame.outer;
  return code;
}

size_t TclInterp::wordLength(const char* word) {
  const Tcl_Obj* object = runningWord(word, -1);
  return object ? size_t(object->length) : strlen(word);
}

KtStr TclInterp::wholeWord(const char* word) { return wordWithTclNuls(word, wordLength(word)); }

void TclInterp::createCommand(const char* name, TclCommandProc* proc, void* data) {
  int isNew = 0;
  Tcl_HashEntry* e = Tcl_CreateHashEntry(commands_, name, &isNew);
  if (!isNew) delete static_cast<CommandRecord*>(Tcl_GetHashValue(e));
  CommandRecord* r = new CommandRecord{proc, data};
  Tcl_SetHashValue(e, r);
  // Tcl runs the command through objCommandProc; invoke calls commandProc.
  Tcl_Command token = Tcl_CreateObjCommand(interp_, name, &TclInterp::objCommandProc, r, nullptr);
  Tcl_CmdInfo info;
  Tcl_GetCommandInfoFromToken(token, &info);
  info.proc = &TclInterp::commandProc;
  info.clientData = r;
  Tcl_SetCommandInfoFromToken(token, &info);
}

void TclInterp::setWordUse(const char* name, int commandWords, int wholeFrom) {
  Tcl_HashEntry* e = Tcl_FindHashEntry(commands_, name);
  if (!e) return;
  CommandRecord* r = static_cast<CommandRecord*>(Tcl_GetHashValue(e));
  r->commandWords = commandWords;
  r->wholeFrom = wholeFrom;
}

bool TclInterp::hasCommand(const char* name) const { return Tcl_FindHashEntry(commands_, name) != nullptr; }

int TclInterp::deleteCommand(const char* name) {
  Tcl_HashEntry* e = Tcl_FindHashEntry(commands_, name);
  if (!e) return kError;
  int code = Tcl_DeleteCommand(interp_, name);
  delete static_cast<CommandRecord*>(Tcl_GetHashValue(e));
  Tcl_DeleteHashEntry(e);
  return code;
}

int TclInterp::invoke(int argc, const char** argv) {
  Tcl_CmdInfo info;
  if (argc < 1 || !Tcl_GetCommandInfo(interp_, argv[0], &info) || (!info.proc && !info.objProc))
    return kNoCommand;
  // As Tcl's own invocation, the command starts from an empty result.
  Tcl_ResetResult(interp_);
  if (info.proc == &TclInterp::commandProc || !info.objProc)
    return normalize(info.proc(info.clientData, interp_, argc, argv));
  // A command made elsewhere (a procedure such as tcl_unknown) gets the words
  // as Tcl objects, as its string procedure would make them, but whole.
  Tcl_Obj* fewWords[8];
  std::vector<Tcl_Obj*> manyWords;
  Tcl_Obj** objv = fewWords;
  if (size_t(argc) > sizeof fewWords / sizeof *fewWords) {
    manyWords.resize(size_t(argc));
    objv = manyWords.data();
  }
  for (int i = 0; i < argc; ++i) {
    Tcl_Obj* object = runningWord(argv[i], i);
    objv[i] = object ? object : Tcl_NewStringObj(argv[i], -1);
    Tcl_IncrRefCount(objv[i]);
  }
  int code = info.objProc(info.objClientData, interp_, argc, objv);
  for (int i = 0; i < argc; ++i) Tcl_DecrRefCount(objv[i]);
  return normalize(code);
}

// Tcl_Eval and Tcl_GlobalEval are these, but then copy the result as a C
// string, which ends at a raw NUL byte.
int TclInterp::eval(const char* script) { return normalize(Tcl_EvalEx(interp_, script, -1, 0)); }
int TclInterp::eval(const TclScript& script) {
  // The reference keeps the byte code alive when the script replaces itself.
  Tcl_Obj* object = script.object();
  Tcl_IncrRefCount(object);
  int code = Tcl_EvalObjEx(interp_, object, 0);
  Tcl_DecrRefCount(object);
  return normalize(code);
}
int TclInterp::globalEval(const char* script) {
  return normalize(Tcl_EvalEx(interp_, script, -1, TCL_EVAL_GLOBAL));
}
int TclInterp::evalFile(const char* path) { return normalize(Tcl_EvalFile(interp_, path)); }
int TclInterp::recordAndEval(const char* command) { return normalize(Tcl_RecordAndEval(interp_, command, 0)); }
int TclInterp::recordOnly(const char* command) {
  return normalize(Tcl_RecordAndEval(interp_, command, TCL_NO_EVAL));
}
bool TclInterp::commandComplete(const char* text) { return Tcl_CommandComplete(text) != 0; }

KtStr TclInterp::result() const { return wholeText(Tcl_GetObjResult(interp_)); }
const char* TclInterp::resultChars() const { return Tcl_GetStringResult(interp_); }
void TclInterp::resetResult() { Tcl_ResetResult(interp_); }

void TclInterp::setResult(const char* text) {
  Tcl_SetResult(interp_, const_cast<char*>(text ? text : ""), TCL_VOLATILE);
}

void TclInterp::setResultF(const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  setResult(buffer);
}

void TclInterp::appendResult(const char* text) { Tcl_AppendResult(interp_, text, static_cast<char*>(nullptr)); }
void TclInterp::appendElement(const char* text) { Tcl_AppendElement(interp_, text); }

void TclInterp::reportPendingErrors() {
  KtMessageStack& stack = KtGlobalMessages();
  if (!stack.hasError()) return;
  KtStr text("");
  for (const KtMessage* m = stack.top(); m; m = m->next()) {
    if (m != stack.top()) text.append("\n");
    if (m->isWarning()) text.append("Warning: ");
    text.append(m->text());
  }
  setResult(text.chars());
}

int TclInterp::checkPendingErrors() {
  bool error = KtGlobalMessages().hasError();
  if (error) reportPendingErrors();
  KtGlobalMessages().clear();
  return error ? kError : kOk;
}

KtStr TclInterp::getVar(const char* name) {
  Tcl_ResetResult(interp_);
  // As Tcl_GetVar: the name may be an array element, "a(b)".
  Tcl_Obj* nameObject = Tcl_NewStringObj(name, -1);
  Tcl_IncrRefCount(nameObject);
  KtStr value = wholeText(Tcl_ObjGetVar2(interp_, nameObject, nullptr, 0));
  Tcl_DecrRefCount(nameObject);
  return value;
}

KtStr TclInterp::getVar2(const char* name1, const char* name2, int flags) {
  Tcl_ResetResult(interp_);
  return wholeText(Tcl_GetVar2Ex(interp_, name1, name2, flags));
}

const char* TclInterp::setVar(const char* name, const char* value) { return Tcl_SetVar(interp_, name, value, 0); }

const char* TclInterp::setVar2(const char* name1, const char* name2, const char* value, int flags) {
  return Tcl_SetVar2(interp_, name1, name2, value, flags);
}

int TclInterp::unsetVar(const char* name) { return normalize(Tcl_UnsetVar(interp_, name, 0)); }
int TclInterp::unsetVar2(const char* name1, const char* name2, int flags) {
  return normalize(Tcl_UnsetVar2(interp_, name1, name2, flags));
}
int TclInterp::linkVar(const char* name, void* address, int type) {
  return normalize(Tcl_LinkVar(interp_, name, static_cast<char*>(address), type));
}
void TclInterp::unlinkVar(const char* name) { Tcl_UnlinkVar(interp_, name); }

KtStr TclInterp::mergeArgv(int argc, const char* const* argv) {
  KtArray<const char*> words(argc);
  for (int i = 0; i < argc; ++i) words[i] = argv[i] ? argv[i] : "";
  char* merged = Tcl_Merge(argc, words.data());
  KtStr result(merged);
  Tcl_Free(merged);
  return result;
}

KtStr TclInterp::mergeArray(const KtDArray<KtStr>& words) {
  KtArray<const char*> argv(words.count());
  for (int i = 0; i < words.count(); ++i) argv[i] = words[i].isNull() ? "" : words[i].chars();
  return mergeArgv(argv.count(), argv.data());
}

KtStr TclInterp::mergeList(const KtList<KtStr>& words) {
  KtArray<const char*> argv;
  for (KtListReadCursor<KtStr> c(&words); !c.atEnd(); c.next())
    argv.append(c.item().isNull() ? "" : c.item().chars());
  return mergeArgv(argv.count(), argv.data());
}

KtStr TclInterp::mergeOne(const KtStr& word) {
  const char* w = word.isNull() ? "" : word.chars();
  return mergeArgv(1, &w);
}

int TclInterp::splitListRaw(const char* list, int* count, const char*** words) {
  return normalize(Tcl_SplitList(interp_, list, count, words));
}

int TclInterp::splitList(const char* list, KtDArray<KtStr>& out) {
  int count = 0;
  const char** words = nullptr;
  int code = splitListRaw(list, &count, &words);
  if (code != kOk) return code;
  out.resize(count);
  for (int i = 0; i < count; ++i) out[i] = words[i];
  freeList(words);
  return kOk;
}

void TclInterp::freeList(const char** words) { Tcl_Free(reinterpret_cast<char*>(words)); }

int TclInterp::exprBoolean(const char* expression, int* out) {
  return normalize(Tcl_ExprBoolean(interp_, expression, out));
}
int TclInterp::exprDouble(const char* expression, double* out) {
  return normalize(Tcl_ExprDouble(interp_, expression, out));
}
int TclInterp::exprLong(const char* expression, long* out) {
  return normalize(Tcl_ExprLong(interp_, expression, out));
}
int TclInterp::exprString(const char* expression) { return normalize(Tcl_ExprString(interp_, expression)); }

int TclInterp::getBoolean(const char* text, int* out) {
  Tcl_ResetResult(interp_);
  return normalize(Tcl_GetBoolean(interp_, text, out));
}
int TclInterp::getDouble(const char* text, double* out) {
  Tcl_ResetResult(interp_);
  return normalize(Tcl_GetDouble(interp_, text, out));
}
int TclInterp::getInt(const char* text, int* out) {
  Tcl_ResetResult(interp_);
  return normalize(Tcl_GetInt(interp_, text, out));
}

int TclInterp::commandsToList(const char* text, KtStr& out) {
  std::string list;
  const char* p = text ? text : "";
  for (;;) {
    while (*p == '\n' || *p == ' ' || *p == ';') ++p;
    if (!*p) break;
    list += '{';
    while (*p && *p != ';' && *p != '\n') {
      signed char c = static_cast<signed char>(*p);
      if (c < 32) {
        list += '\\';
        list += std::to_string(int(c));
        ++p;
      } else if (c == '{') {
        int depth = 0;
        do {
          if (*p == '{') ++depth;
          else if (*p == '}') --depth;
          list += *p++;
        } while (*p && depth > 0);
      } else {
        list += *p++;
      }
    }
    list += "} ";
  }
  out = list.c_str();
  return kOk;
}

int TclInterp::splitCommands(const char* text, KtDArray<KtStr>& out) {
  KtStr list;
  int code = commandsToList(text, list);
  if (code != kOk) return code;
  return splitList(list.chars(), out);
}
