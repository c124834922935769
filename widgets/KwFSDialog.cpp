/*
 * Builds and drives the file selection dialog: a directory-history combo box, filter line, paned
 * directory and file lists with title-row controls, and a selection line. createContents builds
 * the widgets top to bottom, and the list, combo box and new-directory notifications are static
 * functions that get the dialog back from their client data. Most of them call created() first,
 * because the widgets can be destroyed from outside at any time. The selection line,
 * selectionPath_ and selectionShown_ are kept in step through setSelectionText and selectionLine.
 * fitTitleRow and setMinimumSize both size the file list's title row from titleRowWidths.
 */
#include "widgets/KwFSDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/XmP.h>

#include <algorithm>

#include "base/KtDirHistLib.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "widgets/KwArgList.h"
#include "widgets/KwExceptionDialog.h"
#include "widgets/KwMessageBox.h"
#include "widgets/KwStrDialog.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmList.h"
#include "widgets/KwXmStr.h"

namespace {

// A label under parent with the text; attachments as given.
Widget makeLabel(Widget parent, const char* name, const char* text, KwArgList& args) {
  KwXmStr label(text);
  args.add(XmNlabelString, label.xmString());
  return KwCreateManagedWidgetFromList(XmCreateLabel, parent, name, args);
}

// A label at the top left of form and an editable text line under it, across
// the form; answers the text line.
Widget makeLabelledLine(Widget form, const char* labelName, const char* labelText, const char* textName) {
  KwArgList args;
  args.attachForm("LT");
  Widget label = makeLabel(form, labelName, labelText, args);
  args.clear();
  args.add(XmNshadowThickness, KwShadowThickness());
  args.add(XmNhighlightThickness, KwHighlightThickness());
  args.add(XmNeditable, True);
  args.attachForm("LR");
  args.attachWidget("T", label);
  return KwCreateManagedWidgetFromList(XmCreateTextField, form, textName, args);
}

// A toggle of the file list's title row: a button look, filled when set.
Widget makeTitleToggle(Widget parent, const char* name, const char* text, bool set, KwArgList& args) {
  KwXmStr label(text);
  args.add(XmNlabelString, label.xmString());
  args.add(XmNset, set ? True : False);
  args.add(XmNindicatorOn, False);
  args.add(XmNfillOnSelect, True);
  args.add(XmNshadowThickness, 1);
  args.add(XmNhighlightThickness, 1);
  args.add(XmNmarginHeight, 0);
  return KwCreateManagedWidgetFromList(XmCreateToggleButton, parent, name, args);
}

// The gap between "Files" and "Show Hidden", and before "Sort By:".
constexpr int kTitleGap = 10;
// The gaps around the directory pattern in the directory list's title row.
constexpr int kDirsGap = 5;

// A null text becomes the empty string, so callers can test the length.
KtStr trimmedLeft(KtStr text) {
  if (text.isNull()) return KtStr("");
  text.trimLeft();
  return text;
}

}  // namespace

KwFSDialog::KwFSDialog() {
  setTitle("Select File");
  setButtonLayout(2);
  setSpacing(2);
  setResizable(true);
  // Registration here is matched in the destructor, so workspaceChanged only reaches live dialogs.
  if (KtWorkspaceHandler* handler = KtWorkspaceHandler::instance()) handler->addClient(this);
}

KwFSDialog::~KwFSDialog() {
  if (KtWorkspaceHandler* handler = KtWorkspaceHandler::instance()) handler->removeClient(this);
  // The press handler is only removed while the dialog still has its widget.
  if (pressedList_ && widget()) XtRemoveEventHandler(pressedList_, ButtonPressMask, False, fileListPress, this);
  delete newDirDialog_;
  newDirDialog_ = nullptr;
  hiddenFiles_.clear();
}

