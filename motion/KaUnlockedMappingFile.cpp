// The graphic mapping file: header checks, the body-map records, the keyword
// blocks (MATERIAL_TEXTURE_INDEX_MAPS, BLEND_EFFECT_MAP, INCLUDE), the
// resolution of includes, and load and save.
//
// Layout: "Kem Graphic Mapping File", "v1.0", the number of system variables,
// the number of body maps, one record per body map (body id; the codes in list
// order; six value lines for codes 1-6, each a system-variable id or
// -(n + 1), the constant and n pairs of id and coefficient), then the blocks.

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/KtCompStream.h"
#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtIncludeGuard.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "model/KaBodyId.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Written as the first line by writeMapping and matched only as a prefix of the first line by
// checkHeaderId.
const char* const kHeaderId = "Kem Graphic Mapping File";
// Only the whole-number part is compared, while writeMapping always writes the literal "v1.0", so
// any 1.x file is read.
const double kVersion = 1.0;

// A null KtStr gives an empty C string, so message formats and string streams always get a valid
// pointer.
const char* textOf(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

// The version must have the program's whole-number part.
bool checkVersion(double version) {
  // For example, 1.7 passes because floor gives 1 on both sides, but 2.0 fails and pushes an error
  // showing both versions.
  if (std::floor(version) == std::floor(kVersion)) return true;
  KtPushError("Unsupported datafile version %.2f.  Application uses version %.2f.", version, kVersion);
  return false;
}

// The line begins with the header id; anything after it is ignored.
bool checkHeaderId(const char* line) {
  // Only the id's own length is compared, so "Kem Graphic Mapping File extra" passes and a shorter
  // line fails.
  if (std::strncmp(line, kHeaderId, std::strlen(kHeaderId)) == 0) return true;
  KtPushError("Invalid datafile header id.");
  return false;
}

// A name as a mapping file holds it: one word that a tagged line reads back
// whole and no block line takes for a comment.
bool writableName(const KtStr& name) { return KaIsSingleToken(name) && KtTaggedValueWritable(name) && name[0] != '#'; }

// The include file name as written: the data directory as "$<variable>/".
KtStr writtenFileName(const KtStr& name) { return KtSubstituteEnvVar(name, KtDataDirVarName().chars()); }

// The whole value as an int.
bool parseWholeInt(const KtStr& value, int& out) {
  KtStr rest = value;
  int v = 0;
  if (!KtParseInt(rest, v)) return false;
  // Trailing blanks are dropped, so "12 " is accepted, while "12x" or "1 2" leaves text behind and
  // fails. On failure out is left untouched, so a caller's default survives.
  rest.trimLeft();
  if (rest.length() != 0) return false;
  out = v;
  return true;
}

// Keys inside blocks are matched without regard to case.
bool isKey(const KtStr& tag, const char* key) { return tag.compareNoCase(key) == 0; }

// The parameters of one transform of a record, before the record is complete.
struct RecordValue {
  // When combination is true, constant, ids and coefficients hold the value and sysVarId is
  // unused; otherwise only sysVarId matters.
  bool combination = false;
  int sysVarId = 0;
  float constant = 0.0f;
  KtDArray<int> ids;
  KtDArray<float> coefficients;
};

// Reads one value line. A value of 0 or more is a plain system-variable id, 0 included; a negative
// v is followed by the constant and -v-1 id and coefficient pairs. For example, "-3 0.5 4 2.0 7
// -1.0" gives constant 0.5 and the terms (4, 2.0) and (7, -1.0).
bool readRecordValue(std::istream& in, int n, int bodyId, RecordValue& out) {
  int v = 0;
  if (!(in >> v)) {
    KtPushError("Unable to read system variable id for transform #%d, body %d.", n, bodyId);
    return false;
  }
  if (v >= 0) {
    out.sysVarId = v;
    return true;
  }
  out.combination = true;
  if (!KtReadFloat(in, out.constant)) {
    KtPushError("Unable to read constant for linear combination for transform #%d, body %d.", n, bodyId);
    return false;
  }
  // The count is only a bound: terms are read one by one until it is reached.
  long long terms = -(long long)v - 1;
  // terms is computed in long long so that negating the most negative int cannot overflow. A v of
  // -1 gives zero terms, which is a combination of the constant alone.
  for (long long k = 0; k < terms; ++k) {
    int id = 0;
    float coefficient = 0.0f;
    if (!(in >> id) || !KtReadFloat(in, coefficient)) {
      KtPushError("Cannot read sysvar/coefficent pair for transform #%d, body id %d.", n, bodyId);
      return false;
    }
    // Only the ids are range-checked here; coefficients and the constant are taken as read.
    if (id < 1) {
      KtPushError("Invalid system variable id in linear combination for transform #%d, body id %d.", n, bodyId);
      return false;
    }
    out.ids.append(id);
    out.coefficients.append(coefficient);
  }
  return true;
}

// Reads the statements and blocks after the body maps; false after an error.
bool readBlocks(KaUnlockedMapping& mapping, std::istream& in) {
  // Material and blend blocks are rejected once any INCLUDE has been read; further INCLUDE blocks
  // are still accepted.
  bool sawInclude = false;
  for (;;) {
    KtStr tag, value;
    bool simple = false;
    // simple marks a "TAG: value" line, as opposed to a braced block whose body is returned in
    // value.
    if (!KtReadTaggedBlock(in, tag, value, &simple)) {
      KtPushError("Unable to read file.");
      return false;
    }
    // Reaching end of stream is a normal finish, and so is a simple END line; nothing after END is
    // read.
    if (in.eof()) return true;
    if (simple && tag == "END") return true;
    bool materials = tag == "MATERIAL_TEXTURE_INDEX_MAPS";
    if (materials || tag == "BLEND_EFFECT_MAP") {
      if (sawInclude) {
        KtPushError("%s must be specified before IMPORT.", tag.chars());
        return false;
      }
      // The block body is parsed from its own stream, so each block reader can stop at eof when
      // its body ends.
      KtISStream block(textOf(value));
      // Success is judged by whether any error was pushed after the mark, not by the reader's
      // return value.
      KtMessageMark mark;
      if (materials)
        mapping.readMaterialTextureIndexMaps(block);
      else
        mapping.readBlendEffectMap(block);
      if (mark.newError()) {
        KtPushError(materials ? "Unable to read material texture index maps." : "Unable to blend effect map.");
        return false;
      }
    } else if (tag == "INCLUDE") {
      KtISStream block(textOf(value));
      KtMessageMark mark;
      mapping.readInclude(block);
      if (mark.newError()) {
        KtPushError("Unable to read include.");
        return false;
      }
      sawInclude = true;
    } else {
      // An unknown tag fails the whole read; no remaining blocks are read.
      KtPushError("Invalid tag '%s' in mapping file.", textOf(KtQuoteForMessage(tag)));
      KtPushError("Unable to read file.");
      return false;
    }
  }
}

}  // namespace

