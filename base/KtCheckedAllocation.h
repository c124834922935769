#pragma once
// KtCheckedAllocation makes running out of memory while reading a file an
// error instead of the end of the process. The base containers (arrays and
// strings) abort when an allocation fails; while a KtCheckedAllocation lives
// they throw std::bad_alloc instead, and KtReadChecked turns that, like any
// std::bad_alloc of the read, into a message on the stack. Outside such a
// scope nothing changes. Single-threaded, as the program is.

#include <functional>

class KtCheckedAllocation {
public:
  KtCheckedAllocation() { ++depth_; }
  ~KtCheckedAllocation() { --depth_; }
  KtCheckedAllocation(const KtCheckedAllocation&) = delete;
  KtCheckedAllocation& operator=(const KtCheckedAllocation&) = delete;

  // True while one lives.
  static bool active() { return depth_ > 0; }

private:
  static int depth_;
};

// Called by a container whose allocation failed, before its abort path:
// throws std::bad_alloc while checked allocation is active, else returns.
void KtCheckAllocationFailure();

// Runs read under checked allocation. When memory runs out, everything the
// read built is released, "Out of memory reading \"<file>\"." (the name quoted
// to at most 200 characters) is pushed on top of its messages, and the answer
// is false; otherwise true. The read keeps its own failure reports.
bool KtReadChecked(const char* fileName, const std::function<void()>& read);
