#pragma once
// Entry fields (XmTextField) and multi-line texts (XmText): their strings,
// numbers read with a range check and an error box that names the field,
// numbers written, selections, and two small forms that put a label or a push
// button before a text field. Beside them a few widget utilities of the same
// family: creation through a KwArgList, a widget's dotted path, a programmatic
// click on a toggle, page keys for scrolled windows, the window manager's frame
// position and a list of integers from a string resource.
//
// Strings read from a widget lose their trailing white space. Writing a string
// equal to the current one does nothing (no value-changed callbacks fire);
// otherwise the insertion point goes after the last character.
// The number readers return true and store the value only when the text reads
// as a number in range. Otherwise they show one modal error box on the widget's
// parent naming the field (no box with a null name) and leave the value alone:
// "No value entered for <name>.", "Invalid input for <name>." or the range
// message. A bound at the type's limit (INT_MIN/INT_MAX, -FLT_MAX/FLT_MAX)
// counts as no bound.

#include <X11/Intrinsic.h>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "widgets/KwUtil.h"

class KwArgList;

KtStr KwTextFieldGetString(Widget field);
KtStr KwTextGetString(Widget text);
void KwTextFieldSetString(Widget field, const char* chars);
void KwTextSetString(Widget text, const char* chars);
KtStr KwTextFieldSelection(Widget field);
KtStr KwTextSelection(Widget text);
void KwTextFieldClearSelection(Widget field);
// A text field or a multi-line text.
void KwTextClearSelection(Widget widget);
void KwTextFieldSelectAll(Widget field);

void KwTextFieldSetInt(Widget field, int value);
void KwTextSetInt(Widget text, int value);
// format "%g" when null; a negative zero shows as "0".
void KwTextFieldSetFloat(Widget field, const char* format, float value);
void KwTextSetFloat(Widget text, const char* format, float value);

bool KwParseInt(Widget parent, const char* name, const KtStr& text, int* out, int min, int max);
bool KwParseFloat(Widget parent, const char* name, const KtStr& text, float* out, float min, float max);
bool KwParseHex(Widget parent, const char* name, const KtStr& text, int* out, int min, int max);
bool KwTextFieldGetInt(Widget field, const char* name, int* out, int min, int max);
bool KwTextFieldGetFloat(Widget field, const char* name, float* out, float min, float max);
bool KwTextFieldGetHex(Widget field, const char* name, int* out, int min, int max);
bool KwTextGetInt(Widget text, const char* name, int* out, int min, int max);
bool KwTextGetFloat(Widget text, const char* name, float* out, float min, float max);

// An XmForm "<name>Form" (unmanaged) holding a label "<name>Label" and, right
// of it, a text field "<name>TextField" of the given columns; both managed.
// The out pointers, when not null, receive the field and the label. Any list may be null.
Widget KwLabelledField(Widget parent, const char* name, KwArgList* formArgs, const char* label, int columns,
                       Widget* field, Widget* labelWidget, KwArgList* fieldArgs, KwArgList* labelArgs);
// The same with a push button "<name>Btn" in place of the label.
Widget KwButtonField(Widget parent, const char* name, KwArgList* formArgs, const char* label, int columns,
                     Widget* field, Widget* button, KwArgList* fieldArgs, KwArgList* buttonArgs);

Widget KwCreateWidgetFromList(KwCreateProc create, Widget parent, const char* name, KwArgList& args);
Widget KwCreateWidgetFromList(KwCreateProc create, Widget parent, const char* name);
Widget KwCreateManagedWidgetFromList(KwCreateProc create, Widget parent, const char* name, KwArgList& args);
Widget KwCreateManagedWidgetFromList(KwCreateProc create, Widget parent, const char* name);
// The list's arguments followed by name and value pairs ending with a null name.
Widget KwCreateWidgetFromListVa(KwCreateProc create, Widget parent, const char* name, KwArgList& args, ...);
Widget KwCreateManagedWidgetFromListVa(KwCreateProc create, Widget parent, const char* name, KwArgList& args, ...);
// The names of the widget and its ancestors below `ancestor` (all of them when
// null), outermost first, joined by "."; unnamed widgets are left out.
KtStr KwWidgetPath(Widget widget, Widget ancestor);
// Arms, selects and disarms the toggle as a click would, then sets it on with notification.
void KwClickToggle(Widget toggle);
// Losing the focus calls the widget's activate callbacks with data.
void KwActivateOnFocusLoss(Widget widget, XtPointer data);
// Next and Prior page the scrolled window (the table replaces the clip window's translations).
void KwSetScrolledWindowPaging(Widget scrolledWindow);
// x and y of the outermost window that holds the widget, width and height of its parent.
XRectangle KwShellFrameGeometry(Widget widget);
// The integers of a blank-separated string resource, in order; other words are skipped.
void KwGetIntListResource(Widget widget, const char* resource, KtArray<int>& out);
