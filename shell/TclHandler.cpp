/*
 * Connects a Tcl interpreter to a tree of objects and to a line-based command connection. At
 * install time the handler puts its own `unknown` in front of Tcl's, which is renamed
 * `tcl_unknown`. A command word that names no Tcl command is then tried as `path.method`, either
 * against the objects stacked by `with` in kWithVar or as an absolute path. Each class of the
 * object gets `class:method path args`. Object lookups and dispatch lists are cached per path and
 * word, and both caches are dropped whenever TclObject::treeGeneration changes. Connection lines
 * collect in a TclCommandBuffer; each complete command is evaluated, and the answer is a status
 * line, a line count, the result and the prompt.
 */
#include "shell/TclHandler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <tcl.h>

#include "base/KtLog.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"

namespace {

// Installed under these fixed names; when the interpreter outlives the handler, the destructor
// deletes them by name.
const char* const kTopLevelCommands[] = {"unknown", "with", "endwith", "debug", "random"};

TclHandler* handlerOf(void* data) { return static_cast<TclHandler*>(data); }

}  // namespace

// A failed library initialization is only reported on stderr; the commands are installed all the
// same.
TclHandler::TclHandler() {
  ownedInterp_ = new TclInterp;
  if (ownedInterp_->initTclLibrary() != TclInterp::kOk) {
    std::cerr << "Tcl initialization failed.\n" << ownedInterp_->resultChars() << "\n";
  }
  installCommands(ownedInterp_);
}

// The interpreter is not owned here, so the destructor takes the handler's commands back instead
// of deleting it.
TclHandler::TclHandler(TclInterp* wrapper) { installCommands(wrapper); }

TclHandler::~TclHandler() {
  if (!ownedInterp_ && interp_) {
    // The interpreter lives on: take back every command that points at this handler.
    for (const KtStr& name : createdCommands_) interp_->deleteCommand(name.chars());
    for (const char* name : kTopLevelCommands) interp_->deleteCommand(name);
    // Deleting `unknown` above leaves Tcl's own handler under tcl_unknown; it gets its name back
    // only if it still exists.
    interp_->eval("if {[llength [info commands tcl_unknown]]} {rename tcl_unknown unknown}");
  }
  delete ownedInterp_;
  // Records are the client data of the method commands, so they are deleted only after those
  // commands are gone with the interpreter or by name.
  for (TclMethodRecord* record : records_) delete record;
}

// The rename must come before createCommand("unknown"), or Tcl's handler would be replaced rather
// than kept for unknownCommand to call. The buffer is rebuilt with this interpreter's nesting
// limit, and resetResult clears what the evals left.
void TclHandler::installCommands(TclInterp* wrapper) {
  interp_ = wrapper;
  pending_ = TclCommandBuffer(size_t(TclInterp::kMaxCommandLength), interp_->commandNestingLimit());
  interp_->eval("rename unknown tcl_unknown");
  interp_->createCommand("unknown", &TclHandler::unknownProc, this);
  // The unknown word is a command name; the words after it go on whole to
  // the command that takes them, which checks them itself.
  interp_->setWordUse("unknown", 2, 2);
  interp_->createCommand("with", &TclHandler::withProc, this);
  interp_->createCommand("endwith", &TclHandler::endwithProc, this);
  interp_->createCommand("debug", &TclHandler::debugProc, this);
  interp_->createCommand("random", &TclHandler::randomProc, this);
  interp_->resetResult();
}

// Takes ownership of `record`: it is deleted at once when the name is already a command, which is
// left untouched, and otherwise kept until destruction. The name is stored so the destructor can
// delete the command.
bool TclHandler::addMethodCommand(const KtStr& name, TclCommandProc* proc, TclMethodRecord* record) {
  if (interp_->hasCommand(name.chars())) {
    delete record;
    return false;
  }
  interp_->createCommand(name.chars(), proc, record);
  records_.append(record);
  createdCommands_.append(name);
  return true;
}

// Splits at the last colon, so "a:b:m" gives class "a:b" and method "m"; a null word or one
// without a colon gives an empty class and the whole word as method.
void TclHandler::splitCommandName(const KtStr& word, KtStr* className, KtStr* method) {
  int colon;
  if (!word.isNull() && word.findLast(':', &colon)) {
    *className = word.left(colon);
    *method = word.from(colon + 1);
  } else {
    *className = "";
    *method = word;
  }
}

