// Prints the X server's input focus as "<focus> <revert>": the focus None,
// PointerRoot or window, and how it reverts (None, PointerRoot, Parent).
// "xfocus reset" first gives the focus back to the pointer's root, reverting
// to None, as a server holds it before any client sets it. Status 0 once
// printed, 1 otherwise.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "xfocus: cannot open the display\n");
    return 1;
  }
  if (argc == 2 && strcmp(argv[1], "reset") == 0) XSetInputFocus(display, PointerRoot, RevertToNone, CurrentTime);
  Window focus = None;
  int revert = RevertToNone;
  XGetInputFocus(display, &focus, &revert);
  const char* focusName = focus == None ? "None" : focus == PointerRoot ? "PointerRoot" : "window";
  const char* revertName = revert == RevertToParent ? "Parent" : revert == RevertToPointerRoot ? "PointerRoot" : "None";
  printf("%s %s\n", focusName, revertName);
  XCloseDisplay(display);
  return 0;
}
