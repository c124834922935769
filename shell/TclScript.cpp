/*
 * Keeps one reference on a Tcl string object that holds the script text, and releases it on
 * destruction or when the text is replaced.
 */
#include "shell/TclScript.h"

#include <tcl.h>

TclScript::~TclScript() {
  if (object_) Tcl_DecrRefCount(object_);
}

TclScript& TclScript::operator=(const char* text) {
  Tcl_Obj* made = text ? Tcl_NewStringObj(text, -1) : nullptr;
  // The new object's reference is taken before the old one is released.
  if (made) Tcl_IncrRefCount(made);
  if (object_) Tcl_DecrRefCount(object_);
  object_ = made;
  return *this;
}
