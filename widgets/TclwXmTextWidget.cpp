/*
 * Implements both text wrappers once, as a template over Kind, which supplies the Tcl class name
 * and the get and set text operations. registerCommands binds string and setstring under
 * Kind::kClassName. Their handlers pass a fixed argument count of 0 or 1 to runFixedCountCommand
 * together with runTextBody, which casts back to Kind and calls runMethod.
 */
#include "widgets/TclwXmTextWidget.h"

#include "shell/TclHandler.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"

namespace {

const char* const kStringMethod[] = {"string", nullptr};
const char* const kSetStringMethod[] = {"setstring", nullptr};

// Instantiated per Kind, so the cast matches the class the method was registered under; the
// trailing string parameter is ignored.
template <class Kind>
int runTextBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv, const char*) {
  return static_cast<Kind*>(object)->runMethod(handler, method, argc, argv);
}

}  // namespace

template <class Kind>
const KtDArray<KtStr>& TclwXmTextKind<Kind>::classes(const KtStr& path) {
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  // There is one static list per Kind, filled on the first null-path call; for TclwXmTextWidget it
  // begins "Text", then "Widget".
  static KtDArray<KtStr> list;
  if (list.count() == 0) {
    list.append(Kind::kClassName);
    list.append("Widget");
    appendClassNames(list);
  }
  return list;
}

template <class Kind>
void TclwXmTextKind<Kind>::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, Kind::kClassName, kStringMethod, handleStringCommand, nullptr);
  registerMethodTable(handler, Kind::kClassName, kSetStringMethod, handleSetStringCommand, nullptr);
}

template <class Kind>
int TclwXmTextKind<Kind>::handleStringCommand(int argc, const char** argv, void* record) {
  return runFixedCountCommand(argc, argv, record, 0, runTextBody<Kind>);
}

template <class Kind>
int TclwXmTextKind<Kind>::handleSetStringCommand(int argc, const char** argv, void* record) {
  return runFixedCountCommand(argc, argv, record, 1, runTextBody<Kind>);
}

template <class Kind>
int TclwXmTextKind<Kind>::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv) {
  TclInterp* interp = handler->interp();
  if (!widget()) {
    interp->setResult("Widget has been destroyed");
    return TclInterp::kError;
  }
  if (method == "string") {
    interp->setResult(Kind::getString(widget()).chars());
    return TclInterp::kOk;
  }
  if (method == "setstring") {
    KwDestroyDeferral deferral;  // a value-changed callback may destroy the widget
    // argv[0] exists because handleSetStringCommand demands exactly one argument.
    Kind::setString(widget(), argv[0]);
    interp->resetResult();  // value-changed callbacks may have left theirs
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}

// The template members are defined only in this file, so without these two lines other files using
// either wrapper would fail to link.
template class TclwXmTextKind<TclwXmTextFieldWidget>;
template class TclwXmTextKind<TclwXmTextWidget>;

// These are the Kind operations the template calls, each forwarding to the matching Kw text-field
// or text function.
KtStr TclwXmTextFieldWidget::getString(Widget widget) { return KwTextFieldGetString(widget); }
void TclwXmTextFieldWidget::setString(Widget widget, const char* text) { KwTextFieldSetString(widget, text); }
KtStr TclwXmTextWidget::getString(Widget widget) { return KwTextGetString(widget); }
void TclwXmTextWidget::setString(Widget widget, const char* text) { KwTextSetString(widget, text); }
