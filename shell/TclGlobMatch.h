#pragma once
// Tcl's glob matching ("*", "?", "[...]" and "\" in `string match`,
// `lsearch -glob`, `switch -glob`, `glob`, `array names` and the like) with
// Tcl's own answers, quirks included, on the three forms Tcl matches in:
// UTF-8 text (Tcl_StringCaseMatch), Tcl_UniChar text (TclUniCharMatch) and
// bytes (TclByteArrayMatch). Tcl's own functions call themselves once for
// every "*" of the pattern still open and try every way of spreading the text
// over them, which takes time exponential in the number of "*" and stack in
// proportion to it; these take at most |pattern| x |text| steps and a stack
// of fixed size, and allocate nothing. The program's overrides of Tcl's
// matchers hand on to them.

#include <tcl.h>

// As Tcl_StringCaseMatch: 1 when the NUL-terminated text matches the
// NUL-terminated pattern, else 0; nocase non-zero ignores case.
int TclGlobMatchUtf(const char* text, const char* pattern, int nocase);
// As TclUniCharMatch, on counted text and pattern.
int TclGlobMatchUnicode(const Tcl_UniChar* text, int textLength, const Tcl_UniChar* pattern, int patternLength,
                        int nocase);
// As TclByteArrayMatch, on counted bytes; always case-sensitive. Where a
// bracket is left open Tcl's reads the bytes past the pattern's end, and its
// answer depends on them; this one reads none and takes the end as the end.
int TclGlobMatchBytes(const unsigned char* text, int textLength, const unsigned char* pattern, int patternLength);
