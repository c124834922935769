/*
 * Wraps the toolkit's KwTabBox as a Tcl object of class "KwTabBox". Each added tab gets a plain
 * child wrapper whose widget is the tab's work area; that wrapper also serves as the tab's id in
 * the box and is listed in pages_. A -tabSelected script is stored as the box's selectedProc and
 * selectedData. Pages destroyed inside callbacks are dropped lazily by dropDestroyedPages, which
 * rescans pages_ only when the object tree's generation has changed. When a page wrapper is
 * deleted, childReleased removes its tab.
 */
#include "widgets/TclwKwTabBoxWidget.h"

#include <cstring>
#include <iostream>

#include "shell/TclHandler.h"
#include "widgets/KwArgList.h"
#include "widgets/KwTabBox.h"

namespace {

// The null-terminated method table for the "KwTabBox" class; the number after the slash is the
// argument count.
const char* const kTabBoxMethods[] = {
    "addtab/1",
    "currenttab/0",
    nullptr,
};

// Unlike the list, tab methods need the object path to build the paths of their pages.
int runTabBoxBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
                  const char* path) {
  return static_cast<TclwKwTabBoxWidget*>(object)->runMethod(handler, method, argc, argv, path);
}

int tabBoxFail(TclInterp* interp, const char* message) {
  interp->setResult(message);
  return TclInterp::kError;
}

}  // namespace

// The script runs against the box's top form and is skipped once that form no longer lives.
void TclwTabSelectedCallback(KwTabBox* box, void* data) {
  TclwScriptClosure* closure = static_cast<TclwScriptClosure*>(data);
  TclwRunCallbackScript(box->topForm(), closure->interp, closure->script);
}

// The box exists before create so that -tabSelected can be stored on it during parsing.
TclwKwTabBoxWidget::TclwKwTabBoxWidget() : box_(new KwTabBox) {}

TclwKwTabBoxWidget::~TclwKwTabBoxWidget() {
  delete box_;
  scripts_.deleteAll();
}

// The page wrappers are children and are deleted with them; pages_ only loses its pointers to
// them.
void TclwKwTabBoxWidget::releaseParts() {
  delete box_;
  box_ = nullptr;
  scripts_.deleteAll();
  pages_.clear();
}

// Compacts pages_ in place, keeping order without the child.
void TclwKwTabBoxWidget::childReleased(TclwWidgetObject* child) {
  int kept = 0;
  for (TclwWidgetObject* page : pages_)
    if (page != child) pages_[kept++] = page;
  pages_.resize(kept);
  // Its address may come back as another page's: no tab may keep it as its id.
  if (box_ && KwWidgetLives(box_->topForm())) box_->dropTabById(child);
}

const KtDArray<KtStr>& TclwKwTabBoxWidget::classes(const KtStr& path) {
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  static KtDArray<KtStr> list;
  if (list.count() == 0) {
    list.append("KwTabBox");
    list.append("Widget");
    appendClassNames(list);
  }
  return list;
}

int TclwKwTabBoxWidget::applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                     int& i, KwArgList& args, KtStr& name, Widget colourWidget) {
  // Every other option goes to the base class. When -tabSelected is given more than once, the box
  // calls the last one.
  if (strcmp(argv[i], "-tabSelected") != 0)
    return TclwWidgetObject::applyOptions(parent, handler, argc, argv, i, args, name, colourWidget);
  TclInterp* interp = handler->interp();
  if (i + 1 >= argc) return tabBoxFail(interp, "No value for argument");
  TclwScriptClosure* closure = new TclwScriptClosure{interp, KtStr(argv[++i])};
  scripts_.append(closure);
  box_->selectedData = closure;
  box_->selectedProc = TclwTabSelectedCallback;
  return TclInterp::kOk;
}

