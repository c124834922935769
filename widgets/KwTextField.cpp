/*
 * Helpers for Motif text widgets: reading and writing strings and numbers in XmTextField and
 * XmText widgets, building a form that holds a label or button beside a text field, creating
 * widgets from argument lists, and a few small utilities. Text is trimmed at the right when read,
 * and a setter does nothing when the trimmed text already matches. Numeric getters go through
 * readNumber, which refuses empty text and then calls a parse function that converts and
 * range-checks the value. Error boxes appear on the widget's parent only when a name is given, so
 * a null name makes failures silent.
 */
#include "widgets/KwTextField.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "widgets/KwArgList.h"
#include "widgets/KwMessageBox.h"
#include "widgets/KwResource.h"
#include "widgets/KwStyle.h"

namespace {

// Copies a string that Motif allocated into a KtStr and frees the original with XtFree; a null
// pointer gives an empty string.
KtStr takeMotifString(char* chars) {
  KtStr text(chars ? chars : "");
  if (chars) XtFree(chars);
  return text;
}

// Every error path below passes through here, and a null name suppresses the box.
void showError(Widget parent, const char* name, const KtStr& message) {
  if (name) KwMessageBox::showError(parent, message.chars());
}

// Picks the message from which bounds are real limits: with min INT_MIN and max 100 only the upper
// bound is named, as "must be less than or equal to 100".
void rangeError(Widget parent, const char* name, bool minBounded, bool maxBounded, const char* lowText,
                const char* highText) {
  KtStr message;
  if (minBounded && maxBounded)
    message.sprintf("The valid range for %s is %s - %s.", name, lowText, highText);
  else if (minBounded)
    message.sprintf("The value of %s must be greater than or equal to %s.", name, lowText);
  else
    message.sprintf("The value of %s must be less than or equal to %s.", name, highText);
  showError(parent, name, message);
}

// Stores value only when it lies within min and max. For hex input the bounds are printed in hex,
// so min 0 and max 255 read "0 - ff".
bool checkInt(Widget parent, const char* name, long value, int min, int max, bool hex, int* out) {
  if (value < min || value > max) {
    if (name) {
      char low[32], high[32];
      snprintf(low, sizeof low, hex ? "%x" : "%d", min);
      snprintf(high, sizeof high, hex ? "%x" : "%d", max);
      rangeError(parent, name, min != INT_MIN, max != INT_MAX, low, high);
    }
    return false;
  }
  *out = int(value);
  return true;
}

void invalidInput(Widget parent, const char* name) {
  if (!name) return;
  KtStr message;
  message.sprintf("Invalid input for %s.", name);
  showError(parent, name, message);
}

// The widget's string; false, with the no-value box, when it is empty.
bool nonEmpty(Widget widget, const char* name, const KtStr& text) {
  if (text.length() > 0) return true;
  if (name) {
    KtStr message;
    message.sprintf("No value entered for %s.", name);
    showError(XtParent(widget), name, message);
  }
  return false;
}

// The widget's text read by parse, with the boxes on the widget's parent; an
// empty text gives the no-value box.
template <class T>
bool readNumber(Widget widget, const KtStr& text, const char* name, T* out, T min, T max,
                bool (*parse)(Widget, const char*, const KtStr&, T*, T, T)) {
  return nonEmpty(widget, name, text) && parse(XtParent(widget), name, text, out, min, max);
}

// Formats value, parses the text back and formats the parsed value again, so the text shows
// exactly what a later read would return. If the text does not parse, value itself is used.
KtStr formatFloat(const char* format, float value) {
  if (!format) format = "%g";
  char text[512];
  snprintf(text, sizeof text, format, double(value));
  float readBack = 0.0f;
  if (!KtStr(text).toFloat(readBack)) readBack = value;
  if (readBack == 0.0f) readBack = 0.0f;  // drops the sign of a negative zero
  // With "%.2f" and -0.0001 the first text is "-0.00", which reads back as negative zero; that
  // compares equal to 0, so it is printed again as "0.00".
  snprintf(text, sizeof text, format, double(readBack));
  return KtStr(text);
}

// Builds an unmanaged form named name plus "Form". Inside it are a managed label or push button
// and, 5 pixels to its right, a managed text field. Argument lists may be null and are appended
// after the defaults. field and front are written only when they are non-null.
Widget fieldForm(Widget parent, const char* name, KwArgList* formArgs, KwCreateProc frontProc, const char* frontSuffix,
                 const char* label, int columns, Widget* field, Widget* front, KwArgList* fieldArgs,
                 KwArgList* frontArgs, bool isButton) {
  KtStr base(name);
  KwArgList formList;
  if (formArgs) formList.append(*formArgs);
  Widget form = XmCreateForm(parent, const_cast<char*>((base + "Form").chars()), formList.args(), formList.count());

  KwArgList frontList;
  frontList.attachForm("LTB");
  if (isButton) {
    frontList.add(XmNshadowThickness, XtArgVal(KwShadowThickness()));
    frontList.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
  } else {
    frontList.add(XmNalignment, XmALIGNMENT_BEGINNING);
  }
  frontList.add(XmNlabelString, frontList.addString(label));
  if (frontArgs) frontList.append(*frontArgs);
  Widget frontWidget = frontProc(form, const_cast<char*>((base + frontSuffix).chars()), frontList.args(),
                                 frontList.count());
  XtManageChild(frontWidget);

  KwArgList fieldList;
  fieldList.attachForm("TB");
  fieldList.attachWidget("L", frontWidget, 5);
  fieldList.add(XmNcolumns, columns);
  fieldList.add(XmNshadowThickness, XtArgVal(KwShadowThickness()));
  fieldList.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
  if (fieldArgs) fieldList.append(*fieldArgs);
  Widget fieldWidget =
      XmCreateTextField(form, const_cast<char*>((base + "TextField").chars()), fieldList.args(), fieldList.count());
  XtManageChild(fieldWidget);
  if (field) *field = fieldWidget;
  if (front) *front = frontWidget;
  return form;
}

// Runs the activate callbacks when focus leaves, with the data given at registration passed as the
// call data.
void activateOnFocusLoss(Widget widget, XtPointer data, XtPointer) {
  XtCallCallbacks(widget, XmNactivateCallback, data);
}

// Copies args and then adds name and value pairs until it reads a null name, so the caller's list
// is not altered.
Widget createFromListVa(KwCreateProc create, Widget parent, const char* name, KwArgList& args, va_list pairs) {
  KwArgList all(args);
  for (const char* n = va_arg(pairs, const char*); n; n = va_arg(pairs, const char*)) all.add(n, va_arg(pairs, XtArgVal));
  return KwCreateWidgetFromArgs(create, parent, name, all.args(), all.count());
}

}  // namespace

