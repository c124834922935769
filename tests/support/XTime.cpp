// Prints the X server's clock and the display's double-click time, in ms, as
// "<server time> <double-click time>", for script tests whose input must not
// count as a double click: the time of a click is at most the server time
// read after it, and a click comes after the double-click time once the
// server's clock has moved that far on. Status 0 once printed, 1 otherwise.
#include <X11/Intrinsic.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main(int argc, char** argv) {
  XtToolkitInitialize();
  XtAppContext app = XtCreateApplicationContext();
  Display* display = XtOpenDisplay(app, nullptr, "xtime", "XTime", nullptr, 0, &argc, argv);
  if (!display) {
    fprintf(stderr, "xtime: cannot open the display\n");
    return 1;
  }
  // The server stamps the property change it makes with its own clock.
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>("xtime"), 5);
  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != PropertyNotify);
  printf("%lu %d\n", static_cast<unsigned long>(event.xproperty.time), XtGetMultiClickTime(display));
  XtCloseDisplay(display);
  return 0;
}
