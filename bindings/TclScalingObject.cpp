#include "bindings/TclScalingObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<TclScalingObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclScalingObject::TclScalingObject(KaScaling* data, const KtStr& name) : data_(data), name_(name) {}

TclScalingObject::~TclScalingObject() { data_ = nullptr; }

const KtDArray<KtStr>& TclScalingObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  KtDArray<KtStr>& list = classList();
  if (list.count() == 0) {
    list.append("Scaling");
    appendClassNames(list);
  }
  return list;
}

TclObjectRef TclScalingObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void TclScalingObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "Scaling", kMethods, handleCommand, nullptr);
}

int TclScalingObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

int TclScalingObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) {
  return TclInterp::kNoCommand;
}
