// Prints what adding tabs to a tab box costs as the box fills: n tabs added
// one by one through the script command `addtab` to a created and managed box,
// in a form not yet shown (a script filling its window before the main loop)
// for n = 2,000, 10,000 and 40,000, and in a shown one, where the time
// includes the work and X events that follow, for n = 1,000, 2,000 and 4,000
// (or the sizes given as arguments, for both). Beside each, the same widgets
// made bare with Motif calls for n tabs and managed together: what Motif costs
// alone at the least. Then what destroying the n pages of a shown box one by
// one (`destroy` on each page's path, first to last) costs, which takes their
// tabs out of the row, for n = 100, 200 and 400, beside the bare widgets
// destroyed one by one, each next label form attached to the form's edge first. Best and median of three
// interleaved rounds, each on new widgets, the time per tab, and the slope of
// log time against log n from the previous size (1 is linear growth). Runs on
// a private Xvfb.
//
//   tabbox_bench [n ...]
#include <X11/StringDefs.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchDisplay.h"
#include "shell/TclHandler.h"
#include "shell/XtAppHolder.h"
#include "tests/support/TestWidgetRoot.h"
#include "widgets/TclwWidgetObject.h"

namespace {

using Clock = std::chrono::steady_clock;

// Handles the pending X events, then the work procedures, which Xt runs
// while it waits: here for a short time-out.
void settle(XtAppContext app, Display* display) {
  for (int i = 0; i < 3; ++i) {
    XSync(display, False);
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
    XtAppAddTimeOut(app, 1, [](XtPointer, XtIntervalId*) {}, nullptr);
    XtAppProcessEvent(app, XtIMAll);
  }
}

void run(TclInterp& interp, const std::string& script) {
  if (interp.eval(script.c_str()) != 0) std::printf("failed: %s: %s\n", script.c_str(), interp.resultChars());
}

// One round: a new form holding a new box, filled with n tabs; timed is the
// filling, or with destroyPages the destruction of every page after it.
double boxRound(TclInterp& interp, XtAppContext app, Display* display, int n, bool shown, int number,
                bool destroyPages = false) {
  std::string form = ".widget.f" + std::to_string(number);
  run(interp, ".widget.createform f" + std::to_string(number) + (shown ? " -managed" : ""));
  run(interp, form + ".createtabbox tb -left {} -right {} -top {} -bottom {}");
  run(interp, form + ".tb.manage");
  settle(app, display);
  std::string loop = "for {set i 0} {$i < " + std::to_string(n) + "} {incr i} {" + form + ".tb.";
  auto t0 = Clock::now();
  run(interp, loop + "addtab take$i}");
  settle(app, display);
  if (destroyPages) {
    t0 = Clock::now();
    run(interp, loop + "take$i.destroy}");
    settle(app, display);
  }
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  run(interp, form + ".destroy");
  settle(app, display);
  return s;
}

// The widgets of n tabs made bare: for each a label form chained in a row
// form, holding an inner form and a label, and a work-area form in a form
// below the row, all managed together at the end.
double bareRound(Widget shell, XtAppContext app, Display* display, int n, bool shown, bool destroyEach = false) {
  Widget form = XmCreateForm(shell, const_cast<char*>("bare"), nullptr, 0);
  if (shown) XtManageChild(form);
  Widget row = XtVaCreateManagedWidget("tabParent", xmFormWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                       XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                                       static_cast<void*>(nullptr));
  Widget stack = XtVaCreateManagedWidget("workAreaParent", xmFormWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                         XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, row,
                                         static_cast<void*>(nullptr));
  settle(app, display);
  auto t0 = Clock::now();
  std::vector<Widget> labelForms, workAreas;
  Widget previous = nullptr;
  char name[32];
  for (int i = 0; i < n; ++i) {
    Widget labelForm =
        previous ? XtVaCreateWidget("labelForm", xmFormWidgetClass, row, XmNleftAttachment, XmATTACH_WIDGET,
                                    XmNleftWidget, previous, XmNleftOffset, 1, XmNtopAttachment, XmATTACH_FORM,
                                    XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 2, XmNwidth, 60,
                                    static_cast<void*>(nullptr))
                 : XtVaCreateWidget("labelForm", xmFormWidgetClass, row, XmNleftAttachment, XmATTACH_FORM,
                                    XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                    XmNbottomOffset, 2, XmNwidth, 60, static_cast<void*>(nullptr));
    Widget inner = XtVaCreateWidget("label", xmFormWidgetClass, labelForm, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                    XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment,
                                    XmATTACH_FORM, XmNrightOffset, 5, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset,
                                    3, XmNbottomAttachment, XmATTACH_FORM, static_cast<void*>(nullptr));
    std::snprintf(name, sizeof name, "take%d", i);
    XmString text = XmStringCreateLocalized(name);
    XtVaCreateManagedWidget("label", xmLabelWidgetClass, inner, XmNlabelString, text, XmNhighlightThickness, 1,
                            XmNtraversalOn, True, XmNmarginHeight, 0, XmNmarginWidth, 2, XmNleftAttachment,
                            XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM,
                            XmNbottomAttachment, XmATTACH_FORM, static_cast<void*>(nullptr));
    XmStringFree(text);
    XtManageChild(inner);
    labelForms.push_back(labelForm);
    workAreas.push_back(XtVaCreateWidget("workArea", xmFormWidgetClass, stack, XmNmappedWhenManaged, False,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                         static_cast<void*>(nullptr)));
    previous = labelForm;
  }
  XtManageChildren(labelForms.data(), Cardinal(labelForms.size()));
  XtManageChildren(workAreas.data(), Cardinal(workAreas.size()));
  settle(app, display);
  if (destroyEach) {
    t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      if (i + 1 < n)
        XtVaSetValues(labelForms[i + 1], XmNleftAttachment, XmATTACH_FORM, XmNleftWidget, nullptr,
                      static_cast<void*>(nullptr));
      XtUnmanageChild(labelForms[i]);
      XtDestroyWidget(labelForms[i]);
      XtDestroyWidget(workAreas[i]);
    }
    settle(app, display);
  }
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  XtDestroyWidget(form);
  settle(app, display);
  return s;
}

