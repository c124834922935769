/*
 * Wraps Motif widgets as Tcl objects of class "Widget", one wrapper per widget, in a tree whose
 * path elements are child names. Create methods parse options into a KwArgList through the virtual
 * applyOptions and then make either a plain widget or a subclass wrapper. "set" applies the same
 * options to an existing widget. When a widget dies, its destroy callback queues the wrapper in
 * GoneWidgets. The queued parts are released by releaseGoneWidgets at the end of a top-level
 * command, or from an Xt work procedure once no toolkit code is under way. "destroy" first
 * detaches the widget through forgetWidget, and an Orphans record keeps its callback closures
 * alive until Xt finishes the destroy.
 */
#include "widgets/TclwWidgetObject.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "shell/TclHandler.h"
#include "widgets/KwArgList.h"
#include "widgets/KwMessageBox.h"
#include "widgets/KwResource.h"
#include "widgets/KwTextField.h"
#include "widgets/KwWidgetRefs.h"
#include "widgets/TclwKwComboBoxWidget.h"
#include "widgets/TclwKwListWidget.h"
#include "widgets/TclwKwTabBoxWidget.h"
#include "widgets/TclwKwDialogWidget.h"
#include "widgets/TclwKwFileSelectionDialogWidget.h"
#include "widgets/TclwKwHListWidget.h"
#include "widgets/TclwXmTextWidget.h"

