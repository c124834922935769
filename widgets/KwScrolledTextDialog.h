#pragma once
// KwScrolledTextDialog shows a scrolled multi-line text ("text"), read-write
// by default, scrolled by the mouse wheel; resizable, no buttons unless the
// owner sets a layout. With hasChildArea an extra form "childArea" sits below
// the text for the owner's widgets. Activating the text calls the owner's
// handler when set.

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/KtStr.h"
#include "widgets/KwDialog.h"

struct KwWheelScroll;

class KwScrolledTextDialog : public KwDialog<KwScrolledTextDialog> {
public:
  using ActivateHandler = void (*)(KwScrolledTextDialog* dialog, void* data);

  KwScrolledTextDialog();
  // Removes the wheel scrolling before the framework destroys the widgets.
  ~KwScrolledTextDialog() override;

  void createContents(Widget childArea) override;

  KtStr text() const;
  void setText(const KtStr& text);
  // Inserts at the end and moves the insertion point after the new end.
  void append(const KtStr& text);
  void setInsertionPosition(int position);

  Widget textWidget() const { return text_; }
  Widget extraArea() const { return extraArea_; }

  // The text's resources at create.
  int columns = 20;
  int rows = 1;
  int editMode = 0;  // XmMULTI_LINE_EDIT
  int editable = 1;
  int cursorPositionVisible = 1;
  uint8_t hasChildArea = 0;
  ActivateHandler activateCallback = nullptr;
  void* activateData = nullptr;

private:
  static void activated(Widget, XtPointer dialog, XtPointer);
  static void wheelScrolled(int newValue, XtPointer dialog, int oldValue);

  Widget text_ = nullptr;
  Widget extraArea_ = nullptr;
  KwWheelScroll* wheel_ = nullptr;
};