// ---- header ----

bool KaUnlockedMapping::readHeader(std::istream& in) {
  // A first line longer than 80 characters sets failbit and is reported as a read error.
  char line[81];
  if (!in.getline(line, sizeof line)) {
    KtPushError("Error reading file.");
    return false;
  }
  if (!checkHeaderId(line)) return false;
  double version = 0.0;
  // Skips the single character before the number, which is the 'v' of "v1.0".
  in.get();
  if (!(in >> version)) {
    KtPushError("Unable to read datafile version number.");
    return false;
  }
  return checkVersion(version);
}

bool KaUnlockedMapping::readHeaderFile(FILE* file) {
  // fgets stops after 30 characters or at the newline; the id is 24 characters long, so the prefix
  // check still works.
  char line[31];
  if (!file || !std::fgets(line, sizeof line, file) || std::ferror(file)) {
    KtPushError("Unable to read file.");
    return false;
  }
  if (!checkHeaderId(line)) return false;
  float version = 0.0f;
  // %*c skips the 'v', and the version is read as a float, then widened for checkVersion.
  if (std::fscanf(file, "%*c%f", &version) != 1 || std::ferror(file)) {
    KtPushError("Unable to read datafile version number.");
    return false;
  }
  return checkVersion(version);
}

// Checks only the header of the file; the body maps and blocks are not read.
bool KaUnlockedMapping::isMappingFile(const char* fileName) {
  const char* name = fileName ? fileName : "";
  int fd = KtOpenRegularFile(name);
  // On success fdopen takes over fd and fclose closes it; if fdopen fails, the descriptor is
  // closed here instead.
  FILE* file = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!file) {
    if (fd >= 0) close(fd);
    KtPushError("Unable to open file '%s'.", textOf(KtQuoteForMessage(name)));
    return false;
  }
  bool ok = readHeaderFile(file);
  std::fclose(file);
  if (!ok) {
    KtPushError("Unable to validate datafile header.");
    KtPushError("Invalid datafile.");
  }
  return ok;
}

