/*
 * Exposes a Motif text field to Tcl as class "TextField" with string and setstring methods. Each
 * handler fixes the argument bounds on its method record, then passes runBody to
 * runWrapperCommand. runBody casts the object back to this wrapper and calls runMethod, which
 * refuses to touch a widget that has been destroyed.
 */
#include "widgets/TclwXmTextFieldWidget.h"

#include "shell/TclHandler.h"
#include "widgets/KwTextField.h"

namespace {

const char* const kStringMethod[] = {"string", nullptr};
const char* const kSetStringMethod[] = {"setstring", nullptr};

// The trailing string parameter is ignored, and the object must really be a TclwXmTextFieldWidget,
// since static_cast does no runtime check.
int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv, const char*) {
  return static_cast<TclwXmTextFieldWidget*>(object)->runMethod(handler, method, argc, argv);
}

}  // namespace

const KtDArray<KtStr>& TclwXmTextFieldWidget::classes(const KtStr& path) {
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  // Filled once, on the first null-path call; every later null-path caller gets this same static
  // array back.
  static KtDArray<KtStr> list;
  if (list.count() == 0) {
    list.append("TextField");
    list.append("Widget");
    appendClassNames(list);
  }
  return list;
}

void TclwXmTextFieldWidget::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "TextField", kStringMethod, handleStringCommand, nullptr);
  registerMethodTable(handler, "TextField", kSetStringMethod, handleSetStringCommand, nullptr);
}

int TclwXmTextFieldWidget::handleStringCommand(int argc, const char** argv, void* record) {
  TclMethodRecord* r = static_cast<TclMethodRecord*>(record);
  r->minArgs = r->maxArgs = 0;
  return runWrapperCommand(argc, argv, record, runBody);
}

int TclwXmTextFieldWidget::handleSetStringCommand(int argc, const char** argv, void* record) {
  TclMethodRecord* r = static_cast<TclMethodRecord*>(record);
  r->minArgs = r->maxArgs = 1;
  return runWrapperCommand(argc, argv, record, runBody);
}

int TclwXmTextFieldWidget::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv) {
  TclInterp* interp = handler->interp();
  if (!widget()) {
    interp->setResult("Widget has been destroyed");
    return TclInterp::kError;
  }
  if (method == "string") {
    interp->setResult(KwTextFieldGetString(widget()).chars());
    return TclInterp::kOk;
  }
  if (method == "setstring") {
    // Reading argv[0] relies on handleSetStringCommand having fixed both bounds at exactly one
    // argument.
    KwTextFieldSetString(widget(), argv[0]);
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
