#include "widgets/KwResourceCounts.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/XmP.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/KtNextFunction.h"
#include "widgets/KwConvertedValues.h"

namespace {

// A table resource and the resource that counts its entries.
struct CountedTable {
  const char* table;
  const char* count;
};

// Where a widget record, or a record of subresources, keeps a counted table,
// and the table it has when none is given, with its entries (-1: none).
struct CountedField {
  CountedTable names;
  Cardinal tableOffset;
  Cardinal countOffset;
  XtPointer defaultTable;
  long defaultEntries;
};

// The classes whose widgets take counted tables as resources of their own.
struct CountingClass {
  WidgetClass* widgetClass;
  CountedTable tables[3];
};
const CountingClass kCountingClasses[] = {
    {&xmListWidgetClass,
     {{XmNitems, XmNitemCount},
      {XmNselectedItems, XmNselectedItemCount},
      {XmNselectedPositions, XmNselectedPositionCount}}},
    {&xmRowColumnWidgetClass, {{XmNpostFromList, XmNpostFromCount}}},
    {&xmTextFieldWidgetClass, {{XmNselectionArray, XmNselectionArrayCount}}}};
constexpr int kCountingClassCount = int(sizeof kCountingClasses / sizeof kCountingClasses[0]);

// Counted tables that Motif reads as subresources (a text's input).
const CountedTable kCountedSubresources[] = {{XmNselectionArray, XmNselectionArrayCount}};

bool countsFitted = false;
XtInitProc motifCountingInitialize[kCountingClassCount];
std::vector<CountedField> countedFields[kCountingClassCount];

template <typename T>
T& fieldAt(void* record, Cardinal offset) {
  return *reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}

// The widget's names from below its top shell, joined by dots, as a
// resource file names it.
std::string namePath(Widget widget) {
  std::string path = XtName(widget);
  for (Widget w = XtParent(widget); w && XtParent(w); w = XtParent(w)) path = std::string(XtName(w)) + "." + path;
  return path;
}

void warnCount(Widget widget, const CountedTable& names, int count, long entries, int fitted) {
  std::string message = namePath(widget) + ": " + names.count + " " + std::to_string(count) + " does not fit " +
                        names.table + " (" + std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                        "): " + std::to_string(fitted) + " used.";
  XmeWarning(widget, &message[0]);
}

// Clamps the count of the table in the record (the widget being made, or
// the subresources read for it) to the table: no table holds 0 entries, one
// converted from the resource file for the widget as many as it has, the
// default table the default count; another table is a program's own, and
// its count is left alone. A table of strings from the resource file is taken
// whole when its count is below 0 or none is given (0), and an empty one is
// no table. Answers the table and the count the record then holds.
std::pair<XtPointer, int> fitCount(Widget widget, void* record, const CountedField& field) {
  XtPointer& table = fieldAt<XtPointer>(record, field.tableOffset);
  int& count = fieldAt<int>(record, field.countOffset);
  long entries = KwConvertedTableEntries(widget, table);
  bool converted = entries >= 0;
  if (!table)
    entries = 0;
  else if (!converted && table == field.defaultTable)
    entries = field.defaultEntries;
  if (entries < 0) return {table, count};
  int fitted = count;
  if (count > entries || (converted && count <= 0)) fitted = int(entries);
  if (fitted != count && !(converted && count == 0)) warnCount(widget, field.names, count, entries, fitted);
  if (converted && entries == 0) table = nullptr;
  count = fitted;
  return {table, count};
}

// Xt hands the class's initialize the widget being made and its copy as
// requested; both hold the counts from then on.
template <int C>
void initializeCounted(Widget request, Widget made, ArgList args, Cardinal* numArgs) {
  for (const CountedField& field : countedFields[C]) {
    std::pair<XtPointer, int> fitted = fitCount(made, made, field);
    fieldAt<XtPointer>(request, field.tableOffset) = fitted.first;
    fieldAt<int>(request, field.countOffset) = fitted.second;
  }
  if (motifCountingInitialize[C]) motifCountingInitialize[C](request, made, args, numArgs);
}

template <int... C>
constexpr std::array<XtInitProc, sizeof...(C)> countingInitializers(std::integer_sequence<int, C...>) {
  return {initializeCounted<C>...};
}

// The counted table of the resources, as XtGetResourceList or a caller of
// XtGetSubresources gives them; false when they have no such pair. The
// default table counts when both defaults are immediate values.
bool findCountedField(const XtResource* resources, Cardinal count, const CountedTable& names, CountedField* field) {
  const XtResource* table = nullptr;
  const XtResource* counter = nullptr;
  for (Cardinal i = 0; i < count; ++i) {
    if (strcmp(resources[i].resource_name, names.table) == 0) table = &resources[i];
    if (strcmp(resources[i].resource_name, names.count) == 0) counter = &resources[i];
  }
  if (!table || !counter || table->resource_size != sizeof(XtPointer) || counter->resource_size != sizeof(int))
    return false;
  bool immediate = strcmp(table->default_type, XtRImmediate) == 0 && strcmp(counter->default_type, XtRImmediate) == 0;
  *field = {names, table->resource_offset, counter->resource_offset, immediate ? table->default_addr : nullptr,
            immediate ? long(int(reinterpret_cast<intptr_t>(counter->default_addr))) : -1};
  return true;
}

// The counted tables of each list of subresources that has one, read while
// the list is as its caller wrote it: Xt compiles a list in place the first
// time it is handed over (names become quarks, offsets negative), so those
// of a list handed over again are remembered. Lists made afresh for each
// call come as written every time.
std::unordered_map<const XtResource*, std::vector<CountedField>>& subresourceFields() {
  static auto* fields = new std::unordered_map<const XtResource*, std::vector<CountedField>>;
  return *fields;
}

std::vector<CountedField> countedSubresources(const XtResource* resources, Cardinal count) {
  for (Cardinal i = 0; i < count; ++i) {
    if (int(resources[i].resource_offset) >= 0) continue;
    auto known = subresourceFields().find(resources);
    return known == subresourceFields().end() ? std::vector<CountedField>() : known->second;
  }
  std::vector<CountedField> fields;
  for (const CountedTable& names : kCountedSubresources) {
    CountedField field;
    if (findCountedField(resources, count, names, &field)) fields.push_back(field);
  }
  if (fields.empty())
    subresourceFields().erase(resources);
  else
    subresourceFields()[resources] = fields;
  return fields;
}

const KtNextFunction<void(Widget, XtPointer, const char*, const char*, XtResourceList, Cardinal, ArgList, Cardinal)>
    xtGetSubresources("Xt", "XtGetSubresources");

}  // namespace

