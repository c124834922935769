#pragma once
// What the tests of the lists' optional parts share beside WidgetTestSupport.h:
// event handling that also runs Xt work procedures, real pointer and key input
// through the input driver xdotool, a watch on the keyboard bell, and pixels
// read back from a widget's window.
#include "tests/widgets/WidgetTestSupport.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace listtest {

// Handles X events, time-outs and work procedures for about ms milliseconds.
// A short time-out wakes the wait, inside which Xt runs its work procedures.
inline void settle(XtAppContext app, Display* display, int ms = 100) {
  for (int i = 0; i < ms / 10; ++i) {
    XSync(display, False);
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    XtAppAddTimeOut(app, 10, [](XtPointer, XtIntervalId*) {}, nullptr);
    XtAppProcessEvent(app, XtIMAll);
  }
}

// True when xdotool can be started.
inline bool haveXdotool() {
  static int known = -1;
  if (known >= 0) return known == 1;
  char program[] = "xdotool", version[] = "version";
  char* argv[] = {program, version, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 1;
  if (posix_spawnp(&pid, "xdotool", &actions, nullptr, argv, environ) == 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  posix_spawn_file_actions_destroy(&actions);
  known = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
  return known == 1;
}

// Runs xdotool with the arguments on the test's display while the program
// goes on handling its events; then lets the input arrive. True when it
// exited with status 0.
inline bool xdotool(XtAppContext app, Display* display, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "xdotool";
  argv.push_back(program.data());
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return false;
    settle(app, display, 10);
  }
  settle(app, display, 100);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string windowOf(Widget w) { return std::to_string(XtWindow(w)); }

// Counts the bells rung on the display, through a connection of its own.
class BellWatch {
public:
  explicit BellWatch(Display* display) : watched_(display) {
    int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0, reason = 0;
    display_ = XkbOpenDisplay(DisplayString(display), &eventBase_, &error, &major, &minor, &reason);
    if (display_) XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    if (display_) XSync(display_, False);
  }
  ~BellWatch() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  // The bells since the last call, with the percent of the last one.
  int take(int* percent = nullptr) {
    if (!display_) return 0;
    XSync(watched_, False);
    XSync(display_, False);
    int count = 0;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != eventBase_ + XkbEventCode) continue;
      const XkbEvent& xkb = reinterpret_cast<const XkbEvent&>(event);
      if (xkb.any.xkb_type != XkbBellNotify) continue;
      ++count;
      if (percent) *percent = xkb.bell.percent;
    }
    return count;
  }

private:
  Display* watched_;
  Display* display_ = nullptr;
  int eventBase_ = 0;
};

// The pixels of a widget's window, row by row.
inline std::vector<unsigned long> capture(Widget w) {
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(XtDisplay(w), XtWindow(w), 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y));
  XDestroyImage(image);
  return pixels;
}

inline unsigned long pixelAt(Widget w, int x, int y) {
  XImage* image = XGetImage(XtDisplay(w), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

}  // namespace listtest

// Skips the test when the input driver is missing.
#define ZTCL_REQUIRE_XDOTOOL() \
  if (!listtest::haveXdotool()) GTEST_SKIP() << "xdotool is not installed"
