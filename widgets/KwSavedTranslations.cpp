#include "widgets/KwSavedTranslations.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>

#include <unordered_map>

namespace {

// The class's translations put aside for each widget being initialized. Never
// destroyed: a widget may be made while the process ends.
std::unordered_map<Widget, String>& saved() {
  static auto* table = new std::unordered_map<Widget, String>;
  return *table;
}

}  // namespace

// Motif's own pair, as Motif does it but for the entry, which goes once the
// translations are back. Motif's initialize prehook calls the first and its
// posthook the second, under the toolkit's process lock as here.
extern "C" __attribute__((visibility("default"))) void _XmSaveCoreClassTranslations(Widget widget) {
  XtProcessLock();
  saved()[widget] = widget->core.widget_class->core_class.tm_table;
  XtProcessUnlock();
}

extern "C" __attribute__((visibility("default"))) void _XmRestoreCoreClassTranslations(Widget widget) {
  XtProcessLock();
  auto found = saved().find(widget);
  if (found != saved().end()) {
    widget->core.widget_class->core_class.tm_table = found->second;
    saved().erase(found);
  }
  XtProcessUnlock();
}

void KwMendSavedTranslations() {}

long KwSavedTranslationsCount() {
  XtProcessLock();
  long count = long(saved().size());
  XtProcessUnlock();
  return count;
}