KtStr KwTextFieldGetString(Widget field) {
  KtStr text = takeMotifString(XmTextFieldGetString(field));
  text.trimRight();
  return text;
}

KtStr KwTextGetString(Widget text) {
  KtStr value = takeMotifString(XmTextGetString(text));
  value.trimRight();
  return value;
}

// Compares against the trimmed current text, so a field holding "12  " is left alone for "12",
// cursor included. Otherwise it sets the text and puts the cursor at the end.
void KwTextFieldSetString(Widget field, const char* chars) {
  if (!(KwTextFieldGetString(field) != chars)) return;
  XmTextFieldSetString(field, const_cast<char*>(chars));
  XmTextFieldSetInsertionPosition(field, XmTextPosition(strlen(chars)));
}

void KwTextSetString(Widget text, const char* chars) {
  if (!(KwTextGetString(text) != chars)) return;
  XmTextSetString(text, const_cast<char*>(chars));
  XmTextSetInsertionPosition(text, XmTextPosition(strlen(chars)));
}

KtStr KwTextFieldSelection(Widget field) { return takeMotifString(XmTextFieldGetSelection(field)); }
KtStr KwTextSelection(Widget text) { return takeMotifString(XmTextGetSelection(text)); }

void KwTextFieldClearSelection(Widget field) { XmTextFieldClearSelection(field, 0); }

void KwTextClearSelection(Widget widget) {
  if (XmIsTextField(widget))
    XmTextFieldClearSelection(widget, 0);
  else
    XmTextClearSelection(widget, 0);
}

void KwTextFieldSelectAll(Widget field) { XmTextFieldSetSelection(field, 0, XmTextFieldGetLastPosition(field), 0); }

void KwTextFieldSetInt(Widget field, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  KwTextFieldSetString(field, text);
}

void KwTextSetInt(Widget text, int value) {
  char chars[16];
  snprintf(chars, sizeof chars, "%d", value);
  KwTextSetString(text, chars);
}

