#include "app/ZTclLibraryCheck.h"

#include <Xm/Xm.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <tcl.h>

#include "app/TclTimerRelease.h"
#include "base/KtNextFunction.h"
#include "shell/TclInterp.h"

namespace {

std::atomic<bool> gTclRecordMends{true};
std::atomic<bool> gGlobMatch{true};
std::atomic<bool> gIdleIndex{true};
std::atomic<bool> gHashResume{true};

using Entry = ZTclLibraryCheck::Entry;

const size_t kEntryCount = size_t(Entry::kCreateThreadExitHandler) + 1;

const char* const kEntryNames[] = {
    "Tcl_ParseCommand", "Tcl_ParseVarName", "Tcl_ParseQuotedString", "Tcl_GetRegExpFromObj", "Tcl_RegExpCompile",
    "Tcl_StringCaseMatch", "Tcl_StringMatch", "TclUniCharMatch", "Tcl_CreateInterp", "Tcl_DeleteNamespace",
    "Tcl_FirstHashEntry", "Tcl_DeleteHashEntry", "Tcl_InitHashTable", "Tcl_InitCustomHashTable", "Tcl_InitObjHashTable",
    "Tcl_DeleteHashTable", "Tcl_DoWhenIdle", "Tcl_CancelIdleCall", "Tcl_CreateThreadExitHandler",
};
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == kEntryCount, "a name for each entry");

// Each mend that relies on libtcl's own calls reaching the program, with the
// entries it needs reached (a run of the Entry list) and what is lost
// without it.
enum class Mend { kParseGuard, kPatternGuard, kGlobMatch, kEveryInterp, kDeepNamespaces, kHashResume, kIdleIndex,
                  kTimerRelease };
struct MendReach {
  Mend mend;
  Entry first;
  Entry last;
  const char* lost;
};
const MendReach kMends[] = {
    {Mend::kParseGuard, Entry::kParseCommand, Entry::kParseQuotedString,
     "script text nested deeper than the stack takes ends the process, as in tclsh"},
    {Mend::kPatternGuard, Entry::kGetRegExpFromObj, Entry::kRegExpCompile,
     "a regular expression too deep or too long for the stack ends the process, as in tclsh"},
    {Mend::kGlobMatch, Entry::kStringCaseMatch, Entry::kUniCharMatch,
     "glob patterns other than string match's take time exponential in the number of their *, as in tclsh"},
    {Mend::kEveryInterp, Entry::kCreateInterp, Entry::kCreateInterp,
     "interpreters that extensions make keep Tcl's own string match, switch, regexp, assemble and glob, as in "
     "tclsh"},
    {Mend::kDeepNamespaces, Entry::kDeleteNamespace, Entry::kDeleteNamespace,
     "deleting namespaces nested thousands deep ends the process, and a trace that deletes an ancestor holds "
     "it for ever, as in tclsh"},
    {Mend::kHashResume, Entry::kFirstHashEntry, Entry::kDeleteHashTable,
     "a namespace's variables go in time quadratic in their number"},
    {Mend::kIdleIndex, Entry::kDoWhenIdle, Entry::kCancelIdleCall,
     "an interpreter deleted with pending after idle events takes time quadratic in their number"},
    {Mend::kTimerRelease, Entry::kCreateThreadExitHandler, Entry::kCreateThreadExitHandler,
     "an interpreter deleted with pending after timers takes time quadratic in their number"},
};

// Calls that reached each entry while the calling thread runs a step of the
// probe; null otherwise.
thread_local std::array<unsigned, kEntryCount>* tReached = nullptr;

// Runs one step of the probe, noting the calls that reach the program
// meanwhile, and marks `seen` the entries among `vouched` that one reached.
// A step vouches only for the entries that no code of the program it runs
// calls by name (the namespace deletion's own calls of the hash search).
template <typename Step>
void probeStep(std::initializer_list<Entry> vouched, std::array<bool, kEntryCount>& seen, Step step) {
  std::array<unsigned, kEntryCount> counts{};
  tReached = &counts;
  step();
  tReached = nullptr;
  for (Entry entry : vouched)
    if (counts[size_t(entry)]) seen[size_t(entry)] = true;
}

