#include "widgets/KwWidgetRefs.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/FormP.h>
#include <Xm/RowColumnP.h>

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
const FormSide kRefSides[] = {{'l', _XmFORM_LEFT}, {'r', _XmFORM_RIGHT}, {'t', _XmFORM_TOP}, {'b', _XmFORM_BOTTOM}};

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
    for (const FormSide& side : kRefSides) {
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
  KwWalkSubtree(widget, [gone](Widget w) {
    if (XmIsRowColumn(w) && RC_MemWidget(w) == gone) RC_MemWidget(w) = nullptr;
    return KwWalk::kInto;
  });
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

void KwWatchMenuPane(Widget pane) { watch(pane, paneDestroyed); }

void KwWatchMenuHistory(Widget widget) { watch(widget, historyDestroyed); }
