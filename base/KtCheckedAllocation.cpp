/*
 * Counts open KtCheckedAllocation scopes in depth_; while one is open a failed container
 * allocation throws std::bad_alloc, which KtReadChecked reports.
 */
#include "base/KtCheckedAllocation.h"

#include <new>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"

int KtCheckedAllocation::depth_ = 0;

void KtCheckAllocationFailure() {
  if (KtCheckedAllocation::active()) throw std::bad_alloc();
}

bool KtReadChecked(const char* fileName, const std::function<void()>& read) {
  try {
    // checked is destroyed before the handler runs, so depth_ drops even when the read throws.
    KtCheckedAllocation checked;
    read();
    return true;
  } catch (const std::bad_alloc&) {
    KtPushError("Out of memory reading \"%s\".", KtQuoteForMessage(fileName ? fileName : "").chars());
    return false;
  }
}
