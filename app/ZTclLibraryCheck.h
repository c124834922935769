#pragma once
// ZTclLibraryCheck tells, at start-up, whether the libraries loaded are the
// ones whose internals the program mends (doc/library-mends.md lists each
// mend): every function the program defines in place of a library's has the
// library's own definition to hand on to (KtFindNextFunctions), and the Tcl
// and Motif loaded are the releases whose headers it was built with, whose
// private records it reads and writes.
// - Another Tcl patch level turns off the mends that read or write Tcl's
//   private records or rely on its private behaviour (namespace deletion,
//   the adjusted pattern commands, the look at a compiled pattern's flags,
//   the early release of the timers at the end): they then hand on to
//   Tcl's own, and stderr says so once. The program otherwise runs.
// - Another Motif release refuses the start, naming both: the mends of
//   Motif's menus, forms, lists and dialogs clear its links to widgets that
//   go, and neither writing them at the wrong places nor leaving them is safe.
// It also learns Tcl's timer release (LearnThreadTimerRelease), which must
// come before anything else uses Tcl's timer module in the main thread.
// It holds no state but whether the Tcl mends are on, and never changes a
// library.

#include <string>

class ZTclLibraryCheck {
public:
  // Releases as "8.6.13" or "2.3.8"; a release that cannot be read is empty.
  struct Releases {
    std::string tcl;
    std::string motif;
  };
  enum class Outcome { kRun, kRunWithoutTclMends, kRefuse };
  struct Verdict {
    Outcome outcome;
    std::string message;  // empty for kRun; else the lines for stderr
  };

  // The releases of the headers the program was built with.
  static Releases built();
  // The releases of the libraries loaded in this process.
  static Releases loaded();
  // What the program does with `loaded` when built with `built`.
  static Verdict compare(const Releases& built, const Releases& loaded);

  // Runs the whole check once, before the first interpreter is made: writes
  // its message on stderr and turns the Tcl mends off as the verdict says,
  // then sets Tcl up and learns the timer release. False when the program
  // must not start.
  // Requires: the main thread has not used Tcl's timer module yet.
  static bool atStartUp();

  // True unless the start-up check turned off the mends that read or write
  // Tcl's private records. Safe from any thread.
  static bool tclRecordMendsOn();
};
