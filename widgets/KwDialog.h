#pragma once
// KwDialogBase is the base of every standard dialog: a Motif form (in a dialog
// shell, or in a top-level shell of its own) holding an optional menu bar and
// "innerForm", which holds the button row "btnForm" at the bottom and
// "childArea" above it, where the concrete dialog builds its contents
// (createContents). Options are set before create.
//
// Buttons: OK, Apply and Cancel (Close and the window manager's close act as
// Cancel) do nothing unless the dialog is shown. Inside a modal wait
// (runModal) they only end the wait with their code, 1 OK, 2 Cancel, 3 Apply,
// and no handler runs; Help gives 4 and also runs the help notification. The
// dialog stays up until its caller hides it. Outside a wait they run ok,
// apply, cancel, help and their notifications.
// A close request is ignored while a modal form dialog is open among the
// popups of this dialog's widget tree.
//
// Lifetime: the widget goes with its parent, or with the dialog object, which
// destroys it when it still exists. A widget destroyed from elsewhere only
// clears widget(); the object stays usable, and a modal wait on it ends with 0.
// Everything runs on the X event thread; a modal wait is a nested event loop
// in which callbacks, timers and scripts of other widgets run, so the dialog
// may be hidden or destroyed from inside its own wait. A handler may destroy
// the dialog too: what would follow it then does not happen.
//
// KwDialog<T> adds four handler functions for OK, Apply, Cancel and Help
// (KwCallbackHandler<T>), and member-function callbacks on any widget.

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "widgets/KwLiveness.h"

class KwArgList;
class KwDialogButtonSet;

// True when a dialog is open among the popups of widget or of its managed
// composite descendants: a popup shell with one managed XmForm child whose
// "dialogStyle" is 1 to 3 counts when modal is asked, 0 when modeless is.
bool KwFindOpenDialog(Widget widget, bool modal, bool modeless);

struct KwDialogOptions {
  KwDialogOptions() = default;
  ~KwDialogOptions();
  KwDialogOptions(const KwDialogOptions&) = delete;
  KwDialogOptions& operator=(const KwDialogOptions&) = delete;

  Widget shell = nullptr;  // the top-level shell of a top-level dialog
  KtStr title;
  KtStr iconName;
  KtStr okLabel, applyLabel, closeLabel, cancelLabel, helpLabel;
  KwDialogButtonSet* buttonSet = nullptr;  // owned
  uint8_t helpButton = 0;
  int spacing = -1;
  int modal = 1;
  // 0 while a modal wait runs, then the code of the button that ended it; 5 idle.
  int result = 5;
  int buttonLayout = 0;
  uint8_t resizable = 0;
  uint8_t menuBar = 0;
  uint8_t growOnly = 0;
  uint8_t topLevel = 0;
  uint8_t centre = 0;
};

class KwDialogBase {
public:
  static constexpr uint64_t kMagic = 634609;
  enum Result : int { kNone = 0, kOk = 1, kCancel = 2, kApply = 3, kHelp = 4, kIdle = 5 };

  KwDialogBase();
  // Destroys the widget (and its shell) when it still exists.
  virtual ~KwDialogBase();
  KwDialogBase(const KwDialogBase&) = delete;
  KwDialogBase& operator=(const KwDialogBase&) = delete;

  virtual void show();
  virtual void hide();
  virtual int okNotify() = 0;
  virtual int applyNotify() = 0;
  virtual int cancelNotify() = 0;
  virtual void helpNotify() = 0;
  virtual int ok();
  virtual int apply();
  virtual int cancel();
  virtual void help();
  virtual bool canOk() { return true; }
  virtual bool canApply() { return true; }
  virtual bool canCancel() { return true; }
  virtual bool canHelp() { return true; }
  // Builds the dialog's contents in the child area.
  virtual void createContents(Widget childArea) = 0;

  // Options, before create (setTitle also renames a built dialog).
  void setTitle(const KtStr& title);
  void setButtonLayout(int layout) { options_->buttonLayout = layout; }
  int buttonLayout() const { return options_->buttonLayout; }
  void setResizable(bool on) { options_->resizable = on ? 1 : 0; }
  // Margin of the inner form; -1 the default, 15 (5 with the compact layout).
  void setSpacing(int spacing) { options_->spacing = spacing; }
  // 1 full-application modal, anything else modeless.
  void setModal(int modal) { options_->modal = modal; }
  void setMenuBar() { options_->menuBar = 1; }
  void setHelpButton(bool on) { options_->helpButton = on ? 1 : 0; }
  void setGrowOnly() { options_->growOnly = 1; }
  // A top-level shell "<name>Shell" of its own, centred over the parent when asked.
  void setTopLevel(const KtStr& iconName, bool centre);
  void setOkLabel(const KtStr& label) { options_->okLabel = label; }
  void setApplyLabel(const KtStr& label) { options_->applyLabel = label; }
  void setCloseLabel(const KtStr& label) { options_->closeLabel = label; }
  void setCancelLabel(const KtStr& label) { options_->cancelLabel = label; }
  void setHelpLabel(const KtStr& label) { options_->helpLabel = label; }

  // Builds the widget tree under parent; the extra resources go to the form
  // dialog or to the top-level shell. Calls createContents.
  void create(Widget parent, const char* name, const KwArgList& args);
  void create(Widget parent, const char* name);

  // Shows the dialog and handles events until a button ends the wait. Answers
  // the button's code, or 0 when the wait was abandoned (a non-shell ancestor
  // unmanaged, or the dialog's widget destroyed).
  int runModal();
  // runModal, hide, then the pending events. Answers runModal's code.
  int hideAndFlush();
  bool isShown() const;
  bool isTopLevelPoppedUp() const;
  bool accepted() const { return accepted_ != 0; }
  bool hasBeenShown() const { return shown_ != 0; }
  bool hasModalDialogOpen() const;
  bool hasDialogOpen() const;
  int resultCode() const { return options_->result; }

