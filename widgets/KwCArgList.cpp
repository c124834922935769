/*
 * Holds Xt name and value pairs for the variadic creation functions, with a magic word checked by
 * every public call before the list is touched. The va_list constructor and addPairs let a caller
 * forward its own variadic arguments; the destructor clears the list and then zeroes the word.
 */
#include "widgets/KwCArgList.h"

#include <cstdio>
#include <cstdlib>

KwCArgList::KwCArgList(const char* firstName, ...) {
  va_list ap;
  va_start(ap, firstName);
  addPairs(firstName, ap);
  va_end(ap);
}

KwCArgList::KwCArgList(const char* firstName, va_list pairs) { addPairs(firstName, pairs); }

// clear runs first because it checks the word, which is still valid at that point; zeroing
// afterwards makes a later check on this memory fail.
KwCArgList::~KwCArgList() {
  clear();
  magic_ = 0;
}

void KwCArgList::check() const {
  if (magic_ != kMagic) {
    fputs("ArgList has invalid magic number\n", stdout);
    fflush(stdout);
    abort();
  }
}

void KwCArgList::add(const char* name, XtArgVal value) {
  check();
  Arg arg;
  arg.name = const_cast<char*>(name);
  arg.value = value;
  args_.append(arg);
}

void KwCArgList::addArgs(const Arg* args, int count) {
  check();
  for (int i = 0; i < count; ++i) args_.append(args[i]);
}

// The caller owns the va_list and its va_start and va_end; pairs are read until a null name.
void KwCArgList::addPairs(const char* firstName, va_list pairs) {
  check();
  for (const char* name = firstName; name; name = va_arg(pairs, const char*)) add(name, va_arg(pairs, XtArgVal));
}

// Both lists are checked, since a bad source would otherwise be copied silently.
void KwCArgList::append(const KwCArgList& other) {
  other.check();
  addArgs(other.args_.data(), other.args_.count());
}

int KwCArgList::count() const {
  check();
  return args_.count();
}

ArgList KwCArgList::args() {
  check();
  return args_.count() ? args_.data() : nullptr;
}

void KwCArgList::clear() {
  check();
  args_.clear();
}
