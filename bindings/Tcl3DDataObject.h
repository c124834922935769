#pragma once
// Tcl3DDataObject is a member of the 3D point data set: the object a script reaches at
// .3ddata_set.<name>, created by the set's "create" and deleted by its "destroy"
// or with the set. It carries its member name; its Tcl class is "3DData".
// It has no children: every path below it names nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;

class Tcl3DDataObject : public TclObject {
public:
  explicit Tcl3DDataObject(const KtStr& name);
  ~Tcl3DDataObject() override;

  const KtStr& name() const { return name_; }

  // Null path: "3DData", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this member, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "3DData" method table.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs 3DData:<method>; 5 (no such command) for a name it does not know.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  KtStr name_;
};
