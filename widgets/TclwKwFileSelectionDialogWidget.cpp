/*
 * Wraps a KwFSDialog as the Tcl class "KwFileSelectionDialog" and runs the one-shot "Widget"
 * selection commands. Both paths share the same checks: a selection must be readable to open, or
 * writable to save, with an existing file saved only after the overwrite question. When a check
 * fails, the reasons are shown over the dialog and it comes up again. For the kept wrapper,
 * runForPath and runForPaths re-run the modal loop themselves. The one-shot command gives the
 * checks to the dialog as accept procedures, so a refused path keeps that dialog up.
 */
#include "widgets/TclwKwFileSelectionDialogWidget.h"

#include <iostream>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "shell/TclHandler.h"
#include "shell/TclParser.h"
#include "widgets/KwArgList.h"
#include "widgets/KwExceptionDialog.h"
#include "widgets/KwFSDialog.h"
#include "widgets/KwMessageBox.h"

namespace {

// The method table for registerMethodTable, ended by nullptr; the number after each slash is how
// many argv entries runMethod reads for that method, e.g. setdirspec/1 reads argv[0] and manage/0
// reads none.
const char* const kFSDialogMethods[] = {
    "setdirspec/1", "setdirectory/1", "setpattern/1",        "setmultiselect/1",  "manage/0",
    "unmanage/0",   "directory/0",    "dirspec/0",           "selectedpaths/0",   "pattern/0",
    "selectfileforopen/0",            "selectfilesforopen/0", "selectfileforsave/0", nullptr,
};

const char kOverwrite[] = "File exists.  Overwrite?";

// Puts the message in the interpreter's result and returns kError, so a caller can fail with one
// return statement.
int fsDialogFail(TclInterp* interp, const char* message) {
  interp->setResult(message);
  return TclInterp::kError;
}

// Adapter for runWrapperCommand: casts the registered object back to the wrapper and passes only
// method and argv on, since each method reads a fixed number of words.
int runFSDialogBody(TclObject* object, TclHandler* handler, const KtStr& method, int, const char** argv, const char*) {
  return static_cast<TclwKwFileSelectionDialogWidget*>(object)->runMethod(handler, method, argv);
}

// Shows the pending messages over the dialog; a dialog already gone shows
// nothing and the messages are dropped.
void showPending(KwFSDialog* dialog) {
  if (dialog->widget())
    KwShowPendingMessages(dialog->widget());
  else
    KtGlobalMessages().clear();
}

// KtCheckReadable leaves its reasons as pending messages, so a failed check shows them before the
// caller runs the dialog again.
bool readable(KwFSDialog* dialog, const KtStr& path) {
  if (KtCheckReadable(path.chars())) return true;
  showPending(dialog);
  return false;
}

// An existing file is refused when the dialog has no widget to ask over, or when the question's
// answer is anything but 1; only then is writability checked.
bool writable(KwFSDialog* dialog, const KtStr& path) {
  if (KtFileExists(path.chars()) &&
      (!dialog->widget() || KwQuestionBox::askYesNo(dialog->widget(), kOverwrite, "Yes", "No") != 1))
    return false;
  if (KtCheckWritable(path.chars())) return true;
  showPending(dialog);
  return false;
}

// Copies the paths into a KtDArray because mergeArray takes that type, and joins them into one Tcl
// list string; no paths give an empty result.
KtStr mergePaths(const KtArray<KtStr>& paths) {
  KtDArray<KtStr> words;
  for (const KtStr& path : paths) words.append(path);
  return TclInterp::mergeArray(words);
}

// Runs the dialog until it gives a usable path or is not confirmed (empty
// path); a dialog destroyed meanwhile ends the loop with its wait.
KtStr runForPath(KwFSDialog* dialog, bool save) {
  KtStr path;
  for (;;) {
    if (dialog->runModal() != KwDialogBase::kOk) {
      path = "";
      break;
    }
    path = dialog->selectionPath();
    // The save flag picks the check; a failing check has already shown its messages, so the loop
    // just shows the dialog again.
    if (save ? writable(dialog, path) : readable(dialog, path)) break;
  }
  // The dialog is hidden whether a path passed or the dialog was not confirmed, so the wrapper's
  // dialog is not left on screen after the call.
  dialog->hide();
  return path;
}

// Runs the dialog until every selected path is readable or it is not
// confirmed (no paths).
KtArray<KtStr> runForPaths(KwFSDialog* dialog) {
  KtArray<KtStr> paths;
  for (;;) {
    if (dialog->runModal() != KwDialogBase::kOk) {
      paths.clear();
      break;
    }
    paths = dialog->selectedPaths();
    // One unreadable path among several sends the dialog round again; readable() has already shown
    // why, and later paths are not checked on that pass.
    bool all = true;
    for (const KtStr& path : paths)
      if (!readable(dialog, path)) {
        all = false;
        break;
      }
    if (all) break;
  }
  dialog->hide();
  return paths;
}

}  // namespace