// ---- body-map records ----

bool KaReadBodyTransforms(KaUnlockedBodyMap& bodyMap, std::istream& in) {
  // Existing transforms are dropped first, so a failed read leaves the map holding only what was
  // read before the failure.
  bodyMap.deleteTransforms();
  int bodyId = 0;
  if (!(in >> bodyId)) {
    KtPushError("Error reading body id\n");
    return false;
  }
  // The id is stored before it is validated, so a map that fails this check still carries the
  // invalid id.
  bodyMap.setBodyId(bodyId);
  if (!KaIsValidBodyId(bodyId)) {
    KtPushError("Invalid body id (%d).", bodyId);
    return false;
  }
  // Six codes from 1 to 6 with no repeats must form a permutation, so each record names every code
  // exactly once. seen is indexed by code, and slot 0 is unused.
  int codes[6];
  bool seen[7] = {false, false, false, false, false, false, false};
  for (int& code : codes) {
    if (!(in >> code)) {
      KtPushError("Cannot read transformation type for body id %d.", bodyId);
      return false;
    }
    if (code < kKaCodeTX || code > kKaCodeRZ) {
      KtPushError("Invalid transformation type (%d) for body id %d.", code, bodyId);
      return false;
    }
    if (seen[code]) {
      KtPushError("Transformation type %d is specified more than once for body id %d.", code, bodyId);
      return false;
    }
    seen[code] = true;
  }
  // Value lines come in code order 1 to 6, whatever the list order. They are therefore stored by
  // code and attached below in list order; for example, list "4 5 6 1 2 3" adds the rotations
  // first.
  RecordValue values[7];
  for (int n = 1; n <= 6; ++n)
    if (!readRecordValue(in, n, bodyId, values[n])) return false;
  for (int code : codes) {
    const RecordValue& v = values[code];
    if (v.combination)
      bodyMap.appendCombTransform(code, v.ids, v.coefficients, v.constant);
    else
      bodyMap.addTransform(code, v.sysVarId);
  }
  bodyMap.normalizeOrder();
  return true;
}

KaUnlockedBodyMap* KaReadBodyMap(std::istream& in) {
  // The -1 id is replaced by KaReadBodyTransforms. The unique_ptr frees the map on failure, and
  // the caller owns a returned map.
  std::unique_ptr<KaUnlockedBodyMap> bodyMap(new KaUnlockedBodyMap(-1));
  if (!KaReadBodyTransforms(*bodyMap, in)) return nullptr;
  return bodyMap.release();
}

