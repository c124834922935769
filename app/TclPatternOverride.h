#pragma once
// The program's own Tcl_StringCaseMatch, Tcl_StringMatch, TclUniCharMatch and
// Tcl_CreateInterp (declared by Tcl's headers). Tcl's glob matchers call
// themselves once for every "*" of a pattern still open and overflow the
// stack on a pattern with many; libtcl calls these through its own symbol
// table, so the executable defines and exports them and they reach the
// matchers of TclGlobMatch, which give Tcl's answers on a stack of fixed size.
// Tcl's third matcher, the one for byte arrays, cannot be reached so: every
// interpreter Tcl_CreateInterp makes (child interpreters included) has its
// commands that lead there adjusted instead:
// - `string match` runs TclGlobMatch; it is compiled inline only with a
//   literal pattern of at most kInlineStars "*", whose depth is small;
// - `switch` is compiled inline only when its words hold at most
//   kInlineStars "*" (otherwise it runs as a command, on Tcl_StringCaseMatch);
// - `::tcl::unsupported::assemble` refuses code with the strmatch instruction;
// - `glob` refuses a pattern with more brace groups and directories than the
//   stack takes (TclDepthGuard::roomForFilePattern).
// This file must be linked into the executable itself as an object file, with
// the names exported (see app/CMakeLists.txt), or libtcl keeps its own.

#include <tcl.h>

// The most "*" a pattern compiled inline into byte code may hold.
const int kInlineStars = 64;

// Adjusts the interpreter's commands as above; Tcl_CreateInterp does it for
// every interpreter. Calling it again changes nothing.
void TclAdjustPatternCommands(Tcl_Interp* interp);

// "Assembly code with strmatch refused."
extern const char* const kAssemblyStrmatchRefused;
