#pragma once
// TclScalingObject is a member of the scaling set: the object a script reaches at
// .scaling_set.<name>, created by the set's "create" and deleted by its "destroy"
// or with the set. It carries its member name and the scaling (KaScaling) that
// the set made for it; the set owns that data and deletes it after the member,
// and the member never deletes it. Its Tcl class is "Scaling".
// It has no children: every path below it names nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;
class KaScaling;

class TclScalingObject : public TclObject {
public:
  // data: not owned; the set deletes it after this member.
  TclScalingObject(KaScaling* data, const KtStr& name);
  // Forgets the data without deleting it.
  ~TclScalingObject() override;

  const KtStr& name() const { return name_; }
  KaScaling* data() const { return data_; }

  // Null path: "Scaling", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this member, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "Scaling" method table.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs Scaling:<method>; 5 (no such command) for a name it does not know.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  KaScaling* data_;
  KtStr name_;
};
