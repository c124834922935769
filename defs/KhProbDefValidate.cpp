// The numbering and naming rules of a problem definition: parents exist, system
// variables and markers are numbered from 1 without gaps, names are unique, and
// markers sit on existing bodies. validate reports the first rule broken.
#include <algorithm>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "defs/KhProbDef.h"

namespace {

// Shared ending of every message about markers on missing bodies: the fix, real, double and
// artificial forms all end with it.
const char* const kMissingBodyTail = "that does not exist in the problem definition.";

// A null string becomes an empty one, so message building and the name lists always get a real
// string.
KtStr text(const KtStr& s) { return s.isNull() ? KtStr("") : s; }

// Sorted in byte order, the first value that has an equal neighbour.
bool firstRepeated(std::vector<KtStr>& names, KtStr* repeatedOut) {
  // Sorting makes equal names adjacent, so one pass over neighbours finds a repeat. The caller's
  // vector is reordered in place. The value reported is the first repeat in byte order, not in
  // file order. For example, {"b", "a", "b"} sorts to {"a", "b", "b"}, and i = 2 reports "b".
  std::sort(names.begin(), names.end(), [](const KtStr& a, const KtStr& b) { return KtStrCompare(a, b) < 0; });
  for (size_t i = 1; i < names.size(); ++i) {
    if (names[i] == names[i - 1]) {
      // repeatedOut may be null; sysVarNamesUnique passes null.
      if (repeatedOut) *repeatedOut = text(names[i]);
      return true;
    }
  }
  return false;
}

bool isBodyName(const KtDArray<KtStr>& sortedNames, const KtStr& name) {
  // sortedNames must be sorted, as sortedBodyNames leaves it, for the sorted search. A
  // non-negative index means the name is a body.
  return KtFindSortedStr(sortedNames, name) >= 0;
}

template <class M>
void offBodies(const KtDArray<M*>& table, const KtDArray<KtStr>& sortedNames, KtList<M*>& out) {
  // Null entries are skipped. Every marker whose body is not a body name is appended in table
  // order.
  for (M* m : table)
    if (m && !isBodyName(sortedNames, m->body)) out.append(m);
}

template <class M>
KtStr joinIds(const KtList<M*>& markers, const char* separator) {
  KtStr s("");
  bool first = true;
  // first is cleared in the increment step, so the separator goes before every id except the
  // first. For example, ids 3 and 7 with ", " give "3, 7".
  for (KtListReadCursor<M*> c(&markers); !c.atEnd(); c.next(), first = false) s.appendf("%s%d", first ? "" : separator, c.item()->id);
  return s;
}

// "Real marker 3 references a body that ...", the form of real and double markers.
template <class M>
void pushIdsOnly(const char* kind, const KtList<M*>& markers) {
  // The plural is chosen only for more than one marker. Markers 3 and 5 give "Real markers 3, 5
  // reference bodies ...".
  bool many = markers.count() > 1;
  KtStr message(kind);
  message += many ? "s " : " ";
  message += joinIds(markers, ", ");
  message += many ? " reference bodies " : " references a body ";
  message += kMissingBodyTail;
  KtPushErrorStr(message);
}

}  // namespace

