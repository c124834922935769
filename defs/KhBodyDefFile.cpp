// The "Kem Model File": header, camera and body counts, per body its name line,
// four base-matrix lines and the type-one lines its problem-definition type asks
// for, the real markers (each followed by one constant line per camera), the
// fixed, double and artificial markers, then INCLUDE blocks. Numbers are read by
// stream extraction, and the rest of each line is skipped, however long.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "base/KtDataFileHeader.h"
#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtIncludeGuard.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "defs/KhBodyDef.h"
#include "defs/KhPDDBodyMap.h"
#include "defs/KhPDDFixMarker.h"
#include "defs/KhProbDef.h"

namespace {

// Written once per camera after each real marker. The reader skips these lines without parsing
// them, so their content never reaches a body definition.
const char* const kCameraLine = "       1         30      15.0";

// A cancelled read pushes only a warning, so the read and load paths tell a cancel from a failure
// by whether this is false after a false result.
bool hasError() { return KtGlobalMessages().hasError(); }

// Discards everything up to and including the next newline, however long the line is. At the end
// of the stream it only sets eof.
void skipBodyLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// Lets callers treat a null KtStr and an empty one alike.
KtStr orEmptyStr(const KtStr& s) { return s.isNull() ? KtStr("") : s; }

// The function-local static is built on first use, so a null pointer always stands for the same
// empty problem definition.
const KhProbDef& probDefOrEmpty(const KhProbDef* p) {
  static const KhProbDef empty;
  return p ? *p : empty;
}

// The problem-definition body a body-definition name stands for: the exact match
// (the last of namesakes), else the first one equal ignoring case. The reader and
// the writer both use it, so the type-one lines written are the ones read back.
class ProbDefBodies {
public:
  // Null entries and nameless bodies are skipped. exact_ overwrites, so the last exact namesake
  // wins; folded_ uses emplace, which keeps the first. With "Arm" then "ARM", each is found
  // exactly, and "arm" finds "Arm".
  explicit ProbDefBodies(const KhProbDef& p) {
    for (const KhPDDBodyMap* b : p.bodies()) {
      if (!b || b->name.isNull()) continue;
      exact_[b->name] = b;
      folded_.emplace(folded(b->name), b);
    }
  }
  // Tries the exact name first, then its lower-case form; a null name finds nothing. Example: with
  // only "Arm" held, "ARM" misses exact_, folds to "arm" and returns "Arm".
  const KhPDDBodyMap* find(const KtStr& name) const {
    if (name.isNull()) return nullptr;
    auto e = exact_.find(name);
    if (e != exact_.end()) return e->second;
    auto f = folded_.find(folded(name));
    return f == folded_.end() ? nullptr : f->second;
  }

private:
  static KtStr folded(const KtStr& name) {
    KtStr s(name);
    s.toLower();
    return s;
  }
  std::map<KtStr, const KhPDDBodyMap*, KtStrLess> exact_;
  std::map<KtStr, const KhPDDBodyMap*, KtStrLess> folded_;
};

// Stops at the first value KtReadFloat refuses. Entries already stored in out stay, but every
// caller drops the whole item on failure.
bool readFloats(std::istream& in, float* out, int n) {
  for (int i = 0; i < n; ++i)
    if (!KtReadFloat(in, out[i])) return false;
  return true;
}

// A count from 0 to the largest id; a number out of that range is refused with
// its own message, an unreadable one silently (the caller says what it was).
bool readCount(std::istream& in, long long& out, const char* what) {
  // Read as long long so that a value beyond int range reaches the range check instead of
  // overflowing.
  if (!(in >> out)) return false;
  // Example: a count of -1 pushes this message; the caller then pushes its own "Unable to read"
  // line on top of it.
  if (out < 0 || out > kKhProbDefMaxId) {
    KtPushError("The number of %s (%lld) is out of range: it goes from 0 to %d.", what, out, kKhProbDefMaxId);
    return false;
  }
  return true;
}

// A marker id that the id maps can hold.
bool readId(std::istream& in, int& out, const char* kind) {
  long long v = 0;
  if (!(in >> v)) return false;
  // Only the top is bounded by the largest id. Negative values down to INT_MIN are kept as they
  // are, and checkWritable does not refuse them either.
  if (v > kKhProbDefMaxId || v < INT_MIN) {
    KtPushError("%s marker id %lld is out of range: ids go up to %d.", kind, v, kKhProbDefMaxId);
    return false;
  }
  // The check above keeps v within int, so the conversion keeps its value.
  out = int(v);
  return true;
}

// The cancel check after storing item `stored` (1-based) of a section: items 4,
// 7, 10, ... True when cancelled; the warning "Read aborted." is then on top.
bool canceledAfter(long long stored) {
  // Example: stored 4 gives (4 - 4) % 3 == 0, so the cancel check runs; 5 and 6 skip it; 7 runs it
  // again. Because of the short circuit, KtCheckCanceled is called only on those items.
  if (stored < 4 || (stored - 4) % 3 != 0 || !KtCheckCanceled()) return false;
  KtPushWarning("Read aborted.");
  return true;
}

// kCanceled is kept apart from kFailed so that read keeps what it has stored on a cancel but
// clears it on a failure.
enum class Step { kOk, kFailed, kCanceled };

// The message texts of one marker section: kind goes into the id-range error, what into the
// count-range error, and the rest are pushed on top when the matching read fails.
struct MarkerSection {
  const char* kind;
  const char* what;
  const char* noCount;
  const char* noNumber;
  const char* noPosition;
};

const MarkerSection kRealSection = {"Real", "real points", "Unable to read number of real points.",
                                    "Unable to read real marker number.", "Unable to read real position."};
const MarkerSection kFixedSection = {"Fixed", "fixed markers", "Unable to read number of fixed markers.",
                                     "Unable to read fixed marker number.", "Unable to read fixed marker position."};
const MarkerSection kDoubleSection = {"Double", "double markers", "Unable to read number of double markers.",
                                      "Unable to read double marker number.", "Unable to read double marker position."};
const MarkerSection kArtificialSection = {
    "Artificial", "artificial markers", "Unable to read number of artificial markers.",
    "Unable to read artificial marker number.", "Unable to read artificial marker position."};

// One marker section: the count line (pairs for artificial markers, entriesPerItem
// 2), then the marker lines, each real one followed by cameraLines lines.
Step readMarkers(std::istream& in, KtDArray<KhBDMarker*>& out, const MarkerSection& s, int entriesPerItem,
                 long long cameraLines) {
  long long count = 0;
  if (!readCount(in, count, s.what)) {
    KtPushError("%s", s.noCount);
    return Step::kFailed;
  }
  skipBodyLine(in);
  // Artificial sections give a pair count, so 3 pairs mean 6 marker lines. Both factors are small
  // and the product is a long long.
  const long long entries = count * entriesPerItem;
  // i counts from 1 so that canceledAfter sees the number of the item just stored.
  for (long long i = 1; i <= entries; ++i) {
    KhBDMarker m;
    if (!readId(in, m.id, s.kind)) {
      KtPushError("%s", s.noNumber);
      return Step::kFailed;
    }
    float p[3];
    if (!readFloats(in, p, 3)) {
      KtPushError("%s", s.noPosition);
      return Step::kFailed;
    }
    m.x = p[0];
    m.y = p[1];
    m.z = p[2];
    skipBodyLine(in);
    // Stops once the stream is no longer good, so a large camera count at the end of the file ends
    // the loop instead of running through the whole count.
    for (long long k = 0; k < cameraLines && in.good(); ++k) skipBodyLine(in);
    // The array owns the copy. It is stored before the cancel check, so a cancelled read keeps it.
    out.append(new KhBDMarker(m));
    if (canceledAfter(i)) return Step::kCanceled;
  }
  return Step::kOk;
}

bool isFinite(float v) { return std::isfinite(v); }

// A length that the writer's six decimals turn into a zero, which the reader refuses.
bool writtenAsZero(float v) {
  // Example: 0.0000004 prints as "0.000000" and parses to 0, so it is refused. 0.0000006 prints as
  // "0.000001" and passes. A negative tiny value gives -0.0, which also equals 0.
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", double(v));
  return std::strtod(text, nullptr) == 0.0;
}

// Keeps the stream's notation and precision while the writer changes them.
class FormatSaver {
public:
  // Captures the flags and precision on entry. The destructor restores them on every return path
  // of write.
  explicit FormatSaver(std::ostream& out) : out_(out), flags_(out.flags()), precision_(out.precision()) {}
  ~FormatSaver() {
    out_.flags(flags_);
    out_.precision(precision_);
  }
  FormatSaver(const FormatSaver&) = delete;
  FormatSaver& operator=(const FormatSaver&) = delete;

private:
  std::ostream& out_;
  std::ios::fmtflags flags_;
  std::streamsize precision_;
};

}  // namespace

