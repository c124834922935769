#pragma once
// Typed reads of the X resource database, colour conversions, the colouring of
// editable and read-only text, and widget lookup by name.
// Resources are looked up under "<application name>.<resource>" with the class
// "String". A failed conversion of a resource value calls XtAppError with a
// message naming the conversion; Xt's default handler ends the process there,
// and an installed handler that returns gets the function's fallback value.
// Colour names given by scripts go through KwStringToPixel, which reports a
// failure to its caller instead.

#include <X11/Intrinsic.h>

#include "base/KtStr.h"

// "<application name>.<resource>"; a resource name holding '*' gets a warning
// on standard error first and is used all the same.
KtStr KwResourceName(Widget widget, const char* resource);
// The value as stored in the database. A missing resource is a programming
// error: a message on standard error, then the process aborts.
const char* KwGetStrResource(Widget widget, const char* resource);
// A copy of the value without trailing white space (aborts like KwGetStrResource).
KtStr KwGetStrResourceCopy(Widget widget, const char* resource);
bool KwHasResource(Widget widget, const char* resource);
// The trimmed value converted by Xt; fallbacks false, 0, 0.0.
bool KwGetBoolResource(Widget widget, const char* resource);
int KwGetIntResource(Widget widget, const char* resource);
float KwGetFloatResource(Widget widget, const char* resource);
// The trimmed value as a colour; fallback the screen's black pixel.
Pixel KwGetPixelResource(Widget widget, const char* resource);
XColor KwGetColorResource(Widget widget, const char* resource);
// The pixel's colour as three values 0..1: each 16-bit component / 65535.
void KwGetColorResource(Widget widget, Pixel pixel, float* red, float* green, float* blue);
void KwGetRGBResource(Widget widget, const char* resource, unsigned short* red, unsigned short* green,
                      unsigned short* blue);
// (blue >> 8) << 16 | (green >> 8) << 8 | (red >> 8): red in the low byte.
unsigned KwGetPackedColorResource(Widget widget, const char* resource);

// The pixel of a colour name or "#rrggbb" value on the widget's screen
// and colormap (a gadget uses its parent's). False, with "String to Pixel
// conversion failed." on the message stack, when the name is no colour or
// cannot be allocated; nothing ends the process.
bool KwStringToPixel(Widget widget, const char* name, Pixel* pixel);
// Components are clamped to 0..255.
bool KwRGBToPixel(Widget widget, int red, int green, int blue, Pixel* pixel);
// The colour's name; null on failure.
const char* KwPixelToString(Widget widget, Pixel pixel);
void KwShadowColors(Widget widget, Pixel background, Pixel* top, Pixel* bottom);
// Sets "background", "topShadowColor" and "bottomShadowColor".
void KwSetBackground(Widget widget, Pixel background);
// Reads resource/className of the widget and allocates the colour it names in
// the default colormap; false when it is not set or names no colour.
bool KwGetNamedColor(Widget widget, const char* resource, const char* className, Pixel* pixel);
// "editable", then the "textFieldBackground" or "readOnlyBackground" colour when set.
void KwSetTextFieldEditable(Widget textField, bool editable);
// Only when the colour resource is set: the text's colours and "editable" in
// one call, and the same colours on the parent scrolled window's scroll bars.
void KwSetScrolledTextEditable(Widget text, bool editable);
// XtSetSensitive, then "textBackground" / "textFieldBackground" when sensitive
// and "readOnlyBackground" when not, when set.
void KwSetTextSensitive(Widget text, bool sensitive);
void KwSetTextFieldSensitive(Widget textField, bool sensitive);

// True when a descendant at any depth (popups included) has that Xt name, or
// matches that path of names as XtNameToWidget reads it; a widget on its way
// out (KwWidgetLives) and its descendants are passed over.
bool KwFindWidgetByName(Widget widget, const char* name);
// The descendant of that name. A missing one is a programming error: a message
// on standard output, then the process aborts.
Widget KwWidgetByName(Widget widget, const char* name);

// Calls the widget's expose procedure for its whole area at once (when it has a window).
void KwForceExpose(Widget widget);
