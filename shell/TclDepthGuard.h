#pragma once
// TclDepthGuard tells whether the calling thread has the stack for one more
// step of Tcl work that recurses on its input with no depth check of its own:
// a level of Tcl's parser and compiler (brackets, quoted words and array
// indices nested inside one another, in any script text however it was built)
// and the compilation and matching of a regular expression. The program's
// overrides of Tcl's parse and regular-expression entry points ask it before
// they hand on to Tcl, and turn a no into a Tcl error. It keeps no state.

#include <cstddef>

class TclDepthGuard {
public:
  static constexpr const char* kScriptTooDeep = "Script nested too deeply for the stack.";
  static constexpr const char* kPatternTooDeep = "Regular expression too complex for the stack.";

  // Stack kept free below the last parser level: for the innermost command's
  // own work and for unwinding the error. Half the reserve TclStackBudget keeps,
  // so that a command within the budget never meets it.
  static const size_t kFloor;

  // True when `room` bytes of stack take one more parser level.
  static bool roomToParse(size_t room) { return room >= kFloor; }
  // The same for the room the calling thread has left.
  static bool roomToParse();

  // An upper bound of the stack Tcl's regular-expression compiler and matcher
  // take on the pattern: each group, back reference and quantifier may add a
  // level of recursion, a lookahead constraint a much deeper one.
  static size_t patternStack(const char* pattern, size_t length);
  // True when `room` bytes take the pattern with kFloor left over.
  static bool roomForPattern(const char* pattern, size_t length, size_t room);
  // The same for the room the calling thread has left.
  static bool roomForPattern(const char* pattern, size_t length);
};