// Built on the first call; every call returns the same object.
const KtStr& KhBodyDefFileId() {
  static const KtStr id("Kem Model File");
  return id;
}

// ---- header ----

bool KhBodyDef::checkHeader(std::istream& in) {
  // The first 79 characters of the kind line; the line end stays in the stream.
  char line[80];
  // get extracts at most 79 characters and stops before the newline. With nothing extracted, as
  // for an empty first line or an empty stream, it sets failbit, and this branch is taken.
  if (!in.get(line, sizeof line, '\n')) {
    KtPushError("Unable to read Header Identification.");
    return false;
  }
  // Drops whatever is left of the line, including characters beyond the 79 read.
  skipBodyLine(in);
  const KtStr& id = KhBodyDefFileId();
  // A prefix comparison: the line only has to start with the id, so trailing text after it is
  // accepted.
  if (KtStr(line).compareN(id.chars(), id.length()) != 0) {
    KtPushError("Invalid datafile header id.");
    return false;
  }
  char v = 0;
  double version = 0;
  // After leading white space, one character of any kind is consumed and ignored, then the version
  // is read as a double.
  if (!(in >> std::ws) || !in.get(v) || !(in >> version)) {
    KtPushError("Unable to read version number.");
    return false;
  }
  skipBodyLine(in);
  // Only the whole-number part is compared: 1.5 floors to 1 and passes, 2.0 fails.
  if (std::floor(version) != std::floor(double(kKhBodyDefFileVersion))) {
    KtPushError("Unsupported datafile version %.2f. Application uses version %.2f.", version,
                double(kKhBodyDefFileVersion));
    return false;
  }
  return true;
}

