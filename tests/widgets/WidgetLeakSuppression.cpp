// LeakSanitizer's built-in suppressions for the widget tests: only Motif's
// font list entries, which its resource conversion keeps for each display and
// does not free when the display closes; a program that opens a display for
// each of its tests leaks them once a test. Leaks of our own code still fail
// the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:XmFontListAppendEntry\n"; }
