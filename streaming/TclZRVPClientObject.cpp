/*
 * Exposes ZRVPClient to Tcl scripts as a "ZRVPClient" object. registerCommands installs the
 * kMethods table once, and each script call goes through handleCommand, TclRunClassCommand and
 * runBody to runMethod. runMethod stores hook scripts along with the calling interpreter, checks
 * the connection state before acting, and reads back the event data the hooks kept. The on*
 * overrides copy their event data into fields and then evaluate the matching script through
 * runProc, whose depth counter lets checkforevent refuse to poll from inside a hook. No hook runs
 * until some set...proc call has stored interp_.
 */
#include "streaming/TclZRVPClientObject.h"

#include <cstdio>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "shell/TclHandler.h"

namespace {

// The number after each slash matches how many argv words runMethod reads for that method:
// connect/1 reads argv[0] and sendmark/3 reads argv[0] to argv[2]. The nullptr entry ends the
// table.
const char* const kMethods[] = {
    "connect/1",
    "disconnect/0",
    "beginstreaming/0",
    "endstreaming/0",
    "isstreaming/0",
    "isonline/0",
    "checkforevent/1",
    "seterrorproc/1",
    "setconnectionestablishedproc/1",
    "setframereceivedproc/1",
    "setattachjointproc/1",
    "setanimationchangedproc/1",
    "setonlinechangedproc/1",
    "sendmark/3",
    "lasterror/0",
    "lastframereceived/0",
    "lastchannelvalues/0",
    "lastattachedjoint/0",
    "lastattachedobject/0",
    "jointattached/2",
    "isactive/0",
    "lastrootjoints/0",
    nullptr,
};

// The function-local static is built on first use, so the list exists before any caller touches
// it; it stays empty until classes() calls initClassList.
KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

// Matches the callback shape TclRunClassCommand takes and casts the generic object back to the
// client. The trailing text argument is ignored.
int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv, const char*) {
  return static_cast<TclZRVPClientObject*>(object)->runMethod(handler, method, argc, argv);
}

// Turns a null KtStr into an empty C string, so setResult never gets a null pointer from chars().
const char* textOf(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

}  // namespace

TclZRVPClientObject::~TclZRVPClientObject() = default;

void TclZRVPClientObject::initClassList() {
  classList().append("ZRVPClient");
  appendClassNames(classList());
}

// A null path means this object itself. The list is filled on the first such call and reused
// afterwards; any other path goes to the base class.
const KtDArray<KtStr>& TclZRVPClientObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  if (classList().count() == 0) initClassList();
  return classList();
}

TclObjectRef TclZRVPClientObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

// The static flag makes every later call a no-op, even one with a different handler, so only the
// first handler gets the table.
void TclZRVPClientObject::registerCommands(TclHandler* handler) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  registerMethodTable(handler, "ZRVPClient", kMethods, handleCommand, nullptr);
}

int TclZRVPClientObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