// What the scratch interpreter runs, each line having libtcl call entries
// from inside itself: a parse of a quoted word, a bracketed command and an
// array index; a regular expression that Tcl matches as a glob pattern; glob
// patterns on a value and on an array's names; an array made, searched and
// deleted; a child interpreter (a safe one: it reads no script library),
// whose set-up also makes tables through Tcl_InitObjHashTable.
const char kProbeScript[] =
    "info complete {\"[$a([x])]\"}\n"
    "regexp ^a.* abc\n"
    "switch -glob abc a* {}\n"
    "array set probe {element 1}\n"
    "array names probe e*\n"
    "unset probe\n"
    "interp create -safe\n";

std::string tclRelease(int major, int minor, int serial, int type) {
  const char* separator = type == TCL_ALPHA_RELEASE ? "a" : type == TCL_BETA_RELEASE ? "b" : ".";
  char text[64];
  snprintf(text, sizeof text, "%d.%d%s%d", major, minor, separator, serial);
  return text;
}

// The release in Motif's version text ("@(#)Motif Version 2.3.8"); empty
// when it holds none.
std::string motifRelease(const char* text) {
  const char* const kLead = "Motif Version ";
  const char* at = text ? strstr(text, kLead) : nullptr;
  if (!at) return "";
  at += strlen(kLead);
  size_t length = strspn(at, "0123456789.");
  return std::string(at, length);
}

// "Motif 2.3.8", or what is said of a library whose release cannot be read.
std::string named(const char* library, const std::string& release) {
  return release.empty() ? std::string("a ") + library + " whose release cannot be read" : library + (" " + release);
}

}  // namespace

ZTclLibraryCheck::Releases ZTclLibraryCheck::built() {
  char motif[64];
  snprintf(motif, sizeof motif, "%d.%d.%d", XmVERSION, XmREVISION, XmUPDATE_LEVEL);
  return {TCL_PATCH_LEVEL, motif};
}

ZTclLibraryCheck::Releases ZTclLibraryCheck::loaded() {
  int major = 0, minor = 0, serial = 0, type = 0;
  Tcl_GetVersion(&major, &minor, &serial, &type);
  // libXm keeps its version text under this name, with no header declaring it.
  const char* motifText = static_cast<const char*>(dlsym(RTLD_DEFAULT, "_XmVersionString"));
  return {tclRelease(major, minor, serial, type), motifRelease(motifText)};
}

ZTclLibraryCheck::Verdict ZTclLibraryCheck::compare(const Releases& built, const Releases& loaded) {
  if (loaded.motif != built.motif)
    return {Outcome::kRefuse, "ztcl: cannot start: built against " + named("Motif", built.motif) +
                                  ", whose private records it writes, but " + named("Motif", loaded.motif) +
                                  " is loaded.\n"};
  if (loaded.tcl != built.tcl)
    return {Outcome::kRunWithoutTclMends,
            "ztcl: built against " + named("Tcl", built.tcl) + ", but " + named("Tcl", loaded.tcl) +
                " is loaded: the mends that read or write Tcl's private records are off (the deletion of deep "
                "namespaces, the byte-array guards of string match, switch and regexp, assemble's refusal of "
                "strmatch, glob's guards, the quick release of pending timers at the end).\n"};
  return {Outcome::kRun, ""};
}

bool ZTclLibraryCheck::atStartUp() {
  KtStr missing("");
  if (!KtFindNextFunctions(&missing)) {
    fprintf(stderr, "ztcl: cannot start: missing from the libraries loaded: %s\n", missing.chars());
    return false;
  }
  Verdict verdict = compare(built(), loaded());
  if (!verdict.message.empty()) fputs(verdict.message.c_str(), stderr);
  if (verdict.outcome == Outcome::kRunWithoutTclMends) gTclRecordMends.store(false, std::memory_order_relaxed);
  if (verdict.outcome == Outcome::kRefuse) return false;
  TclInterp::prepareProcess();
  ReachVerdict reach = judgeReach(unreached());
  if (!reach.message.empty()) fputs(reach.message.c_str(), stderr);
  gGlobMatch.store(reach.globMatch, std::memory_order_relaxed);
  gIdleIndex.store(reach.idleIndex, std::memory_order_relaxed);
  gHashResume.store(reach.hashResume, std::memory_order_relaxed);
  return true;
}

