#pragma once
// TclDepthGuard tells whether the calling thread has the stack for one more
// step of Tcl work that recurses on its input with no depth check of its own:
// a level of Tcl's parser (brackets, quoted words and array indices nested
// inside one another, in any script text however it was built) with the work
// that later recurses as deep again on what the parse found (Tcl's compiler
// and its direct evaluation), the compilation and matching of a regular
// expression, and the expansion of a file name pattern by `glob`. The
// program's overrides of Tcl's entry points ask it before they hand on to
// Tcl, and turn a no into a Tcl error. Its only state is the calling thread's
// parse in progress.

#include <cstddef>

class TclDepthGuard {
public:
  static constexpr const char* kScriptTooDeep = "Script nested too deeply for the stack.";
  // A refusal of a regular expression, in the form of Tcl's own compile
  // errors; its error code is {REGEXP REG_ETOOBIG <reason>}, as Tcl's.
  static constexpr const char* kPatternTooDeep = "couldn't compile regular expression pattern: too complex for the stack";
  static constexpr const char* kPatternTooDeepReason = "too complex for the stack";
  static constexpr const char* kFilePatternTooDeep = "File name pattern nested too deeply for the stack.";

  // Stack kept free below the last parser level: for the innermost command's
  // own work and for unwinding the error. Half the reserve TclStackBudget keeps,
  // so that a command within the budget never meets it.
  static const size_t kFloor;

  // Stack that the work on a parsed script takes, after the parse, for each
  // array index or quoted word nested in another: Tcl's compiler about 430
  // bytes an array index ($a($a(...)), twice what the parse takes, and it
  // does not parse again on the way down). Every parser level owes this much,
  // so that a parse never goes deeper than what comes after it can follow.
  static const size_t kNestLevel;

  // The same for a bracketed command, which a level of the parse owes
  // instead: Tcl's compiler takes 700 to 1,750 bytes for each, by the command
  // it compiles (`dict for` the most), the direct evaluation about 470. The
  // compiler parses the rest of the text again at each bracket on its way
  // down, so a level that owed less than the compiler takes would have the
  // text refused only there, after one parse of it for each bracket above.
  static const size_t kCommandLevel;

  // Stack that `glob` takes for each brace group and each directory level of
  // a file name pattern.
  static const size_t kFilePatternLevel;

  // True when `room` bytes of stack take one more parser level.
  static bool roomToParse(size_t room) { return room >= kFloor; }
  // The same for the room the calling thread has left.
  static bool roomToParse();
  // True when a parse that began with `startRoom` bytes and now has `room`
  // left may go one level deeper, the levels entered so far (this one
  // included) owing `owed` bytes of work after the parse.
  static bool roomToNest(size_t startRoom, size_t room, size_t owed);

  // Enters one level of the calling thread's parse, owing `owed` bytes of
  // later work (kNestLevel, kCommandLevel, or nothing for text that takes no
  // level); the first level entered notes the room the parse starts with.
  // False, with nothing entered, when the stack does not take it.
  static bool enterParse(size_t owed);
  // Leaves a level entered with the same `owed`.
  static void leaveParse(size_t owed);

  // An upper bound of the stack Tcl's regular-expression compiler and matcher
  // take on the pattern. Every character counts: it becomes a state of a
  // chain that the compiler walks recursively; each group, quantifier, back
  // reference and alternative may add a level of recursion to both, each
  // lookahead constraint nested in another a much deeper one to the matcher,
  // and a bound {m,n} copies the atom before it as often.
  static size_t patternStack(const char* pattern, size_t length);
  // The same for the matcher alone, on the compiled pattern.
  static size_t patternMatchStack(const char* pattern, size_t length);
  // True when `room` bytes take the pattern with kFloor left over.
  static bool roomForPattern(const char* pattern, size_t length, size_t room);
  // The same for the room the calling thread has left.
  static bool roomForPattern(const char* pattern, size_t length);
  // True when `room` bytes take the matcher on the compiled pattern with
  // kFloor left over; and for the room the calling thread has left.
  static bool roomToMatchPattern(const char* pattern, size_t length, size_t room);
  static bool roomToMatchPattern(const char* pattern, size_t length);

  // An upper bound of the stack `glob` takes on the pattern.
  static size_t filePatternStack(const char* pattern, size_t length);
  // True when the calling thread's room takes the pattern with kFloor left over.
  static bool roomForFilePattern(const char* pattern, size_t length);
};
