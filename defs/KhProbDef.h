#pragma once
// KhProbDef is a problem definition: the skeleton the analysis solves for. It holds
// the system variables, the bodies (a tree whose roots hang below the fixed frame
// "ReferenceSystemZero"), the real, fix, double and artificial markers attached to
// bodies by name, and the INCLUDE records naming further definition files.
// The definition owns every record its tables and include list point to.
// It reads and writes the "Kem Problem Definition File" format (with INCLUDE
// merging), cuts sub-problems out of itself, and validates its numbering.
// Failures go to the global message stack; nothing here throws or aborts on bad
// input. Reading never validates; validate never changes the definition.

#include <iosfwd>
#include <memory>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "defs/KhBasicVarMapping.h"
#include "defs/KhPDDBodyMap.h"
#include "defs/KhPDDFixMarker.h"
#include "defs/KhPDDInclude.h"
#include "defs/KhPDDSysVar.h"

class KtIncludeGuard;

// The parent name of a body attached to the fixed frame.
extern const char* const kKhReferenceSystemZero;
// The largest system variable or marker id a file may hold; larger ids are refused
// when reading, so that the id maps stay small.
const int kKhProbDefMaxId = 1000000;
// The header id of the file, made once.
const KtStr& KhProbDefFileId();
const float kKhProbDefFileVersion = 1.0f;

class KhProbDef {
public:
  KhProbDef();
  KhProbDef(const KhProbDef& other);
  KhProbDef& operator=(const KhProbDef& other);
  ~KhProbDef();

  // Deletes every record and include record.
  void clear();

  // ---- the tables, in file order ----
  const KtDArray<KhPDDSysVar*>& sysVars() const { return sysVars_; }
  const KtDArray<KhPDDBodyMap*>& bodies() const { return bodies_; }
  const KtDArray<KhPDDFixMarker*>& fixMarkers() const { return fixMarkers_; }
  const KtDArray<KhPDDRealMarker*>& realMarkers() const { return realMarkers_; }
  const KtDArray<KhPDDDoubleMarker*>& doubleMarkers() const { return doubleMarkers_; }
  const KtDArray<KhPDDArtificialMarker*>& artificialMarkers() const { return artificialMarkers_; }
  const KtList<KhPDDInclude>& includes() const { return includes_; }

  // ---- queries ----
  // Highest ids; 0 when there is none. lastMarkerId covers both ids of a pair.
  int lastSysVarId() const;
  int lastMarkerId() const;
  int lastBodyId() const;
  // fix + real + double + 2 x artificial pairs.
  int markerCount() const;
  bool isEmpty() const;
  // All six tables empty; the includes are not looked at.
  bool hasNoRecords() const;
  bool hasOnlyIncludes() const;

  KhPDDBodyMap* findBodyByName(const KtStr& name) const;
  bool hasBody(const KtStr& name) const { return findBodyByName(name) != nullptr; }
  KhPDDBodyMap* findBodyById(int id) const;
  template <class M>
  static M* findMarkerById(const KtDArray<M*>& table, int id);
  KhPDDRealMarker* findRealMarker(int id) const { return findMarkerById(realMarkers_, id); }
  // The pair whose first id is id.
  KhPDDArtificialMarker* findArtificialMarker(int id) const { return findMarkerById(artificialMarkers_, id); }
  int realMarkerIndex(int id) const;
  int artificialMarkerIndex(int id) const;
  bool hasRealMarker(int id) const { return findRealMarker(id) != nullptr; }
  bool hasFixMarker(int id) const { return findMarkerById(fixMarkers_, id) != nullptr; }
  bool hasDoubleMarker(int id) const { return findMarkerById(doubleMarkers_, id) != nullptr; }
  // Same count and the same ids position by position.
  template <class A, class B>
  static bool sameMarkerIds(const KtDArray<A*>& a, const KtDArray<B*>& b);
  template <class M>
  static M* findMarkerOnBody(const KtDArray<M*>& table, const KtStr& body);
  // Appends the real markers on the body, in table order; they stay owned here.
  void realMarkersOnBody(KtList<KhPDDRealMarker*>& out, const KtStr& body) const;
  // Per pair: its point id when its body is the body, else its second id when its
  // second body is.
  void artificialPointIdsOnBody(KtList<int>& out, const KtStr& body) const;
  // No second id of a pair equals the id of a real, fix or double marker.
  bool artificialSecondIdsFree() const;
  // Some mapping has a negative var.
  bool hasCombinedMappings() const;
  // The body names sorted ascending in byte order.
  void sortedBodyNames(KtDArray<KtStr>& out) const;
  // One entry for every body that has a later namesake, in table order.
  KtDArray<KtStr> duplicateBodyNames() const;

