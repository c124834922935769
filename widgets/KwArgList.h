#pragma once
// KwArgList is a growable Xt argument list (name and value pairs for
// XtCreateWidget, XtSetValues and the Motif creation functions). It also owns
// the compound strings it hands out through addString: they live until the
// list is cleared or destroyed. A copy of a list gets its own copies of those
// strings, with its entries pointing at the copies, so it may outlive the source.
// The attach functions add form attachments by side letters: "B"/"b" bottom,
// "L"/"l" left, "R"/"r" right, "T"/"t" top; any other letter is a programming
// error that prints "invalid direction" and aborts.

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <iosfwd>

#include "base/KtArray.h"

class KwXmStr;

class KwArgList {
public:
  KwArgList() = default;
  // Name and value pairs ending with a null name; a null first name gives an empty list.
  // Values are read as XtArgVal: pass integers and pointers cast to it.
  KwArgList(const char* firstName, ...);
  // One "labelString" entry with the string's compound string, not owned.
  explicit KwArgList(const KwXmStr& label);
  KwArgList(const KwArgList& other);
  KwArgList& operator=(const KwArgList& other);
  ~KwArgList() { clear(); }

  unsigned count() const { return unsigned(args_.count()); }
  // For XtCreateWidget and friends; null when the list is empty.
  ArgList args() { return args_.count() ? args_.data() : nullptr; }

  void add(const char* name, XtArgVal value);
  template <class T>
  void add(const char* name, T* pointer) {
    add(name, reinterpret_cast<XtArgVal>(pointer));
  }
  void addArgs(const Arg* args, unsigned count);
  void append(const KwArgList& other) { addArgs(other.args_.data(), other.count()); }
  void append(const Arg* args, unsigned count) { addArgs(args, count); }
  // Keeps the first n entries, or adds empty ones up to n.
  void resize(unsigned n);
  // The value of the first entry of that name; 0 when there is none.
  XtArgVal find(const char* name) const;
  XtArgVal find(const char* name, bool* found) const;
  // XtSetValues with every entry; nothing for an empty list.
  void setValues(Widget widget);
  // Drops every entry and deletes the owned compound strings.
  void clear();

  // A compound string of text that the list owns; add it as a value yourself.
  XmString addString(const char* text);

  // "KwArgList: [", one line per entry (name and value), "]".
  void dump(std::ostream& out) const;

  void attachForm(const char* sides);
  void attachForm(const char* sides, int offset);
  void attachOppositeForm(const char* sides);
  void attachOppositeForm(const char* sides, int offset);
  // Only the first letter of side counts.
  void attachWidget(const char* side, Widget widget);
  void attachWidget(const char* side, Widget widget, int offset);
  void attachOppositeWidget(const char* side, Widget widget);
  void attachOppositeWidget(const char* side, Widget widget, int offset);
  void attachPosition(const char* sides, int position);
  void attachPosition(const char* sides, int position, int offset);

private:
  void attachSides(const char* sides, unsigned char attachment, const int* offset);
  void attachSide(char side, unsigned char attachment, Widget widget, const int* offset);
  void copyFrom(const KwArgList& other);

  KtDArray<Arg> args_;
  KtDArray<KwXmStr*> strings_;
};

// The constraint resources of one side of a form child.
struct KwAttachmentResources {
  const char* attachment;
  const char* widget;
  const char* offset;
  const char* position;
};
// The resources of the side letter; null for any other letter.
const KwAttachmentResources* KwSideResources(char side);