// Both caches hold pointers into the tree; a new tree generation empties them before any lookup
// reads them.
void TclHandler::checkRemembered() {
  if (pathsGeneration_ == TclObject::treeGeneration()) return;
  paths_.clear();
  words_.clear();
  pathsGeneration_ = TclObject::treeGeneration();
}

TclObject* TclHandler::rememberedObject(const char* path) {
  checkRemembered();
  if (paths_.empty()) return nullptr;
  key_.assign(path);
  auto it = paths_.find(key_);
  return it == paths_.end() ? nullptr : it->second;
}

// emplace leaves an existing entry for the same path as it is.
void TclHandler::rememberObject(const char* path, TclObject* object) {
  checkRemembered();
  object->markRemembered();
  paths_.emplace(path, object);
}

// With no root or a null path, the result is a static empty list. Otherwise the head that
// TclSplitPath splits off is dropped and the rest is looked up from the root.
const KtDArray<KtStr>& TclHandler::classesOf(const KtStr& path) {
  static const KtDArray<KtStr> none;
  if (!root_ || path.isNull()) return none;
  // An object of the tree answers for its path as its parents would.
  if (TclObject* object = rememberedObject(path.chars())) return object->ownClasses();
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  return root_->classes(rest);
}

// An empty path or one starting with "." is resolved from the root, the cache first; any other
// path is resolved only against `relativeTo`. Only objects that the ref does not own are cached,
// since an owned one is the caller's to delete. On a type mismatch an owned object is deleted
// here, and on either failure the result holds the message.
TclObjectRef TclHandler::resolveTypedObject(const char* path, const char* className, TclObject* relativeTo) {
  TclObjectRef ref;
  if (path[0] == '\0' || path[0] == '.') {
    if (TclObject* object = root_ ? rememberedObject(path) : nullptr) {
      ref.object = object;
    } else if (root_) {
      KtStr head, rest;
      TclSplitPath(KtStr(path), &head, &rest);
      ref = root_->object(rest);
      if (ref.object && !ref.owned) rememberObject(path, ref.object);
    }
  } else if (relativeTo) {
    ref = relativeTo->object(KtStr(path));
  }
  if (!ref.object) {
    interp_->setResult((KtStr("Invalid object '") + KtQuoteForMessage(path) + "'.").chars());
    return TclObjectRef{nullptr, ref.owned};
  }
  if (!ref.object->isA(className)) {
    interp_->setResult((KtStr("Object is not type '") + className + "'.").chars());
    if (ref.owned) delete ref.object;
    return TclObjectRef{};
  }
  return ref;
}

// An unset variable reads as no objects, and the interpreter's result is cleared.
KtStr TclHandler::currentObjectsVar() {
  KtStr value = interp_->getVar(kWithVar);
  if (value.isNull()) {
    interp_->setResult("");
    return KtStr("");
  }
  return value;
}

void TclHandler::currentObjects(KtDArray<KtStr>& out) { interp_->splitList(currentObjectsVar().chars(), out); }

