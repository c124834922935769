#pragma once
// KtNextFunction is a library's own definition of a function that the program
// defines in its place (an interposed function, which libtcl, libXt, libXm or
// libX11 then call instead of their own): the next definition after the
// program's in the dynamic linker's search order.
// Each is a static object of the file that defines the replacement, made when
// the program's static objects are; it is looked up once, by
// KtFindNextFunctions at start-up or at its first call, whichever comes first.
// Nothing runs at its destruction: the program's end leaves it whole and
// listed, for the threads that may still call through it then.
// One rule for a definition that is missing: one the program cannot run
// without (made without a fallback) refuses the start, since
// KtFindNextFunctions names it, and a call that comes before start-up ends
// the process with the same message; one that a library may lack (made with a
// fallback) calls nothing and gives the fallback. It never calls through a
// null pointer.
// Requires: each has static storage duration; this file is linked into the
// executable itself, as base is (the search starts after the module that
// asks), and no interposed function is called from a static constructor.

#include <atomic>
#include <type_traits>

#include "base/KtStr.h"

class KtNextFunctionBase {
public:
  KtNextFunctionBase(const KtNextFunctionBase&) = delete;
  KtNextFunctionBase& operator=(const KtNextFunctionBase&) = delete;

  // "Tcl", "Xt", "Motif" or "Xlib": whose function it is, for messages.
  const char* library() const { return library_; }
  const char* name() const { return name_; }
  // False when a library may lack it.
  bool required() const { return required_; }
  // The definition, looked up the first time; null only when it is missing
  // and not required (a missing required one ends the process).
  void* address() const {
    void* found = address_.load(std::memory_order_acquire);
    if (!found) found = lookUp();
    return found == missingMark() ? nullptr : found;
  }

protected:
  KtNextFunctionBase(const char* library, const char* name, bool required);

private:
  friend bool KtFindNextFunctions(KtStr* missing);
  static void* missingMark();
  void* lookUp() const;

  const char* library_;
  const char* name_;
  bool required_;
  mutable std::atomic<void*> address_{nullptr};
  KtNextFunctionBase* next_ = nullptr;  // the one made before
};
static_assert(std::is_trivially_destructible_v<KtNextFunctionBase>, "nothing of it runs at the program's end");

template <typename F>
class KtNextFunction;

template <typename R, typename... A>
class KtNextFunction<R(A...)> : public KtNextFunctionBase {
  using Value = std::conditional_t<std::is_void_v<R>, int, R>;
  static_assert(std::is_trivially_destructible_v<Value>, "nothing of it runs at the program's end");

public:
  // One the program cannot run without.
  KtNextFunction(const char* library, const char* name) : KtNextFunctionBase(library, name, true) {}
  // One a library may lack: a call then gives `fallback`.
  template <typename T = R, std::enable_if_t<!std::is_void_v<T>, int> = 0>
  KtNextFunction(const char* library, const char* name, Value fallback)
      : KtNextFunctionBase(library, name, false), fallback_(fallback) {}

  R operator()(A... args) const {
    void* found = address();
    if constexpr (std::is_void_v<R>) {
      reinterpret_cast<R (*)(A...)>(found)(args...);
    } else {
      return found ? reinterpret_cast<R (*)(A...)>(found)(args...) : fallback_;
    }
  }

private:
  Value fallback_{};
};

// Looks up every next function not looked up yet. False when one the program
// cannot run without is missing; `missing` then names each ("Tcl's
// Tcl_DeleteHashEntry", joined by ", ").
bool KtFindNextFunctions(KtStr* missing);
