/*
 * Reads typed values from the X resource database, converts between colour names, pixels and RGB
 * values, recolours text widgets by their editable or sensitive state, and finds widgets by name.
 * Each resource read goes through lookup, which builds the name with KwResourceName and queries
 * the display's database under the class "String". Conversions are handed to Xt through
 * XtConvertAndStore on screenWidget's result, since gadgets have no screen or colormap. A failed
 * conversion calls XtAppError through conversionFailed and returns a fallback, while
 * KwStringToPixel pushes its error on the message stack instead. The text setters take a colour
 * from KwGetNamedColor and apply it with matching shadow colours from KwShadowColors.
 */
#include "widgets/KwResource.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/StringDefs.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/KtMessageStack.h"
#include "widgets/KwUtil.h"

namespace {

// Whether a living descendant (KwWidgetLives) matches the names, each bound
// to the one before it, or to the widget, as XtNameToWidget reads them.
bool matchLiving(Widget widget, const XrmBinding* bindings, const XrmQuark* names) {
  // The names end here, so every name has matched down to this widget, and the widget itself is
  // the match.
  if (names[0] == NULLQUARK) return true;
  // A tight binding looks at the children only, a loose one below them too.
  KwWalk below = bindings[0] == XrmBindLoosely ? KwWalk::kInto : KwWalk::kOver;
  return !KwWalkSubtree(widget, [&](Widget w) {
    // The root is the widget the names are bound to: it is never a match itself, and its children
    // are always visited.
    if (w == widget) return KwWalk::kInto;
    if (!KwWidgetLives(w)) return KwWalk::kOver;  // nor any of its descendants
    // Matches the first name, then the rest bound to w: for "*a.b" the bindings are loose then
    // tight, so a is sought at any depth and b only among a's children.
    if (w->core.xrm_name == names[0] && matchLiving(w, bindings + 1, names + 1)) return KwWalk::kStop;
    return below;
  });
}

// The nearest ancestor that is a full widget: gadgets have no screen or colormap of their own.
Widget screenWidget(Widget widget) {
  while (widget && !XtIsWidget(widget)) widget = XtParent(widget);
  // Null when no ancestor is a full widget.
  return widget;
}

void conversionFailed(Widget widget, const char* message) {
  XtAppError(XtWidgetToApplicationContext(widget), const_cast<char*>(message));
}

bool convertString(Widget widget, const char* fromType, const char* text, const char* toType, XtPointer to,
                   Cardinal size) {
  // The source size counts the terminating NUL.
  XrmValue from = {Cardinal(strlen(text) + 1), const_cast<char*>(text)};
  // Xt stores the converted value straight into the caller's storage, so size must be the target
  // type's size.
  XrmValue result = {size, static_cast<XPointer>(to)};
  return XtConvertAndStore(screenWidget(widget), fromType, &from, toType, &result);
}

// Succeeds only when the database holds the name and the value has storage.
bool lookup(Widget widget, const char* resource, XrmValue* value) {
  KtStr name = KwResourceName(widget, resource);
  char* type = nullptr;
  return XrmGetResource(XtDatabase(XtDisplayOfObject(widget)), name.chars(), "String", &type, value) &&
         value->addr;
}

// The resource's trimmed value converted by Xt to a T; XtAppError and 0 when it fails.
template <class T>
T convertResource(Widget widget, const char* resource, const char* toType, const char* failure) {
  // A missing resource aborts inside KwGetStrResource, so only a failed conversion reaches the
  // fallback below.
  KtStr text = KwGetStrResourceCopy(widget, resource);
  // 0 is also the fallback, read as false, 0 or 0.0.
  T value = 0;
  if (!convertString(widget, XtRString, text.chars(), toType, &value, sizeof value)) {
    // Only a float conversion also prints the resource and its value on standard error before
    // XtAppError.
    if (strcmp(toType, XtRFloat) == 0)
      fprintf(stderr, "\nConverting \"%s\" with a value of \"%s\" to a floating point value failed!\n\n", resource,
              text.chars());
    conversionFailed(widget, failure);
    return 0;
  }
  return value;
}

// The colour of a pixel; XtAppError and black when it fails.
XColor colourOf(Widget widget, Pixel pixel) {
  XColor colour;
  // Zeroed so that the fallback is black, with all components 0.
  memset(&colour, 0, sizeof colour);
  XrmValue from = {sizeof pixel, reinterpret_cast<XPointer>(&pixel)};
  XrmValue to = {sizeof colour, reinterpret_cast<XPointer>(&colour)};
  if (!XtConvertAndStore(screenWidget(widget), XtRPixel, &from, XtRColor, &to)) {
    conversionFailed(widget, "KwGetColorResource: Pixel to Color conversion failed.");
    // Cleared again so that a failed conversion returns black whatever the converter wrote.
    memset(&colour, 0, sizeof colour);
  }
  return colour;
}

Colormap colormapOf(Widget widget) {
  Colormap colormap = 0;
  // Read from the nearest full widget, since a gadget has no colormap resource of its own.
  XtVaGetValues(screenWidget(widget), XtNcolormap, &colormap, static_cast<void*>(nullptr));
  return colormap;
}

// With withEditable, background, shadows and "editable" go in one XtVaSetValues; without it only
// background and shadows are set and "editable" is left alone, as for scroll bars.
void setColours(Widget widget, Pixel background, bool editable, bool withEditable) {
  Pixel top = 0, bottom = 0;
  KwShadowColors(widget, background, &top, &bottom);
  if (withEditable)
    XtVaSetValues(widget, XmNbackground, background, XmNtopShadowColor, top, XmNbottomShadowColor, bottom,
                  XmNeditable, Boolean(editable), static_cast<void*>(nullptr));
  else
    KwSetBackground(widget, background);
}

}  // namespace

