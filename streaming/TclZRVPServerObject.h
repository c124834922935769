#pragma once
// TclZRVPServerObject is the script-visible joint-streaming server: a ZRVPServer
// whose hooks run Tcl scripts. The root object holds exactly one, at the path
// .zrvp_server, for the whole run. Its Tcl class is "ZRVPServer"; it has no
// children, so every path below it names nothing.
//
// The server works only inside "setislistening", "setisonline" and
// "checkforevent"; the hook scripts run inside those calls, with no arguments,
// in the caller's frame. A failing script is not reported: its message stays
// the interpreter's result. While the error script runs, "lasterror" gives the
// error's text; the last mark is kept for the mark script and after it.
// A hook script may call every method except "checkforevent", which then fails
// and polls nothing. The answer to a new client's state is empty: no
// animation, no attachment, no property.
// The object never owns the interpreter; no script runs while it is destroyed.

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"
#include "streaming/ZRVPServer.h"

class TclHandler;
class TclInterp;

class TclZRVPServerObject : public TclObject, public ZRVPServer {
public:
  static constexpr const char* kNestedPoll = "checkforevent called from an event script";

  TclZRVPServerObject() = default;
  ~TclZRVPServerObject() override;

  // Null path: "ZRVPServer", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this object, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "ZRVPServer" method table, once per process.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs ZRVPServer:<method> on the words after the object path.
  // setislistening flag: "1" when the listener is in the asked state, "0" when
  //   opening it failed (the error script has run).
  // setisonline flag, checkforevent wait: no result of their own; a hook script
  //   that ran leaves its result. checkforevent inside a hook script fails with
  //   kNestedPoll.
  // set<hook>proc script: stores the script and the handler's interpreter.
  // lasterror, lastmarktype ("start", "end" or ""), lastmarkframe, lastmarkdesc.
  // A flag that is no boolean fails with Tcl's message and touches nothing.
  // A name that matches no method returns 0 and sets nothing.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);

protected:
  void onClientConnected() override;
  void onClientDisconnected() override;
  void onError(const KtStr& text) override;
  void getInitialState(ZRVPAnimation& animation, ZRVPAttachmentMap& attachments,
                       ZRVPPropertyMap& properties) override;
  void onBeginStreaming() override;
  void onEndStreaming() override;
  void onBeginRetrieving() override {}
  void onEndRetrieving() override {}
  void onMark(const ZRVPMark& mark) override;
  void onJointAttachmentsChanged() override;
  void onClientOnline(bool) override {}
  void onString(const KtStr&) override {}
  void onPacketR() override {}

private:
  static void initClassList();
  // True when the script can run: it and the interpreter are set.
  bool canRun(const KtStr& script) const { return interp_ && !script.isNull(); }
  // Evaluates the script when it can run; its code is ignored.
  void runScript(const KtStr& script);

  TclInterp* interp_ = nullptr;
  KtStr errorScript_;
  KtStr markScript_;
  KtStr clientConnectedScript_;
  KtStr clientDisconnectedScript_;
  KtStr beginStreamingScript_;
  KtStr endStreamingScript_;
  KtStr attachmentsChangedScript_;
  KtStr lastError_;  // set only while the error script runs
  int32_t lastMarkType_ = 0;
  uint32_t lastMarkFrame_ = 0;
  KtStr lastMarkDescription_ = "";
  int scriptDepth_ = 0;  // hook scripts running now
};
