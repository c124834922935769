#pragma once
// KwRowLayout lays out a row of buttons on a form: every button gets the width
// of the widest (and push buttons the height of the tallest), and each group
// of buttons is spread across the full width of the form, centred, with outer
// margins larger than the gaps between them (k buttons: gap g, margins about
// k * g). It lays out again whenever the form changes size.
// The row holds the widgets (it never destroys them); the form's destruction
// empties it. One group starts at 0; owners that stack several rows on one
// form add the index where each further group starts.

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtList.h"

class KwRowLayout {
public:
  KwRowLayout();
  // Removes its handlers from the form when the row is not empty.
  ~KwRowLayout();
  KwRowLayout(const KwRowLayout&) = delete;
  KwRowLayout& operator=(const KwRowLayout&) = delete;

  // Appends a child of the form, attached to the form (the first) or to the last widget.
  void add(Widget widget);
  void remove(Widget widget);
  // A further group starts at this index (in the order of add).
  void addGroupStart(int index) { groups_.append(index); }
  int widgetCount() const { return int(widgets_.count()); }
  // Places every widget by its left offset (see the class comment).
  void relayout();
  // The common width: the largest preferred width, set on every widget; cached.
  Dimension uniformWidth();
  // The largest preferred height of the push buttons, set on every widget when
  // there is one; cached.
  Dimension uniformHeight();
  // True when every widget of the row is a child of parent.
  bool allChildrenOf(Widget parent) const;
  // The number of widgets from the group's start to the next start or the end.
  int groupSize(int group) const;

private:
  static void structureChanged(Widget, XtPointer data, XEvent*, Boolean*);
  static void formDestroyed(Widget, XtPointer data, XtPointer);
  void detachFromForm();
  Widget widgetAt(int index) const;

  KtList<Widget> widgets_;
  KtDArray<int> groups_;
  int widthKnown_ = 0;
  int heightKnown_ = 0;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  Widget form_ = nullptr;  // the parent that carries the handlers
};
