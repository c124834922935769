#pragma once
// Motif draws its texts through Xft on a draw it makes for each window or
// pixmap the first time it draws there, and keeps the draw in a table of its
// own for the rest of the run: it never frees one. Each would cost about 120
// bytes and a picture on the server for good, and a freed pixmap's XID made
// again would find the dead one's draw. The program takes over Motif's
// `_XmXftDrawCreate`, which every draw Motif makes passes through, and records
// each new draw with its drawable. KwFreeXftDrawsWithWindows frees a widget's
// window's draw as Xt destroys the window, and a pixmap's draw goes as the
// pixmap is freed (XFreePixmap, which the program takes over too). A
// drawable that never had a draw costs a look-up, and no draw is made to be
// freed. Without Motif's Xft table (a Motif built without Xft) nothing is
// recorded and nothing freed.

#include <X11/Intrinsic.h>

// Once for each display; calling it again for the same display adds nothing.
void KwFreeXftDrawsWithWindows(Display* display);

// The draws Motif made since the process started, those freed here, and
// those live now.
struct KwXftDrawCounts {
  long made = 0;
  long freed = 0;
  long live = 0;
};
KwXftDrawCounts KwXftDrawCount();