  Widget widget() const { return widget_; }
  // A guard for a handler's call: survived answers whether the dialog's
  // widget is still there afterwards (and not on its way out).
  KwLiveness::Guard guard() const { return liveness_.guard(); }
  bool survived(const KwLiveness::Guard& guard) const;
  Widget menuBar() const { return menuBar_; }
  Widget childArea() const { return childArea_; }
  Widget shell() const;
  Widget okButton() const;
  Widget applyButton() const;
  Widget cancelButton() const;
  Widget helpButton() const;
  Widget buttonForm() const;
  const KwDialogButtonSet* buttonSet() const { return options_->buttonSet; }
  // "" when no title was set.
  const char* title() const;
  void setButtonsSensitive(bool sensitive);
  // The widget's activate callback then acts as the Cancel button.
  void addCancelCallback(Widget widget);
  // Once the dialog has been shown: the position of its outermost window
  // below the root and the size of its shell, and true; before, false.
  bool geometry(int* x, int* y, int* width, int* height) const;

  // The button actions (client data: the dialog).
  static void okAction(Widget, XtPointer dialog, XtPointer);
  static void applyAction(Widget, XtPointer dialog, XtPointer);
  static void cancelAction(Widget, XtPointer dialog, XtPointer);
  static void helpAction(Widget, XtPointer dialog, XtPointer);

protected:
  // Removes the destroy callback and destroys the widget with its shell, when it still exists.
  void destroyWidget();

private:
  static void widgetDestroyed(Widget, XtPointer dialog, XtPointer);
  static void firstMap(Widget, XtPointer dialog, XtPointer);
  static void firstVisible(Widget, XtPointer dialog, XEvent* event, Boolean*);
  static void closeRequested(Widget, XtPointer dialog, XtPointer);
  bool inModalWait() const { return options_->result == kNone; }
  void centreOver(Widget parent);

  uint64_t magic_ = kMagic;
  Widget widget_ = nullptr;
  Widget menuBar_ = nullptr;
  Widget childArea_ = nullptr;
  uint8_t shown_ = 0;
  KwDialogOptions* options_;
  uint8_t accepted_ = 0;
  KwLiveness liveness_;
};

// The handlers of a KwDialog<T> and its member-function callbacks.
template <class T>
class KwCallbackHandler {
public:
  using Handler = int (*)(T* dialog, void* clientData);
  using Member = void (T::*)();

  KwCallbackHandler() = default;
  KwCallbackHandler(const KwCallbackHandler&) = delete;
  KwCallbackHandler& operator=(const KwCallbackHandler&) = delete;

  // Registers member on the widget's callback list; while it runs,
  // callbackWidget, callbackClientData and callbackCallData describe the call.
  void addCallback(Widget widget, const char* callbackName, Member member, XtPointer clientValue) {
    Closure* closure = new Closure{this, clientValue, member, widget, callbackName};
    XtAddCallback(widget, callbackName, trampoline, closure);
    closures.append(closure);
  }
  // Takes every member callback off its widget and frees the closures.
  // Requires: the widgets still exist.
  void removeCallbacks() {
    for (Closure* closure : closures) XtRemoveCallback(closure->widget, closure->callbackName, trampoline, closure);
    freeClosures();
  }

  Widget callbackWidget = nullptr;
  XtPointer callbackClientData = nullptr;
  XtPointer callbackCallData = nullptr;
  Handler okCallback = nullptr;
  Handler applyCallback = nullptr;
  Handler cancelCallback = nullptr;
  Handler helpCallback = nullptr;  // its answer is ignored
  void* clientData = nullptr;

protected:
  struct Closure {
    KwCallbackHandler* handler;
    XtPointer clientValue;
    Member member;
    Widget widget;
    const char* callbackName;
  };
  void freeClosures() { closures.deleteAll(); }
  T* owner() { return static_cast<T*>(this); }

private:
  static void trampoline(Widget widget, XtPointer data, XtPointer callData) {
    Closure* closure = static_cast<Closure*>(data);
    KwCallbackHandler* handler = closure->handler;
    handler->callbackWidget = widget;
    handler->callbackClientData = closure->clientValue;
    handler->callbackCallData = callData;
    (handler->owner()->*closure->member)();
    handler->callbackWidget = nullptr;
    handler->callbackClientData = nullptr;
    handler->callbackCallData = nullptr;
  }

  KtDArray<Closure*> closures;
};

// A dialog whose notifications call the handlers when set. Without them: OK
// applies and, when that answers non-zero, cancels; Apply answers true;
// Cancel hides; Help does nothing.
template <class T>
class KwDialog : public KwDialogBase, public KwCallbackHandler<T> {
public:
  KwDialog() = default;
  ~KwDialog() override {
    destroyWidget();
    this->freeClosures();
  }

  int okNotify() override {
    if (this->okCallback) return this->okCallback(this->owner(), this->clientData);
    KwLiveness::Guard guard = this->guard();
    int applied = apply();
    if (applied && this->survived(guard)) cancel();
    return applied;
  }
  int applyNotify() override {
    if (this->applyCallback) return this->applyCallback(this->owner(), this->clientData);
    return 1;
  }
  int cancelNotify() override {
    if (this->cancelCallback) return this->cancelCallback(this->owner(), this->clientData);
    hide();
    return 1;
  }
  void helpNotify() override {
    if (this->helpCallback) this->helpCallback(this->owner(), this->clientData);
  }
};
