#pragma once
// Widget-valued resources that Motif keeps after the widget they name is
// destroyed: a form child attached to a sibling, and an option menu whose
// menu history is an item of a pane destroyed whole, or a widget that is no
// item of its pane. Watching the named widget mends them as its destroy
// begins, however the destroy comes (by itself, from a callback, put off by
// KwDestroyWidget, or with the toolkit object that owns it); when the form or
// the option menu goes too, there is nothing to mend.
//
// A child that goes from a form without a window (never shown, or in a
// container not yet shown) leaves the form's other children as they were,
// but for the sides that named it: the form lays them out, sized and placed
// as if the child had never been there, when it is first shown. This holds
// for every form of the program from its start, however the child goes.

#include <X11/Intrinsic.h>

// Once a form child is named by a sibling's attachment, its destroy moves
// that side of the sibling to where the child's own side was attached: a
// sibling below it takes its top attachment (widget, form, position, or
// the opposite kinds), so that the layout closes up. A side that would name
// the sibling itself, or a child that floats on that side (none, self),
// becomes attached to the form. Each side keeps its own offset. Calling it
// again for the same widget adds nothing.
void KwWatchAttachedWidget(Widget widget);
// Re-attaches the siblings that name a watched widget, as its destroy would,
// and watches it no more: KwDestroyWidget calls it before the destroy begins,
// since once Xt has begun the destroy of a child of a realized form, Motif
// has already left its siblings floating on those sides.
void KwDetachSiblings(Widget widget);

// Motif keeps a posted menu in its menu state (the posted shells, the grabs,
// the focus it will give back) and takes it down only on input. Before the
// widget goes, a posted menu that goes with it (the widget is a posted pane,
// or its subtree holds one, or the cascade, menu bar or option menu that
// posted one) is taken down whole, and the cascade buttons and option menus
// that post a pane of its subtree no longer name it, so that no later input
// posts it again. An item of a posted pane may go alone: the pane stays up.
// KwDestroyWidget calls it before the destroy begins, also when the destroy
// is put off.
void KwTakeDownMenus(Widget widget);

// Once a menu pane goes, no option menu that posts it keeps one of its items
// as the menu history. Calling it again for the same pane adds nothing.
void KwWatchMenuPane(Widget pane);
// Once a widget named as a menu history goes, no menu keeps it as its
// history. Calling it again for the same widget adds nothing.
void KwWatchMenuHistory(Widget widget);