void KaWriteBodyMap(std::ostream& out, const KaUnlockedBodyMap& bodyMap) {
  out << bodyMap.bodyId() << '\n';
  bool first = true;
  for (KtListReadCursor<KaUnlockedTransform*> c(&bodyMap.transforms()); !c.atEnd(); c.next()) {
    if (!first) out << ' ';
    first = false;
    out << c.item()->transformationCode();
  }
  out << '\n';
  // Value lines follow code order 1 to 6, matching the reader; a code with no transform is written
  // as 0, which reads back as id 0.
  for (int code = kKaCodeTX; code <= kKaCodeRZ; ++code) {
    const KaUnlockedTransform* t = bodyMap.transform(code);
    if (!t) {
      out << 0 << '\n';
      continue;
    }
    const KaSysVarComb* comb = t->combination();
    if (!comb) {
      out << t->sysVarId() << '\n';
      continue;
    }
    // The count is written as -(n + 1), so two terms give -3 and a term-less combination gives -1.
    out << -(comb->termCount() + 1) << ' ';
    KtWriteFloatExact(out, comb->constant()) << ' ';
    for (int k = 0; k < comb->termCount(); ++k) {
      out << comb->ids()[k] << ' ';
      KtWriteFloatExact(out, comb->coefficients()[k]) << ' ';
    }
    out << '\n';
  }
}

// ---- blocks ----

bool KaUnlockedMapping::readMaterialTextureIndexMaps(std::istream& in) {
  for (;;) {
    in >> std::ws;
    if (in.eof()) return true;
    int materialId = 0, sysVarId = 0;
    if (!(in >> materialId) || !(in >> sysVarId)) {
      KtPushError("Material texture index maps must be pairs of a material id and a sysvar id.");
      return false;
    }
    if (materialId < 1) {
      KtPushError("Invalid material id '%d' specified.", materialId);
      return false;
    }
    if (sysVarId < 1) {
      KtPushError("Invalid sysvar id '%d' specified.", sysVarId);
      return false;
    }
    // Repeated material ids are not checked here; each pair is handed to
    // addMaterialTextureIndexMap as read.
    addMaterialTextureIndexMap(materialId, sysVarId);
  }
}

bool KaUnlockedMapping::readBlendEffectMap(std::istream& in) {
  // group persists across the block: every later SLIDERS list is added under the last SLIDER_GROUP
  // seen.
  KtStr group;
  for (;;) {
    KtStr tag, value;
    bool simple = false;
    if (!KtReadTaggedBlock(in, tag, value, &simple)) return false;
    if (in.eof()) return true;
    if (isKey(tag, "SLIDER_GROUP")) {
      if (!simple) {
        KtPushError("Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.");
        return false;
      }
      // No return follows these errors; they make readBlocks fail through its message mark, after
      // group has still been set.
      if (value.find(' ') || value.find('\t')) {
        KtPushError("Slider group names cannot contain spaces.");
        KtPushError("Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.");
      }
      group = value;
    } else if (isKey(tag, "SLIDERS")) {
      KtDArray<SliderVar> sliders;
      // A name read twice with the same id is skipped, and with a different id it fails. For
      // example, "a 3 a 3" gives one slider, while "a 3 a 4" is an error.
      std::unordered_map<std::string, int> byName;
      KtISStream text(textOf(value));
      for (;;) {
        KtStr name;
        text >> std::ws;
        if (text.eof()) break;
        if (!name.readWord(text)) {
          KtPushError("Unable to read slider name from SLIDERS section.");
          return false;
        }
        int id = 0;
        if (!(text >> id)) {
          KtPushError("Unable to read sysvar id from SLIDERS section.");
          return false;
        }
        if (id < 1) {
          KtPushError("Invalid sysvar id '%d' specified.", id);
          return false;
        }
        auto found = byName.find(name.chars());
        if (found != byName.end()) {
          if (found->second == id) continue;
          KtPushError("Slider %s appears multiple times with different mappings.", textOf(KtQuoteForMessage(name)));
          return false;
        }
        byName.emplace(name.chars(), id);
        SliderVar slider;
        slider.name = name;
        // The stored name is trimmed, while the duplicate check uses the name as read.
        slider.name.trimLeft().trimRight();
        slider.sysVarId = id;
        sliders.append(slider);
      }
      // The group is checked after the list is read, so SLIDER_GROUP must appear earlier in the
      // same block.
      if (group.isNull()) {
        KtPushError("No SLIDER_GROUP specified in BLEND_EFFECT_MAP section.");
        return false;
      }
      addBlendEffectMap(group, sliders);
    } else {
      KtPushError("Unrecognized key word \"%s\" in BLEND_EFFECT_MAP section.", textOf(KtQuoteForMessage(tag)));
      return false;
    }
  }
}

