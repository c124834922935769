#pragma once
// TclBodyDefObject is the member of the body definition set reached at
// .bodydef_set.<name>; its data is a body definition (KhBodyDef). Its Tcl
// class is "BodyDef". The member contract is TclDataMemberObject's.
//
// A body definition is read and saved against a problem definition, named by the
// absolute path of a "ProbDef" member; the body definition keeps no reference to
// it after the call. A failing method other than "read" changes nothing.

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class TclHandler;
class KhBodyDef;

class TclBodyDefObject : public TclDataMemberObject<TclBodyDefObject, KhBodyDef> {
public:
  static constexpr const char* kClassName = "BodyDef";

  using TclDataMemberObject::TclDataMemberObject;

  // Registers "read/2", "save/2", "add_body/1", "add_real_marker/1".
  static void registerCommands(TclHandler* handler);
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
};
