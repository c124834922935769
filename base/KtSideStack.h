#pragma once
// KtSideStack runs a function on a stack of its own in the calling thread,
// for work deeper than the caller's stack may take: a library that recurses
// on its input with no check of its own, whose own limits end the recursion
// within a known depth. The stack is mapped for the call, taking memory only
// for the pages the work touches, below an inaccessible page, and unmapped
// when the work returns. The work must return: nothing may leave it by an
// exception or a long jump.

#include <cstddef>
#include <functional>

class KtSideStack {
public:
  // Runs `work` on a fresh stack of `bytes` (rounded up to whole pages) and
  // answers true once it returned; false, without running it, when no such
  // stack could be mapped.
  static bool run(size_t bytes, const std::function<void()>& work);
};
