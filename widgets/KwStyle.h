#pragma once
// The four process-wide style settings that every dialog, button row, list
// and scrolled window of the toolkit reads, and the styling of two stock Motif
// composites. Nothing in the system calls the setters, so the defaults hold:
// shadow and highlight thickness 2, compact layout and compact lists off.

#include <X11/Intrinsic.h>

int KwShadowThickness();
int KwHighlightThickness();
// Dialog spacing 5 instead of 15, button margins 5 and 0 instead of 10 and 2,
// button-row offset 5 instead of 10, and smaller margins in the other dialogs.
bool KwCompactLayout();
// Smaller list margins, scrolled-window spacing and scroll bars.
bool KwCompactLists();

void KwSetShadowThickness(int thickness);
void KwSetHighlightThickness(int thickness);
void KwSetCompactLayout(bool on);
void KwSetCompactLists(bool on);

// The window's shadow thickness and its scroll bars' thicknesses from the
// settings; with compact lists also spacing 1 and 15-pixel scroll bars.
void KwStyleScrolledWindow(Widget scrolledWindow);
// The option menu's "OptionButton" child (which must exist) gets both
// thicknesses; its pulldown, and each child of that which is no separator,
// the shadow thickness.
void KwStyleOptionMenu(Widget optionMenu);
