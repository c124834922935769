// Answers questions about the windows on the display, one line each, for
// script tests that look again and again while they wait: started once
// (open |xprobe r+), so that a look costs no new process. Each request is a
// line "<question> <pattern>", the pattern an extended regular expression
// matched against window names without regard to case, as `xdotool search
// --name` does:
//   shown <pattern>  "1" when a viewable window's name matches, else "0";
//   tree <pattern>   each viewable window whose name matches, in the order of
//                    their ids, with every window below it: id, name,
//                    geometry, border and map state, as one line;
//   unnamed          the top-level windows with neither name nor class
//                    (menu panes, a combo box's popup), bottom of the stack
//                    first, as a Tcl list of {id x y width height viewable}.
// A window gone while it is looked at ends its part of the answer. Ends at
// the end of its input; status 1 when the display does not open.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <regex.h>

namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// WM_NAME in any of its encodings (Motif gives a tear-off's as compound text).
std::string nameOf(Display* display, Window window) {
  XTextProperty property = {};
  std::string text;
  if (!XGetWMName(display, window, &property) || !property.value) return text;
  char** list = nullptr;
  int count = 0;
  if (XmbTextPropertyToTextList(display, &property, &list, &count) >= Success && list) {
    for (int i = 0; i < count; ++i) text += list[i];
    XFreeStringList(list);
  } else {
    text.assign(reinterpret_cast<const char*>(property.value), property.nitems);
  }
  XFree(property.value);
  return text;
}

std::vector<Window> childrenOf(Display* display, Window window) {
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> list;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) list.assign(children, children + count);
  if (children) XFree(children);
  return list;
}

// The viewable windows whose names match, anywhere below the root.
void findMatching(Display* display, Window window, const regex_t& pattern, std::vector<Window>* found) {
  for (Window child : childrenOf(display, window)) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, child, &a)) continue;
    if (a.map_state == IsViewable && regexec(&pattern, nameOf(display, child).c_str(), 0, nullptr, 0) == 0)
      found->push_back(child);
    findMatching(display, child, pattern, found);
  }
}

void describe(Display* display, Window window, std::string* out) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a)) {
    *out += " gone";
    return;
  }
  char line[160];
  snprintf(line, sizeof line, " [0x%lx %dx%d+%d+%d %d %d ", window, a.width, a.height, a.x, a.y, a.border_width,
           a.map_state);
  *out += line;
  std::string name = nameOf(display, window);
  std::replace(name.begin(), name.end(), '\n', ' ');
  *out += name;
  for (Window child : childrenOf(display, window)) describe(display, child, out);
  *out += "]";
}

std::string unnamedTopLevels(Display* display) {
  std::string out;
  for (Window window : childrenOf(display, DefaultRootWindow(display))) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || !nameOf(display, window).empty()) continue;
    XClassHint hint = {nullptr, nullptr};
    const bool hasClass = XGetClassHint(display, window, &hint);
    const bool named = hasClass && ((hint.res_name && *hint.res_name) || (hint.res_class && *hint.res_class));
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (named) continue;
    char item[120];
    snprintf(item, sizeof item, "%s{0x%lx %d %d %d %d %d}", out.empty() ? "" : " ", window, a.x, a.y, a.width,
             a.height, a.map_state == IsViewable ? 1 : 0);
    out += item;
  }
  return out;
}

}  // namespace

int main() {
  setlocale(LC_ALL, "");
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "xprobe: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignoreErrors);
  std::string request;
  while (std::getline(std::cin, request)) {
    const size_t space = request.find(' ');
    const std::string question = request.substr(0, space);
    const std::string text = space == std::string::npos ? "" : request.substr(space + 1);
    if (question == "unnamed") {
      std::cout << unnamedTopLevels(display) << std::endl;
      continue;
    }
    regex_t pattern;
    if (regcomp(&pattern, text.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
      std::cout << "error: bad pattern" << std::endl;
      continue;
    }
    std::vector<Window> found;
    findMatching(display, DefaultRootWindow(display), pattern, &found);
    regfree(&pattern);
    if (question == "shown") {
      std::cout << (found.empty() ? "0" : "1") << std::endl;
    } else if (question == "tree") {
      std::sort(found.begin(), found.end());
      std::string out;
      for (Window window : found) describe(display, window, &out);
      std::cout << out << std::endl;
    } else {
      std::cout << "error: no question " << question << std::endl;
    }
  }
  XCloseDisplay(display);
  return 0;
}