namespace {

// These methods take no arguments; handleGetterCommand fixes their count at zero.
const char* const kGetterMethods[] = {"manage",   "unmanage",    "destroy",    "state", "value",
                                      "getstring", "menuHistory", "background", nullptr};
// setstate is registered apart from the rest so that handleSetStateCommand can fix its count at
// two.
const char* const kSetStateMethods[] = {"setstate", nullptr};
// Where a slash is present, it gives the argument count or range. For example, msgbox/3-4 lets
// runMethod choose between ask and askYesNo by argc.
const char* const kMethods[] = {
    "set",
    "createdialog",
    "createform",
    "createframe",
    "createtextfield",
    "createtext",
    "createscrolledtext",
    "createseparator",
    "createlabel",
    "createlabelgadget",
    "createpushbutton",
    "createtogglebutton",
    "createscale",
    "createoptionmenu",
    "createpulldownmenu",
    "createmenubar",
    "createcascadebutton",
    "createlist",
    "createkwlist",
    "createkwhlist",
    "createkwcombobox",
    "createtabbox",
    "createkwdialog",
    "createkwworkingdialog",
    "createfileselectiondialog",
    "msgboxerror/1",
    "msgboxwarning/1",
    "msgbox/3-4",
    "processevents/0",
    "selectfileforopen",
    "selectfilesforopen",
    "selectfileforsave",
    "setstring/1",
    "haschild/1",
    "setsensitive/1",
    nullptr,
};

// Selects the wrapper class createChild makes for a table entry.
enum class Kind { kPlain, kText, kTextField };

// The plain and text kinds of child and the Motif function that makes each.
struct CreateCommand {
  const char* method;
  // The Motif creation function that KwCreateWidgetFromArgs calls.
  KwCreateProc create;
  Kind kind;
  bool popup;   // a shell of its own: any widget can be the parent
  bool gadget;  // shells take no gadgets
};
// Children whose wrappers build their own widgets.
const CreateCommand kCreateCommands[] = {
    {"createdialog", XmCreateFormDialog, Kind::kPlain, true, false},
    {"createform", XmCreateForm, Kind::kPlain, false, false},
    {"createframe", XmCreateFrame, Kind::kPlain, false, false},
    {"createtextfield", XmCreateTextField, Kind::kTextField, false, false},
    {"createtext", XmCreateText, Kind::kText, false, false},
    {"createscrolledtext", XmCreateScrolledText, Kind::kText, false, false},
    {"createseparator", XmCreateSeparator, Kind::kPlain, false, false},
    {"createlabel", XmCreateLabel, Kind::kPlain, false, false},
    {"createlabelgadget", XmCreateLabelGadget, Kind::kPlain, false, true},
    {"createpushbutton", XmCreatePushButton, Kind::kPlain, false, false},
    {"createtogglebutton", XmCreateToggleButton, Kind::kPlain, false, false},
    {"createscale", XmCreateScale, Kind::kPlain, false, false},
    {"createoptionmenu", XmCreateOptionMenu, Kind::kPlain, false, false},
    {"createpulldownmenu", XmCreatePulldownMenu, Kind::kPlain, true, false},
    {"createmenubar", XmCreateMenuBar, Kind::kPlain, false, false},
    {"createcascadebutton", XmCreateCascadeButton, Kind::kPlain, false, false},
};

// The kinds whose wrappers have classes of their own, made by Wrapper::create
// or by the wrapper's own createChild.
struct WrapperCommand {
  // The create method name as it appears in kMethods.
  const char* method;
  // Makes the wrapper and its widget, adds it under parent, and sets the path as the result.
  int (*create)(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, const char* path);
};
template <class Wrapper>
int createWrapper(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, const char* path);
using MakeChild = int (*)(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                         TclwWidgetObject** child);
template <MakeChild make>
int createMadeChild(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, const char* path);
// createChild searches this table first. Both createlist and createkwlist make the same list
// wrapper.
const WrapperCommand kWrapperCommands[] = {
    {"createlist", createWrapper<TclwKwListWidget>},
    {"createkwlist", createWrapper<TclwKwListWidget>},
    {"createkwcombobox", createWrapper<TclwKwComboBoxWidget>},
    {"createtabbox", createWrapper<TclwKwTabBoxWidget>},
    {"createkwhlist", createWrapper<TclwKwHListWidget>},
    {"createkwdialog", createMadeChild<TclwKwDialogWidget::createChild>},
    {"createkwworkingdialog", createMadeChild<TclKwWorkingDialogWidget::createChild>},
    {"createfileselectiondialog", createMadeChild<TclwKwFileSelectionDialogWidget::createChild>},
};

// Option names by the type of their value, without the leading '-'.
const char* const kBooleanOptions[] = {"editable", "cursorPositionVisible", "wordWrap", "scrollHorizontal",
                                       "scrollVertical"};
// Parsed with getInt and passed as an XtArgVal; the option name without its dash is the resource
// name.
const char* const kIntegerOptions[] = {
    "width",        "height",        "x",           "y",           "autoUnmanage",   "indicatorOn",
    "showValue",    "decimalPoints", "shadowThickness", "defaultPosition", "leftOffset", "rightOffset",
    "topOffset",    "bottomOffset",  "leftPosition", "rightPosition", "topPosition",  "bottomPosition",
    "minimum",      "maximum",       "rows",        "columns",     "marginWidth",    "marginHeight"};
// The value is a Tcl path resolved to its wrapper's widget; a destroyed widget is passed as null.
const char* const kWidgetOptions[] = {"leftWidget", "rightWidget", "topWidget", "bottomWidget", "subMenuId",
                                      "menuHistory"};
// String values are passed in the form that args.addString gives for them.
const char* const kStringOptions[] = {"labelString", "titleString", "dialogTitle"};
// Converted with KwStringToPixel against the widget given as colourWidget.
const char* const kColourOptions[] = {"background", "foreground"};

struct Keyword {
  const char* word;
  int value;
};
// Each keyword table ends in a null word, so applyOptions can walk it without a size.
const Keyword kAttachments[] = {{"widget", XmATTACH_WIDGET},         {"form", XmATTACH_FORM},
                                {"position", XmATTACH_POSITION},     {"opposite_widget", XmATTACH_OPPOSITE_WIDGET},
                                {"opposite_form", XmATTACH_OPPOSITE_FORM}, {"self", XmATTACH_SELF},
                                {"none", XmATTACH_NONE},             {nullptr, 0}};
const Keyword kAlignments[] = {
    {"beginning", XmALIGNMENT_BEGINNING}, {"end", XmALIGNMENT_END}, {"center", XmALIGNMENT_CENTER}, {nullptr, 0}};
const Keyword kOrientations[] = {{"horizontal", XmHORIZONTAL}, {"vertical", XmVERTICAL}, {nullptr, 0}};
const Keyword kChildTypes[] = {
    {"title", XmFRAME_TITLE_CHILD}, {"workarea", XmFRAME_WORKAREA_CHILD}, {"generic", XmFRAME_GENERIC_CHILD}, {nullptr, 0}};
const Keyword kEditModes[] = {{"single_line", XmSINGLE_LINE_EDIT}, {"multi_line", XmMULTI_LINE_EDIT}, {nullptr, 0}};

struct KeywordOption {
  const char* name;
  const Keyword* words;
};
// The option name is also the resource name passed to args.add; for example, "-alignment center"
// sets "alignment" to XmALIGNMENT_CENTER.
const KeywordOption kKeywordOptions[] = {
    {"leftAttachment", kAttachments}, {"rightAttachment", kAttachments}, {"topAttachment", kAttachments},
    {"bottomAttachment", kAttachments}, {"alignment", kAlignments},     {"orientation", kOrientations},
    {"childType", kChildTypes},       {"editMode", kEditModes},
};

// Maps -left, -right, -top and -bottom to their attachment and widget resources.
struct Side {
  const char* option;
  const char* attachment;
  const char* widget;
};
const Side kSides[] = {{"-left", XmNleftAttachment, XmNleftWidget},
                       {"-right", XmNrightAttachment, XmNrightWidget},
                       {"-top", XmNtopAttachment, XmNtopWidget},
                       {"-bottom", XmNbottomAttachment, XmNbottomWidget}};

struct CallbackOption {
  const char* option;
  const char* resource;
};
// The value of each of these options is a Tcl script, run through TclwScriptCallback.
const CallbackOption kCallbackOptions[] = {{"-activate", XmNactivateCallback},
                                           {"-valueChanged", XmNvalueChangedCallback},
                                           {"-drag", XmNdragCallback}};

// Returns the table's own string, not name, so the pointer stays valid as a resource name after
// argv is gone.
template <size_t N>
const char* findName(const char* const (&names)[N], const char* name) {
  for (const char* n : names)
    if (strcmp(n, name) == 0) return n;
  return nullptr;
}

// Built on first use by classes() and shared by every plain wrapper.
KtDArray<KtStr>& classList() {
  static KtDArray<KtStr> list;
  return list;
}

// Adapts the virtual runMethod to the TclMethodBody signature, so subclasses receive Widget
// methods too.
int runWidgetMethod(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
                    const char* path) {
  return static_cast<TclwWidgetObject*>(object)->runMethod(handler, method, argc, argv, path);
}

// Names the option as written, with its dash, in the message.
int invalidValue(TclInterp* interp, const char* option) {
  interp->setResult((KtStr("Invalid value for argument ") + option).chars());
  return TclInterp::kError;
}

int fail(TclInterp* interp, const char* message) {
  interp->setResult(message);
  return TclInterp::kError;
}

// For the methods without a value: a callback they set off may have left its result.
int emptyResult(TclInterp* interp) {
  interp->resetResult();
  return TclInterp::kOk;
}

// Both toggle buttons and toggle gadgets support the toggle state calls.
bool isToggle(Widget w) { return XmIsToggleButton(w) || XmIsToggleButtonGadget(w); }

// What a wrapper destroyed by name leaves with its widget until Xt completes
// the destroy: the closures of the widget's callbacks, which may run until
// then, and the wrapper, which goes once the widget has (null once the
// wrapper is deleted).
struct Orphans {
  // Moved from the wrapper's closures_ by forgetWidget and deleted by orphansGone.
  KtDArray<TclwScriptClosure*> closures;
  // Cleared by the wrapper's destructor, so orphansGone never calls into a deleted wrapper.
  TclwWidgetObject* wrapper;
};

// The wrappers whose widgets are gone, waiting to release their parts; the
// orphans whose widgets are still there; the application context of the last
// widget gone, and the one where a work procedure waits to release the parts.
// Never destroyed, so that wrappers deleted late in the program's teardown
// still find it.
struct GoneWidgets {
  // Wrappers waiting for releaseGoneWidgets, in the order their widgets went.
  std::vector<TclwWidgetObject*> wrappers;
  std::vector<Orphans*> orphans;
  // Set by each destroy callback; becameQuiet adds the work procedure to this context.
  XtAppContext app = nullptr;
  // Non-null while a releaseWork is waiting in that context, so a second one is not added there.
  XtAppContext workApp = nullptr;
  // Stops nested calls while a release loop is running; the outer loop picks up whatever joins the
  // list.
  bool releasing = false;
};

GoneWidgets& gone() {
  // Allocated once and never freed, as the comment on GoneWidgets requires.
  static GoneWidgets* widgets = new GoneWidgets;
  return *widgets;
}

template <class Wrapper>
int createWrapper(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, const char* path) {
  // Checked before a wrapper is made, so a refused parent leaves nothing to delete.
  if (!XtIsComposite(parent->widget()))
    return fail(handler->interp(), "The parent widget cannot have children.");
  Wrapper* child = new Wrapper;
  int code = child->create(parent, handler, argc, argv);
  // A failed child is deleted before it joins the tree, so it never takes a name or a count.
  if (code != TclInterp::kOk) {
    delete child;
    return code;
  }
  parent->addChild(child);
  // The new object's path is the caller's path plus "." and the child's name.
  handler->interp()->setResult((KtStr(path) + "." + child->name()).chars());
  return TclInterp::kOk;
}

// For wrappers that make themselves and their widgets in one step.
template <MakeChild make>
int createMadeChild(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, const char* path) {
  TclwWidgetObject* child = nullptr;
  // make reports the new wrapper through child and is expected to have built its widget already.
  int code = make(parent, handler, argc, argv, &child);
  if (code != TclInterp::kOk) return code;
  parent->addChild(child);
  handler->interp()->setResult((KtStr(path) + "." + child->name()).chars());
  return TclInterp::kOk;
}

}  // namespace

