/*
 * Wraps KwHList2 as the Tcl class "HList" and keeps a table that maps each script-visible id to
 * the TextItem stored at that index. Ids come from a free chain threaded through the table's
 * nextFree fields, last freed first, or from a new entry at the table's end. Options are read
 * while the list is created, and each script they name is stored in a TclwScriptClosure that the
 * wrapper keeps until its parts are released. Methods work either on ids through itemAt or on grid
 * rows through readRow and itemAtRow, and every one needs the list's widget to exist.
 */
#include "widgets/TclwKwHListWidget.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "shell/TclHandler.h"
#include "widgets/KwArgList.h"
#include "widgets/KwHList2.h"
#include "widgets/KwUtil.h"
#include "widgets/TclwKwListWidget.h"

namespace {

// Ended by nullptr; the number after each slash is how many argv entries runMethod reads, and
// additem has none because addItem checks for one or two itself.
const char* const kHListMethods[] = {
    "manage/0",
    "unmanage/0",
    "additem",
    "removeitem/1",
    "makeselecteditemvisible/0",
    "itemisselected/0",
    "selecteditemposition/0",
    "selecteditempositions/0",
    "removeallitems/0",
    "itemcount/0",
    "selecteditem/0",
    "selectitem/1",
    "selectitemposition/1",
    "selectitempositions/1",
    "removeitemposition/1",
    "changepositionitem/2",
    nullptr,
};

struct HListPolicy {
  const char* word;
  int value;
};
// Maps each -selectionPolicy word to the number passed to setSelectionPolicy, e.g. "multiple"
// gives 2.
const HListPolicy kHListPolicies[] = {{"single", 0}, {"browse", 1}, {"multiple", 2}, {"extended", 3}};

// The option words handled here; any other word goes to the base class's applyOptions.
const char* const kOptions[] = {"-visibleItemCount", "-select", "-buttons", "-columns", "-columnHeadings",
                                "-title", "-selectionPolicy"};

// Adapter for runWrapperCommand: casts the registered object back to the wrapper and passes on
// method, argc and argv.
int runHListBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
                 const char*) {
  return static_cast<TclwKwHListWidget*>(object)->runMethod(handler, method, argc, argv);
}

int hlistFail(TclInterp* interp, const char* message) {
  interp->setResult(message);
  return TclInterp::kError;
}

// The item and its descendants, deepest first and the last child first, the item last.
std::vector<KwHListItem*> subtreeDeepestFirst(KwHListItem* item) {
  // Walks with an explicit stack: for item A with children B then C and B's child D, order becomes
  // A, C, B, D and the result is D, B, C, A.
  std::vector<KwHListItem*> order;
  std::vector<KwHListItem*> pending{item};
  while (!pending.empty()) {
    KwHListItem* node = pending.back();
    pending.pop_back();
    order.push_back(node);
    for (KtListReadCursor<KwHListItem*> c(&node->children()); !c.atEnd(); c.next()) pending.push_back(c.item());
  }
  // Pre-order with the first child first, reversed.
  return std::vector<KwHListItem*>(order.rbegin(), order.rend());
}

}  // namespace

// Runs the closure's script against the list's widget; the closure stays owned by listClosures_.
void TclwHListScriptCallback(KwHList2* list, void* data) {
  TclwScriptClosure* closure = static_cast<TclwScriptClosure*>(data);
  TclwRunCallbackScript(list->widget(), closure->interp, closure->script);
}

TclwKwHListWidget::TclwKwHListWidget() : list_(new KwHList2) {}

TclwKwHListWidget::~TclwKwHListWidget() {
  // Clears the wrapper's widget before destroying it, so the wrapper no longer refers to a widget
  // that is being destroyed.
  if (Widget w = widget()) {
    setWidget(nullptr);
    XtDestroyWidget(w);
  }
  // list_ may already be null after releaseParts, and deleting null does nothing.
  delete list_;
  listClosures_.deleteAll();
}

void TclwKwHListWidget::releaseParts() {
  delete list_;
  list_ = nullptr;
  // Emptying the table and resetting freeHead_ keeps the free chain from pointing into entries
  // that no longer exist.
  items_.clear();
  freeHead_ = -1;
  listClosures_.deleteAll();
}

