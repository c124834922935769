#pragma once
// Motif's labels, buttons and row columns put their class's translations
// aside while one of them is initialized (a label in a menu takes other
// translations than one outside) through `_XmSaveCoreClassTranslations`, and
// take them back through `_XmRestoreCoreClassTranslations`. Motif keeps what
// it put aside in a context table of the display keyed by the widget's
// address and never deletes it: each label, button or row column made at an
// address not used before kept 32 bytes and a slot of the table for the rest
// of the run, so a window rebuilt all day (a tab box of three pages, say)
// kept more every round. The program takes over the pair, which libXm calls
// through its own exported names: the widget's entry is kept from the one
// call to the other, in a table of the program's, and goes as the class's
// translations are taken back. Motif's table is not used.

#include <X11/Intrinsic.h>

// Nothing to set up: the pair is taken over from the start of the process
// once this file is linked in, which calling this does, as the program does
// when it opens the toolkit.
void KwMendSavedTranslations();

// The widgets whose class's translations are put aside now: 0 but while one
// is initialized.
long KwSavedTranslationsCount();