bool KwFSDialog::created() const {
  Widget top = widget();
  // Both must hold: the selection line exists, which happens only after createContents, and the
  // top widget is still alive.
  return selectionText_ && KwWidgetLives(top);
}

void KwFSDialog::createContents(Widget area) {
  // The directory history.
  KwArgList args;
  args.attachForm("LRT");
  Widget histForm = KwCreateWidgetFromList(XmCreateForm, area, "dirHistForm", args);
  args.clear();
  args.attachForm("LT");
  Widget histLabel = makeLabel(histForm, "dirHistLabel", "Dir History", args);
  Pixel background = 0;
  KwGetValue(histForm, XmNbackground, &background);
  historyBox_.setTextBackground(background);
  historyBox_.cursorToEnd = 1;
  historyBox_.alwaysNotify = 1;
  historyBox_.valueChangedProc = historyChosen;
  historyBox_.clientData = this;
  args.clear();
  args.attachForm("LR");
  args.attachWidget("T", histLabel);
  historyBox_.create(histForm, "dirHistComboBox", args);
  KtList<KtStr> entries;
  // History entries for this context go into the combo box once each; itemExists skips duplicates.
  KtDirHistLib::instance()->getEntries(context_.chars(), entries);
  for (KtListReadCursor<KtStr> c(&entries); !c.atEnd(); c.next())
    if (!historyBox_.xmList()->itemExists(c.item().chars())) historyBox_.addItem(c.item(), nullptr);
  // addToHistory ignores anything but an absolute path, so the initial "." is not recorded.
  if (!currentDir_.isNull()) addToHistory(currentDir_);
  historyBox_.manage();
  XtManageChild(histForm);

  // The filter line.
  args.clear();
  // A fixed width of 700 for the filter form sets the dialog's initial width.
  args.add(XmNwidth, 700);
  args.attachForm("LR");
  args.attachWidget("T", histForm);
  Widget filterForm = KwCreateWidgetFromList(XmCreateForm, area, "filterForm", args);
  filterText_ = makeLabelledLine(filterForm, "filterLabel", "Filter", "filterText");
  addCallback(filterText_, XmNactivateCallback, &KwFSDialog::filterActivated, nullptr);
  XtManageChild(filterForm);

  // The selection line.
  args.clear();
  args.attachForm("LRB");
  Widget selectionForm = KwCreateWidgetFromList(XmCreateForm, area, "selectionForm", args);
  selectionText_ = makeLabelledLine(selectionForm, "selectionLabel", "Selection", "selectionText");
  addCallback(selectionText_, XmNactivateCallback, &KwFSDialog::selectionActivated, nullptr);
  XtManageChild(selectionForm);

  // The child area sits just above the selection line, and only when it was asked for before
  // create.
  if (wantChildArea_) {
    args.clear();
    args.attachForm("LR");
    args.attachWidget("B", selectionForm);
    userArea_ = KwCreateManagedWidgetFromList(XmCreateForm, area, "childArea", args);
  }

  args.clear();
  args.attachForm("LR");
  args.attachWidget("T", filterForm);
  // The panes fill the space between the filter line and the child area, or the selection line
  // when there is no child area.
  args.attachWidget("B", userArea_ ? userArea_ : selectionForm);
  // Every layout of the panes calls fitTitleRow, which rearranges the file list's title row to fit
  // the new width.
  panes_.laidOutProc = panesLaidOut;
  panes_.clientData = this;
  panes_.create(area, "panedWindow", &args);

  // Directories on the left, with "New" and the directory pattern in the title row.
  dirList_.setTitle("Dirs");
  dirList_.setVisibleItemCount(25);
  dirList_.setInnerOffsets(0, 0, 0, 0);
  dirList_.setBrowseSelectionProc(dirBrowsed, this);
  dirList_.setDefaultActionProc(dirDefaultAction, this);
  args.clear();
  args.attachForm("LRTB");
  dirList_.create(panes_.leftForm, "dirList", args);
  // The "New" button and the directory-pattern field are placed in the same form that holds the
  // list's title label.
  Widget dirTitle = XtParent(dirList_.titleLabel());
  args.clear();
  {
    KwXmStr label("New");
    args.add(XmNlabelString, label.xmString());
    args.add(XmNmarginHeight, 0);
    args.add(XmNshadowThickness, KwShadowThickness());
    args.add(XmNhighlightThickness, KwHighlightThickness());
    args.attachForm("RTB");
    newDirButton_ = KwCreateManagedWidgetFromList(XmCreatePushButton, dirTitle, "newDirBtn", args);
  }
  addCallback(newDirButton_, XmNactivateCallback, &KwFSDialog::newDirPressed, nullptr);
  args.clear();
  args.add(XmNcolumns, 4);
  args.add(XmNmarginHeight, 0);
  args.add(XmNshadowThickness, KwShadowThickness());
  args.add(XmNhighlightThickness, KwHighlightThickness());
  args.add(XmNeditable, True);
  // The pattern field stretches between the "Dirs" label and the "New" button, 5 pixels from each.
  args.attachWidget("L", dirList_.titleLabel(), kDirsGap);
  args.attachWidget("R", newDirButton_, kDirsGap);
  args.attachForm("T");
  dirsText_ = KwCreateManagedWidgetFromList(XmCreateTextField, dirTitle, "dirsText", args);
  KwTextFieldSetString(dirsText_, "*");
  addCallback(dirsText_, XmNactivateCallback, &KwFSDialog::dirPatternActivated, nullptr);
  dirList_.refreshAndManage();

  // Files on the right, with the sort order and "Show Hidden" in the title row.
  fileList_.setTitle("Files");
  fileList_.setVisibleItemCount(25);
  fileList_.setInnerOffsets(0, 0, 0, 0);
  fileList_.setSelectionPolicy(multipleSelection_ ? 3 : 1);
  // Multiple selection reports changes through the extended-selection notification, single
  // selection through the browse notification; both lead to fileSelected.
  if (multipleSelection_)
    fileList_.setExtendedSelectionProc(fileSelected, this);
  else
    fileList_.setBrowseSelectionProc(fileSelected, this);
  fileList_.setDefaultActionProc(fileDefaultAction, this);
  args.clear();
  args.attachForm("LRTB");
  fileList_.create(panes_.rightForm, "fileList", args);
  // The list widget is kept so the destructor can remove this same press handler.
  pressedList_ = fileList_.listWidget();
  XtAddEventHandler(pressedList_, ButtonPressMask, False, fileListPress, this);
  Widget fileTitle = XtParent(fileList_.titleLabel());
  args.clear();
  args.add(XmNorientation, XmHORIZONTAL);
  args.add(XmNpacking, XmPACK_COLUMN);
  args.add(XmNmarginHeight, 0);
  args.attachForm("TR");
  sortByBox_ = KwCreateWidgetFromList(XmCreateRadioBox, fileTitle, "sortByRadioBox", args);
  args.clear();
  sortByNameToggle_ = makeTitleToggle(sortByBox_, "sortByNameToggle", "Name", sortMode_ == 1, args);
  args.clear();
  sortByTimeToggle_ = makeTitleToggle(sortByBox_, "sortByModTimeToggle", "Time", sortMode_ == 2, args);
  addCallback(sortByNameToggle_, XmNvalueChangedCallback, &KwFSDialog::sortChanged, nullptr);
  XtManageChild(sortByBox_);
  args.clear();
  args.attachWidget("R", sortByBox_);
  args.attachForm("TB");
  // From the right: the sort radio box, "Sort By:" left of it, then "Show Hidden" 10 pixels
  // further left.
  sortByLabel_ = makeLabel(fileTitle, "sortByLabel", "Sort By:", args);
  args.clear();
  args.attachWidget("R", sortByLabel_, kTitleGap);
  args.attachForm("TB");
  showHiddenToggle_ = makeTitleToggle(fileTitle, "showHiddenToggle", "Show Hidden", false, args);
  addCallback(showHiddenToggle_, XmNvalueChangedCallback, &KwFSDialog::showHiddenChanged, nullptr);
  // The sash stops where the title row would no longer fit in one line: the
  // natural widths, with gaps after "Files" and before "Sort By:" (the
  // minimums are set again with the lists' frames once shown).
  int files = 0, hidden = 0, sortBy = 0;
  titleRowWidths(&files, &hidden, &sortBy);
  // Example: "Files" 40, "Show Hidden" 80 and "Sort By:" with its buttons 120 give a right-pane
  // minimum of 40+10+80+10+120 = 260.
  panes_.rightMinimum = files + kTitleGap + hidden + kTitleGap + sortBy;
  fileList_.refreshAndManage();
  panes_.manage();
}

