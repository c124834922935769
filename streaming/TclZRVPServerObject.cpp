#include "streaming/TclZRVPServerObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv, const char*) {
  return static_cast<TclZRVPServerObject*>(object)->runMethod(handler, method, argc, argv);
}

}  // namespace

TclZRVPServerObject::~TclZRVPServerObject() = default;

void TclZRVPServerObject::initClassList() {
  classList().append("ZRVPServer");
  appendClassNames(classList());
}

const KtDArray<KtStr>& TclZRVPServerObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  if (classList().count() == 0) initClassList();
  return classList();
}

TclObjectRef TclZRVPServerObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void TclZRVPServerObject::registerCommands(TclHandler* handler) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  registerMethodTable(handler, "ZRVPServer", kMethods, handleCommand, nullptr);
}

int TclZRVPServerObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

int TclZRVPServerObject::runMethod(TclHandler*, const KtStr&, int, const char**) { return TclInterp::kOk; }
