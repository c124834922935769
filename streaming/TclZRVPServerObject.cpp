/*
 * Exposes ZRVPServer to Tcl scripts as a "ZRVPServer" object, built the same way as the client
 * binding: a method table is registered once and calls are dispatched to runMethod.
 * setislistening, setisonline and checkforevent share a single boolean-parsing step and are the
 * calls that drive the server. Hook scripts are stored as plain KtStr and evaluated by runScript,
 * which ignores their result code and counts nesting so checkforevent cannot poll from inside a
 * hook. The mark hook keeps the last mark's type, frame and description for the query methods.
 */
#include "streaming/TclZRVPServerObject.h"

#include "shell/TclHandler.h"

namespace {

// The number after each slash is the count of argv words runMethod reads; nullptr ends the table.
const char* const kServerMethods[] = {
    "setislistening/1",
    "setisonline/1",
    "seterrorproc/1",
    "setmarkproc/1",
    "setjointattachmentschangedproc/1",
    "setclientconnectedproc/1",
    "setclientdisconnectedproc/1",
    "setbeginstreamingproc/1",
    "setendstreamingproc/1",
    "lasterror/0",
    "lastmarktype/0",
    "lastmarkframe/0",
    "lastmarkdesc/0",
    "checkforevent/1",
    nullptr,
};

// Function-local static, built on first use and filled lazily by classes() through initClassList.
KtDArray<KtStr>& serverClassList() {
  static KtDArray<KtStr> list;
  return list;
}

// Callback for TclRunClassCommand; casts the generic object back to the server and ignores the
// trailing text argument.
int runServerBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
                  const char*) {
  return static_cast<TclZRVPServerObject*>(object)->runMethod(handler, method, argc, argv);
}

}  // namespace

TclZRVPServerObject::~TclZRVPServerObject() = default;

void TclZRVPServerObject::initClassList() {
  serverClassList().append("ZRVPServer");
  appendClassNames(serverClassList());
}

// A null path means this object; any other path is handed to the base class.
const KtDArray<KtStr>& TclZRVPServerObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  if (serverClassList().count() == 0) initClassList();
  return serverClassList();
}

TclObjectRef TclZRVPServerObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

// Only the first call registers the table; later calls, even with another handler, do nothing.
void TclZRVPServerObject::registerCommands(TclHandler* handler) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  registerMethodTable(handler, "ZRVPServer", kServerMethods, handleCommand, nullptr);
}

int TclZRVPServerObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runServerBody);
}

// The three flag methods are handled first, and a flag that fails to parse returns before any
// state changes. Setters come next; a name that matches nothing returns kOk with no result.
int TclZRVPServerObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv) {
  TclInterp* interp = handler->interp();
  struct ScriptSetter {
    const char* name;
    KtStr TclZRVPServerObject::*script;
  };
  static const ScriptSetter kSetters[] = {
      {"seterrorproc", &TclZRVPServerObject::errorScript_},
      {"setmarkproc", &TclZRVPServerObject::markScript_},
      {"setjointattachmentschangedproc", &TclZRVPServerObject::attachmentsChangedScript_},
      {"setclientconnectedproc", &TclZRVPServerObject::clientConnectedScript_},
      {"setclientdisconnectedproc", &TclZRVPServerObject::clientDisconnectedScript_},
      {"setbeginstreamingproc", &TclZRVPServerObject::beginStreamingScript_},
      {"setendstreamingproc", &TclZRVPServerObject::endStreamingScript_},
  };

  if (method == "setislistening" || method == "setisonline" || method == "checkforevent") {
    int flag = 0;
    if (interp->getBoolean(argv[0], &flag) != TclInterp::kOk) return TclInterp::kError;
    if (method == "setislistening") {
      // setListening's outcome becomes "1" or "0"; a hook that runs during the call may overwrite
      // the result before this line sets it.
      interp->setResult(setListening(flag != 0) ? "1" : "0");
    } else if (method == "setisonline") {
      setOnline(flag != 0);
    } else if (scriptDepth_ > 0) {
      interp->setResult(kNestedPoll);
      return TclInterp::kError;
    } else {
      poll(flag != 0);
    }
    return TclInterp::kOk;
  }
  for (const ScriptSetter& setter : kSetters) {
    if (method == setter.name) {
      // Hooks evaluate in the interpreter of the most recent setter call.
      interp_ = interp;
      this->*setter.script = argv[0];
      return TclInterp::kOk;
    }
  }
  if (method == "lasterror") {
    interp->setResult(lastError_.isNull() ? "" : lastError_.chars());
  } else if (method == "lastmarktype") {
    // Type 1 is "start", 2 is "end", and any other value, including the initial 0, gives an empty
    // string.
    interp->setResult(lastMarkType_ == 1 ? "start" : lastMarkType_ == 2 ? "end" : "");
  } else if (method == "lastmarkframe") {
    KtStr text;
    // Frames above INT32_MAX print as negative; for example, 4294967295 prints as -1.
    text.sprintf("%d", int(int32_t(lastMarkFrame_)));
    interp->setResult(text.chars());
  } else if (method == "lastmarkdesc") {
    // The description starts as "" and onMark replaces a null description with "", so chars() here
    // is never called on a null string.
    interp->setResult(lastMarkDescription_.chars());
  }
  return TclInterp::kOk;
}

// The eval code is discarded, so a failing script leaves its message as the interpreter's result;
// the depth counter is always restored.
void TclZRVPServerObject::runScript(const KtStr& script) {
  if (!canRun(script)) return;
  // A copy keeps the text alive while a script replaces its own hook.
  KtStr text = script;
  ++scriptDepth_;
  interp_->eval(text.chars());
  --scriptDepth_;
}

void TclZRVPServerObject::onClientConnected() { runScript(clientConnectedScript_); }

void TclZRVPServerObject::onClientDisconnected() { runScript(clientDisconnectedScript_); }

void TclZRVPServerObject::onError(const KtStr& text) {
  if (!canRun(errorScript_)) return;
  // An error inside the error script has its own text while its script runs.
  KtStr outer = lastError_;
  lastError_ = text;
  runScript(errorScript_);
  lastError_ = outer;
}

// Only the attachment map is cleared; the animation and the property map are left as the caller
// passed them.
void TclZRVPServerObject::getInitialState(ZRVPAnimation&, ZRVPAttachmentMap& attachments, ZRVPPropertyMap&) {
  attachments.clear();
}

void TclZRVPServerObject::onBeginStreaming() { runScript(beginStreamingScript_); }

void TclZRVPServerObject::onEndStreaming() { runScript(endStreamingScript_); }

void TclZRVPServerObject::onMark(const ZRVPMark& mark) {
  if (!canRun(markScript_)) return;
  // The mark is stored before the script runs, so the script can query it, and it stays after the
  // script ends.
  lastMarkType_ = mark.type;
  lastMarkFrame_ = mark.frame;
  lastMarkDescription_ = mark.description.isNull() ? KtStr("") : mark.description;
  runScript(markScript_);
}

void TclZRVPServerObject::onJointAttachmentsChanged() { runScript(attachmentsChangedScript_); }