bool ZTclLibraryCheck::tclRecordMendsOn() { return gTclRecordMends.load(std::memory_order_relaxed); }

bool ZTclLibraryCheck::reached(Entry entry) {
  if (!tReached) return false;
  ++(*tReached)[size_t(entry)];
  return true;
}

std::vector<ZTclLibraryCheck::Entry> ZTclLibraryCheck::unreached() {
  std::array<bool, kEntryCount> seen{};
  // First: it must be the thread's first use of Tcl's timer module.
  probeStep({Entry::kCreateThreadExitHandler}, seen, [] { LearnThreadTimerRelease(); });
  // Only libtcl's own calls are noted: the interpreter is made outside, where
  // the program's own code takes part.
  Tcl_Interp* scratch = Tcl_CreateInterp();
  probeStep({Entry::kParseCommand, Entry::kParseVarName, Entry::kParseQuotedString, Entry::kGetRegExpFromObj,
             Entry::kStringCaseMatch, Entry::kStringMatch, Entry::kUniCharMatch, Entry::kCreateInterp,
             Entry::kFirstHashEntry, Entry::kDeleteHashEntry, Entry::kInitHashTable, Entry::kInitCustomHashTable,
             Entry::kInitObjHashTable, Entry::kDeleteHashTable},
            seen, [scratch] { Tcl_Eval(scratch, kProbeScript); });
  // Only Tcl_RegExpMatch calls it, and nothing in libtcl calls that.
  probeStep({Entry::kRegExpCompile}, seen, [scratch] { Tcl_RegExpMatch(scratch, "probe", "probe"); });
  probeStep({Entry::kDeleteNamespace}, seen,
            [scratch] { Tcl_Eval(scratch, "namespace delete [namespace eval probe namespace current]"); });
  // A background error waits for an idle callback, which the interpreter's
  // deletion cancels: `after idle` would take the first of the thread's
  // `after` ids, which a script expects to be its own.
  probeStep({Entry::kDoWhenIdle}, seen, [scratch] { Tcl_BackgroundException(scratch, TCL_ERROR); });
  probeStep({Entry::kCancelIdleCall}, seen, [scratch] { Tcl_DeleteInterp(scratch); });
  std::vector<Entry> missed;
  for (size_t i = 0; i < kEntryCount; ++i)
    if (!seen[i]) missed.push_back(Entry(i));
  return missed;
}

ZTclLibraryCheck::ReachVerdict ZTclLibraryCheck::judgeReach(const std::vector<Entry>& unreached) {
  ReachVerdict verdict{true, true, true, ""};
  if (unreached.empty()) return verdict;
  std::string names;
  for (Entry entry : unreached) names += (names.empty() ? "" : ", ") + std::string(kEntryNames[size_t(entry)]);
  std::string lost;
  for (const MendReach& mend : kMends) {
    bool off = false;
    for (Entry entry : unreached) off = off || (entry >= mend.first && entry <= mend.last);
    if (!off) continue;
    lost += (lost.empty() ? "" : "; ") + std::string(mend.lost);
    if (mend.mend == Mend::kGlobMatch) verdict.globMatch = false;
    if (mend.mend == Mend::kIdleIndex) verdict.idleIndex = false;
    if (mend.mend == Mend::kHashResume) verdict.hashResume = false;
  }
  verdict.message = "ztcl: the Tcl loaded calls its own " + names + ", not ztcl's, so: " + lost + ".\n";
  return verdict;
}

bool ZTclLibraryCheck::globMatchOn() { return gGlobMatch.load(std::memory_order_relaxed); }

bool ZTclLibraryCheck::idleIndexOn() { return gIdleIndex.load(std::memory_order_relaxed); }

bool ZTclLibraryCheck::hashResumeOn() { return gHashResume.load(std::memory_order_relaxed); }
