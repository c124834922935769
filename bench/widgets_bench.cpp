// Prints the cost of the Widget create commands as a form fills up: each
// unnamed create names its child after the number of children and compares
// that name with every child, so a create in a form of n children walks n
// wrappers. 200 and 2,000 unnamed push buttons are created in one form each
// and timed per create, beside the same number of bare XmCreatePushButton
// calls (what Motif costs alone); then `haschild` on the larger tree, for the
// last child and for a name that is not there (a search of every widget).
// Then the lists: a KwList filled with 10,000 and 100,000 items, by
// appendItems and one by one through KwXmList::appendItem, beside a plain
// XmList filled by XmListAddItemUnselected, each followed by showing and
// selecting the last item; best and median of interleaved rounds, and the
// ratio to the plain list.
// Then the error dialog's text with details over 1,000 and 10,000 older
// messages (the time per message should stay flat), and 200 cycles of a
// scripted dialog with three buttons: create, show, hide, destroy.
// Runs on a private Xvfb.
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/KtMessageStack.h"
#include "bench/BenchDisplay.h"
#include "shell/TclHandler.h"
#include "shell/XtAppHolder.h"
#include "tests/support/TestWidgetRoot.h"
#include "widgets/KwExceptionDialog.h"
#include "widgets/KwList.h"
#include "widgets/KwXmList.h"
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

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Each fill runs in a new list managed in the form, and the list goes afterwards.
double plainFill(Widget form, const std::vector<std::string>& texts) {
  Widget list = XmCreateScrolledList(form, const_cast<char*>("plain"), nullptr, 0);
  XtManageChild(list);
  auto t0 = Clock::now();
  for (const std::string& text : texts) {
    XmString item = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
    XmListAddItemUnselected(list, item, 0);
    XmStringFree(item);
  }
  int n = int(texts.size());
  XmListSetBottomPos(list, n);
  XmListSelectPos(list, n, False);
  double s = since(t0);
  XtDestroyWidget(XtParent(list));
  return s;
}

double kwListFill(Widget form, const std::vector<std::string>& texts, bool oneByOne) {
  KwList list;
  list.create(form, "kwlist");
  list.manage();
  auto t0 = Clock::now();
  if (oneByOne) {
    for (size_t i = 0; i < texts.size(); ++i) list.xmList()->appendItem(texts[i].c_str(), reinterpret_cast<void*>(i));
  } else {
    KtArray<KtStr> array;
    KtArray<void*> data;
    for (size_t i = 0; i < texts.size(); ++i) {
      array.append(texts[i].c_str());
      data.append(reinterpret_cast<void*>(i));
    }
    list.appendItems(array, data);
  }
  int n = int(texts.size());
  list.showPosition(n);
  KtArray<int> last;
  last.append(n);
  list.selectPositions(last, false);
  return since(t0);
}

void benchLists(Widget shell) {
  Widget form = XmCreateForm(shell, const_cast<char*>("lists"), nullptr, 0);
  XtManageChild(form);
  for (int n : {10000, 100000}) {
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) texts.push_back("take_" + std::to_string(i) + ".mot");
    struct Form {
      const char* label;
      std::function<double()> run;
      std::vector<double> times;
    } forms[] = {{"XmList, XmListAddItemUnselected", [&] { return plainFill(form, texts); }, {}},
                 {"KwList, appendItems", [&] { return kwListFill(form, texts, false); }, {}},
                 {"KwList, KwXmList::appendItem", [&] { return kwListFill(form, texts, true); }, {}}};
    const int rounds = n > 10000 ? 3 : 5;
    for (int r = 0; r < rounds; ++r)
      for (Form& f : forms) f.times.push_back(f.run());
    double plainMedian = 0;
    for (Form& f : forms) {
      std::sort(f.times.begin(), f.times.end());
      double median = f.times[f.times.size() / 2];
      if (plainMedian == 0) plainMedian = median;
      std::printf("%6d items  %-34s best %8.4f s  median %8.4f s  %5.2f x the plain list\n", n, f.label,
                  f.times[0], median, median / plainMedian);
    }
  }
  XtDestroyWidget(form);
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
  if (!useBenchDisplay(server)) return 1;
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
  benchLists(holder.shell());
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
