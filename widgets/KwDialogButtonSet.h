#pragma once
// KwDialogButtonSet is the row of standard buttons at the bottom of a dialog:
// a form holding push buttons for one of the button layouts, placed by a
// KwRowLayout, with an optional help button last. Each button is named after
// its label with "Btn" appended.
//
// Layouts: 0 none, 1 OK, 2 OK Cancel, 3 Close, 4 OK Apply Cancel, 5 Apply
// Cancel; any other value gives no buttons (an empty row form).
// The widgets go with their parent; the set never destroys them.

#include <X11/Intrinsic.h>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "widgets/KwRowLayout.h"

class KwDialogButtonSet {
public:
  explicit KwDialogButtonSet(int buttonLayout);
  KwDialogButtonSet(const KwDialogButtonSet&) = delete;
  KwDialogButtonSet& operator=(const KwDialogButtonSet&) = delete;

  // Label setters take effect at create; a null text keeps the default.
  void setOkLabel(const KtStr& label) { okLabel_ = label; }
  void setApplyLabel(const KtStr& label) { applyLabel_ = label; }
  void setCloseLabel(const KtStr& label) { closeLabel_ = label; }
  void setCancelLabel(const KtStr& label) { cancelLabel_ = label; }
  void setHelpLabel(const KtStr& label) { helpLabel_ = label; }
  void setHelp(bool on) { hasHelp_ = on ? 1 : 0; }
  void setGrowOnly(bool on) { growOnly_ = on ? 1 : 0; }

  // Makes the row's form (unmanaged) and its managed buttons. With a top
  // widget the form's top is attached to it with the offset; the left, right
  // and bottom sides are attached to the parent form.
  Widget create(Widget parent, const char* name, Widget top, int offset);
  void manage();
  void unmanage();
  // Activate callbacks on the first one, two or three buttons (null procs are skipped).
  void addCallbacks(XtCallbackProc first, XtCallbackProc second, XtCallbackProc third, XtPointer clientData);
  // The activate callback of the help button (the last); nothing without one.
  void addHelpCallback(XtCallbackProc proc, XtPointer clientData);

  Widget form() const { return form_; }
  int buttonCount() const { return buttons_.count(); }
  Widget button(int i) const { return buttons_[i]; }
  int buttonLayout() const { return buttonLayout_; }
  // Null for layouts without that button and when the row holds fewer buttons.
  Widget okButton() const;
  Widget applyButton() const;
  Widget cancelButton() const;
  Widget helpButton() const;

private:
  Widget makeButton(const KtStr& label, Widget previous);
  Widget buttonAt(int i) const { return i < buttons_.count() ? buttons_[i] : nullptr; }

  Widget form_ = nullptr;
  KtStr okLabel_ = "OK";
  KtStr applyLabel_ = "Apply";
  KtStr closeLabel_ = "Close";
  KtStr cancelLabel_ = "Cancel";
  KtStr helpLabel_ = "Help...";
  uint8_t hasHelp_ = 0;
  KwRowLayout layout_;
  KtDArray<Widget> buttons_;
  int buttonLayout_;
  int growOnly_ = 0;
};
