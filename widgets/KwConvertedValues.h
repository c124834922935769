#pragma once
// Motif converts a render table named in the resource database (a widget's
// `renderTable` or `fontList`, a bulletin board's `buttonRenderTable`, the
// render table a text reads for its output, with Xft fonts or core ones)
// afresh for every widget that asks, and leaves each conversion to Xt to
// free: Xt frees none made while a widget is created, nor any a widget's
// parts ask for. Each such widget made and destroyed kept about 500 bytes
// for good (its own copy of the table it frees itself). The program takes
// over Xt's `XtSetTypeConverter`, through which Motif registers its
// converters, and has Motif's render-table converters record each table they
// make with the widget it is made for. KwFreeConvertedValuesWithWidgets frees
// those tables through Motif's own XmRenderTableFree as Xt destroys the
// widget, when Xt would free a conversion it frees. Fonts themselves stay
// in Xft's and Xlib's caches.

#include <X11/Intrinsic.h>

// Once for each display; calling it again for the same display adds nothing.
void KwFreeConvertedValuesWithWidgets(Display* display);

// The render tables converted for widgets since the process started, those
// freed here, and those whose widget lives.
struct KwConvertedCounts {
  long made = 0;
  long freed = 0;
  long live = 0;
};
KwConvertedCounts KwRenderTableCount();
