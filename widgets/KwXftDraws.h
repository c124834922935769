#pragma once
// Motif draws its texts through Xft on a draw it makes for each window (and
// pixmap) the first time it draws a text there, and keeps the draw in a table
// of its own for the rest of the run: it never frees one. Every window that
// ever showed a text would cost about 120 bytes for good, and each text drawn
// later would search a table that only grows. KwFreeXftDrawsWithWindows makes
// the windows of every widget of the display free their draws as Xt destroys
// them. Without Motif's Xft table (a Motif built without Xft) it does nothing.

#include <X11/Intrinsic.h>

// Once for each display; calling it again for the same display adds nothing.
void KwFreeXftDrawsWithWindows(Display* display);
