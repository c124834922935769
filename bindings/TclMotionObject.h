#pragma once
// TclMotionObject is the member of the motion set reached at
// .motion_set.<name>; its data is one KaMotion. Its Tcl class is "Motion".
// The member contract is TclDataMemberObject's.
// Scripts read and save the motion file, list the frame ids, test frames, and
// read a frame's own timecode and read and write its user tags.

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class KaFrame;
class KaMotion;
class TclHandler;

class TclMotionObject : public TclDataMemberObject<TclMotionObject, KaMotion> {
public:
  static constexpr const char* kClassName = "Motion";

  using TclDataMemberObject::TclDataMemberObject;

  // Registers the "Motion" method table.
  static void registerCommands(TclHandler* handler);
  // Runs Motion:<method> on the words after the object path.
  // read file / save file: empty, or the stacked messages of the load or save.
  // frame_ids: Tcl list of the ids, ascending.
  // frame_exists id: "1" or "0"; "Invalid frame id." for an id below 1.
  // set_frame_user_tag_value id name value: empty; an empty value removes the tag.
  // frame_user_tag_value id name: the value, "" when the frame lacks the tag.
  // frame_user_tags id: Tcl list of the tag names in list order.
  // frame_timecode id: the frame's own timecode "hh:mm:ss:ff", or "".
  // The per-frame methods fail with "Invalid frame id." when no frame has the id.
  // Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  // The frame that the id word names. Result: on failure the integer
  // conversion's message or "Invalid frame id.", and null is returned.
  KaFrame* frameArgument(TclInterp* interp, const char* word);
};
