#pragma once
// KwWorkingDialog asks the user to wait during a long operation: a stock
// Motif working dialog with a title, a message, an optional progress bar
// ("progressBar", a drawing area filled from the left by the percentage) and
// OK and Cancel buttons whose presses call the owner's handlers. The window
// manager's close acts as Cancel while the Cancel button is managed when the
// box first shows, else as OK.
// The box goes with its parent, or with the dialog object, which destroys it
// when it still exists; a box destroyed elsewhere only clears widget().

#include <X11/Intrinsic.h>

#include "base/KtStr.h"

class KwArgList;

class KwWorkingDialog {
public:
  using Handler = void (*)(KwWorkingDialog* dialog, void* clientData);

  KwWorkingDialog();
  ~KwWorkingDialog();
  KwWorkingDialog(const KwWorkingDialog&) = delete;
  KwWorkingDialog& operator=(const KwWorkingDialog&) = delete;

  // Builds the box, unmanaged.
  void create(Widget parent, const char* name, const KwArgList& args);
  void create(Widget parent, const char* name);
  // Manages the box when it is not managed and waits until it is drawn (at
  // most a quarter of a second), then handles the pending events.
  void show();
  void hide();
  bool isShown() const;
  void setTitle(const KtStr& title);
  // A text equal to the stored one changes and redraws nothing; otherwise the
  // box shows it laid out at 50 columns (KwBoxText), as create does, in at
  // most 12 lines: a longer one keeps its ends around a line "..." (KwBoxLines).
  void setMessage(const KtStr& message);
  // Clamped to 0..100; the bar is redrawn when the box is shown.
  void setProgress(float percent);
  float progress() const { return progress_; }
  // Redraws the message and the bar at once, when shown.
  void refresh();
  void hideCancelButton();
  void hideOkButton();
  void hideHelpButton();
  // The message label keeps its size when the text changes.
  void fixMessageSize();
  void setModal(int modal) { modal_ = modal; }
  // Before create.
  void setProgressBar(bool on) { hasProgressBar_ = on ? 1 : 0; }
  void setCancelLabel(const KtStr& label) { cancelLabel_ = label; }
  void setOkCallback(Handler handler) { okCallback_ = handler; }
  void setCancelCallback(Handler handler) { cancelCallback_ = handler; }
  void setClientData(void* data) { clientData_ = data; }

  Widget widget() const { return widget_; }
  Widget progressBar() const { return progressBar_; }
  const KtStr& title() const { return title_; }
  const KtStr& message() const { return message_; }

private:
  static void okPressed(Widget, XtPointer dialog, XtPointer);
  static void cancelPressed(Widget, XtPointer dialog, XtPointer);
  static void destroyed(Widget, XtPointer dialog, XtPointer);
  static void firstVisible(Widget, XtPointer dialog, XEvent* event, Boolean*);
  void drawBar();

  Widget widget_ = nullptr;
  Widget progressBar_ = nullptr;
  KtStr title_ = "Working";
  KtStr message_ = "Working...";
  KtStr cancelLabel_;
  GC gc_ = nullptr;
  uint8_t hasProgressBar_ = 0;
  float progress_ = 0;
  int modal_ = 1;
  Handler okCallback_ = nullptr;
  Handler cancelCallback_ = nullptr;
  void* clientData_ = nullptr;
};
