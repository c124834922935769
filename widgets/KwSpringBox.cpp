/*
 * Creates the spring box's form and keeps its children chained along one axis and attached to the
 * form across it. relayout then sets offsets that centre each child across and share the leftover
 * length equally. A structure handler on the form calls relayout on every size change. The destroy
 * callback clears form_ so the destructor removes nothing from a form that is gone.
 */
#include "widgets/KwSpringBox.h"

#include <Xm/Form.h>

#include <cmath>

#include "widgets/KwArgList.h"

namespace {

// The outputs are zeroed first, so a form that reports no children yields an empty list and a
// count of 0.
void children(Widget form, WidgetList* list, Cardinal* count) {
  *list = nullptr;
  *count = 0;
  XtVaGetValues(form, XmNchildren, list, XmNnumChildren, count, static_cast<void*>(nullptr));
}

}  // namespace

KwSpringBox::~KwSpringBox() {
  if (form_) {
    XtRemoveCallback(form_, XmNdestroyCallback, formDestroyed, this);
    XtRemoveEventHandler(form_, StructureNotifyMask, False, structureChanged, this);
  }
  tag_ = 0;
}

Widget KwSpringBox::create(Widget parent, const char* name, const KwArgList& args) {
  KwArgList all(args);
  all.add(XmNresizable, XtArgVal(False));
  form_ = XmCreateForm(parent, const_cast<char*>(name), all.args(), all.count());
  XtAddEventHandler(form_, StructureNotifyMask, False, structureChanged, this);
  XtAddCallback(form_, XmNdestroyCallback, formDestroyed, this);
  return form_;
}

void KwSpringBox::manage() {
  if (XtIsManaged(form_)) return;
  // Clearing attached_ makes attach chain again any children added since the last manage.
  attached_ = 0;
  attach();
  XtManageChild(form_);
}

void KwSpringBox::unmanage() {
  if (XtIsManaged(form_)) XtUnmanageChild(form_);
}

void KwSpringBox::attach() {
  WidgetList list;
  Cardinal count;
  children(form_, &list, &count);
  const char* cross = vertical_ ? XmNleftAttachment : XmNtopAttachment;
  const char* along = vertical_ ? XmNtopAttachment : XmNleftAttachment;
  const char* alongWidget = vertical_ ? XmNtopWidget : XmNleftWidget;
  // The first child is attached to the form and each later one to the one before it, so the same
  // offset on every child yields equal gaps.
  for (Cardinal i = 0; i < count; ++i) {
    XtVaSetValues(list[i], cross, XmATTACH_FORM, static_cast<void*>(nullptr));
    if (i == 0)
      XtVaSetValues(list[i], along, XmATTACH_FORM, static_cast<void*>(nullptr));
    else
      XtVaSetValues(list[i], along, XmATTACH_WIDGET, alongWidget, list[i - 1], static_cast<void*>(nullptr));
  }
  attached_ = 1;
}

void KwSpringBox::relayout() {
  if (!form_) return;
  if (!attached_) attach();
  Dimension width = 0, height = 0, shadow = 0;
  XtVaGetValues(form_, XmNwidth, &width, XmNheight, &height, XmNshadowThickness, &shadow,
                static_cast<void*>(nullptr));
  WidgetList list;
  Cardinal count;
  children(form_, &list, &count);
  const int along = vertical_ ? height : width;
  const int across = vertical_ ? width : height;
  const char* crossOffset = vertical_ ? XmNleftOffset : XmNtopOffset;
  const char* alongOffset = vertical_ ? XmNtopOffset : XmNleftOffset;
  uint16_t sum = 0;
  for (Cardinal i = 0; i < count; ++i) {
    Dimension w = 0, h = 0;
    XtVaGetValues(list[i], XmNwidth, &w, XmNheight, &h, static_cast<void*>(nullptr));
    const int childAlong = vertical_ ? h : w;
    const int childAcross = vertical_ ? w : h;
    // The offset is rounded to nearest: a 40-pixel-high row with shadow 2 and a 24-pixel child
    // gets trunc((40 - 4 - 24) * 0.5 + 0.5) = 6.
    int offset = int(std::trunc((across - 2 * shadow - childAcross) * 0.5 + 0.5));
    XtVaSetValues(list[i], crossOffset, offset, static_cast<void*>(nullptr));
    sum = uint16_t(sum + childAlong);
  }
  // n children leave n + 1 gaps. A 300-pixel row with shadow 2 and children 50, 60 and 70 wide
  // gets (300 - 4 - 180) / 4 = 29 before each child, and the rest is left after the last one.
  float gap = float(along - 2 * shadow - sum) / float(count + 1);
  for (Cardinal i = 0; i < count; ++i)
    XtVaSetValues(list[i], alongOffset, int(std::trunc(gap + 0.5)), static_cast<void*>(nullptr));
}

void KwSpringBox::structureChanged(Widget, XtPointer data, XEvent*, Boolean*) {
  static_cast<KwSpringBox*>(data)->relayout();
}

void KwSpringBox::formDestroyed(Widget, XtPointer data, XtPointer) { static_cast<KwSpringBox*>(data)->form_ = nullptr; }