  // ---- changes ----
  // Appends copies, ids as given.
  void addSysVars(const KtDArray<KhPDDSysVar>& values);
  // Replace all system variables by copies of the given ones; the list holds KhPDDSysVar records.
  void setSysVars(const KtDArray<KhPDDSysVar*>& table);
  void setSysVars(const KtDoubleLinkedList& list);
  // Appends a body with type 0, order 1 2 3 6 5 4, no mappings; returns it.
  KhPDDBodyMap* addBodyMap(const KtStr& name, const KtStr& parent, int id);
  void setBodies(const KtDArray<KhPDDBodyMap*>& table);
  // Inserts a copy in id order: later real markers and every fix, double and
  // artificial id move up by one.
  void addRealMarker(const KhPDDRealMarker& marker);
  void appendRealMarker(const KhPDDRealMarker& marker);
  void appendArtificialMarker(const KhPDDArtificialMarker& marker);
  void setRealMarkers(const KtDArray<KhPDDRealMarker*>& table);
  void setFixMarkers(const KtDArray<KhPDDFixMarker*>& table);
  void setDoubleMarkers(const KtDArray<KhPDDDoubleMarker*>& table);
  void setArtificialMarkers(const KtDArray<KhPDDArtificialMarker*>& table);
  void clearFixMarkers() {
    touch();
    fixMarkers_.deleteAll();
  }
  void clearDoubleMarkers() {
    touch();
    doubleMarkers_.deleteAll();
  }
  // Both do nothing when there is no such marker.
  void removeLastRealMarker();
  void removeRealMarker(int id);
  static void offsetArtificialIds(KtDArray<KhPDDArtificialMarker*>& table, int n);
  void addInclude(const KtStr& fileName, const KtStr& suffix, int bodyIdOffset, int sysVarIdOffset);
  void appendIncludeSuffix(const KtStr& text);
  void clearIncludes() { includes_.clear(); }

  // Equal ids of the system variables (not their descriptions), equal bodies, equal
  // markers, and include records with equal suffixes and offsets (not file names).
  bool operator==(const KhProbDef& other) const;
  bool operator!=(const KhProbDef& other) const { return !(*this == other); }

  // ---- file (KhProbDefFile.cpp) ----
  // Reads the file, found also in its compressed forms and read through the
  // decompressor, into a fresh definition taken over only when the whole file
  // was read: after a failure this one is unchanged. False with the messages
  // stacked, the file name on top.
  bool load(const char* fileName, bool mergeIncludes);
  // Replaces the definition by the one read; stops at the first failing section,
  // keeping what was read before. False on an error or a cancel.
  bool read(std::istream& in, bool mergeIncludes);
  // Writes a plain file, or a compressed one for a compression extension, so that
  // load reads it back. False with the reason stacked and the file named on top.
  bool save(const char* fileName) const;
  // Writes the whole definition; a definition that could not be read back sets the
  // stream's fail state with the reason stacked.
  void write(std::ostream& out) const;
  // Pushes the first reason why a written file would not read back as this definition
  // (names that do not fit their field, mappings to missing variables, ...).
  bool checkWritable() const;

  static void writeHeader(std::ostream& out);
  static void readHeader(std::istream& in);
  static bool hasValidHeader(std::istream& in);
  // Section readers: false when the read must stop (an error, or a cancel with the
  // warning "Read aborted." on top).
  bool readSysVars(std::istream& in);
  bool readBodies(std::istream& in);
  bool readMarkers(std::istream& in);
  bool readRealMarkers(std::istream& in);
  bool readFixMarkers(std::istream& in);
  bool readDoubleMarkers(std::istream& in);
  bool readArtificialMarkers(std::istream& in);
  // The INCLUDE blocks; the include list is replaced only when all were read.
  bool readKeywordSections(std::istream& in);
  void writeSysVars(std::ostream& out) const;
  void writeBodies(std::ostream& out) const;
  void writeMarkers(std::ostream& out) const;
  void writeRealMarkers(std::ostream& out) const;
  void writeFixMarkers(std::ostream& out) const;
  void writeDoubleMarkers(std::ostream& out) const;
  void writeArtificialMarkers(std::ostream& out) const;
  void writeIncludes(std::ostream& out) const;
  // The 20-column name field; null with the reason pushed on failure.
  static KtStr readBodyNameField(std::istream& in);
  static void writeBodyNameField(std::ostream& out, const KtStr& name);

  // ---- include merge and sub-problems (KhProbDefEdit.cpp) ----
  // Loads every included file (their own includes first) and merges them in file
  // order. On failure the definition is unchanged and the messages are stacked
  // under "Unable to include sub-problem definition data."; INCLUDE cycles fail.
  bool mergeIncludes();
  // Makes this definition the union of first and second, with suffixes, a body id
  // offset and a system variable offset (negative: second's variables are appended);
  // the rules are spelt out at the top of KhProbDefEdit.cpp. Pushes nothing.
  void combine(const KhProbDef& first, const KhProbDef& second, const KtStr& firstSuffix,
               const KtStr& secondSuffix, int bodyIdOffset, int sysVarIdOffset);
  // Removes markers by id (a pair by its point id).
  void removeMarkers(const KtArray<int>& ids);
  // Removes bodies by name; their markers stay.
  void removeBodies(const KtArray<KtStr>& names);
  // Removes the first body of that name with its subtree and their markers.
  void removeBody(const KtStr& name);
  // Removes system variables and the mapping references to them (not the type variables).
  void removeSysVars(const KtArray<int>& ids);
  // Ids 1, 2, ... in table order; every reference follows. Returns map[old - 1] = new.
  KtDArray<int> renumberSysVars();
  void makeMarkerIdMap(KtDArray<int>& map) const;
  void applyMarkerIdMap(const KtDArray<int>& map);
  KtDArray<int> renumberMarkers();
  // The ids 1 to lastSysVarId that no body uses, ascending.
  KtDArray<int> orphanSysVarIds() const;
  bool hasOrphanSysVars() const { return !orphanSysVarIds().isEmpty(); }
  bool usesSysVar(int id) const;

