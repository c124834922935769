/*
 * Exposes a KwComboBox2 to Tcl. applyOptions turns the creation options into setter calls, plus a
 * script closure, before create builds the box under the parent and makes the box's top form the
 * wrapper's widget. Script commands reach runMethod through handleCommand and runWrapperCommand,
 * and runMethod dispatches on the method name against the box's XmList. Closures made for
 * "-valueChanged" are kept in scripts_, so they are deleted with the wrapper or when its parts are
 * released.
 */
#include "widgets/TclwKwComboBoxWidget.h"

#include <cstring>

#include "shell/TclHandler.h"
#include "widgets/KwArgList.h"
#include "widgets/KwComboBox2.h"
#include "widgets/KwXmList.h"

namespace {

const char* const kComboMethods[] = {
    "selecteditem/0",
    "itemcount/0",
    "additem/1",
    "selectitem/1",
    "selectitemposition/1",
    "selecteditemposition/0",
    "removeitemposition/1",
    "removeallitems/0",
    "textstring/0",
    "settextstring/1",
    "manage/0",
    nullptr,
};

int runComboBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
                 const char*) {
  return static_cast<TclwKwComboBoxWidget*>(object)->runMethod(handler, method, argc, argv);
}

int comboFail(TclInterp* interp, const char* message) {
  interp->setResult(message);
  return TclInterp::kError;
}

int done(TclInterp* interp) {
  interp->resetResult();
  return TclInterp::kOk;
}

}  // namespace

// Runs the script in the interpreter saved in the closure, with the box's top form as the widget.
void TclwComboBoxValueChanged(KwComboBox2* box, void* data) {
  TclwScriptClosure* closure = static_cast<TclwScriptClosure*>(data);
  TclwRunCallbackScript(box->topForm(), closure->interp, closure->script);
}

// The box made here is also recorded in ownedBox_, which marks it for deletion. The other
// constructor leaves ownedBox_ null, so a box handed in is never deleted here.
TclwKwComboBoxWidget::TclwKwComboBoxWidget() : box_(new KwComboBox2), ownedBox_(box_) {}

TclwKwComboBoxWidget::TclwKwComboBoxWidget(KwComboBox2* box) : box_(box), ownedBox_(nullptr) {}

TclwKwComboBoxWidget::~TclwKwComboBoxWidget() {
  delete ownedBox_;
  scripts_.deleteAll();
}

// Clearing both pointers means the destructor's later delete acts on null, and comboBox() then
// answers null.
void TclwKwComboBoxWidget::releaseParts() {
  delete ownedBox_;
  ownedBox_ = box_ = nullptr;
  scripts_.deleteAll();
}

// A non-null path is answered by the base class. Otherwise the static list is filled on the first
// call only and is shared by every instance.
const KtDArray<KtStr>& TclwKwComboBoxWidget::classes(const KtStr& path) {
  if (!path.isNull()) return TclwWidgetObject::classes(path);
  static KtDArray<KtStr> list;
  if (list.count() == 0) {
    list.append("KwComboBox");
    list.append("Widget");
    appendClassNames(list);
  }
  return list;
}

