#pragma once
// KwFSDialog is the toolkit's file selection dialog: a directory-history combo
// box, a filter line (directory + file pattern), directories and files side by
// side in a paned form, a selection line, and OK/Cancel. It remembers the
// directories it visits in the directory history under its context name, lets
// the user make directories ("New"), hide files per directory (the "Hidden"
// popup menu on the file list; the names go to the directory's configuration
// file) and sort files by name or time, and on OK refuses a path below a
// file and offers to create a missing directory of the chosen path before
// asking the accept procedure.
//
// The sash between the lists stops where the file list's title row ("Files",
// "Show Hidden", "Sort By:" and its toggles) would no longer show in one
// line. Once shown, the dialog asks the window manager for a minimum size at
// which both lists' title rows fit in one line; given less all the same, the
// file list's title row goes on two lines ("Files" and "Show Hidden" above
// the sort buttons), or three, so that "Files" and "Show Hidden" stay whole.
//
// Directories carry a trailing "/" once current. While "Show Hidden" is on,
// every file-list text starts with two characters, "H " for a hidden file and
// two blanks for the others; itemName strips them.
//
// Options (multiple selection, child area) are set before create. The dialog
// keeps directory, patterns, selection path, sort mode and hidden files
// between runs. Errors of the directory history and of reading the directory
// configuration never reach the user: the message stack is saved and put back
// around them.
//
// The dialog owns its lists, combo box, paned form and new-directory dialog.
// When its widgets are destroyed from outside (even during its own modal
// wait, or during a question it asks) it touches them no more: every
// operation that needs them does nothing, and a question or error box it
// shows meanwhile ends unanswered, which refuses the step.

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtEnv.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "widgets/KwComboBox2.h"
#include "widgets/KwDialog.h"
#include "widgets/KwList.h"
#include "widgets/KwPanedForm.h"

class KwFSDialog;
class KwStrDialog;

// Asked on OK with the dialog and its handler's clientData; the low byte of
// the answer decides (0 refuses, the dialog stays up).
using KwFSDialogAcceptProc = int (*)(KwFSDialog* dialog, void* clientData);

struct KwFSDialogState {
  KtStr directory;
  KtStr pattern;
  KtStr selectionPath;
  KtStr context;
};

class KwFSDialog : public KwDialog<KwFSDialog>, public KtWorkspaceHandler::Client {
public:
  // Title "Select File", OK and Cancel, spacing 2, resizable; a client of the
  // workspace handler when the process has one.
  KwFSDialog();
  ~KwFSDialog() override;

  // The first show fixes the start directory; every show reloads the history,
  // goes to the selection path (the current directory when there is none),
  // lays the panes out so that the file list's title row shows whole and sets
  // the shell's minimum size.
  void show() override;
  // Records the current directory in the history, closes the history popup.
  void hide() override;
  // The selection line's directory must exist or be created (asked), and
  // must not lie below a file (refused with an error box); then the accept procedure.
  bool canOk() override;
  void createContents(Widget childArea) override;
  // A start directory inside the previous workspace moves to the same place in the new one.
  void workspaceChanged(const KtStr& previousDir) override;
  // Hooks: after a directory-list selection and after every file-list selection change.
  virtual void directoryChosen() {}
  virtual void selectionChanged() {}

  // Options, before create.
  void setMultipleSelection(bool on) { multipleSelection_ = on ? 1 : 0; }
  bool multipleSelection() const { return multipleSelection_ != 0; }
  void setWantChildArea(bool on) { wantChildArea_ = on ? 1 : 0; }
  void setAcceptProc(KwFSDialogAcceptProc proc) { acceptProc_ = proc; }
  void setContextName(const KtStr& name) { context_ = name; }
  const KtStr& contextName() const { return context_; }

  // The path with a trailing "/" becomes current when it is a usable directory,
  // else the default directory; forced, it becomes current as it is. No rescan.
  void setDirectory(const char* path, bool force) { setDirectory(path, force, false); }
  // The file pattern; the filter line follows once created. No rescan.
  void setPattern(const KtStr& pattern);
  // While the dialog is not shown only the selection line changes; shown, the
  // dialog goes to the path and selects it in the lists.
  void setSelectionPath(const KtStr& path) { setSelectionPath(path, true); }
  // The selection line without leading white space (and, when typed, without
  // trailing white space; a chosen name keeps its blanks), stored as the
  // selection path; "" when there is none.
  KtStr selectionPath();
  // Several selected files: each joined to the current directory, in list
  // order; otherwise the selection line (none when it is empty).
  KtArray<KtStr> selectedPaths();

  KwFSDialogState getState();
  void setState(const KwFSDialogState& state);
  // Runs the dialog modally with the given state and hides it; the record
  // receives the state it ended in, the dialog gets its own back. Answers the modal result.
  int runModalWithState(KwFSDialogState& state);

  const KtStr& currentDirectory() const { return currentDir_; }
  // Null only between an empty filter line and its rescan.
  const KtStr& pattern() const { return pattern_; }
  const KtStr& directoryPattern() const { return dirPattern_; }
  const KtStr& startDirectory() const { return startDir_; }
  int sortMode() const { return sortMode_; }
  const KtList<KtStr>& hiddenFiles() const { return hiddenFiles_; }

  // The workspace directory when one was given at start, else HOME, else "/"; with a trailing "/".
  static KtStr defaultDirectory();
  // The directory of the current selection in the directory list ("..": the parent).
  KtStr selectedDirectory() const;
  // A file-list text without its hidden-state prefix.
  KtStr itemName(const char* text) const;
  // Reads the current directory into the lists (patterns, order, hidden files).
  void scanDirectory();
  // setDirectory without history; on a change, a rescan and the selection path selected.
  void changeDirectory(const KtStr& path);

