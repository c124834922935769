#pragma once
// TclModelObject is a member of the graphic model set: the object a script reaches at
// .model_set.<name>, created by the set's "create" and deleted by its "destroy"
// or with the set. It carries its member name and the graphic model (KagModel) that
// the set made for it; the set owns that data and deletes it after the member,
// and the member never deletes it. Its Tcl class is "Model".
// It has no children: every path below it names nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;
class KagModel;

class TclModelObject : public TclObject {
public:
  // data: not owned; the set deletes it after this member.
  TclModelObject(KagModel* data, const KtStr& name);
  // Forgets the data without deleting it.
  ~TclModelObject() override;

  const KtStr& name() const { return name_; }
  KagModel* data() const { return data_; }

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
  KagModel* data_;
  KtStr name_;
};