// Xt's own; once the counts are mended, the counted tables among the
// subresources read are fitted as a widget's own are.
extern "C" __attribute__((visibility("default"))) void XtGetSubresources(Widget widget, XtPointer base,
                                                                        const char* name, const char* className,
                                                                        XtResourceList resources,
                                                                        Cardinal numResources, ArgList args,
                                                                        Cardinal numArgs) {
  const std::vector<CountedField> fields = countedSubresources(resources, numResources);
  xtGetSubresources(widget, base, name, className, resources, numResources, args, numArgs);
  if (!countsFitted || !base) return;
  for (const CountedField& field : fields) fitCount(widget, base, field);
}

void KwFitResourceCounts() {
  if (countsFitted) return;
  countsFitted = true;
  static const std::array<XtInitProc, kCountingClassCount> initializers =
      countingInitializers(std::make_integer_sequence<int, kCountingClassCount>());
  for (int c = 0; c < kCountingClassCount; ++c) {
    WidgetClass widgetClass = *kCountingClasses[c].widgetClass;
    XtInitializeWidgetClass(widgetClass);
    XtResourceList resources = nullptr;
    Cardinal count = 0;
    XtGetResourceList(widgetClass, &resources, &count);
    for (const CountedTable& names : kCountingClasses[c].tables) {
      CountedField field;
      if (names.table && findCountedField(resources, count, names, &field)) countedFields[c].push_back(field);
    }
    XtFree(reinterpret_cast<char*>(resources));
    motifCountingInitialize[c] = widgetClass->core_class.initialize;
    widgetClass->core_class.initialize = initializers[c];
  }
}
