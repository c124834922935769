// Prints what widgets keep once destroyed, round after round, as a capture
// station that rebuilds its dialogs all day makes them. Each round runs
// through the script commands of the program on a private Xvfb: it makes the
// widget (in the shown form .widget.f unless said otherwise), fills it,
// handles the events it caused (.widget.processevents), destroys it by its own
// path (or the form or menu bar that holds it, or from its own callback) and
// handles the events again. One kind for every create command and composite:
//   the 16 plain and text commands   createdialog with a label, createform and
//                    createframe with a label, text field and texts with a
//                    text, separator, labels, buttons and a scale with
//                    scripts, a pulldown menu with 5 items, an option menu on
//                    such a pane, a menu bar with a cascade and its pane, a
//                    cascade button in a menu bar that stays
//   list, kwlist, hlist, combo box   filled with 100 items, with scripts
//   hlist, form      the same in a form of its own, destroyed with the form
//   tab box          3 pages with a label on each, a -tabSelected script
//   kwdialog         okCancel with scripts and a label in its work area, shown
//   working dialog   with a title and a message, shown
//   file dialog      on a directory of 50 files, shown
//   toggle, callback a toggle whose -valueChanged script destroys it, set off by setstate
//   button, unnamed  a push button under an automatic name, a new one each round
//   hlist, emptied   the control: one live HList, filled with the same items
//                    and emptied again (removeallitems) each round
//   ..., Xft         kinds whose fonts are Xft fonts, set as a user sets them: a
//                    render table in the resource file XENVIRONMENT names
//                    (kXftResources): a label, a label gadget, a text (shown,
//                    and never shown), a form of a text, a scrolled text, a
//                    text field and a label, a list, a file dialog
//   ..., no text     a label, push button, toggle button and cascade button
//                    (in a menu bar that stays) given no -labelString: their
//                    text is their name, or what a resource file gives
// With "--resources <file>" every kind runs with that X resource file (as
// XENVIRONMENT names it; the Xft kinds read it after their render table), as
// a program whose labels are translated by resources runs;
// bench/widget_texts.resources gives every text and table of texts that
// Motif's widgets take.
// Each kind runs in a fresh process (this program started again with
// "--one <kind> <directory> <rounds>"): 200 rounds to warm up, then the
// rounds measured (10,000 unless --rounds says otherwise).
// Figures, what the process gained over the measured rounds, a round: heap in
// use (mallinfo2: malloc's arena and mapped blocks in use), heap held from the
// system, resident size, Xrm quarks made (Xt interns every widget name and
// resource name for the run), Tcl commands; and the time a round takes. The
// children run without malloc's per-thread cache (GLIBC_TUNABLES
// glibc.malloc.tcache_count=0): mallinfo2 counts the freed chunks that cache
// holds, up to some 200 KB of them, as in use, and how full it is after the
// last round varies with the sizes a kind frees: with it, the tab box showed
// 18 to 51 bytes a round over 3,000 to 500 rounds that nothing kept.
//
//   widget_memory_bench [--rounds N] [--resources file] [kind ...]   kinds: see kKinds (button, fsdialog, ...)
#include <fcntl.h>
#include <unistd.h>

#include <X11/Intrinsic.h>
#include <X11/Xresource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/BenchDisplay.h"
#include "bench/BenchProcess.h"
#include "bench/BenchShell.h"