void KwTextFieldSetFloat(Widget field, const char* format, float value) {
  KwTextFieldSetString(field, formatFloat(format, value).chars());
}

void KwTextSetFloat(Widget text, const char* format, float value) {
  KwTextSetString(text, formatFloat(format, value).chars());
}

// The int limits are checked first, so where long is wider than int, "3000000000" gives the
// invalid-input message rather than a range message.
bool KwParseInt(Widget parent, const char* name, const KtStr& text, int* out, int min, int max) {
  long value = 0;
  if (!text.toLong(value) || value < INT_MIN || value > INT_MAX) {
    invalidInput(parent, name);
    return false;
  }
  return checkInt(parent, name, value, min, max, false, out);
}

// The text is read as unsigned and taken as a 32-bit signed int, so "ffffffff" becomes -1 before
// the range check.
bool KwParseHex(Widget parent, const char* name, const KtStr& text, int* out, int min, int max) {
  unsigned value = 0;
  if (!text.toHexInt(value)) {
    invalidInput(parent, name);
    return false;
  }
  return checkInt(parent, name, int32_t(value), min, max, true, out);
}

bool KwParseFloat(Widget parent, const char* name, const KtStr& text, float* out, float min, float max) {
  double value = 0.0;
  if (!text.toDouble(value)) {
    invalidInput(parent, name);
    return false;
  }
  // The negated test also refuses a NaN, which fails every comparison. The bounds are shown with
  // three decimals, as "0.000 - 1.000".
  if (!(value >= double(min) && value <= double(max))) {
    if (name) {
      char low[64], high[64];
      snprintf(low, sizeof low, "%.3f", double(min));
      snprintf(high, sizeof high, "%.3f", double(max));
      rangeError(parent, name, min != -FLT_MAX, max != FLT_MAX, low, high);
    }
    return false;
  }
  *out = float(value);
  return true;
}

// Each getter reads the trimmed text, refuses it when empty, then parses and range-checks it.
bool KwTextFieldGetInt(Widget field, const char* name, int* out, int min, int max) {
  return readNumber(field, KwTextFieldGetString(field), name, out, min, max, KwParseInt);
}

bool KwTextFieldGetFloat(Widget field, const char* name, float* out, float min, float max) {
  return readNumber(field, KwTextFieldGetString(field), name, out, min, max, KwParseFloat);
}

bool KwTextFieldGetHex(Widget field, const char* name, int* out, int min, int max) {
  return readNumber(field, KwTextFieldGetString(field), name, out, min, max, KwParseHex);
}

bool KwTextGetInt(Widget text, const char* name, int* out, int min, int max) {
  return readNumber(text, KwTextGetString(text), name, out, min, max, KwParseInt);
}

bool KwTextGetFloat(Widget text, const char* name, float* out, float min, float max) {
  return readNumber(text, KwTextGetString(text), name, out, min, max, KwParseFloat);
}

Widget KwLabelledField(Widget parent, const char* name, KwArgList* formArgs, const char* label, int columns,
                       Widget* field, Widget* labelWidget, KwArgList* fieldArgs, KwArgList* labelArgs) {
  return fieldForm(parent, name, formArgs, XmCreateLabel, "Label", label, columns, field, labelWidget, fieldArgs,
                   labelArgs, false);
}

Widget KwButtonField(Widget parent, const char* name, KwArgList* formArgs, const char* label, int columns,
                     Widget* field, Widget* button, KwArgList* fieldArgs, KwArgList* buttonArgs) {
  return fieldForm(parent, name, formArgs, XmCreatePushButton, "Btn", label, columns, field, button, fieldArgs,
                   buttonArgs, true);
}

Widget KwCreateWidgetFromList(KwCreateProc create, Widget parent, const char* name, KwArgList& args) {
  return KwCreateWidgetFromArgs(create, parent, name, args.args(), args.count());
}

Widget KwCreateWidgetFromList(KwCreateProc create, Widget parent, const char* name) {
  return KwCreateWidgetFromArgs(create, parent, name, nullptr, 0);
}

Widget KwCreateManagedWidgetFromList(KwCreateProc create, Widget parent, const char* name, KwArgList& args) {
  return KwCreateManagedWidgetFromArgs(create, parent, name, args.args(), args.count());
}

