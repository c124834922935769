#pragma once
// A row column's `tearOffTitle`, the title its pane shows once torn off.
// Motif's row column takes a copy of the title it is given (from a resource
// file, as a program's menus are translated) and never frees it: every menu
// pane, menu bar, option menu and radio box made under a resource file that
// gives one kept the title for the rest of the run, about 32 bytes a menu.
//
// Once mended, a row column's title goes with it, after Motif's own destroy.

// Puts the mend in place for every row column destroyed from then on. Call
// it once the X Toolkit is open; calling it again adds nothing.
void KwFreeTearOffTitles();