// ---- reading ----

bool KhBodyDef::readBodies(std::istream& in, const KhProbDef& p, const KtStr& suffix) {
  long long cameras = 0, count = 0;
  if (!readCount(in, cameras, "cameras")) {
    KtPushError("Unable to read number of bodies.");
    return false;
  }
  // readCount has bounded the value to the id range, so the cast keeps it. read later uses this
  // count as the number of camera lines after each real marker.
  cameraCount_ = int(cameras);
  skipBodyLine(in);
  if (!readCount(in, count, "bodies")) {
    KtPushError("Unable to read number of bodies.");
    return false;
  }
  skipBodyLine(in);

  const ProbDefBodies lookup(p);
  for (long long i = 1; i <= count; ++i) {
    KtStr name;
    // A null result means no line could be read. The writer puts one space before each name;
    // trimming removes it, which is why checkWritable refuses names with white space at either
    // end.
    name.readLine(in);
    if (name.isNull()) {
      KtPushError("Unable to read body name of body #%lld.", i);
      return false;
    }
    name.trimLeft().trimRight();

    // Held by unique_ptr so that every early return deletes the half-read body.
    std::unique_ptr<KhBDBody> body(new KhBDBody);
    KtCoordSystem& m = body->baseMatrix;
    // The first three lines each fill one column's rows 0 to 2, and the fourth fills row 3.
    // Example: the second line "a b c" sets m(0,1)=a, m(1,1)=b, m(2,1)=c. The writer emits the
    // same layout.
    for (int r = 0; r < 4; ++r) {
      float row[3];
      if (!readFloats(in, row, 3)) {
        KtPushError("Unable to read transformation row %d for '%s'.", r + 1, KtQuoteForMessage(name).chars());
        return false;
      }
      skipBodyLine(in);
      for (int k = 0; k < 3; ++k) {
        if (r < 3)
          m(k, r) = row[k];
        else
          m(3, k) = row[k];
      }
    }

    // The body is looked up as the name combined with the suffix but stored without it (see the
    // assignment below). A later merge can then apply suffixes itself.
    KtStr lookedUp = KhWithSuffix(name, suffix);
    const KhPDDBodyMap* pb = lookup.find(lookedUp);
    if (!pb) {
      KtPushErrorStr(KtStr("The base matrix for body '") + KtQuoteForMessage(lookedUp) +
                     "' is given, but there is no such body in the problem definition.");
      return false;
    }
    // The length line appears only for bodies whose problem-definition type uses type one. An
    // exact zero, including -0.0, is refused.
    if (pb->usesTypeOne()) {
      if (!KtReadFloat(in, body->typeOneLength)) {
        KtPushError("Unable to read vector length for '%s'.", KtQuoteForMessage(pb->name).chars());
        return false;
      }
      if (body->typeOneLength == 0) {
        KtPushErrorStr(KtStr("Body '") + KtQuoteForMessage(name) + "' has a zero type one vector length.");
        return false;
      }
      skipBodyLine(in);
    }
    // Type-two bodies also carry a direction line, stored in typeOneDirection like the type-one
    // direction.
    if (pb->usesTypeOne() || pb->usesTypeTwo()) {
      float d[3];
      if (!readFloats(in, d, 3)) {
        KtPushError("Unable to read vector direction for '%s'.", KtQuoteForMessage(pb->name).chars());
        return false;
      }
      body->typeOneDirection = KtPoint(d[0], d[1], d[2]);
      skipBodyLine(in);
    }
    body->name = name;
    bodies_.append(body.release());
    // A cancel returns false with no error pushed, which read turns into kCanceled.
    if (canceledAfter(i)) return false;
  }
  return true;
}