void KwFSDialog::titleRowWidths(int* files, int* hidden, int* sortBy) const {
  *files = KwPreferredWidth(fileList_.titleLabel());
  *hidden = KwPreferredWidth(showHiddenToggle_);
  *sortBy = KwPreferredWidth(sortByLabel_) + KwPreferredWidth(sortByBox_);
}

// Static bridge from the paned form's layout notification to fitTitleRow.
void KwFSDialog::panesLaidOut(KwPanedForm*, void* dialog) { static_cast<KwFSDialog*>(dialog)->fitTitleRow(); }

void KwFSDialog::fitTitleRow() {
  if (!created() || !sortByBox_) return;
  Widget files = fileList_.titleLabel();
  // The widths negotiated before the row has a window are passing ones, and
  // a form without a window does not lay its children out again.
  if (!XtIsRealized(XtParent(files))) return;
  int filesWidth = 0, hiddenWidth = 0, sortByWidth = 0;
  titleRowWidths(&filesWidth, &hiddenWidth, &sortByWidth);
  int width = XtWidth(XtParent(files));
  // With the widths above, a row of 260 or more takes one line, 130 to 259 takes two, and anything
  // narrower takes three.
  int lines = width >= filesWidth + kTitleGap + hiddenWidth + kTitleGap + sortByWidth ? 1
              : width >= filesWidth + kTitleGap + hiddenWidth                         ? 2
                                                                                      : 3;
  // Attachments are rewritten only when the line count changes, not on every layout.
  if (lines == titleRowLines_) return;
  titleRowLines_ = lines;
  // One line: "Files" at the left, the buttons from the right end, all as
  // tall as the row. Two: "Show Hidden" at the right of "Files", the sort
  // buttons under it. Three: each on a line of its own, the buttons at the
  // right. Every part first goes to the top with nothing leaning on another,
  // so that no step on the way holds contradictory attachments.
  Widget parts[] = {files, showHiddenToggle_, sortByLabel_, sortByBox_};
  for (Widget w : parts) {
    KwArgList args;
    args.attachForm("T");
    args.add(XmNbottomAttachment, XmATTACH_NONE);
    // "Show Hidden" is pinned to the right edge with no offset in every arrangement.
    if (w == showHiddenToggle_) args.attachForm("R", 0);
    args.setValues(w);
  }
  KwArgList args;
  args.attachForm("B");
  if (lines == 1) {
    // One line: the label and "Files" are also tied to the bottom, and "Show Hidden" to the
    // label's left 10 pixels away, with its bottom tied too.
    args.setValues(sortByLabel_);
    args.setValues(files);
    args.attachWidget("R", sortByLabel_, kTitleGap);
    args.setValues(showHiddenToggle_);
    return;
  }
  args.clear();
  // Three lines: "Show Hidden" drops below "Files".
  if (lines == 3) {
    args.attachWidget("T", files);
    args.setValues(showHiddenToggle_);
    args.clear();
  }
  // For two and three lines the sort label and buttons go below "Show Hidden" and down to the
  // bottom.
  args.attachWidget("T", showHiddenToggle_);
  args.attachForm("B");
  args.setValues(sortByBox_);
  args.setValues(sortByLabel_);
  if (lines == 2) {
    args.clear();
    // Two lines: "Files" shares its bottom edge with "Show Hidden", so they sit on the same line.
    args.attachOppositeWidget("B", showHiddenToggle_);
    args.setValues(files);
  }
}

