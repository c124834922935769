#include "widgets/KwUtil.h"

namespace {

KwEventProc gEventProc = nullptr;

}  // namespace

void KwSetEventProc(KwEventProc proc) { gEventProc = proc; }
KwEventProc KwGetEventProc() { return gEventProc; }