// The script is taken by value because it may destroy the widget and, with it, the closure holding
// it.
void TclwRunCallbackScript(Widget widget, TclInterp* interp, KtStr script) {
  if (!KwWidgetLives(widget)) return;
  // KwBusy raises the busy depth, so the wrappers of widgets the script destroys are not released
  // while the calling toolkit code still uses them.
  KwBusy busy;  // the toolkit code that called is under the script
  // A failing script does not stop the caller; its message goes to standard error.
  if (interp->eval(script.chars()) != TclInterp::kOk) std::cerr << interp->resultChars() << "\n" << std::flush;
}

void TclwScriptCallback(Widget widget, XtPointer data, XtPointer) {
  // The script may destroy the widget and with it the closure: the script is copied.
  TclwScriptClosure* closure = static_cast<TclwScriptClosure*>(data);
  TclwRunCallbackScript(widget, closure->interp, closure->script);
}

TclwWidgetObject::TclwWidgetObject() = default;

// Goes through setWidget so that the destroy callback is attached.
TclwWidgetObject::TclwWidgetObject(Widget widget, const KtStr& name) : name_(name) { setWidget(widget); }

TclwWidgetObject::~TclwWidgetObject() {
  // Children go first; their destructors remove them from the gone lists as well.
  for (TclwWidgetObject* child : children_) delete child;
  // Without this, Xt would call widgetDestroyed on a deleted wrapper when the widget went later.
  if (widget_) XtRemoveCallback(widget_, XmNdestroyCallback, widgetDestroyed, this);
  releaseCallbackLists();
  closures_.deleteAll();
  GoneWidgets& g = gone();
  // A wrapper deleted by its parent must not be released again by releaseGoneWidgets.
  g.wrappers.erase(std::remove(g.wrappers.begin(), g.wrappers.end(), this), g.wrappers.end());
  for (Orphans* orphans : g.orphans)
    if (orphans->wrapper == this) orphans->wrapper = nullptr;
}

