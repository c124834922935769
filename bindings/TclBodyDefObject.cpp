#include "bindings/TclBodyDefObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<TclBodyDefObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclBodyDefObject::TclBodyDefObject(const KtStr& name) : name_(name) {}

TclBodyDefObject::~TclBodyDefObject() = default;

const KtDArray<KtStr>& TclBodyDefObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  KtDArray<KtStr>& list = classList();
  if (list.count() == 0) {
    list.append("BodyDef");
    appendClassNames(list);
  }
  return list;
}

TclObjectRef TclBodyDefObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void TclBodyDefObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "BodyDef", kMethods, handleCommand, nullptr);
}

int TclBodyDefObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

int TclBodyDefObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) { return TclInterp::kNoCommand; }
