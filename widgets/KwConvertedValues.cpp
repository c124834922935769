#include "widgets/KwConvertedValues.h"

#include <X11/StringDefs.h>
#include <Xm/Xm.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/KtNextFunction.h"
#include "widgets/KwUtil.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The types Motif converts to a render table made afresh for each widget:
// from String, with the widget as the one argument, no reuse and a reference
// count (XtCacheNone | XtCacheRefCount), freed by a destructor.
const char* const kTableTypes[] = {XmRRenderTable,    XmRButtonRenderTable, XmRLabelRenderTable, XmRTextRenderTable,
                                   XmRButtonFontList, XmRLabelFontList,     XmRTextFontList};
constexpr int kTypes = int(sizeof kTableTypes / sizeof kTableTypes[0]);

// Motif's converter of each type, once registered.
XtTypeConverter motifConverters[kTypes];

// The tables converted for each widget that lives.
using Tables = std::unordered_map<Widget, std::vector<XmRenderTable>>;

// Never destroyed: widgets may go while the process ends.
Tables& tables() {
  static Tables* converted = new Tables;
  return *converted;
}

KwConvertedCounts& counts() {
  static KwConvertedCounts c;
  return c;
}

// Motif's converter of the type, with the table it made recorded with its widget.
template <int Type>
Boolean convert(Display* display, XrmValue* args, Cardinal* numArgs, XrmValue* from, XrmValue* to,
                XtPointer* data) {
  {
#if defined(__SANITIZE_ADDRESS__)
    // Motif keeps the first rendition of a font for itself, and loses the
    // table's handle of it (8 bytes) when the table goes. LeakSanitizer sees
    // no frame of Motif's to tell that apart: what the converter allocates is
    // not its to report (the widget tests bound what a widget keeps).
    __lsan::ScopedDisabler motifs;
#endif
    if (!motifConverters[Type](display, args, numArgs, from, to, data)) return False;
  }
  Widget widget = *reinterpret_cast<Widget*>(args[0].addr);
  XmRenderTable table = to->addr ? *reinterpret_cast<XmRenderTable*>(to->addr) : nullptr;
  if (widget && table) {
    tables()[widget].push_back(table);
    ++counts().made;
  }
  return True;
}

const XtTypeConverter kRecordingConverters[kTypes] = {convert<0>, convert<1>, convert<2>, convert<3>,
                                                       convert<4>, convert<5>, convert<6>};

// The index of the type when Motif registers one of its render-table
// converters as described above; -1 for any other.
int tableType(const char* fromType, const char* toType, XtConvertArgList args, Cardinal numArgs,
              XtCacheType cacheType, XtDestructor destructor) {
  if (strcmp(fromType, XmRString) != 0 || cacheType != (XtCacheNone | XtCacheRefCount) || !destructor) return -1;
  if (numArgs != 1 || args[0].address_mode != XtBaseOffset || args[0].address_id != nullptr) return -1;
  for (int i = 0; i < kTypes; ++i)
    if (strcmp(toType, kTableTypes[i]) == 0) return i;
  return -1;
}

// Xt frees the conversions of a widget it destroys after its destroy
// callbacks begin; Motif's widgets keep copies of their own.
void widgetGoes(Widget widget, XtPointer, XtPointer) {
  auto found = tables().find(widget);
  if (found == tables().end()) return;
  std::vector<XmRenderTable> made;
  made.swap(found->second);
  tables().erase(found);
  for (XmRenderTable table : made) {
    XmRenderTableFree(table);
    ++counts().freed;
  }
}

// Xt calls it for the widget that XtDestroyWidget is called on and for each
// object below it, popups included, as their destroy begins.
void destroyBegins(Widget, XtPointer, XtPointer callData) {
  Widget widget = static_cast<XtDestroyHookDataRec*>(callData)->widget;
  if (tables().count(widget)) XtAddCallback(widget, XtNdestroyCallback, widgetGoes, nullptr);
}

const KtNextFunction<void(const char*, const char*, XtTypeConverter, XtConvertArgList, Cardinal, XtCacheType,
                          XtDestructor)>
    xtSetTypeConverter("Xt", "XtSetTypeConverter");

}  // namespace

// Xt's own, with Motif's render-table converters recording what they make.
// Xt then neither caches nor counts those conversions: the tables are freed here.
extern "C" __attribute__((visibility("default"))) void XtSetTypeConverter(const char* fromType, const char* toType,
                                                                         XtTypeConverter converter,
                                                                         XtConvertArgList args, Cardinal numArgs,
                                                                         XtCacheType cacheType,
                                                                         XtDestructor destructor) {
  int type = tableType(fromType, toType, args, numArgs, cacheType, destructor);
  if (type >= 0 && converter != kRecordingConverters[type]) {
    motifConverters[type] = converter;
    converter = kRecordingConverters[type];
    cacheType = XtCacheNone;
    destructor = nullptr;
  }
  xtSetTypeConverter(fromType, toType, converter, args, numArgs, cacheType, destructor);
}

void KwFreeConvertedValuesWithWidgets(Display* display) { KwAddDestroyHook(display, destroyBegins); }

KwConvertedCounts KwRenderTableCount() {
  KwConvertedCounts c = counts();
  for (const auto& entry : tables()) c.live += long(entry.second.size());
  return c;
}