KtStr KwResourceName(Widget widget, const char* resource) {
  // Only warns: the name is still built and used.
  if (strchr(resource, '*')) fprintf(stderr, "WARNING: Invalid resource \"%s\" queried.\n", resource);
  const char* name = nullptr;
  const char* className = nullptr;
  XtGetApplicationNameAndClass(XtDisplayOfObject(widget), const_cast<String*>(&name), const_cast<String*>(&className));
  // With application name "app", resource "x.y" gives "app.x.y"; a null name gives ".x.y".
  KtStr full(name ? name : "");
  full += ".";
  full += resource;
  return full;
}

const char* KwGetStrResource(Widget widget, const char* resource) {
  XrmValue value;
  // A missing resource ends the process, so this never returns null.
  if (!lookup(widget, resource, &value)) {
    fprintf(stderr, "KwGetStrResource: cannot retrieve \"%s\" from resource database.\n",
            KwResourceName(widget, resource).chars());
    fflush(stderr);
    abort();
  }
  return value.addr;
}

KtStr KwGetStrResourceCopy(Widget widget, const char* resource) {
  KtStr value(KwGetStrResource(widget, resource));
  // Made its own before trimming, so trailing white space is cut from the copy only.
  value.makeUnique();
  value.trimRight();
  return value;
}

bool KwHasResource(Widget widget, const char* resource) {
  XrmValue value;
  return lookup(widget, resource, &value);
}

bool KwGetBoolResource(Widget widget, const char* resource) {
  // Any nonzero Boolean counts as true; the fallback 0 is false.
  return convertResource<Boolean>(widget, resource, XtRBoolean, "String to Boolean conversion failed.") != False;
}

int KwGetIntResource(Widget widget, const char* resource) {
  return convertResource<int>(widget, resource, XtRInt, "String to Int conversion failed.");
}

float KwGetFloatResource(Widget widget, const char* resource) {
  return convertResource<float>(widget, resource, XtRFloat, "String to Float conversion failed.");
}

Pixel KwGetPixelResource(Widget widget, const char* resource) {
  KtStr text = KwGetStrResourceCopy(widget, resource);
  Pixel pixel = 0;
  if (!KwStringToPixel(widget, text.chars(), &pixel)) {
    // The error KwStringToPixel pushed is dropped, since here the failure is reported through
    // XtAppError.
    KtGlobalMessages().clear();
    conversionFailed(widget, "String to Pixel conversion failed.");
    // The fallback is the black pixel of the widget's screen.
    return BlackPixelOfScreen(XtScreenOfObject(widget));
  }
  return pixel;
}

