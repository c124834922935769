/*
 * Binds one KaMotion to Tcl as a "Motion" set member. runMethod chooses a method by name. The
 * methods that work on one frame first resolve their id word through frameArgument. frameArgument
 * leaves its error message in the result and returns null, so each caller only has to return
 * kError. For read and save, the result and code come from the errors that checkPendingErrors
 * finds.
 */
#include "bindings/TclMotionObject.h"

#include "base/KtCheckedAllocation.h"
#include "base/KtTimecode.h"
#include "motion/KaMotion.h"
#include "shell/TclHandler.h"

namespace {

// The number after each slash fixes how many words the dispatcher passes, so runMethod indexes
// argv without checking argc.
const char* const kMotionMethods[] = {
    "read/1",
    "save/1",
    "frame_ids/0",
    "set_frame_user_tag_value/3",
    "frame_user_tag_value/2",
    "frame_user_tags/1",
    "frame_timecode/1",
    "frame_exists/1",
    nullptr,
};

const char* const kInvalidMotionFrameId = "Invalid frame id.";

}  // namespace

void TclMotionObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, kMotionMethods, handleCommand, nullptr);
}

KaFrame* TclMotionObject::frameArgument(TclInterp* interp, const char* word) {
  int id = 0;
  // A word that is not an integer keeps the message that getInt set; only a well-formed id that
  // findFrame does not know sets kInvalidMotionFrameId.
  if (interp->getInt(word, &id) != TclInterp::kOk) return nullptr;
  KaFrame* frame = data_->findFrame(id);
  if (!frame) interp->setResult(kInvalidMotionFrameId);
  return frame;
}

int TclMotionObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv, const char*) {
  TclInterp* interp = handler->interp();

  if (method == "read") {
    KtReadChecked(argv[0], [&] { data_->load(argv[0]); });
    return interp->checkPendingErrors();
  }
  if (method == "save") {
    data_->save(argv[0]);
    return interp->checkPendingErrors();
  }
  if (method == "frame_ids") {
    KtDArray<KtStr> ids;
    // Each id is formatted on its own and the strings are joined into one Tcl list, in the order
    // frames() yields them.
    for (const KaFrame* frame : data_->frames()) {
      KtStr id;
      id.sprintf("%d", frame->id());
      ids.append(id);
    }
    interp->setResult(TclInterp::mergeArray(ids).chars());
    return TclInterp::kOk;
  }
  if (method == "frame_exists") {
    int id = 0;
    if (interp->getInt(argv[0], &id) != TclInterp::kOk) return TclInterp::kError;
    // An id below 1 is an error, while a positive id with no frame is a plain "0".
    if (id <= 0) {
      interp->setResult(kInvalidMotionFrameId);
      return TclInterp::kError;
    }
    interp->setResult(data_->findFrame(id) ? "1" : "0");
    return TclInterp::kOk;
  }
  if (method == "set_frame_user_tag_value") {
    KaFrame* frame = frameArgument(interp, argv[0]);
    if (!frame) return TclInterp::kError;
    // The empty value removes the tag: the frame's null value.
    KtStr value = argv[2][0] ? KtStr(argv[2]) : KtStr();
    frame->setUserTag(KtStr(argv[1]), value);
    interp->resetResult();
    return TclInterp::kOk;
  }
  if (method == "frame_user_tag_value") {
    KaFrame* frame = frameArgument(interp, argv[0]);
    if (!frame) return TclInterp::kError;
    KtStr value = frame->userTagValue(KtStr(argv[1]));
    interp->setResult(value.isNull() ? "" : value.chars());
    return TclInterp::kOk;
  }
  if (method == "frame_user_tags") {
    KaFrame* frame = frameArgument(interp, argv[0]);
    if (!frame) return TclInterp::kError;
    KtDArray<KtStr> names;
    // A frame with no tag list gives the empty list.
    if (const KaUserTagList* tags = frame->userTags())
      for (KtListReadCursor<KaUserTag> c(tags); !c.atEnd(); c.next()) names.append(c.item().name);
    interp->setResult(TclInterp::mergeArray(names).chars());
    return TclInterp::kOk;
  }
  if (method == "frame_timecode") {
    KaFrame* frame = frameArgument(interp, argv[0]);
    if (!frame) return TclInterp::kError;
    KtStr text("");
    // Only the "master" timecode is read; a frame without one answers "".
    if (frame->hasTimecode("master")) KtTimecodeFormatPacked(text, frame->packedTimecode("master"), false);
    interp->setResult(text.chars());
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
