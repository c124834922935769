#include "widgets/KwXmStr.h"

KwXmStr::KwXmStr(const KwXmStr& other) : string_(other.string_ ? XmStringCopy(other.string_) : nullptr) {}

KwXmStr& KwXmStr::operator=(const KwXmStr& other) {
  if (this != &other) {
    free();
    if (other.string_) string_ = XmStringCopy(other.string_);
  }
  return *this;
}

void KwXmStr::set(const char* text) {
  free();
  if (text) string_ = KwTextToXmString(text);
}

KtStr KwXmStr::text() const {
  if (!string_) return KtStr();
  char* chars = nullptr;
  if (!XmStringGetLtoR(string_, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &chars) || !chars) return KtStr();
  KtStr result(chars);
  XtFree(chars);
  return result;
}

void KwXmStr::free() {
  if (string_) XmStringFree(string_);
  string_ = nullptr;
}

XmString KwTextToXmString(const char* text) {
  return XmStringCreateLtoR(const_cast<char*>(text), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
}

const char* KwXmStringToText(XmString string) {
  static char* buffer = nullptr;
  if (buffer) XtFree(buffer);
  buffer = nullptr;
  if (string && !XmStringGetLtoR(string, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &buffer)) buffer = nullptr;
  return buffer;
}

void KwFreeXmString(XmString string) {
  if (string) XmStringFree(string);
}
