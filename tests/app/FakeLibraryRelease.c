/* Preloaded into ztcl, it reports another release of a library than the one
   loaded: FAKE_TCL makes Tcl_GetVersion give 8.6.99, FAKE_MOTIF gives Motif's
   version text as 2.3.99. Nothing else changes. */
#ifdef FAKE_TCL
void Tcl_GetVersion(int* major, int* minor, int* patchLevel, int* type) {
  if (major) *major = 8;
  if (minor) *minor = 6;
  if (patchLevel) *patchLevel = 99;
  if (type) *type = 2; /* a final release */
}
#endif
#ifdef FAKE_MOTIF
const char _XmVersionString[] = "@(#)Motif Version 2.3.99";
#endif
