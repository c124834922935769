#pragma once
// TclMotionObject is a member of the motion set: the object a script reaches at
// .motion_set.<name>, created by the set's "create" and deleted by its "destroy"
// or with the set. It stands for one KaMotion, which the set owns and deletes
// after the member; the member never deletes it. Its Tcl class is "Motion".
// Scripts read and save the motion file, list the frame ids, test frames, and
// read a frame's own timecode and read and write its user tags.
// It has no children: every path below it names nothing.

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class KaFrame;
class KaMotion;
class TclHandler;

class TclMotionObject : public TclObject {
public:
  TclMotionObject(KaMotion* motion, const KtStr& name);
  // Forgets the motion; never deletes it.
  ~TclMotionObject() override;

  const KtStr& name() const { return name_; }
  KaMotion* data() const { return motion_; }

  // Null path: "Motion", "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this member, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  // Registers the "Motion" method table.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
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

  KaMotion* motion_;
  KtStr name_;
};
