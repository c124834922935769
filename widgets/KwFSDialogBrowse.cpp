// The browsing engine of KwFSDialog: the current directory and its checks,
// the scan into the two lists, going to a typed or chosen path, the selection
// line, and the per-directory hidden-file menu.

#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/KtDirConfig.h"
#include "base/KtFileUtil.h"
#include "base/KtListDirectory.h"
#include "base/KtMessageStack.h"
#include "base/KtStrMatcher.h"
#include "widgets/KwArgList.h"
#include "widgets/KwExceptionDialog.h"
#include "widgets/KwFSDialog.h"
#include "widgets/KwMessageBox.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmList.h"
#include "widgets/KwXmStr.h"

namespace {

// A path ending in "/" stays; another gets one; an empty or null one is "/".
KtStr withSlash(const KtStr& path) {
  // An empty string is handled the same as a null one, so a path that is set but blank still
  // becomes the root directory.
  if (path.isNull() || path.length() == 0) return KtStr("/");
  if (path.endsWith("/")) return path;
  return path + "/";
}

// A null path counts as not ending in a slash, so callers can pass unset paths without testing
// them first.
bool endsWithSlash(const KtStr& path) { return !path.isNull() && path.endsWith("/"); }

// A null text becomes an empty string, so callers need only test the length. Only leading blanks
// are removed and trailing ones stay. The argument is a copy, so the caller's string is left
// unchanged.
KtStr trimmedLeftOf(KtStr text) {
  if (text.isNull()) return KtStr("");
  text.trimLeft();
  return text;
}

// Runs a step whose messages must stay invisible, and puts the stack back.
template <class Step>
void quietly(Step step) {
  // The global stack is copied and then cleared, so the step's messages land in an empty stack.
  // Assigning the copy back afterwards drops whatever the step pushed, so none of it reaches the
  // user.
  KtMessageStack saved = KtGlobalMessages();
  KtGlobalMessages().clear();
  step();
  KtGlobalMessages() = saved;
}

}  // namespace

// Uses the workspace data directory when a workspace is set, otherwise $HOME, otherwise "/". The
// result always ends in a slash.
KtStr KwFSDialog::defaultDirectory() {
  if (KtWorkspaceIsSet()) return withSlash(KtDataDir());
  const char* home = getenv("HOME");
  return withSlash(home ? KtStr(home) : KtStr("/"));
}

// With force the path is stored unchecked, apart from the added slash. Otherwise it must pass all
// three tests; if any one fails, the default directory is used without a message. Only a usable
// path is added to the history, and only once the dialog is created and noHistory is false. The
// fallback directory never enters the history.
void KwFSDialog::setDirectory(const char* path, bool force, bool noHistory) {
  KtStr dir = withSlash(KtStr(path));
  if (force) {
    currentDir_ = dir;
    return;
  }
  const char* d = dir.chars();
  bool usable = KtIsDirectory(d) && KtIsExecutable(d) && KtIsReadable(d);
  currentDir_ = usable ? dir : defaultDirectory();
  if (created() && usable && !noHistory) addToHistory(dir);
}

// Texts with a path are joined, not formatted: a path may be longer than a
// formatted text can be.
void KwFSDialog::pushUnableToCreate(const KtStr& path) {
  KtPushErrorStr(KtStr("Unable to create \"") + path + "\".");
}

// Returns true only when the answer is yes (1) and KtMakeDirs succeeds. A "no" returns false and
// leaves no message. A failed creation pushes an error and shows it.
bool KwFSDialog::askCreateDirectory(Widget parent, const KtStr& path) {
  KtStr question = KtStr("Directory \"") + path + "\" does not exist, create it?";
  if (KwQuestionBox::askYesNo(parent, question.chars()) != 1) return false;
  if (KtMakeDirs(path)) return true;
  pushUnableToCreate(path);
  // The parent may have gone while the question was up.
  if (created()) KwShowPendingMessages(parent);
  return false;
}