// Splits the word at its last dot. For example, ".a.b.move 1 2" on an object of classes Shape and
// Obj tries "Shape:move .a.b 1 2", then "Obj:move .a.b 1 2". The first answer other than
// kNoCommand is returned.
int TclHandler::dispatchObjectCommand(const char* word, int argc, const char** argv) {
  if (debug_) {
    std::cerr << "Handling command: " << word << " ";
    for (int i = 0; i < argc; ++i) std::cerr << argv[i] << " ";
    std::cerr << "\n";
  }
  if (!root_) return TclInterp::kNoCommand;
  // Held here: a command may empty the table of words.
  std::shared_ptr<const Dispatch> dispatch;
  checkRemembered();
  key_.assign(word);
  auto found = words_.find(key_);
  if (found != words_.end()) {
    dispatch = found->second;
  } else {
    KtStr w(word);
    int dot;
    if (!w.findLast('.', &dot)) return TclInterp::kNoCommand;
    KtStr path = w.left(dot);
    KtStr method = w.from(dot + 1);
    bool remembered = rememberedObject(path.chars()) != nullptr;
    const KtDArray<KtStr>& classes = classesOf(path);
    if (classes.count() == 0) return TclInterp::kNoCommand;
    std::shared_ptr<Dispatch> made = std::make_shared<Dispatch>();
    made->path = path;
    for (const KtStr& className : classes) made->commands.push_back(className + ":" + method);
    // Kept once the path names an object of the tree, as its class list then stays.
    if (remembered) words_.emplace(word, made);
    dispatch = std::move(made);
  }

  // Sixteen slots take up to 14 arguments plus the command and path; with argc 15, the 17 words go
  // to the heap.
  const char* stackWords[16];
  std::vector<const char*> heapWords;
  const char** words = stackWords;
  if (argc + 2 > 16) {
    heapWords.resize(size_t(argc) + 2);
    words = heapWords.data();
  }
  words[1] = dispatch->path.chars();
  for (int i = 0; i < argc; ++i) words[i + 2] = argv[i];
  for (const KtStr& command : dispatch->commands) {
    words[0] = command.chars();
    if (debug_) {
      std::cerr << "new command: ";
      for (int i = 0; i < argc + 2; ++i) std::cerr << words[i] << " ";
      std::cerr << "\n";
    }
    // Nothing ran when the answer is kNoCommand, so the class list is still valid.
    int code = interp_->invoke(argc + 2, words);
    if (code != TclInterp::kNoCommand) return code;
  }
  return TclInterp::kNoCommand;
}

// A word without a leading "." is tried as a method of each current object, newest first, then
// given to Tcl's own unknown. A word with one is dispatched as an absolute path. Every way that
// finds nothing ends in the "Unknown command" error.
int TclHandler::unknownCommand(int argc, const char** argv) {
  if (echo_) KtLogWrite((KtStr("Tcl: ") + TclInterp::mergeArgv(argc, argv)).chars());
  const char* word = argv[0];
  if (word[0] != '.') {
    KtDArray<KtStr> objects;
    currentObjects(objects);
    for (int i = objects.count() - 1; i >= 0; --i) {
      KtStr qualified = objects[i] + "." + word;
      int code = dispatchObjectCommand(qualified.chars(), argc - 1, argv + 1);
      if (code != TclInterp::kNoCommand) return code;
    }
    // Tcl's handler gets its own name as first word, followed by the unknown word and its
    // arguments.
    KtArray<const char*> words(argc + 1);
    words[0] = "tcl_unknown";
    for (int i = 0; i < argc; ++i) words[i + 1] = argv[i];
    int code = interp_->invoke(words.count(), words.data());
    if (code == TclInterp::kError) quoteWordInUnknownMessage(word);
    if (code != TclInterp::kNoCommand) return code;
  } else {
    int code = dispatchObjectCommand(word, argc - 1, argv + 1);
    if (code != TclInterp::kNoCommand) return code;
  }
  interp_->setResult((KtStr("Unknown command '") + KtQuoteForMessage(word) + "'.").chars());
  return TclInterp::kError;
}

// Rewrites only Tcl's two exact messages naming the word, and only when quoting would change the
// word.
void TclHandler::quoteWordInUnknownMessage(const char* word) {
  KtStr quoted = KtQuoteForMessage(word);
  if (quoted == word) return;
  // Tcl's unknown names the word in these two messages of its own; any other
  // error is the message of a command it ran, and stays as it is.
  static const char kInvalid[] = "invalid command name \"";
  static const char kAmbiguous[] = "ambiguous command name \"";
  KtStr result = interp_->result();
  KtStr invalid = KtStr(kInvalid) + word + "\"";
  KtStr ambiguous = KtStr(kAmbiguous) + word + "\": ";
  if (result == invalid) {
    interp_->setResult((KtStr(kInvalid) + quoted + "\"").chars());
  } else if (result.comparePrefix(ambiguous.chars()) == 0) {
    // The candidates are commands of the interpreter, named in full.
    KtStr candidates = result.from(ambiguous.length());
    interp_->setResult((KtStr(kAmbiguous) + quoted + "\": " + KtEscapeForMessage(candidates)).chars());
  }
}

