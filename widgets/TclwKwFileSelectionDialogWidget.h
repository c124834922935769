#pragma once
// TclwKwFileSelectionDialogWidget gives scripts a file selection dialog
// KwFSDialog that lives in the widget tree as the Tcl class
// "KwFileSelectionDialog", made by `createfileselectiondialog`: configured
// once, shown as an ordinary window (`manage`) or run modally as often as
// the script likes by its selection methods, which check the chosen paths
// (readable to open; to save, writable and, when the file exists, confirmed)
// and show the dialog again until a path passes or the user cancels.
// The wrapper's widget is the dialog's top widget. It deletes its dialog
// once the widget is gone (TclwWidgetObject.h), or with itself.
// Once the widget is destroyed every "KwFileSelectionDialog" method fails with
// "Widget has been destroyed"; a dialog destroyed while one of its own
// selection methods waits ends that method with an empty result.
//
// The "Widget" commands selectfileforopen, selectfilesforopen and
// selectfileforsave run a dialog made for the one call instead, with an
// accept procedure that refuses unusable paths while the dialog stays up.

#include "widgets/TclwWidgetObject.h"

class KwFSDialog;

// Accept procedures of the one-shot commands (the answer's low byte decides).
// Readable selection path; on failure the reasons are shown in the error dialog.
int TclwCheckOpenPath(KwFSDialog* dialog, void* clientData);
// Every selected path readable, each announced on standard error ("checking
// path: "); the first unreadable one is named there ("Invalid path: ") and shown.
int TclwCheckOpenPaths(KwFSDialog* dialog, void* clientData);
// An existing file only after "File exists.  Overwrite?" is answered Yes; then writable.
int TclwCheckSavePath(KwFSDialog* dialog, void* clientData);

// Runs Widget:selectfileforopen, selectfilesforopen or selectfileforsave over
// the wrapper's widget.
// Result: the path, a Tcl list of paths, or empty when the dialog was not
// confirmed; the parser's message when the options are wrong.
// Side effects: a modal dialog; callbacks of other widgets run meanwhile.
int TclwRunFileSelectionCommand(TclwWidgetObject* wrapper, TclHandler* handler, const KtStr& method, int argc,
                                const char** argv);

class TclwKwFileSelectionDialogWidget : public TclwWidgetObject {
public:
  TclwKwFileSelectionDialogWidget();
  ~TclwKwFileSelectionDialogWidget() override;

  // createfileselectiondialog under parent. Result: the message on failure
  // (the child is then deleted and *child stays null).
  static int createChild(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                         TclwWidgetObject** child);
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  int applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, int& i,
                   KwArgList& args, KtStr& name, Widget colourWidget) override;
  // Null once the widget is gone and the parts released.
  KwFSDialog* dialog() const { return dialog_; }

  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs KwFileSelectionDialog:<method>.
  // Result: the method's value, or its message on failure.
  int runMethod(TclHandler* handler, const KtStr& method, const char** argv);

protected:
  void releaseParts() override;

private:
  int build(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv);

  KwFSDialog* dialog_;
};
