// The graphic scaling file: header check, reading with and without INCLUDE
// merging, writing, loading and saving.
//
// What a failed read leaves in the set:
//   header errors                                   unchanged
//   end of input inside the records, a body id
//   outside 1 to kKaMaxBodyId, an origin vector
//   for a body without a scaling                    cleared
//   the weighted id, a rotation row, the scaling
//   vector of a record                              the records before it
//   its child count or a child id                   the records so far, this one included
//   origin vectors, INCLUDE blocks                  all records, the vectors read so far
// A failed merge of the included files leaves the set as it was read.
// load reads into a fresh set, so that a failed load leaves the set unchanged.

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/KtDataFileHeader.h"
#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtIncludeGuard.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "model/KaBodyId.h"
#include "model/KaScaling.h"

const char* const KaScaling::kFileHeader = "Kem Graphic Scaling File";

namespace {

// Lines whose layout counts are read up to this many characters.
const size_t kLineLimit = 79;
// Entries added to the table at a time while reading.
const int kTableStep = 50;
// Width of every number in the records and the origin section.
const int kField = 15;

// Reads one line and keeps its first kLineLimit characters; the line end is
// consumed. False at the end of the input, when there is no line to read.
bool readLine(std::istream& in, std::string& line) {
  line.clear();
  int c = in.get();
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = in.get())
    if (line.size() < kLineLimit) line.push_back(char(c));
  if (c == EOF) in.clear(std::ios::eofbit);  // a last line without a line end counts
  return true;
}

void skipScalingLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// Up to three decimal integers from the front of the line, as "%d%d%d" scans
// them; values beyond an int are kept whole, for the range checks to refuse.
int scanInts(const std::string& line, long long out[3]) {
  const char* p = line.c_str();
  int n = 0;
  while (n < 3) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) break;
    out[n++] = v;
    p = end;
  }
  return n;
}

// A white-space separated number narrowed to a float; false when it is
// missing or does not fit one.
bool readFloat(std::istream& in, float& out) {
  double d = 0;
  if (!(in >> d) || !KtFitsFloat(d)) return false;
  out = float(d);
  return true;
}

bool readPoint(std::istream& in, KtPoint& out) {
  KtPoint p;
  if (!readFloat(in, p.x) || !readFloat(in, p.y) || !readFloat(in, p.z)) return false;
  out = p;
  return true;
}

// A rotation row not of unit length is divided by its length, with a warning.
// A zero row cannot be, and stays as it is.
void normalizeRow(KtPoint& row, int bodyId) {
  double sum = double(row.x) * row.x + double(row.y) * row.y + double(row.z) * row.z;
  double length = std::sqrt(sum);
  // The length is taken as a float where one holds it to full precision; a
  // subnormal one would lose digits and leave the row off unit length, to be
  // divided again by the next read.
  if (length <= FLT_MAX && length >= FLT_MIN) length = float(length);
  if (std::fabs(length - 1.0) < 0.0001) return;
  KtPushWarning("The scaling rotation matrix for body %d was not normalized in the scaling file.", bodyId);
  if (length == 0) return;
  row = KtPoint(float(row.x / length), float(row.y / length), float(row.z / length));
}

// A scale factor is never zero: a component of magnitude below 0.001 becomes 0.001.
void keepScaleNonZero(float& v) {
  if (std::fabs(v) < 0.001) v = 0.001f;
}

bool tagIs(const KtStr& tag, const char* name) { return !tag.isNull() && tag.compareNoCase(name) == 0; }

