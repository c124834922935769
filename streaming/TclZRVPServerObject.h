#pragma once
// TclZRVPServerObject is the script-visible joint-streaming server: it serves live joint data to the
// streaming clients that connect.
// The root object holds exactly one, at the path .zrvp_server, for the whole
// run. Its Tcl class is "ZRVPServer"; it has no children, so every path below it
// names nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;

class TclZRVPServerObject : public TclObject {
public:
  TclZRVPServerObject() = default;
  ~TclZRVPServerObject() override;

  // Null path: "ZRVPServer", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this object, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "ZRVPServer" method table, once per process.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs ZRVPServer:<method>; a name that matches no method returns 0 and sets nothing.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);

private:
  static void initClassList();
};