// The question's answer is not used directly: the directory test that follows decides the result.
// For example, if "/a/b/" is missing and the user answers no, then failed is set and the fallback
// (or the default directory, when the fallback is null) comes back. A null path skips the question
// and always fails.
KtStr KwFSDialog::checkDirectory(Widget parent, const KtStr& path, KtStr fallback, bool* failed) {
  if (!path.isNull() && !KtFileExists(path.chars())) askCreateDirectory(parent, path);
  if (!path.isNull() && KtIsDirectory(path.chars())) {
    *failed = false;
    return path;
  }
  *failed = true;
  return fallback.isNull() ? defaultDirectory() : fallback;
}

KtStr KwFSDialog::selectedDirectory() const {
  // xmList() is reached through a non-const reference, hence the cast. A missing list or no
  // selection gives a null result.
  KwXmList* list = const_cast<KwList&>(dirList_).xmList();
  const char* text = list ? list->selectedItem() : nullptr;
  if (!text || currentDir_.isNull()) return KtStr();
  // For "..", the trailing slash is dropped before the directory name is taken. This way
  // "/usr/lib/" yields the directory holding "/usr/lib", not "/usr/lib" itself.
  if (strcmp(text, "..") == 0) return withSlash(KtDirName(currentDir_.dropRight(1).chars()));
  return withSlash(currentDir_ + text);
}

// The move is made without a history entry. If the directory comes out unchanged, including a
// fallback to the same default, nothing is rescanned. After a rescan the remembered selection path
// is selected again in the new lists.
void KwFSDialog::changeDirectory(const KtStr& path) {
  KtStr before = currentDir_;
  setDirectory(path.isNull() ? nullptr : path.chars(), false, true);
  if (currentDir_ == before) return;
  scanDirectory();
  if (!selectionPath_.isNull()) selectInLists(selectionPath_);
}

// When hidden files are shown, scanDirectory gives each file item a two-character prefix, "  " or
// "H ", so both forms are tried. A result of 0 means not found, since list positions start at 1.
int KwFSDialog::filePosition(const KtStr& name) const {
  KwXmList* list = const_cast<KwList&>(fileList_).xmList();
  if (!list || name.isNull()) return 0;
  if (!showHidden()) return list->itemPosition(name.chars());
  if (int position = list->itemPosition((KtStr("  ") + name).chars())) return position;
  return list->itemPosition((KtStr("H ") + name).chars());
}

// A path without a trailing slash that names a directory is looked up in the directory list. Any
// other path is looked up by its base name in the file list.
void KwFSDialog::selectInLists(KtStr path) {
  if (!created() || path.isNull() || path.length() == 0) return;
  KtStr base = KtBaseName(path.chars());
  if (!endsWithSlash(path) && KtIsDirectory(path.chars())) {
    int position = dirList_.xmList()->itemPosition(base.chars());
    if (!position) return;
    dirList_.xmList()->selectPos(position, true);
    // Selecting with notification runs the list's callbacks, which may tear the dialog down, so
    // creation is checked again before the list is touched.
    if (!created()) return;
    dirList_.refresh();
    dirList_.showSelection();
    return;
  }
  int position = filePosition(base);
  if (!position) return;
  fileList_.xmList()->selectPos(position, true);
  if (!created()) return;
  fileList_.refresh();
  fileList_.showSelection();
}

