#pragma once
// Tcl's own definition of a function that the executable defines too, for the
// program's overrides of Tcl's entry points: found after the executable's in
// the search order. A missing one ends the program at start-up.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

template <typename F>
F* TclLibraryFunction(const char* name) {
  void* function = dlsym(RTLD_NEXT, name);
  if (!function) {
    fprintf(stderr, "ztcl: Tcl's %s not found\n", name);
    abort();
  }
  return reinterpret_cast<F*>(function);
}
