// Prints the cost of the Widget create commands as a form fills up: each
// unnamed create names its child after the number of children and compares
// that name with every child, so a create in a form of n children walks n
// wrappers. 200 and 2,000 unnamed push buttons are created in one form each
// and timed per create, beside the same number of bare XmCreatePushButton
// calls (what Motif costs alone); then `haschild` on the larger tree, for the
// last child and for a name that is not there (a search of every widget).
// Then the error dialog's text with details over 1,000 and 10,000 older
// messages (the time per message should stay flat), and 200 cycles of a
// scripted dialog with three buttons: create, show, hide, destroy.
// Runs on a private Xvfb.
#include <Xm/Form.h>
#include <Xm/PushB.h>

#include <chrono>
#include <cstdio>

#include "base/KtMessageStack.h"
#include "shell/TclHandler.h"
#include "shell/XtAppHolder.h"
#include "tests/support/TestWidgetRoot.h"
#include "tests/support/XvfbServer.h"
#include "widgets/KwExceptionDialog.h"
#include "widgets/TclwWidgetObject.h"

namespace {

double seconds(TclInterp& interp, const char* script) {
  auto t0 = std::chrono::steady_clock::now();
  if (interp.eval(script) != 0) std::printf("failed: %s: %s\n", script, interp.resultChars());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double bareCreates(Widget shell, int n) {
  Widget form = XmCreateForm(shell, const_cast<char*>("bare"), nullptr, 0);
  char name[32];
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "child%d", i + 1);
    XmCreatePushButton(form, name, nullptr, 0);
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  XtDestroyWidget(form);
  return s;
}

// The error dialog's text with details for an error above n older messages.
void formatMessages(int n) {
  KtMessageStack stack;
  for (int i = 0; i < n; ++i) stack.pushError("Marker %d of the take has no position in frame %d", i, i * 3);
  stack.pushErrorStr("Could not reconstruct the take.");
  auto t0 = std::chrono::steady_clock::now();
  KtStr text = KwFormatMessages(stack.top(), true);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("KwFormatMessages with details, %5d older messages %8.4f s %8.2f us/message (%d characters)\n", n, s,
              s * 1e6 / n, text.length());
}

}  // namespace

int main() {
  XvfbServer server;
  if (server.display().empty()) {
    std::printf("Xvfb could not be started\n");
    return 1;
  }
  setenv("DISPLAY", server.display().c_str(), 1);
  char program[] = "widgets_bench";
  char* argv[] = {program, nullptr};
  XtAppHolder holder(1, argv, "WidgetsBench");
  if (!holder.initialize()) return 1;
  TclInterp interp;
  TclHandler handler(&interp);
  TestWidgetRoot root(holder.shell());
  handler.setRoot(&root);
  TclwWidgetObject::registerCommands(&handler);
  interp.eval("proc fill {form n} {for {set i 0} {$i < $n} {incr i} {$form.createpushbutton}}");

  int widgets = 0;  // forms and buttons under the shell
  for (int n : {200, 2000}) {
    widgets += n + 1;
    char script[96];
    std::snprintf(script, sizeof script, ".widget.createform f%d", n);
    interp.eval(script);
    std::snprintf(script, sizeof script, "fill .widget.f%d %d", n, n);
    double s = seconds(interp, script);
    double bare = bareCreates(holder.shell(), n);
    std::printf("%5d unnamed creates in one form %8.4f s %8.1f us/create   bare XmCreatePushButton %8.1f us/create\n",
                n, s, s * 1e6 / n, bare * 1e6 / n);
  }
  const long calls = 1000;
  struct Lookup {
    const char* label;
    const char* script;
  } lookups[] = {{"haschild child2000", "for {set i 0} {$i < 1000} {incr i} {.widget.haschild child2000}"},
                 {"haschild nosuchname", "for {set i 0} {$i < 1000} {incr i} {.widget.haschild nosuchname}"}};
  for (const Lookup& l : lookups) {
    double s = seconds(interp, l.script);
    std::printf("%-22s on %d widgets %8.4f s for %ld calls %8.1f us/call\n", l.label, widgets, s, calls,
                s * 1e6 / double(calls));
  }
  for (int n : {1000, 10000}) formatMessages(n);
  const int cycles = 200;
  double dialogs = seconds(interp,
                           "for {set i 0} {$i < 200} {incr i} {"
                           " .widget.createkwdialog cycle -buttonType okApplyCancel; .widget.cycle.manage;"
                           " .widget.processevents; .widget.cycle.unmanage; .widget.cycle.destroy}");
  std::printf("KwDialog with three buttons: %d create/show/hide/destroy cycles %8.4f s %8.1f ms/cycle\n", cycles,
              dialogs, dialogs * 1e3 / cycles);
  return 0;
}
