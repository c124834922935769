#include "bindings/TclTakeMetaDataObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<TclTakeMetaDataObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclTakeMetaDataObject::TclTakeMetaDataObject(const KtStr& name) : name_(name) {}

TclTakeMetaDataObject::~TclTakeMetaDataObject() = default;

const KtDArray<KtStr>& TclTakeMetaDataObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  KtDArray<KtStr>& list = classList();
  if (list.count() == 0) {
    list.append("TakeMetaData");
    appendClassNames(list);
  }
  return list;
}

TclObjectRef TclTakeMetaDataObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  return TclObjectRef{this, 0};
}

void TclTakeMetaDataObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "TakeMetaData", kMethods, handleCommand, nullptr);
}

int TclTakeMetaDataObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runBody);
}

int TclTakeMetaDataObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) { return TclInterp::kNoCommand; }
