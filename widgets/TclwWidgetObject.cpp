#include "widgets/TclwWidgetObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kWidgetMethods[] = {"setsensitive/1", nullptr};

KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

int runWidgetMethod(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
                    const char* path) {
  return static_cast<TclwWidgetObject*>(object)->runMethod(handler, method, argc, argv, path);
}

}  // namespace

TclwWidgetObject::TclwWidgetObject(Widget widget, const KtStr& name) : widget_(widget), name_(name) {}

TclwWidgetObject::~TclwWidgetObject() { widget_ = nullptr; }

TclwWidgetObject* TclwWidgetObject::findChild(const KtStr& name) {
  for (TclwWidgetObject* child : children_)
    if (!child->name_.isNull() && child->name_ == name) return child;
  return nullptr;
}

const KtDArray<KtStr>& TclwWidgetObject::classes(const KtStr& path) {
  if (path.isNull()) {
    KtDArray<KtStr>& list = classList();
    if (list.count() == 0) {
      list.append("Widget");
      appendClassNames(list);
    }
    return list;
  }
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  if (TclwWidgetObject* child = findChild(head)) return child->classes(rest);
  return TclObject::classes(path);
}

TclObjectRef TclwWidgetObject::object(const KtStr& path) {
  if (path.isNull()) return TclObjectRef{this, 0};
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  if (TclwWidgetObject* child = findChild(head)) return child->object(rest);
  return TclObject::object(path);
}

void TclwWidgetObject::registerCommands(TclHandler* handler) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  registerMethodTable(handler, "Widget", kWidgetMethods, handleCommand, nullptr);
}

int TclwWidgetObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runWidgetMethod);
}

int TclwWidgetObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv, const char*) {
  TclInterp* interp = handler->interp();
  if (method == "setsensitive") {
    int sensitive;
    int code = interp->getInt(argv[0], &sensitive);
    if (code != TclInterp::kOk) return code;
    if (widget_) XtSetSensitive(widget_, Boolean(sensitive & 0xff));
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