// Moves the destroy callback from the old widget to the new one, so at most one widget reports to
// this wrapper.
void TclwWidgetObject::setWidget(Widget widget) {
  if (widget_) XtRemoveCallback(widget_, XmNdestroyCallback, widgetDestroyed, this);
  widget_ = widget;
  if (widget_) XtAddCallback(widget_, XmNdestroyCallback, widgetDestroyed, this);
}

// Called by Xt during the widget's destroy. The closures can go at once because the widget's
// callbacks will not run again.
void TclwWidgetObject::widgetDestroyed(Widget widget, XtPointer data, XtPointer) {
  TclwWidgetObject* self = static_cast<TclwWidgetObject*>(data);
  gone().app = XtWidgetToApplicationContext(widget);
  // Clearing the widget makes every method report "Widget has been destroyed" from now on.
  self->widget_ = nullptr;
  self->closures_.deleteAll();
  self->widgetGone();
}

// Removing the destroy callback means widgetDestroyed will not run for this widget; orphansGone
// takes its place.
Widget TclwWidgetObject::forgetWidget() {
  Widget widget = widget_;
  setWidget(nullptr);
  // A null name makes findChild pass the wrapper by, so a new child may reuse the name at once.
  name_ = KtStr();
  treeChanged();  // the path names it no more
  // Inside a callback the widget goes only once the code that called it is
  // done (KwDestroyWidget): its callbacks keep their closures until then.
  Orphans* orphans = new Orphans{std::move(closures_), this};
  gone().orphans.push_back(orphans);
  XtAddCallback(widget, XmNdestroyCallback, orphansGone, orphans);
  return widget;
}

// Runs when Xt finally destroys a widget that was detached by "destroy".
void TclwWidgetObject::orphansGone(Widget widget, XtPointer data, XtPointer) {
  Orphans* orphans = static_cast<Orphans*>(data);
  GoneWidgets& g = gone();
  g.app = XtWidgetToApplicationContext(widget);
  g.orphans.erase(std::remove(g.orphans.begin(), g.orphans.end(), orphans), g.orphans.end());
  orphans->closures.deleteAll();
  if (orphans->wrapper) orphans->wrapper->widgetGone();
  delete orphans;
}

// Xt is still destroying the widget, and code that ran the destroy may go on
// using the parts: they go later, from the command called from the top that
// is under way, or from a work procedure once nothing of the toolkit's is.
void TclwWidgetObject::widgetGone() {
  // becameQuiet is registered so that it can run once the busy depth returns to zero, if it is not
  // zero now.
  KwSetQuietProc(becameQuiet);
  gone().wrappers.push_back(this);
  if (KwBusyDepth() == 0) becameQuiet();
}

// Does nothing without queued wrappers or a known context, or when a work procedure already waits
// in that context.
void TclwWidgetObject::becameQuiet() {
  GoneWidgets& g = gone();
  if (g.wrappers.empty() || !g.app || g.workApp == g.app) return;
  g.workApp = g.app;
  XtAppAddWorkProc(g.app, releaseWork, nullptr);
}

// A work procedure runs when the program waits for events: under an event
// loop of the toolkit's it leaves the parts to the next quiet moment.
Boolean TclwWidgetObject::releaseWork(XtPointer) {
  // Clearing workApp first lets a later becameQuiet add a fresh work procedure.
  gone().workApp = nullptr;
  // If toolkit code is still under way, the wrappers wait for the next quiet moment.
  if (KwBusyDepth() == 0) releaseGoneWidgets();
  // Returning True removes the work procedure after this single run.
  return True;
}

// Each wrapper whose widget is gone releases its parts and goes, with the
// wrappers below it; the widget root only releases its parts.
void TclwWidgetObject::releaseGoneWidgets() {
  GoneWidgets& g = gone();
  // An empty list or a release already running returns at once.
  if (g.wrappers.empty() || g.releasing) return;
  g.releasing = true;
  // A release may destroy more widgets, whose wrappers join the list; a
  // wrapper deleted with its parent leaves it. Xt destroys children first,
  // so a parent usually goes first here and takes its children with it.
  while (!g.wrappers.empty()) {
    // Taken from the back, so the most recently gone wrapper is handled first.
    TclwWidgetObject* wrapper = g.wrappers.back();
    g.wrappers.pop_back();
    wrapper->releaseParts();
    // The root has no parent_, so it only releases its parts. Any other wrapper is deleted through
    // its parent, which takes its children with it.
    if (wrapper->parent_) wrapper->parent_->deleteChild(wrapper);
  }
  // Swapping with an empty vector frees the list's storage once all are released.
  std::vector<TclwWidgetObject*>().swap(g.wrappers);
  g.releasing = false;
}

void TclwWidgetObject::addChild(TclwWidgetObject* child) {
  child->parent_ = this;
  children_.append(child);
  // This counts every child ever added, including removed ones, so default names never repeat.
  // With two children made and one destroyed, the next unnamed child is child3.
  ++childrenMade_;
}

void TclwWidgetObject::deleteChild(TclwWidgetObject* child) {
  // The subclass hears of the child first, while the child is still whole; the tab box drops its
  // tab at this point.
  childReleased(child);
  for (int i = children_.count() - 1; i >= 0; --i)
    if (children_[i] == child) {
      children_.removeAt(i);
      break;
    }
  delete child;
}

