#include "bindings/TclTakeMetaDataObject.h"

#include "base/KtSStream.h"
#include "defs/KhTakeMetaData.h"
#include "defs/KtMetaDataTag.h"
#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {
    "read/1", "save/1", "set/2", "value/1", "num_tag_instances/1", nullptr,
};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
            const char* path) {
  return static_cast<TclTakeMetaDataObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclTakeMetaDataObject::TclTakeMetaDataObject(KtMetaDataTag* root, const KtStr& name) : root_(root), name_(name) {}

TclTakeMetaDataObject::~TclTakeMetaDataObject() { root_ = nullptr; }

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

int TclTakeMetaDataObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv,
                                     const char*) {
  TclInterp* interp = handler->interp();

  if (method == "read") {
    KhLoadTakeMetaData(*root_, KtStr(argv[0]));
    return interp->checkPendingErrors();
  }
  if (method == "save") {
    KhSaveTakeMetaData(*root_, KtStr(argv[0]));
    return interp->checkPendingErrors();
  }
  if (method == "set") {
    // Only a path the tree refuses to create reports.
    root_->setValue(KtStr(argv[0]), KtStr(argv[1]));
    return interp->checkPendingErrors();
  }
  if (method == "value") {
    const KtMetaDataTag* tag = root_->findTag(KtStr(argv[0]));
    if (!tag) {
      interp->resetResult();
    } else if (!tag->isBlock()) {
      interp->setResult(tag->value().chars());
    } else {
      KtOSStream text;
      tag->write(text);
      interp->setResult(text.str());
    }
    return TclInterp::kOk;
  }
  if (method == "num_tag_instances") {
    interp->setResultF("%u", root_->numTagInstances(KtStr(argv[0])));
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