// Checks currentDir_ and falls back to the default directory when it is unusable. It then rewrites
// the filter field and the selection line, loads the directory's hidden-file list, sorts the
// entries into the two lists by stat, and refills both lists in full.
void KwFSDialog::scanDirectory() {
  if (!created()) return;
  KtStr dir = currentDir_;
  if (!dir.isNull()) {
    // An empty but set directory rings the bell and is treated like a null one, so the default
    // directory is used.
    if (dir.length() == 0) {
      bell();
      dir = KtStr();
    } else if (!KtFileExists(dir.chars())) {
      // The create question is asked only while the dialog is shown. A refusal or a failed
      // creation falls back to the default directory. The modal question may outlive the dialog,
      // hence the check that follows.
      if (!isShown() || !askCreateDirectory(filterText_, dir)) dir = KtStr();
      if (!created()) return;
    } else if (!KtIsDirectory(dir.chars())) {
      bell();
      dir = KtStr();
    }
    // A relative path is made absolute before it is stored.
    if (!dir.isNull() && dir[0] != '/') dir = KtAbsolutePath(dir.chars());
  }
  if (dir.isNull()) dir = defaultDirectory();
  dir = withSlash(dir);
  currentDir_ = dir;

  if (dirPattern_.isNull()) dirPattern_ = "*";
  if (pattern_.isNull() || pattern_.find('/')) pattern_ = "*";
  KwTextFieldSetString(filterText_, (dir + pattern_).chars());

  KtStr text = selectionLine();
  // With at most one file selected and a selection text naming a file, the file name moves into
  // the new directory. For example, "/a/x.txt" after a move to "/b/" becomes "/b/x.txt". In every
  // other case the line shows the directory alone.
  if (fileList_.selectedCount() < 2 && text.length() > 0 && !text.endsWith("/") && !KtIsDirectory(text.chars()))
    setSelectionText((dir + KtBaseName(text.chars())).chars());
  else
    setSelectionText(dir.chars());
  XmTextFieldSetEditable(selectionText_, True);

  // The per-directory hidden list is loaded with messages suppressed, so a missing or unreadable
  // configuration shows nothing.
  quietly([&] { KtLoadDirConfig(hiddenFiles_, dir); });
  // A hash set gives each name lookup during the scan a constant cost.
  std::unordered_set<std::string> hidden;
  for (KtListReadCursor<KtStr> c(&hiddenFiles_); !c.atEnd(); c.next())
    if (!c.item().isNull()) hidden.insert(c.item().chars());

  KtDArray<KtStr> names = KtListDirectory(dir.chars(), 1, sortMode_ == 2 ? 2 : 1, nullptr);
  KtStrMatcher dirMatcher, fileMatcher;
  dirMatcher.setPattern(dirPattern_.chars(), true);
  fileMatcher.setPattern(pattern_.chars(), true);
  KtStr configName = KtDirConfigFileName();
  bool withPrefix = showHidden();
  KtArray<KtStr> dirs, files;
  // ".." is offered in every directory except the root.
  if (dir != "/") dirs.append("..");
  // One buffer is reused for all entries: it is cut back to the directory's length and the name is
  // appended. For example, "/b/" + "x.txt" is stat'ed as "/b/x.txt".
  std::string path = dir.chars();
  size_t dirLength = path.size();
  for (int i = 0; i < names.count(); ++i) {
    const char* name = names[i].chars();
    path.resize(dirLength);
    path += name;
    struct stat info;
    // stat follows links, so entries it cannot resolve, such as dangling links, are left out of
    // both lists.
    if (stat(path.c_str(), &info) != 0) continue;
    // Directories are tested only against the directory pattern and are never hidden.
    if (S_ISDIR(info.st_mode)) {
      if (dirMatcher.match(name)) dirs.append(names[i]);
      continue;
    }
    // The directory's configuration file is never listed.
    if (!fileMatcher.match(name) || names[i] == configName) continue;
    bool isHidden = hidden.count(name) != 0;
    // Without the prefix, hidden files are left out. With it, every matching file is listed,
    // marked "H " when hidden and with two spaces otherwise, so both kinds have the same width.
    if (!withPrefix) {
      if (!isHidden) files.append(names[i]);
      continue;
    }
    files.append(KtStr(isHidden ? "H " : "  ") + name);
  }

  KtArray<void*> none;
  dirList_.xmList()->deleteAll();
  dirList_.refresh();
  dirList_.appendItems(dirs, none);
  fileList_.xmList()->deleteAll();
  fileList_.refresh();
  fileList_.appendItems(files, none);
}

