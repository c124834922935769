#pragma once
// KwSpringBox is a form that spreads its children evenly along a row (or a
// column) and centres each across it: n children share n + 1 equal gaps. It
// lays out again whenever the form changes size. The form is made by create
// and destroyed with its parent; the box forgets it then. Children wider than
// the box get negative offsets.

#include <X11/Intrinsic.h>

#include <cstdint>

class KwArgList;

class KwSpringBox {
public:
  static constexpr uint64_t kTag = 632805;

  KwSpringBox() = default;
  // Removes its handlers from a form that still exists.
  ~KwSpringBox();
  KwSpringBox(const KwSpringBox&) = delete;
  KwSpringBox& operator=(const KwSpringBox&) = delete;

  // Makes the form (unmanaged, not resizable) with the extra resources.
  Widget create(Widget parent, const char* name, const KwArgList& args);
  Widget form() const { return form_; }
  // Attaches the children afresh and manages the form (when not managed).
  void manage();
  void unmanage();
  void setVertical(bool vertical) { vertical_ = vertical ? 1 : 0; }
  bool isVertical() const { return vertical_ != 0; }
  // Chains the children along the row (or column) and attaches them to the form across it.
  void attach();
  // Sets the offsets that spread and centre the children.
  void relayout();

private:
  static void structureChanged(Widget, XtPointer data, XEvent*, Boolean*);
  static void formDestroyed(Widget, XtPointer data, XtPointer);

  uint64_t tag_ = kTag;
  Widget form_ = nullptr;
  uint8_t vertical_ = 0;
  uint8_t attached_ = 0;
};