const KtDArray<KtStr>& TclwKwHListWidget::classes(const KtStr& path) {
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  static KtDArray<KtStr> list;
  if (list.count() == 0) {
    list.append("HList");
    list.append("Widget");
    appendClassNames(list);
  }
  return list;
}

int TclwKwHListWidget::applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                    int& i, KwArgList& args, KtStr& name, Widget colourWidget) {
  TclInterp* interp = handler->interp();
  const char* word = argv[i];
  bool ours = false;
  // Compares against every entry of kOptions; a word that matches none falls to the common widget
  // options.
  for (const char* option : kOptions) ours = ours || strcmp(option, word) == 0;
  if (!ours) return TclwWidgetObject::applyOptions(parent, handler, argc, argv, i, args, name, colourWidget);
  // Each of these options needs a value word after it; only -columnHeadings names itself in the
  // message.
  if (i + 1 >= argc) {
    if (strcmp(word, "-columnHeadings") == 0)
      return hlistFail(interp, (KtStr("No value specified for ") + word).chars());
    return hlistFail(interp, "No value for argument");
  }
  const char* value = argv[i + 1];
  if (strcmp(word, "-visibleItemCount") == 0 || strcmp(word, "-columns") == 0) {
    int number = 0;
    if (interp->getInt(value, &number) != TclInterp::kOk) return TclInterp::kError;
    if (strcmp(word, "-visibleItemCount") == 0)
      list_->setVisibleRowCount(number);
    else
      list_->setColumns(number);
  } else if (strcmp(word, "-select") == 0) {
    // Each -select adds a new closure to listClosures_, so an earlier one is not deleted until the
    // parts are released.
    TclwScriptClosure* closure = new TclwScriptClosure{interp, KtStr(value)};
    listClosures_.append(closure);
    list_->setSelectionProcedure(TclwHListScriptCallback, closure);
  } else if (strcmp(word, "-buttons") == 0) {
    // TclwParseButtons calls the first lambda for a break in the button row and the second for
    // each button, giving each button its own closure.
    int status = TclwParseButtons(
        interp, value, [this] { list_->addButtonBreak(); },
        [this, interp](const KtStr& label, const KtStr& script, bool needsSelection, bool doubleClickDefault) {
          TclwScriptClosure* closure = new TclwScriptClosure{interp, script};
          listClosures_.append(closure);
          list_->addButton(label, TclwHListScriptCallback, closure, needsSelection, doubleClickDefault);
        });
    if (status != TclInterp::kOk) return status;
  } else if (strcmp(word, "-columnHeadings") == 0) {
    list_->setColumnHeadings(KtStr(value));
  } else if (strcmp(word, "-title") == 0) {
    list_->setTitle(KtStr(value));
  } else {
    // Only -selectionPolicy can reach this branch, because the word was matched against kOptions;
    // an unknown policy word fails.
    const HListPolicy* policy = nullptr;
    for (const HListPolicy& candidate : kHListPolicies)
      if (strcmp(candidate.word, value) == 0) policy = &candidate;
    if (!policy) return hlistFail(interp, "Invalid selection policy");
    list_->setSelectionPolicy(policy->value);
  }
  // Moves i from the option word to its value, the last word this option used.
  ++i;
  return TclInterp::kOk;
}

int TclwKwHListWidget::create(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv) {
  KwArgList args;
  int code = parseCreateArgs(parent, handler, argc, argv, args, nullptr);
  if (code == TclInterp::kOk) {
    // The list's widgets are made only when every option parsed; releaseCallbackLists then runs
    // whatever the outcome.
    list_->create(parent->widget(), name(), args);
    setWidget(list_->widget());
  }
  releaseCallbackLists();
  return code;
}

TclwKwHListWidget::TextItem* TclwKwHListWidget::itemAt(int id) const {
  // Negative or too-large ids and free or used-up entries all give null, so callers need only one
  // null check.
  return id >= 0 && id < items_.count() ? items_[id].item : nullptr;
}

int TclwKwHListWidget::newItem(const char* text) {
  // Pops the free chain first: after freeing 3 and then 5, freeHead_ is 5 with nextFree 3, so the
  // next two calls return 5 and then 3 before the table grows.
  int id = freeHead_;
  if (id >= 0) {
    freeHead_ = items_[id].nextFree;
    items_[id].nextFree = -1;
  } else {
    id = items_.append(ItemEntry{});
  }
  items_[id].item = new TextItem(KtStr(text), id);
  return id;
}

