#pragma once
// TclTakeMetaDataObject is a member of the take meta data set: the object a
// script reaches at .tmf_set.<name>, created by the set's "create" and deleted
// by its "destroy" or with the set. It stands for one take's meta data, a root
// KtMetaDataTag whose children are the top-level tags; the set owns the root and
// deletes it after the member, which never deletes it. Its Tcl class is
// "TakeMetaData". Scripts read and save take meta data files, set and read
// tag values by dotted tag path and count the tags of a name.
// It has no children: every path below it names nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class KtMetaDataTag;
class TclHandler;

class TclTakeMetaDataObject : public TclObject {
public:
  TclTakeMetaDataObject(KtMetaDataTag* root, const KtStr& name);
  // Forgets the root; never deletes it.
  ~TclTakeMetaDataObject() override;

  const KtStr& name() const { return name_; }
  KtMetaDataTag* data() const { return root_; }

  // Null path: "TakeMetaData", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this member, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "TakeMetaData" method table; a second registration adds nothing.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs TakeMetaData:<method> on the words after the object path.
  // read file / save file: empty, or the stacked messages of the load or save.
  // set path value: empty; an empty value removes the tag and the blocks it
  //   leaves empty. A path the tree refuses to create (too deep, or an instance
  //   number past the limit) fails with that message and changes nothing.
  // value path: the tag's value, its children in the text form, or "".
  // num_tag_instances path: the count of the last component's name below the
  //   tag of the leading components, in decimal.
  // Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  KtMetaDataTag* root_;
  KtStr name_;
};
