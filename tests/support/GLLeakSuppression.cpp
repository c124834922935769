// LeakSanitizer's built-in suppressions for the GL test programs: only the
// leaks of Mesa's software driver, which no code of ours can free. Leaks of
// our own code still fail the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