struct Line {
  std::vector<double> times;
  double previous = 0;
  int previousN = 0;
};

// Prints best and median, the slope of the best from the previous size and,
// beside a line printed for the same size just before, the ratio of the bests.
void print(const char* label, int n, Line& line, const Line* beside) {
  std::vector<double> times = line.times;
  std::sort(times.begin(), times.end());
  double best = times.front(), median = times[times.size() / 2];
  std::printf("%-26s n=%6d  best %8.3f s  median %8.3f s  %7.1f us/tab", label, n, best, median, best * 1e6 / n);
  if (line.previousN) std::printf("  slope %.2f", std::log(best / line.previous) / std::log(double(n) / line.previousN));
  if (beside) std::printf("  (%.2fx bare)", best / beside->previous);
  std::printf("\n");
  std::fflush(stdout);
  line.previous = best;
  line.previousN = n;
  line.times.clear();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> given;
  for (int i = 1; i < argc; ++i) given.push_back(std::atoi(argv[i]));
  XvfbServer server;
  if (!useBenchDisplay(server)) return 1;
  char program[] = "tabbox_bench";
  char* args[] = {program, nullptr};
  XtAppHolder holder(1, args, "TabBoxBench");
  if (!holder.initialize()) return 1;
  TclInterp interp;
  TclHandler handler(&interp);
  TestWidgetRoot root(holder.shell());
  handler.setRoot(&root);
  TclwWidgetObject::registerCommands(&handler);
  XtVaSetValues(holder.shell(), XtNwidth, 600, XtNheight, 200, static_cast<void*>(nullptr));
  XtRealizeWidget(holder.shell());
  Display* display = XtDisplay(holder.shell());
  XtAppContext app = holder.appContext();
  int number = 0;
  for (bool shown : {false, true}) {
    std::vector<int> sizes = given;
    if (sizes.empty()) sizes = shown ? std::vector<int>{1000, 2000, 4000} : std::vector<int>{2000, 10000, 40000};
    Line box, bare;
    for (int n : sizes) {
      for (int r = 0; r < 3; ++r) {
        bare.times.push_back(bareRound(holder.shell(), app, display, n, shown));
        box.times.push_back(boxRound(interp, app, display, n, shown, ++number));
      }
      print(shown ? "bare widgets, shown" : "bare widgets, not shown", n, bare, nullptr);
      print(shown ? "addtab, shown" : "addtab, not shown", n, box, &bare);
    }
  }
  // Motif lays out every form of the row again for each one that goes.
  Line box, bare;
  for (int n : {100, 200, 400}) {
    for (int r = 0; r < 3; ++r) {
      bare.times.push_back(bareRound(holder.shell(), app, display, n, true, true));
      box.times.push_back(boxRound(interp, app, display, n, true, ++number, true));
    }
    print("bare widgets destroyed", n, bare, nullptr);
    print("pages destroyed", n, box, &bare);
  }
  return 0;
}