// Returns 1 to accept the selection path and 0 to refuse it, which keeps the dialog up.
int TclwCheckOpenPath(KwFSDialog* dialog, void*) { return readable(dialog, dialog->selectionPath()) ? 1 : 0; }

int TclwCheckOpenPaths(KwFSDialog* dialog, void*) {
  KtArray<KtStr> paths = dialog->selectedPaths();
  for (const KtStr& path : paths) {
    std::cerr << "checking path: " << path.chars() << "\n" << std::flush;
    // Calls KtCheckReadable directly instead of readable() so the failing path can be named on
    // standard error before the messages are shown.
    if (!KtCheckReadable(path.chars())) {
      std::cerr << "Invalid path: " << path.chars() << "\n" << std::flush;
      showPending(dialog);
      return 0;
    }
  }
  return 1;
}

int TclwCheckSavePath(KwFSDialog* dialog, void*) { return writable(dialog, dialog->selectionPath()) ? 1 : 0; }

int TclwRunFileSelectionCommand(TclwWidgetObject* wrapper, TclHandler* handler, const KtStr& method, int argc,
                                const char** argv) {
  TclInterp* interp = handler->interp();
  TclCommandParser parser(interp, method.chars());
  TclOptionsParser options(&parser, "options");
  TclOptionParser dirOption(&options, "-dir");
  TclStringParser dir(&dirOption, "directory");
  TclOptionParser dirspecOption(&options, "-dirspec");
  TclStringParser dirspec(&dirspecOption, "dirspec");
  TclOptionParser patternOption(&options, "-pattern");
  TclStringParser pattern(&patternOption, "pattern");
  TclOptionParser titleOption(&options, "-title");
  TclStringParser title(&titleOption, "title");
  // Unknown or incomplete options stop here with the parser's failure code, before any dialog is
  // built.
  if (!parser.parseArguments(argc, argv)) return parser.failureCode();

  // Method names pick the mode: for example, selectfilesforopen gives many = true, save = false,
  // the title "Open Files" and the TclwCheckOpenPaths check.
  bool many = method == "selectfilesforopen";
  bool save = method == "selectfileforsave";
  // The dialog is a local object made for this one call, so nothing is kept on the wrapper between
  // calls.
  KwFSDialog dialog;
  if (dirOption.found()) dialog.setDirectory(dir.value().chars(), false);
  if (patternOption.found()) dialog.setPattern(pattern.value());
  if (titleOption.found())
    dialog.setTitle(title.value());
  else
    dialog.setTitle(many ? "Open Files" : save ? "Save File" : "Open File");
  if (dirspecOption.found()) dialog.setSelectionPath(dirspec.value());
  // The accept procedure matches the mode, so checks run inside the dialog's own loop rather than
  // in a retry loop here.
  dialog.setAcceptProc(many ? TclwCheckOpenPaths : save ? TclwCheckSavePath : TclwCheckOpenPath);
  dialog.setMultipleSelection(many);

  // Popups need a widget: a gadget lends its parent.
  Widget parent = wrapper->widget();
  if (!XtIsWidget(parent)) parent = XtParent(parent);
  dialog.create(parent, save ? "saveDialog" : "openDialog");
  // Any result other than kOk means the dialog was not confirmed; that is not a script error, so
  // the result is emptied and kOk returned.
  int code = dialog.hideAndFlush();
  if (code != KwDialogBase::kOk) {
    interp->resetResult();
    return TclInterp::kOk;
  }
  // With multiple selection the result is a Tcl list of all selected paths; otherwise it is the
  // single selection path.
  if (many)
    interp->setResult(mergePaths(dialog.selectedPaths()).chars());
  else
    interp->setResult(dialog.selectionPath().chars());
  return TclInterp::kOk;
}

TclwKwFileSelectionDialogWidget::TclwKwFileSelectionDialogWidget() : dialog_(new KwFSDialog) {}

TclwKwFileSelectionDialogWidget::~TclwKwFileSelectionDialogWidget() { delete dialog_; }

// Deletes the dialog and nulls the pointer, so the destructor's later delete does nothing and
// dialog() reports null.
void TclwKwFileSelectionDialogWidget::releaseParts() {
  delete dialog_;
  dialog_ = nullptr;
}

int TclwKwFileSelectionDialogWidget::createChild(TclwWidgetObject* parent, TclHandler* handler, int argc,
                                                 const char** argv, TclwWidgetObject** child) {
  *child = nullptr;
  // Dialogs are popups: any widget can be the parent, a gadget cannot.
  if (!XtIsWidget(parent->widget())) return fsDialogFail(handler->interp(), "The parent widget cannot have children.");
  // On a build failure the new wrapper is deleted here and *child stays null, so the caller never
  // sees a half-built wrapper.
  TclwKwFileSelectionDialogWidget* made = new TclwKwFileSelectionDialogWidget;
  int code = made->build(parent, handler, argc, argv);
  if (code != TclInterp::kOk) {
    delete made;
    return code;
  }
  *child = made;
  return TclInterp::kOk;
}

