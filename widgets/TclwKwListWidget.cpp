/*
 * Wraps the toolkit's KwList as a Tcl object of class "KwList". The KwList is built in the
 * constructor so that applyOptions can configure it while the create arguments are parsed, and
 * create then realises it under the parent's widget. Commands arrive through handleCommand and
 * runWrapperCommand, which hand the object to runMethod by way of runListBody. Every script
 * closure goes into scripts_, and its pointer is handed to the KwList as callback data.
 * releaseParts and the destructor delete the closures together with the list.
 */
#include "widgets/TclwKwListWidget.h"

#include <cstring>

#include "shell/TclHandler.h"
#include "widgets/KwArgList.h"
#include "widgets/KwList.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmList.h"

namespace {

// The null-terminated method table for the "KwList" class. The number after the slash is the count
// of arguments runMethod reads from argv; for example, changepositionitem/2 uses argv[0] and
// argv[1].
const char* const kListMethods[] = {
    "manage/0",
    "unmanage/0",
    "selecteditem/0",
    "itemcount/0",
    "itemisselected/0",
    "additem/1",
    "selectitem/1",
    "makeselecteditemvisible/0",
    "selectitemposition/1",
    "selectitempositions/1",
    "selecteditemposition/0",
    "selecteditempositions/0",
    "removeitemposition/1",
    "removeallitems/0",
    "changepositionitem/2",
    nullptr,
};

// Pairs a -selectionPolicy word with the number passed to KwList::setSelectionPolicy.
struct ListPolicy {
  const char* word;
  int number;
};
// Each word appears once, so the lookup in applyOptions finds at most one entry. For example,
// "extended" gives 3.
const ListPolicy kListPolicies[] = {{"single", 0}, {"browse", 1}, {"multiple", 2}, {"extended", 3}};

// Adapts runMethod to the TclMethodBody signature; list methods ignore the object path.
int runListBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv, const char*) {
  return static_cast<TclwKwListWidget*>(object)->runMethod(handler, method, argc, argv);
}

// Stores message as the interpreter result and returns kError, so callers can return the call
// directly.
int listFail(TclInterp* interp, const char* message) {
  interp->setResult(message);
  return TclInterp::kError;
}

// Clears any result left by a script the method set off, then reports success.
int listDone(TclInterp* interp) {
  interp->resetResult();
  return TclInterp::kOk;
}

// A position from 1 to the item count, else "Invalid position".
int readPosition(TclInterp* interp, const char* text, int count, int* position) {
  // If getInt fails, its own message is kept as the result. With count 3, "0" and "4" both fail
  // the range check, and "3" passes.
  if (interp->getInt(text, position) != TclInterp::kOk) return TclInterp::kError;
  if (*position < 1 || *position > count) return listFail(interp, "Invalid position");
  return TclInterp::kOk;
}

}  // namespace

// The script is run against the list's top form, so TclwRunCallbackScript does nothing once that
// form no longer lives.
void TclwListScriptCallback(KwList* list, void* data) {
  TclwScriptClosure* closure = static_cast<TclwScriptClosure*>(data);
  TclwRunCallbackScript(list->topForm(), closure->interp, closure->script);
}

// The list exists before create so that applyOptions can call its setters during argument parsing.
TclwKwListWidget::TclwKwListWidget() : list_(new KwList) {}

// After releaseParts, list_ is null and scripts_ is empty, so nothing is deleted a second time
// here.
TclwKwListWidget::~TclwKwListWidget() {
  delete list_;
  scripts_.deleteAll();
}

// Nulling list_ makes list() report the release and keeps the destructor from deleting the list
// again.
void TclwKwListWidget::releaseParts() {
  delete list_;
  list_ = nullptr;
  scripts_.deleteAll();
}

// A non-null path names a descendant and is resolved by the base class. The list for this object
// itself is built once, on the first call, in a function-local static.
const KtDArray<KtStr>& TclwKwListWidget::classes(const KtStr& path) {
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  static KtDArray<KtStr> list;
  if (list.count() == 0) {
    list.append("KwList");
    list.append("Widget");
    appendClassNames(list);
  }
  return list;
}

// The closure is owned by scripts_ and stays valid until releaseParts or the destructor, which
// covers every callback the KwList may make with it.
TclwScriptClosure* TclwKwListWidget::newClosure(TclHandler* handler, const char* script) {
  TclwScriptClosure* closure = new TclwScriptClosure{handler->interp(), KtStr(script)};
  scripts_.append(closure);
  return closure;
}

