#pragma once
// The program's own Tcl_StringCaseMatch, Tcl_StringMatch, TclUniCharMatch and
// Tcl_CreateInterp (declared by Tcl's headers). Tcl's glob matchers take time
// exponential in the "*" of a pattern and stack in proportion to them;
// libtcl calls these through its own symbol table, so the executable defines
// and exports them and they reach the matchers of TclGlobMatch, which give
// Tcl's answers in polynomial time on a stack of fixed size.
// Tcl's third matcher, the one for byte arrays, cannot be reached so: every
// interpreter Tcl_CreateInterp makes (child interpreters included) has its
// commands that lead there adjusted instead:
// - `string match` run as a command matches with TclGlobMatch, in the form
//   Tcl's own would pick;
// - `string match`, `switch` and `regexp` (whose simplest expressions Tcl
//   compiles to glob matching) compile inline as Tcl compiles them, with one
//   instruction more that gives the text a string form before it is
//   matched, so that Tcl's `strmatch` instruction never takes a pure byte
//   array to its own matcher: a byte array matches as its characters, as the
//   command matches it (Tcl's own inline code matches it against the
//   pattern's characters cut to 8 bits);
// - `::tcl::unsupported::assemble` refuses code with the strmatch instruction;
// - `glob` refuses a pattern with more brace groups and directories than the
//   stack takes (TclDepthGuard::roomForFilePattern), also when hidden in a
//   safe interpreter;
// - `interp create` adjusts the child it made, so that the children of
//   scripts are adjusted also where libtcl's own calls do not reach
//   Tcl_CreateInterp.
// Where libtcl's own calls do not reach the matchers here
// (ZTclLibraryCheck::globMatchOn), `string match` compiles to a call of the
// command, which keeps them, instead of to Tcl's `strmatch`.
// This file must be linked into the executable itself as an object file, with
// the names exported (see app/CMakeLists.txt), or libtcl keeps its own.

#include <tcl.h>

// Adjusts the interpreter's commands as above; Tcl_CreateInterp does it for
// every interpreter. Calling it again changes nothing.
void TclAdjustPatternCommands(Tcl_Interp* interp);

// "Assembly code with strmatch refused."
extern const char* const kAssemblyStrmatchRefused;