bool KaUnlockedMapping::readInclude(std::istream& in) {
  KtStr fileName;
  // A sysVarIdOffset of -1 marks it as not given, and writeMapping then omits its line;
  // bodyIdOffset defaults to 0 and is always written.
  int bodyIdOffset = 0, sysVarIdOffset = -1;
  for (;;) {
    KtStr tag, value;
    if (!KtReadTaggedBlock(in, tag, value)) return false;
    if (in.eof()) break;
    if (isKey(tag, "FILE_NAME")) {
      // The length is checked before environment variables are expanded; writtenFileName turns the
      // data directory back into a variable when writing.
      if (!KtIncludeGuard::checkFileNameLength(value)) return false;
      fileName = KtExpandEnvVars(value.isNull() ? KtStr("") : value);
    } else if (isKey(tag, "BODY_ID_OFFSET") || isKey(tag, "SYSTEM_VARIABLE_ID_OFFSET")) {
      // Both offsets share one parser, and a repeated key overrides the earlier value.
      int& offset = isKey(tag, "BODY_ID_OFFSET") ? bodyIdOffset : sysVarIdOffset;
      if (!parseWholeInt(value, offset)) {
        KtPushError("Invalid value for %s.", textOf(KtQuoteForMessage(tag)));
        return false;
      }
    } else {
      KtPushError("Unrecognized key word \"%s\".", textOf(KtQuoteForMessage(tag)));
      return false;
    }
  }
  // FILE_NAME is required, while both offsets are optional.
  if (fileName.isNull()) {
    KtPushError("No FILE_NAME specified.");
    return false;
  }
  addInclude(fileName, bodyIdOffset, sysVarIdOffset);
  return true;
}

// ---- reading ----

bool readMappingFile(KaUnlockedMapping& mapping, std::istream& in, bool resolveIncludes) {
  // A fresh guard is used, so no includes from any caller are in its chain.
  KtIncludeGuard guard;
  return readMappingFile(mapping, in, resolveIncludes, guard);
}

bool readMappingFile(KaUnlockedMapping& mapping, std::istream& in, bool resolveIncludes, KtIncludeGuard& guard) {
  KtMessageMark mark;
  // A stream that has already failed, such as one that did not open, is reported before anything
  // is read.
  if (in.fail()) {
    KtPushError("Unable to open file.");
    return false;
  }
  if (!KaUnlockedMapping::readHeader(in)) {
    KtPushError("Unable to validate datafile header.");
    KtPushError("Invalid datafile.");
    KtPushError("Unable to read file.");
    return false;
  }
  // A bad header leaves mapping untouched; failures after this point leave it cleared or partly
  // filled.
  mapping.clear();
  int declared = 0;
  if (!(in >> declared)) {
    KtPushError("Error reading number of variables\n");
    return false;
  }
  // The declared count is stored here, then recomputed from the data after the blocks are read. A
  // mismatch only warns, and the recomputed count is kept.
  mapping.setNumSysVars(declared);
  int count = 0;
  if (!(in >> count)) {
    KtPushError("Error reading number of bodies\n");
    return false;
  }
  int lastId = 0;
  for (int i = 0; i < count; ++i) {
    KaUnlockedBodyMap* bodyMap = KaReadBodyMap(in);
    if (!bodyMap) {
      mapping.clear();
      KtPushError("Unable to read Body Map.  Last successfully read body map was for body %d.", lastId);
      KtPushError("Unable to read file.");
      return false;
    }
    // A repeated body id is rejected before addBodyMap, so the map is deleted here because it was
    // never handed over.
    if (mapping.bodyMap(bodyMap->bodyId())) {
      KtPushError("The mapping for body %d is specified multiple times.", bodyMap->bodyId());
      delete bodyMap;
      return false;
    }
    lastId = bodyMap->bodyId();
    mapping.addBodyMap(bodyMap);
  }
  // The mark also catches errors pushed by block readers while readBlocks still returned true.
  if (!readBlocks(mapping, in) || mark.newError()) return false;
  mapping.updateNumSysVars();
  if (mapping.numSysVars() != declared)
    KtPushWarning("Mapping file specifies %d variables, but actually uses %d variables.", declared,
                  mapping.numSysVars());
  // Includes are merged only after the whole file is read, and the result reflects any error
  // pushed since the mark, including ones from merging.
  if (resolveIncludes) mapping.mergeIncludes(guard);
  return !mark.newError();
}

