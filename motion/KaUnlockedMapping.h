#pragma once
// KaUnlockedMapping, the graphic mapping, says how the system variables of a
// motion drive a graphic model: one body map per body, in the order they were
// added (file order for a read mapping) and by body id in a table that grows to
// the largest id + 1 and never shrinks; the number of system variables; the
// blend-effect maps binding the sliders of slider groups to system variables;
// the material texture index maps; and the include records naming sub-mapping
// files that are merged in on reading.
//
// The mapping owns its body maps (and through them their transforms) and its
// records; every copy is deep. It sees a model only as its bodies by id
// (KaBodyTable). Failures go to the global message stack; nothing throws.
//
// The file functions (KaUnlockedMappingFile.cpp) read and write the "Kem
// Graphic Mapping File". A read pushes its failures, most specific first; a
// failed body-map record clears the mapping, any other failure leaves it as far
// as it was read. Every load enters its file through one KtIncludeGuard for the
// whole INCLUDE chain, so a cycle or a chain deeper than 32 files ends with an
// error. A save checks the whole mapping first, writes nothing unreadable, and
// replaces the file only when every write and the close succeeded.

#include <cstdint>
#include <cstdio>
#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "motion/KaUnlockedBodyMap.h"

class KaGenericBody;
class KtIncludeGuard;

// The bodies of a model by id, as the compatibility check names them.
class KaBodyTable {
public:
  virtual ~KaBodyTable() = default;
  // Null when the model has no body of the id.
  virtual const KaGenericBody* body(int id) const = 0;
};

// A body table over an array of body pointers indexed by id, such as a model's body table.
template <class Body>
class KaBodyArrayTable : public KaBodyTable {
public:
  explicit KaBodyArrayTable(const KtArray<Body*>& bodies) : bodies_(bodies) {}
  const KaGenericBody* body(int id) const override { return id >= 0 && id < bodies_.count() ? bodies_[id] : nullptr; }

private:
  const KtArray<Body*>& bodies_;
};

class KaUnlockedMapping {
public:
  static constexpr uint64_t kLiveStamp = 0x971823A;

  // A slider of a slider group and its system variable (-1 while unset).
  struct SliderVar {
    KtStr name;
    int sysVarId = -1;
  };
  struct BlendEffectMap {
    KtStr sliderGroup;
    KtDArray<SliderVar> sliders;
  };
  struct MaterialTextureIndexMap {
    int materialId = 0;
    int sysVarId = 0;
  };
  // A sysVarIdOffset of -1 places the sub-mapping's variables after the including mapping's.
  struct Include {
    KtStr fileName;
    int bodyIdOffset = 0;
    int sysVarIdOffset = -1;
  };

  KaUnlockedMapping() = default;
  // Copies of the body maps; the number of system variables is countSysVars of the list.
  explicit KaUnlockedMapping(const KtList<KaUnlockedBodyMap*>& bodyMaps);
  KaUnlockedMapping(const KaUnlockedMapping& other);
  KaUnlockedMapping& operator=(const KaUnlockedMapping& other);
  virtual ~KaUnlockedMapping();

  // True from construction until destruction.
  bool isValid() const { return stamp_ == kLiveStamp; }
  const KtList<KaUnlockedBodyMap*>& bodyMaps() const { return bodyMaps_; }
  int bodyMapCount() const { return int(bodyMaps_.count()); }
  // Entry i is the body map of body i or null.
  const KtDArray<KaUnlockedBodyMap*>& bodyMapTable() const { return table_; }
  // Null for an id outside the table.
  KaUnlockedBodyMap* bodyMap(int bodyId) const {
    return bodyId >= 0 && bodyId < table_.count() ? table_[bodyId] : nullptr;
  }
  int numSysVars() const { return numSysVars_; }
  void setNumSysVars(int n) { numSysVars_ = n; }
  // The set of locked system variables the mapping carries; a plain mapping carries none.
  virtual const KaLockedSysVarSet* lockedSysVars() const { return nullptr; }
  const KtList<BlendEffectMap*>& blendEffectMaps() const { return blendEffectMaps_; }
  const KtList<MaterialTextureIndexMap*>& materialTextureIndexMaps() const { return materialMaps_; }
  const KtList<Include*>& includes() const { return includes_; }

  // The number of different system-variable ids the body maps' transforms use.
  static int countSysVars(const KtList<KaUnlockedBodyMap*>& bodyMaps);
  // Deletes every body map and record; the number of system variables becomes 0.
  void clear();

  // ---- body maps ----

