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
// - libtcl's own calls must reach the program's definitions of the Tcl
//   functions it replaces (a libtcl linked with -Bsymbolic-functions calls
//   its own): a probe has libtcl call each from inside itself. The mends
//   that rely on a call that did not arrive are off, and one line on stderr
//   names the calls and every protection lost with them. The program
//   otherwise runs.
// The probe also learns Tcl's timer release (LearnThreadTimerRelease), so it
// must come before anything else uses Tcl's timer module in the main thread.
// It takes no `after` id and makes no thread. It holds no state but which
// mends are on, and never changes a library.

#include <string>
#include <vector>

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
  // its messages on stderr and turns the mends off as the verdicts say; sets
  // Tcl up and runs the probe unless the start is refused. False when the
  // program must not start.
  // Requires: the main thread has not used Tcl's timer module yet.
  static bool atStartUp();

  // True unless the start-up check turned off the mends that read or write
  // Tcl's private records. Safe from any thread.
  static bool tclRecordMendsOn();

  // The program's definitions of Tcl functions that libtcl calls itself,
  // grouped by the mend that relies on libtcl's own calls reaching them.
  enum class Entry {
    kParseCommand,  // the depth guard of Tcl's parser (TclParseOverride)
    kParseVarName,
    kParseQuotedString,
    kGetRegExpFromObj,  // the depth guard of regular expressions (TclParseOverride)
    kRegExpCompile,
    kStringCaseMatch,  // the glob matchers (TclPatternOverride)
    kStringMatch,
    kUniCharMatch,
    kCreateInterp,     // the adjusted pattern commands of every interpreter (TclPatternOverride)
    kDeleteNamespace,  // the deletion of deep namespaces (TclNamespaceOverride)
    kFirstHashEntry,   // the resumed first-entry search (TclHashScanOverride)
    kDeleteHashEntry,
    kInitHashTable,
    kInitCustomHashTable,
    kInitObjHashTable,
    kDeleteHashTable,
    kDoWhenIdle,  // the indexed idle callbacks (TclIdleOverride)
    kCancelIdleCall,
    kCreateThreadExitHandler,  // the quick release of pending timers (TclTimerRelease)
  };
  struct ReachVerdict {
    bool globMatch;   // libtcl's glob matching reaches TclGlobMatch
    bool idleIndex;   // TclIdleOverride keeps the callbacks
    bool hashResume;  // TclHashScanOverride resumes searches
    std::string message;  // empty when every entry was reached; else the line for stderr
  };

  // Notes that a call reached the program's definition of `entry`. True
  // while the calling thread runs the probe; false, at once, otherwise.
  static bool reached(Entry entry);
  // The probe: learns Tcl's timer release (LearnThreadTimerRelease), then has
  // libtcl call every entry from inside itself in a scratch interpreter (a
  // parse, a regular expression, glob patterns, a child interpreter, an array,
  // a namespace, a background error and the interpreter's deletion). Returns
  // the entries that no call reached meanwhile.
  // Requires: Tcl set up; the calling thread has not used Tcl's timer module
  // yet.
  static std::vector<Entry> unreached();
  // What the program does when libtcl's own calls do not reach `unreached`.
  static ReachVerdict judgeReach(const std::vector<Entry>& unreached);

  // True unless the start-up probe turned the mend off. Safe from any thread.
  static bool globMatchOn();
  static bool idleIndexOn();
  static bool hashResumeOn();
};
