#pragma once
// Tcl3DDataObject is the member of the 3D point data set reached at
// .3ddata_set.<name>. Its data is one Kh3DData (a frame id and a point table
// indexed by point id, where points may be missing). Its Tcl class is "3DData".
// The member contract is TclDataMemberObject's.
// Scripts read and save 3D point files, query and add points, and fill the
// table with the predicted marker positions of one motion frame
// ("calc_predicted", through a KhpAnalyzeManager made for the call).
// Reconstruction from raw camera data ("generate") is registered but cannot
// succeed in this program: it checks its arguments and then fails.

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class Kh3DData;
class TclHandler;

class Tcl3DDataObject : public TclDataMemberObject<Tcl3DDataObject, Kh3DData> {
public:
  static constexpr const char* kClassName = "3DData";

  using TclDataMemberObject::TclDataMemberObject;

  // Registers the "3DData" method table.
  static void registerCommands(TclHandler* handler);
  // Runs 3DData:<method> on the words after the object path.
  // read file / save file: empty, or the stacked messages of the load or save.
  // num_points: the table size, missing points included.
  // has_point id: "1" or "0". point id: "x y z", or "No such point".
  // add_point id {x y z}: empty; "Point already exists" when the slot is taken;
  //   an id past Kh3DData::kMaxPointId or a coordinate beyond single precision
  //   fails and changes nothing.
  // An id below 1 fails with "Invalid point id".
  // calc_predicted probdef bodydef motion frame: empty; the table then holds one
  //   point per marker id 1 .. the highest, the predicted position (0 0 0 for
  //   a marker on no body group), and frame id 0. It fails, leaving the table
  //   as it was, with the messages of TclHandler::resolveTypedObject, "Invalid
  //   frame id", the motion's incompatible count of system variables, a
  //   highest marker id past Kh3DData::kMaxPointId, or the analysis set-up's
  //   stacked messages.
  // generate: resolves its object arguments (the messages of
  //   TclHandler::resolveTypedObject), then fails; the table is never changed.
  // Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  int addPoint(TclInterp* interp, int argc, const char** argv);
  int generate(TclHandler* handler, const char** argv);
  int calcPredicted(TclHandler* handler, const char** argv);
  // Converts the id word. Result: the conversion's message, or "Invalid point id"
  // for an id below 1, and false is returned.
  static bool pointIdArgument(TclInterp* interp, const char* word, int* id);
};