void KwFSDialog::setMinimumSize() {
  Widget fileRow = XtParent(fileList_.titleLabel());
  // The lists' frames around their title rows, the same on both sides.
  int frame = std::max(0, XtWidth(panes_.rightForm) - XtWidth(fileRow));
  int files = 0, hidden = 0, sortBy = 0;
  titleRowWidths(&files, &hidden, &sortBy);
  panes_.leftMinimum = KwPreferredWidth(dirList_.titleLabel()) + kDirsGap + KwPreferredWidth(dirsText_) + kDirsGap +
                       KwPreferredWidth(newDirButton_) + frame;
  panes_.rightMinimum = files + kTitleGap + hidden + kTitleGap + sortBy + frame;
  // rightLeast is the two-line width: "Files", the gap and "Show Hidden" plus the frame.
  panes_.rightLeast = files + kTitleGap + hidden + frame;
  Widget shell = XtParent(widget());
  // Only a window-manager shell takes minimum sizes.
  if (!XtIsWMShell(shell)) return;
  // The shell keeps whatever it has around the panes and gets the two pane minimums plus the sash
  // in their place.
  int width = XtWidth(shell) - XtWidth(panes_.form) + panes_.leftMinimum + KwPanedForm::kSashWidth +
              panes_.rightMinimum;
  // Below the rows, room for a few lines of the lists.
  Position rowY = 0, panesY = 0, x = 0;
  XtTranslateCoords(fileRow, 0, 0, &x, &rowY);
  XtTranslateCoords(panes_.form, 0, 0, &x, &panesY);
  // One line's height: for example, a 60-pixel row on 2 lines gives 30, so five lines of list add
  // 150 below the row.
  int row = XtHeight(fileRow) / titleRowLines_;
  // rowY - panesY is the distance from the top of the panes to the file title row, in root
  // coordinates.
  int height = XtHeight(shell) - XtHeight(panes_.form) + (rowY - panesY) + 5 * row;
  XtVaSetValues(shell, XmNminWidth, width, XmNminHeight, height, static_cast<void*>(nullptr));
}

