#pragma once
// TclDataMemberObject<Derived, Data> is the common part of every data set member:
// the object a script reaches at .<set>.<name>, created by the set's "create" and
// deleted by its "destroy" or with the set. It carries its member name and the
// data object that the set made for it; the set owns that data and deletes it
// after the member, and the member never deletes it.
// It has no children: every path below it names nothing (members with
// sub-objects override classes and object).
//
// Derived names its Tcl class in `static constexpr const char* kClassName` and
// provides the method body
//   int runMethod(TclHandler*, const KtStr& method, int argc, const char** argv, const char* path);
// which handleCommand reaches through TclRunClassCommand.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;

// Reads a path component "body<N>": the word "body" and a decimal integer N
// (leading blanks and a sign allowed, nothing after the digits). False for any
// other component; *n is set only on success.
inline bool TclBodyComponent(const KtStr& component, int* n) {
  if (component.isNull() || component.length() < 4 || component.left(4) != "body") return false;
  int value = 0;
  if (!component.from(4).toInt(value)) return false;
  *n = value;
  return true;
}

// The same for the `length` characters at `text`, read in place.
inline bool TclBodyComponent(const char* text, size_t length, int* n) {
  if (length < 4 || std::memcmp(text, "body", 4) != 0) return false;
  char digits[32];
  size_t count = length - 4;
  if (count >= sizeof digits) return TclBodyComponent(KtStr(text, unsigned(length)), n);
  std::memcpy(digits, text + 4, count);
  digits[count] = '\0';
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(digits, &end, 10);
  if (end == digits || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  *n = int(value);
  return true;
}

// The result of a "bodies" method (paths: one "<path>.body<N>\n" per entry)
// or a "body_ids" method (one "<id> " per entry), over the table positions N
// from 0 below count, in order. idAt(N) gives the id written for the entry at
// N, or nothing for an empty one.
template <class IdAt>
KtStr TclBodyListText(const char* path, bool paths, int count, IdAt idAt) {
  KtStr text("");
  for (int n = 0; n < count; ++n) {
    std::optional<int> id = idAt(n);
    if (!id) continue;
    if (paths) {
      text += path;
      text.appendf(".body%d\n", n);
    } else {
      text.appendf("%d ", *id);
    }
  }
  return text;
}

template <class Derived, class Data>
class TclDataMemberObject : public TclObject {
public:
  // data: not owned; the set deletes it after this member.
  TclDataMemberObject(Data* data, const KtStr& name) : data_(data), name_(name) {}
  // Forgets the data without deleting it.
  ~TclDataMemberObject() override { data_ = nullptr; }

  const KtStr& name() const { return name_; }
  Data* data() const { return data_; }

  // Null path: Derived::kClassName, "Object"; any other path: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override {
    if (!path.isNull()) return TclObject::classes(path);
    return TclClassListOf<Derived>();
  }
  // Null path: this member, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override {
    if (!path.isNull()) return TclObject::object(path);
    return TclObjectRef{this, 0};
  }

  // The command procedure of every entry of Derived's method table.
  static int handleCommand(int argc, const char** argv, void* record) {
    return TclRunClassCommand(argc, argv, record, runBody);
  }

protected:
  Data* data_;

private:
  static int runBody(TclObject* object, TclHandler* handler, const KtStr& method, int argc, const char** argv,
                     const char* path) {
    return static_cast<Derived*>(object)->runMethod(handler, method, argc, argv, path);
  }

  KtStr name_;
};