// The first child of that name in creation order; children that `destroy`
// left without a name are passed.
TclwWidgetObject* TclwWidgetObject::findChild(const KtStr& name) {
  // Equal names are possible only in the unnamed case, because parseCreateArgs refuses duplicates.
  for (TclwWidgetObject* child : children_)
    if (!child->name_.isNull() && child->name_ == name) return child;
  return nullptr;
}

const KtDArray<KtStr>& TclwWidgetObject::classes(const KtStr& path) {
  // A null path means this object itself; a plain wrapper answers with just "Widget" and the names
  // appendClassNames adds.
  if (path.isNull()) {
    KtDArray<KtStr>& list = classList();
    if (list.count() == 0) {
      list.append("Widget");
      appendClassNames(list);
    }
    return list;
  }
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  // A path whose first element is not a child is handed to TclObject.
  if (TclwWidgetObject* child = findChild(head)) return child->classes(rest);
  return TclObject::classes(path);
}

TclObjectRef TclwWidgetObject::object(const KtStr& path) {
  // The object itself is returned unowned, so the caller must not delete it.
  if (path.isNull()) return TclObjectRef{this, 0};
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  if (TclwWidgetObject* child = findChild(head)) return child->object(rest);
  return TclObject::object(path);
}

// The closure stays in closures_ until the widget dies. The two-entry, null-terminated array is
// only needed until the create or set uses it, and releaseCallbackLists then frees it.
XtCallbackList TclwWidgetObject::makeScriptCallback(TclHandler* handler, const char* script) {
  TclwScriptClosure* closure = new TclwScriptClosure{handler->interp(), KtStr(script)};
  closures_.append(closure);
  XtCallbackRec* list = new XtCallbackRec[2];
  list[0].callback = TclwScriptCallback;
  list[0].closure = closure;
  list[1].callback = nullptr;
  list[1].closure = nullptr;
  callbackLists_.append(list);
  return list;
}

void TclwWidgetObject::releaseCallbackLists() {
  for (XtCallbackRec* list : callbackLists_) delete[] list;
  callbackLists_.clear();
}

// Deletes the closures added after the first count, from the end. With two kept and a failed set
// having added a third, only the third is deleted.
void TclwWidgetObject::dropClosuresFrom(int count) {
  while (closures_.count() > count) {
    delete closures_.last();
    closures_.resize(closures_.count() - 1);
  }
}

int TclwWidgetObject::resolveWidgetValue(TclwWidgetObject* parent, TclHandler* handler, const char* value,
                                         Widget* widget, bool* hasWrapperWidget) {
  // On failure, the resolver's message is kept as the result.
  TclObjectRef ref = handler->resolveTypedObject(value, "Widget", parent);
  if (!ref.object) return TclInterp::kError;
  *widget = static_cast<TclwWidgetObject*>(ref.object)->widget_;
  if (!KwWidgetLives(*widget)) *widget = nullptr;  // one on its way out counts as destroyed
  *hasWrapperWidget = *widget != nullptr;
  // An owned reference was made for this lookup and is deleted here.
  if (ref.owned) delete ref.object;
  return TclInterp::kOk;
}

int TclwWidgetObject::applySide(TclwWidgetObject* parent, TclHandler* handler, const char* side, const char* value,
                                KwArgList& args) {
  // Called only for kSides options, so s is always found.
  const Side* s = nullptr;
  for (const Side& candidate : kSides)
    if (strcmp(candidate.option, side) == 0) s = &candidate;
  Widget sibling = nullptr;
  bool hasWidget = false;
  // An empty value skips resolution and attaches the side to the form; for example, "-left {}"
  // gives XmATTACH_FORM.
  if (value[0] != '\0') {
    int code = resolveWidgetValue(parent, handler, value, &sibling, &hasWidget);
    if (code != TclInterp::kOk) return code;
  }
  if (!hasWidget) {
    args.add(s->attachment, XtArgVal(XmATTACH_FORM));
    return TclInterp::kOk;
  }
  // A sibling is another child of the widget's Xt parent: on create the
  // parent's widget, on `set` (where this wrapper is its own parent) its
  // widget's parent.
  Widget form = widget_ ? XtParent(widget_) : parent->widget_;
  // A widget cannot attach to itself or to a widget under another Xt parent.
  if (sibling == widget_ || XtParent(sibling) != form)
    return fail(handler->interp(), "Attached widget is not a sibling");
  args.add(s->attachment, XtArgVal(XmATTACH_WIDGET));
  args.add(s->widget, sibling);
  // Watched so that the attachment is mended when the sibling is destroyed.
  KwWatchAttachedWidget(sibling);
  return TclInterp::kOk;
}

