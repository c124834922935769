#pragma once
// XtAppHolder keeps what the X Toolkit needs to start (the process's argc and
// argv and the application class name) and starts it only when asked, the
// first time a script touches the widget tree; until then no X call is made
// and no display is needed. It also carries the built-in fallback resources
// that give the Motif windows their look and the application resources their
// defaults. It never closes the X Toolkit: the display stays open until exit.
// A display that cannot be opened is an error for the caller, never the end of
// the process; a later try may succeed. Once opened the toolkit stays opened,
// also after the top-level shell was destroyed (shell() is then null).

#include <X11/Intrinsic.h>

#include "base/KtArray.h"
#include "base/KtStr.h"

class XtAppHolder {
public:
  // Stores the arguments; makes no X call. argv must live as long as the holder.
  XtAppHolder(int argc, char** argv, const KtStr& applicationClass);
  ~XtAppHolder() = default;
  XtAppHolder(const XtAppHolder&) = delete;
  XtAppHolder& operator=(const XtAppHolder&) = delete;

  // True once the display was opened and the top-level shell made.
  bool isInitialized() const { return opened_; }
  // Opens the display and makes the top-level shell (no shell resizing), with
  // the fallback resources; the X Toolkit removes the X options it knows from
  // argc and argv. False, with "Can't open display: <name>" on the message
  // stack (the name as KtQuoteForMessage quotes it), when the display cannot
  // be opened; argc and argv are then unchanged.
  // Requires: !isInitialized().
  bool initialize();

  XtAppContext appContext() const { return appContext_; }
  // The top-level shell; null before initialize and after its destruction.
  Widget shell() const { return shell_; }
  const KtStr& applicationClass() const { return applicationClass_; }
  int argc() const { return argc_; }

  // The fallback resource lines, null-terminated: the built-in ones, then the
  // holder's extra lines. Built on first use.
  static const KtDArray<const char*>& fallbackResources();

private:
  static void shellDestroyed(Widget, XtPointer data, XtPointer);
  // The display named by a "-display" option, else by DISPLAY.
  const char* displayName() const;

  XtAppContext appContext_ = nullptr;
  Widget shell_ = nullptr;
  bool opened_ = false;
  KtDArray<char*> extraFallbacks_;  // passed after the built-in lines
  int argc_;
  char** argv_;
  KtStr applicationClass_;
};
