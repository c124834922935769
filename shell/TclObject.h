#pragma once
// TclObject is the base of every object a script can address. Objects form a
// tree under the root object and are named by dotted paths from it: the empty
// path is the root, ".model_set.m1" the member m1 of the root's child model_set.
// Each class publishes a method table; every entry becomes one Tcl command
// "<Class>:<method>" whose procedure checks the argument count, resolves the
// object path given as its first argument, checks the object's class and runs
// the class's method body.
//
// Class lists: each class keeps one static KtDArray<KtStr>, filled on first use
// with its own Tcl class name, then its script-visible bases, and "Object" last
// (appendClassNames), so the most derived name comes first.
//
// A path lookup answers a TclObjectRef. An owned reference is an object made
// for one call (a body of a model, say): whoever receives it deletes it once the
// call is done. Objects in the tree are owned by their parents, never by a ref.

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclInterp.h"

class TclHandler;
class TclObject;

struct TclObjectRef {
  TclObject* object = nullptr;
  int owned = 0;
};

// One per registered class-and-method command; the command's client data.
// Owned by the handler it names, which frees it with itself.
struct TclMethodRecord {
  TclHandler* handler = nullptr;
  KtStr method;
  int32_t minArgs = 0;
  int32_t maxArgs = INT32_MAX;
  void* data = nullptr;
};

class TclObject {
public:
  // An object that a handler remembered by its path changes the tree when it goes.
  virtual ~TclObject();

  // Path lookups may be remembered (TclHandler) as long as the tree stays as
  // it is: the count goes up whenever a remembered object is destroyed, and
  // whoever renames an object or moves it in the tree calls treeChanged.
  static uint64_t treeGeneration() { return treeGeneration_; }
  static void treeChanged() { ++treeGeneration_; }
  void markRemembered() { remembered_ = true; }

  // The class names of the object that path names below this one, most derived
  // first; the null path names this object. The base knows no object: an empty list.
  virtual const KtDArray<KtStr>& classes(const KtStr& path);
  // The object that path names below this one; the null path names this object
  // in every class that overrides it. The base answers {null, not owned}.
  virtual TclObjectRef object(const KtStr& path);
  // classes() of the null path.
  virtual const KtDArray<KtStr>& ownClasses();

  bool isA(const char* className);
  // The first name of classes(path); null when the list is empty.
  KtStr mostDerivedClass(const KtStr& path);

  // Appends "Object", the last name of every class list.
  static void appendClassNames(KtDArray<KtStr>& list);

  // Creates one command "<className>:<method>" per table entry ("name" or
  // "name/argspec"; the table ends with a null pointer), each with proc and a
  // TclMethodRecord carrying data. A name that the handler's interpreter
  // already has keeps its first registration.
  // Argspecs: none = any count, "N" exactly N, "N-" at least N, "N-M", "-M" at most M.
  static void registerMethodTable(TclHandler* handler, const char* className, const char* const* table,
                                  TclCommandProc* proc, void* data);
  // Reads the count range of one table entry.
  static void parseArgSpec(const char* entry, KtStr* method, int32_t* minArgs, int32_t* maxArgs);

private:
  static uint64_t treeGeneration_;
  bool remembered_ = false;
};

// The class list of a class T whose only script-visible base is Object:
// T::kClassName, then "Object"; built on first use and kept for the run.
template <class T>
const KtDArray<KtStr>& TclClassListOf() {
  static KtDArray<KtStr> list;
  if (list.count() == 0) {
    list.append(T::kClassName);
    TclObject::appendClassNames(list);
  }
  return list;
}

// Splits off the first path component: false for a null path; otherwise head
// is the text before the first "." and rest the text after it (possibly empty),
// or, without a ".", head is the whole path and rest null.
bool TclSplitPath(const KtStr& path, KtStr* head, KtStr* rest);

// The shared first step of every class command procedure: checks the count of
// words after the object path against the record's range, then resolves the
// path to an object of the command's class.
// Result: on failure the message, and a null object is returned.
TclObjectRef TclCheckMethodCall(TclHandler* handler, int argc, const char** argv, TclMethodRecord* record);

// A class's method body: the object, the handler, the method name, the words
// after the path and the path itself. Returns a Tcl code and leaves its value,
// or the stacked messages (TclInterp::checkPendingErrors), as the result.
using TclMethodBody = int (*)(TclObject* object, TclHandler* handler, const KtStr& method, int argc,
                              const char** argv, const char* path);

// A complete class command procedure: TclCheckMethodCall, the body, and the
// deletion of an owned object (also after a failing body).
int TclRunClassCommand(int argc, const char** argv, void* record, TclMethodBody body);