int TclwWidgetObject::applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                   int& i, KwArgList& args, KtStr& name, Widget colourWidget) {
  TclInterp* interp = handler->interp();
  const char* word = argv[i];
  // A word without a dash is the child's name and takes no value; a later name replaces an earlier
  // one.
  if (word[0] != '-') {
    name = word;
    return TclInterp::kOk;
  }
  if (i + 1 >= argc) return fail(interp, "No value for argument");
  // The value is read but i advances only once it is consumed, so kNoCommand leaves i on the
  // unknown option.
  const char* value = argv[i + 1];

  for (const Side& side : kSides)
    if (strcmp(word, side.option) == 0) {
      ++i;
      return applySide(parent, handler, word, value, args);
    }
  for (const CallbackOption& option : kCallbackOptions)
    if (strcmp(word, option.option) == 0) {
      ++i;
      args.add(option.resource, makeScriptCallback(handler, value));
      return TclInterp::kOk;
    }

  // Skipping the dash leaves the resource name, which findName then matches.
  const char* option = word + 1;
  if (const char* resource = findName(kBooleanOptions, option)) {
    int on = 0;
    if (interp->getBoolean(value, &on) != TclInterp::kOk) return TclInterp::kError;
    args.add(resource, XtArgVal(Boolean(on ? True : False)));
  } else if (const char* resource = findName(kIntegerOptions, option)) {
    int number = 0;
    if (interp->getInt(value, &number) != TclInterp::kOk) return TclInterp::kError;
    args.add(resource, XtArgVal(number));
  } else if (const char* resource = findName(kWidgetOptions, option)) {
    Widget widget = nullptr;
    bool hasWidget = false;
    if (resolveWidgetValue(parent, handler, value, &widget, &hasWidget) != TclInterp::kOk) return TclInterp::kError;
    // For a destroyed widget, the resource is set to null.
    args.add(resource, widget);
    // Motif keeps these: the widget's destroy mends what would name it.
    if (widget && strcmp(resource, XmNsubMenuId) == 0)
      KwWatchMenuPane(widget);
    else if (widget && strcmp(resource, XmNmenuHistory) == 0)
      KwWatchMenuHistory(widget);
    else if (widget)
      KwWatchAttachedWidget(widget);
  } else if (const char* resource = findName(kStringOptions, option)) {
    args.add(resource, args.addString(value));
  } else if (const char* resource = findName(kColourOptions, option)) {
    Pixel pixel = 0;
    // On create, colourWidget is the parent's widget; under set it is the wrapper's own widget.
    if (!KwStringToPixel(colourWidget, value, &pixel)) {
      // The conversion's messages are cleared so that they are not reported again as pending
      // errors.
      KtGlobalMessages().clear();
      return invalidValue(interp, word);
    }
    args.add(resource, XtArgVal(pixel));
  } else {
    const KeywordOption* keywords = nullptr;
    for (const KeywordOption& candidate : kKeywordOptions)
      if (strcmp(candidate.name, option) == 0) keywords = &candidate;
    // Unknown here; parseOptions turns this into "Unknown argument".
    if (!keywords) return TclInterp::kNoCommand;
    const Keyword* match = nullptr;
    for (const Keyword* k = keywords->words; k->word; ++k)
      if (strcmp(k->word, value) == 0) match = k;
    // A word outside the option's keyword table is an invalid value, not an unknown option.
    if (!match) return invalidValue(interp, word);
    args.add(keywords->name, XtArgVal(match->value));
  }
  // Steps onto the consumed value; the caller's loop steps past it.
  ++i;
  return TclInterp::kOk;
}

int TclwWidgetObject::parseOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                   KwArgList& args, KtStr& name, Widget colourWidget, int* managed) {
  if (managed) *managed = 0;
  for (int i = 0; i < argc; ++i) {
    // "-managed" takes no value and is recognised only when the caller asks for it.
    if (managed && strcmp(argv[i], "-managed") == 0) {
      *managed = 1;
      continue;
    }
    // The call is virtual, so subclass options are tried before the base tables.
    int code = applyOptions(parent, handler, argc, argv, i, args, name, colourWidget);
    if (code == TclInterp::kNoCommand) {
      handler->interp()->setResult((KtStr("Unknown argument ") + KtQuoteForMessage(argv[i])).chars());
      return TclInterp::kError;
    }
    if (code != TclInterp::kOk) return code;
  }
  return TclInterp::kOk;
}

int TclwWidgetObject::parseCreateArgs(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv,
                                      KwArgList& args, int* managed) {
  KtStr name;
  int code = parseOptions(parent, handler, argc, argv, args, name, parent->widget_, managed);
  if (code != TclInterp::kOk) return code;
  // An unnamed child is named from the parent's count of children made; the third child is
  // "child3".
  if (name.isNull()) name.sprintf("child%u", parent->childrenMade_ + 1);
  // The check covers explicit and generated names alike, and it ignores children left unnamed by
  // destroy.
  if (parent->findChild(name)) {
    handler->interp()->setResult(
        (KtStr("The parent widget already has a child named ") + name + ".").chars());
    return TclInterp::kError;
  }
  // The name is set only after every check passes.
  name_ = name;
  return TclInterp::kOk;
}

int TclwWidgetObject::createWidget(KwCreateProc create, TclwWidgetObject* parent, TclHandler* handler, int argc,
                                   const char** argv) {
  KwArgList args;
  int managed = 0;
  // Parsing happens before the widget exists, so every option goes in through the creation
  // arguments.
  int code = parseCreateArgs(parent, handler, argc, argv, args, &managed);
  if (code == TclInterp::kOk) {
    setWidget(KwCreateWidgetFromArgs(create, parent->widget_, name_.chars(), args.args(), args.count()));
    if (managed) XtManageChild(widget_);
  }
  // Xt has already been given the callback arrays at creation; on failure they were never used.
  releaseCallbackLists();
  return code;
}

