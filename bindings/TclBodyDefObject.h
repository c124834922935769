#pragma once
// TclBodyDefObject is a member of the body definition set: the object a script
// reaches at .bodydef_set.<name>, created by the set's "create" and deleted by its
// "destroy" or with the set. It carries its member name and the body definition
// (KhBodyDef) that the set made for it; the set owns that definition and deletes
// it after the member, and the member never deletes it. Its Tcl class is "BodyDef".
// It has no children: every path below it names nothing.
//
// A body definition is read and saved against a problem definition, named by the
// absolute path of a "ProbDef" member; the body definition keeps no reference to
// it after the call. A failing method other than "read" changes nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;
class KhBodyDef;

class TclBodyDefObject : public TclObject {
public:
  // data: not owned; the set deletes it after this member.
  TclBodyDefObject(KhBodyDef* data, const KtStr& name);
  // Forgets the definition without deleting it.
  ~TclBodyDefObject() override;

  const KtStr& name() const { return name_; }
  KhBodyDef* data() const { return data_; }

  // Null path: "BodyDef", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this member, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers "read/2", "save/2", "add_body/1", "add_real_marker/1".
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs BodyDef:<method> on the words after the path.
  // Result:
  //   read file probdef, save file probdef -> empty; "Invalid object '<path>'." or
  //       "Object is not type 'ProbDef'." for a bad probdef; the stacked
  //       messages, newest first, when the file fails
  //   add_body name            -> empty; a body with the identity base matrix,
  //                               type-one length 1 and a zero vector
  //   add_real_marker "x y z"  -> empty; "Invalid local position" over the parser's
  //       messages, or "Extra characters after local position"
  // Any other name: 5 (no such command), the result untouched.
  // Side effects: read replaces the definition; the add methods append to it.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  int readOrSave(TclHandler* handler, bool read, const char* file, const char* probDefPath);
  int addRealMarker(TclInterp* interp, const char* position);

  KhBodyDef* data_;
  KtStr name_;
};