bool KaUnlockedMapping::load(const KtStr& fileName, bool resolveIncludes) {
  KtIncludeGuard guard = KtIncludeGuard::forFile();
  return load(fileName, resolveIncludes, guard);
}

bool KaUnlockedMapping::load(const KtStr& fileName, bool resolveIncludes, KtIncludeGuard& guard) {
  const char* name = textOf(fileName);
  // The scope keeps the name in the guard for this call; nested loads started from mergeIncludes
  // share the same guard. If the name cannot be entered, load fails at once.
  KtIncludeGuard::Scope scope(guard, name);
  if (!scope.entered()) return false;
  KtMessageMark mark;
  KtCompIFStream in;
  in.open(name);
  // Opening can push its own error, which counts as a failure even before fail() is checked.
  if (mark.newError()) return false;
  if (in.fail()) {
    KtPushError("Unable to open file '%s'.", textOf(KtQuoteForMessage(name)));
    return false;
  }
  // Read into a fresh mapping, taken over only when the whole file was read
  // and its includes merged: a failure leaves this mapping as it was.
  KaUnlockedMapping fresh;
  // Includes are not merged during the read, so the file can be closed first; success is judged
  // below through the mark.
  readMappingFile(fresh, in, false, guard);
  // A decompressor that failed may have cut the data short: that is a failed read too.
  bool closed = in.closeChecked();
  // Includes are resolved with the file closed, but still in the guard's chain.
  if (closed && !mark.newError() && resolveIncludes) fresh.mergeIncludes(guard);
  if (!closed || mark.newError()) {
    KtPushError("Unable to read file '%s'.", textOf(KtQuoteForMessage(name)));
    return false;
  }
  *this = fresh;
  return true;
}

// A fresh guard is used, so this merge starts with no files in its chain.
bool KaUnlockedMapping::mergeIncludes() {
  KtIncludeGuard guard;
  return mergeIncludes(guard);
}

bool KaUnlockedMapping::mergeIncludes(KtIncludeGuard& guard) {
  // With no includes there is nothing to load, and the mapping stays as it is.
  if (includes_.count() == 0) return true;
  std::vector<std::unique_ptr<KaUnlockedMapping>> subs;
  std::vector<const Include*> records;
  // All sub-mappings are loaded first, each resolving its own includes through the same guard. A
  // failure returns before anything is merged, leaving this mapping unchanged.
  for (KtListReadCursor<Include*> c(&includes_); !c.atEnd(); c.next()) {
    // Null entries are skipped in both subs and records, so the two lists stay paired by index.
    if (!c.item()) continue;
    std::unique_ptr<KaUnlockedMapping> sub(new KaUnlockedMapping);
    KtMessageMark mark;
    sub->load(c.item()->fileName, true, guard);
    if (mark.newError()) {
      KtPushError("Unable to include sub-mapping.");
      return false;
    }
    subs.push_back(std::move(sub));
    records.push_back(c.item());
  }
  // The merge starts from a copy without includes, and each sub-mapping is folded in, in list
  // order, with its record's offsets applied.
  KaUnlockedMapping result(*this);
  result.deleteIncludes();
  for (size_t i = 0; i < subs.size(); ++i) {
    KaUnlockedMapping merged;
    KtMessageMark mark;
    merged.checkMerge(result, *subs[i], records[i]->bodyIdOffset, records[i]->sysVarIdOffset);
    if (mark.newError()) {
      KtPushError("Unable to include sub-mapping.");
      return false;
    }
    // Each step builds into a new mapping, so a failed checkMerge leaves both result and this
    // mapping as they were.
    result = merged;
  }
  *this = result;
  // The variable count is recomputed because merged sub-mappings can use more ids.
  updateNumSysVars();
  return true;
}

