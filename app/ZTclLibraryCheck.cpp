#include "app/ZTclLibraryCheck.h"

#include <Xm/Xm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <tcl.h>

#include "app/TclTimerRelease.h"
#include "base/KtNextFunction.h"
#include "shell/TclInterp.h"

namespace {

std::atomic<bool> gTclRecordMends{true};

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
  // Before anything else uses Tcl's timer module in the main thread.
  TclInterp::prepareProcess();
  LearnThreadTimerRelease();
  return true;
}

bool ZTclLibraryCheck::tclRecordMendsOn() { return gTclRecordMends.load(std::memory_order_relaxed); }
