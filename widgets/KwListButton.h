#pragma once
// KwListButtonOf<Owner> is one action button of a list (KwList, KwHList2),
// made and owned by the list. The list keeps its buttons in order in a KtList
// (a null entry stands for the move box) and the indexes before which a new
// row starts; the functions below build, refresh, run and free them the same
// way for every list.
//
// Kinds: 0 keeps its sensitivity, 1 is sensitive exactly while the list has a
// selection, 2 asks its sensitivity procedure. A record whose widget died
// forgets its owner and procedures, so it does nothing any more.

#include <X11/Intrinsic.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "widgets/KwLiveness.h"
#include "widgets/KwRowLayout.h"
#include "widgets/KwUtil.h"

template <class Owner>
struct KwListButtonOf {
  using Proc = void (*)(Owner* list, void* closure);
  using CheckProc = bool (*)(Owner* list, void* closure);
  enum Kind { kFixed = 0, kNeedsSelection = 1, kChecked = 2 };
  int kind = kFixed;
  Owner* owner = nullptr;
  Widget button = nullptr;  // null before create and once the widget is gone
  KtStr label;
  Proc activate = nullptr;
  void* closure = nullptr;
  bool doubleClickDefault = false;
  bool hidden = false;  // a placeholder that takes room
  CheckProc sensitivity = nullptr;
};

// Margins of every button and the top offset of a row below the previous one.
struct KwListButtonStyle {
  uint16_t marginWidth;
  uint16_t marginHeight;
  uint16_t rowSpacing;
};

// The push button "button<index>" in form, managed, its top attached to top
// (to the form when null) with the row spacing; a hidden one is not mapped.
Widget KwCreateListButtonWidget(Widget form, int index, const KtStr& label, bool hidden, Widget top,
                                const KwListButtonStyle& style, XtCallbackProc activated, XtCallbackProc destroyed,
                                XtPointer data);
void KwRemoveListButtonCallbacks(Widget button, XtCallbackProc activated, XtCallbackProc destroyed, XtPointer data);
// Sets the sensitivity and redraws the button at once when it changed.
void KwSetListButtonSensitive(Widget button, bool sensitive);

namespace kw_list_button {

template <class Owner>
KwListButtonOf<Owner>* at(KtDLListReadCursor& c) {
  return *static_cast<KwListButtonOf<Owner>**>(c.data());
}

template <class Owner>
void activated(Widget, XtPointer data, XtPointer) {
  auto* b = static_cast<KwListButtonOf<Owner>*>(data);
  if (b->activate && b->owner) b->activate(b->owner, b->closure);
}

template <class Owner>
void destroyed(Widget, XtPointer data, XtPointer) {
  auto* b = static_cast<KwListButtonOf<Owner>*>(data);
  b->owner = nullptr;
  b->label = KtStr();
  b->button = nullptr;
  b->activate = nullptr;
  b->sensitivity = nullptr;
  b->doubleClickDefault = false;
}

}  // namespace kw_list_button

class KwSpinBox;

// A new, managed move box "moveButton" in parent below top (the form when
// null): its arrows call up and down with data, beside the label; sized from
// the arrows and the label. The caller owns it.
KwSpinBox* KwCreateMoveBox(Widget parent, Widget top, int topOffset, const KtStr& label,
                           void (*up)(KwSpinBox*, void*), void (*down)(KwSpinBox*, void*), void* data);

// The move box's sensitivity. Without a procedure (hasProcedure false) the
// box follows selected; else answer 3 disables it, 2 enables both arrows,
// 1 only the down arrow and any other answer only the up arrow.
void KwUpdateMoveBox(KwSpinBox* box, bool hasProcedure, int answer, bool selected);

// Builds the move box in form below top (the form when null) with the row
// spacing, and answers its widget.
using KwMoveBoxMaker = std::function<Widget(Widget form, Widget top, int offset)>;

// Builds the buttons in form, in rows split at the breaks, and lays them out.
// The move box entry (null) is built by makeMoveBox in its place; it keeps
// its index in the names of the buttons after it.
template <class Owner>
void KwCreateListButtons(Widget form, const KtList<KwListButtonOf<Owner>*>& buttons, const KtArray<int>& breaks,
                         KwRowLayout& rowLayout, const KwListButtonStyle& style, const KwMoveBoxMaker& makeMoveBox) {
  Widget top = nullptr;
  Widget last = nullptr;
  int breakIndex = 0;
  int i = 0;
  for (KtDLListReadCursor c(&buttons); !c.atEnd(); c.next(), ++i) {
    if (breakIndex < breaks.count() && breaks[breakIndex] == i) {
      rowLayout.addGroupStart(rowLayout.widgetCount());
      top = last;
      ++breakIndex;
    }
    KwListButtonOf<Owner>* b = kw_list_button::at<Owner>(c);
    if (!b) {
      if (Widget box = makeMoveBox ? makeMoveBox(form, top, style.rowSpacing) : nullptr) {
        rowLayout.add(box);
        last = box;
      }
      continue;
    }
    b->button = KwCreateListButtonWidget(form, i, b->label, b->hidden, top, style,
                                         kw_list_button::activated<Owner>, kw_list_button::destroyed<Owner>, b);
    rowLayout.add(b->button);
    last = b->button;
  }
  rowLayout.relayout();
}

// Kind 1 follows selected, kind 2 its procedure; kind 0 stays as it is.
template <class Owner>
void KwRefreshListButtons(const KtList<KwListButtonOf<Owner>*>& buttons, Owner* owner, bool selected) {
  for (KtDLListReadCursor c(&buttons); !c.atEnd(); c.next()) {
    KwListButtonOf<Owner>* b = kw_list_button::at<Owner>(c);
    if (!b || !b->button || b->kind == KwListButtonOf<Owner>::kFixed) continue;
    KwSetListButtonSensitive(b->button, b->kind == KwListButtonOf<Owner>::kNeedsSelection
                                            ? selected
                                            : (b->sensitivity && b->sensitivity(owner, b->closure)));
  }
}

// Runs every sensitive double-click-default button with a procedure, in
// order, until one of them takes the owner's widgets (the guard dies).
template <class Owner>
void KwRunDoubleClickDefaults(const KtList<KwListButtonOf<Owner>*>& buttons, Owner* owner,
                              const KwLiveness::Guard& guard) {
  std::vector<KwListButtonOf<Owner>*> run;
  for (KtDLListReadCursor c(&buttons); !c.atEnd(); c.next()) {
    KwListButtonOf<Owner>* b = kw_list_button::at<Owner>(c);
    if (b && b->doubleClickDefault && b->activate && b->button && XtIsSensitive(b->button)) run.push_back(b);
  }
  for (KwListButtonOf<Owner>* b : run) {
    if (!guard.alive() || !KwWidgetLives(b->button)) return;
    b->activate(owner, b->closure);
  }
}

// Frees the records (their widgets stay) and forgets the breaks.
template <class Owner>
void KwDeleteListButtons(KtList<KwListButtonOf<Owner>*>& buttons, KtArray<int>& breaks) {
  for (KtDLListReadCursor c(&buttons); !c.atEnd(); c.next()) {
    KwListButtonOf<Owner>* b = kw_list_button::at<Owner>(c);
    if (!b) continue;
    if (b->button)
      KwRemoveListButtonCallbacks(b->button, kw_list_button::activated<Owner>, kw_list_button::destroyed<Owner>, b);
    delete b;
  }
  buttons.clear();
  breaks.clear();
}