  // Takes the body map over: appended to the list and set in the table at its
  // id (an earlier body map of that id stays in the list). A body id below 0 or
  // above kKaMaxBodyId is refused: the body map is deleted, "Invalid body id %d."
  // pushed and false returned.
  bool addBodyMap(KaUnlockedBodyMap* bodyMap);
  // addBodyMap of a deep copy, then updateNumSysVars.
  bool addBodyMapCopy(const KaUnlockedBodyMap& bodyMap);
  // Deletes every body map of the id.
  void removeBodyMap(int bodyId);
  // Deletes every body map with neither an unlocked translation nor an unlocked rotation.
  void removeLockedBodyMaps();
  // Moves the body map at oldId to newId. Nothing changes when the ids are
  // equal, either is below 0, newId is above kKaMaxBodyId or oldId has no body map.
  void changeBodyId(int oldId, int newId);
  // Empties out, then the body id of each body map in list order.
  void bodyIds(KtArray<int>& out) const;

  // ---- system variables ----

  // The largest of 0, the ids of the unlocked transforms, of the attributes
  // and of the slider variables.
  void updateNumSysVars();
  // The different ids the transforms use, ascending; out is resized to their number.
  void usedSysVarIds(KtArray<int>& out) const;
  // Renumbers the used ids to 1, 2, ... in their old order; a slider variable
  // whose id no transform uses and that is not above the larger of the number
  // of system variables and the largest used id gets 0. Then updateNumSysVars.
  // Returns the old ids: entry k - 1 is the former id of new id k.
  KtArray<int> compactSysVars();
  // table[k - 1] is the new id of old id k, for the body maps and the slider
  // variables; ids outside the table are kept. Attribute ids, material texture
  // index maps and the number of system variables stay.
  void renumberSysVars(const KtArray<int>& table);
  // Empties out; for an id other than 0, the id of each body map using it, in list order.
  void bodiesUsingSysVar(KtArray<int>& out, int id) const;
  // Appends the transforms that use the id (not copies), body map by body map.
  void transformsUsingSysVar(KtList<KaUnlockedTransform*>& out, int id) const;
  // The ids, ascending and each once, of the body maps holding another
  // transform than t that uses one of t's ids.
  void bodiesSharingSysVars(KtArray<int>& out, const KaUnlockedTransform& t) const;
  // Some other transform uses one of t's ids.
  bool sharesSysVar(const KaUnlockedTransform& t) const;

  // ---- blend-effect maps, material texture index maps, includes ----

  BlendEffectMap* findBlendEffectMap(const KtStr& sliderGroup);
  const BlendEffectMap* findBlendEffectMap(const KtStr& sliderGroup) const;
  void addBlendEffectMap(const KtStr& sliderGroup, const KtArray<SliderVar>& sliders);
  void removeBlendEffectMaps(const KtStr& sliderGroup);
  // The id of the first slider of that name in the blend-effect maps of the
  // group, in list order; 0 when there is none.
  int sliderSysVar(const char* sliderGroup, const KtStr& slider) const;
  void addMaterialTextureIndexMap(int materialId, int sysVarId);
  void addInclude(const KtStr& fileName, int bodyIdOffset, int sysVarIdOffset);
  void deleteIncludes();

  // ---- comparison and merging ----

  // The same body maps by body id (in any list order), then the same
  // blend-effect maps, material texture index maps and includes in list
  // order. The number of system variables is not compared.
  bool operator==(const KaUnlockedMapping& other) const;
  bool operator!=(const KaUnlockedMapping& other) const { return !(*this == other); }
  // Every body map both have is equal, and the source has none this mapping
  // lacks. False with a message naming the body (by its name in model, else by id).
  bool checkCompatible(const KaUnlockedMapping& source, const KaBodyTable* model) const;
  // Makes this mapping base plus sub's body maps, their body ids raised by
  // bodyIdOffset and their system-variable ids by sysVarIdOffset (a negative
  // offset places them after base's). Failures are pushed; this mapping then
  // holds base and the body maps merged before the failure.
  void checkMerge(const KaUnlockedMapping& base, const KaUnlockedMapping& sub, int bodyIdOffset, int sysVarIdOffset);

  // ---- files ----

