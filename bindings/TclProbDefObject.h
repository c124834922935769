#pragma once
// TclProbDefObject is the member of the problem definition set reached at
// .probdef_set.<name>; its data is a problem definition (KhProbDef). Its Tcl
// class is "ProbDef". The member contract is TclDataMemberObject's.
//
// Its methods read and save the definition file, answer counts and body names,
// add bodies, system variables and real markers, and read or set which system
// variable a body's transformation follows. A failing method leaves the
// definition unchanged ("read" also when memory runs out); numbers that would take an id past the range
// the file can hold are refused, never stored.

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class TclHandler;
class KhProbDef;

class TclProbDefObject : public TclDataMemberObject<TclProbDefObject, KhProbDef> {
public:
  static constexpr const char* kClassName = "ProbDef";

  using TclDataMemberObject::TclDataMemberObject;

  // Registers "read/1", "save/1", "last_sys_var_id/0", "real_marker_count/0",
  // "marker_count/0", "body_names/0", "add_body_map/3", "add_sysvar/1",
  // "add_real_marker/2", "set_transform_map/3", "transform_map/2".
  static void registerCommands(TclHandler* handler);
  // Runs ProbDef:<method> on the words after the path.
  // Result: the method's value, empty, or its message with code 1:
  //   read file, save file     -> empty; the stacked messages, newest first, on failure
  //   last_sys_var_id, real_marker_count, marker_count -> a decimal count
  //   body_names               -> Tcl list of the body names in table order
  //   add_body_map name parent id -> empty; "Body name already exists.",
  //                               "Parent does not exist.", "Body id already exists."
  //   add_sysvar description   -> the new id
  //   add_real_marker body weight -> empty; "Invalid body", "Invalid weight."
  //   set_transform_map body number sysvar -> empty; "Invalid body name",
  //                               "Invalid transform id: <number>", "Invalid transform id",
  //                               "Invalid transform sysvar"
  //   transform_map body number -> the system variable id of that transformation
  // Any other name: 5 (no such command), the result untouched.
  // Side effects: read replaces the definition only when the whole file was
  // read; the add and set methods change it.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  int read(TclInterp* interp, const char* file);
  int save(TclInterp* interp, const char* file);
  int addBodyMap(TclInterp* interp, const char* name, const char* parent, const char* id);
  int addSysVar(TclInterp* interp, const char* description);
  int addRealMarker(TclInterp* interp, const char* body, const char* weight);
  int setTransformMap(TclInterp* interp, const char* body, const char* number, const char* sysVar);
  int transformMap(TclInterp* interp, const char* body, const char* number);
};