const char* textOf(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

bool finitePoint(const KtPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Right-aligned in its field; a number that fills the field gets a blank
// before it, so that it never runs into the one before.
void writeNumber(std::ostream& out, float v) {
  std::string text = KtExactFloatText(v, std::ios::fixed, 6, kField);
  if (text[0] != ' ') out << ' ';
  out << text;
}

void writePoint(std::ostream& out, const KtPoint& p) {
  writeNumber(out, p.x);
  writeNumber(out, p.y);
  writeNumber(out, p.z);
  out << "\n";
}

void writeInt(std::ostream& out, int v) { out << std::setw(kField) << v; }

}  // namespace

// ---- header ----

bool KaScaling::checkHeader(std::istream& in, float* version) {
  std::string line;
  if (!readLine(in, line)) {
    KtPushError("Unable to read from file.");
    return false;
  }
  if (line.compare(0, strlen(kFileHeader), kFileHeader) != 0) {
    KtPushError("Invalid datafile header id.");
    return false;
  }
  double fileVersion = 0;
  if (!KtReadVersionTag(in, fileVersion)) return false;
  if (!(fileVersion <= double(kFileVersion) && std::floor(fileVersion) == std::floor(double(kFileVersion)))) {
    KtPushError("Unsupported datafile version %.2f. Application uses version %.2f.", fileVersion,
                double(kFileVersion));
    return false;
  }
  if (version) *version = float(fileVersion);
  skipScalingLine(in);
  return true;
}

bool KaScaling::fileVersion(const char* fileName, float* version) {
  const char* name = fileName ? fileName : "";
  KtIFStream in(name);
  if (!in.is_open()) {
    KtPushError("Unable to open file \"%s\".", KtEscapeForMessage(name).chars());
    return false;
  }
  return checkHeader(in, version);
}

// ---- reading ----

bool KaScaling::read(std::istream& in, bool merge) {
  KtIncludeGuard guard;
  return readGuarded(in, merge, guard);
}

bool KaScaling::readGuarded(std::istream& in, bool merge, KtIncludeGuard& guard) {
  KtMessageMark mark;
  if (!checkHeader(in)) {
    KtPushError("Unable to validate datafile header.");
    KtPushError("Invalid datafile.");
    return false;
  }
  clear();
  bodyScalings_.resize(kTableStep);
  in >> std::ws;
  int next = in.peek();
  if (next == EOF || !std::isdigit(next)) {
    // No records: the file holds INCLUDE blocks at most.
    bodyScalings_.resize(0);
    bodyCount_ = 0;
  } else {
    int firstOriginId = 0;
    int records = 0;
    if (!readRecords(in, firstOriginId, records)) return false;
    if (records > 0 && !readOrigins(in, firstOriginId, records)) return false;
  }
  if (!readIncludes(in)) return false;
  if (merge && !mergeIncludesGuarded(guard)) return false;
  return !mark.newError();
}

void KaScaling::storeRead(KaBodyScaling* s) {
  int id = s->bodyId;
  if (id >= tableSize()) growTo(std::max(id + kTableStep, tableSize() + kTableStep));
  delete bodyScalings_[id];
  bodyScalings_[id] = s;
}

bool KaScaling::readRecords(std::istream& in, int& firstOriginId, int& records) {
  static const char* const kRowNames[3] = {"first", "second", "third"};
  int highest = -1;
  int count = 0;
  for (;;) {
    std::string line;
    in >> std::ws;
    if (!readLine(in, line)) {
      if (count == 0) break;
      KtPushError("Unexpected end of file.");
      clear();
      return false;
    }
    long long ints[3] = {0, 0, 0};
    int n = scanInts(line, ints);
    if (n == 2) {
      // The origin-to-origin section begins. An id beyond an int names no scaling.
      firstOriginId = ints[1] >= 0 && ints[1] <= kKaMaxBodyId ? int(ints[1]) : -1;
      break;
    }
    // A line of fewer integers carries no body id: refused like id 0.
    long long id = n == 3 ? ints[2] : 0;
    int weightedId = 0;
    if (!(in >> weightedId)) {
      KtPushError("Error reading file.");
      KtPushError("Could not read other body id.");
      return false;
    }
    if (id < 1 || id > kKaMaxBodyId) {
      clear();
      KtPushError("Invalid body id %lld or number of bodies does not match number in mapping.", id);
      return false;
    }
    std::unique_ptr<KaBodyScaling> s(new KaBodyScaling(int(id), weightedId));
    KtPoint rows[3];
    for (int r = 0; r < 3; ++r) {
      if (!readPoint(in, rows[r])) {
        KtPushError("Unable to read the %s row of the rotation matrix for body %d", kRowNames[r], s->bodyId);
        return false;
      }
      normalizeRow(rows[r], s->bodyId);
      s->rotation(r, 0) = rows[r].x;
      s->rotation(r, 1) = rows[r].y;
      s->rotation(r, 2) = rows[r].z;
    }
    if (!readPoint(in, s->scaling)) {
      KtPushError("Unable to read scaling vector for body %d.", s->bodyId);
      return false;
    }
    keepScaleNonZero(s->scaling.x);
    keepScaleNonZero(s->scaling.y);
    keepScaleNonZero(s->scaling.z);

    KaBodyScaling* stored = s.release();
    storeRead(stored);
    int childCount = 0;
    if (!(in >> childCount)) {
      KtPushError("Unable to read number of child bodies for body %d.", stored->bodyId);
      return false;
    }
    if (childCount > 0) {
      // Grown id by id: the count alone never sizes anything.
      KtArray<int> children;
      for (int k = 0; k < childCount; ++k) {
        int child = 0;
        if (!(in >> child)) {
          KtPushError("Unable to read child body id for scaling of body %d.", stored->bodyId);
          return false;
        }
        children.append(child);
      }
      stored->childIds = std::move(children);
    }
    skipScalingLine(in);
    ++count;
    if (stored->bodyId > highest) highest = stored->bodyId;
  }
  bodyScalings_.resize(highest + 1);
  records = count;
  // A record that repeats an id replaced the one before it.
  bodyCount_ = 0;
  for (const KaBodyScaling* s : bodyScalings_)
    if (s) ++bodyCount_;
  return true;
}

bool KaScaling::readOrigins(std::istream& in, int id, int records) {
  for (int i = 1; i <= records; ++i) {
    if (!hasBodyScaling(id)) {
      clear();
      KtPushError("Unable to locate body id %d for origin to origin correction vector.", id);
      return false;
    }
    KtPoint v;
    if (!readPoint(in, v)) {
      KtPushError("Unable to read origin to origin correction vector.");
      return false;
    }
    bodyScalings_[id]->originToOrigin = v;
    if (i < records) {
      int ignored = 0;
      if (!(in >> ignored >> id)) {
        KtPushError("Expected %d origin to origin correction vectors but there are only %d.", records, i);
        KtPushError("Unexpected end of file.");
        return false;
      }
    }
  }
  return true;
}

bool KaScaling::readIncludes(std::istream& in) {
  for (;;) {
    KtStr tag, value;
    if (!KtReadTaggedBlock(in, tag, value)) return false;
    if (in.eof()) return true;
    if (!tagIs(tag, "INCLUDE")) {
      KtPushError("Unexpected key word %s.", textOf(KtQuoteForMessage(tag)));
      return false;
    }
    KtMessageMark mark;
    KtISStream block(textOf(value));
    KtStr fileName;
    int offset = 0;
    for (;;) {
      KtStr key, item;
      if (!KtReadTaggedBlock(block, key, item)) break;
      if (block.eof()) {
        if (fileName.isNull()) KtPushError("No FILE_NAME specified.");
        break;
      }
      if (tagIs(key, "FILE_NAME")) {
        if (!KtIncludeGuard::checkFileNameLength(item)) break;
        fileName = KtExpandEnvVars(KtStr(textOf(item)));
      } else if (tagIs(key, "BODY_ID_OFFSET")) {
        if (!KtParseInt(item, offset)) {
          KtPushError("Invalid value for %s.", textOf(KtQuoteForMessage(key)));
          break;
        }
      } else {
        KtPushError("Unexpected key word \"%s\".", textOf(KtQuoteForMessage(key)));
        break;
      }
    }
    if (mark.newError()) {
      KtPushError("Unable to read %s section.", textOf(KtQuoteForMessage(tag)));
      return false;
    }
    addInclude(fileName, offset);
  }
}

// ---- merging, loading ----

bool KaScaling::mergeIncludes() {
  KtIncludeGuard guard;
  return mergeIncludesGuarded(guard);
}

bool KaScaling::mergeIncludesGuarded(KtIncludeGuard& guard) {
  if (includes_.count() == 0) return true;
  std::vector<std::unique_ptr<KaScaling>> subs;
  for (KtListReadCursor<KaScalingInclude> c(&includes_); !c.atEnd(); c.next()) {
    std::unique_ptr<KaScaling> sub(new KaScaling);
    KtMessageMark mark;
    if (!sub->loadGuarded(textOf(c.item().fileName), true, guard) || mark.newError()) {
      KtPushError("Unable to include sub-scaling.");
      return false;
    }
    sub->setBodyIdOffset(c.item().bodyIdOffset);
    subs.push_back(std::move(sub));
  }
  KaScaling merged;
  merged = *this;
  merged.clearIncludes();
  for (const std::unique_ptr<KaScaling>& sub : subs) {
    if (!merged.combine(merged, *sub, sub->bodyIdOffset())) {
      KtPushError("Unable to include sub-scaling.");
      return false;
    }
  }
  *this = merged;
  return true;
}

bool KaScaling::load(const char* fileName, bool merge) {
  // Read into a fresh set, taken over only when the whole file was read: a
  // failure anywhere leaves this set as it was.
  KaScaling fresh;
  fresh.bodyIdOffset_ = bodyIdOffset_;
  KtIncludeGuard guard = KtIncludeGuard::forFile();
  if (!fresh.loadGuarded(fileName, merge, guard)) return false;
  std::swap(bodyScalings_, fresh.bodyScalings_);
  clearIncludes();
  includes_.appendAll(fresh.includes_);
  bodyCount_ = fresh.bodyCount_;
  return true;
}

bool KaScaling::loadGuarded(const char* fileName, bool merge, KtIncludeGuard& guard) {
  const char* name = fileName ? fileName : "";
  KtIncludeGuard::Scope scope(guard, name);
  if (!scope.entered()) return false;
  if (!KtCheckReadable(name)) return false;
  KtIFStream in(name);
  if (!in.is_open()) {
    KtPushError("Unable to open \"%s\".", KtQuoteForMessage(name).chars());
    return false;
  }
  KtMessageMark mark;
  readGuarded(in, merge, guard);
  if (mark.newError()) {
    KtPushError("Unable to read \"%s\".", KtQuoteForMessage(name).chars());
    return false;
  }
  return true;
}

// ---- writing, saving ----

bool KaScaling::checkWritable() const {
  if (hasBodyScaling(0)) {
    KtPushError("The body scaling of body 0 cannot be written: body ids in a scaling file start at 1.");
    return false;
  }
  for (int i = 1; i < tableSize(); ++i) {
    const KaBodyScaling* s = bodyScalings_[i];
    if (!s) continue;
    bool finite = finitePoint(s->scaling) && finitePoint(s->originToOrigin);
    for (float v : s->rotation.m) finite = finite && std::isfinite(v);
    if (!finite) {
      KtPushError("The body scaling of body %d holds a value that is not a finite number.", i);
      return false;
    }
  }
  for (KtListReadCursor<KaScalingInclude> c(&includes_); !c.atEnd(); c.next()) {
    if (!KtCheckIncludeWritable(c.item().fileName)) return false;
  }
  return true;
}

bool KaScaling::write(std::ostream& out) const {
  if (!checkWritable()) {
    out.setstate(std::ios::failbit);
    return false;
  }
  KtWriteDataFileHeader(out, kFileHeader, kFileVersion);
  out.flush();
  {
    KtFormatGuard keep(out);
    out.setf(std::ios::right, std::ios::adjustfield);
    // The table index is written as the body id, so that a record reads back into its own entry.
    for (int i = 1; i < tableSize(); ++i) {
      const KaBodyScaling* s = bodyScalings_[i];
      if (!s) continue;
      writeInt(out, 0);
      writeInt(out, 0);
      writeInt(out, i);
      out << "\n";
      writeInt(out, s->weightedBodyId);
      out << "\n";
      for (int r = 0; r < 3; ++r) writePoint(out, KtPoint(s->rotation(r, 0), s->rotation(r, 1), s->rotation(r, 2)));
      writePoint(out, s->scaling);
      writeInt(out, s->childIds.count());
      for (int child : s->childIds) writeInt(out, child);
      out << "\n";
    }
    for (int i = 1; i < tableSize(); ++i) {
      const KaBodyScaling* s = bodyScalings_[i];
      if (!s) continue;
      writeInt(out, 0);
      writeInt(out, i);
      out << "\n";
      writePoint(out, s->originToOrigin);
    }
  }
  for (KtListReadCursor<KaScalingInclude> c(&includes_); !c.atEnd(); c.next()) {
    out << "INCLUDE {\n";
    out << "  FILE_NAME: " << KtIncludeWrittenName(c.item().fileName) << "\n";
    out << "  BODY_ID_OFFSET: " << c.item().bodyIdOffset << "\n";
    out << "}\n";
  }
  return out.good();
}

bool KaScaling::save(const char* fileName) const {
  const char* name = fileName ? fileName : "";
  if (!KtCheckWritable(name)) return false;
  // Checked before the file is opened, so that an existing file is left alone.
  if (!checkWritable()) {
    KtPushError("Unable to save \"%s\".", KtEscapeForMessage(name).chars());
    return false;
  }
  KtOFStream out(name);
  if (!out.is_open()) {
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(name).chars());
    return false;
  }
  // Data found unwritable after the header keeps the old file.
  if (!write(out)) out.setstate(std::ios::failbit);
  if (!out.closeChecked()) {
    KtPushError("Unable to save \"%s\".", KtEscapeForMessage(name).chars());
    return false;
  }
  return true;
}
