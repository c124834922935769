#pragma once
// The calling thread's stack: how much of it is left, and the process's soft
// limit on the main thread's stack. Code that recurses on input it does not
// control (Tcl's parser, say) sizes its depth limits from these.

#include <cstddef>
#include <cstdint>

// Bytes of the calling thread's stack left below the caller's frame, the
// guard area excluded. For the main thread this follows the stack limit in
// force now. When the stack cannot be told (no /proc, say), the soft stack
// limit stands for the whole stack.
size_t KtStackRoom();

// The lowest address of the calling thread's stack that may be used, the
// guard area excluded; 0 when it cannot be told.
uintptr_t KtStackFloor();

// As KtStackRoom, with the calling thread's stack bounds looked up once and
// again only after KtRaiseStackLimit: cheap enough for a function called for
// every command a script parses.
size_t KtStackRoomQuick();

// Raises the soft limit of the main thread's stack to `bytes`, or to the hard
// limit when that is lower; a higher soft limit is left alone. Linux leaves
// at least 128 MB below the main stack at start, so the stack can grow into
// the raised limit. Children started later inherit it.
void KtRaiseStackLimit(size_t bytes);