XColor KwGetColorResource(Widget widget, const char* resource) {
  return colourOf(widget, KwGetPixelResource(widget, resource));
}

void KwGetColorResource(Widget widget, Pixel pixel, float* red, float* green, float* blue) {
  // A component of 32768 gives about 0.5.
  XColor colour = colourOf(widget, pixel);
  *red = float(colour.red / 65535.0);
  *green = float(colour.green / 65535.0);
  *blue = float(colour.blue / 65535.0);
}

void KwGetRGBResource(Widget widget, const char* resource, unsigned short* red, unsigned short* green,
                      unsigned short* blue) {
  XColor colour = KwGetColorResource(widget, resource);
  *red = colour.red;
  *green = colour.green;
  *blue = colour.blue;
}

unsigned KwGetPackedColorResource(Widget widget, const char* resource) {
  XColor colour = KwGetColorResource(widget, resource);
  // The high byte of each component is kept: red 0xFFFF, green 0x8000, blue 0 give 0x0080FF.
  return (unsigned(colour.blue >> 8) << 16) + (unsigned(colour.green >> 8) << 8) + unsigned(colour.red >> 8);
}

bool KwStringToPixel(Widget widget, const char* name, Pixel* pixel) {
  // Xt's converter warns on standard error about a name it cannot find:
  // look it up first, so a wrong name from a script is only an error.
  bool xtDefault = strncasecmp(name, "XtDefault", 9) == 0;
  XColor exact, screen;
  // Names starting with "XtDefault" in any case are Xt's own and not in the colour database, so
  // they skip this lookup.
  if (!xtDefault && !XLookupColor(XtDisplayOfObject(widget), colormapOf(widget), name, &exact, &screen)) {
    KtPushError("String to Pixel conversion failed.");
    return false;
  }
  Pixel value = 0;
  // The lookup only shows that the name is a colour; this conversion also allocates it and can
  // still fail.
  if (!convertString(widget, XtRString, name, XtRPixel, &value, sizeof value)) {
    KtPushError("String to Pixel conversion failed.");
    return false;
  }
  *pixel = value;
  return true;
}

bool KwRGBToPixel(Widget widget, int red, int green, int blue, Pixel* pixel) {
  // "#rrggbb" and its NUL take 8 bytes; clamping keeps each component to two hex digits, so (300,
  // -5, 16) gives "#ff0010".
  char name[8];
  snprintf(name, sizeof name, "#%02x%02x%02x", std::clamp(red, 0, 255), std::clamp(green, 0, 255),
           std::clamp(blue, 0, 255));
  return KwStringToPixel(widget, name, pixel);
}

const char* KwPixelToString(Widget widget, Pixel pixel) {
  String name = nullptr;
  XrmValue from = {sizeof pixel, reinterpret_cast<XPointer>(&pixel)};
  XrmValue to = {sizeof name, reinterpret_cast<XPointer>(&name)};
  if (!XtConvertAndStore(screenWidget(widget), XtRPixel, &from, XtRString, &to)) {
    conversionFailed(widget, "Pixel to String conversion failed.");
    return nullptr;
  }
  return name;
}

void KwShadowColors(Widget widget, Pixel background, Pixel* top, Pixel* bottom) {
  // Only the top and bottom shadow colours are asked for; the other outputs are null.
  XmGetColors(XtScreenOfObject(widget), colormapOf(widget), background, nullptr, top, bottom, nullptr);
}

void KwSetBackground(Widget widget, Pixel background) {
  Pixel top = 0, bottom = 0;
  KwShadowColors(widget, background, &top, &bottom);
  XtVaSetValues(widget, XmNbackground, background, XmNtopShadowColor, top, XmNbottomShadowColor, bottom,
                static_cast<void*>(nullptr));
}

bool KwGetNamedColor(Widget widget, const char* resource, const char* className, Pixel* pixel) {
  String value = nullptr;
  // The default is an immediate null, so value stays null when the resource is not set.
  XtResource request = {const_cast<char*>(resource), const_cast<char*>(className), const_cast<char*>(XtRString),
                     sizeof(String), 0, const_cast<char*>(XtRImmediate), nullptr};
  XtGetApplicationResources(widget, &value, &request, 1, nullptr, 0);
  if (!value) return false;
  Display* display = XtDisplayOfObject(widget);
  XColor exact, screen;
  // The default colormap of the default screen is used here, not the widget's own colormap as in
  // KwStringToPixel.
  if (!XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), value, &screen, &exact))
    return false;
  *pixel = screen.pixel;
  return true;
}