// The path is stored first, so it is remembered even before the widgets exist. While the dialog is
// not shown and textOnly is set, only the text changes. Otherwise the directory d is the path
// itself when it ends in a slash or is a directory, and the path's directory name otherwise. An
// empty result falls back to the default directory.
void KwFSDialog::setSelectionPath(KtStr path, bool textOnly) {
  selectionPath_ = path;
  if (!created()) return;
  const char* p = path.isNull() ? "" : path.chars();
  if (textOnly && !isShown()) {
    setSelectionText(p);
    return;
  }
  bool exists = KtFileExists(p), isDir = KtIsDirectory(p);
  KtStr d = (endsWithSlash(path) || isDir) ? path : KtDirName(p);
  if (!*p || d.isNull() || d.length() == 0) d = defaultDirectory();
  d = withSlash(d);

  bool scanned = false;
  // A rescan happens for a move to a different existing directory, or whenever d exists.
  if ((d != currentDir_ && exists && isDir) || KtFileExists(d.chars())) {
    currentDir_ = d;
    scanDirectory();
    scanned = true;
  }
  // For a file path, or one ending in a slash, the base name must appear in the file list. If it
  // is absent and no scan has run yet, the pattern is reset to "*" and the directory is rescanned,
  // so the file is not filtered out of view.
  if (!(isDir && !endsWithSlash(path))) {
    KtStr base = KtBaseName(p);
    if ((base.isNull() || !filePosition(base)) && !scanned) {
      currentDir_ = d;
      pattern_ = "*";
      scanDirectory();
    }
  }
  // selectInLists may run callbacks that destroy the dialog.
  if (!path.isNull()) selectInLists(path);
  if (!created()) return;
  // The directory is recorded in the history, and its entry there is selected without
  // notification.
  addToHistory(d);
  if (KwXmList* history = historyBox_.xmList())
    if (int position = history->itemPosition(d.chars())) historyBox_.selectPosition(position, false);
  // Selecting in the lists runs fileSelectionChanged, which overwrites selectionPath_, so the
  // requested path is stored again.
  selectionPath_ = path;
  setSelectionText(p);
}

void KwFSDialog::filterActivated() {
  if (!created()) return;
  KtStr text = trimmedLeftOf(KwTextFieldGetString(filterText_));
  bool failed = false;
  if (text.length() == 0) {
    currentDir_ = KtStr();
    pattern_ = KtStr();
    failed = true;
  } else if (text.endsWith("/")) {
    currentDir_ = checkDirectory(filterText_, text, currentDir_, &failed);
    if (!pattern_.isNull() && !pattern_.find('*') && !pattern_.find('?')) pattern_ = "*";
  } else {
    currentDir_ = withSlash(checkDirectory(filterText_, KtDirName(text.chars()), currentDir_, &failed));
    pattern_ = KtBaseName(text.chars());
  }
  // checkDirectory may have shown a modal question during which the dialog went away.
  if (!created()) return;
  if (failed) bell();
  scanDirectory();
}

void KwFSDialog::dirPatternActivated() {
  if (!created()) return;
  KtStr text = trimmedLeftOf(KwTextFieldGetString(dirsText_));
  // An empty directory pattern is restored to "*" both in the field and in the stored pattern.
  if (text.length() == 0) {
    text = "*";
    KwTextFieldSetString(dirsText_, "*");
  }
  dirPattern_ = text;
  scanDirectory();
}

