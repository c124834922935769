#pragma once
// BenchShell is the program's shell inside a bench process: the X application
// holder, the root object with its children, and a handler with every command
// registered, on the Tcl script library the build found. It owns all three and
// deletes them in reverse order; it never opens a display by itself.

#include <cstdlib>
#include <memory>

#include "app/ZTclAppObject.h"
#include "shell/TclHandler.h"
#include "shell/XtAppHolder.h"

class BenchShell {
public:
  // `program` is the application name; it must outlive the shell.
  explicit BenchShell(char* program)
      : library_((setenv("TCL_LIBRARY", ZTCL_TCL_SCRIPT_DIR, 1), true)),
        args_{program, nullptr},
        holder_(1, args_, program),
        root_(&holder_),
        handler_(new TclHandler) {
    handler_->setRoot(&root_);
    ZTclAppObject::registerCommands(handler_.get());
  }

  XtAppHolder& holder() { return holder_; }
  TclInterp* interp() { return handler_->interp(); }

private:
  bool library_;
  char* args_[2];
  XtAppHolder holder_;
  ZTclAppObject root_;
  std::unique_ptr<TclHandler> handler_;
};
