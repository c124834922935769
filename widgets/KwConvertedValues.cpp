#include "widgets/KwConvertedValues.h"

#include <X11/StringDefs.h>
#include <Xm/List.h>
#include <Xm/Xm.h>

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/KtNextFunction.h"
#include "widgets/KwUtil.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

enum Family { kRenderTables, kCompoundStrings, kFamilies };

// The types Motif converts to a value made afresh for each widget: from
// String, with no reuse and a reference count (XtCacheNone |
// XtCacheRefCount), freed by a destructor. Motif's render-table converters
// take the widget as their one argument; its compound-string converters take
// none.
// Tables of strings are recorded for lists only (the other widgets that take
// one, which ztcl does not make, may keep a table as their own), with their
// entries: a list copies every table it is given with its count, and
// KwFitResourceCounts gives it the count of one a resource file gave alone.
struct Type {
  const char* name;
  Family family;
  Cardinal motifArgs;
  bool table = false;
};
const Type kTypes[] = {{XmRRenderTable, kRenderTables, 1},     {XmRButtonRenderTable, kRenderTables, 1},
                       {XmRLabelRenderTable, kRenderTables, 1}, {XmRTextRenderTable, kRenderTables, 1},
                       {XmRButtonFontList, kRenderTables, 1},   {XmRLabelFontList, kRenderTables, 1},
                       {XmRTextFontList, kRenderTables, 1},     {XmRXmString, kCompoundStrings, 0},
                       {XmRXmStringTable, kCompoundStrings, 0, true}};
constexpr int kTypeCount = int(sizeof kTypes / sizeof kTypes[0]);

// The one argument of Motif's render-table converters, and the one added to
// its compound-string converters: Xt hands the address of the widget's
// record, whose first field is the widget.
XtConvertArgRec widgetArg[] = {{XtBaseOffset, nullptr, sizeof(Widget)}};

// Motif's converter and destructor of each type, once registered.
XtTypeConverter motifConverters[kTypeCount];
XtDestructor motifDestructors[kTypeCount];

// One value converted for a widget, with what Motif's destructor takes.
struct Converted {
  int type;
  XtPointer value;
  XtPointer data;     // the converter's own, for its destructor
  long entries = -1;  // of a table of strings, which Motif ends with a null entry
};

// The values converted for each widget that lives.
using Values = std::unordered_map<Widget, std::vector<Converted>>;

// Never destroyed: widgets may go while the process ends.
Values& values() {
  static Values* converted = new Values;
  return *converted;
}

KwConvertedCounts& counts(Family family) {
  static KwConvertedCounts c[kFamilies];
  return c[family];
}

// Motif's converter of the type, with the value it made recorded with its widget.
template <int T>
Boolean convert(Display* display, XrmValue* args, Cardinal* numArgs, XrmValue* from, XrmValue* to,
                XtPointer* data) {
  // Xt hands it the widget argument registered with it; a caller that hands
  // other arguments gets Motif's conversion alone.
  if (*numArgs != 1) return motifConverters[T](display, args, numArgs, from, to, data);
  Widget widget = *reinterpret_cast<Widget*>(args[0].addr);
  Cardinal motifArgs = kTypes[T].motifArgs;
#if defined(__SANITIZE_ADDRESS__)
  // Motif keeps the first rendition of a font for itself, and loses the
  // table's handle of it (8 bytes) when the table goes. LeakSanitizer sees
  // no frame of Motif's to tell that apart: what the converter allocates is
  // not its to report (the widget tests bound what a widget keeps).
  bool table = kTypes[T].family == kRenderTables;
  if (table) __lsan_disable();
#endif
  Boolean made = motifConverters[T](display, motifArgs ? args : nullptr, &motifArgs, from, to, data);
#if defined(__SANITIZE_ADDRESS__)
  if (table) __lsan_enable();
#endif
  if (!made) return False;
  XtPointer value = to->addr && to->size == sizeof value ? *reinterpret_cast<XtPointer*>(to->addr) : nullptr;
  if (widget && value && (!kTypes[T].table || XmIsList(widget))) {
    long entries = -1;
    if (kTypes[T].table)
      for (entries = 0; static_cast<XmStringTable>(value)[entries];) ++entries;
    values()[widget].push_back({T, value, *data, entries});
    ++counts(kTypes[T].family).made;
  }
  return True;
}