void TclwKwHListWidget::freeItem(int id) {
  // The entry is cleared and chained before the item is deleted, so itemAt never returns a deleted
  // item.
  TextItem* item = items_[id].item;
  items_[id].item = nullptr;
  items_[id].nextFree = freeHead_;
  freeHead_ = id;
  delete item;
}

void TclwKwHListWidget::clearItems() {
  // Deleting each item and then emptying the table makes the next id 0 again.
  for (ItemEntry& entry : items_) delete entry.item;
  items_.clear();
  freeHead_ = -1;
}

int TclwKwHListWidget::addItem(TclInterp* interp, int argc, const char** argv) {
  if (argc != 1 && argc != 2) return hlistFail(interp, "Expecting 1 or 2 parameters.");
  // Only entries that held an item before this call can be the parent.
  int count = items_.count();
  int id = newItem(argv[0]);
  TextItem* item = items_[id].item;
  if (argc == 2) {
    int parentId = -1;
    // A parent word that is not an integer becomes -1, which itemAt rejects, so it fails as
    // "Invalid parent item id" rather than as a parse error.
    if (interp->getInt(argv[1], &parentId) != TclInterp::kOk) parentId = -1;
    // parentId != id refuses the new item as its own parent, even when a reused free id lies below
    // count.
    TextItem* parent = parentId != id && parentId < count ? itemAt(parentId) : nullptr;
    if (!parent) {
      // The id stays used up, so the ids of later items are as if it had succeeded.
      items_[id].item = nullptr;
      delete item;
      return hlistFail(interp, "Invalid parent item id");
    }
    list_->appendChild(parent, item);
  } else {
    list_->appendTopLevel(item);
  }
  // The result is the new item's id, e.g. "0" for the first item of an empty table.
  interp->setResultF("%d", id);
  return TclInterp::kOk;
}

int TclwKwHListWidget::removeItem(TclInterp* interp, const char* word) {
  int id = 0;
  if (interp->getInt(word, &id) != TclInterp::kOk) return TclInterp::kError;
  TextItem* item = itemAt(id);
  if (!item) return hlistFail(interp, "Invalid id.");
  removeItem(item);
  interp->resetResult();
  return TclInterp::kOk;
}

void TclwKwHListWidget::removeItem(TextItem* item) {
  // Detaches the item from its parent before its ids are freed.
  list_->removeChild(item->parent(), item);
  // The removed item's own id goes on the free chain last, to be handed out first.
  for (KwHListItem* node : subtreeDeepestFirst(item)) freeItem(static_cast<TextItem*>(node)->id());
}

int TclwKwHListWidget::readRow(TclInterp* interp, const char* word, int* row) {
  if (interp->getInt(word, row) != TclInterp::kOk) return TclInterp::kError;
  // With 3 rows, "2" passes and "3" or "-1" fails with "Invalid position".
  if (*row < 0 || *row >= list_->rowCount()) return hlistFail(interp, "Invalid position");
  return TclInterp::kOk;
}

int TclwKwHListWidget::selectItemById(TclInterp* interp, const char* word) {
  int id = 0;
  if (interp->getInt(word, &id) != TclInterp::kOk) return TclInterp::kError;
  TextItem* item = itemAt(id);
  if (!item) return hlistFail(interp, "Invalid id.");
  selectAlone(item);
  interp->resetResult();
  return TclInterp::kOk;
}

// Opens the item's closed ancestors, then selects it alone, as a click does
// under every policy, the anchor of a Shift+click with it.
void TclwKwHListWidget::selectAlone(KwHListItem* item) {
  // The climb stops at the list's current root, so only ancestors below that root are opened, each
  // refreshed as it opens.
  for (KwHListItem* p = item->parent(); p && p != list_->currentRoot(); p = p->parent())
    if (!p->isOpen()) {
      p->setOpen(true);
      list_->refreshItem(p);
    }
  KwDestroyDeferral deferral;  // for the list's code after the -select script
  list_->selectItemAlone(item, true);
}

