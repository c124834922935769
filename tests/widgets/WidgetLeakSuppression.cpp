// LeakSanitizer's built-in suppressions for the widget tests: Motif's font
// list entries, which its resource conversion keeps for each display and does
// not free when the display closes, and fontconfig's patterns and caches,
// which Xft keeps for the fonts it opened for the rest of the process; a
// program that opens a display for each of its tests leaks them once a test.
// Leaks of our own code still fail the program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:XmFontListAppendEntry\nleak:libfontconfig.so\n";
}