template <int... T>
constexpr std::array<XtTypeConverter, sizeof...(T)> recordingConverters(std::integer_sequence<int, T...>) {
  return {convert<T>...};
}
const std::array<XtTypeConverter, kTypeCount> kRecordingConverters =
    recordingConverters(std::make_integer_sequence<int, kTypeCount>());

// The index of the type when Motif registers one of the converters above as
// described there; -1 for any other.
int takenType(const char* fromType, const char* toType, XtConvertArgList args, Cardinal numArgs,
              XtCacheType cacheType, XtDestructor destructor) {
  if (strcmp(fromType, XmRString) != 0 || cacheType != (XtCacheNone | XtCacheRefCount) || !destructor) return -1;
  for (int i = 0; i < kTypeCount; ++i) {
    if (strcmp(toType, kTypes[i].name) != 0) continue;
    if (numArgs != kTypes[i].motifArgs) return -1;
    if (numArgs == 1 && (args[0].address_mode != XtBaseOffset || args[0].address_id != nullptr)) return -1;
    return i;
  }
  return -1;
}

// Xt frees the conversions of a widget it destroys after its destroy
// callbacks begin; Motif's widgets keep copies of their own.
void widgetGoes(Widget widget, XtPointer, XtPointer) {
  auto found = values().find(widget);
  if (found == values().end()) return;
  std::vector<Converted> made;
  made.swap(found->second);
  values().erase(found);
  XtAppContext app = XtWidgetToApplicationContext(widget);
  for (Converted& converted : made) {
    const Type& type = kTypes[converted.type];
    XrmValue to = {sizeof converted.value, reinterpret_cast<XPointer>(&converted.value)};
    XrmValue arg = {sizeof(Widget), reinterpret_cast<XPointer>(widget)};
    Cardinal numArgs = type.motifArgs;
    motifDestructors[converted.type](app, &to, converted.data, numArgs ? &arg : nullptr, &numArgs);
    ++counts(type.family).freed;
  }
}

// Xt calls it for the widget that XtDestroyWidget is called on and for each
// object below it, popups included, as their destroy begins.
void destroyBegins(Widget, XtPointer, XtPointer callData) {
  Widget widget = static_cast<XtDestroyHookDataRec*>(callData)->widget;
  if (values().count(widget)) XtAddCallback(widget, XtNdestroyCallback, widgetGoes, nullptr);
}

KwConvertedCounts countOf(Family family) {
  KwConvertedCounts c = counts(family);
  for (const auto& entry : values())
    for (const Converted& converted : entry.second)
      if (kTypes[converted.type].family == family) ++c.live;
  return c;
}

const KtNextFunction<void(const char*, const char*, XtTypeConverter, XtConvertArgList, Cardinal, XtCacheType,
                          XtDestructor)>
    xtSetTypeConverter("Xt", "XtSetTypeConverter");

}  // namespace

// Xt's own, with Motif's converters of the types above recording what they
// make, the widget handed to each of them. Xt then neither caches nor counts
// those conversions: the values are freed here.
extern "C" __attribute__((visibility("default"))) void XtSetTypeConverter(const char* fromType, const char* toType,
                                                                         XtTypeConverter converter,
                                                                         XtConvertArgList args, Cardinal numArgs,
                                                                         XtCacheType cacheType,
                                                                         XtDestructor destructor) {
  int type = takenType(fromType, toType, args, numArgs, cacheType, destructor);
  if (type >= 0 && converter != kRecordingConverters[type]) {
    motifConverters[type] = converter;
    motifDestructors[type] = destructor;
    converter = kRecordingConverters[type];
    if (numArgs == 0) {
      args = widgetArg;
      numArgs = 1;
    }
    cacheType = XtCacheNone;
    destructor = nullptr;
  }
  xtSetTypeConverter(fromType, toType, converter, args, numArgs, cacheType, destructor);
}

void KwFreeConvertedValuesWithWidgets(Display* display) {
  KwAddDestroyHook(display, destroyBegins);
}

long KwConvertedTableEntries(Widget widget, const void* table) {
  auto found = values().find(widget);
  if (!table || found == values().end()) return -1;
  for (const Converted& converted : found->second)
    if (converted.value == table && converted.entries >= 0) return converted.entries;
  return -1;
}

KwConvertedCounts KwRenderTableCount() { return countOf(kRenderTables); }

KwConvertedCounts KwCompoundStringCount() { return countOf(kCompoundStrings); }
