#pragma once
// KhSysVarLimit holds the bounds of one system variable: which of the lower and
// upper bound are active (the mode), their values and optional weights.
// KhSysVarLimits is the set of them for a problem definition, in file order,
// with the INCLUDE records of its limits file. The set owns its limits and
// include records. It reads and writes limits files in the keyword format
// ("Kem System Variable Limits File", version 2) and the older column format,
// and merges included files with their ids shifted. Every failure is pushed on
// the global message stack; a failed keyword read or include merge leaves the
// set as it was. It never decompresses and never writes a compressed file.

#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "math/KtOptional.h"

class KtIncludeGuard;

extern const char* const kKhSysVarLimitsHeader;  // "Kem System Variable Limits File"
extern const float kKhSysVarLimitsVersion;       // 2.0

class KhSysVarLimit {
public:
  // Which bounds are active: bit 0 the upper, bit 1 the lower one.
  enum Mode { kNone = 0, kUpper = 1, kLower = 2, kBoth = 3 };

  KhSysVarLimit() = default;
  explicit KhSysVarLimit(int sysVarId) : id(sysVarId) {}

  // id, mode and bounds 0, both weights unset.
  void clear();
  bool hasUpper() const { return (mode & kUpper) != 0; }
  bool hasLower() const { return (mode & kLower) != 0; }
  // Ids and modes equal, the active bounds equal, the weights set alike and
  // equal where set. A NaN is never equal.
  bool operator==(const KhSysVarLimit& o) const;
  bool operator!=(const KhSysVarLimit& o) const { return !(*this == o); }

  // One VARIABLE block's text (ID, LOWER, UPPER) into this limit. On failure
  // the reason is pushed and the limit is unchanged.
  bool readKeyword(std::istream& in);
  // One LOWER or UPPER block's text (VALUE, WEIGHT). `name` ("lower" or
  // "upper") and the id read so far (null for none) go into the messages.
  // The outputs are replaced only on success.
  static bool readBound(std::istream& in, const char* name, const int* id, KtOptional<float>& value,
                        KtOptional<float>& weight);
  // One record of the column format. False when it is incomplete; when the
  // input ended before the record began nothing is pushed.
  bool readColumns(std::istream& in);

  // The VARIABLE block; nothing for mode 0.
  void writeKeyword(std::ostream& out) const;
  // The mode line and the bound lines of the column format.
  void writeColumns(std::ostream& out) const;
  // The value in fixed notation with 4 decimals, right-aligned in `width`;
  // the stream's width, flags and precision are restored.
  static void writeFixed(std::ostream& out, int width, float value);

  int id = 0;
  int mode = kNone;
  float upper = 0;
  KtOptional<float> upperWeight;
  float lower = 0;
  KtOptional<float> lowerWeight;
};

// An INCLUDE record: the file to include and the offset added to its ids (-1:
// after the highest id merged before it).
struct KhSysVarLimitsInclude {
  KtStr fileName;
  int offset = -1;
};

class KhSysVarLimits {
public:
  KhSysVarLimits() = default;
  // Copies the limits and include records; the include offset is not copied.
  KhSysVarLimits(const KhSysVarLimits& other);
  KhSysVarLimits& operator=(const KhSysVarLimits& other);
  ~KhSysVarLimits() = default;

  // Deletes every limit and include record.
  void clear();
  void clearIncludes();

  const KtList<KhSysVarLimit>& limits() const { return limits_; }
  const KtList<KhSysVarLimitsInclude>& includes() const { return includes_; }
  int count() const { return int(limits_.count()); }
  // The offset of the INCLUDE record this set was loaded for.
  int includeOffset() const { return includeOffset_; }
  void setIncludeOffset(int offset) { includeOffset_ = offset; }

  // The first limit with the id, or null.
  KhSysVarLimit* find(int id);
  const KhSysVarLimit* find(int id) const;
  // find, or else a new limit of mode 0 appended at the end.
  KhSysVarLimit* findOrAdd(int id);
  KhSysVarLimit* appendCopy(const KhSysVarLimit& limit);
  // Store the bound and widen the mode (lower: 0 to 2, 1 to 3; upper: 0 to 1, 2 to 3).
  void setLower(int id, float value);
  void setUpper(int id, float value);
  // Set the weight; the mode stays.
  void setLowerWeight(int id, float weight);
  void setUpperWeight(int id, float weight);
  // 0 without limits.
  int highestSysVarId() const;
  void removeSysVar(int id);
  void removeSysVars(const KtArray<int>& ids);
  // Replaces each id by map[id - 1]. When an id lies outside the map, pushes
  // the reason and changes nothing.
  bool applySysVarIdMap(const KtArray<int>& map);
  void addInclude(const KtStr& fileName, int offset);
  // This set becomes base followed by copies of other's limits with offset
  // added to their ids (-1: base's highest id). A shifted id that is already
  // present or leaves the range 1 to INT_MAX pushes the reason and leaves this
  // set empty. Either argument may be this set.
  bool merge(const KhSysVarLimits& base, const KhSysVarLimits& other, int offset);
  // The limit lists, skipping the limits of mode 0 on both sides, equal pairwise in order.
  bool operator==(const KhSysVarLimits& o) const;
  bool operator!=(const KhSysVarLimits& o) const { return !(*this == o); }

  // ---- files ----

  // Reads a limits file (plain, either format); with mergeIncludes its INCLUDE
  // files are loaded and merged in. A file that is already being loaded
  // through INCLUDE blocks is refused, and so is an INCLUDE past the depth
  // limit or past the number of INCLUDE'd files one load may read (KtIncludeGuard).
  bool load(const char* fileName, bool mergeIncludes);
  // By the first character: 'K' the keyword format, anything else the column
  // format. Either replaces the set only when the whole file was read (and a
  // keyword file's includes merged) without failure: a failed read leaves the
  // set as it was.
  bool read(std::istream& in, bool mergeIncludes);
  // Whether the file opens with a valid keyword header; its version in *versionOut.
  static bool checkFile(const char* fileName, float* versionOut = nullptr);
  static bool checkHeader(std::istream& in, float* versionOut = nullptr);
  // The keyword format into a plain file; the writes and the close are checked.
  bool save(const char* fileName) const;
  // The same as save: a failed write is reported here too.
  bool saveWithoutWriteCheck(const char* fileName) const;
  // Header, VARIABLE blocks, INCLUDE blocks.
  bool write(std::ostream& out) const;
  static bool writeHeader(std::ostream& out);
  bool writeColumns(std::ostream& out) const;
  // Replaces the limits and include records only when the whole file was read.
  bool readKeyword(std::istream& in);
  // Starts empty and keeps the records read before a failure.
  bool readColumns(std::istream& in);
  // Loads the INCLUDE files and merges them in; unchanged on failure.
  bool mergeIncludes();

private:
  // The same, sharing the guard of the load they are part of.
  bool loadGuarded(const char* fileName, bool mergeIncludes, KtIncludeGuard& guard);
  bool readGuarded(std::istream& in, bool mergeIncludes, KtIncludeGuard& guard);
  bool mergeIncludesGuarded(KtIncludeGuard& guard);

  KtList<KhSysVarLimit> limits_;
  KtList<KhSysVarLimitsInclude> includes_;
  int includeOffset_ = -1;
};