int TclwKwFileSelectionDialogWidget::build(TclwWidgetObject* parent, TclHandler* handler, int argc,
                                           const char** argv) {
  KwArgList args;
  // parseCreateArgs fills args and the wrapper's name; the dialog's widgets are made only when
  // every option parsed.
  int code = parseCreateArgs(parent, handler, argc, argv, args, nullptr);
  if (code == TclInterp::kOk) {
    dialog_->create(parent->widget(), name().chars(), args);
    setWidget(dialog_->widget());
  }
  // Runs on success and on failure alike, after the dialog has been created or creation has been
  // skipped.
  releaseCallbackLists();
  return code;
}

const KtDArray<KtStr>& TclwKwFileSelectionDialogWidget::classes(const KtStr& path) {
  // A non-null path goes to the base class; the null-path list is built once in a static on the
  // first call and reused afterwards.
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  static KtDArray<KtStr> list;
  if (list.count() == 0) {
    list.append("KwFileSelectionDialog");
    list.append("Widget");
    appendClassNames(list);
  }
  return list;
}

int TclwKwFileSelectionDialogWidget::applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc,
                                                  const char** argv, int& i, KwArgList& args, KtStr& name,
                                                  Widget colourWidget) {
  // The dialog has no options of its own, so every option goes to the common widget handling.
  return TclwWidgetObject::applyOptions(parent, handler, argc, argv, i, args, name, colourWidget);
}

void TclwKwFileSelectionDialogWidget::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "KwFileSelectionDialog", kFSDialogMethods, handleCommand, nullptr);
}

int TclwKwFileSelectionDialogWidget::handleCommand(int argc, const char** argv, void* record) {
  return runWrapperCommand(argc, argv, record, runFSDialogBody);
}

int TclwKwFileSelectionDialogWidget::runMethod(TclHandler* handler, const KtStr& method, const char** argv) {
  TclInterp* interp = handler->interp();
  // Both the wrapper's widget and the dialog's own widget must still exist before any method may
  // touch the dialog.
  if (!widget() || !dialog_->widget()) return fsDialogFail(interp, "Widget has been destroyed");
  // Methods that set nothing return an empty result because of this reset.
  interp->resetResult();
  if (method == "setdirspec") {
    dialog_->setSelectionPath(argv[0]);
  } else if (method == "setdirectory") {
    dialog_->setDirectory(argv[0], false);
  } else if (method == "setpattern") {
    dialog_->setPattern(argv[0]);
  } else if (method == "setmultiselect") {
    int on = 0;
    // getBoolean accepts Tcl's boolean words, e.g. "yes" or "1"; on failure it has set the message
    // itself, so only kError is returned.
    if (interp->getBoolean(argv[0], &on) != TclInterp::kOk) return TclInterp::kError;
    dialog_->setMultipleSelection(on != 0);
  } else if (method == "manage") {
    dialog_->show();
  } else if (method == "unmanage") {
    dialog_->hide();
  } else if (method == "directory") {
    interp->setResult(dialog_->currentDirectory().chars());
  } else if (method == "pattern") {
    // A pattern never set is null, and it is returned as an empty string.
    interp->setResult(dialog_->pattern().isNull() ? "" : dialog_->pattern().chars());
  } else if (method == "dirspec") {
    // The single-path getters and run methods refuse multiple selection, which would make one path
    // ambiguous; selectedpaths and selectfilesforopen serve that case.
    if (dialog_->multipleSelection()) return fsDialogFail(interp, "Use selectedpaths when using multi-select.");
    interp->setResult(dialog_->selectionPath().chars());
  } else if (method == "selectedpaths") {
    interp->setResult(mergePaths(dialog_->selectedPaths()).chars());
  } else if (method == "selectfileforopen") {
    if (dialog_->multipleSelection()) return fsDialogFail(interp, "Use selectfilesforopen when using multi-select.");
    interp->setResult(runForPath(dialog_, false).chars());
  } else if (method == "selectfilesforopen") {
    interp->setResult(mergePaths(runForPaths(dialog_)).chars());
  } else if (method == "selectfileforsave") {
    if (dialog_->multipleSelection()) return fsDialogFail(interp, "Not valid for when using multi-select.");
    interp->setResult(runForPath(dialog_, true).chars());
  } else {
    // kNoCommand lets the caller try other classes' methods, e.g. those of "Widget".
    return TclInterp::kNoCommand;
  }
  return TclInterp::kOk;
}
