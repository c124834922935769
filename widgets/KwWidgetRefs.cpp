#include "widgets/KwWidgetRefs.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Form.h>
#include <Xm/RowColumnP.h>

#include <unordered_set>
#include <vector>

#include "widgets/KwArgList.h"
#include "widgets/KwUtil.h"

namespace {

const char kSides[] = "ltrb";

bool namesWidget(unsigned char attachment) {
  return attachment == XmATTACH_WIDGET || attachment == XmATTACH_OPPOSITE_WIDGET;
}

// Being destroyed, or marked to be (KwWidgetLives).
bool dying(Widget widget) { return !KwWidgetLives(widget); }

// The form children that a sibling's attachment names, each until it goes.
std::unordered_set<Widget>& attached() {
  static std::unordered_set<Widget>* widgets = new std::unordered_set<Widget>;
  return *widgets;
}

// Where the side of the gone child was attached, for the sibling to take
// over: past children that go too, and never the sibling itself.
void inheritedSide(const KwAttachmentResources& r, Widget gone, Widget sibling, Cardinal children,
                   unsigned char* attachment, Widget* widget, int* position) {
  Widget from = gone;
  for (Cardinal step = 0; step <= children; ++step) {
    unsigned char type = XmATTACH_NONE;
    Widget named = nullptr;
    XtVaGetValues(from, r.attachment, &type, r.widget, &named, r.position, position, static_cast<void*>(nullptr));
    if (!namesWidget(type) || !named) {
      bool floats = type == XmATTACH_NONE || type == XmATTACH_SELF || namesWidget(type);
      *attachment = floats ? static_cast<unsigned char>(XmATTACH_FORM) : type;
      return;
    }
    if (named == sibling) break;
    if (!dying(named)) {
      *attachment = type;
      *widget = named;
      return;
    }
    from = named;
  }
  *attachment = XmATTACH_FORM;  // a loop of attachments, or one back to the sibling
}

void detachSiblings(Widget gone) {
  Widget form = XtParent(gone);
  if (!form || dying(form) || !XmIsForm(form)) return;
  CompositeWidget composite = reinterpret_cast<CompositeWidget>(form);
  // Setting a sibling's constraints lays the form out again: the list may change meanwhile.
  std::vector<Widget> siblings(composite->composite.children,
                               composite->composite.children + composite->composite.num_children);
  for (Widget sibling : siblings) {
    if (sibling == gone || dying(sibling)) continue;
    for (const char* side = kSides; *side; ++side) {
      const KwAttachmentResources& r = *KwSideResources(*side);
      unsigned char type = XmATTACH_NONE;
      Widget named = nullptr;
      XtVaGetValues(sibling, r.attachment, &type, r.widget, &named, static_cast<void*>(nullptr));
      if (named != gone) continue;
      if (!namesWidget(type)) {
        XtVaSetValues(sibling, r.widget, nullptr, static_cast<void*>(nullptr));
        continue;
      }
      unsigned char attachment = XmATTACH_FORM;
      Widget widget = nullptr;
      int position = 0;
      inheritedSide(r, gone, sibling, Cardinal(siblings.size()), &attachment, &widget, &position);
      if (widget) KwWatchAttachedWidget(widget);
      if (attachment == XmATTACH_POSITION)
        XtVaSetValues(sibling, r.attachment, attachment, r.widget, widget, r.position, position,
                      static_cast<void*>(nullptr));
      else
        XtVaSetValues(sibling, r.attachment, attachment, r.widget, widget, static_cast<void*>(nullptr));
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

// An option menu posting the pane is in the pane's list of the widgets that
// post it, or its option button is.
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

}  // namespace

void KwWatchAttachedWidget(Widget widget) {
  if (attached().insert(widget).second) XtAddCallback(widget, XmNdestroyCallback, attachedDestroyed, nullptr);
}

void KwDetachSiblings(Widget widget) {
  if (attached().count(widget)) detachSiblings(widget);
}

void KwWatchMenuHistory(Widget widget) {
  XtRemoveCallback(widget, XmNdestroyCallback, historyDestroyed, nullptr);
  XtAddCallback(widget, XmNdestroyCallback, historyDestroyed, nullptr);
}

void KwWatchMenuPane(Widget pane) {
  XtRemoveCallback(pane, XmNdestroyCallback, paneDestroyed, nullptr);
  XtAddCallback(pane, XmNdestroyCallback, paneDestroyed, nullptr);
}