void KwFSDialog::show() {
  // Before creation only the base show runs.
  if (!created()) {
    KwDialogBase::show();
    return;
  }
  if (firstShow_) {
    startDir_ = currentDir_;
    firstShow_ = 0;
  }
  // Setting the toggles without notify keeps sortChanged from firing for a state the dialog
  // already holds.
  XmToggleButtonSetState(sortByNameToggle_, sortMode_ == 1, False);
  XmToggleButtonSetState(sortByTimeToggle_, sortMode_ == 2, False);
  reloadHistory();
  KwDialogBase::show();
  // Shown, the panes keep the lists' title rows whole.
  if (created()) {
    setMinimumSize();
    panes_.layout(false, 0);
  }
  if (selectionPath_.isNull()) {
    // With no selection path, the current directory, or else the default directory, becomes the
    // selection.
    if (currentDir_.isNull()) currentDir_ = defaultDirectory();
    setSelectionText(currentDir_.chars());
    selectionPath_ = currentDir_;
  } else {
    setSelectionText(selectionPath_.chars());
  }
  setSelectionPath(selectionPath_, false);
  if (created()) XmProcessTraversal(selectionText_, XmTRAVERSE_CURRENT);
}

void KwFSDialog::hide() {
  if (!created()) return;
  // Only a dialog that has been shown records its directory on hide.
  if (hasBeenShown() && !currentDir_.isNull()) addToHistory(currentDir_);
  if (historyBox_.isOpen()) historyBox_.popdown(false);
  KwDialogBase::hide();
}

