#include "bindings/TclModelObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<TclModelObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclModelObject::TclModelObject(KagModel* data, const KtStr& name) : data_(data), name_(name) {}

TclModelObject::~TclModelObject() { data_ = nullptr; }

const KtDArray<KtStr>& TclModelObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  KtDArray<KtStr>& list = classList();
  if (list.count() == 0) {
    list.append("Model");
    appendClassNames(list);
  }
  return list;
}

TclObjectRef TclModelObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void TclModelObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "Model", kMethods, handleCommand, nullptr);
}

int TclModelObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

int TclModelObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) {
  return TclInterp::kNoCommand;
}
