#include "shell/TclDepthGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/KtStack.h"

namespace {

// Stack per element of Tcl's regular-expression code, with a margin over what
// it takes on x86-64: a character or bracket expression about 64 bytes (Tcl
// walks the chain of states recursively), an alternative about 32, a group
// or quantifier about 450 (800 in the sanitizer build), a lookahead
// constraint about 17 KB (40 KB).
constexpr size_t kElementLevel = 96;
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kPatternLevel = 2048;
constexpr size_t kLookaheadLevel = 64 * 1024;
#else
constexpr size_t kPatternLevel = 1024;
constexpr size_t kLookaheadLevel = 24 * 1024;
#endif
// Beyond any stack: sums stop growing here.
constexpr size_t kHuge = size_t(1) << 48;

size_t add(size_t a, size_t b) { return std::min(a + b, kHuge); }
size_t times(size_t a, size_t n) { return n != 0 && a > kHuge / n ? kHuge : a * n; }

// The copies a bound {m}, {m,} or {m,n} at `text` makes of the atom before
// it, with `end` set past the bound; 0 when the text is no bound.
size_t boundCopies(const char* text, const char* limit, const char** end) {
  const char* p = text + 1;
  auto number = [&](size_t& value) {
    const char* start = p;
    value = 0;
    while (p < limit && *p >= '0' && *p <= '9') value = std::min<size_t>(value * 10 + size_t(*p++ - '0'), 1000000);
    return p > start;
  };
  size_t low = 0;
  size_t high = 0;
  if (!number(low)) return 0;
  bool open = false;
  if (p < limit && *p == ',') {
    ++p;
    open = !number(high);
  }
  // A bound written \{m,n\} in basic syntax.
  if (p < limit && *p == '\\') ++p;
  if (p >= limit || *p != '}') return 0;
  *end = p;
  return std::max({low, high, size_t(1)}) + (open ? 1 : 0);
}

// The calling thread's parse in progress: the room it began with and the
// work its open levels owe.
struct Nest {
  size_t startRoom = 0;
  size_t owed = 0;
  int levels = 0;
};
thread_local Nest tNest;

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
const size_t TclDepthGuard::kFloor = 128 * 1024;
#else
const size_t TclDepthGuard::kFloor = 64 * 1024;
#endif
const size_t TclDepthGuard::kNestLevel = 640;
const size_t TclDepthGuard::kFilePatternLevel = 1024;

bool TclDepthGuard::roomToParse() { return roomToParse(KtStackRoomQuick()); }

bool TclDepthGuard::roomToNest(size_t startRoom, size_t room, size_t owed) {
  return room >= kFloor && startRoom >= kFloor && startRoom - kFloor >= owed;
}

bool TclDepthGuard::enterParse(size_t owed) {
  size_t room = KtStackRoomQuick();
  size_t startRoom = tNest.levels == 0 ? room : tNest.startRoom;
  if (!roomToNest(startRoom, room, tNest.owed + owed)) return false;
  tNest.startRoom = startRoom;
  tNest.owed += owed;
  ++tNest.levels;
  return true;
}

void TclDepthGuard::leaveParse(size_t owed) {
  tNest.owed -= owed;
  --tNest.levels;
}

size_t TclDepthGuard::patternStack(const char* pattern, size_t length) {
  // A literal pattern is a chain of its characters.
  if (length >= 4 && memcmp(pattern, "***=", 4) == 0) return times(length - 4, kElementLevel);
  // Every character counts as an element, and every one that may open a
  // level counts that too, wherever it stands (in a bracket expression, after
  // a backslash): the bound holds whatever the syntax flags are.
  std::vector<size_t> outer;  // the sums of the enclosing groups
  size_t sum = 0;
  size_t last = 0;  // the atom a bound copies
  const char* end = pattern + length;
  for (const char* p = pattern; p < end; ++p) {
    sum = add(sum, kElementLevel);
    switch (*p) {
      case '(':
        sum = add(sum, kPatternLevel);
        if (p + 2 < end && p[1] == '?' && (p[2] == '=' || p[2] == '!')) sum = add(sum, kLookaheadLevel);
        outer.push_back(sum);
        sum = 0;
        last = 0;
        continue;
      case ')':
        if (!outer.empty()) {
          last = sum;
          sum = add(outer.back(), sum);
          outer.pop_back();
          continue;
        }
        break;
      case '*':
      case '+':
      case '?':
        sum = add(sum, kPatternLevel);
        continue;
      case '{': {
        sum = add(sum, kPatternLevel);
        const char* boundEnd = nullptr;
        size_t copies = boundCopies(p, end, &boundEnd);
        if (copies > 0) {
          sum = add(sum, times(last, copies - 1));
          p = boundEnd;
          continue;
        }
        break;
      }
      case '\\':
        if (p + 1 < end && p[1] >= '0' && p[1] <= '9') sum = add(sum, kPatternLevel);
        break;
      default:
        break;
    }
    last = kElementLevel;
  }
  for (size_t open : outer) sum = add(sum, open);
  return sum;
}

bool TclDepthGuard::roomForPattern(const char* pattern, size_t length, size_t room) {
  if (room < kFloor) return false;
  size_t usable = room - kFloor;
  // Without a bound no character costs more than these: no need to look closer.
  if (length <= usable / (kElementLevel + kPatternLevel + kLookaheadLevel) && !memchr(pattern, '{', length)) return true;
  return patternStack(pattern, length) <= usable;
}

bool TclDepthGuard::roomForPattern(const char* pattern, size_t length) {
  return roomForPattern(pattern, length, KtStackRoomQuick());
}

size_t TclDepthGuard::filePatternStack(const char* pattern, size_t length) {
  // `glob` goes a level deeper for each brace group it expands and for each
  // directory of the pattern.
  size_t levels = 1;
  for (size_t i = 0; i < length; ++i)
    if (pattern[i] == '{' || pattern[i] == '/') ++levels;
  return times(levels, kFilePatternLevel);
}

bool TclDepthGuard::roomForFilePattern(const char* pattern, size_t length) {
  size_t room = KtStackRoomQuick();
  return room >= kFloor && filePatternStack(pattern, length) <= room - kFloor;
}
