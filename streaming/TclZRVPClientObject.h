#pragma once
// TclZRVPClientObject is the script-visible joint-streaming client: it connects to one streaming
// server and reports what the server sends.
// The root object holds exactly one, at the path .zrvp_client, for the whole
// run. Its Tcl class is "ZRVPClient"; it has no children, so every path below it
// names nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;

class TclZRVPClientObject : public TclObject {
public:
  TclZRVPClientObject() = default;
  ~TclZRVPClientObject() override;

  // Null path: "ZRVPClient", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this object, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "ZRVPClient" method table, once per process.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs ZRVPClient:<method>; a name that matches no method returns 0 and sets nothing.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);

private:
  static void initClassList();
};
