/*
 * Wraps Motif compound strings: text becomes a string through XmStringCreateLtoR with the default
 * tag, and a string becomes text through XmStringUnparse with a shared parse table. KwXmStr::text
 * copies the unparsed characters into a KtStr and frees them, while KwXmStringToText keeps them in
 * a static buffer.
 */
#include "widgets/KwXmStr.h"

namespace {

// The text of every segment, separators as line ends; a new string or null.
char* unparse(XmString string) {
  // The table is built on the first call and kept for every later one. Its single mapping pairs
  // the pattern "\n" with a separator, so unparsing writes each separator back as a line end.
  static XmParseTable table = nullptr;
  if (!table) {
    XmString separator = XmStringSeparatorCreate();
    Arg args[3];
    XtSetArg(args[0], XmNincludeStatus, XmINSERT);
    XtSetArg(args[1], XmNsubstitute, separator);
    XtSetArg(args[2], XmNpattern, "\n");
    table = reinterpret_cast<XmParseTable>(XtMalloc(sizeof(XmParseMapping)));
    table[0] = XmParseMappingCreate(args, 3);
    XmStringFree(separator);
  }
  return static_cast<char*>(
      XmStringUnparse(string, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, table, 1, XmOUTPUT_ALL));
}

}  // namespace

KwXmStr::KwXmStr(const KwXmStr& other) : string_(other.string_ ? XmStringCopy(other.string_) : nullptr) {}

KwXmStr& KwXmStr::operator=(const KwXmStr& other) {
  // Without this check, assigning an object to itself would free the string before copying it.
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
  char* chars = unparse(string_);
  if (!chars) return KtStr();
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
  buffer = string ? unparse(string) : nullptr;
  return buffer;
}

void KwFreeXmString(XmString string) {
  if (string) XmStringFree(string);
}
