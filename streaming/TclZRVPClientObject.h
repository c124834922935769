#pragma once
// TclZRVPClientObject is the script-visible joint-streaming client: a
// ZRVPClient whose hooks run Tcl scripts. The root object holds exactly one,
// at the path .zrvp_client, for the whole run. Its Tcl class is "ZRVPClient";
// it has no children, so every path below it names nothing.
//
// The client works only inside "connect", "checkforevent" and the sending
// methods; the hook scripts run inside those calls, with no arguments, in the
// caller's frame. A script that ends with any code but TCL_OK writes "ERROR: "
// and its result on a line of standard error. Six events have scripts:
// errors, the accepted greeting, frames, joint attachments, complete
// animations and the online flag. An event keeps its data (frame number and
// channel values, animation joints, attached joint and object) for the query
// methods only when its script is set; the data survive disconnect and
// connect. While the error script runs, "lasterror" gives the error's text;
// outside it, the reason the last connect or its greeting failed, or the client
// dropped the connection (empty when neither happened), until the next connect.
// A hook script may call every method except "checkforevent", which then
// fails and polls nothing; "disconnect" ends the handling of the event, and
// the call that ran the script returns normally.
// The object never owns the interpreter; no script runs while it is destroyed.

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"
#include "shell/TclScript.h"
#include "streaming/ZRVPClient.h"

class TclHandler;
class TclInterp;

class TclZRVPClientObject : public TclObject, public ZRVPClient {
public:
  static constexpr const char* kNestedPoll = "checkforevent called from an event script";

  TclZRVPClientObject() = default;
  ~TclZRVPClientObject() override;

  // Null path: "ZRVPClient", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this object, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "ZRVPClient" method table, once per process.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs ZRVPClient:<method> on the words after the object path.
  // connect host: "1" when the TCP connection was made, "0" when not (the
  //   error script has run); "Already connected" while the socket is open.
  // disconnect; beginstreaming ("Not on-line" unless online); endstreaming
  //   ("Not streaming" unless streaming); sendmark start|end frame description
  //   ("Invalid mark type", Tcl's integer message, ZRVPClient::kMarkTooLong);
  //   jointattached joint object ("Not connected" while the socket is closed,
  //   ZRVPClient::kNamesTooLong): no result of their own; a failed send runs
  //   the error script and, but for jointattached, disconnects.
  // checkforevent wait: "1" or "0" from ZRVPClient::poll; kNestedPoll inside
  //   a hook script.
  // isstreaming, isonline, isactive: "1" or "0".
  // set<hook>proc script: stores the script and the handler's interpreter.
  // lasterror, lastframereceived, lastchannelvalues, lastattachedjoint,
  //   lastattachedobject, lastrootjoints: the kept data.
  // A flag that is no boolean, or a frame that is no integer, fails with Tcl's
  // message and touches nothing. A name that matches no method returns 0 and
  // sets nothing.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);

protected:
  void onConnectionEstablished() override;
  void onDisconnected() override {}
  void onError(const KtStr& text) override;
  void onAnimationChanged(const ZRVPAnimation& animation) override;
  void onOnlineChanged() override;
  void onStreamingChanged() override {}
  void onRetrievingChanged() override {}
  void onJointAttached(const KtStr& joint, const KtStr& object) override;
  void onJointProperties(const ZRVPJointProperty&) override {}
  void onFrameReceived(uint32_t frame, const KtArray<float>& values, const ZRVPTimecode& timecode) override;
  void onMark(const ZRVPMark&) override {}

private:
  static void initClassList();
  // True when the script can run: it and the interpreter are set.
  bool canRun(const TclScript& script) const { return interp_ && !script.isNull(); }
  // Evaluates the script (which may replace itself); a code other than TCL_OK
  // writes "ERROR: <result>" to standard error.
  void runProc(const TclScript& script);
  int runSendMark(TclInterp* interp, const char** argv);
  void setBoolResult(TclInterp* interp, bool value) { interp->setResult(value ? "1" : "0"); }

  TclInterp* interp_ = nullptr;
  TclScript errorScript_;
  TclScript connectionEstablishedScript_;
  TclScript frameReceivedScript_;
  TclScript attachJointScript_;
  TclScript animationChangedScript_;
  TclScript onlineChangedScript_;
  KtStr lastError_;  // set only while the error script runs
  uint32_t lastFrame_ = 0;
  KtArray<float> lastChannelValues_;
  KtDArray<ZRVPJointInfo> lastAnimation_;
  KtStr lastAttachedJoint_;
  KtStr lastAttachedObject_;
  int scriptDepth_ = 0;  // hook scripts running now
};
