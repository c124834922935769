#pragma once
// TclStackBudget sizes Tcl's depth limits to the stack a thread has left.
// Tcl 8.6 checks no depth against the stack: its parser takes stack for each
// level of brackets and array indices in a command, and each nested
// evaluation (a command substitution, a script run from a C command, a body
// compiled inside another) takes more again. The budget gives the deepest
// nesting of a command taken from the prompt or the command socket, and Tcl's
// recursion limit (nested evaluations), such that a command within both is
// parsed and run in the room, with a reserve left for the innermost command's
// own work. On the usual 8 MB stack both are at their maxima: the command
// nesting at TclInterp::kMaxCommandNesting and the recursion limit at Tcl's
// default of 1000; a smaller stack gets smaller limits, never none.

#include <cstddef>

struct TclStackBudget {
  static constexpr int kMaxRecursion = 1000;

  size_t commandNesting = 0;
  int recursionLimit = 0;

  // The budget of `room` bytes of stack.
  static TclStackBudget forRoom(size_t room);
  // The budget of the room the calling thread has left below the caller.
  static TclStackBudget here();
};