  // Reads the file (compressed or not); false with "Unable to read file '%s'." on top.
  bool load(const KtStr& fileName, bool resolveIncludes);
  bool load(const KtStr& fileName, bool resolveIncludes, KtIncludeGuard& guard);
  // Writes the file (compressed by its extension). False, with the file left
  // as it was, when the mapping cannot be written or a write fails.
  bool save(const char* fileName) const;
  // True when the file would read back as this mapping: complete body maps
  // with unique, valid body ids, valid ids and finite numbers, and names a
  // mapping file can hold. Otherwise false with the first problem pushed.
  bool checkWritable() const;
  // The header check on a stream and through stdio.
  static bool readHeader(std::istream& in);
  static bool readHeaderFile(FILE* file);
  // Opens a regular file and checks its header.
  static bool isMappingFile(const char* fileName);
  // Block readers over a block's text; each appends and pushes its failures.
  bool readMaterialTextureIndexMaps(std::istream& in);
  bool readBlendEffectMap(std::istream& in);
  bool readInclude(std::istream& in);
  // Loads and merges every included file; on failure the mapping is unchanged.
  bool mergeIncludes();
  bool mergeIncludes(KtIncludeGuard& guard);

private:
  // new id = newId(old id) for every id >= 1 of the body maps and the slider variables.
  template <class Fn>
  void renumberSysVarsBy(Fn newId);
  // Removes the body maps the predicate picks from the list and the table, and deletes them.
  template <class Pred>
  void deleteBodyMapsWhere(Pred pick);

  uint64_t stamp_ = kLiveStamp;
  KtList<KaUnlockedBodyMap*> bodyMaps_;
  KtDArray<KaUnlockedBodyMap*> table_;
  int numSysVars_ = 0;
  KtList<BlendEffectMap*> blendEffectMaps_;
  KtList<MaterialTextureIndexMap*> materialMaps_;
  KtList<Include*> includes_;
};

// A mapping with the set of system variables that conversion and fitting must
// leave alone.
class KaLockedMapping : public KaUnlockedMapping {
public:
  KaLockedMapping() = default;
  explicit KaLockedMapping(const KaUnlockedMapping& mapping) : KaUnlockedMapping(mapping) {}

  KaLockedSysVarSet& lockedSet() { return locked_; }
  const KaLockedSysVarSet& lockedSet() const { return locked_; }
  const KaLockedSysVarSet* lockedSysVars() const override { return &locked_; }

  // The locked ids among the body's ids (in order, with repeats); empty when
  // nothing is locked or the body has no body map.
  KtArray<int> lockedSysVarIds(int bodyId) const;
  // The codes of the body's transforms whose ids are all locked (and not none).
  KtArray<int> lockedCodes(int bodyId) const;
  // As KaUnlockedMapping::bodiesUsingSysVar, but empty for a locked id.
  void bodiesUsingSysVar(KtArray<int>& out, int id) const;

private:
  KaLockedSysVarSet locked_;
};

// Each slider variable's id k from 1 to the table's count becomes table[k - 1];
// other ids are kept.
void KaRenumberSliderVars(KtArray<KaUnlockedMapping::SliderVar>& sliders, const KtArray<int>& table);

// ---- the mapping file ----

// Writes the mapping and flushes. False, writing nothing, when checkWritable
// refuses; otherwise whether the stream is still good.
bool writeMapping(const KaUnlockedMapping& mapping, std::ostream& out);
std::ostream& operator<<(std::ostream& out, const KaUnlockedMapping& mapping);
// One body-map record. Requires: a complete body map.
void KaWriteBodyMap(std::ostream& out, const KaUnlockedBodyMap& bodyMap);
// Reads a mapping from the stream into the mapping, resolving the INCLUDE
// blocks at the end when asked. True when no error was pushed.
bool readMappingFile(KaUnlockedMapping& mapping, std::istream& in, bool resolveIncludes);
bool readMappingFile(KaUnlockedMapping& mapping, std::istream& in, bool resolveIncludes, KtIncludeGuard& guard);
// A new body map read from one record, or null (nothing left behind) after a message.
KaUnlockedBodyMap* KaReadBodyMap(std::istream& in);
// Reads one record into an empty body map, in canonical order. On failure the
// body map holds no transforms.
bool KaReadBodyTransforms(KaUnlockedBodyMap& bodyMap, std::istream& in);

// ---- template members ----

template <class Fn>
void KaUnlockedMapping::renumberSysVarsBy(Fn newId) {
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next()) c.item()->renumberSysVarsBy(newId);
  for (KtListReadCursor<BlendEffectMap*> c(&blendEffectMaps_); !c.atEnd(); c.next())
    for (SliderVar& s : c.item()->sliders)
      if (s.sysVarId >= 1) s.sysVarId = newId(s.sysVarId);
}
