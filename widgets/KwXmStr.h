#pragma once
// KwXmStr holds one Motif compound string, or none, and frees it with itself.
// Strings are made from text with XmStringCreateLtoR and the default font-list
// tag, so a line end in the text starts a new line. Copies hold copies of the
// string (XmStringCopy); nothing is shared.
// Beside it, the free compound-string functions of the toolkit.

#include <Xm/Xm.h>

#include "base/KtStr.h"

class KwXmStr {
public:
  KwXmStr() = default;
  explicit KwXmStr(const char* text) { set(text); }
  explicit KwXmStr(const KtStr& text) { set(text); }
  KwXmStr(const KwXmStr& other);
  KwXmStr& operator=(const KwXmStr& other);
  ~KwXmStr() { free(); }

  // Replaces the held string by one made of text (none for a null text).
  void set(const char* text);
  void set(const KtStr& text) { set(text.isNull() ? nullptr : text.chars()); }
  // The text for the default tag; null when there is no string or no text.
  KtStr text() const;
  XmString xmString() const { return string_; }
  bool isNull() const { return string_ == nullptr; }
  void free();

private:
  XmString string_ = nullptr;
};

// A new compound string of text (default tag); the caller frees it.
XmString KwTextToXmString(const char* text);
// The text of a compound string for the default tag. The text lives in one
// static buffer that the next call frees: not reentrant. Null when none.
const char* KwXmStringToText(XmString string);
void KwFreeXmString(XmString string);
