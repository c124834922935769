#include "base/KtNextFunction.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The newest of the functions made; each links to the one made before.
KtNextFunctionBase* gNewest = nullptr;

void appendName(KtStr* names, const KtNextFunctionBase& function) {
  if (names->length() > 0) names->append(", ");
  names->appendf("%s's %s", function.library(), function.name());
}

}  // namespace

KtNextFunctionBase::KtNextFunctionBase(const char* library, const char* name, bool required)
    : library_(library), name_(name), required_(required), next_(gNewest) {
  gNewest = this;
}

void* KtNextFunctionBase::missingMark() {
  static char mark;
  return &mark;
}

void* KtNextFunctionBase::lookUp() const {
  void* found = dlsym(RTLD_NEXT, name_);
  if (!found && required_) {
    // Start-up looks every one up first: only a call before it comes here.
    KtStr message("");
    appendName(&message, *this);
    message = KtStr("ztcl: cannot start: missing from the libraries loaded: ") + message + "\n";
    if (write(STDERR_FILENO, message.chars(), size_t(message.length())) < 0) {
      // Nothing more can be told.
    }
    _exit(1);
  }
  if (!found) found = missingMark();
  address_.store(found, std::memory_order_release);
  return found;
}

bool KtFindNextFunctions(KtStr* missing) {
  bool all = true;
  for (KtNextFunctionBase* function = gNewest; function; function = function->next_) {
    if (function->address_.load(std::memory_order_acquire)) continue;
    if (function->required() && !dlsym(RTLD_NEXT, function->name())) {
      appendName(missing, *function);
      all = false;
      continue;
    }
    function->lookUp();
  }
  return all;
}
