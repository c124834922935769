#pragma once
// The two dialog wrappers of the widget tree.
//
// TclwKwDialogWidget (Tcl class "KwDialog", made by createkwdialog) is an
// empty KwDialog with a configurable button row and a Tcl script per button.
// Its wrapper widget is the dialog's work area ("childArea"), so children
// created through its path land there and "Widget" commands such as `set`
// change the work area. Options: "-buttonType" (noButtons, ok, okCancel,
// close, okApplyCancel, applyCancel; ok when not given), "-okCallback",
// "-applyCallback", "-cancelCallback", then the "Widget" options. Methods
// manage, unmanage and destroy take any number of arguments.
// A button whose reaction ends in a script leaves the dialog up: OK runs the
// OK script; without one, the Apply script (when given) and then the Cancel
// step. Cancel and Close run the Cancel script, or hide without one. Script
// failures go to standard error.
//
// TclKwWorkingDialogWidget (Tcl class "KwWorkingDialog", made by
// createkwworkingdialog) is a KwWorkingDialog with "-title" and "-message";
// manage writes "Managing working dialog" to standard error and shows it,
// unmanage hides it.
//
// Every method of both fails with "Widget has been destroyed" once the
// dialog's widgets are gone. The wrappers destroy their dialogs' widgets,
// when they still exist, as they are deleted.

#include "base/KtStr.h"
#include "widgets/KwDialog.h"
#include "widgets/KwWorkingDialog.h"
#include "widgets/TclwWidgetObject.h"

class TclInterp;

// The scripts of a KwDialog's buttons; null when not given.
struct TclwDialogScripts {
  TclInterp* interp = nullptr;
  KtStr ok;
  KtStr apply;
  KtStr cancel;
};

class TclwKwDialogWidget : public TclwWidgetObject, public KwDialog<TclwKwDialogWidget> {
public:
  TclwKwDialogWidget();
  ~TclwKwDialogWidget() override;

  // createkwdialog under parent. Result: the message on failure (the child
  // is then deleted and *child stays null).
  static int createChild(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                         TclwWidgetObject** child);
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  int applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, int& i,
                   KwArgList& args, KtStr& name, Widget colourWidget) override;
  void createContents(Widget childArea) override;

  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs KwDialog:<method>. Result: empty.
  int runMethod(TclHandler* handler, const KtStr& method);

private:
  int build(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv);

  TclwDialogScripts* scripts_ = nullptr;
};

class TclKwWorkingDialogWidget : public TclwWidgetObject, public KwWorkingDialog {
public:
  TclKwWorkingDialogWidget() = default;

  // createkwworkingdialog under parent, as TclwKwDialogWidget::createChild.
  static int createChild(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                         TclwWidgetObject** child);
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  int applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, int& i,
                   KwArgList& args, KtStr& name, Widget colourWidget) override;

  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs KwWorkingDialog:<method>. Result: empty.
  int runMethod(TclHandler* handler, const KtStr& method);
};