// Like the list wrapper: the box is created unmanaged, and the callback arrays are freed whatever
// the outcome.
int TclwKwTabBoxWidget::create(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv) {
  KwArgList args;
  int code = parseCreateArgs(parent, handler, argc, argv, args, nullptr);
  if (code == TclInterp::kOk) {
    box_->create(parent->widget(), name().chars(), &args);
    setWidget(box_->topForm());
  }
  releaseCallbackLists();
  return code;
}

void TclwKwTabBoxWidget::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "KwTabBox", kTabBoxMethods, handleCommand, nullptr);
}

int TclwKwTabBoxWidget::handleCommand(int argc, const char** argv, void* record) {
  return runWrapperCommand(argc, argv, record, runTabBoxBody);
}

// If the tree's generation is unchanged since the last scan, no page can have lost its widget, so
// the scan is skipped.
void TclwKwTabBoxWidget::dropDestroyedPages() {
  if (TclObject::treeGeneration() == seenGeneration_) return;
  seenGeneration_ = TclObject::treeGeneration();
  KtDArray<TclwWidgetObject*> destroyed;
  int kept = 0;
  // A page without a widget had its work area destroyed; its tab is still in the box.
  for (TclwWidgetObject* page : pages_)
    if (page->widget())
      pages_[kept++] = page;
    else
      destroyed.append(page);
  // pages_ is fixed before any tab is dropped, so a script that runs during the drop sees a
  // consistent list.
  pages_.resize(kept);
  // Removing a current tab runs "-tabSelected", which may destroy more.
  for (TclwWidgetObject* page : destroyed) box_->dropTabById(page);
}

int TclwKwTabBoxWidget::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv,
                                  const char* path) {
  TclInterp* interp = handler->interp();
  // The same check is repeated after dropping tabs because a -tabSelected script run by the drop
  // may destroy the box.
  if (!widget() || !box_->topForm()) return tabBoxFail(interp, "Widget has been destroyed");
  dropDestroyedPages();
  if (!widget() || !box_->topForm()) return tabBoxFail(interp, "Widget has been destroyed");
  if (method == "addtab") {
    // The page starts with no widget and gets the work area once the box has made the tab.
    TclwWidgetObject* tab = new TclwWidgetObject;
    // If pages_ was up to date before the page is named, it stays counted as up to date
    // afterwards.
    bool seen = TclObject::treeGeneration() == seenGeneration_;
    tab->setName(argv[0]);
    if (seen) seenGeneration_ = TclObject::treeGeneration();  // a new page changes no other
    addChild(tab);
    // The first tab becomes current with notification: the script runs once
    // the page has its work area.
    bool first = box_->currentTabId() == nullptr;
    // The proc is cleared for the duration of addTab, so the box cannot run the script before the
    // page has its work area.
    KwTabBoxSelectedProc selected = box_->selectedProc;
    box_->selectedProc = nullptr;
    box_->addTab(argv[0], tab);
    box_->selectedProc = selected;
    // The box's own tab, also when an older one has the same name.
    Widget workArea = box_->tabWorkAreaById(tab);
    // If the box gives back no work area, the page stays a child without a widget and is not
    // tracked as a page.
    if (workArea) {
      tab->setWidget(workArea);
      pages_.append(tab);
    }
    // Built from argv[0] before the script runs, so the result does not depend on the page
    // surviving the script.
    KtStr result = KtStr(path) + "." + argv[0];
    // Only the first tab, and only if it really became current, is announced here, once and after
    // its page is complete.
    if (first && selected && box_->currentTabId() == tab) selected(box_, box_->selectedData);
    interp->setResult(result.chars());
    return TclInterp::kOk;
  }
  if (method == "currenttab") {
    // With no current tab, the result is empty rather than an error.
    if (!box_->currentTabName()) {
      interp->resetResult();
      return TclInterp::kOk;
    }
    // The tab's id is always the page wrapper made by addtab.
    TclwWidgetObject* tab = static_cast<TclwWidgetObject*>(box_->currentTabId());
    interp->setResult((KtStr(path) + "." + tab->name()).chars());
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
