#pragma once
// The program's own _XmSaveCoreClassTranslations and
// _XmRestoreCoreClassTranslations, the pair Motif calls around the creation
// of a label, a drawing area, a paned window or a text widget: the first keeps
// the widget class's translation table under the new widget while the class
// lends it a table for this one widget, the second puts it back. Motif's own
// second half leaves the record behind, so every such widget ever made kept
// one in the display's context table: memory, and longer hash chains for
// every later lookup in it. These do the same and drop the record once it is
// used. Exported like the Xt entry points (see app/CMakeLists.txt), so that
// libXm calls these.

#include <X11/Intrinsic.h>

extern "C" {
void _XmSaveCoreClassTranslations(Widget widget);
void _XmRestoreCoreClassTranslations(Widget widget);
}

// The records kept now (of widgets between the two calls), and the records
// used and dropped so far.
int XmSavedTranslationsCount();
long XmRestoredTranslationsCount();
