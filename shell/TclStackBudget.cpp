#include "shell/TclStackBudget.h"

#include <algorithm>

#include "base/KtStack.h"
#include "shell/TclInterp.h"

namespace {

// Stack taken by one level, with a margin over what Tcl 8.6 takes on x86-64:
// the parser at most about 400 bytes a level (a quoted word holding a
// bracket); a nested evaluation about 900 (a command substitution), 1,000 (an
// if body compiled inside another) or 1,150 (`with` in the sanitizer build).
constexpr size_t kParseLevel = 512;
constexpr size_t kEvalLevel = 2048;

// Left for the frames below the prompt and for the innermost command's work.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kReserve = 256 * 1024;
#else
constexpr size_t kReserve = 128 * 1024;
#endif

// What even the smallest stack gets, so that the prompt stays usable.
constexpr size_t kLeast = 16;

}  // namespace

TclStackBudget TclStackBudget::forRoom(size_t room) {
  size_t usable = room > kReserve ? room - kReserve : 0;
  // Every level up to the recursion limit may be evaluated; deeper ones are only parsed.
  size_t evals = std::clamp(usable / kEvalLevel, kLeast, size_t(kMaxRecursion));
  size_t left = usable > evals * kEvalLevel ? usable - evals * kEvalLevel : 0;
  size_t nesting = std::min(evals + left / kParseLevel, size_t(TclInterp::kMaxCommandNesting));
  TclStackBudget budget;
  budget.commandNesting = nesting;
  budget.recursionLimit = int(evals);
  return budget;
}

TclStackBudget TclStackBudget::here() { return forRoom(KtStackRoom()); }
