#include "shell/TclDepthGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/KtStack.h"

namespace {

// Stack per element of Tcl's regular-expression code, with a margin over what
// it takes on x86-64: a character or bracket expression about 64 bytes (the
// compiler walks the chain of states recursively), an alternative about 32,
// a group or quantifier about 450 (800 in the sanitizer build), a lookahead
// constraint nested in another about 17 KB (40 KB) when matched.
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

// Tcl's regular-expression code works on 16-bit characters: a character
// beyond U+FFFF (four bytes of UTF-8) is two of them.
size_t characterWidth(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }
bool continuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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
const size_t TclDepthGuard::kCommandLevel = 2048;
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

namespace {

// What a pattern costs Tcl's regular-expression code, in elements of its
// chain of states (which the compiler walks recursively) and in bytes of the
// levels it may nest (which the compiler and the matcher both recurse on).
struct PatternCost {
  size_t elements = 0;
  size_t levels = 0;
  size_t deepestLookahead = 0;  // lookahead constraints nested in one another
};

PatternCost patternCost(const char* pattern, size_t length) {
  PatternCost cost;
  const char* end = pattern + length;
  // A literal pattern is a chain of its characters.
  if (length >= 4 && memcmp(pattern, "***=", 4) == 0) {
    for (const char* p = pattern + 4; p < end; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (!continuationByte(c)) cost.elements += characterWidth(c);
    }
    return cost;
  }
  // Every character counts as an element, and every one that may open a
  // level counts that too, wherever it stands (in a bracket expression, after
  // a backslash): the bound holds whatever the syntax flags are.
  struct Open {
    size_t elements;  // the enclosing group's so far
    bool lookahead;   // this group is a lookahead constraint
  };
  std::vector<Open> outer;
  size_t elements = 0;  // of the current group
  size_t last = 0;      // of the atom a bound copies
  size_t lookaheads = 0;
  for (const char* p = pattern; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (continuationByte(c)) continue;
    elements = add(elements, characterWidth(c));
    switch (c) {
      case '(': {
        cost.levels = add(cost.levels, kPatternLevel);
        bool lookahead = p + 2 < end && p[1] == '?' && (p[2] == '=' || p[2] == '!');
        if (lookahead) cost.deepestLookahead = std::max(cost.deepestLookahead, ++lookaheads);
        outer.push_back({elements, lookahead});
        elements = 0;
        last = 0;
        continue;
      }
      case ')':
        if (!outer.empty()) {
          last = elements;
          elements = add(outer.back().elements, elements);
          if (outer.back().lookahead) --lookaheads;
          outer.pop_back();
          continue;
        }
        break;
      case '|':
        // Alternatives are a chain of the matcher's too.
        cost.levels = add(cost.levels, kElementLevel);
        last = 0;
        continue;
      case '*':
      case '+':
      case '?':
        cost.levels = add(cost.levels, kPatternLevel);
        continue;
      case '{': {
        cost.levels = add(cost.levels, kPatternLevel);
        const char* boundEnd = nullptr;
        size_t copies = boundCopies(p, end, &boundEnd);
        if (copies > 0) {
          elements = add(elements, times(last, copies - 1));
          p = boundEnd;
          continue;
        }
        break;
      }
      case '\\':
        if (p + 1 < end && p[1] >= '0' && p[1] <= '9') cost.levels = add(cost.levels, kPatternLevel);
        break;
      default:
        break;
    }
    last = characterWidth(c);
  }
  for (const Open& open : outer) elements = add(elements, open.elements);
  cost.elements = elements;
  return cost;
}

size_t matchStack(const PatternCost& cost) {
  return add(cost.levels, times(cost.deepestLookahead, kLookaheadLevel));
}

}  // namespace

size_t TclDepthGuard::patternStack(const char* pattern, size_t length) {
  PatternCost cost = patternCost(pattern, length);
  return add(times(cost.elements, kElementLevel), matchStack(cost));
}

size_t TclDepthGuard::patternMatchStack(const char* pattern, size_t length) {
  return matchStack(patternCost(pattern, length));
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

bool TclDepthGuard::roomToMatchPattern(const char* pattern, size_t length, size_t room) {
  if (room < kFloor) return false;
  size_t usable = room - kFloor;
  // No character costs the matcher more than these: no need to look closer.
  if (length <= usable / (kElementLevel + kPatternLevel + kLookaheadLevel)) return true;
  return patternMatchStack(pattern, length) <= usable;
}

bool TclDepthGuard::roomToMatchPattern(const char* pattern, size_t length) {
  return roomToMatchPattern(pattern, length, KtStackRoomQuick());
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