int TclHandler::unknownProc(int argc, const char** argv, void* data) {
  TclHandler* h = handlerOf(data);
  // argv[0] is "unknown" itself; argv[1] is the word that was not found.
  if (argc < 2) {
    h->interp_->setResult("wrong # args: should be \"unknown word ?arg ...?\"");
    return TclInterp::kError;
  }
  return h->unknownCommand(argc - 1, argv + 1);
}

int TclHandler::withProc(int argc, const char** argv, void* data) { return handlerOf(data)->withCommand(argc, argv); }

// With no argument, returns the current list. A relative argument is tried against the current
// objects from the first listed on, and the first that names an object wins. A third argument is a
// script run with the object pushed, which is popped again afterwards.
int TclHandler::withCommand(int argc, const char** argv) {
  if (argc == 1) {
    KtStr value = currentObjectsVar();
    interp_->setResult(value.chars());
    return TclInterp::kOk;
  }
  const char* arg = argv[1];
  KtStr path;
  if (arg[0] == '\0') {
    path = "";
  } else if (arg[0] == '.') {
    if (namesObject(arg)) path = arg;
  } else {
    KtDArray<KtStr> objects;
    currentObjects(objects);
    for (const KtStr& object : objects) {
      KtStr candidate = object + "." + arg;
      if (namesObject(candidate)) {
        path = candidate;
        break;
      }
    }
  }
  if (path.isNull()) {
    interp_->setResult((KtStr("Unknown object '") + KtQuoteForMessage(arg) + "'.").chars());
    return TclInterp::kError;
  }
  if (debug_) std::cerr << "Executing lappend " << kWithVar << " \"" << path.chars() << "\".\n";
  // Appended as a list element: no character of the path is ever evaluated.
  const char* list =
      interp_->setVar2(kWithVar, nullptr, path.chars(), TCL_APPEND_VALUE | TCL_LIST_ELEMENT | TCL_LEAVE_ERR_MSG);
  if (!list) return TclInterp::kError;
  interp_->setResult(list);
  if (argc != 3) return TclInterp::kOk;

  int code = interp_->eval(argv[2]);
  // Kept because endwith resets the result.
  KtStr kept = interp_->result();
  // The pop happens whatever the script returned, so `with` stays balanced; only a failed pop
  // overrides the script's code.
  int popped = endwith();
  if (popped != TclInterp::kOk) return popped;
  interp_->setResult(kept.chars());
  return code;
}

int TclHandler::endwithProc(int, const char**, void* data) { return handlerOf(data)->endwith(); }

// Drops the last element: ".a .a.b" becomes ".a". An empty list is an error.
int TclHandler::endwith() {
  KtDArray<KtStr> objects;
  currentObjects(objects);
  if (objects.count() == 0) {
    interp_->setResult("No current objects.");
    return TclInterp::kError;
  }
  objects.resize(objects.count() - 1);
  interp_->setVar(kWithVar, TclInterp::mergeArray(objects).chars());
  interp_->resetResult();
  return TclInterp::kOk;
}

int TclHandler::debugProc(int argc, const char** argv, void* data) {
  TclHandler* h = handlerOf(data);
  if (argc != 2) {
    h->interp_->setResult("Debug requires 1 parameter.");
    return TclInterp::kError;
  }
  int flag;
  // Any Tcl boolean is accepted, such as yes, 0 or true.
  int code = h->interp_->getBoolean(argv[1], &flag);
  if (code != TclInterp::kOk) return code;
  h->debug_ = flag;
  h->interp_->resetResult();
  return TclInterp::kOk;
}

int TclHandler::randomProc(int argc, const char**, void* data) {
  TclHandler* h = handlerOf(data);
  if (argc != 1) {
    h->interp_->setResult("Random requires 0 parameters.");
    return TclInterp::kError;
  }
  // drand48 gives a double in [0, 1).
  h->interp_->setResultF("%g", drand48());
  return TclInterp::kOk;
}