  // Widgets, for owners and tests; null until created or once destroyed.
  Widget filterText() const { return live(filterText_); }
  Widget selectionText() const { return live(selectionText_); }
  Widget dirsText() const { return live(dirsText_); }
  Widget newDirButton() const { return live(newDirButton_); }
  Widget showHiddenToggle() const { return live(showHiddenToggle_); }
  Widget sortByNameToggle() const { return live(sortByNameToggle_); }
  Widget sortByTimeToggle() const { return live(sortByTimeToggle_); }
  Widget sortByLabel() const { return live(sortByLabel_); }
  Widget sortByBox() const { return live(sortByBox_); }
  // The lines the file list's title row takes now: 1, 2 or 3.
  int titleRowLines() const { return titleRowLines_; }
  Widget userChildArea() const { return live(userArea_); }
  Widget hiddenMenu() const { return live(popupMenu_); }
  Widget hiddenToggle() const { return live(hiddenToggle_); }
  KwList& dirList() { return dirList_; }
  KwList& fileList() { return fileList_; }
  KwComboBox2& historyBox() { return historyBox_; }
  KwPanedForm& panedForm() { return panes_; }
  KwStrDialog* newDirDialog() const { return newDirDialog_; }

  // The button press on the Motif file list that opens the hidden-file menu.
  void fileListPressed(XEvent* event);
  // Return in the filter line, in the directory-pattern line.
  void filterActivated();
  void dirPatternActivated();

private:
  // False from the moment Xt starts destroying the widgets: destroyed from
  // inside a callback, they are freed only once that callback returns.
  bool created() const;
  Widget live(Widget w) const { return widget() ? w : nullptr; }
  void setDirectory(const char* path, bool force, bool noHistory);
  // Paths by value: the steps below change the fields they may come from.
  void setSelectionPath(KtStr path, bool textOnly);
  // Writes the selection line as it is, blanks included, and remembers it.
  void setSelectionText(const char* text);
  // The selection line without leading white space; trailing white space
  // goes too once the user has edited it, never from a text the dialog wrote
  // (a listed name may end in blanks). Requires: created.
  KtStr selectionLine() const;
  void addToHistory(const KtStr& dir);
  void reloadHistory();
  bool askCreateDirectory(Widget parent, const KtStr& path);
  // Pushes "Unable to create "<path>"." whole, however long the path.
  static void pushUnableToCreate(const KtStr& path);
  KtStr checkDirectory(Widget parent, const KtStr& path, KtStr fallback, bool* failed);
  void selectInLists(KtStr path);
  // The file-list position of a plain name (with either prefix while "Show Hidden" is on); 0 for none.
  int filePosition(const KtStr& name) const;
  bool showHidden() const;
  void bell();
  // The natural widths of the file list's title row: "Files", "Show Hidden", and "Sort By:" with its buttons.
  void titleRowWidths(int* files, int* showHidden, int* sortBy) const;
  // Puts the file list's title row on as many lines as its width needs.
  void fitTitleRow();
  // The panes' minimums (the directory list's title row whole in one line;
  // the file list's in one line while the directory list can give width, in
  // two before it closes) and the shell's minimum size: both title rows in
  // one line, and a few lines of the lists.
  void setMinimumSize();
  static void panesLaidOut(KwPanedForm*, void* dialog);

  // Member callbacks.
  void selectionActivated();
  void newDirPressed();
  void showHiddenChanged();
  void sortChanged();
  void hiddenChanged();
  // Notifications of the lists, the combo box and the new-directory dialog.
  void fileSelectionChanged();
  static void dirBrowsed(KwList*, void* dialog);
  static void dirDefaultAction(KwList*, void* dialog);
  static void fileSelected(KwList*, void* dialog);
  static void fileDefaultAction(KwList*, void* dialog);
  static void historyChosen(KwComboBox2*, void* dialog);
  static void fileListPress(Widget, XtPointer dialog, XEvent* event, Boolean*);
  static int createNewDirectory(KwStrDialog* newDir, void* dialog);

  Widget showHiddenToggle_ = nullptr;
  Widget sortByNameToggle_ = nullptr;
  Widget sortByTimeToggle_ = nullptr;
  Widget sortByLabel_ = nullptr;
  Widget sortByBox_ = nullptr;
  int titleRowLines_ = 1;
  Widget filterText_ = nullptr;
  KwPanedForm panes_;
  KwList dirList_;
  KwList fileList_;
  Widget userArea_ = nullptr;
  Widget selectionText_ = nullptr;
  Widget popupMenu_ = nullptr;
  Widget hiddenToggle_ = nullptr;
  Widget dirsText_ = nullptr;
  Widget newDirButton_ = nullptr;
  Widget pressedList_ = nullptr;  // the Motif list carrying the press handler
  KwComboBox2 historyBox_;
  uint8_t wantChildArea_ = 0;
  uint8_t multipleSelection_ = 0;
  KtStr currentDir_ = ".";
  KtStr pattern_ = "*";
  KtStr dirPattern_ = "*";
  KtStr selectionPath_;
  KtStr selectionShown_ = "";  // what setSelectionText last wrote
  KtStr context_ = "Default";
  int sortMode_ = 1;
  KwFSDialogAcceptProc acceptProc_ = nullptr;
  KtStr startDir_;
  uint8_t firstShow_ = 1;
  KtList<KtStr> hiddenFiles_;
  KwStrDialog* newDirDialog_ = nullptr;
};