void KwSetTextFieldEditable(Widget textField, bool editable) {
  // "editable" is set whether or not a colour resource is set.
  XtVaSetValues(textField, XmNeditable, Boolean(editable), static_cast<void*>(nullptr));
  Pixel background;
  if (KwGetNamedColor(textField, editable ? "textFieldBackground" : "readOnlyBackground", "Background", &background))
    KwSetBackground(textField, background);
}

void KwSetScrolledTextEditable(Widget text, bool editable) {
  Pixel background;
  if (!KwGetNamedColor(text, editable ? "textFieldBackground" : "readOnlyBackground", "Background", &background)) {
    // With no colour set, only "editable" changes.
    XtVaSetValues(text, XmNeditable, Boolean(editable), static_cast<void*>(nullptr));
    return;
  }
  setColours(text, background, editable, true);
  Widget window = XtParent(text);
  // The scroll bars are recoloured only when the text's parent is a scrolled window.
  if (!window || !XmIsScrolledWindow(window)) return;
  Widget horizontal = nullptr, vertical = nullptr;
  XtVaGetValues(window, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical,
                static_cast<void*>(nullptr));
  // The scroll bars get colours only; "editable" is not set on them.
  if (horizontal) setColours(horizontal, background, editable, false);
  if (vertical) setColours(vertical, background, editable, false);
}

void KwSetTextSensitive(Widget text, bool sensitive) {
  // Sensitivity changes first, whether or not a colour is found.
  XtSetSensitive(text, sensitive);
  Pixel background;
  // A sensitive text takes "textBackground", where a text field takes "textFieldBackground".
  if (KwGetNamedColor(text, sensitive ? "textBackground" : "readOnlyBackground", "Background", &background))
    KwSetBackground(text, background);
}

void KwSetTextFieldSensitive(Widget textField, bool sensitive) {
  XtSetSensitive(textField, sensitive);
  Pixel background;
  if (KwGetNamedColor(textField, sensitive ? "textFieldBackground" : "readOnlyBackground", "Background",
                      &background))
    KwSetBackground(textField, background);
}

bool KwFindWidgetByName(Widget widget, const char* name) {
  KtStr pattern("*");
  pattern += name;
  // Sized length + 1: at most one entry per character, plus the NULLQUARK that ends the names.
  std::vector<XrmBinding> bindings(size_t(pattern.length()) + 1);
  std::vector<XrmQuark> names(size_t(pattern.length()) + 1);
  // The leading "*" makes the first binding loose, so the first name is sought at any depth.
  XrmStringToBindingQuarkList(pattern.chars(), bindings.data(), names.data());
  return matchLiving(widget, bindings.data(), names.data());
}

Widget KwWidgetByName(Widget widget, const char* name) {
  KtStr pattern("*");
  pattern += name;
  Widget found = XtNameToWidget(widget, pattern.chars());
  if (!found) {
    printf("KwWidgetByName(): unable to locate widget with name = '%s'\n", name);
    fflush(stdout);
    abort();
  }
  return found;
}

void KwForceExpose(Widget widget) {
  // Gadgets and widgets without a window have nothing to expose.
  if (!XtIsWidget(widget) || !XtWindow(widget)) return;
  XtExposeProc expose = XtClass(widget)->core_class.expose;
  if (!expose) return;
  XEvent event;
  // Zeroed so x and y are 0, and with the widget's width and height the event covers its whole
  // area.
  memset(&event, 0, sizeof event);
  event.xexpose.type = Expose;
  event.xexpose.display = XtDisplay(widget);
  event.xexpose.window = XtWindow(widget);
  event.xexpose.width = widget->core.width;
  event.xexpose.height = widget->core.height;
  // Called directly with no region, not queued, so the widget redraws at once.
  expose(widget, &event, nullptr);
}