// Needs exactly three words, each a double that fits a float: "1 2 3" passes, "1 2" does not. The
// word list is freed on every path, and `out` is written only on success.
int TclHandler::parsePoint(const char* list, float out[3]) {
  int count = 0;
  const char** words = nullptr;
  int code = interp_->splitListRaw(list, &count, &words);
  if (code != TclInterp::kOk) return code;
  if (count != 3) {
    TclInterp::freeList(words);
    interp_->setResult("The given point must be a list containing 3 floats.");
    return TclInterp::kError;
  }
  double values[3];
  for (int i = 0; i < 3; ++i) {
    code = interp_->getDouble(words[i], &values[i]);
    if (code != TclInterp::kOk) {
      TclInterp::freeList(words);
      return code;
    }
  }
  TclInterp::freeList(words);
  // A point is geometry: an infinity, or a number no float holds, is none.
  for (double v : values) {
    if (!KtFitsFloat(v)) {
      interp_->setResult("The given point must be a list containing 3 floats.");
      return TclInterp::kError;
    }
  }
  for (int i = 0; i < 3; ++i) out[i] = float(values[i]);
  return TclInterp::kOk;
}

void TclHandler::recordInHistory(const char* command) { interp_->recordOnly(command); }

int TclHandler::evalAndRecord(const char* command) {
  interp_->recordOnly(command);
  int code = interp_->eval(command);
  KtStr kept = interp_->result();
  interp_->setResult(kept.chars());
  return code;
}

// A partial command left from before is dropped; the greeting, if set, precedes the first prompt.
void TclHandler::connectionOpened() {
  pending_.clear();
  KtStr first = greeting_.isNull() ? KtStr("") : greeting_;
  write((first + promptText()).chars());
}

// What the peer left open never runs.
void TclHandler::connectionClosed() { pending_.clear(); }

// A whole line comes here; a long one arrives through linePart and ends in longLineEnded. Both
// paths meet in lineEnded.
void TclHandler::handleLine(const char* line, size_t n) {
  pending_.appendLine(line, n);
  lineEnded();
}

void TclHandler::linePart(const char* bytes, size_t n) { pending_.appendPart(bytes, n); }

void TclHandler::longLineEnded() {
  pending_.endLine();
  lineEnded();
}

// An incomplete buffer keeps collecting and answers with the continuation prompt "+ ". A refused
// command answers with its refusal as an error. Otherwise the text is taken out, recorded and
// evaluated. Global messages are cleared after every line.
void TclHandler::lineEnded() {
  if (!pending_.complete()) {
    write("+ ");
  } else if (pending_.refused()) {
    const char* refusal = pending_.refusal();
    pending_.clear();
    writeAnswer(TclInterp::kError, refusal);
    endTurn();
  } else {
    std::string command = pending_.take();
    if (debug_) std::cerr << "command: '" << command.c_str() << "'\n";
    int code = interp_->recordAndEval(command.c_str());
    // Read in place: a result may be large.
    const char* result = interp_->resultChars();
    if (debug_) std::cerr << "result: " << result << "\n";
    writeAnswer(code, result);
    endTurn();
  }
  KtGlobalMessages().clear();
}

// Code 1 with result "a\nb" gives "error\n2\na\nb\n". An empty result counts as one line, and a
// code outside 0..5 gets no status line.
std::string TclHandler::resultText(int code, const char* result) {
  static const char* const kStatus[] = {"ok\n", "error\n", "return\n", "break\n", "continue\n", "unknown\n"};
  const size_t length = strlen(result);
  std::string text;
  // Room for the prompt too, so that adding it copies nothing.
  text.reserve(length + 256);
  if (code >= 0 && code <= 5) text += kStatus[code];
  text += std::to_string(std::count(result, result + length, '\n') + 1);
  text += '\n';
  text.append(result, length);
  text += '\n';
  return text;
}

// Current objects ".a" and ".a.b" give ".a .a.b> "; with none the prompt is just "> ".
KtStr TclHandler::promptText() {
  KtDArray<KtStr> objects;
  currentObjects(objects);
  KtStr prompt("");
  for (int i = 0; i < objects.count(); ++i) {
    if (i > 0) prompt.append(" ");
    prompt.append(objects[i]);
  }
  prompt.append("> ");
  return prompt;
}

void TclHandler::writeResult(int code, const KtStr& result) { write(resultText(code, result.chars())); }

void TclHandler::writePrompt() { write(promptText().chars()); }

// Result and prompt go out in a single write.
void TclHandler::writeAnswer(int code, const char* result) {
  std::string answer = resultText(code, result);
  answer += promptText().chars();
  write(std::move(answer));
}
