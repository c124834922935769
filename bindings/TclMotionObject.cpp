#include "bindings/TclMotionObject.h"

#include "base/KtTimecode.h"
#include "motion/KaMotion.h"
#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {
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

const char* const kInvalidFrameId = "Invalid frame id.";

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<TclMotionObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclMotionObject::TclMotionObject(KaMotion* motion, const KtStr& name) : motion_(motion), name_(name) {}

TclMotionObject::~TclMotionObject() { motion_ = nullptr; }

const KtDArray<KtStr>& TclMotionObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  KtDArray<KtStr>& list = classList();
  if (list.count() == 0) {
    list.append("Motion");
    appendClassNames(list);
  }
  return list;
}

TclObjectRef TclMotionObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void TclMotionObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "Motion", kMethods, handleCommand, nullptr);
}

int TclMotionObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

KaFrame* TclMotionObject::frameArgument(TclInterp* interp, const char* word) {
  int id = 0;
  if (interp->getInt(word, &id) != TclInterp::kOk) return nullptr;
  KaFrame* frame = motion_->findFrame(id);
  if (!frame) interp->setResult(kInvalidFrameId);
  return frame;
}

int TclMotionObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv, const char*) {
  TclInterp* interp = handler->interp();

  if (method == "read") {
    motion_->load(argv[0]);
    return interp->checkPendingErrors();
  }
  if (method == "save") {
    motion_->save(argv[0]);
    return interp->checkPendingErrors();
  }
  if (method == "frame_ids") {
    KtDArray<KtStr> ids;
    for (const KaFrame* frame : motion_->frames()) {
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
    if (id <= 0) {
      interp->setResult(kInvalidFrameId);
      return TclInterp::kError;
    }
    interp->setResult(motion_->findFrame(id) ? "1" : "0");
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
    if (const KaUserTagList* tags = frame->userTags())
      for (KtListReadCursor<KaUserTag> c(tags); !c.atEnd(); c.next()) names.append(c.item().name);
    interp->setResult(TclInterp::mergeArray(names).chars());
    return TclInterp::kOk;
  }
  if (method == "frame_timecode") {
    KaFrame* frame = frameArgument(interp, argv[0]);
    if (!frame) return TclInterp::kError;
    KtStr text("");
    if (frame->hasTimecode("master")) KtTimecodeFormatPacked(text, frame->packedTimecode("master"), false);
    interp->setResult(text.chars());
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
