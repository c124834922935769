#include "app/ZTclLibraryCheck.h"

#include <Xm/Xm.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include <tcl.h>

#include "app/TclTimerRelease.h"
#include "base/KtNextFunction.h"
#include "shell/TclInterp.h"

namespace {

std::atomic<bool> gTclRecordMends{true};
std::atomic<bool> gIdleIndex{true};
std::atomic<bool> gHashResume{true};

using Entry = ZTclLibraryCheck::Entry;

const Entry kEntries[] = {Entry::kDoWhenIdle,       Entry::kCancelIdleCall,       Entry::kDeleteHashEntry,
                          Entry::kInitHashTable,    Entry::kInitCustomHashTable,  Entry::kDeleteHashTable,
                          Entry::kCreateThreadExitHandler};
const size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

const char* nameOf(Entry entry) {
  switch (entry) {
    case Entry::kDoWhenIdle: return "Tcl_DoWhenIdle";
    case Entry::kCancelIdleCall: return "Tcl_CancelIdleCall";
    case Entry::kDeleteHashEntry: return "Tcl_DeleteHashEntry";
    case Entry::kInitHashTable: return "Tcl_InitHashTable";
    case Entry::kInitCustomHashTable: return "Tcl_InitCustomHashTable";
    case Entry::kDeleteHashTable: return "Tcl_DeleteHashTable";
    case Entry::kCreateThreadExitHandler: return "Tcl_CreateThreadExitHandler";
  }
  return "";
}

// Calls that reached each entry while the calling thread runs the probe;
// null otherwise.
thread_local std::array<unsigned, kEntryCount>* tReached = nullptr;

// What the scratch interpreter runs: each line has libtcl call entries from
// inside itself (an idle callback made and cancelled; an array made, which
// sets up its tables, and deleted, with its element).
const char kProbeScript[] =
    "after cancel [after idle list]\n"
    "array set probe {element 1}\n"
    "unset probe\n";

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
  std::array<unsigned, kEntryCount> counts{};
  tReached = &counts;
  // First: it must be the thread's first use of Tcl's timer module.
  LearnThreadTimerRelease();
  tReached = nullptr;
  // Only libtcl's own calls are noted: the interpreter is made and deleted
  // outside, where the program's own code takes part.
  Tcl_Interp* scratch = Tcl_CreateInterp();
  tReached = &counts;
  Tcl_Eval(scratch, kProbeScript);
  tReached = nullptr;
  Tcl_DeleteInterp(scratch);
  std::vector<Entry> missed;
  for (Entry entry : kEntries)
    if (!counts[size_t(entry)]) missed.push_back(entry);
  return missed;
}

ZTclLibraryCheck::ReachVerdict ZTclLibraryCheck::judgeReach(const std::vector<Entry>& unreached) {
  ReachVerdict verdict{true, true, ""};
  bool timerRelease = true;
  std::string names;
  for (Entry entry : unreached) {
    names += names.empty() ? "" : ", ";
    names += nameOf(entry);
    switch (entry) {
      case Entry::kDoWhenIdle:
      case Entry::kCancelIdleCall: verdict.idleIndex = false; break;
      case Entry::kDeleteHashEntry:
      case Entry::kInitHashTable:
      case Entry::kInitCustomHashTable:
      case Entry::kDeleteHashTable: verdict.hashResume = false; break;
      case Entry::kCreateThreadExitHandler: timerRelease = false; break;
    }
  }
  if (names.empty()) return verdict;
  std::string off;
  if (!verdict.idleIndex) off += "the indexed idle callbacks";
  if (!verdict.hashResume) off += std::string(off.empty() ? "" : ", ") + "the resumed search of large hash tables";
  if (!timerRelease) off += std::string(off.empty() ? "" : ", ") + "the quick release of pending timers at the end";
  verdict.message = "ztcl: the Tcl loaded calls its own " + names +
                    ", not ztcl's: the mends that rely on those calls are off (" + off + ").\n";
  return verdict;
}

bool ZTclLibraryCheck::idleIndexOn() { return gIdleIndex.load(std::memory_order_relaxed); }

bool ZTclLibraryCheck::hashResumeOn() { return gHashResume.load(std::memory_order_relaxed); }