// ---- writing ----

bool KaUnlockedMapping::checkWritable() const {
  // Collects ids to reject the same duplicate body ids that the reader refuses.
  std::unordered_set<int> ids;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&bodyMaps_); !c.atEnd(); c.next()) {
    const KaUnlockedBodyMap& map = *c.item();
    int id = map.bodyId();
    if (!KaIsValidBodyId(id)) {
      KtPushError("Invalid body id %d.", id);
      return false;
    }
    if (!ids.insert(id).second) {
      KtPushError("The mapping for body %d is specified multiple times.", id);
      return false;
    }
    // A map is written with one value line per code, so it must hold exactly one transform of each
    // code.
    if (!map.isComplete()) {
      KtPushError("The mapping for body %d does not hold exactly one transformation of each type.", id);
      return false;
    }
    for (KtListReadCursor<KaUnlockedTransform*> t(&map.transforms()); !t.atEnd(); t.next()) {
      int code = t.item()->transformationCode();
      const KaSysVarComb* comb = t.item()->combination();
      if (!comb) {
        // Negative values on file mean a combination, so a simple id must be 0 or more; 0 is
        // written and read back as is.
        if (t.item()->sysVarId() < 0) {
          KtPushError("Invalid system variable id %d for transform #%d, body id %d.", t.item()->sysVarId(), code, id);
          return false;
        }
        continue;
      }
      // The constant and every coefficient must be finite, and any id below 1 fails, just as
      // readRecordValue rejects it.
      bool finite = std::isfinite(comb->constant());
      for (int k = 0; k < comb->termCount(); ++k) {
        if (comb->ids()[k] < 1) {
          KtPushError("Invalid system variable id in linear combination for transform #%d, body id %d.", code, id);
          return false;
        }
        finite = finite && std::isfinite(comb->coefficients()[k]);
      }
      if (!finite) {
        KtPushError("The linear combination for transform #%d, body id %d holds a number that is not finite.", code,
                    id);
        return false;
      }
    }
  }
  for (KtListReadCursor<MaterialTextureIndexMap*> c(&materialMaps_); !c.atEnd(); c.next()) {
    if (c.item()->materialId < 1) {
      KtPushError("Invalid material id '%d' specified.", c.item()->materialId);
      return false;
    }
    if (c.item()->sysVarId < 1) {
      KtPushError("Invalid sysvar id '%d' specified.", c.item()->sysVarId);
      return false;
    }
  }
  for (KtListReadCursor<BlendEffectMap*> c(&blendEffectMaps_); !c.atEnd(); c.next()) {
    const BlendEffectMap& map = *c.item();
    // Names must pass writableName: a single token, a writable tagged value, and no leading '#'.
    if (!writableName(map.sliderGroup)) {
      KtPushError("The slider group name '%s' cannot be written: it must be one word without braces.",
                  textOf(KtQuoteForMessage(map.sliderGroup)));
      return false;
    }
    std::unordered_set<std::string> names;
    for (const SliderVar& s : map.sliders) {
      if (!writableName(s.name)) {
        KtPushError("The slider name '%s' cannot be written: it must be one word without braces.",
                    textOf(KtQuoteForMessage(s.name)));
        return false;
      }
      if (s.sysVarId < 1) {
        KtPushError("Invalid sysvar id '%d' specified.", s.sysVarId);
        return false;
      }
      // Any repeated slider name fails here, including one with the same id that the reader would
      // drop silently.
      if (!names.insert(s.name.chars()).second) {
        KtPushError("Slider %s appears multiple times in slider group %s.", textOf(KtQuoteForMessage(s.name)),
                    textOf(KtQuoteForMessage(map.sliderGroup)));
        return false;
      }
    }
  }
  // The name is checked in the form it is written, after the data directory has been turned back
  // into a variable.
  for (KtListReadCursor<Include*> c(&includes_); !c.atEnd(); c.next()) {
    if (!c.item() || c.item()->fileName.isNull()) {
      KtPushError("No FILE_NAME specified.");
      return false;
    }
    if (!KtTaggedValueWritable(writtenFileName(c.item()->fileName))) {
      KtPushError(
          "The INCLUDE of \"%s\" holds a line end, a brace, a final backslash or white space at an end, "
          "which cannot be written.",
          textOf(KtQuoteForMessage(c.item()->fileName)));
      return false;
    }
  }
  return true;
}

