#include "app/TclNamespaceOverride.h"

#include <cstddef>

// Tcl's namespace record: its children, flags and reference count.
#include <tclInt.h>

#include "app/ZTclLibraryCheck.h"
#include "base/KtNextFunction.h"
#include "base/KtStack.h"
#include "shell/TclDepthGuard.h"

namespace {

// Below this much stack a deletion takes its tree apart from the leaves. A
// leaf's deletion may run scripts (traces, destructors): they get the room a
// parse needs, and as much again.
const size_t kRoomToRecurse = 2 * TclDepthGuard::kFloor;

const KtNextFunction<void(Tcl_Namespace*)> tclDelete("Tcl", "Tcl_DeleteNamespace");

Tcl_HashTable* childrenOf(Namespace* ns) { return TclGetNamespaceChildTable(reinterpret_cast<Tcl_Namespace*>(ns)); }

// The entry of the namespace's first child; null when it has none.
Tcl_HashEntry* firstChild(Namespace* ns) {
  Tcl_HashSearch search;
  return Tcl_FirstHashEntry(childrenOf(ns), &search);
}

// Takes a child whose deletion runs already, further up the stack (a trace
// of it deletes an ancestor, say), out of its parent, as Tcl takes a
// namespace still in use out of its parent when it is deleted: the parent can
// then go first, and the child, once its deletion goes on, no longer looks
// for it. Tcl's own deletion of the parent would wait for it for ever.
void unlinkChild(Tcl_HashEntry* entry, Namespace* child) {
  Tcl_DeleteHashEntry(entry);
  child->parentPtr = nullptr;
}

// Unlinks every child of the namespace whose deletion runs already.
void unlinkDeletedChildren(Namespace* ns) {
  Tcl_HashSearch search;
  for (Tcl_HashEntry* entry = Tcl_FirstHashEntry(childrenOf(ns), &search); entry; entry = Tcl_NextHashEntry(&search)) {
    Namespace* child = static_cast<Namespace*>(Tcl_GetHashValue(entry));
    if (child->flags & NS_KILLED) unlinkChild(entry, child);
  }
}

// Deletes the descendants of `top`, each once it has no children left. Each
// round walks down from `top` afresh: what a deletion runs (traces,
// destructors) may change the tree, `top` excepted, which the caller holds.
// Stops when `top` has been deleted meanwhile.
void deleteFromTheLeaves(Namespace* top) {
  for (;;) {
    Namespace* leaf = top;
    while (Tcl_HashEntry* entry = firstChild(leaf)) {
      Namespace* child = static_cast<Namespace*>(Tcl_GetHashValue(entry));
      if (child->flags & NS_KILLED)
        unlinkChild(entry, child);
      else
        leaf = child;
    }
    if (leaf == top || (top->flags & NS_KILLED)) return;
    tclDelete(reinterpret_cast<Tcl_Namespace*>(leaf));
  }
}

// Tcl's release of a reference to a namespace: a deleted one goes with the last.
void release(Namespace* ns) {
  if (--ns->refCount > 0 || !(ns->flags & NS_DEAD)) return;
  ckfree(ns->name);
  ckfree(ns->fullName);
  ckfree(ns);
}

}  // namespace

void Tcl_DeleteNamespace(Tcl_Namespace* namespacePtr) {
  ZTclLibraryCheck::reached(ZTclLibraryCheck::Entry::kDeleteNamespace);
  Namespace* ns = reinterpret_cast<Namespace*>(namespacePtr);
  // The namespace record is Tcl's private one.
  if (ZTclLibraryCheck::tclRecordMendsOn() && !(ns->flags & NS_KILLED)) {
    if (KtStackRoomQuick() >= kRoomToRecurse) {
      unlinkDeletedChildren(ns);
    } else {
      // Held, so that a script run meanwhile that deletes it leaves the record.
      ns->refCount++;
      deleteFromTheLeaves(ns);
      if (ns->flags & NS_KILLED) {
        release(ns);
        return;
      }
      ns->refCount--;
    }
  }
  tclDelete(namespacePtr);
}