// Every row must be valid before anything is selected; no notification.
int TclwKwHListWidget::selectRows(TclInterp* interp, const char* list) {
  // Splits the Tcl list and checks every row before selecting, so "1 x" fails on x and leaves the
  // selection as it was.
  KtDArray<KtStr> words;
  if (interp->splitList(list, words) != TclInterp::kOk) return TclInterp::kError;
  KtArray<int> rows;
  for (const KtStr& word : words) {
    int row = 0;
    if (readRow(interp, word.chars(), &row) != TclInterp::kOk) return TclInterp::kError;
    rows.append(row);
  }
  list_->selectRows(rows, false);
  interp->resetResult();
  return TclInterp::kOk;
}

void TclwKwHListWidget::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "HList", kHListMethods, handleCommand, nullptr);
}

int TclwKwHListWidget::handleCommand(int argc, const char** argv, void* record) {
  return runWrapperCommand(argc, argv, record, runHListBody);
}

int TclwKwHListWidget::runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv) {
  TclInterp* interp = handler->interp();
  // Only the wrapper's widget is checked, since releaseParts is what leaves list_ null.
  if (!widget()) return hlistFail(interp, "Widget has been destroyed");
  if (method == "additem") return addItem(interp, argc, argv);
  if (method == "removeitem") return removeItem(interp, argv[0]);
  if (method == "itemcount") {
    interp->setResultF("%d", list_->rowCount());
    return TclInterp::kOk;
  }
  if (method == "itemisselected") {
    interp->setResult(list_->hasSelection() ? "1" : "0");
    return TclInterp::kOk;
  }
  if (method == "selecteditemposition") {
    int count = list_->selectedCount();
    // selecteditemposition and selecteditem need exactly one selected item; zero or several fail
    // with different messages.
    if (count == 0) return hlistFail(interp, "No item selected");
    if (count > 1) return hlistFail(interp, "Multiple items selected");
    interp->setResultF("%d", list_->firstSelectedRow());
    return TclInterp::kOk;
  }
  if (method == "selecteditem") {
    int count = list_->selectedCount();
    if (count == 0) return hlistFail(interp, "No item selected");
    if (count > 1) return hlistFail(interp, "Multiple items selected");
    interp->setResultF("%d", static_cast<TextItem*>(list_->selectedItem())->id());
    return TclInterp::kOk;
  }
  if (method == "selectitem") return selectItemById(interp, argv[0]);
  if (method == "selectitempositions") return selectRows(interp, argv[0]);
  if (method == "selectitemposition") {
    int row = 0;
    if (interp->getInt(argv[0], &row) != TclInterp::kOk) return TclInterp::kError;
    // Unlike readRow, an out-of-range row is not an error here: the result is "0" and the
    // selection is unchanged.
    KwHListItem* item = row >= 0 && row < list_->rowCount() ? list_->itemAtRow(row) : nullptr;
    if (item) selectAlone(item);
    interp->setResult(item ? "1" : "0");
    return TclInterp::kOk;
  }
  if (method == "removeitemposition" || method == "changepositionitem") {
    int row = 0;
    if (readRow(interp, argv[0], &row) != TclInterp::kOk) return TclInterp::kError;
    // readRow has already checked that the row exists, so itemAtRow is trusted to give an item.
    TextItem* item = static_cast<TextItem*>(list_->itemAtRow(row));
    if (method == "removeitemposition") {
      removeItem(item);
    } else {
      // Changes only the text and refreshes that row; the item's id and place in the tree stay the
      // same.
      item->setText(KtStr(argv[1]));
      list_->refreshItem(item);
    }
    interp->resetResult();
    return TclInterp::kOk;
  }
  if (method == "selecteditempositions") {
    std::string text;
    // Joins the rows with single spaces, e.g. selected rows 2 and 5 give "2 5", and no selection
    // gives an empty string.
    for (int row : list_->selectedRows()) text += (text.empty() ? "" : " ") + std::to_string(row);
    interp->setResult(text.c_str());
    return TclInterp::kOk;
  }
  if (method == "manage") {
    list_->refreshAndManage();
  } else if (method == "unmanage") {
    list_->unmanage();
  } else if (method == "makeselecteditemvisible") {
    list_->showSelectedItem();
  } else if (method == "removeallitems") {
    // Empties the tree under the root, then clearItems deletes the items and restarts the ids from
    // 0.
    list_->removeAllChildren(list_->rootItem());
    clearItems();
  } else {
    interp->resetResult();
    // kNoCommand lets the caller try the "Widget" methods.
    return TclInterp::kNoCommand;
  }
  interp->resetResult();
  return TclInterp::kOk;
}
