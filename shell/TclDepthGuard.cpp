#include "shell/TclDepthGuard.h"

#include <cstring>

#include "base/KtStack.h"

namespace {

// Stack per level of Tcl's regular-expression code, with a margin over what
// it takes on x86-64: a group or quantifier about 300 bytes (800 in the
// sanitizer build), a lookahead constraint about 17 KB (40 KB).
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kPatternLevel = 2048;
constexpr size_t kLookaheadLevel = 64 * 1024;
#else
constexpr size_t kPatternLevel = 1024;
constexpr size_t kLookaheadLevel = 24 * 1024;
#endif

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
const size_t TclDepthGuard::kFloor = 128 * 1024;
#else
const size_t TclDepthGuard::kFloor = 64 * 1024;
#endif

bool TclDepthGuard::roomToParse() { return roomToParse(KtStackRoomQuick()); }

size_t TclDepthGuard::patternStack(const char* pattern, size_t length) {
  // A literal pattern has no structure.
  if (length >= 4 && memcmp(pattern, "***=", 4) == 0) return 0;
  // Every character that may open a level counts, wherever it stands (in a
  // bracket expression too): the bound holds whatever the syntax flags are.
  size_t levels = 0;
  size_t lookaheads = 0;
  for (size_t i = 0; i < length; ++i) {
    switch (pattern[i]) {
      case '(':
        ++levels;
        if (i + 2 < length && pattern[i + 1] == '?' && (pattern[i + 2] == '=' || pattern[i + 2] == '!')) ++lookaheads;
        break;
      case '*':
      case '+':
      case '?':
      case '{':
        ++levels;
        break;
      case '\\':
        if (i + 1 < length && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') ++levels;
        break;
      default:
        break;
    }
  }
  return levels * kPatternLevel + lookaheads * kLookaheadLevel;
}

bool TclDepthGuard::roomForPattern(const char* pattern, size_t length, size_t room) {
  if (room < kFloor) return false;
  // No pattern of this length can need more than the room: no need to look.
  size_t usable = room - kFloor;
  if (length <= usable / (kPatternLevel + kLookaheadLevel)) return true;
  return patternStack(pattern, length) <= usable;
}

bool TclDepthGuard::roomForPattern(const char* pattern, size_t length) {
  return roomForPattern(pattern, length, KtStackRoomQuick());
}
