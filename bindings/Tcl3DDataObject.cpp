#include "bindings/Tcl3DDataObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<Tcl3DDataObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

Tcl3DDataObject::Tcl3DDataObject(const KtStr& name) : name_(name) {}

Tcl3DDataObject::~Tcl3DDataObject() = default;

const KtDArray<KtStr>& Tcl3DDataObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  KtDArray<KtStr>& list = classList();
  if (list.count() == 0) {
    list.append("3DData");
    appendClassNames(list);
  }
  return list;
}

TclObjectRef Tcl3DDataObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void Tcl3DDataObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "3DData", kMethods, handleCommand, nullptr);
}

int Tcl3DDataObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

int Tcl3DDataObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) { return TclInterp::kNoCommand; }
