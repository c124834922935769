#include "bindings/TclModelObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

}  // namespace

void TclModelObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, kMethods, handleCommand, nullptr);
}

int TclModelObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) {
  return TclInterp::kNoCommand;
}
