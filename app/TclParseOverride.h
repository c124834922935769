#pragma once
// The program's own Tcl_ParseCommand, Tcl_ParseVarName, Tcl_ParseQuotedString,
// Tcl_GetRegExpFromObj and Tcl_RegExpCompile (declared by <tcl.h>). Tcl's
// parser and compiler recurse on nested brackets, quoted words and array
// indices, and its regular-expression code on the elements of a pattern, with
// no depth check; libtcl calls these entry points through its own symbol
// table at every level, so the executable defines and exports them and they
// reach these. Each asks TclDepthGuard whether the stack takes the step (a
// parser level together with the work that follows the parse as deep again,
// see TclDepthGuard::enterParse) and then hands on to Tcl's own function;
// when it does not, the step fails as a Tcl error in the way Tcl's own ones
// do, so that no input, however deep, overflows the stack:
// - a parse error: the Tcl_Parse records the error and is freed, and the
//   interpreter result, when there is an interpreter, holds TclDepthGuard's
//   message. The outermost level reports the error where its text opened, so
//   that a caller that parses the text again up to the error (`subst`) does
//   so once, on the text before it: a refusal costs no more than the parse.
// - a pattern too complex for the stack: Tcl's form of a compile error
//   (TclDepthGuard::kPatternTooDeep, error code REGEXP REG_ETOOBIG). A
//   pattern that is only too long is compiled on a stack of its own
//   (KtSideStack), where Tcl's own limits and errors hold.
// This file must be linked into the executable itself as an object file, with
// the five names exported (see app/CMakeLists.txt), or libtcl keeps its own.

// How often a parse or a pattern has been refused for the stack in this
// process; tests and callers that must tell a refusal from a complete parse
// compare it before and after.
unsigned long TclParseOverrideRefusals();

// How many parse steps (calls of the three parse entry points) the calling
// thread has made; tests bound the work a parse takes by it.
unsigned long TclParseOverrideSteps();