  // ---- validation (KhProbDefValidate.cpp) ----
  // Pushes one error for the first rule broken; nothing when the definition is valid.
  void validate() const;
  bool checkParents(const KtDArray<KtStr>& sortedNames) const;
  // duplicateOut, when given, gets the first repeated name in byte order.
  bool bodyNamesUnique(KtStr* duplicateOut = nullptr) const;
  bool sysVarNamesUnique() const;
  bool markerIdsStartAtOne() const;
  bool markerIdsConsecutive() const;
  void fixMarkersOffBodies(const KtDArray<KtStr>& sortedNames, KtList<KhPDDFixMarker*>& out) const;
  void realMarkersOffBodies(const KtDArray<KtStr>& sortedNames, KtList<KhPDDRealMarker*>& out) const;
  void doubleMarkersOffBodies(const KtDArray<KtStr>& sortedNames, KtList<KhPDDDoubleMarker*>& out) const;
  // A pair is off when its body or its second body is missing.
  void artificialMarkersOffBodies(const KtDArray<KtStr>& sortedNames,
                                  KtList<KhPDDArtificialMarker*>& out) const;
  // Empty, or the first id is 1.
  template <class M>
  static bool firstIdIsOne(const KtDArray<M*>& table);
  // Every id is the first id plus its position.
  template <class M>
  static bool idsConsecutive(const KtDArray<M*>& table);

private:
  bool loadGuarded(const char* fileName, bool mergeIncludes, KtIncludeGuard& guard);
  bool readGuarded(std::istream& in, bool mergeIncludes, KtIncludeGuard& guard);
  bool mergeIncludesGuarded(KtIncludeGuard& guard);
  // Deletes the subtree of the body at index, its markers and the pairs touching
  // it, leaving empty slots; parent cycles are followed once.
  void removeBodyTree(int index);
  // combine of this definition (suffix "") and second, done in place.
  void appendCombined(const KhProbDef& second, const KtStr& suffix, int bodyIdOffset, int sysVarIdOffset);
  static KhPDDBodyMap* suffixedCopy(const KhPDDBodyMap& b, const KtStr& suffix);
  // Moves the six tables of other here, replacing these; the include lists stay.
  void takeRecords(KhProbDef& other);
  void compactTables();
  // write without the check: the header and every section.
  void writeRecords(std::ostream& out) const;

  // Lookups kept beside the tables: bodies by name and id, the highest ids.
  // Built on first use; every change of the tables drops it (touch), except
  // the appends that keep it up to date.
  struct Index;
  Index& index() const;
  void touch();
  // Drops the lookups on entry and again on exit of a change, so that none
  // built halfway through it outlives it.
  class Changing {
  public:
    explicit Changing(KhProbDef* d) : d_(d) { d_->touch(); }
    ~Changing() { d_->touch(); }
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;

  private:
    KhProbDef* d_;
  };

  KtDArray<KhPDDSysVar*> sysVars_;
  KtDArray<KhPDDBodyMap*> bodies_;
  KtDArray<KhPDDFixMarker*> fixMarkers_;
  KtDArray<KhPDDRealMarker*> realMarkers_;
  KtDArray<KhPDDDoubleMarker*> doubleMarkers_;
  KtDArray<KhPDDArtificialMarker*> artificialMarkers_;
  KtList<KhPDDInclude> includes_;
  mutable std::unique_ptr<Index> index_;
};

template <class M>
M* KhProbDef::findMarkerById(const KtDArray<M*>& table, int id) {
  for (M* m : table)
    if (m && m->id == id) return m;
  return nullptr;
}

template <class A, class B>
bool KhProbDef::sameMarkerIds(const KtDArray<A*>& a, const KtDArray<B*>& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (!a[i] || !b[i]) {
      if (a[i] || b[i]) return false;
    } else if (a[i]->id != b[i]->id) {
      return false;
    }
  return true;
}

template <class M>
M* KhProbDef::findMarkerOnBody(const KtDArray<M*>& table, const KtStr& body) {
  for (M* m : table)
    if (m && m->body == body) return m;
  return nullptr;
}

template <class M>
bool KhProbDef::firstIdIsOne(const KtDArray<M*>& table) {
  return table.isEmpty() || (table[0] && table[0]->id == 1);
}

template <class M>
bool KhProbDef::idsConsecutive(const KtDArray<M*>& table) {
  if (table.isEmpty() || !table[0]) return table.isEmpty();
  long long first = table[0]->id;
  for (int i = 1; i < table.count(); ++i)
    if (!table[i] || table[i]->id != first + i) return false;
  return true;
}