Widget KwCreateManagedWidgetFromList(KwCreateProc create, Widget parent, const char* name) {
  return KwCreateManagedWidgetFromArgs(create, parent, name, nullptr, 0);
}

// The variadic part is resource name and value pairs ending with a null name.
Widget KwCreateWidgetFromListVa(KwCreateProc create, Widget parent, const char* name, KwArgList& args, ...) {
  va_list ap;
  va_start(ap, args);
  Widget widget = createFromListVa(create, parent, name, args, ap);
  va_end(ap);
  return widget;
}

Widget KwCreateManagedWidgetFromListVa(KwCreateProc create, Widget parent, const char* name, KwArgList& args, ...) {
  va_list ap;
  va_start(ap, args);
  Widget widget = createFromListVa(create, parent, name, args, ap);
  va_end(ap);
  XtManageChild(widget);
  return widget;
}

// Walks up from widget to just below ancestor, collecting the non-empty names, then joins them
// outermost first. A button "ok" in form "buttons" under ancestor "dialog" gives "buttons.ok". A
// null ancestor, or one that is not above widget, walks up to the root.
KtStr KwWidgetPath(Widget widget, Widget ancestor) {
  KtDArray<const char*> names;
  for (Widget w = widget; w && w != ancestor; w = XtParent(w)) {
    const char* name = XtName(w);
    if (name && *name) names.append(name);
  }
  KtStr path("");
  for (int i = names.count() - 1; i >= 0; --i) {
    path += names[i];
    if (i > 0) path += ".";
  }
  return path;
}

// Runs the toggle's Arm, Select and Disarm actions with a zeroed Button1 release event, then sets
// the toggle on with notification.
void KwClickToggle(Widget toggle) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xbutton.type = ButtonRelease;
  event.xbutton.display = XtDisplayOfObject(toggle);
  event.xbutton.window = XtWindowOfObject(toggle);
  event.xbutton.button = Button1;
  XtCallActionProc(toggle, "Arm", &event, nullptr, 0);
  XtCallActionProc(toggle, "Select", &event, nullptr, 0);
  XtCallActionProc(toggle, "Disarm", &event, nullptr, 0);
  XmToggleButtonSetState(toggle, True, True);
}

void KwActivateOnFocusLoss(Widget widget, XtPointer data) {
  XtAddCallback(widget, XmNlosingFocusCallback, activateOnFocusLoss, data);
}

// Replaces the clip window's translations so that the Next and Prior keys reach the scrolled
// window's page actions. Without a clip window nothing changes.
void KwSetScrolledWindowPaging(Widget scrolledWindow) {
  Widget clip = nullptr;
  XtVaGetValues(scrolledWindow, XmNclipWindow, &clip, static_cast<void*>(nullptr));
  if (!clip) return;
  XtTranslations table = XtParseTranslationTable("<Key>Next: ActionGrab(SWDownPage)\n<Key>Prior: ActionGrab(SWUpPage)");
  XtVaSetValues(clip, XmNtranslations, table, static_cast<void*>(nullptr));
}

// The position comes from the top-level window's geometry, relative to that window's parent, and
// the size comes from the widget's parent. If the geometry query fails, the position stays 0, 0.
XRectangle KwShellFrameGeometry(Widget widget) {
  XRectangle rectangle = {0, 0, 0, 0};
  Window frame = KwTopLevelWindow(widget);
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(XtDisplay(widget), frame, &root, &x, &y, &width, &height, &border, &depth)) {
    rectangle.x = short(x);
    rectangle.y = short(y);
  }
  Dimension parentWidth = 0, parentHeight = 0;
  KwGetSize(XtParent(widget), &parentWidth, &parentHeight);
  rectangle.width = parentWidth;
  rectangle.height = parentHeight;
  return rectangle;
}

// Clears out, splits the resource text at spaces, trims each word at the right and keeps the words
// that parse as ints, so "10 20 x 30" gives 10, 20, 30.
void KwGetIntListResource(Widget widget, const char* resource, KtArray<int>& out) {
  KtStr text = KwGetStrResourceCopy(widget, resource);
  out.clear();
  while (text.length() > 0) {
    int blank;
    KtStr word = text.find(' ', &blank) ? text.left(blank) : text;
    text = text.find(' ', &blank) ? text.from(blank + 1) : KtStr("");
    word.trimRight();
    int value;
    if (word.toInt(value)) out.append(value);
  }
}
