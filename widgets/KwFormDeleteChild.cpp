#include "widgets/KwFormDeleteChild.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/FormP.h>

#include <algorithm>
#include <vector>

namespace {

XtWidgetProc motifDeleteChild = nullptr;

XmFormConstraint formConstraint(Widget child) {
  return &reinterpret_cast<XmFormConstraintPtr>(child->core.constraints)->form;
}

// A form without a window keeps its other children's attachments but for the
// sides that named the child, and forgets its sorted list: it settles and
// sorts them itself when it first lays them out.
void formDeleteChild(Widget child) {
  Widget form = XtParent(child);
  if (XtIsRealized(form) || form->core.being_destroyed || !XtIsRectObj(child)) {
    motifDeleteChild(child);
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
  motifDeleteChild(child);
  for (const Sides& sides : kept) {
    XmFormConstraint c = formConstraint(sides.widget);
    for (int side = 0; side < 4; ++side)
      if (sides.att[side].w != child) c->att[side] = sides.att[side];
    c->next_sibling = nullptr;
    c->sorted = False;
  }
  reinterpret_cast<XmFormWidget>(form)->form.first_child = nullptr;
}

}  // namespace

void KwMendFormDeleteChild() {
  if (motifDeleteChild) return;
  CompositeClassPart& composite = reinterpret_cast<XmFormWidgetClass>(xmFormWidgetClass)->composite_class;
  motifDeleteChild = composite.delete_child;
  composite.delete_child = formDeleteChild;
}