// Each spec is split again into words. An empty spec becomes a break, and a single word is an
// error naming the spec's 1-based position. For example, {{OK {puts ok}} {} {Del del
// -double_click_default}} calls addButton for OK, then addBreak, then addButton for Del with
// doubleClickDefault true.
int TclwParseButtons(TclInterp* interp, const char* value, const std::function<void()>& addBreak,
                     const TclwAddButton& addButton) {
  KtDArray<KtStr> specs;
  if (interp->splitList(value, specs) != TclInterp::kOk) return TclInterp::kError;
  for (int n = 0; n < specs.count(); ++n) {
    KtDArray<KtStr> words;
    if (interp->splitList(specs[n].chars(), words) != TclInterp::kOk) return TclInterp::kError;
    if (words.count() == 0) {
      addBreak();
      continue;
    }
    if (words.count() == 1) {
      KtStr message;
      message.sprintf("Not enough parameters for button %d", n + 1);
      return listFail(interp, message.chars());
    }
    bool needsSelection = false, doubleClickDefault = false;
    // Words 0 and 1 are the label and the script; every word from index 2 on must be one of the
    // two flags.
    for (int w = 2; w < words.count(); ++w) {
      if (words[w] == "-no_selection_insensitive")
        needsSelection = true;
      else if (words[w] == "-double_click_default")
        doubleClickDefault = true;
      else
        return listFail(interp, (KtStr("Invalid option ") + words[w]).chars());
    }
    addButton(words[0], words[1], needsSelection, doubleClickDefault);
  }
  return TclInterp::kOk;
}

// Each button gets its own closure, through newClosure, so it can be deleted with the list's other
// scripts.
int TclwKwListWidget::addButtons(TclHandler* handler, const char* value) {
  return TclwParseButtons(
      handler->interp(), value, [this] { list_->addButtonBreak(); },
      [this, handler](const KtStr& label, const KtStr& script, bool needsSelection, bool doubleClickDefault) {
        list_->addButton(label, TclwListScriptCallback, newClosure(handler, script.chars()), needsSelection,
                         doubleClickDefault);
      });
}

// applyOptions is virtual, so this runs for "set" on a created list as well as for create.
int TclwKwListWidget::applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                   int& i, KwArgList& args, KtStr& name, Widget colourWidget) {
  static const char* const kOptions[] = {"-visibleItemCount", "-select", "-default", "-buttons",
                                         "-columns", "-title", "-selectionPolicy"};
  const char* word = argv[i];
  bool ours = false;
  // Membership is checked before i moves, so options this class does not handle reach the base
  // class with i unchanged.
  for (const char* option : kOptions) ours = ours || strcmp(option, word) == 0;
  if (!ours) return TclwWidgetObject::applyOptions(parent, handler, argc, argv, i, args, name, colourWidget);
  TclInterp* interp = handler->interp();
  if (i + 1 >= argc) return listFail(interp, "No value for argument");
  // Moves i onto the value; parseOptions' loop then steps past it.
  const char* value = argv[++i];
  int number = 0;
  if (strcmp(word, "-visibleItemCount") == 0) {
    if (interp->getInt(value, &number) != TclInterp::kOk) return TclInterp::kError;
    list_->setVisibleItemCount(number);
  } else if (strcmp(word, "-select") == 0) {
    // One closure serves all four selection policies, so the -select script runs whichever policy
    // is in force.
    TclwScriptClosure* closure = newClosure(handler, value);
    list_->setSingleSelectionProc(TclwListScriptCallback, closure);
    list_->setBrowseSelectionProc(TclwListScriptCallback, closure);
    list_->setMultipleSelectionProc(TclwListScriptCallback, closure);
    list_->setExtendedSelectionProc(TclwListScriptCallback, closure);
  } else if (strcmp(word, "-default") == 0) {
    list_->setDefaultActionProc(TclwListScriptCallback, newClosure(handler, value));
  } else if (strcmp(word, "-buttons") == 0) {
    // On a bad spec, the parser's message is the result, and the buttons before that spec stay on
    // the list.
    return addButtons(handler, value);
  } else if (strcmp(word, "-columns") == 0) {
    if (interp->getInt(value, &number) != TclInterp::kOk) return TclInterp::kError;
    list_->setWidthInChars(number);
  } else if (strcmp(word, "-title") == 0) {
    list_->setTitle(value);
    // The title label may not exist yet during create; when it does, as under "set", its text is
    // updated too.
    if (list_->titleLabel()) KwSetLabelString(list_->titleLabel(), value);
  } else {
    const ListPolicy* policy = nullptr;
    for (const ListPolicy& candidate : kListPolicies)
      if (strcmp(candidate.word, value) == 0) policy = &candidate;
    // A word not in kListPolicies leaves the policy unchanged.
    if (!policy) return listFail(interp, "Invalid selection policy");
    list_->setSelectionPolicy(policy->number);
  }
  return TclInterp::kOk;
}

// Passing a null managed pointer means "-managed" is not accepted here, and the list is created
// unmanaged.
int TclwKwListWidget::create(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv) {
  KwArgList args;
  int code = parseCreateArgs(parent, handler, argc, argv, args, nullptr);
  if (code == TclInterp::kOk) {
    list_->create(parent->widget(), name(), args);
    setWidget(list_->topForm());
  }
  // The callback arrays built for base options such as -activate are freed on success and on
  // failure alike.
  releaseCallbackLists();
  return code;
}

