#pragma once
// TclTakeMetaDataObject is the member of the take meta data set reached at
// .tmf_set.<name>. It stands for one take's meta data, a root KtMetaDataTag
// whose children are the top-level tags; the root is its data. Its Tcl class is
// "TakeMetaData". The member contract is TclDataMemberObject's.
// Scripts read and save take meta data files, set and read tag values by dotted
// tag path and count the tags of a name.

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class KtMetaDataTag;
class TclHandler;

class TclTakeMetaDataObject : public TclDataMemberObject<TclTakeMetaDataObject, KtMetaDataTag> {
public:
  static constexpr const char* kClassName = "TakeMetaData";

  using TclDataMemberObject::TclDataMemberObject;

  // Registers the "TakeMetaData" method table; a second registration adds nothing.
  static void registerCommands(TclHandler* handler);
  // Runs TakeMetaData:<method> on the words after the object path.
  // read file / save file: empty, or the stacked messages of the load or save.
  // set path value: empty; the value is kept as given (save refuses one that
  //   would not read back); an empty value removes the tag and the blocks it
  //   leaves empty. A path the tree refuses to create (too deep, or an instance
  //   number past the limit), and a path or value that holds a raw NUL byte
  //   (a string made through the identity encoding), fail with a message
  //   naming the tag and change nothing.
  // value path: the tag's value, its children in the text form, or "".
  // num_tag_instances path: the count of the last component's name below the
  //   tag of the leading components, in decimal.
  // Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);
};
