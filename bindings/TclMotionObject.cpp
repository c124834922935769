#include "bindings/TclMotionObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<TclMotionObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclMotionObject::TclMotionObject(const KtStr& name) : name_(name) {}

TclMotionObject::~TclMotionObject() = default;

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

int TclMotionObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) { return TclInterp::kNoCommand; }
