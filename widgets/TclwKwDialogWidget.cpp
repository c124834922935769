/*
 * Exposes two dialog wrappers to Tcl, KwDialog and KwWorkingDialog, which share a method-runner
 * template, a child-making template and a class-list helper. A KwDialog is set up in build: its
 * scripts record is allocated, the options fill the ok, apply and cancel scripts and the button
 * layout, and the record becomes the dialog's clientData so the three handlers find their scripts.
 * The working dialog takes only a title and a message and has no destroy method. Both check that
 * both of their widgets still exist before running any method.
 */
#include "widgets/TclwKwDialogWidget.h"

#include <cstring>
#include <iostream>

#include "shell/TclHandler.h"
#include "widgets/KwArgList.h"

namespace {

// Each method list ends at the null entry; the working dialog has no "destroy".
const char* const kDialogMethods[] = {"manage", "unmanage", "destroy", nullptr};
const char* const kWorkingDialogMethods[] = {"manage", "unmanage", nullptr};

struct ButtonType {
  const char* word;
  int layout;
};
// Maps a -buttonType word to the layout number passed to setButtonLayout. "ok" is 1, the same
// layout the constructor sets.
const ButtonType kButtonTypes[] = {{"noButtons", 0}, {"ok", 1},           {"okCancel", 2},
                                   {"close", 3},     {"okApplyCancel", 4}, {"applyCancel", 5}};

int dialogFail(TclInterp* interp, const char* message) {
  interp->setResult(message);
  return TclInterp::kError;
}

// The script may destroy the dialog and its scripts: TclwRunCallbackScript copies it.
int okScript(TclwKwDialogWidget* dialog, void* data) {
  // The scripts record is the clientData set in build.
  const TclwDialogScripts* scripts = static_cast<TclwDialogScripts*>(data);
  TclwRunCallbackScript(dialog->TclwWidgetObject::widget(), scripts->interp, scripts->ok);
  return 0;
}

int applyScript(TclwKwDialogWidget* dialog, void* data) {
  const TclwDialogScripts* scripts = static_cast<TclwDialogScripts*>(data);
  TclwRunCallbackScript(dialog->TclwWidgetObject::widget(), scripts->interp, scripts->apply);
  return 1;
}

int cancelScript(TclwKwDialogWidget* dialog, void* data) {
  const TclwDialogScripts* scripts = static_cast<TclwDialogScripts*>(data);
  TclwRunCallbackScript(dialog->TclwWidgetObject::widget(), scripts->interp, scripts->cancel);
  return 0;
}

// Each wrapper's runMethod takes only the handler and the method name, so the arguments are
// dropped here.
template <class Wrapper>
int runDialogBody(TclObject* object, TclHandler* handler, const KtStr& method, int, const char**, const char*) {
  return static_cast<Wrapper*>(object)->runMethod(handler, method);
}

template <class Wrapper>
int makeChild(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, TclwWidgetObject** child,
              int (*build)(Wrapper*, TclwWidgetObject*, TclHandler*, int, const char**)) {
  *child = nullptr;
  // Dialogs are popups: any widget can be the parent, a gadget cannot.
  if (!XtIsWidget(parent->widget())) return dialogFail(handler->interp(), "The parent widget cannot have children.");
  // The wrapper is made before building so that build can fill it. On failure it is deleted and
  // *child stays null.
  Wrapper* made = new Wrapper;
  int code = build(made, parent, handler, argc, argv);
  if (code != TclInterp::kOk) {
    delete made;
    return code;
  }
  *child = made;
  return TclInterp::kOk;
}

// The class lists: the wrapper's own class, "Widget", "Object".
const KtDArray<KtStr>& dialogClassList(KtDArray<KtStr>& list, const char* className) {
  // The list is filled only on the first call. Each caller passes its own static list, so the two
  // classes keep separate lists.
  if (list.count() == 0) {
    list.append(className);
    list.append("Widget");
    TclObject::appendClassNames(list);
  }
  return list;
}

}  // namespace

TclwKwDialogWidget::TclwKwDialogWidget() {
  // Layout 1 is "ok" in kButtonTypes, so a dialog created without -buttonType keeps the "ok"
  // layout.
  setResizable(true);
  setButtonLayout(1);
}

TclwKwDialogWidget::~TclwKwDialogWidget() {
  destroyWidget();
  delete scripts_;
}

const KtDArray<KtStr>& TclwKwDialogWidget::classes(const KtStr& path) {
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  static KtDArray<KtStr> list;
  return dialogClassList(list, "KwDialog");
}

int TclwKwDialogWidget::applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                     int& i, KwArgList& args, KtStr& name, Widget colourWidget) {
  TclInterp* interp = handler->interp();
  const char* word = argv[i];
  KtStr* script = nullptr;
  Handler* slot = nullptr;
  Handler installed = nullptr;
  // Each callback option selects the script to store, the handler slot and the handler to put
  // there. -buttonType selects none of these and goes to the table lookup below.
  if (strcmp(word, "-okCallback") == 0) {
    script = &scripts_->ok, slot = &okCallback, installed = okScript;
  } else if (strcmp(word, "-applyCallback") == 0) {
    script = &scripts_->apply, slot = &applyCallback, installed = applyScript;
  } else if (strcmp(word, "-cancelCallback") == 0) {
    script = &scripts_->cancel, slot = &cancelCallback, installed = cancelScript;
  } else if (strcmp(word, "-buttonType") != 0) {
    return TclwWidgetObject::applyOptions(parent, handler, argc, argv, i, args, name, colourWidget);
  }
  if (i + 1 >= argc) return dialogFail(interp, "No value for argument");
  const char* value = argv[++i];
  // A callback option stores the script text and installs its handler; the script runs only when
  // the dialog calls that slot.
  if (script) {
    *script = value;
    *slot = installed;
    return TclInterp::kOk;
  }
  // For example, "-buttonType okCancel" sets layout 2, and a word that is not in the table fails
  // with "Unknown button type".
  for (const ButtonType& type : kButtonTypes)
    if (strcmp(type.word, value) == 0) {
      setButtonLayout(type.layout);
      return TclInterp::kOk;
    }
  return dialogFail(interp, "Unknown button type");
}