int TclwWidgetObject::createChild(TclHandler* handler, const KtStr& method, int argc, const char** argv,
                                  const char* path) {
  TclInterp* interp = handler->interp();
  // Subclass wrappers come first; every create name in kMethods is in one of the two tables.
  for (const WrapperCommand& wrapper : kWrapperCommands)
    if (method == wrapper.method) return wrapper.create(this, handler, argc, argv, path);
  const CreateCommand* command = nullptr;
  for (const CreateCommand& candidate : kCreateCommands)
    if (method == candidate.method) command = &candidate;
  // Xt ends the process for a child it cannot take: check first.
  if (command->popup ? !XtIsWidget(widget_) : !XtIsComposite(widget_) || (command->gadget && XtIsShell(widget_)))
    return fail(interp, "The parent widget cannot have children.");

  TclwWidgetObject* child = nullptr;
  switch (command->kind) {
    case Kind::kPlain:
      child = new TclwWidgetObject;
      break;
    case Kind::kText:
      child = new TclwXmTextWidget;
      break;
    case Kind::kTextField:
      child = new TclwXmTextFieldWidget;
      break;
  }
  // The child is the parsing object; this wrapper is passed as the parent.
  int code = child->createWidget(command->create, this, handler, argc, argv);
  if (code != TclInterp::kOk) {
    delete child;
    return code;
  }
  addChild(child);
  interp->setResult((KtStr(path) + "." + child->name_).chars());
  return TclInterp::kOk;
}

int TclwWidgetObject::setOptions(TclHandler* handler, int argc, const char** argv) {
  KwArgList args;
  KtStr ignoredName;
  // Recorded so that the closures made by a failed set can be deleted again.
  int closures = closures_.count();
  // This wrapper is passed as its own parent, so applySide looks for siblings under the widget's
  // Xt parent. Any name word is ignored.
  int code = parseOptions(this, handler, argc, argv, args, ignoredName, widget_, nullptr);
  if (code == TclInterp::kOk) {
    // Values are applied only after every option parses, so a failing option leaves the widget
    // unchanged.
    args.setValues(widget_);
    handler->interp()->resetResult();
  } else {
    dropClosuresFrom(closures);
  }
  releaseCallbackLists();
  return code;
}

int TclwWidgetObject::runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv,
                                const char* path) {
  TclInterp* interp = handler->interp();
  if (!widget_) return fail(interp, "Widget has been destroyed");

  // Every method starting with "create" goes to createChild.
  if (method.comparePrefix("create") == 0) return createChild(handler, method, argc, argv, path);
  if (method == "set") return setOptions(handler, argc, argv);
  if (method == "manage") {
    // A widget without an Xt parent, such as a shell root, is left as it is.
    if (XtParent(widget_)) XtManageChild(widget_);
    return emptyResult(interp);
  }
  if (method == "unmanage") {
    if (XtParent(widget_)) XtUnmanageChild(widget_);
    return emptyResult(interp);
  }
  if (method == "destroy") {
    // Detaching comes first, so the path is free and the wrapper cannot be found while Xt destroys
    // the widget.
    KwDestroyWidget(forgetWidget());
    return emptyResult(interp);
  }
  if (method == "state") {
    if (!isToggle(widget_)) return fail(interp, "Not a toggle button widget");
    interp->setResult(XmToggleButtonGetState(widget_) ? "1" : "0");
    return TclInterp::kOk;
  }
  if (method == "setstate") {
    int state = 0, notify = 0;
    // The arguments are parsed before the widget type is checked, so a bad number is reported
    // first.
    if (interp->getInt(argv[0], &state) != TclInterp::kOk || interp->getInt(argv[1], &notify) != TclInterp::kOk)
      return TclInterp::kError;
    if (!isToggle(widget_)) return fail(interp, "Not a toggle button widget");
    KwDestroyDeferral deferral;  // the callback may destroy the toggle
    // Only the low byte of each integer is passed as the Boolean.
    XmToggleButtonSetState(widget_, Boolean(state & 0xff), Boolean(notify & 0xff));
    return emptyResult(interp);
  }
  if (method == "value") {
    if (!XmIsScale(widget_)) return fail(interp, "Not a scale widget");
    int value = 0;
    XmScaleGetValue(widget_, &value);
    interp->setResultF("%d", value);
    return TclInterp::kOk;
  }
  if (method == "getstring") {
    if (XmIsText(widget_))
      interp->setResult(KwTextGetString(widget_).chars());
    else if (XmIsTextField(widget_))
      interp->setResult(KwTextFieldGetString(widget_).chars());
    else
      return fail(interp, "Not a text or textfield widget");
    return TclInterp::kOk;
  }
  if (method == "setstring") {
    if (XmIsText(widget_))
      KwTextSetString(widget_, argv[0]);
    else if (XmIsTextField(widget_))
      KwTextFieldSetString(widget_, argv[0]);
    else
      return fail(interp, "Not a text or textfield widget");
    return emptyResult(interp);
  }
  if (method == "menuHistory") {
    Widget history = nullptr;
    KwGetValue(widget_, XmNmenuHistory, &history);
    // The result is the history widget's Xt name, or empty when there is none.
    interp->setResult(history ? XtName(history) : "");
    return TclInterp::kOk;
  }
  if (method == "background") {
    Pixel pixel = 0;
    KwGetValue(widget_, XmNbackground, &pixel);
    float red, green, blue;
    KwGetColorResource(widget_, pixel, &red, &green, &blue);
    // Each component, from 0 to 1, is scaled to four hex digits. Red 1, green 0.5 and blue 0 give
    // #ffff7fff0000.
    interp->setResultF("#%04x%04x%04x", unsigned(red * 65535.0f), unsigned(green * 65535.0f),
                       unsigned(blue * 65535.0f));
    return TclInterp::kOk;
  }
  if (method == "msgboxerror") {
    KwMessageBox::showError(widget_, argv[0]);
    return emptyResult(interp);
  }
  if (method == "msgboxwarning") {
    KwMessageBox::showWarning(widget_, argv[0]);
    return emptyResult(interp);
  }
  if (method == "msgbox") {
    // Four arguments use ask; three use askYesNo. The answer is returned as a number.
    int answer = argc == 4 ? KwQuestionBox::ask(widget_, argv[0], argv[1], argv[2], argv[3])
                           : KwQuestionBox::askYesNo(widget_, argv[0], argv[1], argv[2]);
    interp->setResultF("%d", answer);
    return TclInterp::kOk;
  }
  if (method == "selectfileforopen" || method == "selectfilesforopen" || method == "selectfileforsave")
    return TclwRunFileSelectionCommand(this, handler, method, argc, argv);
  if (method == "processevents") {
    KwProcessPendingEvents(widget_);
    return emptyResult(interp);
  }
  if (method == "haschild") {
    // Searches the widget tree by Xt name, so widgets without wrappers count as well.
    interp->setResult(KwFindWidgetByName(widget_, argv[0]) ? "1" : "0");
    return TclInterp::kOk;
  }
  if (method == "setsensitive") {
    int sensitive = 0;
    // A nonzero low byte makes the widget sensitive.
    if (interp->getInt(argv[0], &sensitive) != TclInterp::kOk) return TclInterp::kError;
    XtSetSensitive(widget_, Boolean(sensitive & 0xff));
    return emptyResult(interp);
  }
  return TclInterp::kNoCommand;
}

