/*
 * Tests ZTclLibraryCheck in two parts. compare turns the Tcl and Motif releases built with and
 * loaded into one of three outcomes: run, run without the Tcl mends, or refuse, each with a
 * message. unreached probes for libtcl definitions that libtcl's own calls do not reach, and
 * judgeReach turns that list into three flags (globMatch, idleIndex and hashResume) and one
 * message line. The probes run in a thread of their own, which ends with Tcl_FinalizeThread, after
 * TclInterp::prepareProcess has run in the main thread.
 */
#include "app/ZTclLibraryCheck.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/TclInterp.h"

namespace ZTCL_TEST_FILE_ID {

// The test program loads the libraries it was built with, and reads both
// releases as the headers give them.
TEST(ZTclLibraryCheck, TheLibrariesLoadedAreTheOnesBuiltWith) {
  // built() and loaded() must agree here. rfind(prefix, 0) == 0 is a starts-with test that pins
  // the 8.6 and 2.3 series.
  ZTclLibraryCheck::Releases built = ZTclLibraryCheck::built();
  ZTclLibraryCheck::Releases loaded = ZTclLibraryCheck::loaded();
  EXPECT_EQ(loaded.tcl, built.tcl);
  EXPECT_EQ(loaded.motif, built.motif);
  EXPECT_EQ(built.tcl.rfind("8.6.", 0), 0u) << built.tcl;
  EXPECT_EQ(built.motif.rfind("2.3.", 0), 0u) << built.motif;
  EXPECT_EQ(ZTclLibraryCheck::compare(built, loaded).outcome, ZTclLibraryCheck::Outcome::kRun);
  // Equal releases leave the Tcl record mends on.
  EXPECT_TRUE(ZTclLibraryCheck::tclRecordMendsOn());
}

// Another Tcl turns the Tcl mends off and runs; another Motif, or one whose
// release cannot be read, refuses the start; the message names both releases.
TEST(ZTclLibraryCheck, EachMismatchHasItsOutcome) {
  // Fixed releases keep this table independent of the installed libraries.
  const ZTclLibraryCheck::Releases built = {"8.6.13", "2.3.8"};
  struct Case {
    ZTclLibraryCheck::Releases loaded;
    ZTclLibraryCheck::Outcome outcome;
    const char* message;
  };
  // A Tcl difference alone only turns the mends off, even when it moves to another minor series.
  // Any Motif difference refuses the start, and it wins over a Tcl difference in the same row. A
  // null message means only the outcome is checked.
  const Case cases[] = {
      {{"8.6.13", "2.3.8"}, ZTclLibraryCheck::Outcome::kRun, ""},
      {{"8.6.14", "2.3.8"},
       ZTclLibraryCheck::Outcome::kRunWithoutTclMends,
       "ztcl: built against Tcl 8.6.13, but Tcl 8.6.14 is loaded: the mends that read or write Tcl's private "
       "records are off (the deletion of deep namespaces, the byte-array guards of string match, switch and "
       "regexp, assemble's refusal of strmatch, glob's guards, the quick release of pending timers at the end).\n"},
      {{"8.7a5", "2.3.8"}, ZTclLibraryCheck::Outcome::kRunWithoutTclMends, nullptr},
      {{"8.6.13", "2.3.9"},
       ZTclLibraryCheck::Outcome::kRefuse,
       "ztcl: cannot start: built against Motif 2.3.8, whose private records it writes, but Motif 2.3.9 is "
       "loaded.\n"},
      {{"8.6.14", "2.3.9"}, ZTclLibraryCheck::Outcome::kRefuse, nullptr},
      {{"8.6.13", ""},
       ZTclLibraryCheck::Outcome::kRefuse,
       "ztcl: cannot start: built against Motif 2.3.8, whose private records it writes, but a Motif whose "
       "release cannot be read is loaded.\n"},
  };
  for (const Case& c : cases) {
    ZTclLibraryCheck::Verdict verdict = ZTclLibraryCheck::compare(built, c.loaded);
    EXPECT_EQ(verdict.outcome, c.outcome) << c.loaded.tcl << " " << c.loaded.motif;
    if (c.message) {
      EXPECT_EQ(verdict.message, c.message) << c.loaded.tcl << " " << c.loaded.motif;
    }
  }
}

// libtcl's own calls reach every definition the probe looks at: run in a
// thread of its own, whose first use of Tcl's timer module the probe is.
TEST(ZTclLibraryCheck, LibtclsOwnCallsReachTheProgram) {
  // Prepared in the main thread before the probe thread starts.
  TclInterp::prepareProcess();
  std::vector<ZTclLibraryCheck::Entry> missed;
  std::thread probe([&missed] {
    missed = ZTclLibraryCheck::unreached();
    // Releases the thread's Tcl data before the thread exits.
    Tcl_FinalizeThread();
  });
  probe.join();
  // The streamed text is built only when the expectation fails, so front() runs only on a
  // non-empty list.
  EXPECT_TRUE(missed.empty()) << missed.size() << " unreached, the first " << int(missed.front());
  // An empty list keeps all three mends on and gives no message.
  ZTclLibraryCheck::ReachVerdict verdict = ZTclLibraryCheck::judgeReach(missed);
  EXPECT_TRUE(verdict.globMatch);
  EXPECT_TRUE(verdict.idleIndex);
  EXPECT_TRUE(verdict.hashResume);
  EXPECT_EQ(verdict.message, "");
}

// The probe takes none of the thread's `after` ids (Tcl counts them per
// thread): a script's first is after#0, as in tclsh.
TEST(ZTclLibraryCheck, TheProbeLeavesTheFirstAfterIdToTheScript) {
  TclInterp::prepareProcess();
  std::string first;
  std::thread probe([&first] {
    ZTclLibraryCheck::unreached();
    // A fresh interpreter in the same thread makes its first after, which is cancelled at once so
    // nothing stays pending. That first id shows how many ids the probe took.
    Tcl_Interp* interp = Tcl_CreateInterp();
    if (Tcl_Eval(interp, "after cancel [set id [after idle list]]; set id") == TCL_OK)
      first = Tcl_GetStringResult(interp);
    // The interpreter is deleted and the thread finalized before the thread ends.
    Tcl_DeleteInterp(interp);
    Tcl_FinalizeThread();
  });
  probe.join();
  EXPECT_EQ(first, "after#0");
}

// A libtcl that calls its own: each definition it does not reach turns its
// mend off, and one line names them with every protection lost.
TEST(ZTclLibraryCheck, EachUnreachedDefinitionTurnsItsMendOff) {
  using Entry = ZTclLibraryCheck::Entry;
  struct Case {
    std::vector<Entry> unreached;
    bool globMatch;
    bool idleIndex;
    bool hashResume;
    const char* message;  // null: any line
  };
  // Every non-empty verdict starts with this lead. The unreached names follow, joined by ", ",
  // then ", not ztcl's, so: ", then the consequences, ending in ".\n".
  const char* const lead = "ztcl: the Tcl loaded calls its own ";
  // The parse, regexp, CreateInterp, DeleteNamespace and CreateThreadExitHandler entries leave all
  // three flags set but still give a line. The match entries clear globMatch, the hash-table
  // entries clear hashResume and the idle-call entries clear idleIndex. In the combined rows each
  // consequence appears once, joined by "; ", however many of its entries are missed.
  const Case cases[] = {
      {{}, true, true, true, ""},
      {{Entry::kParseVarName},
       true,
       true,
       true,
       "Tcl_ParseVarName, not ztcl's, so: script text nested deeper than the stack takes ends the process, as in "
       "tclsh.\n"},
      {{Entry::kParseCommand}, true, true, true, nullptr},
      {{Entry::kParseQuotedString}, true, true, true, nullptr},
      {{Entry::kRegExpCompile},
       true,
       true,
       true,
       "Tcl_RegExpCompile, not ztcl's, so: a regular expression too deep or too long for the stack ends the "
       "process, as in tclsh.\n"},
      {{Entry::kGetRegExpFromObj}, true, true, true, nullptr},
      {{Entry::kUniCharMatch},
       false,
       true,
       true,
       "TclUniCharMatch, not ztcl's, so: glob patterns other than string match's take time exponential in the "
       "number of their *, as in tclsh.\n"},
      {{Entry::kStringCaseMatch}, false, true, true, nullptr},
      {{Entry::kStringMatch}, false, true, true, nullptr},
      {{Entry::kCreateInterp},
       true,
       true,
       true,
       "Tcl_CreateInterp, not ztcl's, so: interpreters that extensions make keep Tcl's own string match, switch, "
       "regexp, assemble and glob, as in tclsh.\n"},
      {{Entry::kDeleteNamespace},
       true,
       true,
       true,
       "Tcl_DeleteNamespace, not ztcl's, so: deleting namespaces nested thousands deep ends the process, and a "
       "trace that deletes an ancestor holds it for ever, as in tclsh.\n"},
      {{Entry::kFirstHashEntry},
       true,
       true,
       false,
       "Tcl_FirstHashEntry, not ztcl's, so: a namespace's variables go in time quadratic in their number.\n"},
      {{Entry::kDeleteHashEntry}, true, true, false, nullptr},
      {{Entry::kInitHashTable}, true, true, false, nullptr},
      {{Entry::kInitCustomHashTable}, true, true, false, nullptr},
      {{Entry::kInitObjHashTable}, true, true, false, nullptr},
      {{Entry::kDeleteHashTable}, true, true, false, nullptr},
      {{Entry::kCancelIdleCall},
       true,
       false,
       true,
       "Tcl_CancelIdleCall, not ztcl's, so: an interpreter deleted with pending after idle events takes time "
       "quadratic in their number.\n"},
      {{Entry::kDoWhenIdle}, true, false, true, nullptr},
      {{Entry::kCreateThreadExitHandler},
       true,
       true,
       true,
       "Tcl_CreateThreadExitHandler, not ztcl's, so: an interpreter deleted with pending after timers takes time "
       "quadratic in their number.\n"},
      // The calls in the order found, the protections in the order of the mends.
      {{Entry::kDoWhenIdle, Entry::kStringMatch, Entry::kCancelIdleCall},
       false,
       false,
       true,
       "Tcl_DoWhenIdle, Tcl_StringMatch, Tcl_CancelIdleCall, not ztcl's, so: glob patterns other than string "
       "match's take time exponential in the number of their *, as in tclsh; an interpreter deleted with pending "
       "after idle events takes time quadratic in their number.\n"},
      {{Entry::kDoWhenIdle, Entry::kCancelIdleCall, Entry::kDeleteHashEntry, Entry::kInitHashTable,
        Entry::kInitCustomHashTable, Entry::kDeleteHashTable, Entry::kCreateThreadExitHandler},
       true,
       false,
       false,
       "Tcl_DoWhenIdle, Tcl_CancelIdleCall, Tcl_DeleteHashEntry, Tcl_InitHashTable, Tcl_InitCustomHashTable, "
       "Tcl_DeleteHashTable, Tcl_CreateThreadExitHandler, not ztcl's, so: a namespace's variables go in time "
       "quadratic in their number; an interpreter deleted with pending after idle events takes time quadratic in "
       "their number; an interpreter deleted with pending after timers takes time quadratic in their number.\n"},
  };
  for (const Case& c : cases) {
    ZTclLibraryCheck::ReachVerdict verdict = ZTclLibraryCheck::judgeReach(c.unreached);
    // The row index is the element's address less the array's start, used in the failure text.
    const size_t row = size_t(&c - cases);
    EXPECT_EQ(verdict.globMatch, c.globMatch) << "row " << row;
    EXPECT_EQ(verdict.idleIndex, c.idleIndex) << "row " << row;
    EXPECT_EQ(verdict.hashResume, c.hashResume) << "row " << row;
    // An empty list must give an empty message. A null message checks only that the line starts
    // with the lead.
    if (c.unreached.empty()) {
      EXPECT_EQ(verdict.message, "") << "row " << row;
    } else if (c.message) {
      EXPECT_EQ(verdict.message, lead + std::string(c.message)) << "row " << row;
    } else {
      EXPECT_EQ(verdict.message.rfind(lead, 0), 0u) << "row " << row;
    }
  }
}

}  // namespace ZTCL_TEST_FILE_ID
