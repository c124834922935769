#pragma once
// KwSpinBox is a compact control of an up and a down arrow button and a
// label (its name unless a label text is set); the lists use it to move items.
// KwAutoRepeat makes a push button fire its activate callbacks again and
// again while it stays armed: the first repeat 350 ms after the press, the
// next ones `interval` ms apart (the spin box uses 0: as fast as the event
// loop allows, each after the pending events). Disarming, a focus change, a
// user activation or an insensitive button stop it.
// The spin box's widgets go with their parent, or with the box, which
// destroys its form when it still exists.

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/KtStr.h"

class KtTimedEvent;
class KwArgList;

class KwAutoRepeat {
public:
  static constexpr unsigned long kFirstDelayMs = 350;

  KwAutoRepeat() = default;
  // Cancels a pending repeat.
  ~KwAutoRepeat();
  KwAutoRepeat(const KwAutoRepeat&) = delete;
  KwAutoRepeat& operator=(const KwAutoRepeat&) = delete;

  void attach(Widget button, int interval);
  // Activations since the press, the press's own included.
  int count() const { return count_; }
  bool isStopped() const { return stopped_ != 0; }
  // The repeat that runs now; null when none does.
  const KtTimedEvent* pendingEvent() const { return pending_; }

private:
  static void armed(Widget, XtPointer repeat, XtPointer);
  static void disarmed(Widget, XtPointer repeat, XtPointer);
  static void activated(Widget, XtPointer repeat, XtPointer callData);
  static void focusChanged(Widget, XtPointer repeat, XEvent*, Boolean*);
  static void buttonDestroyed(Widget, XtPointer repeat, XtPointer);
  static void expired(KtTimedEvent* event, void* repeat);
  void start(unsigned long delayMs);
  void cancelPending();

  Widget button_ = nullptr;
  KtTimedEvent* pending_ = nullptr;
  int interval_ = 0;
  uint8_t stopped_ = 1;
  uint8_t repeating_ = 0;
  int count_ = 0;
};

class KwSpinBox {
public:
  using Handler = void (*)(KwSpinBox* box, void* data);

  KwSpinBox() = default;
  // Destroys the form when it still exists.
  ~KwSpinBox();
  KwSpinBox(const KwSpinBox&) = delete;
  KwSpinBox& operator=(const KwSpinBox&) = delete;

  // Makes the form (unmanaged) with the extra resources and its children.
  void create(Widget parent, const char* name, const KwArgList& args);
  void create(Widget parent, const char* name);
  void setLabel(const KtStr& text);
  void manage();
  void unmanage();
  // Draws both arrows again at once (after their sensitivity changed).
  void redrawArrows();

  Widget form() const { return form_; }
  Widget incButton() const { return incBtn_; }
  Widget decButton() const { return decBtn_; }
  Widget label() const { return label_; }
  const KwAutoRepeat& incRepeat() const { return incRepeat_; }
  const KwAutoRepeat& decRepeat() const { return decRepeat_; }

  Handler incCallback = nullptr;
  Handler decCallback = nullptr;
  void* callbackData = nullptr;

private:
  static void formDestroyed(Widget, XtPointer box, XtPointer);
  static void incActivated(Widget, XtPointer box, XtPointer);
  static void decActivated(Widget, XtPointer box, XtPointer);

  Widget form_ = nullptr;
  Widget incBtn_ = nullptr;
  Widget decBtn_ = nullptr;
  Widget label_ = nullptr;
  KtStr labelText_;
  KwAutoRepeat incRepeat_;
  KwAutoRepeat decRepeat_;
};
