#pragma once
// The program's own Tcl_FirstHashEntry, Tcl_DeleteHashEntry and the hash
// table set-up and release functions (declared by <tcl.h>). Tcl empties a
// namespace's variable table, when the namespace goes (with `namespace
// delete`, with its interpreter, or when the program ends), by taking the
// table's first entry again and again; each time its search starts at the
// first bucket, past every bucket already emptied, so that a namespace of n
// variables took time in n squared (240,000 globals: half a minute at the
// end of a run). For a large table the override remembers where the last
// search found its first entry and starts the next one there, as long as
// nothing can have come into the table before that bucket since: the table
// kept its buckets, and it holds exactly the entries it held then less those
// deleted since (a new entry, or a table set up anew, makes the search start
// at the first bucket again). The entry found is always the one Tcl's own
// search would find, whatever thread changed the table since: the places
// are kept for the process, under a lock that only the search of a large
// table takes (a deletion checks four pointers, and counts itself in its
// table's place where it has one). Where libtcl's own deletions and its
// set-up and release of tables do not reach these definitions (the start-up
// probe of ZTclLibraryCheck), every search starts at the first bucket.
// This file must be linked into the executable itself as an object file, with
// the names exported (see app/CMakeLists.txt), or libtcl keeps its own.