// The dialog's child area becomes the wrapper's widget, so the wrapper's widget is the work area
// rather than the dialog itself.
void TclwKwDialogWidget::createContents(Widget childArea) { setWidget(childArea); }

int TclwKwDialogWidget::build(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv) {
  // Allocated before the arguments are parsed, because the callback options in applyOptions store
  // their scripts in it.
  scripts_ = new TclwDialogScripts;
  KwArgList args;
  int code = parseCreateArgs(parent, handler, argc, argv, args, nullptr);
  if (code == TclInterp::kOk) {
    // The interpreter and clientData are set only after parsing succeeds, and before create.
    scripts_->interp = handler->interp();
    clientData = scripts_;
    setGrowOnly();
    KwDialogBase::create(parent->widget(), name().chars(), args);
  }
  // Called on success and on failure alike.
  releaseCallbackLists();
  return code;
}

int TclwKwDialogWidget::createChild(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                    TclwWidgetObject** child) {
  // The lambda adapts build to the signature that makeChild expects.
  return makeChild<TclwKwDialogWidget>(
      parent, handler, argc, argv, child,
      [](TclwKwDialogWidget* w, TclwWidgetObject* p, TclHandler* h, int n, const char** v) {
        return w->build(p, h, n, v);
      });
}

void TclwKwDialogWidget::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "KwDialog", kDialogMethods, handleCommand, nullptr);
}

int TclwKwDialogWidget::handleCommand(int argc, const char** argv, void* record) {
  return runWrapperCommand(argc, argv, record, runDialogBody<TclwKwDialogWidget>);
}

int TclwKwDialogWidget::runMethod(TclHandler* handler, const KtStr& method) {
  TclInterp* interp = handler->interp();
  // TclwWidgetObject::widget is the work area and KwDialogBase::widget is the dialog; both must
  // exist.
  if (!TclwWidgetObject::widget() || !KwDialogBase::widget()) return dialogFail(interp, "Widget has been destroyed");
  if (method == "manage") {
    show();
  } else if (method == "unmanage") {
    hide();
  } else if (method == "destroy") {
    forgetWidget();  // the work area goes with the dialog
    destroyWidget();
  } else {
    return TclInterp::kNoCommand;
  }
  interp->resetResult();
  return TclInterp::kOk;
}

const KtDArray<KtStr>& TclKwWorkingDialogWidget::classes(const KtStr& path) {
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  static KtDArray<KtStr> list;
  return dialogClassList(list, "KwWorkingDialog");
}

int TclKwWorkingDialogWidget::applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc,
                                           const char** argv, int& i, KwArgList& args, KtStr& name,
                                           Widget colourWidget) {
  const char* word = argv[i];
  // Only -title and -message are handled here; any other option goes to the base class with i
  // unchanged.
  bool title = strcmp(word, "-title") == 0;
  if (!title && strcmp(word, "-message") != 0)
    return TclwWidgetObject::applyOptions(parent, handler, argc, argv, i, args, name, colourWidget);
  if (i + 1 >= argc) return dialogFail(handler->interp(), "No value for argument");
  const char* value = argv[++i];
  if (title)
    setTitle(value);
  else
    setMessage(value);
  return TclInterp::kOk;
}

int TclKwWorkingDialogWidget::createChild(TclwWidgetObject* parent, TclHandler* handler, int argc,
                                          const char** argv, TclwWidgetObject** child) {
  return makeChild<TclKwWorkingDialogWidget>(
      parent, handler, argc, argv, child,
      [](TclKwWorkingDialogWidget* w, TclwWidgetObject* p, TclHandler* h, int n, const char** v) {
        // Follows the same steps as TclwKwDialogWidget::build, but without a scripts record:
        // parse, create on success, then release the callback lists either way. The working
        // dialog's own widget becomes the wrapper's widget.
        KwArgList args;
        int code = w->parseCreateArgs(p, h, n, v, args, nullptr);
        if (code == TclInterp::kOk) {
          w->create(p->widget(), w->name().chars(), args);
          w->setWidget(w->KwWorkingDialog::widget());
        }
        w->releaseCallbackLists();
        return code;
      });
}

void TclKwWorkingDialogWidget::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "KwWorkingDialog", kWorkingDialogMethods, handleCommand, nullptr);
}

int TclKwWorkingDialogWidget::handleCommand(int argc, const char** argv, void* record) {
  return runWrapperCommand(argc, argv, record, runDialogBody<TclKwWorkingDialogWidget>);
}

int TclKwWorkingDialogWidget::runMethod(TclHandler* handler, const KtStr& method) {
  TclInterp* interp = handler->interp();
  if (!TclwWidgetObject::widget() || !KwWorkingDialog::widget()) return dialogFail(interp, "Widget has been destroyed");
  if (method == "manage") {
    // Writes a line to standard error each time the dialog is managed.
    std::cerr << "Managing working dialog\n" << std::flush;
    show();
  } else if (method == "unmanage") {
    hide();
  } else {
    return TclInterp::kNoCommand;
  }
  interp->resetResult();
  return TclInterp::kOk;
}
