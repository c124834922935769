#include "shell/TclGlobMatch.h"

#include <cctype>
#include <cstring>

// One matcher for the three forms, with Tcl's steps: what a "*", "?", "[...]",
// "\" or literal does at one text position is Tcl's, step for step. Where Tcl
// tries the rest of the pattern after a "*" at every text position in turn,
// calling itself, this one keeps only the newest "*" and, on a mismatch,
// resumes it one character further on; an older "*" is never resumed. That
// gives Tcl's answers because every step after a "*" consumes exactly one
// character and depends only on the text from there on: the newest "*" is
// first reached at the earliest position any choice of the older ones could
// reach it, and a "*" that matches nothing from one position matches nothing
// from a later one. Each retry moves the text position forward, so a match
// takes at most |pattern| steps per character of text, and a stack of fixed
// size.

namespace {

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

// NUL-terminated UTF-8, as Tcl_StringCaseMatch reads it: characters of one
// to six bytes; in a bracket and after a "*" an ASCII byte is folded by the C
// library, any other character by Tcl.
template <bool Nocase>
struct Utf {
  using Unit = char;
  static constexpr bool nocase = Nocase;

  bool textEnd(const char* s) const { return *s == '\0'; }
  bool patternEnd(const char* p) const { return *p == '\0'; }
  // The unit that tells "*", "?", "[" and "\"; after a "*", the one that
  // tells whether the text is skipped to a literal.
  int special(const char* p) const { return *p; }
  int starSpecial(const char* p) const { return *p; }
  int next(const char*& s) const {
    int ch;
    s += utfToUcs4(s, &ch);
    return ch;
  }
  int lower(int ch) const { return ucs4ToLower(ch); }
  int nextFolded(const char*& s) const {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c < 0x80) {
      ++s;
      return nocase ? tolower(c) : c;
    }
    int ch = next(s);
    return nocase ? ucs4ToLower(ch) : ch;
  }
  // The first character from `s` on that is `literal` (folded: it or its
  // lower case), or the end. An ASCII byte is always a character of its own
  // and no other character reads as one (but NUL, which Tcl writes C0 80),
  // so a case-sensitive ASCII literal is found byte by byte.
  const char* find(const char* s, int literal) const {
    if (!nocase && literal > 0 && literal < 0x80) return strchrnul(s, literal);
    while (*s) {
      const char* at = s;
      int ch = next(s);
      if (literal == ch || (nocase && literal == ucs4ToLower(ch))) return at;
    }
    return s;
  }
};

// Counted Tcl_UniChar text (TclUniCharMatch) or bytes (TclByteArrayMatch),
// one character a unit; bytes are never folded. Tcl's reads the unit at a
// pattern's end (a terminator it may hold, or whatever lies past a byte
// array); this tests for the end first, which answers the same where a
// terminator is there and reads nothing where none is.
template <class U, bool Nocase>
struct Counted {
  using Unit = U;
  static constexpr bool nocase = Nocase;
  const U* textStop;
  const U* patternStop;

  bool textEnd(const U* s) const { return s == textStop; }
  bool patternEnd(const U* p) const { return p == patternStop; }
  int special(const U* p) const { return *p; }
  int starSpecial(const U* p) const { return nocase ? lower(*p) : *p; }
  int next(const U*& s) const { return *s++; }
  int lower(int ch) const { return U(Tcl_UniCharToLower(ch)); }
  int nextFolded(const U*& s) const {
    int ch = *s++;
    return nocase ? lower(ch) : ch;
  }
  // As Utf::find; a byte is found by memchr.
  const U* find(const U* s, int literal) const {
    if (sizeof(U) == 1 && !nocase) {
      const void* at = memchr(s, literal, size_t(textStop - s));
      return at ? static_cast<const U*>(at) : textStop;
    }
    while (s != textStop && literal != *s && !(nocase && literal == lower(*s))) ++s;
    return s;
  }
};

