#pragma once
// KwCArgList is the argument list behind the variadic creation functions
// (KwCreateWidget and friends): Xt name and value pairs guarded by a magic
// word. Every operation checks the word first; a list that is not valid (used
// after destruction, or corrupt) is a programming error that prints "ArgList
// has invalid magic number" and aborts.

#include <X11/Intrinsic.h>

#include <cstdarg>
#include <cstdint>

#include "base/KtArray.h"

class KwCArgList {
public:
  static constexpr uint32_t kMagic = 0x996712bd;

  KwCArgList() = default;
  // Name and value pairs (values read as XtArgVal) ending with a null name.
  KwCArgList(const char* firstName, ...);
  KwCArgList(const char* firstName, va_list pairs);
  KwCArgList(const KwCArgList&) = delete;
  KwCArgList& operator=(const KwCArgList&) = delete;
  ~KwCArgList();

  void add(const char* name, XtArgVal value);
  void addArgs(const Arg* args, int count);
  // Pairs of a va_list, from firstName up to a null name.
  void addPairs(const char* firstName, va_list pairs);
  void append(const KwCArgList& other);
  int count() const;
  ArgList args();
  void clear();

private:
  void check() const;

  uint32_t magic_ = kMagic;
  KtDArray<Arg> args_;
};
