/*
 * Keeps four module-level style values with fixed defaults behind getter and setter functions, and
 * applies the current thickness values to stock Motif scrolled windows and option menus. The
 * styling functions read the values when they are called, so widgets styled before a setter runs
 * keep the earlier values.
 */
#include "widgets/KwStyle.h"

#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/SeparatoG.h>

#include "widgets/KwResource.h"

namespace {

int gShadowThickness = 2;
int gHighlightThickness = 2;
bool gCompactLayout = false;
bool gCompactLists = false;

// Tolerates a null bar, since a scrolled window may lack either scroll bar.
void styleScrollBar(Widget bar) {
  if (!bar) return;
  XtVaSetValues(bar, XmNshadowThickness, gShadowThickness, XmNhighlightThickness, gHighlightThickness,
                static_cast<void*>(nullptr));
}

}  // namespace

int KwShadowThickness() { return gShadowThickness; }
int KwHighlightThickness() { return gHighlightThickness; }
bool KwCompactLayout() { return gCompactLayout; }
bool KwCompactLists() { return gCompactLists; }

void KwSetShadowThickness(int thickness) { gShadowThickness = thickness; }
void KwSetHighlightThickness(int thickness) { gHighlightThickness = thickness; }
void KwSetCompactLayout(bool on) { gCompactLayout = on; }
void KwSetCompactLists(bool on) { gCompactLists = on; }

void KwStyleScrolledWindow(Widget scrolledWindow) {
  // Both bars start null, so one that the window does not report stays null and is skipped below.
  Widget horizontal = nullptr, vertical = nullptr;
  XtVaGetValues(scrolledWindow, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical,
                static_cast<void*>(nullptr));
  XtVaSetValues(scrolledWindow, XmNshadowThickness, gShadowThickness, static_cast<void*>(nullptr));
  styleScrollBar(horizontal);
  styleScrollBar(vertical);
  // The horizontal bar gets a fixed height and the vertical one a fixed width; their other
  // dimension stays with the window's layout.
  if (gCompactLists) {
    XtVaSetValues(scrolledWindow, XmNspacing, 1, static_cast<void*>(nullptr));
    if (horizontal) XtVaSetValues(horizontal, XmNheight, 15, static_cast<void*>(nullptr));
    if (vertical) XtVaSetValues(vertical, XmNwidth, 15, static_cast<void*>(nullptr));
  }
}

void KwStyleOptionMenu(Widget optionMenu) {
  Widget button = KwWidgetByName(optionMenu, "OptionButton");
  XtVaSetValues(button, XmNshadowThickness, gShadowThickness, XmNhighlightThickness, gHighlightThickness,
                static_cast<void*>(nullptr));
  Widget pulldown = nullptr;
  XtVaGetValues(optionMenu, XmNsubMenuId, &pulldown, static_cast<void*>(nullptr));
  // Without a pulldown the button keeps its new thicknesses and nothing else changes.
  if (!pulldown) return;
  XtVaSetValues(pulldown, XmNshadowThickness, gShadowThickness, static_cast<void*>(nullptr));
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &count, static_cast<void*>(nullptr));
  for (Cardinal i = 0; i < count; ++i) {
    Widget child = children[i];
    // Separators, as widgets or gadgets, keep their own shadow thickness.
    if (XmIsSeparator(child) || XmIsSeparatorGadget(child)) continue;
    XtVaSetValues(child, XmNshadowThickness, gShadowThickness, static_cast<void*>(nullptr));
  }
}