// Tcl's "cruise" after a "*" whose pattern goes on with a literal: the first
// text position, from `text` on, where that literal may match (or the end).
template <class Form>
inline const typename Form::Unit* cruise(const Form& form, int key, int literal, const typename Form::Unit* text) {
  if (key == '[' || key == '?' || key == '\\') return text;
  return form.find(text, literal);
}

template <class Form>
int globMatch(const Form form, const typename Form::Unit* str, const typename Form::Unit* pattern) {
  using Unit = typename Form::Unit;
  constexpr bool nocase = Form::nocase;
  // The newest "*": the pattern after it, the unit of that which tells a
  // literal, its first character (folded), and the text position where the
  // rest was last tried.
  const Unit* starPattern = nullptr;
  int starKey = 0;
  int starChar = 0;
  const Unit* starText = nullptr;
  for (;;) {
    // One try from (str, pattern), up to its answer or the next "*".
    int result = 0;
    for (;;) {
      if (form.patternEnd(pattern)) {
        result = form.textEnd(str);
        break;
      }
      int p = form.special(pattern);
      if (form.textEnd(str) && p != '*') break;
      if (p == '*') {
        do {
          ++pattern;
        } while (!form.patternEnd(pattern) && *pattern == '*');
        if (form.patternEnd(pattern)) return 1;
        starPattern = pattern;
        starKey = form.starSpecial(pattern);
        const Unit* first = pattern;
        starChar = form.nextFolded(first);
        starText = cruise(form, starKey, starChar, str);
        str = starText;
        continue;
      }
      if (p == '?') {
        ++pattern;
        form.next(str);
        continue;
      }
      if (p == '[') {
        ++pattern;
        int ch = form.nextFolded(str);
        bool matched = false;
        for (;;) {
          if (form.patternEnd(pattern) || *pattern == ']') break;
          int startChar = form.nextFolded(pattern);
          if (!form.patternEnd(pattern) && *pattern == '-') {
            ++pattern;
            if (form.patternEnd(pattern)) break;
            int endChar = form.nextFolded(pattern);
            if ((startChar <= ch && ch <= endChar) || (endChar <= ch && ch <= startChar)) {
              matched = true;
              break;
            }
          } else if (startChar == ch) {
            matched = true;
            break;
          }
        }
        if (!matched) break;
        // Past the closing "]"; a bracket left open ends the pattern.
        while (!form.patternEnd(pattern) && *pattern != ']') ++pattern;
        if (!form.patternEnd(pattern)) ++pattern;
        continue;
      }
      if (p == '\\') {
        ++pattern;
        if (form.patternEnd(pattern)) break;
      }
      int ch1 = form.next(str);
      int ch2 = form.next(pattern);
      if (nocase ? form.lower(ch1) != form.lower(ch2) : ch1 != ch2) break;
    }
    if (result == 1 || !starPattern || form.textEnd(starText)) return result;
    // The newest "*" takes one character more.
    form.next(starText);
    starText = cruise(form, starKey, starChar, starText);
    str = starText;
    pattern = starPattern;
  }
}

}  // namespace

int TclGlobMatchUtf(const char* str, const char* pattern, int nocase) {
  return nocase ? globMatch(Utf<true>{}, str, pattern) : globMatch(Utf<false>{}, str, pattern);
}

int TclGlobMatchUnicode(const Tcl_UniChar* string, int strLen, const Tcl_UniChar* pattern, int ptnLen, int nocase) {
  const Tcl_UniChar* stringEnd = string + strLen;
  const Tcl_UniChar* patternEnd = pattern + ptnLen;
  return nocase ? globMatch(Counted<Tcl_UniChar, true>{stringEnd, patternEnd}, string, pattern)
                : globMatch(Counted<Tcl_UniChar, false>{stringEnd, patternEnd}, string, pattern);
}

int TclGlobMatchBytes(const unsigned char* string, int strLen, const unsigned char* pattern, int ptnLen) {
  return globMatch(Counted<unsigned char, false>{string + strLen, pattern + ptnLen}, string, pattern);
}
