#include "bindings/TclProbDefObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<TclProbDefObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclProbDefObject::TclProbDefObject(const KtStr& name) : name_(name) {}

TclProbDefObject::~TclProbDefObject() = default;

const KtDArray<KtStr>& TclProbDefObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  KtDArray<KtStr>& list = classList();
  if (list.count() == 0) {
    list.append("ProbDef");
    appendClassNames(list);
  }
  return list;
}

TclObjectRef TclProbDefObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void TclProbDefObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "ProbDef", kMethods, handleCommand, nullptr);
}

int TclProbDefObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

int TclProbDefObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) { return TclInterp::kNoCommand; }
