#include "shell/TclGlobMatch.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/KtArray.h"

// Each matcher is Tcl's own, step for step, with its recursion unrolled: where
// Tcl's function meets a "*" it tries the rest of the pattern at one text
// position after another, calling itself, and returns 1 as soon as a call
// does. Here such a "*" becomes a frame on a heap stack that holds the next
// position to try; a step that ends (Tcl's `return`) hands its answer to the
// newest frame, which either ends too or tries its next position.

namespace {

// The open "*" of a match: the text position to try next, the pattern after
// the "*", its first unit and that unit as a (case-folded) character.
template <class Unit>
struct Star {
  const Unit* text;
  const Unit* pattern;
  int first;
  int folded;
};

// A stack of frames in a small inline block that moves to the heap, growing
// geometrically, when a pattern opens more.
template <class Frame>
class FrameStack {
public:
  FrameStack() = default;
  ~FrameStack() {
    if (frames_ != inline_) free(frames_);
  }
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;

  bool empty() const { return count_ == 0; }
  Frame& top() { return frames_[count_ - 1]; }
  void pop() { --count_; }
  Frame& push(const Frame& frame) {
    if (count_ == capacity_) grow();
    frames_[count_] = frame;
    return frames_[count_++];
  }

private:
  void grow() {
    size_t capacity = capacity_ * 2;
    void* block = frames_ == inline_ ? malloc(capacity * sizeof(Frame)) : realloc(frames_, capacity * sizeof(Frame));
    if (!block) KtArrayAllocFailed(capacity, capacity * sizeof(Frame));
    if (frames_ == inline_) memcpy(block, inline_, count_ * sizeof(Frame));
    frames_ = static_cast<Frame*>(block);
    capacity_ = capacity;
  }

