/*
 * Keeps a row of form children at one common width (and one common height when any is a push
 * button) and places each group of them across the form by left offset. The first add hooks a
 * structure handler and a destroy callback on the parent form. The handler calls relayout on every
 * size change, and the destroy callback empties the row. add and remove reset the width and height
 * caches, so the next relayout measures again.
 */
#include "widgets/KwRowLayout.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>

// A group starting at index 0 always exists, so groupSize(0) spans the whole row until another
// start is added.
KwRowLayout::KwRowLayout() { groups_.append(0); }

KwRowLayout::~KwRowLayout() { detachFromForm(); }

void KwRowLayout::detachFromForm() {
  if (!form_) return;
  XtRemoveEventHandler(form_, StructureNotifyMask, False, structureChanged, this);
  XtRemoveCallback(form_, XmNdestroyCallback, formDestroyed, this);
  form_ = nullptr;
}

Widget KwRowLayout::widgetAt(int index) const { return widgets_.at(index); }

void KwRowLayout::add(Widget widget) {
  if (widgets_.count() == 0) {
    XtVaSetValues(widget, XmNleftAttachment, XmATTACH_FORM, static_cast<void*>(nullptr));
    // The first widget's parent is taken as the form; later widgets are not checked against it,
    // which allChildrenOf tests.
    form_ = XtParent(widget);
    XtAddEventHandler(form_, StructureNotifyMask, False, structureChanged, this);
    XtAddCallback(form_, XmNdestroyCallback, formDestroyed, this);
  } else {
    XtVaSetValues(widget, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, widgetAt(widgetCount() - 1),
                  static_cast<void*>(nullptr));
  }
  widgets_.append(widget);
  widthKnown_ = heightKnown_ = 0;
}

void KwRowLayout::remove(Widget widget) {
  for (KtDLListCursor c(&widgets_); !c.atEnd(); c.next())
    if (*static_cast<Widget*>(c.data()) == widget) {
      // Only the first matching entry goes, and the storage the cursor hands back is deleted here.
      delete static_cast<Widget*>(c.remove());
      break;
    }
  widthKnown_ = heightKnown_ = 0;
  // Also the destroy callback: the row may be gone before its form.
  if (widgets_.count() == 0) detachFromForm();
}

void KwRowLayout::structureChanged(Widget, XtPointer data, XEvent*, Boolean*) {
  static_cast<KwRowLayout*>(data)->relayout();
}

void KwRowLayout::formDestroyed(Widget, XtPointer data, XtPointer) {
  KwRowLayout* row = static_cast<KwRowLayout*>(data);
  // The form's handlers go with the form; clearing form_ keeps detachFromForm and the destructor
  // from touching it.
  row->widgets_.clear();
  row->form_ = nullptr;
}

Dimension KwRowLayout::uniformWidth() {
  if (widthKnown_) return width_;
  Dimension widest = 0;
  for (int i = 0; i < widgetCount(); ++i) {
    XtWidgetGeometry preferred;
    XtQueryGeometry(widgetAt(i), nullptr, &preferred);
    if (preferred.width > widest) widest = preferred.width;
  }
  for (int i = 0; i < widgetCount(); ++i) XtVaSetValues(widgetAt(i), XmNwidth, widest, static_cast<void*>(nullptr));
  width_ = widest;
  widthKnown_ = 1;
  return width_;
}

Dimension KwRowLayout::uniformHeight() {
  if (heightKnown_) return height_;
  Dimension tallest = 0;
  bool anyButton = false;
  for (int i = 0; i < widgetCount(); ++i) {
    Widget w = widgetAt(i);
    // Only push buttons and gadgets decide the height, but every widget of the row receives it
    // below.
    if (!XmIsPushButton(w) && !XmIsPushButtonGadget(w)) continue;
    XtWidgetGeometry preferred;
    XtQueryGeometry(w, nullptr, &preferred);
    if (preferred.height > tallest) tallest = preferred.height;
    anyButton = true;
  }
  if (anyButton)
    for (int i = 0; i < widgetCount(); ++i)
      XtVaSetValues(widgetAt(i), XmNheight, tallest, static_cast<void*>(nullptr));
  height_ = tallest;
  heightKnown_ = 1;
  return height_;
}

bool KwRowLayout::allChildrenOf(Widget parent) const {
  for (int i = 0; i < widgetCount(); ++i)
    if (XtParent(widgetAt(i)) != parent) return false;
  return true;
}

int KwRowLayout::groupSize(int group) const {
  int start = groups_[group];
  int end = group + 1 < groups_.count() ? groups_[group + 1] : widgetCount();
  return end - start;
}

void KwRowLayout::relayout() {
  if (widgetCount() == 0) return;
  Dimension formWidth = 0;
  XtVaGetValues(XtParent(widgetAt(0)), XmNwidth, &formWidth, static_cast<void*>(nullptr));
  const int parentWidth = formWidth;
  const int w = uniformWidth();
  uniformHeight();
  uint16_t x = 0, gap = 0;
  int group = 0;
  for (int i = 0; i < widgetCount(); ++i) {
    // Empty groups (two starts at one index) place nothing.
    while (group < groups_.count() && groups_[group] == i) {
      int k = groupSize(group);
      ++group;
      if (k <= 0) continue;
      // A group wider than the form gets no margins or gaps, so its widgets are packed from offset
      // 0.
      if (parentWidth < w * k) {
        x = 0;
        gap = 0;
      } else {
        uint16_t free = uint16_t(parentWidth - w * k);
        // With margins m = k * g and k - 1 gaps, 2m + (k - 1)g = free gives g = free / (3k - 1).
        // For a 400-pixel form, w = 80 and k = 3: free = 160, x = 480 / 8 = 60, gap = 20, so the
        // offsets are 60, 160 and 260, with 60 left on the right.
        x = uint16_t(free * k / (3 * k - 1));
        gap = uint16_t(x / k);
      }
    }
    // Each widget is attached to the form with an absolute offset, replacing the chain that add
    // set up.
    XtVaSetValues(widgetAt(i), XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, int(x), static_cast<void*>(nullptr));
    x = uint16_t(x + gap + w);
  }
}
