#pragma once
// Motif converts some resources named in the resource database afresh for
// every widget that asks, and leaves each conversion to Xt to free: a render
// table (a widget's `renderTable` or `fontList`, a bulletin board's
// `buttonRenderTable`, the render table a text reads for its output, with Xft
// fonts or core ones), a compound string (a label's or button's
// `labelString`, a box's `messageString`, `dialogTitle`, `okLabelString`, the
// way a program's labels are translated) and a table of them (a list's
// `items`). Xt frees none made while a widget is created (it keeps a
// widget's initial resources for the rest of the run, unless the widget is
// made with `XtNinitialResourcesPersistent` false, as no part Motif makes
// of its widgets is), nor any a widget's parts ask for. Each such widget
// made and destroyed kept about 500 bytes for good for its render table, and
// about 150 for each string (the value, and Xt's record of the conversion).
// Motif's widgets keep copies of their own of what they are given.
//
// The program takes over Xt's `XtSetTypeConverter`, through which Motif
// registers its converters, and has Motif's converters of those types
// record each value they make with the widget it is made for (a compound
// string's converter is told the widget by an argument added here).
// KwFreeConvertedValuesWithWidgets frees those values through the
// destructor Motif registered with the converter, as Xt destroys the widget,
// when Xt would free a conversion it frees. Xt then neither caches nor
// counts them. A list given a table of strings without its count kept it as
// its own; KwFitResourceCounts gives it the count, and the list copies it.
// Fonts themselves stay in Xft's and Xlib's caches.

#include <X11/Intrinsic.h>

// Once for each display; calling it again for the same display adds nothing.
void KwFreeConvertedValuesWithWidgets(Display* display);

// The number of strings in a table of them converted from the resource
// database for the widget (a list's `items` or `selectedItems`), while the
// widget keeps it; -1 for any other table.
long KwConvertedTableEntries(Widget widget, const void* table);

// The values converted for widgets since the process started, those freed
// here, and those whose widget lives.
struct KwConvertedCounts {
  long made = 0;
  long freed = 0;
  long live = 0;
};
// Render tables and font lists.
KwConvertedCounts KwRenderTableCount();
// Compound strings and tables of them.
KwConvertedCounts KwCompoundStringCount();
