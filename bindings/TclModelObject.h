#pragma once
// TclModelObject is a member of the graphic model set: the object a script reaches at
// .model_set.<name>, created by the set's "create" and deleted by its "destroy"
// or with the set. It carries its member name; its Tcl class is "Model".
// It has no children: every path below it names nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;

class TclModelObject : public TclObject {
public:
  explicit TclModelObject(const KtStr& name);
  ~TclModelObject() override;

  const KtStr& name() const { return name_; }

  // Null path: "Model", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this member, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "Model" method table.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs Model:<method>; 5 (no such command) for a name it does not know.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  KtStr name_;
};
