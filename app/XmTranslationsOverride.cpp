/*
 * Keeps each widget's saved class translation table in one X context, keyed by the widget, under
 * the Xt process lock. The entry is deleted once it has been restored, and the counters are
 * updated to match.
 */
#include "app/XmTranslationsOverride.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

namespace {

XContext gContext = 0;
int gSaved = 0;
long gRestored = 0;

}  // namespace

void _XmSaveCoreClassTranslations(Widget widget) {
  XtProcessLock();
  if (!gContext) gContext = XUniqueContext();
  Display* display = XtDisplayOfObject(widget);
  XPointer old = nullptr;
  // The count goes up only when the widget has no record yet, so two saves before a restore count
  // once, and the later table replaces the earlier one.
  if (XFindContext(display, XID(widget), gContext, &old) != 0) ++gSaved;
  XSaveContext(display, XID(widget), gContext, XPointer(XtClass(widget)->core_class.tm_table));
  XtProcessUnlock();
}

void _XmRestoreCoreClassTranslations(Widget widget) {
  XtProcessLock();
  Display* display = XtDisplayOfObject(widget);
  XPointer saved = nullptr;
  // A restore with no saved record changes nothing and counts nothing.
  if (gContext && XFindContext(display, XID(widget), gContext, &saved) == 0) {
    XtClass(widget)->core_class.tm_table = reinterpret_cast<String>(saved);
    XDeleteContext(display, XID(widget), gContext);
    --gSaved;
    ++gRestored;
  }
  XtProcessUnlock();
}

int XmSavedTranslationsCount() { return gSaved; }

long XmRestoredTranslationsCount() { return gRestored; }
