#include "streaming/TclZRVPClientObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv, const char*) {
  return static_cast<TclZRVPClientObject*>(object)->runMethod(handler, method, argc, argv);
}

}  // namespace

TclZRVPClientObject::~TclZRVPClientObject() = default;

void TclZRVPClientObject::initClassList() {
  classList().append("ZRVPClient");
  appendClassNames(classList());
}

const KtDArray<KtStr>& TclZRVPClientObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  if (classList().count() == 0) initClassList();
  return classList();
}

TclObjectRef TclZRVPClientObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void TclZRVPClientObject::registerCommands(TclHandler* handler) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  registerMethodTable(handler, "ZRVPClient", kMethods, handleCommand, nullptr);
}

int TclZRVPClientObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

int TclZRVPClientObject::runMethod(TclHandler*, const KtStr&, int, const char**) { return TclInterp::kOk; }