int TclwKwComboBoxWidget::applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                       int& i, KwArgList& args, KtStr& name, Widget colourWidget) {
  static const char* const kOptions[] = {"-visibleItemCount", "-valueChanged", "-editable", "-maxLength",
                                         "-labelString"};
  const char* word = argv[i];
  bool ours = false;
  // True when the word equals any of the five options. Any other word goes to the base class
  // unchanged, with i untouched.
  for (const char* option : kOptions) ours = ours || strcmp(option, word) == 0;
  if (!ours) return TclwWidgetObject::applyOptions(parent, handler, argc, argv, i, args, name, colourWidget);
  TclInterp* interp = handler->interp();
  if (i + 1 >= argc) return comboFail(interp, "No value for argument");
  const char* value = argv[++i];
  int number = 0;
  if (strcmp(word, "-valueChanged") == 0) {
    // Each -valueChanged makes a new closure. All of them are kept for deletion, but the box calls
    // only the last one set.
    TclwScriptClosure* closure = new TclwScriptClosure{interp, KtStr(value)};
    scripts_.append(closure);
    box_->clientData = closure;
    box_->valueChangedProc = TclwComboBoxValueChanged;
    box_->alwaysNotify = 0;
  } else if (strcmp(word, "-labelString") == 0) {
    box_->setLabel(value, 3);
  } else {
    // Only the numeric options reach here, and a non-integer value fails. -maxLength is the
    // remaining case of the chain below and sets the columns.
    if (interp->getInt(value, &number) != TclInterp::kOk) return TclInterp::kError;
    if (strcmp(word, "-visibleItemCount") == 0)
      box_->setVisibleItemCount(number);
    else if (strcmp(word, "-editable") == 0)
      box_->setEditable(number != 0);
    else
      box_->setColumns(number);
  }
  return TclInterp::kOk;
}

int TclwKwComboBoxWidget::create(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv) {
  KwArgList args;
  int code = parseCreateArgs(parent, handler, argc, argv, args, nullptr);
  if (code == TclInterp::kOk) {
    box_->create(parent->widget(), name(), args);
    setWidget(box_->topForm());
  }
  // Called whether or not parsing succeeded.
  releaseCallbackLists();
  return code;
}

void TclwKwComboBoxWidget::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, "KwComboBox", kComboMethods, handleCommand, nullptr);
}

int TclwKwComboBoxWidget::handleCommand(int argc, const char** argv, void* record) {
  return runWrapperCommand(argc, argv, record, runComboBody);
}

int TclwKwComboBoxWidget::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv) {
  TclInterp* interp = handler->interp();
  // Both the wrapper's widget and the box's list must exist; if either is missing, every method
  // fails.
  if (!widget() || !box_->xmList()) return comboFail(interp, "Widget has been destroyed");
  KwXmList* items = box_->xmList();
  // The count is read once, before any change, and it bounds the position methods below.
  int count = items->itemCount();
  int position = 0;

  if (method == "selecteditem" || method == "selecteditemposition") {
    if (!items->hasSelection()) return comboFail(interp, "No item selected");
    if (method == "selecteditem")
      interp->setResult(items->selectedItem());
    else
      interp->setResultF("%d", items->selectedPos());
    return TclInterp::kOk;
  }
  if (method == "itemcount") {
    interp->setResultF("%d", count);
    return TclInterp::kOk;
  }
  if (method == "additem") {
    // The item's data pointer carries the count before the add, so the first item added holds 0,
    // the second 1, and so on.
    box_->addItem(argv[0], reinterpret_cast<void*>(intptr_t(count)));
    return done(interp);
  }
  if (method == "selectitem") {
    // An unknown text is ignored and still answers an empty result. Passing false keeps the
    // value-changed script from running.
    if (items->itemExists(argv[0])) box_->selectItem(argv[0], false);
    return done(interp);
  }
  if (method == "selectitemposition" || method == "removeitemposition") {
    if (interp->getInt(argv[0], &position) != TclInterp::kOk) return TclInterp::kError;
    // For example, with 3 items, 0 and 4 fail with "Invalid position", while 1 to 3 pass.
    if (position < 1 || position > count) return comboFail(interp, "Invalid position");
    if (method == "selectitemposition")
      box_->selectPosition(position, false);
    else
      box_->removePos(position);
    return done(interp);
  }
  if (method == "removeallitems") {
    box_->removeAll();
    return done(interp);
  }
  if (method == "textstring") {
    interp->setResult(box_->text().chars());
    return TclInterp::kOk;
  }
  if (method == "settextstring") {
    box_->setText(argv[0]);
    return done(interp);
  }
  if (method == "manage") {
    box_->manage();
    return done(interp);
  }
  // An unlisted method answers kNoCommand instead of setting a message.
  return TclInterp::kNoCommand;
}
