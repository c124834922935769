#pragma once
// KwHintPopup is a small hint window, a one-line label in an override-redirect
// shell, that comes up 900 ms after the pointer enters its owner widget and
// goes when the pointer leaves. It is placed centred just below the position
// widget (the owner unless set), never left of or above the screen, or at
// offsets from the position widget's parent. An optional condition, asked when
// the delay expires, may keep it hidden.
// The hint forgets its owner and shell when the owner is destroyed; its own
// destruction removes its handlers from an owner that still exists. The
// pending delay is cancelled whenever the hint goes.

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/KtStr.h"

class KtTimedEvent;

class KwHintPopup {
public:
  static constexpr uint64_t kTag = 128629742;
  static constexpr unsigned long kDelayMs = 900;
  using Condition = bool (*)(KwHintPopup* hint, void* data);

  KwHintPopup() = default;
  ~KwHintPopup();
  KwHintPopup(const KwHintPopup&) = delete;
  KwHintPopup& operator=(const KwHintPopup&) = delete;

  // Makes the hint's shell under the owner and watches the owner's enter and leave events.
  void create(Widget owner, const char* shellName);
  // A new text repositions the shell and relabels it.
  void setText(const char* text);
  void popup();
  void popdown();

  // Before create (the colour) or at any time (the rest).
  void setColour(int red, int green, int blue);
  void setPositionWidget(Widget widget) { positionWidget_ = widget; }
  void setCentred(bool centred) { centred_ = centred ? 1 : 0; }
  void setOffsets(int x, int y) { xOffset_ = x, yOffset_ = y; }
  void setCondition(Condition condition, void* data) { condition_ = condition, conditionData_ = data; }

  bool isShown() const { return shown_ != 0; }
  Widget owner() const { return owner_; }
  Widget shell() const { return shell_; }
  Widget label() const { return label_; }
  const KtStr& text() const { return text_; }
  // The delay that runs between an enter and the hint; null when none does.
  const KtTimedEvent* pendingEvent() const { return pending_; }

private:
  static void entered(Widget, XtPointer hint, XEvent*, Boolean*);
  static void left(Widget, XtPointer hint, XEvent*, Boolean*);
  static void ownerDestroyed(Widget, XtPointer hint, XtPointer);
  static void expired(KtTimedEvent* event, void* hint);
  void cancelPending();
  void position();

  uint64_t tag_ = kTag;
  Widget owner_ = nullptr;
  Widget positionWidget_ = nullptr;
  Widget shell_ = nullptr;
  Widget label_ = nullptr;
  KtTimedEvent* pending_ = nullptr;
  uint8_t hasColour_ = 0;
  uint16_t red_ = 0;
  uint16_t green_ = 0;
  uint16_t blue_ = 0;
  KtStr text_ = "";
  int shown_ = 0;
  int centred_ = 1;
  int xOffset_ = 0;
  int yOffset_ = 0;
  Condition condition_ = nullptr;
  void* conditionData_ = nullptr;
};