namespace {

struct Kind {
  const char* name;
  const char* label;
  const char* setup;  // once, after the shown form .widget.f
  const char* round;  // ends with the widget destroyed
  bool xft = false;   // every font an Xft font (kXftResources)
};

// A render table of one Xft font for every widget, as a user's resource file gives it.
const char kXftResources[] =
    "*renderTable: xft\n"
    "*renderTable.xft.fontType: FONT_IS_XFT\n"
    "*renderTable.xft.fontName: DejaVu Sans\n"
    "*renderTable.xft.fontSize: 11\n";

// fill <path> adds the items to a list; $::dir is the directory of files; shown
// <path> manages the widget and handles the events.
const Kind kKinds[] = {
    {"dialog", "dialog", "",
     ".widget.f.createdialog w -dialogTitle Take; .widget.f.w.createlabel l -managed -labelString Take; "
     "shown .widget.f.w; .widget.f.w.destroy"},
    {"form", "form", "",
     ".widget.f.createform w -left {} -top {}; .widget.f.w.createlabel l -managed -labelString Take; "
     "shown .widget.f.w; .widget.f.w.destroy"},
    {"frame", "frame", "",
     ".widget.f.createframe w; .widget.f.w.createlabel l -managed -labelString Take -childType title; "
     "shown .widget.f.w; .widget.f.w.destroy"},
    {"textfield", "text field", "",
     ".widget.f.createtextfield w -columns 20; .widget.f.w.setstring {take 12}; shown .widget.f.w; "
     ".widget.f.w.destroy"},
    {"text", "text", "",
     ".widget.f.createtext w -rows 4 -editMode multi_line; .widget.f.w.setstring \"take 1\\ntake 2\"; "
     "shown .widget.f.w; .widget.f.w.destroy"},
    {"scrolledtext", "scrolled text", "",
     ".widget.f.createscrolledtext w -rows 4; .widget.f.w.setstring \"take 1\\ntake 2\"; shown .widget.f.w; "
     ".widget.f.w.destroy"},
    {"separator", "separator", "", ".widget.f.createseparator w; shown .widget.f.w; .widget.f.w.destroy"},
    {"label", "label", "",
     ".widget.f.createlabel w -labelString \"Take\\n12\" -alignment center; shown .widget.f.w; .widget.f.w.destroy"},
    {"labelgadget", "label gadget", "",
     ".widget.f.createlabelgadget w -labelString Take; shown .widget.f.w; .widget.f.w.destroy"},
    {"button", "push button", "",
     ".widget.f.createpushbutton w -labelString Push -activate {incr hits}; shown .widget.f.w; "
     ".widget.f.w.destroy"},
    {"toggle", "toggle button", "",
     ".widget.f.createtogglebutton w -labelString On -valueChanged {incr hits}; shown .widget.f.w; "
     ".widget.f.w.setstate 1 1; .widget.f.w.destroy"},
    {"scale", "scale", "",
     ".widget.f.createscale w -minimum 0 -maximum 100 -orientation horizontal -valueChanged {incr hits} "
     "-drag {incr hits}; shown .widget.f.w; .widget.f.w.destroy"},
    {"pulldown", "pulldown, 5 items", "",
     ".widget.f.createpulldownmenu w; items .widget.f.w; .widget.processevents; .widget.f.w.destroy"},
    {"optionmenu", "option menu, 5 items", "",
     ".widget.f.createpulldownmenu p; items .widget.f.p; .widget.f.createoptionmenu w -subMenuId .widget.f.p "
     "-menuHistory .widget.f.p.i2 -labelString Take; shown .widget.f.w; .widget.f.w.destroy; .widget.f.p.destroy"},
    {"menubar", "menu bar, cascade", "",
     ".widget.f.createmenubar w -left {} -right {} -top {}; .widget.f.w.createpulldownmenu p; "
     "items .widget.f.w.p; .widget.f.w.createcascadebutton c -managed -subMenuId .widget.f.w.p -labelString File; "
     "shown .widget.f.w; .widget.f.w.destroy"},
    {"cascade", "cascade button", ".widget.f.createmenubar bar -managed -left {} -right {} -top {}",
     ".widget.f.bar.createcascadebutton w -labelString Edit; shown .widget.f.bar.w; .widget.f.bar.w.destroy"},
    {"list", "list", "",
     ".widget.f.createlist w -select {incr hits}; fill .widget.f.w; shown .widget.f.w; .widget.f.w.destroy"},
    {"kwlist", "kwlist", "",
     ".widget.f.createkwlist w -visibleItemCount 5 -title Takes -select {incr hits} -buttons {{Open {incr hits}}}; "
     "fill .widget.f.w; .widget.f.w.selectitemposition 3; shown .widget.f.w; .widget.f.w.destroy"},
    {"hlist", "hlist", "",
     ".widget.f.createkwhlist w -select {incr hits}; fill .widget.f.w; shown .widget.f.w; .widget.f.w.destroy"},
    {"hlist_form", "hlist, form", "",
     ".widget.f.createform g -managed; .widget.f.g.createkwhlist w; fill .widget.f.g.w; shown .widget.f.g.w; "
     ".widget.f.g.destroy"},
    {"combo", "combo box", "",
     ".widget.f.createkwcombobox w -labelString Take -valueChanged {incr hits}; fill .widget.f.w; "
     ".widget.f.w.selectitemposition 2; shown .widget.f.w; .widget.f.w.destroy"},
    {"tabbox", "tab box, 3 pages", "",
     ".widget.f.createtabbox w -tabSelected {incr hits}; foreach t {a b c} {.widget.f.w.addtab $t; "
     ".widget.f.w.$t.createlabel l -managed -labelString \"take $t\"}; shown .widget.f.w; .widget.f.w.destroy"},
    {"kwdialog", "kwdialog, label", "",
     ".widget.f.createkwdialog w -buttonType okCancel -okCallback {incr hits} -cancelCallback {incr hits}; "
     ".widget.f.w.createlabel l -managed -labelString Take; shown .widget.f.w; .widget.f.w.destroy"},
    {"working", "working dialog", "",
     ".widget.f.createkwworkingdialog w -title Working -message {Reading take 12}; shown .widget.f.w; "
     ".widget.f.w.destroy"},
    {"fsdialog", "file dialog", "",
     ".widget.f.createfileselectiondialog w; .widget.f.w.setdirectory $::dir/; shown .widget.f.w; "
     ".widget.f.w.destroy"},
    {"toggle_callback", "toggle, callback", "",
     ".widget.f.createtogglebutton w -managed -valueChanged {.widget.f.w.destroy}; .widget.processevents; "
     ".widget.f.w.setstate 1 1"},
    {"button_unnamed", "button, unnamed", "",
     "set b [.widget.f.createpushbutton -managed]; .widget.processevents; $b.destroy"},
    {"hlist_emptied", "hlist, emptied", ".widget.f.createkwhlist w; .widget.f.w.manage",
     "fill .widget.f.w; .widget.processevents; .widget.f.w.removeallitems"},
    {"label_xft", "label, Xft", "",
     ".widget.f.createlabel w -labelString \"Take\\n12\" -alignment center; shown .widget.f.w; .widget.f.w.destroy",
     true},
    {"labelgadget_xft", "label gadget, Xft", "",
     ".widget.f.createlabelgadget w -labelString Take; shown .widget.f.w; .widget.f.w.destroy", true},
    {"text_xft", "text, Xft", "",
     ".widget.f.createtext w -rows 4 -editMode multi_line; .widget.f.w.setstring \"take 1\\ntake 2\"; "
     "shown .widget.f.w; .widget.f.w.destroy",
     true},
    {"text_unshown_xft", "text, unshown, Xft", "",
     ".widget.f.createtext w -rows 4 -editMode multi_line; .widget.f.w.setstring \"take 1\\ntake 2\"; "
     ".widget.f.w.destroy",
     true},
    {"form_xft", "form of 4 texts, Xft", "",
     ".widget.f.createform g; .widget.f.g.createtext t -managed -rows 2 -top {}; .widget.f.g.t.setstring take; "
     ".widget.f.g.createtextfield x -managed -columns 10 -top .widget.f.g.t; .widget.f.g.x.setstring take; "
     ".widget.f.g.createlabel l -managed -labelString Take -top .widget.f.g.x; "
     ".widget.f.g.createscrolledtext s -managed -rows 2 -top .widget.f.g.l; .widget.f.g.s.setstring take; "
     "shown .widget.f.g; .widget.f.g.destroy",
     true},
    {"list_xft", "list, Xft", "",
     ".widget.f.createlist w -select {incr hits}; fill .widget.f.w; shown .widget.f.w; .widget.f.w.destroy", true},
    {"fsdialog_xft", "file dialog, Xft", "",
     ".widget.f.createfileselectiondialog w; .widget.f.w.setdirectory $::dir/; shown .widget.f.w; "
     ".widget.f.w.destroy",
     true},
    {"label_notext", "label, no text", "", ".widget.f.createlabel w; shown .widget.f.w; .widget.f.w.destroy"},
    {"button_notext", "push button, no text", "",
     ".widget.f.createpushbutton w -activate {incr hits}; shown .widget.f.w; .widget.f.w.destroy"},
    {"toggle_notext", "toggle button, no text", "",
     ".widget.f.createtogglebutton w -valueChanged {incr hits}; shown .widget.f.w; .widget.f.w.destroy"},
    {"cascade_notext", "cascade, no text", ".widget.f.createmenubar bar -managed -left {} -right {} -top {}",
     ".widget.f.bar.createcascadebutton w; shown .widget.f.bar.w; .widget.f.bar.w.destroy"},
};

const int kItems = 100;
const int kFiles = 50;
const int kWarmUp = 200;
const int kDefaultRounds = 10000;

// The quarks of strings Xrm has made so far; each call makes one more.
long quarkCount() {
  static int probes = 0;
  std::string probe = "widget_memory_bench probe " + std::to_string(probes++);
  return long(XrmStringToQuark(probe.c_str()));
}

// The resource file of the Xft kinds, beside the directory of files.
std::string xftResourcePath(const std::string& dir) { return dir + ".xft"; }

long commandCount(TclInterp* interp) {
  if (interp->eval("llength [info commands]") != 0) return -1;
  return std::atol(interp->resultChars());
}

// Child mode: the rounds of the kind. Prints the heap in use, the heap held,
// the resident bytes, the quark and command counts after the warm-up and after
// the rounds, and the seconds the rounds took.
int runOne(const Kind& kind, const char* dir, int rounds) {
  // The working dialog tells each show on standard error.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 2);
  if (kind.xft) setenv("XENVIRONMENT", xftResourcePath(dir).c_str(), 1);
  char program[] = "widget_memory_bench";
  BenchShell shell(program);
  TclInterp* interp = shell.interp();
  std::string setup = std::string(".widget.createform f -managed -width 500 -height 400\n") + "set dir {" + dir +
                      "}\nset hits 0\nproc fill {w} {for {set i 0} {$i < " + std::to_string(kItems) +
                      "} {incr i} {$w.additem \"take $i\"}}\n"
                      "proc items {p} {for {set i 0} {$i < 5} {incr i} {$p.createpushbutton i$i -managed "
                      "-labelString \"Take $i\" -activate {incr hits}}}\n"
                      "proc shown {w} {$w.manage; .widget.processevents}\n" +
                      kind.setup;
  std::string body =
      std::string("proc rounds {n} {for {set r 0} {$r < $n} {incr r} {") + kind.round + "; .widget.processevents}}";
  bool ok = interp->eval(setup.c_str()) == 0 && interp->eval(body.c_str()) == 0;
  if (ok) {
    XtRealizeWidget(shell.holder().shell());
    ok = interp->eval(("rounds " + std::to_string(kWarmUp)).c_str()) == 0;
  }
  long commandsFirst = commandCount(interp), quarksFirst = quarkCount();
  size_t heapFirst = benchHeapInUse(), heldFirst = benchHeapHeld(), residentFirst = benchResidentBytes();
  auto start = std::chrono::steady_clock::now();
  ok = ok && interp->eval(("rounds " + std::to_string(rounds)).c_str()) == 0;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  size_t heapEnd = benchHeapInUse(), heldEnd = benchHeapHeld(), residentEnd = benchResidentBytes();
  long quarksEnd = quarkCount() - 1, commandsEnd = commandCount(interp);
  if (!ok)
    std::printf("failed: %s\n", interp->resultChars());
  else
    std::printf("%zu %zu %zu %zu %zu %zu %ld %ld %ld %ld %f\n", heapFirst, heapEnd, heldFirst, heldEnd,
                residentFirst, residentEnd, quarksFirst, quarksEnd, commandsFirst, commandsEnd, seconds);
  std::fflush(stdout);
  _exit(ok ? 0 : 1);
}

bool runChild(const std::string& self, const Kind& kind, const std::string& dir, int rounds) {
  std::string output;
  bool ran = benchRunChild({self, "--one", kind.name, dir, std::to_string(rounds)}, &output);
  const std::string line = benchFirstLine(output);
  double heapFirst, heapEnd, heldFirst, heldEnd, residentFirst, residentEnd, quarksFirst, quarksEnd, commandsFirst,
      commandsEnd, seconds;
  if (!ran || std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &heapFirst, &heapEnd,
                                 &heldFirst, &heldEnd, &residentFirst, &residentEnd, &quarksFirst, &quarksEnd,
                                 &commandsFirst, &commandsEnd, &seconds) != 11) {
    std::printf("%s: %s", kind.name, line.c_str());
    return false;
  }
  std::printf("%-22s %10.1f %10.1f %10.1f %9.2f %8.2f %8.3f\n", kind.label, (heapEnd - heapFirst) / rounds,
              (heldEnd - heldFirst) / rounds, (residentEnd - residentFirst) / rounds,
              (quarksEnd - quarksFirst) / rounds, (commandsEnd - commandsFirst) / rounds, seconds * 1e3 / rounds);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--one") == 0) {
    for (const Kind& kind : kKinds)
      if (std::strcmp(kind.name, argv[2]) == 0) return runOne(kind, argv[3], std::atoi(argv[4]));
    return 2;
  }
  int rounds = kDefaultRounds;
  std::string resources;
  int first = 1;
  for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
    if (std::strcmp(argv[first], "--rounds") == 0) {
      rounds = std::atoi(argv[first + 1]);
      if (rounds <= 0) return 2;
    } else if (std::strcmp(argv[first], "--resources") == 0) {
      std::ifstream in(argv[first + 1]);
      if (!in) {
        std::fprintf(stderr, "widget_memory_bench: cannot read %s\n", argv[first + 1]);
        return 2;
      }
      resources = std::string(std::istreambuf_iterator<char>(in), {});
      setenv("XENVIRONMENT", std::filesystem::absolute(argv[first + 1]).c_str(), 1);
    } else {
      return 2;
    }
  }
  std::string tunables = "glibc.malloc.tcache_count=0";
  if (const char* given = std::getenv("GLIBC_TUNABLES")) tunables = std::string(given) + ":" + tunables;
  setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
  XvfbServer server;
  if (!useBenchDisplay(server)) return 1;
  const std::string self = benchSelfPath();
  char pattern[] = "/tmp/widget_memory_bench.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir(pattern);
  for (int i = 0; i < kFiles; ++i) std::ofstream(dir / ("take" + std::to_string(i) + ".mot")) << "x\n";
  std::ofstream(xftResourcePath(dir.string())) << kXftResources << resources;
  std::printf("%d items a list, %d files in the dialog's directory; %d rounds after %d%s\n", kItems, kFiles, rounds,
              kWarmUp, resources.empty() ? "" : "; with the resource file given");
  std::printf("%-22s %10s %10s %10s %9s %8s %8s\n", "kind", "heap B/rd", "held B/rd", "rss B/rd", "quarks/rd",
              "cmds/rd", "ms/rd");
  bool ok = true;
  for (const Kind& kind : kKinds) {
    bool wanted = argc == first;
    for (int i = first; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], kind.name) == 0;
    if (wanted && !runChild(self, kind, dir.string(), rounds)) ok = false;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::remove(xftResourcePath(dir.string()), ignored);
  return ok ? 0 : 1;
}
