#pragma once
// Free functions of the widget toolkit on Xt and Motif. The event procedure is
// one process-wide function pointer, null at start: when it is set, the
// toolkit's nested event loops use it instead of the Xt event calls. It is
// called with 1 to wait for one event and handle it, with 0 to handle one
// pending event without waiting, and answers non-zero while it handled one.
// Nothing here owns anything or starts an event loop by itself.

using KwEventProc = int (*)(int wait);

void KwSetEventProc(KwEventProc proc);
// The procedure set last; null when none was.
KwEventProc KwGetEventProc();
