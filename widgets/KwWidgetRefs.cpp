#include "widgets/KwWidgetRefs.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/ShellP.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/FormP.h>
#include <Xm/MenuShell.h>
#include <Xm/MenuT.h>
#include <Xm/RowColumnP.h>
#include <Xm/TraitP.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "widgets/KwArgList.h"
#include "widgets/KwUtil.h"

namespace {

// The sides of a form child: their resources and their places in its constraint record.
struct FormSide {
  char letter;
  int index;
};
const FormSide kSides[] = {{'l', _XmFORM_LEFT}, {'r', _XmFORM_RIGHT}, {'t', _XmFORM_TOP}, {'b', _XmFORM_BOTTOM}};

const XmFormAttachmentRec& attachmentOf(Widget child, int side) {
  return reinterpret_cast<XmFormConstraintPtr>(child->core.constraints)->form.att[side];
}

bool namesWidget(unsigned char attachment) {
  return attachment == XmATTACH_WIDGET || attachment == XmATTACH_OPPOSITE_WIDGET;
}

// Being destroyed, or marked to be (KwWidgetLives).
bool dying(Widget widget) { return !KwWidgetLives(widget); }

// The form children that a sibling's attachment may name, each until it goes
// or its siblings have been re-attached.
std::unordered_set<Widget>& attached() {
  static std::unordered_set<Widget>* widgets = new std::unordered_set<Widget>;
  return *widgets;
}

// The attachment that the sibling's side takes over from the gone child's
// same side: past children that go too, and never the sibling itself.
XmFormAttachmentRec inheritedSide(int side, Widget gone, Widget sibling, size_t children) {
  XmFormAttachmentRec result = {};
  result.type = XmATTACH_FORM;
  Widget from = gone;
  for (size_t step = 0; step <= children; ++step) {
    const XmFormAttachmentRec& a = attachmentOf(from, side);
    if (!namesWidget(a.type) || !a.w) {
      bool floats = a.type == XmATTACH_NONE || a.type == XmATTACH_SELF || namesWidget(a.type);
      if (!floats) {
        result.type = a.type;
        result.percent = a.percent;
      }
      return result;
    }
    if (a.w == sibling) break;
    if (!dying(a.w)) {
      result.type = a.type;
      result.w = a.w;
      return result;
    }
    from = a.w;
  }
  return result;  // a loop of attachments, or one back to the sibling: the form
}

void detachSiblings(Widget gone) {
  Widget form = XtParent(gone);
  if (!form || dying(form) || !XmIsForm(form)) return;
  CompositeWidget composite = reinterpret_cast<CompositeWidget>(form);
  // Setting a sibling's constraints lays the form out again: the list may change meanwhile.
  std::vector<Widget> siblings(composite->composite.children,
                               composite->composite.children + composite->composite.num_children);
  for (Widget sibling : siblings) {
    if (sibling == gone || dying(sibling) || !sibling->core.constraints) continue;
    for (const FormSide& side : kSides) {
      const XmFormAttachmentRec& a = attachmentOf(sibling, side.index);
      if (a.w != gone) continue;
      const KwAttachmentResources& r = *KwSideResources(side.letter);
      if (!namesWidget(a.type)) {
        XtVaSetValues(sibling, r.widget, nullptr, static_cast<void*>(nullptr));
        continue;
      }
      XmFormAttachmentRec to = inheritedSide(side.index, gone, sibling, siblings.size());
      if (to.w) KwWatchAttachedWidget(to.w);
      if (to.type == XmATTACH_POSITION)
        XtVaSetValues(sibling, r.attachment, to.type, r.widget, nullptr, r.position, to.percent,
                      static_cast<void*>(nullptr));
      else
        XtVaSetValues(sibling, r.attachment, to.type, r.widget, to.w, static_cast<void*>(nullptr));
    }
  }
}

// Motif itself leaves the siblings of a child of a realized form floating
// (XmATTACH_NONE) once Xt has begun the destroy: KwDestroyWidget re-attaches
// them before, and this is for destroys that come any other way.
void attachedDestroyed(Widget gone, XtPointer, XtPointer) {
  detachSiblings(gone);
  attached().erase(gone);
}

// Clears the menu history of every row column below the widget (popups too)
// that names gone.
void forgetHistory(Widget widget, Widget gone) {
  if (XmIsRowColumn(widget) && RC_MemWidget(widget) == gone) RC_MemWidget(widget) = nullptr;
  if (!XtIsWidget(widget)) return;
  for (Cardinal i = 0; i < widget->core.num_popups; ++i) forgetHistory(widget->core.popup_list[i], gone);
  if (!XtIsComposite(widget)) return;
  CompositeWidget composite = reinterpret_cast<CompositeWidget>(widget);
  for (Cardinal i = 0; i < composite->composite.num_children; ++i)
    forgetHistory(composite->composite.children[i], gone);
}

// A script may name any widget as a menu history, and Motif forgets only an
// item of the menu's own pane: the whole tree is searched for menus naming it.
void historyDestroyed(Widget gone, XtPointer, XtPointer) {
  Widget root = gone;
  while (XtParent(root)) root = XtParent(root);
  forgetHistory(root, gone);
}

// An option menu posting the pane is in the pane's list of the widgets that
// post it, or its option button is.
void paneDestroyed(Widget pane, XtPointer, XtPointer) {
  if (!XmIsRowColumn(pane)) return;
  XmRowColumnWidget menu = reinterpret_cast<XmRowColumnWidget>(pane);
  for (int i = 0; i < menu->row_column.postFromCount; ++i) {
    Widget poster = menu->row_column.postFromList[i];
    for (Widget w : {poster, XtParent(poster)}) {
      if (!w || dying(w) || !XmIsRowColumn(w) || RC_Type(w) != XmMENU_OPTION) continue;
      Widget history = RC_MemWidget(w);
      if (history && dying(history)) RC_MemWidget(w) = nullptr;
    }
  }
}

// Motif's form, when a child goes, settles its other children's attachments
// and sorts them for layout, also before it has a window, when their sizes
// are not known yet (65535). Managed later in a parent on screen, such a form
// is laid out from that list before it measures its children, which then
// take that size. A form without a window is left as it was before the child
// went, but for the sides that named the child: it settles and sorts its
// children itself when it first lays them out.
XtWidgetProc motifFormDeleteChild = nullptr;

XmFormConstraint formConstraint(Widget child) {
  return &reinterpret_cast<XmFormConstraintPtr>(child->core.constraints)->form;
}

void formDeleteChild(Widget child) {
  Widget form = XtParent(child);
  if (XtIsRealized(form) || form->core.being_destroyed || !XtIsRectObj(child)) {
    motifFormDeleteChild(child);
    return;
  }
  struct Sides {
    Widget widget;
    XmFormAttachmentRec att[4];
  };
  std::vector<Sides> kept;
  CompositeWidget composite = reinterpret_cast<CompositeWidget>(form);
  for (Cardinal i = 0; i < composite->composite.num_children; ++i) {
    Widget sibling = composite->composite.children[i];
    if (sibling == child || !XtIsRectObj(sibling) || !sibling->core.constraints) continue;
    Sides sides = {sibling, {}};
    std::copy(formConstraint(sibling)->att, formConstraint(sibling)->att + 4, sides.att);
    kept.push_back(sides);
  }
  motifFormDeleteChild(child);
  for (const Sides& sides : kept) {
    XmFormConstraint c = formConstraint(sides.widget);
    for (const FormSide& side : kSides)
      if (sides.att[side.index].w != child) c->att[side.index] = sides.att[side.index];
    c->next_sibling = nullptr;
    c->sorted = False;
  }
  reinterpret_cast<XmFormWidget>(form)->form.first_child = nullptr;
}

// In place before any form exists. Subclasses of the form that take over its
// delete_child take this one.
__attribute__((constructor)) void mendFormDeletes() {
  CompositeClassPart& composite = reinterpret_cast<XmFormWidgetClass>(xmFormWidgetClass)->composite_class;
  motifFormDeleteChild = composite.delete_child;
  composite.delete_child = formDeleteChild;
}

// The pane that a menu shell shows while it is popped up: its managed row
// column (panes made on the same parent share one shell).
Widget shownPane(Widget shell) {
  if (!shell || !XmIsMenuShell(shell) || !reinterpret_cast<ShellWidget>(shell)->shell.popped_up) return nullptr;
  CompositeWidget composite = reinterpret_cast<CompositeWidget>(shell);
  for (Cardinal i = 0; i < composite->composite.num_children; ++i) {
    Widget child = composite->composite.children[i];
    if (XmIsRowColumn(child) && XtIsManaged(child)) return child;
  }
  return nullptr;
}

bool posted(Widget pane) { return pane && shownPane(XtParent(pane)) == pane; }

// The pane a cascade button (an option menu's too) or an option menu posts, or null.
Widget submenuOf(Widget widget) {
  bool option = XmIsRowColumn(widget) && RC_Type(widget) == XmMENU_OPTION;
  if (!option && !XmIsCascadeButton(widget) && !XmIsCascadeButtonGadget(widget)) return nullptr;
  Widget submenu = nullptr;
  XtVaGetValues(widget, XmNsubMenuId, &submenu, static_cast<void*>(nullptr));
  return submenu;
}

// Calls visit for the widget and every widget below it, popups too.
template <class Visit>
void forSubtree(Widget widget, Visit& visit) {
  visit(widget);
  if (XtIsWidget(widget))
    for (Cardinal i = 0; i < widget->core.num_popups; ++i) forSubtree(widget->core.popup_list[i], visit);
  if (!XtIsComposite(widget)) return;
  CompositeWidget composite = reinterpret_cast<CompositeWidget>(widget);
  for (Cardinal i = 0; i < composite->composite.num_children; ++i) forSubtree(composite->composite.children[i], visit);
}

// A posted pane that goes with the widget: the widget itself, or one shown
// or posted by a widget of its subtree. Motif copes with the items of a
// posted pane going: the pane stays up without them.
Widget postedPaneOf(Widget widget) {
  if (XmIsRowColumn(widget) && posted(widget)) return widget;
  Widget found = nullptr;
  auto visit = [&found](Widget w) {
    if (found) return;
    if (Widget pane = shownPane(w))
      found = pane;
    else if (XmIsRowColumn(w) && RC_PopupPosted(w))
      found = shownPane(RC_PopupPosted(w));
    else if (Widget submenu = submenuOf(w); posted(submenu))
      found = submenu;
  };
  forSubtree(widget, visit);
  return found;
}

// Takes down the whole menu that shows the pane, as choosing an item does:
// Motif pops down every level, gives back the grabs and the focus, and
// disarms the menu bar or the option menu. No event sets it off: without
// one Motif takes the time of the last event (an event would have to be one
// it has not seen yet).
void popDown(Widget pane) {
  auto menu = static_cast<XmMenuSystemTrait>(XmeTraitGet(XtClass(pane), XmQTmenuSystem));
  if (menu && menu->popdown) menu->popdown(pane, nullptr);
}

// Whether the widget is the ancestor or the same.
bool holds(Widget ancestor, Widget widget) {
  for (Widget w = widget; w; w = XtParent(w))
    if (w == ancestor) return true;
  return false;
}

// The cascade buttons and option menus that post the pane name it no more,
// and no option menu keeps an item of it as its history.
void forgetPane(Widget pane) {
  XmRowColumnWidget menu = reinterpret_cast<XmRowColumnWidget>(pane);
  // Each change takes its poster off the list.
  std::vector<Widget> posters(menu->row_column.postFromList,
                              menu->row_column.postFromList + menu->row_column.postFromCount);
  for (Widget poster : posters) {
    Widget parent = XtParent(poster);
    if (parent && XmIsRowColumn(parent) && RC_Type(parent) == XmMENU_OPTION) poster = parent;
    if (poster->core.being_destroyed) continue;
    if (XmIsRowColumn(poster) && RC_Type(poster) == XmMENU_OPTION && holds(pane, RC_MemWidget(poster)))
      RC_MemWidget(poster) = nullptr;
    if (submenuOf(poster) == pane) XtVaSetValues(poster, XmNsubMenuId, nullptr, static_cast<void*>(nullptr));
  }
}

void watch(Widget widget, XtCallbackProc proc) {
  XtRemoveCallback(widget, XmNdestroyCallback, proc, nullptr);
  XtAddCallback(widget, XmNdestroyCallback, proc, nullptr);
}

}  // namespace

void KwWatchAttachedWidget(Widget widget) {
  if (attached().insert(widget).second) XtAddCallback(widget, XmNdestroyCallback, attachedDestroyed, nullptr);
}

void KwDetachSiblings(Widget widget) {
  if (!attached().erase(widget)) return;
  XtRemoveCallback(widget, XmNdestroyCallback, attachedDestroyed, nullptr);
  detachSiblings(widget);
}

void KwTakeDownMenus(Widget widget) {
  if (Widget pane = postedPaneOf(widget)) popDown(pane);
  std::vector<Widget> panes;
  auto visit = [&panes](Widget w) {
    if (XmIsRowColumn(w) && RC_Type(w) == XmMENU_PULLDOWN) panes.push_back(w);
  };
  forSubtree(widget, visit);
  for (Widget pane : panes) forgetPane(pane);
}

void KwWatchMenuPane(Widget pane) { watch(pane, paneDestroyed); }

void KwWatchMenuHistory(Widget widget) { watch(widget, historyDestroyed); }