bool KwFSDialog::canOk() {
  if (!created()) return false;
  KtStr text = selectionLine();
  selectionPath_ = text;
  // Example: for "/a/f.txt/sub/x", where /a/f.txt is a file, dir is "/a/f.txt/sub". The walk stops
  // at "/a/f.txt", the nearest existing ancestor, which is refused because it is not a directory.
  KtStr dir = KtDirName(text.chars());
  // Below a file no directory can be used or made.
  KtStr existing = dir;
  while (!existing.isNull() && !KtFileExists(existing.chars())) existing = KtDirName(existing.chars());
  if (!existing.isNull() && !KtIsDirectory(existing.chars())) {
    KtPushErrorStr(existing + " already exists, but is not a directory.");
    KwShowPendingMessages(XtParent(selectionText_));
    return false;
  }
  if (!dir.isNull() && !KtFileExists(dir.chars())) {
    if (!askCreateDirectory(XtParent(selectionText_), dir)) return false;
    // The question runs its own wait, during which the widgets may go away.
    if (!created()) return false;  // destroyed while the question was up
  }
  // Only the low byte counts: an answer of 0x100 refuses.
  if (acceptProc_) return (acceptProc_(this, clientData) & 0xff) != 0;
  return true;
}

void KwFSDialog::workspaceChanged(const KtStr& previousDir) {
  if (!created() || previousDir.isNull()) return;
  KtStr now = KtDataDir();
  if (previousDir == now) return;
  KtStr start = startDir_.isNull() ? currentDir_ : startDir_;
  // Only a start directory that begins with the previous workspace path moves; the current
  // directory stands in when there is no start directory yet.
  if (start.isNull() || start.comparePrefix(previousDir.chars()) != 0) return;
  // Example: previous "/ws1/", now "/ws2/", start "/ws1/src/" gives "/ws2/src/".
  start = now + start.from(previousDir.length());
  startDir_ = start;
  setSelectionPath(start, true);
  reloadHistory();
}

void KwFSDialog::setPattern(const KtStr& pattern) {
  pattern_ = pattern;
  if (!created()) return;
  if (currentDir_.isNull()) currentDir_ = defaultDirectory();
  // The filter line shows the current directory followed by the pattern; a null pattern leaves
  // only the directory.
  KwTextFieldSetString(filterText_, (currentDir_ + (pattern_.isNull() ? KtStr("") : pattern_)).chars());
}

KtStr KwFSDialog::selectionPath() {
  if (created()) selectionPath_ = selectionLine();
  return selectionPath_.isNull() ? KtStr("") : selectionPath_;
}

KtArray<KtStr> KwFSDialog::selectedPaths() {
  KtArray<KtStr> paths;
  // Several selected files win over the line; a single selection or none falls back to the
  // selection line.
  if (created() && fileList_.selectedCount() > 1) {
    KtDArray<KtStr> texts;
    fileList_.selectedTexts(texts);
    // itemName strips the "Show Hidden" prefix before each name is joined to the current
    // directory.
    for (int i = 0; i < texts.count(); ++i) paths.append(KtJoinPath(currentDir_, itemName(texts[i].chars())));
    return paths;
  }
  // Without widgets the stored path stands in, with leading white space removed like the line.
  KtStr text = created() ? selectionLine() : trimmedLeft(selectionPath_);
  if (text.length() > 0) paths.append(text);
  return paths;
}

KwFSDialogState KwFSDialog::getState() {
  KwFSDialogState state;
  // A null current directory is reported as the default directory.
  state.directory = currentDir_.isNull() ? defaultDirectory() : currentDir_;
  state.pattern = pattern_;
  state.selectionPath = selectionPath();
  state.context = context_;
  return state;
}