void TclwKwListWidget::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "KwList", kListMethods, handleCommand, nullptr);
}

int TclwKwListWidget::handleCommand(int argc, const char** argv, void* record) {
  return runWrapperCommand(argc, argv, record, runListBody);
}

// argc is not checked here because each method's argument count comes from kListMethods. The item
// count is read once, before any method changes it.
int TclwKwListWidget::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv) {
  TclInterp* interp = handler->interp();
  // The list also counts as destroyed once its KwXmList is gone, even while the wrapper still
  // holds a widget.
  if (!widget() || !list_->xmList()) return listFail(interp, "Widget has been destroyed");
  KwXmList* items = list_->xmList();
  int count = items->itemCount();
  int position = 0;

  if (method == "manage") {
    list_->refreshAndManage();
    return listDone(interp);
  }
  if (method == "unmanage") {
    // Unmanages the top form, which the wrapper holds as its widget.
    XtUnmanageChild(widget());
    return listDone(interp);
  }
  if (method == "selecteditem") {
    if (!items->hasSelection()) return listFail(interp, "No item selected");
    interp->setResult(items->selectedItem());
    return TclInterp::kOk;
  }
  if (method == "itemcount") {
    interp->setResultF("%d", count);
    return TclInterp::kOk;
  }
  if (method == "itemisselected") {
    interp->setResult(items->hasSelection() ? "1" : "0");
    return TclInterp::kOk;
  }
  if (method == "additem") {
    // Each item's data is the item count just before it is appended. The first item gets 0, and a
    // fourth item added after three gets 3.
    items->appendItem(argv[0], reinterpret_cast<void*>(intptr_t(count)));
    list_->refresh();
    return listDone(interp);
  }
  if (method == "selectitem") {
    // With notification, the -select script may destroy the list. The guard tells whether refresh
    // is still possible, and the deferral holds the destroy back while the toolkit's own code is
    // still running.
    KwLiveness::Guard guard = list_->guard();
    KwDestroyDeferral deferral;  // for the toolkit's code after the -select script
    items->selectItem(argv[0], true);
    if (guard.alive()) list_->refresh();
    return listDone(interp);
  }
  if (method == "makeselecteditemvisible") {
    list_->showSelection();
    return listDone(interp);
  }
  if (method == "selectitemposition") {
    if (interp->getInt(argv[0], &position) != TclInterp::kOk) return TclInterp::kError;
    // An out-of-range position is not an error here: the result is "0", and the selection is left
    // alone.
    bool valid = position >= 1 && position <= count;
    if (valid) {
      KwLiveness::Guard guard = list_->guard();
      KwDestroyDeferral deferral;
      items->selectPos(position, true);
      if (guard.alive()) list_->refresh();
    }
    interp->setResult(valid ? "1" : "0");
    return TclInterp::kOk;
  }
  if (method == "selectitempositions") {
    KtDArray<KtStr> words;
    if (interp->splitList(argv[0], words) != TclInterp::kOk) return TclInterp::kError;
    KtArray<int> positions;
    for (const KtStr& word : words) {
      // All positions are checked before any is selected, so one bad word leaves the selection
      // unchanged. The selection is then made without notification.
      if (readPosition(interp, word.chars(), count, &position) != TclInterp::kOk) return TclInterp::kError;
      positions.append(position);
    }
    list_->selectPositions(positions, false);
    return listDone(interp);
  }
  if (method == "selecteditemposition") {
    // Exactly one selected item is required; zero and several each give their own message.
    int selected = list_->selectedCount();
    if (selected == 0) return listFail(interp, "No item selected");
    if (selected > 1) return listFail(interp, "Multiple items selected");
    interp->setResultF("%d", items->selectedPos());
    return TclInterp::kOk;
  }
  if (method == "selecteditempositions") {
    KtArray<int> positions;
    list_->selectedPositions(positions);
    KtStr text("");
    // Positions are joined with single spaces; for example, 1, 3 and 4 give "1 3 4". With nothing
    // selected, the result is the empty string.
    for (int i = 0; i < positions.count(); ++i) text.appendf(i ? " %d" : "%d", positions[i]);
    interp->setResult(text.chars());
    return TclInterp::kOk;
  }
  if (method == "removeitemposition") {
    if (readPosition(interp, argv[0], count, &position) != TclInterp::kOk) return TclInterp::kError;
    items->deletePos(position);
    list_->refresh();
    return listDone(interp);
  }
  if (method == "removeallitems") {
    items->deleteAll();
    list_->refresh();
    return listDone(interp);
  }
  if (method == "changepositionitem") {
    if (readPosition(interp, argv[0], count, &position) != TclInterp::kOk) return TclInterp::kError;
    items->replaceItem(position, argv[1]);
    return listDone(interp);
  }
  // kNoCommand tells the caller that this class has no such method.
  return TclInterp::kNoCommand;
}
