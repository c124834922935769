#pragma once
// Menus that are posted, or hold the keyboard, when a widget goes.
//
// Motif keeps a posted menu in its menu state (the posted shells, the grabs,
// the focus it will give back) and takes it down only on input; a menu bar
// in keyboard traversal (F10) holds the X input focus and the keyboard the
// same way with no pane posted. Motif keeps links to panes and menu shells,
// besides, where it reads them on the next press: in the cascade buttons and
// option menus that post a pane, in row columns (the pane a menu posted last,
// the cascade that posted a pane, the top of the menu last chosen from, the
// menu history), and in its state of the screen and the display (the top of
// the menu last chosen from or posted, the active item, the widget whose
// focus a menu gives back, the pane being posted).
//
// KwTakeDownMenus runs before a widget goes (KwDestroyWidget calls it, also
// when the destroy is put off), so that nothing of the widget and what is
// below it (popups too) is kept:
// - a posted menu that goes with it (the widget is a posted pane, or its
//   subtree holds one, or the cascade, menu bar or option menu that posted
//   one) is taken down whole, as choosing an item does, and a menu bar of
//   the subtree in keyboard traversal leaves it, as Escape does: the grabs
//   and the focus are given back;
// - the cascade buttons and option menus that post a pane of the subtree no
//   longer name it, so that no later input posts it again;
// - no link of Motif's to the subtree (or to a menu shell that goes with its
//   last pane) is left in the widgets that stay or in Motif's state: these
//   are cleared once Xt destroys the subtree, before it frees anything, since
//   Motif reads them until then (inside a callback, after it returns);
// - the keys that a menu bar or option menu of the subtree grabbed on the
//   manager at the top of its window (F10, Alt with a mnemonic) stay grabbed
//   there where a menu that stays grabbed them too (a bar made in its place
//   inside the callback that destroyed it, or one beside it): Motif would
//   take them from both, and F10 would arm no bar any more;
// - when the X input focus is in the subtree (the widget with the focus, its
//   form or dialog, or a focus a menu gave back there), it moves to the
//   nearest shell that stays, which hands it to a live widget of its own, and
//   typing goes on: at once, or, where a menu was taken down and Motif gives
//   its focus back itself, once Xt destroys the subtree.
// An item of a posted pane may go alone: the pane stays up.
//
// It never posts a menu, and reads no widget outside the subtree that is not
// alive.
//
// Once KwKeepTornOffPanes is installed for a display, a torn-off pane taken
// down outside an event dispatch (it, or the pane holding its cascade,
// destroyed from a timer, or its cascade set to post another pane) keeps its
// window: there Motif's dismissal destroys the tear-off's shell at once, and
// the pane's window inside it would go too, so that every request Motif then
// makes on the pane fails with an X error.

#include <X11/Intrinsic.h>

void KwTakeDownMenus(Widget widget);
// Only the first step of KwTakeDownMenus, for a tree that stays (the whole
// tree as a run ends): a posted menu that the subtree takes part in is taken
// down whole, and its menu bars in keyboard traversal leave it, so that Motif
// gives back the grabs and the focus it took. Nothing else changes: no link,
// no focus Motif did not take. Answers whether a menu was taken down; its
// requests may still wait in Xlib's buffer.
bool KwDismissMenus(Widget widget);
// Adds the display's destroy hook that hands a torn-off pane's window back to
// its menu shell as the tear-off's shell goes; once for each display.
void KwKeepTornOffPanes(Display* display);
