#pragma once
// Widget-valued resources that Motif keeps after the widget they name is
// destroyed: a form child attached to a sibling, and an option menu whose
// menu history is an item of a pane destroyed whole, or a widget that is no
// item of its pane. Watching the named widget mends them as its destroy
// begins, however the destroy comes (by itself, from a callback, put off by
// KwDestroyWidget, or with the toolkit object that owns it); when the form or
// the option menu goes too, there is nothing to mend.
//
// Posted menus, and the other links Motif keeps to a widget that goes, are
// KwPostedMenus'; a form without a window that loses a child is
// KwFormDeleteChild's.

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

// Once a menu pane goes, no option menu that posts it keeps one of its items
// as the menu history. Calling it again for the same pane adds nothing.
void KwWatchMenuPane(Widget pane);
// Once a widget named as a menu history goes, no menu keeps it as its
// history. Calling it again for the same widget adds nothing.
void KwWatchMenuHistory(Widget widget);