  static const size_t kInline = 32;
  Frame inline_[kInline];
  Frame* frames_ = inline_;
  size_t count_ = 0;
  size_t capacity_ = kInline;
};

// Tcl's TclUtfToUCS4: one character of UTF-8 as Tcl reads it (a surrogate
// pair as one character), through Tcl's public reader.
inline int utfToUcs4(const char* src, int* ucs4) {
  if (static_cast<unsigned char>(*src) < 0x80) {
    *ucs4 = static_cast<unsigned char>(*src);
    return 1;
  }
  Tcl_UniChar ch = 0;
  int length = Tcl_UtfToUniChar(src, &ch);
  if ((ch & ~0x3FF) == 0xD800) {
    Tcl_UniChar low = ch;
    int length2 = Tcl_UtfToUniChar(src + length, &low);
    if ((low & ~0x3FF) == 0xDC00) {
      *ucs4 = (((ch & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
      return length + length2;
    }
  }
  *ucs4 = ch;
  return length;
}

// Tcl's TclUCS4ToLower. Tcl 8.6 with 16-bit Tcl_UniChar has no case for
// characters beyond 16 bits and leaves them as they are.
inline int ucs4ToLower(int ch) {
  if (ch < 0x80) return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch;
  if (ch <= 0xFFFF || sizeof(Tcl_UniChar) > 2) return Tcl_UniCharToLower(ch);
  return ch;
}

inline int lowerAscii(unsigned char c) { return tolower(c); }

}  // namespace

int TclGlobMatchUtf(const char* str, const char* pattern, int nocase) {
  using Frame = Star<char>;
  FrameStack<Frame> stars;
  int ch1 = 0;
  int ch2 = 0;
  // Tcl's "cruise": skips the text to where the unit after the "*" may match.
  auto cruise = [&](Frame& star) {
    int p = star.first;
    if (p == '[' || p == '?' || p == '\\') return;
    int charLen;
    if (nocase) {
      while (*star.text) {
        charLen = utfToUcs4(star.text, &ch1);
        if (star.folded == ch1 || star.folded == ucs4ToLower(ch1)) break;
        star.text += charLen;
      }
    } else {
      while (*star.text) {
        charLen = utfToUcs4(star.text, &ch1);
        if (star.folded == ch1) break;
        star.text += charLen;
      }
    }
  };
  for (;;) {
    int result;
    // Tcl's loop from (str, pattern), up to its return or its next "*".
    for (;;) {
      int p = *pattern;
      if (p == '\0') {
        result = *str == '\0';
        break;
      }
      if (*str == '\0' && p != '*') {
        result = 0;
        break;
      }
      if (p == '*') {
        while (*(++pattern) == '*') {
        }
        p = *pattern;
        if (p == '\0') {
          result = 1;
          break;
        }
        if (static_cast<unsigned char>(*pattern) < 0x80) {
          ch2 = nocase ? lowerAscii(static_cast<unsigned char>(*pattern)) : static_cast<unsigned char>(*pattern);
        } else {
          utfToUcs4(pattern, &ch2);
          if (nocase) ch2 = ucs4ToLower(ch2);
        }
        Frame& star = stars.push(Frame{str, pattern, p, ch2});
        cruise(star);
        str = star.text;
        continue;
      }
      if (p == '?') {
        pattern++;
        str += utfToUcs4(str, &ch1);
        continue;
      }
      if (p == '[') {
        int startChar = 0;
        int endChar = 0;
        pattern++;
        if (static_cast<unsigned char>(*str) < 0x80) {
          ch1 = nocase ? lowerAscii(static_cast<unsigned char>(*str)) : static_cast<unsigned char>(*str);
          str++;
        } else {
          str += utfToUcs4(str, &ch1);
          if (nocase) ch1 = ucs4ToLower(ch1);
        }
        bool matched = false;
        result = 0;
        for (;;) {
          if (*pattern == ']' || *pattern == '\0') break;
          if (static_cast<unsigned char>(*pattern) < 0x80) {
            startChar = nocase ? lowerAscii(static_cast<unsigned char>(*pattern)) : static_cast<unsigned char>(*pattern);
            pattern++;
          } else {
            pattern += utfToUcs4(pattern, &startChar);
            if (nocase) startChar = ucs4ToLower(startChar);
          }
          if (*pattern == '-') {
            pattern++;
            if (*pattern == '\0') break;
            if (static_cast<unsigned char>(*pattern) < 0x80) {
              endChar = nocase ? lowerAscii(static_cast<unsigned char>(*pattern)) : static_cast<unsigned char>(*pattern);
              pattern++;
            } else {
              pattern += utfToUcs4(pattern, &endChar);
              if (nocase) endChar = ucs4ToLower(endChar);
            }
            if ((startChar <= ch1 && ch1 <= endChar) || (endChar <= ch1 && ch1 <= startChar)) {
              matched = true;
              break;
            }
          } else if (startChar == ch1) {
            matched = true;
            break;
          }
        }
        if (!matched) break;
        // An unclosed bracket that matched ends the pattern.
        bool closed = true;
        while (*pattern != ']') {
          if (*pattern == '\0') {
            closed = false;
            break;
          }
          pattern++;
        }
        if (!closed) {
          result = *str == '\0';
          break;
        }
        pattern++;
        continue;
      }
      if (p == '\\') {
        pattern++;
        if (*pattern == '\0') {
          result = 0;
          break;
        }
      }
      str += utfToUcs4(str, &ch1);
      pattern += utfToUcs4(pattern, &ch2);
      if (nocase) {
        if (ucs4ToLower(ch1) != ucs4ToLower(ch2)) {
          result = 0;
          break;
        }
      } else if (ch1 != ch2) {
        result = 0;
        break;
      }
    }
    // The answer goes to the newest open "*".
    for (;;) {
      if (result == 1 || stars.empty()) return result;
      Frame& star = stars.top();
      if (*star.text == '\0') {
        stars.pop();
        continue;
      }
      star.text += utfToUcs4(star.text, &ch1);
      cruise(star);
      str = star.text;
      pattern = star.pattern;
      break;
    }
  }
}

namespace {

// TclUniCharMatch and TclByteArrayMatch are the same steps on counted text of
// 16-bit or 8-bit units; bytes are never case-folded. Tcl's reads the unit at
// a pattern's end (a terminator it may hold, or whatever lies past a byte
// array); this tests for the end first, which answers the same where a
// terminator is there and reads nothing where none is.
template <class Unit>
int globMatchCounted(const Unit* string, int strLen, const Unit* pattern, int ptnLen, int nocase) {
  using Frame = Star<Unit>;
  FrameStack<Frame> stars;
  const Unit* const stringEnd = string + strLen;
  const Unit* const patternEnd = pattern + ptnLen;
  auto fold = [nocase](Unit unit) { return nocase ? Unit(Tcl_UniCharToLower(unit)) : unit; };
  auto cruise = [&](Frame& star) {
    Unit p = Unit(star.folded);
    if (p == '[' || p == '?' || p == '\\') return;
    if (nocase) {
      while (star.text < stringEnd && p != *star.text && p != fold(*star.text)) star.text++;
    } else {
      while (star.text < stringEnd && p != *star.text) star.text++;
    }
  };
  for (;;) {
    int result;
    for (;;) {
      if (pattern == patternEnd) {
        result = string == stringEnd;
        break;
      }
      Unit p = *pattern;
      if (string == stringEnd && p != '*') {
        result = 0;
        break;
      }
      if (p == '*') {
        while (++pattern < patternEnd && *pattern == '*') {
        }
        if (pattern == patternEnd) {
          result = 1;
          break;
        }
        p = fold(*pattern);
        Frame& star = stars.push(Frame{string, pattern, p, p});
        cruise(star);
        string = star.text;
        continue;
      }
      if (p == '?') {
        pattern++;
        string++;
        continue;
      }
      if (p == '[') {
        Unit startChar, endChar;
        pattern++;
        Unit ch1 = fold(*string);
        string++;
        bool matched = false;
        for (;;) {
          if (pattern == patternEnd || *pattern == ']') break;
          startChar = fold(*pattern);
          pattern++;
          if (pattern < patternEnd && *pattern == '-') {
            pattern++;
            if (pattern == patternEnd) break;
            endChar = fold(*pattern);
            pattern++;
            if ((startChar <= ch1 && ch1 <= endChar) || (endChar <= ch1 && ch1 <= startChar)) {
              matched = true;
              break;
            }
          } else if (startChar == ch1) {
            matched = true;
            break;
          }
        }
        if (!matched) {
          result = 0;
          break;
        }
        // An unclosed bracket that matched ends the pattern.
        while (pattern < patternEnd && *pattern != ']') pattern++;
        if (pattern < patternEnd) pattern++;
        continue;
      }
      if (p == '\\') {
        if (++pattern == patternEnd) {
          result = 0;
          break;
        }
      }
      if (fold(*string) != fold(*pattern)) {
        result = 0;
        break;
      }
      string++;
      pattern++;
    }
    // The answer goes to the newest open "*".
    for (;;) {
      if (result == 1 || stars.empty()) return result;
      Frame& star = stars.top();
      if (star.text == stringEnd) {
        stars.pop();
        continue;
      }
      star.text++;
      cruise(star);
      string = star.text;
      pattern = star.pattern;
      break;
    }
  }
}

}  // namespace

int TclGlobMatchUnicode(const Tcl_UniChar* string, int strLen, const Tcl_UniChar* pattern, int ptnLen, int nocase) {
  return globMatchCounted(string, strLen, pattern, ptnLen, nocase);
}

int TclGlobMatchBytes(const unsigned char* string, int strLen, const unsigned char* pattern, int ptnLen) {
  return globMatchCounted(string, strLen, pattern, ptnLen, 0);
}