bool KhBodyDef::read(std::istream& in, const KhProbDef* p, const KtStr& suffix) {
  // Clearing first means the old contents are gone even when the header check fails.
  clear();
  if (!checkHeader(in)) {
    KtPushErrorStr(KtStr("Not a valid ") + KhBodyDefFileId() + ".");
    return false;
  }
  // false with an error is a failure; false without one is a cancel.
  Step step = readBodies(in, probDefOrEmpty(p), orEmptyStr(suffix)) ? Step::kOk
              : hasError()                                          ? Step::kFailed
                                                                    : Step::kCanceled;
  // Only real markers are followed by camera lines.
  if (step == Step::kOk) step = readMarkers(in, realMarkers_, kRealSection, 1, cameraCount_);
  if (step == Step::kOk) step = readMarkers(in, fixedMarkers_, kFixedSection, 1, 0);
  if (step == Step::kOk) step = readMarkers(in, doubleMarkers_, kDoubleSection, 1, 0);
  if (step == Step::kOk) step = readMarkers(in, artificialMarkers_, kArtificialSection, 2, 0);
  if (step == Step::kFailed) {
    // A failure drops everything read so far, including the bodies.
    clear();
    return false;
  }
  // A cancelled read keeps what it has and reads no INCLUDE block.
  if (step == Step::kCanceled) return false;
  return readIncludes(in);
}

// Records gather in a local list, so includes_ is untouched when any block fails.
bool KhBodyDef::readIncludes(std::istream& in) {
  KtList<KhBDInclude> records;
  for (;;) {
    KtStr tag, value;
    KtReadTaggedBlock(in, tag, value);
    // The error is checked before eof, so an error at the end of the stream still fails.
    if (hasError()) return false;
    if (in.eof()) break;
    if (tag.compareNoCase("INCLUDE") != 0) {
      KtPushErrorStr(KtStr("Unexpected key word \"") + KtQuoteForMessage(tag) + "\".");
      return false;
    }
    KhBDInclude record;
    // A non-null empty suffix means the writer emits a BODY_NAME_SUFFIX line for every record
    // read, even when the file had none.
    record.suffix = "";
    KtStr text = orEmptyStr(value);
    // The block's value is parsed as its own stream of tagged entries.
    KtISStream block(text.chars());
    for (;;) {
      KtStr key, v;
      KtReadTaggedBlock(block, key, v);
      if (hasError() || block.eof()) break;
      v = orEmptyStr(v);
      if (key.compareNoCase("FILE_NAME") == 0) {
        // Leaves the loop. If the length check pushed no error and no file name was kept, the
        // check below pushes one.
        if (!KtIncludeGuard::checkFileNameLength(v)) break;
        record.fileName = v;
        // Environment variables are expanded at read time. The name written back comes from
        // KtIncludeWrittenName.
        record.fileName.expandEnvVars();
      } else if (key.compareNoCase("BODY_NAME_SUFFIX") == 0) {
        // A repeated key overrides the earlier one; FILE_NAME does the same.
        record.suffix = v;
      } else {
        KtPushErrorStr(KtStr("Unexpected key word \"") + KtQuoteForMessage(key) + "\".");
        break;
      }
    }
    if (!hasError() && record.fileName.isNull()) KtPushError("No FILE_NAME specified.");
    if (hasError()) {
      // Pushed on top of the inner error, naming the outer tag.
      KtPushErrorStr(KtStr("Unable to read ") + KtQuoteForMessage(tag) + " section.");
      return false;
    }
    records.append(record);
  }
  includes_.clear();
  includes_.appendAll(records);
  return true;
}