// The rules are checked in a fixed order: parents, system variable numbering, system variable
// names, body names, the marker id start, marker id gaps, then markers on missing bodies (fix,
// real, double, artificial). Each failure pushes one message and returns, so only the first broken
// rule is reported. The result lives only on the message stack.
void KhProbDef::validate() const {
  KtDArray<KtStr> sortedNames;
  // Sorted once here and shared by every body-name lookup below.
  sortedBodyNames(sortedNames);
  if (!checkParents(sortedNames)) return;

  if (!sysVars_.isEmpty()) {
    if (sysVars_[0]->id != 1) {
      KtPushError("The system variables do not start at 1 in the problem definition.");
      return;
    }
    for (int i = 1; i < sysVars_.count(); ++i) {
      // Widened so that last id + 1 cannot overflow at INT_MAX. For example, ids 1, 2, 4 fail at i
      // = 2.
      if (static_cast<long long>(sysVars_[i]->id) != static_cast<long long>(sysVars_[i - 1]->id) + 1) {
        KtPushError("The system variables are not consecutively numbered in the problem definition.");
        return;
      }
    }
  }
  if (!sysVarNamesUnique()) {
    KtPushError("The system variables do not have unique names in the problem definition.");
    return;
  }
  KtStr duplicate;
  if (!bodyNamesUnique(&duplicate)) {
    // duplicate is the first repeated body name in byte order, as firstRepeated reports it.
    KtPushErrorStr(KtStr("Body ") + KtQuoteForMessage(duplicate) + " occurs more than once in the problem definition.");
    return;
  }
  // Marker ids of all four kinds share one numbering, checked as a whole by this call and the
  // next.
  if (!markerIdsStartAtOne()) {
    KtPushError("The marker ids do not start at 1 in the problem definition.");
    return;
  }
  if (!markerIdsConsecutive()) {
    KtPushError("The markers do not have consecutive ids in the problem definition.");
    return;
  }

  KtList<KhPDDFixMarker*> fix;
  fixMarkersOffBodies(sortedNames, fix);
  if (!fix.isEmpty()) {
    // Fix markers list both ids and bodies in parentheses. For example, marker 2 on body Arm gives
    // "Fix marker (2) references a body (Arm) that does not exist in the problem definition."
    bool many = fix.count() > 1;
    KtStr message("Fix marker");
    message += many ? "s (" : " (";
    message += joinIds(fix, ",");
    message += ")";
    KtStr bodies("");
    bool first = true;
    for (KtListReadCursor<KhPDDFixMarker*> c(&fix); !c.atEnd(); c.next(), first = false) {
      if (!first) bodies += ",";
      bodies += text(c.item()->body);
    }
    message += many ? " reference bodies (" : " references a body (";
    message += bodies;
    message += ") ";
    message += kMissingBodyTail;
    KtPushErrorStr(message);
    return;
  }
  KtList<KhPDDRealMarker*> real;
  realMarkersOffBodies(sortedNames, real);
  if (!real.isEmpty()) {
    pushIdsOnly("Real marker", real);
    return;
  }
  KtList<KhPDDDoubleMarker*> doubles;
  doubleMarkersOffBodies(sortedNames, doubles);
  if (!doubles.isEmpty()) {
    pushIdsOnly("Double marker", doubles);
    return;
  }
  KtList<KhPDDArtificialMarker*> pairs;
  artificialMarkersOffBodies(sortedNames, pairs);
  if (!pairs.isEmpty()) {
    // An artificial marker is listed when either of its bodies is missing. Each one prints its
    // pair "(body,secondBody)" with both names, including the one that exists.
    bool many = pairs.count() > 1;
    KtStr message("Artificial marker");
    message += many ? "s (" : " (";
    message += joinIds(pairs, ",");
    message += ")";
    message += many ? " reference bodies " : " references a body ";
    bool first = true;
    for (KtListReadCursor<KhPDDArtificialMarker*> c(&pairs); !c.atEnd(); c.next(), first = false) {
      if (!first) message += ",";
      message += "(";
      message += text(c.item()->body);
      message += ",";
      message += text(c.item()->secondBody);
      message += ")";
    }
    message += " ";
    message += kMissingBodyTail;
    KtPushErrorStr(message);
  }
}

bool KhProbDef::checkParents(const KtDArray<KtStr>& sortedNames) const {
  for (const KhPDDBodyMap* b : bodies_) {
    // A body passes when it is null, when its parent is kKhReferenceSystemZero, or when its parent
    // is a body name. The first failing body in bodies_ order pushes the message.
    if (!b || b->parent == kKhReferenceSystemZero || isBodyName(sortedNames, b->parent)) continue;
    KtPushErrorStr(KtStr("The parent (") + KtQuoteForMessage(text(b->parent)) + ") of body '" +
                   KtQuoteForMessage(text(b->name)) + "' does not exist.");
    return false;
  }
  return true;
}