void TclwWidgetObject::registerCommands(TclHandler* handler) {
  // Only the first call registers the tables, for whichever handler made it.
  static bool registered = false;
  if (registered) return;
  registered = true;
  registerMethodTable(handler, "Widget", kGetterMethods, handleGetterCommand, nullptr);
  registerMethodTable(handler, "Widget", kSetStateMethods, handleSetStateCommand, nullptr);
  registerMethodTable(handler, "Widget", kMethods, handleCommand, nullptr);
  TclwKwHListWidget::registerCommands(handler);
  TclwXmTextFieldWidget::registerCommands(handler);
  TclwXmTextWidget::registerCommands(handler);
  TclwKwListWidget::registerCommands(handler);
  TclwKwComboBoxWidget::registerCommands(handler);
  TclwKwTabBoxWidget::registerCommands(handler);
  TclwKwDialogWidget::registerCommands(handler);
  TclKwWorkingDialogWidget::registerCommands(handler);
  TclwKwFileSelectionDialogWidget::registerCommands(handler);
}

int TclwWidgetObject::runWrapperCommand(int argc, const char** argv, void* record, TclMethodBody body) {
  TclMethodRecord* r = static_cast<TclMethodRecord*>(record);
  // The mark lets newError tell apart errors raised during this call.
  KtMessageMark mark;
  TclObjectRef ref = TclCheckMethodCall(r->handler, argc, argv, r);
  if (!ref.object) {
    // The widget root answers no object when the X display cannot be opened,
    // with the reason on the message stack.
    if (mark.newError()) r->handler->interp()->checkPendingErrors();
    return TclInterp::kError;
  }
  // A widget on its way out answers as a destroyed one.
  Widget widget = static_cast<TclwWidgetObject*>(ref.object)->widget_;
  // A dying widget is refused before the body runs, with the same message a destroyed one gives.
  if (widget && !KwWidgetLives(widget)) {
    if (ref.owned) delete ref.object;
    return fail(r->handler->interp(), "Widget has been destroyed");
  }
  int code;
  {
    KwBusy busy;
    // argv[0] is the command and argv[1] the object path, so the method's own arguments start at
    // argv + 2.
    code = body(ref.object, r->handler, r->method, argc - 2, argv + 2, argv[1]);
    // Called from the top, the command has nothing of the toolkit's under it.
    if (KwBusyDepth() == 1) releaseGoneWidgets();
  }
  if (ref.owned) delete ref.object;
  return code;
}

int TclwWidgetObject::handleCommand(int argc, const char** argv, void* record) {
  return runWrapperCommand(argc, argv, record, runWidgetMethod);
}

int TclwWidgetObject::runFixedCountCommand(int argc, const char** argv, void* record, int32_t count,
                                           TclMethodBody body) {
  TclMethodRecord* r = static_cast<TclMethodRecord*>(record);
  // The bounds are written into the record before TclCheckMethodCall checks the call.
  r->minArgs = r->maxArgs = count;
  return runWrapperCommand(argc, argv, record, body);
}

int TclwWidgetObject::handleGetterCommand(int argc, const char** argv, void* record) {
  // Getters take no arguments.
  return runFixedCountCommand(argc, argv, record, 0, runWidgetMethod);
}

int TclwWidgetObject::handleSetStateCommand(int argc, const char** argv, void* record) {
  // setstate takes a state and a notify flag.
  return runFixedCountCommand(argc, argv, record, 2, runWidgetMethod);
}
