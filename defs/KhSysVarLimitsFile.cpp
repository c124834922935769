// Reading and writing limits files: the keyword format with its header and
// INCLUDE blocks, and the older column format.

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <locale>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtIncludeGuard.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "defs/KhSysVarLimits.h"

// Only the start of the first line is compared with this header.
const char* const kKhSysVarLimitsHeader = "Kem System Variable Limits File";
// checkHeader compares only the whole-number part with this version.
const float kKhSysVarLimitsVersion = 2.0f;

namespace {

// The first line writeColumns emits. readColumns reads its leading number and skips the rest of
// the line.
const char* const kColumnsFirstLine = "            1               Field Number";

// A null string becomes "" for the printf-style messages.
const char* limitsTextOf(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

// Tags match without regard to case; a null tag never matches.
bool tagIs(const KtStr& tag, const char* name) { return !tag.isNull() && tag.compareNoCase(name) == 0; }

void pushUnexpected(const KtStr& tag) {
  KtPushError("Unexpected key word \"%s\".", limitsTextOf(KtQuoteForMessage(tag)));
}

// ---- numbers in the files ----

bool finiteValue(float v) { return std::isfinite(v); }

// Ids from 1 upward are valid; any other id pushes its reason.
bool validId(int id) {
  if (id >= 1) return true;
  KtPushError("Invalid system variable id %d.", id);
  return false;
}

// Only what the readers take back is written: ids from 1, finite numbers, and
// a lower bound not above the upper one. Weights count only in the keyword
// format, beside an active bound.
bool checkWritable(const KhSysVarLimit& limit, bool withWeights) {
  // The checks run in order: id, finite values, then bound order. Weights are checked only in the
  // keyword format and only beside an active bound.
  if (!validId(limit.id)) return false;
  bool ok = true;
  if (limit.hasLower()) ok = ok && finiteValue(limit.lower);
  if (limit.hasUpper()) ok = ok && finiteValue(limit.upper);
  if (withWeights && limit.hasLower() && limit.lowerWeight.isSet())
    ok = ok && finiteValue(*limit.lowerWeight.constValue());
  if (withWeights && limit.hasUpper() && limit.upperWeight.isSet())
    ok = ok && finiteValue(*limit.upperWeight.constValue());
  if (!ok) {
    KtPushError("The limits of system variable %d hold a value that is not a finite number.", limit.id);
    return false;
  }
  // Bound order matters only when both bounds are active.
  if (limit.mode == KhSysVarLimit::kBoth && limit.lower > limit.upper) {
    KtPushError("Lower limit is greater than upper limit for system variable %d", limit.id);
    return false;
  }
  return true;
}

// A number narrowed to a float, false when it does not fit one.
bool toFloat(double d, float& out) {
  // When KtFitsFloat rejects d, out is left as it was.
  if (!KtFitsFloat(d)) return false;
  out = float(d);
  return true;
}

void writeBound(std::ostream& out, const char* name, float value, const KtOptional<float>& weight) {
  out << "  " << name << " {\n";
  // The value is written with precision 6 and no fixed flag; a weight, when set, is written in
  // fixed notation with 4 decimals.
  out << "    VALUE: " << KtExactFloatText(value, std::ios::fmtflags(0), 6) << "\n";
  if (weight.isSet()) out << "    WEIGHT: " << KtExactFloatText(*weight.constValue(), std::ios::fixed, 4) << "\n";
  out << "  }\n";
}

void writeColumnBound(std::ostream& out, float value) {
  out << "   " << KtExactFloatText(value, std::ios::fixed, 4, 9) << "\n";
}

}  // namespace

// ---- KhSysVarLimit ----

bool KhSysVarLimit::readBound(std::istream& in, const char* name, const int* id, KtOptional<float>& value,
                              KtOptional<float>& weight) {
  // v and w are locals, so the caller's outputs change only after the whole block was read. A
  // repeated VALUE or WEIGHT overwrites the earlier one.
  KtOptional<float> v, w;
  for (;;) {
    KtStr tag, text;
    // A failed block read aborts; the loop ends once the stream reports end of input.
    if (!KtReadTaggedBlock(in, tag, text)) return false;
    if (in.eof()) break;
    bool isValue = tagIs(tag, "VALUE");
    if (isValue || tagIs(tag, "WEIGHT")) {
      float f = 0;
      double d = 0;
      if (!KtParseDouble(text, d, true) || !toFloat(d, f)) {
        // The id goes into the message only when the ID block came before this bound.
        KtStr where = id ? KtStr().sprintf(" of system variable %d.", *id) : KtStr(".");
        KtPushError("Unable to read %s for the %s limit%s", isValue ? "value" : "weight", name, where.chars());
        return false;
      }
      (isValue ? v : w).set(f);
    } else {
      pushUnexpected(tag);
      return false;
    }
  }
  value = v;
  weight = w;
  return true;
}

bool KhSysVarLimit::readKeyword(std::istream& in) {
  bool haveId = false;
  int readId = 0;
  KtOptional<float> lowerValue, lowerW, upperValue, upperW;
  for (;;) {
    KtStr tag, text;
    if (!KtReadTaggedBlock(in, tag, text)) return false;
    if (in.eof()) break;
    if (tagIs(tag, "ID")) {
      // A second ID block is rejected with the id read first.
      if (haveId) {
        KtPushError("Id specified more than once for system variable id %d.", readId);
        return false;
      }
      int v = 0;
      if (!KtParseInt(text, v)) {
        KtPushError("Unable to read value for id.");
        return false;
      }
      // Anything left in text after trimming counts as data after the id.
      text.trimLeft().trimRight();
      if (text.length() > 0) {
        KtPushError("Unexpected data after the value of id.");
        return false;
      }
      if (!validId(v)) return false;
      readId = v;
      haveId = true;
    } else if (tagIs(tag, "LOWER") || tagIs(tag, "UPPER")) {
      bool isLower = tagIs(tag, "LOWER");
      KtISStream block(limitsTextOf(text));
      if (isLower) {
        if (!readBound(block, "lower", haveId ? &readId : nullptr, lowerValue, lowerW)) return false;
      } else {
        if (!readBound(block, "upper", haveId ? &readId : nullptr, upperValue, upperW)) return false;
      }
    } else {
      pushUnexpected(tag);
      return false;
    }
  }
  if (!haveId) {
    KtPushError("Id not specified for limits.");
    return false;
  }

  // A weight is kept only together with its value.
  KhSysVarLimit limit(readId);
  if (lowerValue.isSet()) {
    limit.mode |= kLower;
    limit.lower = *lowerValue.constValue();
    limit.lowerWeight = lowerW;
  }
  if (upperValue.isSet()) {
    limit.mode |= kUpper;
    limit.upper = *upperValue.constValue();
    limit.upperWeight = upperW;
  }
  if (limit.mode == kBoth && limit.lower > limit.upper) {
    KtPushError("Lower limit is greater than upper limit for system variable %d", readId);
    return false;
  }
  *this = limit;
  return true;
}

bool KhSysVarLimit::readColumns(std::istream& in) {
  int columnMode = 0;
  // A read failing at end of input is the normal end of the records, so nothing is pushed.
  if (!(in >> columnMode)) {
    if (!in.eof()) KtPushError("Unable to read mode for limit.");
    return false;
  }
  KhSysVarLimit limit;
  // File modes map to internal ones: 0 none, 1 upper, -1 lower, 2 both. writeColumns applies the
  // inverse table.
  switch (columnMode) {
    case 0:
      limit.mode = kNone;
      break;
    case 1:
      limit.mode = kUpper;
      break;
    case -1:
      limit.mode = kLower;
      break;
    case 2:
      limit.mode = kBoth;
      break;
    default:
      KtPushError("Invalid limit mode of %d.", columnMode);
      return false;
  }
  if (!(in >> limit.id)) {
    KtPushError("Unable to read var id for limit.");
    return false;
  }
  if (!validId(limit.id)) return false;
  double d = 0;
  // The lower bound comes before the upper one in the file, and each must fit a float.
  if (limit.hasLower() && (!(in >> d) || !toFloat(d, limit.lower))) {
    KtPushError("Unable to read lower bound for limit.");
    return false;
  }
  if (limit.hasUpper() && (!(in >> d) || !toFloat(d, limit.upper))) {
    KtPushError("Unable to read upper bound for limit.");
    return false;
  }
  if (limit.mode == kBoth && limit.lower > limit.upper) {
    KtPushError("The lower limit for var id %d is greater than the upper limit.", limit.id);
    return false;
  }
  *this = limit;
  return true;
}

void KhSysVarLimit::writeKeyword(std::ostream& out) const {
  if (mode == kNone) return;
  out << "VARIABLE {\n";
  out << "  ID: " << id << "\n";
  if (hasLower()) writeBound(out, "LOWER", lower, lowerWeight);
  if (hasUpper()) writeBound(out, "UPPER", upper, upperWeight);
  out << "}\n";
}

void KhSysVarLimit::writeColumns(std::ostream& out) const {
  // Indexed by internal mode; the inverse of the switch in readColumns (internal 2, lower, is
  // written as -1).
  static const int columnModes[4] = {0, 1, -1, 2};
  // A mode outside 0..3 is written as 0, with no bound lines.
  int m = mode >= kNone && mode <= kBoth ? mode : kNone;
  std::string idText = std::to_string(id);
  // Ids are padded to at least 3 characters, so id 7 becomes "  7". Mode both with id 12 gives 13
  // spaces, "2", 10 spaces, " 12".
  if (idText.size() < 3) idText.insert(0, 3 - idText.size(), ' ');
  // The field width is reset so that it pads nothing below, and it is restored at the end.
  std::streamsize width = out.width(0);
  out << std::string(13, ' ') << columnModes[m] << std::string(10, ' ') << idText << "\n";
  if (m & kLower) writeColumnBound(out, lower);
  if (m & kUpper) writeColumnBound(out, upper);
  out.width(width);
}

void KhSysVarLimit::writeFixed(std::ostream& out, int width, float value) {
  std::streamsize oldWidth = out.width();
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.setf(std::ios::right, std::ios::adjustfield);
  out.precision(4);
  out.width(width);
  out << value;
  out.width(oldWidth);
  out.flags(flags);
  out.precision(precision);
}

// ---- KhSysVarLimits ----

bool KhSysVarLimits::checkHeader(std::istream& in, float* versionOut) {
  // The header line may hold at most 80 characters; a longer one fails getline and reports an
  // error reading the file.
  char line[81];
  if (!in.getline(line, sizeof line)) {
    KtPushError("Error reading file.");
    return false;
  }
  if (strncmp(line, kKhSysVarLimitsHeader, strlen(kKhSysVarLimitsHeader)) != 0) {
    KtPushError("Invalid datafile header id.");
    return false;
  }
  char v = 0;
  double version = 0;
  // One character (writeHeader writes 'v' there) is skipped without being checked, then the number
  // is read.
  if (!in.get(v) || !(in >> version)) {
    KtPushError("Unable to read datafile version number.");
    return false;
  }
  // Only the whole-number part must match: 2.5 is accepted, 3.0 is rejected.
  if (std::floor(version) != std::floor(double(kKhSysVarLimitsVersion))) {
    KtPushError("Unsupported datafile version %.2f.  Application uses version %.2f.", version,
                double(kKhSysVarLimitsVersion));
    return false;
  }
  if (versionOut) *versionOut = float(version);
  return true;
}

bool KhSysVarLimits::checkFile(const char* fileName, float* versionOut) {
  const char* name = fileName ? fileName : "";
  if (!KtCheckReadable(name)) return false;
  KtIFStream in(name);
  if (!in.is_open()) {
    KtPushError("Unable to open limit data file '%s'.", limitsTextOf(KtQuoteForMessage(name)));
    return false;
  }
  return checkHeader(in, versionOut);
}

bool KhSysVarLimits::readKeyword(std::istream& in) {
  if (!checkHeader(in)) {
    KtPushError("Unable to validate datafile header.");
    KtPushError("Not a valid Kem System Variable Limits File.");
    return false;
  }
  // Blocks are read into a fresh set that replaces this one only at the end, so any failure leaves
  // this set as it was.
  KhSysVarLimits read;
  bool includeSeen = false;
  for (;;) {
    KtStr tag, value;
    if (!KtReadTaggedBlock(in, tag, value)) return false;
    if (in.eof()) break;
    if (tagIs(tag, "VARIABLE")) {
      // INCLUDE blocks must come after every VARIABLE block.
      if (includeSeen) {
        KtPushError("%s cannot be after a INCLUDE section.", limitsTextOf(KtQuoteForMessage(tag)));
        return false;
      }
      KtISStream block(limitsTextOf(value));
      KhSysVarLimit limit;
      if (!limit.readKeyword(block)) {
        KtPushError("Unable to read limits for variable.");
        return false;
      }
      read.appendCopy(limit);
    } else if (tagIs(tag, "INCLUDE")) {
      KtISStream block(limitsTextOf(value));
      KtStr fileName;
      // With no SYSTEM_VARIABLE_ID_OFFSET the offset stays -1: after the highest id merged before.
      int offset = -1;
      bool ok = true;
      while (ok) {
        KtStr itemTag, itemValue;
        if (!KtReadTaggedBlock(block, itemTag, itemValue)) {
          ok = false;
        } else if (block.eof()) {
          break;
        } else if (tagIs(itemTag, "FILE_NAME")) {
          if (!KtIncludeGuard::checkFileNameLength(itemValue)) {
            ok = false;
            // With ok false, continue ends the while loop.
            continue;
          }
          // Environment variables in the name are expanded when it is read.
          fileName = KtExpandEnvVars(KtStr(limitsTextOf(itemValue)));
        } else if (tagIs(itemTag, "SYSTEM_VARIABLE_ID_OFFSET")) {
          if (!KtParseInt(itemValue, offset)) {
            KtPushError("Invalid value for %s.", limitsTextOf(KtQuoteForMessage(itemTag)));
            ok = false;
          }
        } else {
          pushUnexpected(itemTag);
          ok = false;
        }
      }
      // Every INCLUDE block must name a file.
      if (ok && fileName.isNull()) {
        KtPushError("No FILE_NAME specified.");
        ok = false;
      }
      if (!ok) {
        KtPushError("Unable to read INCLUDE section.");
        return false;
      }
      read.addInclude(fileName, offset);
      includeSeen = true;
    } else {
      pushUnexpected(tag);
      return false;
    }
  }
  *this = read;
  return true;
}

bool KhSysVarLimits::readColumns(std::istream& in) {
  // Limits read before a failure stay in this set. readGuarded calls this on a fresh set, so a
  // failure there still leaves the target unchanged.
  clear();
  int fieldCount = 0;
  in >> fieldCount;
  // The rest of the first line is skipped, up to 256 characters.
  in.ignore(256, '\n');
  int kept = 0;
  int lastId = 0;
  for (;;) {
    // Blanks up to the end of the input end the records; a last line without
    // a line end still counts.
    in >> std::ws;
    // Skipping whitespace sets eof when only blanks remain.
    if (in.eof()) break;
    KhSysVarLimit limit;
    if (!limit.readColumns(in)) {
      // A record cut off by the end of input returns with only the message the record reader
      // pushed.
      if (in.eof()) return false;
      if (kept == 0)
        KtPushError("Unable to read first var limit.");
      else
        KtPushError("Unable to read var limits.  Last read was var id %d.", lastId);
      return false;
    }
    appendCopy(limit);
    lastId = limit.id;
    ++kept;
    // Cancellation is checked after records 6, 11, 16 and so on. A cancelled read ends with a
    // warning but still returns true with the records read so far.
    if (kept >= 6 && (kept - 6) % 5 == 0 && KtCheckCanceled()) {
      KtPushWarning("Read aborted.");
      break;
    }
  }
  return true;
}

bool KhSysVarLimits::read(std::istream& in, bool mergeIncludesToo) {
  KtIncludeGuard guard;
  return readGuarded(in, mergeIncludesToo, guard);
}

bool KhSysVarLimits::readGuarded(std::istream& in, bool mergeIncludesToo, KtIncludeGuard& guard) {
  // Either form is read into a fresh set that replaces this one only when the
  // whole file was read (a keyword file with its includes merged too).
  KhSysVarLimits read;
  // The keyword header begins with 'K'; anything else is read as columns.
  if (in.peek() != 'K') {  // no INCLUDE blocks in columns
    if (!read.readColumns(in)) return false;
    *this = read;
    return true;
  }
  if (!read.readKeyword(in)) return false;
  // Includes are merged into the fresh set before it replaces this one, so a failed include
  // changes nothing.
  if (mergeIncludesToo && !read.mergeIncludesGuarded(guard)) return false;
  *this = read;
  return true;
}

bool KhSysVarLimits::load(const char* fileName, bool mergeIncludesToo) {
  // Every nested load through INCLUDE blocks shares this one guard.
  KtIncludeGuard guard = KtIncludeGuard::forFile();
  return loadGuarded(fileName, mergeIncludesToo, guard);
}

bool KhSysVarLimits::loadGuarded(const char* fileName, bool mergeIncludesToo, KtIncludeGuard& guard) {
  const char* name = fileName ? fileName : "";
  if (!KtCheckReadable(name)) return false;
  // The scope enters the file into the guard for the rest of this call; entered() is false when
  // the guard refuses it.
  KtIncludeGuard::Scope scope(guard, name);
  if (!scope.entered()) return false;
  KtIFStream in(name);
  if (!in.is_open()) {
    KtPushError("Unable to open limit data file \"%s\".", limitsTextOf(KtQuoteForMessage(name)));
    return false;
  }
  if (!readGuarded(in, mergeIncludesToo, guard)) {
    KtPushError("Unable to read limit data file \"%s\".", limitsTextOf(KtQuoteForMessage(name)));
    return false;
  }
  return true;
}

bool KhSysVarLimits::mergeIncludes() {
  KtIncludeGuard guard;
  return mergeIncludesGuarded(guard);
}

bool KhSysVarLimits::mergeIncludesGuarded(KtIncludeGuard& guard) {
  if (includes_.isEmpty()) return true;
  // Every include is loaded before anything is merged; a failed load returns with this set
  // unchanged.
  std::vector<std::unique_ptr<KhSysVarLimits>> loaded;
  for (KtListReadCursor<KhSysVarLimitsInclude> c(&includes_); !c.atEnd(); c.next()) {
    auto sub = std::make_unique<KhSysVarLimits>();
    // Nested files merge their own includes too, under the same guard.
    if (!sub->loadGuarded(limitsTextOf(c.item().fileName), true, guard)) {
      KtPushError("Unable to include sub-limits.");
      return false;
    }
    // The record's offset travels with the loaded set, to be used when merging.
    sub->setIncludeOffset(c.item().offset);
    loaded.push_back(std::move(sub));
  }
  // Includes are merged in record order into a copy without include records. Each offset -1 means
  // after the highest id merged so far.
  KhSysVarLimits result(*this);
  result.clearIncludes();
  for (const auto& sub : loaded) {
    if (!result.merge(result, *sub, sub->includeOffset())) {
      KtPushError("Unable to include sub-limits.");
      return false;
    }
  }
  *this = result;
  clearIncludes();
  return true;
}

bool KhSysVarLimits::writeHeader(std::ostream& out) {
  out << kKhSysVarLimitsHeader << "\n";
  // Each part is flushed so that fail() reflects the write.
  out.flush();
  if (out.fail()) {
    KtPushError("Unable to write data file id.");
    return false;
  }
  out << "v";
  KtWriteFixed(out, 2, kKhSysVarLimitsVersion);
  out << "\n";
  out.flush();
  if (out.fail()) {
    KtPushError("Unable to write data file version.");
    return false;
  }
  return true;
}

bool KhSysVarLimits::write(std::ostream& out) const {
  if (!writeHeader(out)) {
    KtPushError("Unable to write header info.");
    return false;
  }
  // Every limit is checked before any VARIABLE block is written, though the header is already out.
  // Mode 0 is skipped because writeKeyword writes nothing for it.
  for (KtListReadCursor<KhSysVarLimit> c(&limits_); !c.atEnd(); c.next())
    if (c.item().mode != KhSysVarLimit::kNone && !checkWritable(c.item(), true)) return false;
  for (KtListReadCursor<KhSysVarLimitsInclude> c(&includes_); !c.atEnd(); c.next())
    if (!KtCheckIncludeWritable(c.item().fileName)) return false;
  for (KtListReadCursor<KhSysVarLimit> c(&limits_); !c.atEnd(); c.next()) c.item().writeKeyword(out);
  for (KtListReadCursor<KhSysVarLimitsInclude> c(&includes_); !c.atEnd(); c.next()) {
    const KhSysVarLimitsInclude& include = c.item();
    out << "INCLUDE {\n";
    out << "  FILE_NAME: " << KtIncludeWrittenName(include.fileName) << "\n";
    // Offset -1 is omitted, and the reader defaults to -1 again.
    if (include.offset != -1) out << "  SYSTEM_VARIABLE_ID_OFFSET: " << include.offset << "\n";
    out << "}\n";
  }
  return !out.fail();
}

bool KhSysVarLimits::writeColumns(std::ostream& out) const {
  for (KtListReadCursor<KhSysVarLimit> c(&limits_); !c.atEnd(); c.next())
    if (!checkWritable(c.item(), false)) return false;
  out << kColumnsFirstLine << "\n";
  for (KtListReadCursor<KhSysVarLimit> c(&limits_); !c.atEnd(); c.next()) c.item().writeColumns(out);
  return !out.fail();
}

bool KhSysVarLimits::save(const char* fileName) const {
  const char* name = fileName ? fileName : "";
  if (!KtCheckWritable(name)) return false;
  KtOFStream out(name);
  if (!out.is_open()) {
    KtPushError("Couldn't create file \"%s\".", KtEscapeForMessage(name).chars());
    return false;
  }
  // A limit found unwritable after the header keeps the old file.
  if (!write(out)) out.setstate(std::ios::failbit);
  // A failure set by write above also makes this close report failure.
  if (!out.closeChecked()) {
    KtPushError("Couldn't write file \"%s\".", KtEscapeForMessage(name).chars());
    return false;
  }
  return true;
}

// Calls save unchanged, so its write and close checks still apply.
bool KhSysVarLimits::saveWithoutWriteCheck(const char* fileName) const { return save(fileName); }