void KwFSDialog::setState(const KwFSDialogState& state) {
  // Null fields are not applied: a null directory passes nullptr, and a null selection path or
  // context leaves the dialog's own unchanged.
  setDirectory(state.directory.isNull() ? nullptr : state.directory.chars(), false);
  setPattern(state.pattern);
  if (!state.selectionPath.isNull()) setSelectionPath(state.selectionPath);
  if (!state.context.isNull()) context_ = state.context;
  if (created()) reloadHistory();
}

int KwFSDialog::runModalWithState(KwFSDialogState& state) {
  // The dialog's own state is saved first, and the caller's record is filled after hide, before
  // the saved state comes back.
  KwFSDialogState own = getState();
  setState(state);
  int code = runModal();
  hide();
  state = getState();
  setState(own);
  return code;
}

void KwFSDialog::setSelectionText(const char* text) {
  if (!created()) return;
  KtStr line(text ? text : "");
  selectionShown_ = line;
  char* now = XmTextFieldGetString(selectionText_);
  // An unchanged text is not written again, so the cursor stays where it is; selectionShown_ is
  // updated anyway.
  bool same = now && line == now;
  XtFree(now);
  if (same) return;
  XmTextFieldSetString(selectionText_, const_cast<char*>(line.chars()));
  XmTextFieldSetInsertionPosition(selectionText_, XmTextPosition(line.length()));
}

KtStr KwFSDialog::selectionLine() const {
  char* now = XmTextFieldGetString(selectionText_);
  KtStr line(now ? now : "");
  XtFree(now);
  // Example: a written "/tmp/a " comes back unchanged, while a typed "/tmp/b " comes back as
  // "/tmp/b".
  bool written = line == selectionShown_;
  line.trimLeft();
  if (!written) line.trimRight();
  return line;
}

void KwFSDialog::addToHistory(const KtStr& dir) {
  // A relative directory means another place in every process: keep it out.
  if (dir.isNull() || dir.length() == 0 || dir[0] != '/') return;
  // Any message the history library pushes is discarded: the stack is emptied before the call and
  // the saved copy is put back after it.
  KtMessageStack saved = KtGlobalMessages();
  KtGlobalMessages().clear();
  KtDirHistLib::instance()->addEntry(context_.chars(), dir.chars());
  KtGlobalMessages() = saved;
  if (isShown()) reloadHistory();
}

void KwFSDialog::reloadHistory() {
  if (!created()) return;
  KtList<KtStr> entries;
  KtDirHistLib::instance()->getEntries(context_.chars(), entries);
  historyBox_.removeAll();
  int count = 0, current = 0;
  for (KtListReadCursor<KtStr> c(&entries); !c.atEnd(); c.next()) {
    const char* entry = c.item().chars();
    // Only readable, searchable directories are listed.
    if (!KtIsDirectory(entry) || !KtIsExecutable(entry) || !KtIsReadable(entry)) continue;
    historyBox_.addItem(c.item(), nullptr);
    ++count;
    // count is raised before the comparison, so current is the 1-based position of the current
    // directory and 0 means it is not listed.
    if (c.item() == currentDir_) current = count;
  }
  if (current) historyBox_.selectPosition(current, false);
}

void KwFSDialog::bell() {
  if (widget()) XBell(XtDisplay(widget()), 100);
}

bool KwFSDialog::showHidden() const {
  // The accessor returns null once the widgets are gone, so this answers false then.
  return showHiddenToggle() && XmToggleButtonGetState(showHiddenToggle_);
}

KtStr KwFSDialog::itemName(const char* text) const {
  if (!text) return KtStr();
  // While "Show Hidden" is on, every text starts with two prefix characters: "H foo" gives "foo".
  if (showHidden()) return KtStr(text).from(2);
  return KtStr(text);
}

// Member callbacks.