// ---- load and merge ----

bool KhBodyDef::load(const char* fileName, const KhProbDef* p, const KtStr& suffix, bool withIncludes) {
  // Read into a fresh definition with these settings, taken over only when the
  // whole file was read: a failure anywhere leaves this definition as it was.
  KhBodyDef fresh;
  // The fresh definition reads with this one's settings. takeRecords below runs only after
  // loadGuarded succeeds.
  fresh.probDef_ = probDef_;
  fresh.cameraCount_ = cameraCount_;
  fresh.strict_ = strict_;
  KtIncludeGuard guard = KtIncludeGuard::forFile();
  if (!fresh.loadGuarded(fileName, p, suffix, withIncludes, guard)) return false;
  takeRecords(fresh);
  return true;
}

bool KhBodyDef::loadGuarded(const char* fileName, const KhProbDef* p, const KtStr& suffix, bool withIncludes,
                            KtIncludeGuard& guard) {
  if (!fileName) fileName = "";
  // Entering registers fileName with the guard for the duration of this call. When the scope
  // cannot be entered, the load fails before opening the file.
  KtIncludeGuard::Scope scope(guard, fileName);
  if (!scope.entered()) return false;
  if (!KtCheckReadable(fileName)) return false;
  KtIFStream in(fileName);
  if (!in.is_open()) {
    KtPushError("Unable to open model file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  bool complete = read(in, p, suffix);
  // Any error means a failure and gets the file name pushed on top. A false result without an
  // error is a cancel, which the next line returns as false.
  if (hasError()) {
    KtPushError("Unable to read '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  if (!complete) return false;  // cancelled: the warning is on top
  // Passing the same guard keeps nested loads on the one chain, so an included file that leads
  // back to this one is met again.
  return !withIncludes || mergeIncludesGuarded(p, guard);
}

bool KhBodyDef::loadFile(const char* fileName, const KhProbDef* p, bool withIncludes) {
  return load(fileName, p, "", withIncludes);
}

bool KhBodyDef::loadFile(const char* fileName, bool withIncludes) { return load(fileName, probDef_, "", withIncludes); }

bool KhBodyDef::mergeIncludes(const KhProbDef* p) {
  // A fresh guard: merging from a body definition already in memory starts a new chain.
  KtIncludeGuard guard;
  return mergeIncludesGuarded(p, guard);
}

bool KhBodyDef::mergeIncludesGuarded(const KhProbDef* p, KtIncludeGuard& guard) {
  // With no include records, nothing changes, not even the camera count.
  if (includes_.isEmpty()) return true;
  struct Loaded {
    KhBodyDef def;
    KtStr suffix;
  };
  // Nothing merges until every file has loaded, so a failure part way leaves this object
  // unchanged.
  std::vector<std::unique_ptr<Loaded>> loaded;
  for (KtListReadCursor<KhBDInclude> c(&includes_); !c.atEnd(); c.next()) {
    std::unique_ptr<Loaded> sub(new Loaded);
    sub->suffix = orEmptyStr(c.item().suffix);
    // Each file is read with its own suffix only; the nested files have been
    // merged by the load already.
    bool complete = sub->def.loadGuarded(orEmptyStr(c.item().fileName).chars(), p, sub->suffix, true, guard);
    if (hasError()) {
      KtPushError("Unable to include sub-body def data.");
      return false;
    }
    if (!complete) return false;  // cancelled: the warning is on top
    loaded.push_back(std::move(sub));
  }

  // The result is a new body definition: no camera lines follow its real markers.
  KhBodyDef result(*this);
  result.clearIncludes();
  result.cameraCount_ = 0;
  // result is both this and a, which merge allows. Each include's bodies get its suffix and its
  // markers follow the earlier ones, in include order.
  for (const std::unique_ptr<Loaded>& sub : loaded) result.merge(result, sub->def, "", sub->suffix);
  const KhProbDef* keep = probDef_;
  *this = result;
  probDef_ = keep;
  return true;
}

// Includes are merged before the count check, so the check sees the merged bodies. After a failed
// read or merge, no check runs.
void KhBodyDef::readAndCheck(std::istream& in, const KhProbDef* p, bool withIncludes) {
  KtIncludeGuard guard;
  if (!read(in, p, "")) return;
  if (withIncludes && !mergeIncludesGuarded(p, guard)) return;
  checkBodyCount(bodies_.count(), p);
}

bool KhBodyDef::readAndCheck(std::istream& in, bool withIncludes) {
  readAndCheck(in, probDef_, withIncludes);
  return hasError();
}

// Unlike a plain test, this pushes errors on failure, with "Error reading" naming the file on top.
bool KhBodyDef::isBodyDefFile(const char* fileName) {
  if (!fileName) fileName = "";
  if (!KtCheckReadable(fileName)) return false;
  KtIFStream in(fileName);
  if (!in.is_open()) {
    KtPushError("Unable to open model file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  bool ok = checkHeader(in);
  if (hasError()) {
    KtPushError("Error reading '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return ok;
}

// ---- writing ----

bool KhBodyDef::checkWritable(const KhProbDef* p) const {
  // The same lookup the writer uses, so a body accepted here is found there.
  const ProbDefBodies lookup(probDefOrEmpty(p));
  // The range the reader's count check accepts.
  if (cameraCount_ < 0 || cameraCount_ > kKhProbDefMaxId) {
    KtPushError("The number of cameras (%d) is out of range: it goes from 0 to %d.", cameraCount_, kKhProbDefMaxId);
    return false;
  }
  for (const KhBDBody* b : bodies_) {
    if (!b) {
      KtPushError("The body def holds an empty body entry.");
      return false;
    }
    KtStr name = orEmptyStr(b->name);
    KtStr trimmed(name);
    trimmed.trimLeft().trimRight();
    // A null name is refused, a newline would split the name line, and white space at an end would
    // be trimmed away on reading.
    if (b->name.isNull() || name.find('\n') || trimmed != name) {
      KtPushErrorStr(KtStr("The body name \"") + KtQuoteForMessage(name) +
                     "\" holds a line end or white space at an end, so it cannot be read back.");
      return false;
    }
    const KhPDDBodyMap* pb = lookup.find(name);
    if (!pb) {
      KtPushErrorStr(KtStr("Body '") + KtQuoteForMessage(name) + "' is not in the problem definition.");
      return false;
    }
    // The twelve entries checked are exactly the ones the writer emits.
    bool finite = true;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) finite = finite && isFinite(b->baseMatrix(r, c));
    if (pb->usesTypeOne()) finite = finite && isFinite(b->typeOneLength);
    if (pb->usesTypeOne() || pb->usesTypeTwo()) {
      const KtPoint& d = b->typeOneDirection;
      finite = finite && isFinite(d.x) && isFinite(d.y) && isFinite(d.z);
    }
    if (!finite) {
      KtPushErrorStr(KtStr("Body '") + KtQuoteForMessage(name) + "' holds a value that is not a finite number.");
      return false;
    }
    // Mirrors the reader's refusal of a zero length after six-decimal rounding.
    if (pb->usesTypeOne() && writtenAsZero(b->typeOneLength)) {
      KtPushErrorStr(KtStr("Body '") + KtQuoteForMessage(name) + "' has a zero type one vector length.");
      return false;
    }
  }
  // Each marker kind is checked alike: no null entry, no id above what readId accepts, and finite
  // coordinates.
  for (const KtDArray<KhBDMarker*>* table : {&realMarkers_, &fixedMarkers_, &doubleMarkers_, &artificialMarkers_}) {
    for (const KhBDMarker* m : *table) {
      if (!m) {
        KtPushError("The body def holds an empty marker entry.");
        return false;
      }
      if (m->id > kKhProbDefMaxId) {
        KtPushError("Marker id %d is out of range: ids go up to %d.", m->id, kKhProbDefMaxId);
        return false;
      }
      if (!isFinite(m->x) || !isFinite(m->y) || !isFinite(m->z)) {
        KtPushError("Marker %d has a position that is not a finite number.", m->id);
        return false;
      }
    }
  }
  // The writer gives count / 2 pairs. With 5 entries it would write 2, and the reader would take 4
  // lines, leaving the fifth where INCLUDE blocks are expected.
  if (artificialMarkers_.count() % 2 != 0) {
    KtPushError("The body def holds %d artificial marker entries; pairs need an even number.",
                artificialMarkers_.count());
    return false;
  }
  for (KtListReadCursor<KhBDInclude> c(&includes_); !c.atEnd(); c.next())
    if (!KtCheckIncludeWritable(c.item().fileName, c.item().suffix)) return false;
  return true;
}

void KhBodyDef::write(std::ostream& out, const KhProbDef* p) const {
  // Nothing is written at all. The fail state lets callers see the refusal on the stream.
  if (!checkWritable(p)) {
    out.setstate(std::ios::failbit);
    return;
  }
  const ProbDefBodies lookup(probDefOrEmpty(p));
  FormatSaver keep(out);
  KtWriteDataFileHeader(out, KhBodyDefFileId().chars(), kKhBodyDefFileVersion);
  out << cameraCount_ << "    ; # of cameras\n";
  out << bodies_.count() << "    ; # of bodies\n";

  // Three numbers in the stream's notation, each with the digits that read back.
  auto numberLine = [&out](const char* lead, float a, float b, float c, const char* gap) {
    KtWriteFloatExact(out << lead, a) << gap;
    KtWriteFloatExact(out, b) << gap;
    KtWriteFloatExact(out, c) << "\n";
  };
  // Body numbers are written in fixed notation with six decimals.
  out << std::fixed << std::setprecision(6);
  for (const KhBDBody* b : bodies_) {
    const KtCoordSystem& m = b->baseMatrix;
    // The leading space is trimmed off again by the reader.
    out << " " << b->name << "\n";
    for (int r = 0; r < 3; ++r) numberLine("  ", m(0, r), m(1, r), m(2, r), "    ");
    numberLine("  ", m(3, 0), m(3, 1), m(3, 2), "    ");
    // Never null here: checkWritable found every body with a lookup built from the same p.
    const KhPDDBodyMap* pb = lookup.find(b->name);
    if (pb->usesTypeOne()) KtWriteFloatExact(out << "  ", b->typeOneLength) << "\n";
    if (pb->usesTypeOne() || pb->usesTypeTwo()) {
      const KtPoint& d = b->typeOneDirection;
      numberLine("  ", d.x, d.y, d.z, "  ");
    }
  }

  // Marker coordinates in general notation, six significant digits.
  out.unsetf(std::ios::floatfield);
  out << std::setprecision(6);
  auto markerLine = [&out, &numberLine](const KhBDMarker* m) {
    out << "  " << m->id;
    numberLine("   ", m->x, m->y, m->z, "   ");
  };
  out << realMarkers_.count() << "    ; # of real points\n";
  for (const KhBDMarker* m : realMarkers_) {
    markerLine(m);
    // One camera line per camera, matching the cameraLines count readMarkers skips.
    for (int k = 0; k < cameraCount_; ++k) out << kCameraLine << "\n";
  }
  out << fixedMarkers_.count() << "    ; # of fixed points \n";
  for (const KhBDMarker* m : fixedMarkers_) markerLine(m);
  out << doubleMarkers_.count() << "    ; # of double points\n";
  for (const KhBDMarker* m : doubleMarkers_) markerLine(m);
  out << artificialMarkers_.count() / 2 << "    ; # of artificial pairs\n";
  for (const KhBDMarker* m : artificialMarkers_) markerLine(m);

  for (KtListReadCursor<KhBDInclude> c(&includes_); !c.atEnd(); c.next()) {
    const KhBDInclude& inc = c.item();
    out << "INCLUDE {\n";
    out << "  FILE_NAME: " << KtIncludeWrittenName(inc.fileName) << "\n";
    // A null suffix writes no BODY_NAME_SUFFIX line; the reader then gives the record an empty
    // suffix.
    if (!inc.suffix.isNull()) out << "  BODY_NAME_SUFFIX: " << inc.suffix << "\n";
    out << "}\n";
  }
}

void KhBodyDef::write(std::ostream& out) const { write(out, probDef_); }

bool KhBodyDef::save(const char* fileName, const KhProbDef* p) const {
  if (!fileName) fileName = "";
  if (!KtCheckWritable(fileName)) return false;
  // Checked before the file is opened, so that an existing file is left alone.
  if (!checkWritable(p)) {
    KtPushError("Unable to write file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  KtOFStream out(fileName);
  if (!out.is_open()) {
    KtPushError("Couldn't create file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  write(out, p);
  // Reports write errors that show up only when the file is closed.
  if (!out.closeChecked()) {
    KtPushError("Unable to write file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return true;
}