bool writeMapping(const KaUnlockedMapping& mapping, std::ostream& out) {
  // Nothing is written when the check fails, and failbit is set so that stream callers such as
  // operator<< can see the failure.
  if (!mapping.checkWritable()) {
    out.setstate(std::ios::failbit);
    return false;
  }
  out << kHeaderId << '\n' << "v1.0" << '\n';
  out << mapping.numSysVars() << '\n' << mapping.bodyMapCount() << '\n';
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&mapping.bodyMaps()); !c.atEnd(); c.next())
    KaWriteBodyMap(out, *c.item());
  // The material block is written only when it has entries; each blend map and each include gets a
  // block of its own.
  if (mapping.materialTextureIndexMaps().count() > 0) {
    out << "MATERIAL_TEXTURE_INDEX_MAPS {\n";
    for (KtListReadCursor<KaUnlockedMapping::MaterialTextureIndexMap*> c(&mapping.materialTextureIndexMaps());
         !c.atEnd(); c.next())
      out << "  " << c.item()->materialId << ' ' << c.item()->sysVarId << '\n';
    out << "}\n";
  }
  for (KtListReadCursor<KaUnlockedMapping::BlendEffectMap*> c(&mapping.blendEffectMaps()); !c.atEnd(); c.next()) {
    out << "BLEND_EFFECT_MAP {\n";
    out << "  SLIDER_GROUP: " << c.item()->sliderGroup << '\n';
    out << "  SLIDERS {\n";
    for (const KaUnlockedMapping::SliderVar& s : c.item()->sliders)
      out << "    " << s.name << ' ' << s.sysVarId << '\n';
    out << "  }\n";
    out << "}\n";
  }
  for (KtListReadCursor<KaUnlockedMapping::Include*> c(&mapping.includes()); !c.atEnd(); c.next()) {
    out << "INCLUDE {\n";
    out << "  FILE_NAME: " << writtenFileName(c.item()->fileName) << '\n';
    out << "  BODY_ID_OFFSET: " << c.item()->bodyIdOffset << '\n';
    // An offset of -1 is omitted, and reading the file back restores -1 as the default.
    if (c.item()->sysVarIdOffset != -1) out << "  SYSTEM_VARIABLE_ID_OFFSET: " << c.item()->sysVarIdOffset << '\n';
    out << "}\n";
  }
  out.flush();
  // The stream state after the flush decides the result, so output errors are reported here.
  return out.good();
}

std::ostream& operator<<(std::ostream& out, const KaUnlockedMapping& mapping) {
  // The bool result is dropped; callers learn of failure only from the stream state.
  writeMapping(mapping, out);
  return out;
}

bool KaUnlockedMapping::save(const char* fileName) const {
  const char* name = fileName ? fileName : "";
  // Checked before the file is opened, so that an existing file is left alone.
  if (!checkWritable()) {
    KtPushError("Unable to write '%s'.", KtEscapeForMessage(name).chars());
    return false;
  }
  if (!KtCheckWritable(name)) return false;
  KtCompOFStream out(name);
  if (!out.good()) {
    KtPushError("Unable to open '%s'.", KtEscapeForMessage(name).chars());
    return false;
  }
  // failbit is set so the failure also shows in the closeChecked test below.
  if (!writeMapping(*this, out)) out.setstate(std::ios::failbit);
  if (!out.closeChecked()) {
    KtPushError("Unable to write '%s'.", KtEscapeForMessage(name).chars());
    return false;
  }
  return true;
}
