// Asks a window to close the way a window manager does: a WM_DELETE_WINDOW
// client message to the top-level window whose title is the argument, once it
// is shown, within 30 seconds times the time scale (TimeScale.h). "wm_close <title>"; status 0 once sent, 1 otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tests/support/TimeScale.h"

namespace {

// A viewable window of that title at or below window; 0 when none.
Window findTitled(Display* display, Window window, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    bool same = strcmp(name, title) == 0;
    XFree(name);
    XWindowAttributes attributes;
    if (same && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
      return window;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = findTitled(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: wm_close <title>\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  Window window = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::scaledMs(30000));
  while (!(window = findTitled(display, DefaultRootWindow(display), argv[1])) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!window) return 1;
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
