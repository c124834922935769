/*
 * Swaps the row column class's destroy procedure for one that runs Motif's destroy and then frees
 * the widget's tearOffTitle string, which it finds through that resource's offset in the widget
 * record.
 */
#include "widgets/KwTearOffTitles.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/RowColumn.h>

#include <cstring>

namespace {

XtWidgetProc motifRowColumnDestroy = nullptr;
Cardinal tearOffTitleOffset = 0;

XmString& tearOffTitle(Widget rowColumn) {
  return *reinterpret_cast<XmString*>(reinterpret_cast<char*>(rowColumn) + tearOffTitleOffset);
}

void rowColumnDestroy(Widget rowColumn) {
  if (motifRowColumnDestroy) motifRowColumnDestroy(rowColumn);
  XmString& title = tearOffTitle(rowColumn);
  if (title) XmStringFree(title);
  title = nullptr;
}

}  // namespace

void KwFreeTearOffTitles() {
  // A nonzero offset means the swap is already in place, so later calls return here.
  if (tearOffTitleOffset) return;
  XtInitializeWidgetClass(xmRowColumnWidgetClass);
  XtResourceList list = nullptr;
  Cardinal count = 0;
  XtGetResourceList(xmRowColumnWidgetClass, &list, &count);
  for (Cardinal i = 0; i < count; ++i)
    if (strcmp(list[i].resource_name, XmNtearOffTitle) == 0 && list[i].resource_size == sizeof(XmString))
      tearOffTitleOffset = list[i].resource_offset;
  XtFree(reinterpret_cast<char*>(list));
  // With no resource of that name and size, the class is left unchanged.
  if (!tearOffTitleOffset) return;
  motifRowColumnDestroy = xmRowColumnWidgetClass->core_class.destroy;
  xmRowColumnWidgetClass->core_class.destroy = rowColumnDestroy;
}