void KwFSDialog::selectionActivated() { ok(); }

void KwFSDialog::showHiddenChanged() { scanDirectory(); }

void KwFSDialog::sortChanged() {
  // The name toggle's state alone decides, with 1 for name and 2 for time; an unchanged mode does
  // nothing.
  int mode = XmToggleButtonGetState(sortByNameToggle_) ? 1 : 2;
  if (mode == sortMode_) return;
  sortMode_ = mode;
  KtArray<KtStr> paths = selectedPaths();
  // The one selected path, or else the current directory, is passed to setSelectionPath again.
  setSelectionPath(paths.count() == 1 ? paths[0] : currentDir_, true);
}

void KwFSDialog::newDirPressed() {
  // The new-directory dialog is made once, on the first press, and reused afterwards; its name
  // field is cleared on each show.
  if (!newDirDialog_) {
    newDirDialog_ = new KwStrDialog;
    newDirDialog_->setTitle("New Directory");
    newDirDialog_->setValueLabel("Name:");
    newDirDialog_->setColumns(30);
    newDirDialog_->okCallback = createNewDirectory;
    newDirDialog_->clientData = this;
    newDirDialog_->create(XtParent(newDirButton_), "newDirDialog");
  }
  newDirDialog_->setValue("");
  newDirDialog_->show();
}

int KwFSDialog::createNewDirectory(KwStrDialog* newDir, void* data) {
  KwFSDialog* self = static_cast<KwFSDialog*>(data);
  KtStr name = newDir->value();
  name.trimLeft();
  name.trimRight();
  Widget parent = newDir->widget();
  if (name.length() == 0) {
    KwMessageBox::showError(parent, "Enter a directory name.");
    return 0;
  }
  // The current directory carries a trailing "/", so the name is appended directly.
  KtStr path = self->currentDir_ + name;
  if (KtIsDirectory(path.chars())) {
    KwMessageBox::showError(parent, "Directory already exists.");
  } else if (KtFileExists(path.chars())) {
    KwMessageBox::showError(parent, "A file with that name already exists.");
  } else if (KtMakeDirs(path)) {
    newDir->hide();
    self->scanDirectory();
  } else {
    pushUnableToCreate(path);
    KwShowPendingMessages(parent);
  }
  return 0;
}

// Notifications.

void KwFSDialog::dirBrowsed(KwList*, void* data) {
  KwFSDialog* self = static_cast<KwFSDialog*>(data);
  if (!self->created()) return;
  // Browsing only updates the filter line and calls the hook; the directory changes on the default
  // action.
  KwTextFieldSetString(self->filterText_, (self->selectedDirectory() + self->pattern_).chars());
  self->directoryChosen();
}

void KwFSDialog::dirDefaultAction(KwList*, void* data) {
  KwFSDialog* self = static_cast<KwFSDialog*>(data);
  // A default action with nothing selected is ignored.
  if (self->created() && self->dirList_.selectedCount() > 0) self->changeDirectory(self->selectedDirectory());
}

void KwFSDialog::fileSelected(KwList*, void* data) { static_cast<KwFSDialog*>(data)->fileSelectionChanged(); }

void KwFSDialog::fileDefaultAction(KwList*, void* data) {
  KwFSDialog* self = static_cast<KwFSDialog*>(data);
  if (self->created()) self->ok();
}

void KwFSDialog::historyChosen(KwComboBox2* box, void* data) {
  KwFSDialog* self = static_cast<KwFSDialog*>(data);
  KwXmList* list = box->xmList();
  // A notification without a selected entry changes nothing.
  if (!self->created() || !list || !list->hasSelection()) return;
  self->changeDirectory(KtStr(list->selectedItem()));
}

void KwFSDialog::fileListPress(Widget, XtPointer data, XEvent* event, Boolean*) {
  static_cast<KwFSDialog*>(data)->fileListPressed(event);
}