bool KhProbDef::bodyNamesUnique(KtStr* duplicateOut) const {
  std::vector<KtStr> names;
  for (const KhPDDBodyMap* b : bodies_)
    if (b) names.push_back(b->name);
  // True when no name repeats; null bodies are left out of the list.
  return !firstRepeated(names, duplicateOut);
}

bool KhProbDef::sysVarNamesUnique() const {
  std::vector<KtStr> names;
  for (const KhPDDSysVar* v : sysVars_)
    if (v) names.push_back(v->description);
  // Uniqueness is judged on the description field; no repeated value is reported.
  return !firstRepeated(names, nullptr);
}

bool KhProbDef::markerIdsStartAtOne() const {
  // The first non-empty kind in the order real, fix, double decides by its first element alone.
  // Only when all three are empty do artificial markers count. They are scanned in order: any id
  // below 1 fails, the first marker holding id 1 in either slot passes, and none at all fails.
  if (!realMarkers_.isEmpty()) return realMarkers_[0]->id == 1;
  if (!fixMarkers_.isEmpty()) return fixMarkers_[0]->id == 1;
  if (!doubleMarkers_.isEmpty()) return doubleMarkers_[0]->id == 1;
  if (artificialMarkers_.isEmpty()) return true;
  for (const KhPDDArtificialMarker* m : artificialMarkers_) {
    if (m->id < 1 || m->secondId < 1) return false;
    if (m->id == 1 || m->secondId == 1) return true;
  }
  return false;
}

bool KhProbDef::markerIdsConsecutive() const {
  // last starts at 0, so the first id must be 1. It is a long long so that last + 1 cannot
  // overflow.
  long long last = 0;
  auto follows = [&](int id) {
    if (id != last + 1) return false;
    last = id;
    return true;
  };
  // Ids must run on across the kinds in the order real, fix, double, then the sorted artificial
  // ids. For example, real 1, 2, fix 3, double 4 and artificial pair (6, 5) sort to 5, 6 and pass.
  for (const KhPDDRealMarker* m : realMarkers_)
    if (!follows(m->id)) return false;
  for (const KhPDDFixMarker* m : fixMarkers_)
    if (!follows(m->id)) return false;
  for (const KhPDDDoubleMarker* m : doubleMarkers_)
    if (!follows(m->id)) return false;
  KtList<int> ids;
  for (const KhPDDArtificialMarker* m : artificialMarkers_) {
    ids.append(m->id);
    ids.append(m->secondId);
  }
  // The comparator returns -1, 0 or 1 for ascending order, since the pair ids are not stored
  // sorted.
  ids.sort([](const int* a, const int* b) { return *a < *b ? -1 : (*a > *b ? 1 : 0); }, 0);
  for (KtListReadCursor<int> c(&ids); !c.atEnd(); c.next())
    if (!follows(c.item())) return false;
  return true;
}

void KhProbDef::fixMarkersOffBodies(const KtDArray<KtStr>& sortedNames, KtList<KhPDDFixMarker*>& out) const {
  offBodies(fixMarkers_, sortedNames, out);
}

void KhProbDef::realMarkersOffBodies(const KtDArray<KtStr>& sortedNames, KtList<KhPDDRealMarker*>& out) const {
  offBodies(realMarkers_, sortedNames, out);
}

void KhProbDef::doubleMarkersOffBodies(const KtDArray<KtStr>& sortedNames, KtList<KhPDDDoubleMarker*>& out) const {
  offBodies(doubleMarkers_, sortedNames, out);
}

void KhProbDef::artificialMarkersOffBodies(const KtDArray<KtStr>& sortedNames,
                                           KtList<KhPDDArtificialMarker*>& out) const {
  for (KhPDDArtificialMarker* m : artificialMarkers_)
    if (m && (!isBodyName(sortedNames, m->body) || !isBodyName(sortedNames, m->secondBody))) out.append(m);
}
