#pragma once
// The program's own Tcl_DeleteNamespace (declared by <tcl.h>). Tcl deletes a
// namespace's children from inside the deletion of the namespace, a few
// hundred bytes of stack for each level of nesting, while one command makes a
// namespace as deep as a script likes (`namespace eval ::a::b::c... {}`):
// deleting such a tree, with `namespace delete`, with its interpreter or when
// the program ends, would overflow the stack. While the calling thread has
// room, the override hands on to Tcl's own function; when it runs short, it
// deletes the namespace's descendants one at a time, deepest first, all from
// its own frame, so that none of those deletions goes deeper, and then the
// namespace itself. Only the order in which the tree goes differs, and only
// where the stack runs short: children before their parent's commands and
// variables. A namespace whose deletion runs already (one of its traces
// deletes an ancestor, say) leaves its parent at once, as a namespace still
// in use does, instead of holding the ancestor's deletion for ever.
// This file must be linked into the executable itself as an object file, with
// the name exported (see app/CMakeLists.txt), or libtcl keeps its own.
