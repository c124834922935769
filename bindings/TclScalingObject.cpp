#include "bindings/TclScalingObject.h"

#include "shell/TclHandler.h"

namespace {

const char* const kMethods[] = {nullptr};

}  // namespace

void TclScalingObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, kMethods, handleCommand, nullptr);
}

int TclScalingObject::runMethod(TclHandler*, const KtStr&, int, const char**, const char*) {
  return TclInterp::kNoCommand;
}