void KwFSDialog::fileSelectionChanged() {
  if (!created()) return;
  int count = fileList_.selectedCount();
  // With several files selected, the text shows "<multiple>", cannot be edited and has no path.
  // With one file selected it shows that file's path in the current directory. With none it shows
  // the directory.
  if (count > 1) {
    setSelectionText("<multiple>");
    selectionPath_ = KtStr();
    XmTextFieldSetEditable(selectionText_, False);
  } else {
    KtStr path = currentDir_;
    if (count == 1) {
      KtDArray<KtStr> texts;
      fileList_.selectedTexts(texts);
      path = currentDir_ + itemName(texts[0].chars());
    }
    setSelectionText(path.chars());
    selectionPath_ = path;
    XmTextFieldSetEditable(selectionText_, True);
  }
  selectionChanged();
}

void KwFSDialog::fileListPressed(XEvent* event) {
  // Only a plain third-button press opens the menu. Any modifier, or a first or second button held
  // down, stops it. A press below the last item gives a position out of range and is ignored.
  if (!created() || event->type != ButtonPress) return;
  const unsigned held = ShiftMask | ControlMask | Mod1Mask | Button1Mask | Button2Mask;
  if (event->xbutton.button != Button3 || (event->xbutton.state & held)) return;
  KwXmList* list = fileList_.xmList();
  int position = XmListYToPos(list->widget(), Position(event->xbutton.y));
  if (position < 1 || position > list->itemCount()) return;
  // The menu acts on the clicked item alone.
  list->deselectAll();
  list->selectPos(position, true);
  if (!created()) return;
  fileList_.refresh();

  // The popup menu and its toggle are built on first use and reused afterwards.
  if (!popupMenu_) {
    popupMenu_ = XmCreatePopupMenu(list->widget(), const_cast<char*>("popupMenu"), nullptr, 0);
    KwXmStr label("Hidden");
    KwArgList args;
    args.add(XmNlabelString, label.xmString());
    args.add(XmNvisibleWhenOff, True);
    args.add(XmNindicatorSize, 15);
    args.add(XmNset, False);
    hiddenToggle_ = KwCreateManagedWidgetFromList(XmCreateToggleButton, popupMenu_, "fileHiddenToggle", args);
    addCallback(hiddenToggle_, XmNvalueChangedCallback, &KwFSDialog::hiddenChanged, nullptr);
  }
  KtStr name = itemName(list->itemText(position));
  // The state is set without notification, so showing the menu does not run hiddenChanged.
  XmToggleButtonSetState(hiddenToggle_, hiddenFiles_.contains(name), False);
  bool writable;
  // The toggle is enabled only where the directory is writable. For a directory that does not
  // exist, its parent must be an existing writable directory.
  if (KtFileExists(currentDir_.chars())) {
    writable = KtIsWritable(currentDir_.chars());
  } else {
    KtStr parent = KtDirName(currentDir_.dropRight(1).chars());
    writable = !parent.isNull() && KtIsDirectory(parent.chars()) && KtIsWritable(parent.chars());
  }
  XtSetSensitive(hiddenToggle_, writable ? True : False);
  XmMenuPosition(popupMenu_, &event->xbutton);
  XtManageChild(popupMenu_);
}

// Records the toggle's state for the selected file and saves the list with messages suppressed.
// When prefixes are shown, the item's prefix switches. When they are not, a newly hidden file
// leaves the list and the selection line goes back to the directory. A file shown without a prefix
// is never hidden, so there is nothing to unhide in that case.
void KwFSDialog::hiddenChanged() {
  if (!created()) return;
  KwXmList* list = fileList_.xmList();
  int position = list->selectedPos();
  if (!position) return;
  KtStr name = itemName(list->itemText(position));
  bool hide = XmToggleButtonGetState(hiddenToggle_);
  KtSetHiddenFile(hiddenFiles_, name, hide);
  KtStr dir = currentDir_;
  quietly([&] { KtSaveDirConfig(hiddenFiles_, dir); });
  if (showHidden()) {
    list->replaceItem(position, (KtStr(hide ? "H " : "  ") + name).chars());
  } else if (hide) {
    list->deletePos(position);
    fileList_.refresh();
    setSelectionText(currentDir_.chars());
  }
}