// argc is not checked here; the argv indexes rely on the counts declared in kMethods. Script
// setters are matched first, through the member-pointer table. A method name that matches nothing
// falls through to kOk with no result set.
int TclZRVPClientObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv) {
  TclInterp* interp = handler->interp();
  struct ScriptSetter {
    const char* name;
    TclScript TclZRVPClientObject::*script;
  };
  static const ScriptSetter kSetters[] = {
      {"seterrorproc", &TclZRVPClientObject::errorScript_},
      {"setconnectionestablishedproc", &TclZRVPClientObject::connectionEstablishedScript_},
      {"setframereceivedproc", &TclZRVPClientObject::frameReceivedScript_},
      {"setattachjointproc", &TclZRVPClientObject::attachJointScript_},
      {"setanimationchangedproc", &TclZRVPClientObject::animationChangedScript_},
      {"setonlinechangedproc", &TclZRVPClientObject::onlineChangedScript_},
  };
  for (const ScriptSetter& setter : kSetters) {
    if (method == setter.name) {
      // Every hook evaluates in the interpreter of the most recent setter call, whichever
      // interpreter stored the other scripts.
      interp_ = interp;
      this->*setter.script = argv[0];
      return TclInterp::kOk;
    }
  }

  if (method == "connect") {
    if (isActive()) {
      interp->setResult("Already connected");
      return TclInterp::kError;
    }
    // The host is passed without a port, so the default from ZRVPClient's declaration applies; a
    // failed connect has already run the error hook by the time this returns.
    bool made = connect(argv[0]);
    setBoolResult(interp, made);
  } else if (method == "disconnect") {
    disconnect();
  } else if (method == "beginstreaming") {
    if (!isOnline()) {
      interp->setResult("Not on-line");
      return TclInterp::kError;
    }
    beginStreaming();
  } else if (method == "endstreaming") {
    if (!isStreaming()) {
      interp->setResult("Not streaming");
      return TclInterp::kError;
    }
    endStreaming();
  } else if (method == "isstreaming") {
    setBoolResult(interp, isStreaming());
  } else if (method == "isonline") {
    setBoolResult(interp, isOnline());
  } else if (method == "isactive") {
    setBoolResult(interp, isActive());
  } else if (method == "checkforevent") {
    int wait = 0;
    // The flag is parsed before the nesting check, so a bad flag fails with Tcl's own message even
    // inside a hook.
    if (interp->getBoolean(argv[0], &wait) != TclInterp::kOk) return TclInterp::kError;
    // A depth above zero means runProc is evaluating a hook somewhere up the stack; polling here
    // would re-enter poll while another packet is still being handled.
    if (scriptDepth_ > 0) {
      interp->setResult(kNestedPoll);
      return TclInterp::kError;
    }
    bool found = poll(wait != 0);
    setBoolResult(interp, found);
  } else if (method == "sendmark") {
    return runSendMark(interp, argv);
  } else if (method == "jointattached") {
    if (!isActive()) {
      interp->setResult("Not connected");
      return TclInterp::kError;
    }
    // The message stack is cleared so that checkPendingErrors reports only what this send pushed.
    KtGlobalMessages().clear();
    if (!sendJointAttached(argv[0], argv[1])) return interp->checkPendingErrors();
  } else if (method == "lasterror") {
    // lastError_ is non-null only while the error script runs; outside it, the link error from the
    // last connect or drop is shown.
    interp->setResult(textOf(lastError_.isNull() ? linkError() : lastError_));
  } else if (method == "lastframereceived") {
    // The cast prints frames above INT32_MAX as negative numbers; for example, frame 4294967295
    // prints as -1.
    interp->setResultF("%d", int(int32_t(lastFrame_)));
  } else if (method == "lastchannelvalues") {
    KtOSStream text;
    for (int i = 0; i < lastChannelValues_.count(); ++i) {
      if (i > 0) text << ' ';
      // The values are separated by single spaces and promoted to double before formatting; an
      // empty array gives an empty result.
      text << double(lastChannelValues_[i]);
    }
    interp->setResult(text.str());
  } else if (method == "lastattachedjoint") {
    interp->setResult(textOf(lastAttachedJoint_));
  } else if (method == "lastattachedobject") {
    interp->setResult(textOf(lastAttachedObject_));
  } else if (method == "lastrootjoints") {
    KtDArray<KtStr> roots;
    // A root is any joint whose parent name is null or empty.
    for (const ZRVPJointInfo& joint : lastAnimation_)
      if (joint.parent.isNull() || joint.parent.length() == 0) roots.append(joint.name);
    interp->setResult(TclInterp::mergeArray(roots).chars());
  }
  return TclInterp::kOk;
}

// "start" maps to 1 and "end" to 2; any other word is rejected before the frame is parsed. The
// frame is read as int and converted to uint32_t, so -1 is sent as 4294967295.
int TclZRVPClientObject::runSendMark(TclInterp* interp, const char** argv) {
  KtStr word(argv[0]);
  int type = word == "start" ? 1 : word == "end" ? 2 : 0;
  if (type == 0) {
    interp->setResult("Invalid mark type");
    return TclInterp::kError;
  }
  int frame = 0;
  if (interp->getInt(argv[1], &frame) != TclInterp::kOk) return TclInterp::kError;
  KtGlobalMessages().clear();
  // A refused description leaves its reason; a failed send has run the error script.
  if (!ZRVPClient::sendMark(type, uint32_t(frame), argv[2])) return interp->checkPendingErrors();
  return TclInterp::kOk;
}

void TclZRVPClientObject::runProc(const TclScript& script) {
  // runProc has no early return, so the depth counter is restored even when the script fails.
  ++scriptDepth_;
  int code = interp_->eval(script);
  --scriptDepth_;
  if (code != TclInterp::kOk) fprintf(stderr, "ERROR: %s\n", interp_->resultChars());
}

void TclZRVPClientObject::onConnectionEstablished() {
  if (canRun(connectionEstablishedScript_)) runProc(connectionEstablishedScript_);
}

void TclZRVPClientObject::onError(const KtStr& text) {
  if (!canRun(errorScript_)) return;
  // An error inside the error script has its own text while its script runs.
  KtStr outer = lastError_;
  lastError_ = text;
  runProc(errorScript_);
  lastError_ = outer;
}

void TclZRVPClientObject::onAnimationChanged(const ZRVPAnimation& animation) {
  if (!canRun(animationChangedScript_)) return;
  // Data are stored only after canRun passes, so an event with no script leaves the previously
  // kept data in place.
  lastAnimation_ = animation.joints;
  runProc(animationChangedScript_);
}

void TclZRVPClientObject::onOnlineChanged() {
  if (canRun(onlineChangedScript_)) runProc(onlineChangedScript_);
}

void TclZRVPClientObject::onJointAttached(const KtStr& joint, const KtStr& object) {
  if (!canRun(attachJointScript_)) return;
  lastAttachedJoint_ = joint;
  lastAttachedObject_ = object;
  runProc(attachJointScript_);
}

void TclZRVPClientObject::onFrameReceived(uint32_t frame, const KtArray<float>& values, const ZRVPTimecode&) {
  if (!canRun(frameReceivedScript_)) return;
  lastFrame_ = frame;
  lastChannelValues_ = values;
  runProc(frameReceivedScript_);
}
