/*
 * Holds a motion as an array of owned heap frames, which lowerBound's binary search treats as
 * ordered by ascending id. Lookups, stepping, counting and range edits all go through that index.
 * numSysVars_ records the per-frame value count and is taken from the first frame added to an
 * empty motion. Deletion nulls slots and then compacts them. Copying duplicates every frame, while
 * takeFrom and mergeFrames move the frame pointers. Timecode percentages are recomputed from runs
 * of equal timecodes.
 */
#include "motion/KaMotion.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "base/KtMessageStack.h"

namespace {

const char* const kMasterSegment = "master";

}  // namespace

// ---- construction and copying ----

KaMotion::KaMotion(int numSysVars, int numFrames) : numSysVars_(numSysVars < 0 ? 0 : numSysVars) {
  // Ids run 1 through numFrames. A numFrames below 1 gives no frames.
  for (int i = 1; i <= numFrames; ++i) frames_.append(new KaFrame(i, numSysVars_));
}

KaMotion::KaMotion(const KaAnalyzedFrame& frame) {
  KaFrame* f = new KaFrame;
  f->setValues(frame.records);
  frames_.append(f);
  numSysVars_ = frame.records.count();
}

KaMotion::KaMotion(const KaMotion& other) : format_(other.format_) { *this = other; }

KaMotion& KaMotion::operator=(const KaMotion& other) {
  if (this == &other) return *this;
  // Safe only because of the self check above: clear deletes this motion's frames before the
  // other's are copied.
  clear();
  numSysVars_ = other.numSysVars_;
  format_ = other.format_;
  for (KaFrame* f : other.frames_) frames_.append(new KaFrame(*f));
  return *this;
}

KaMotion::~KaMotion() {
  clear();
  stamp_ = 0;
}

void KaMotion::deleteFrameObjects() {
  for (KaFrame* f : frames_) delete f;
  frames_.clear();
}

void KaMotion::clear() {
  deleteFrameObjects();
  numSysVars_ = 0;
}

void KaMotion::takeFrom(KaMotion& other) {
  deleteFrameObjects();
  frames_ = std::move(other.frames_);
  numSysVars_ = other.numSysVars_;
  format_ = other.format_;
  // Only the count of other is reset here.
  other.numSysVars_ = 0;
}

KaFrame* KaMotion::insertAt(int index, KaFrame* frame) {
  frames_.append(frame);
  // The append grows the array by one, then the tail shifts right. With [A,B,C] and index 1 this
  // gives [A,B,C,F], then [A,B,B,C], then [A,F,B,C].
  for (int i = frames_.count() - 1; i > index; --i) frames_[i] = frames_[i - 1];
  frames_[index] = frame;
  return frame;
}

// Removes the null slots, keeping the order.
void KaMotion::compact() {
  int kept = 0;
  for (int i = 0; i < frames_.count(); ++i)
    if (frames_[i]) frames_[kept++] = frames_[i];
  frames_.resize(kept);
}

// ---- queries ----

int KaMotion::lowerBound(int id) const {
  // Returns the first index whose id is >= id, or the count. With ids [2,5,9], id 6 gives 2 and id
  // 10 gives 3.
  int lo = 0, hi = frames_.count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (id <= frames_[mid]->id())
      hi = mid;
    else
      lo = mid + 1;
  }
  return hi;
}

KaFrame* KaMotion::findFrame(int id) const {
  int i = lowerBound(id);
  return i < frames_.count() && frames_[i]->id() == id ? frames_[i] : nullptr;
}

int KaMotion::stepFrameId(int id, int n) const {
  if (n == 0) return id;
  int i = lowerBound(id);
  // No frame at or after id gives -1, whatever n is.
  if (i == frames_.count()) return -1;
  // A missing id already lands on the next larger frame, which counts as one step. With [2,5,9]:
  // id 3, n 1 gives 5; id 5, n 1 gives 9; id 5, n -1 gives 2.
  int64_t j = int64_t(i) + n - (frames_[i]->id() == id ? 0 : 1);
  return j < 0 || j >= frames_.count() ? -1 : frames_[int(j)]->id();
}

int KaMotion::stepFrameIdBack(int id, int n) const {
  if (n == 0) return id;
  // With n = 1 this is the frame just below id: [2,5,9] with id 5 gives 2.
  int64_t j = int64_t(lowerBound(id)) - n;
  return j < 0 || j >= frames_.count() ? -1 : frames_[int(j)]->id();
}

int KaMotion::nearestFrameId(int id, int direction) const {
  // Direction 0 breaks ties toward the later frame and 1 toward the earlier; any other value
  // aborts.
  if (direction != 0 && direction != 1) {
    std::cerr << "Invalid search direction.\n" << std::flush;
    abort();
  }
  if (findFrame(id)) return id;
  int prev = stepFrameIdBack(id, 1);
  int next = stepFrameId(id, 1);
  if (next == -1) return prev;
  if (prev == -1) return next;
  int64_t toPrev = int64_t(id) - prev, toNext = int64_t(next) - id;
  if (toPrev != toNext) return toPrev < toNext ? prev : next;
  // With [2,6] and id 4 both distances are 2, so direction 0 returns 6.
  return direction == 0 ? next : prev;
}

int KaMotion::countFrames(int from, int to) const {
  if (to < from) return 0;
  // The INT32_MAX case avoids overflowing to + 1.
  int end = to == INT32_MAX ? frames_.count() : lowerBound(to + 1);
  return end - lowerBound(from);
}

int KaMotion::lastIdOfRun(int id) const {
  int i = lowerBound(id);
  if (i == frames_.count()) return -1;
  while (i + 1 < frames_.count() && int64_t(frames_[i + 1]->id()) - frames_[i]->id() < 2) ++i;
  return frames_[i]->id();
}

int KaMotion::nextMissingFrameId(int id) const {
  int next = stepFrameId(id, 1);
  // With [3,4,5,8]: id 2 gives 6 (3 starts a run ending at 5), id 5 gives 6, and id 6 gives 7.
  if (next == -1 || int64_t(next) > int64_t(id) + 1) return id + 1;
  return lastIdOfRun(next) + 1;
}

void KaMotion::missingFrameIds(KtArray<int>& out, int from, int to) const {
  // Both ends must exist. Ids in the gaps are appended to out without clearing it: [2,5,6] from 2
  // to 6 adds 3 and 4.
  if (from >= to || !findFrame(from) || !findFrame(to)) return;
  int last = lowerBound(to);
  for (int i = lowerBound(from); i < last; ++i)
    for (int id = frames_[i]->id() + 1; id < frames_[i + 1]->id(); ++id) out.append(id);
}

bool KaMotion::operator==(const KaMotion& other) const {
  // format_ is not compared.
  if (frames_.count() != other.frames_.count() || numSysVars_ != other.numSysVars_) return false;
  for (int i = 0; i < frames_.count(); ++i)
    if (*frames_[i] != *other.frames_[i]) return false;
  return true;
}

bool KaMotion::hasTimecode(const KtStr& name) const {
  // The master name counts only when some frame actually has its master timecode set.
  if (name == kMasterSegment) {
    for (KaFrame* f : frames_)
      if (f->masterTimecode().isSet()) return true;
    return false;
  }
  std::set<KtStr> names;
  timecodeNames(names);
  return names.count(name) > 0;
}

void KaMotion::timecodeNames(std::set<KtStr>& names) const {
  // An empty motion adds nothing, not even the master name.
  if (frames_.isEmpty()) return;
  // Every frame names "master"; further names live in tags.
  names.insert(kMasterSegment);
  for (KaFrame* f : frames_)
    if (f->userTags()) f->timecodeNames(names);
}

// ---- adding and changing frames ----

KaFrame* KaMotion::appendFrame(const KaFrame& frame) {
  // The frame goes at the end whatever its id.
  if (frames_.isEmpty()) numSysVars_ = frame.numValues();
  KaFrame* copy = new KaFrame(frame);
  frames_.append(copy);
  return copy;
}

KaFrame* KaMotion::insertFrame(const KaFrame& frame) {
  int next = stepFrameId(frame.id(), 1);
  // The copy goes before the first frame with a larger id. A frame whose id is already present
  // lands after it, and both stay.
  if (frames_.isEmpty() || next == -1) return appendFrame(frame);
  return insertAt(lowerBound(next), new KaFrame(frame));
}

KaFrame* KaMotion::replaceFrame(const KaFrame& frame) {
  KaFrame* f = findFrame(frame.id());
  // Returns null when no frame has the id; copyFramesTo relies on that to fall back to insertion.
  if (f) *f = frame;
  return f;
}

bool KaMotion::checkFrames() const {
  bool ok = true;
  // isValid runs first, so every frame is still checked after a failure.
  for (const KaFrame* f : frames_) ok = f->isValid() && ok;
  return ok;
}

void KaMotion::setNumSysVars(int n) {
  if (n < 0) n = 0;
  for (KaFrame* f : frames_) f->resizeValues(n);
  numSysVars_ = n;
}

bool KaMotion::selectSysVars(const KtArray<int>& ids) {
  // Ids are 1-based. All are checked before any frame is touched, and numSysVars_ changes only if
  // every frame's selection succeeds.
  for (int id : ids)
    if (id < 1 || id > numSysVars_) {
      KtPushError("Invalid system variable id %d.", id);
      return false;
    }
  for (KaFrame* f : frames_)
    if (!f->selectValues(ids)) return false;
  numSysVars_ = ids.count();
  return true;
}

bool KaMotion::setAnalyzedFrame(const KaAnalyzedFrame& frame) {
  int n = frame.records.count();
  // The first analyzed frame fixes the value count for the motion.
  if (frames_.isEmpty()) {
    KaFrame* f = new KaFrame;
    f->setId(frame.id);
    f->setValues(frame.records);
    frames_.append(f);
    numSysVars_ = n;
    return true;
  }
  if (n != numSysVars_) {
    KtPushError(
        "The shipped analyzed frame's number of system variables (%d) does not match the current motion's number "
        "of system variables (%d).",
        n, numSysVars_);
    return false;
  }
  if (KaFrame* f = findFrame(frame.id)) {
    f->setValues(frame.records);
    return true;
  }
  KaFrame* f = new KaFrame;
  f->setId(frame.id);
  f->setValues(frame.records);
  // A new id goes to its sorted position.
  insertAt(lowerBound(frame.id), f);
  return true;
}

void KaMotion::removeUserTag(const KtStr& name) {
  for (KaFrame* f : frames_) f->removeUserTag(name);
}

void KaMotion::computeTimecodePercentages(const KtStr& name) {
  // The master timecode is read and set in place, the others through their tags.
  bool master = name == kMasterSegment;
  auto timecodeOf = [&](const KaFrame* f, uint32_t& packed) {
    if (!master) {
      float p;
      return f->timecode(name, packed, p);
    }
    if (!f->masterTimecode().isSet()) return false;
    packed = *f->masterTimecode().constValue();
    return true;
  };
  // First pass: the average run length, leaving out the first run (it may have
  // started before the motion) and an open last run.
  int runStart = -1;
  uint32_t runValue = 0;
  bool firstChange = true;
  int64_t sum = 0;
  int changes = 0;
  for (int i = 0; i < frames_.count(); ++i) {
    uint32_t packed;
    if (timecodeOf(frames_[i], packed)) {
      if (runStart == -1) {
        runStart = i;
        runValue = packed;
      } else if (packed != runValue) {
        if (firstChange) {
          firstChange = false;
        } else {
          sum += i - runStart;
          ++changes;
        }
        runStart = i;
        runValue = packed;
      }
    } else if (runStart != -1) {
      sum += i - runStart;
      ++changes;
      runStart = -1;
    }
  }
  // No counted run means no percentage changes.
  if (changes == 0) return;

  float average = float(sum) / float(changes);
  float step = 1.0f / average;
  // Average 2.5 gives a step of 0.4 and a start of 0.2.
  float value = step * 0.5f;
  bool first = true;
  uint32_t previous = 0;
  for (KaFrame* f : frames_) {
    uint32_t packed;
    if (!timecodeOf(f, packed)) continue;
    // Frames without this timecode are skipped and do not reset previous.
    if (!first && packed != previous) value -= 1.0f;
    if (value <= 0.0f) {
      // Half the under- or overshoot is moved into the step. A value of 1.1 with step 0.4 becomes
      // 0.99 with step 0.35.
      step += -0.5f * value;
      value = 0.01f;
    } else if (value >= 1.0f) {
      step += (value - 1.0f) * -0.5f;
      value = 0.99f;
    }
    if (master)
      f->setPercentage(value);
    else
      f->setTimecode(name, packed, value);
    first = false;
    previous = packed;
    value += step;
  }
}

void KaMotion::computeAllTimecodePercentages() {
  std::set<KtStr> names;
  timecodeNames(names);
  for (const KtStr& name : names) computeTimecodePercentages(name);
}

// ---- editing by id ranges ----

void KaMotion::shiftFrameIds(int from, int to, int delta) {
  // Both ends must exist. Only ids change; the array order stays as it is.
  if (delta == 0 || !findFrame(from) || !findFrame(to)) return;
  int first = lowerBound(from), last = lowerBound(to);
  for (int i = first; i <= last; ++i) frames_[i]->setId(frames_[i]->id() + delta);
}

void KaMotion::renumberFrames(int from, int to, const KtArray<int>& ids, bool exact) {
  if (exact) {
    if (!findFrame(from) || !findFrame(to)) return;
    int first = lowerBound(from), last = lowerBound(to);
    // The k-th frame of the range takes ids[k], stopping when ids run out.
    for (int i = first, k = 0; i <= last && k < ids.count(); ++i, ++k) frames_[i]->setId(ids[k]);
    return;
  }
  int first = lowerBound(from);
  int last = lowerBound(to) - (findFrame(to) ? 0 : 1);
  for (int i = first; i <= last && i < frames_.count(); ++i) {
    // The frame with id from + k takes ids[k]: with from 10, frame 12 takes ids[2].
    int64_t k = int64_t(frames_[i]->id()) - from;
    if (k >= 0 && k < ids.count()) frames_[i]->setId(ids[int(k)]);
  }
}

void KaMotion::reverseFrames(int from, int to) {
  int first = lowerBound(from);
  int last = lowerBound(to) - (findFrame(to) ? 0 : 1);
  if (first >= frames_.count() || last < first) return;
  for (int i = first, j = last; i < j; ++i, --j) std::swap(frames_[i], frames_[j]);
  // Ids are mirrored as from + to - id: frames 1, 2, 5 over 1..5 become 1, 4, 5 after the swap.
  for (int i = first; i <= last; ++i) frames_[i]->setId(from + to - frames_[i]->id());
}

void KaMotion::extractFrames(KaMotion& destination, int from, int to) const {
  if (&destination == this || from > to) return;
  int first = lowerBound(from);
  int last = lowerBound(to) - (findFrame(to) ? 0 : 1);
  if (first >= frames_.count() || last < first) return;
  // The destination keeps its frames and takes this motion's value count.
  destination.numSysVars_ = numSysVars_;
  for (int i = first; i <= last; ++i) destination.frames_.append(new KaFrame(*frames_[i]));
}

void KaMotion::copyFramesTo(int from, int to, KaMotion& destination) const {
  if (&destination == this || !findFrame(from) || !findFrame(to)) return;
  int first = lowerBound(from), last = lowerBound(to);
  for (int i = first; i <= last; ++i) {
    // An existing id in the destination is overwritten; otherwise a copy is inserted.
    if (!destination.replaceFrame(*frames_[i])) destination.insertFrame(*frames_[i]);
  }
}

void KaMotion::appendMotion(const KaMotion& source, int startId) {
  int n = source.frames_.count();
  if (n == 0) return;
  if (frames_.isEmpty()) numSysVars_ = source.numSysVars_;
  int firstId = source.frames_[0]->id();
  for (int i = 0; i < n; ++i) {
    KaFrame* copy = new KaFrame(*source.frames_[i]);
    // Spacing is kept: source ids 5, 7 with startId 11 become 11, 13.
    copy->setId(startId + (copy->id() - firstId));
    frames_.append(copy);
  }
}

int KaMotion::appendMotion(const KaMotion& source) {
  int start = frames_.isEmpty() ? 1 : frames_.last()->id() + 1;
  appendMotion(source, start);
  return start;
}

void KaMotion::mergeFrames(KaMotion& source) {
  if (&source == this) return;
  KtDArray<KaFrame*> merged;
  int i = 0, j = 0;
  while (i < frames_.count() || j < source.frames_.count()) {
    // On equal ids the source frame goes first. The pointers move here, so source ends empty.
    bool takeSource = j < source.frames_.count() &&
                      (i == frames_.count() || source.frames_[j]->id() <= frames_[i]->id());
    merged.append(takeSource ? source.frames_[j++] : frames_[i++]);
  }
  frames_ = std::move(merged);
  source.frames_.clear();
  if (!frames_.isEmpty()) numSysVars_ = frames_[0]->numValues();
}

int KaMotion::deleteFrames(const KtArray<int>& ids, bool renumber) {
  if (ids.isEmpty()) return 0;
  // Frames before the nearest frame to ids[0] are never visited or renumbered.
  int start = nearestFrameId(ids[0], 0);
  if (start == -1) return 0;
  int i = lowerBound(start);
  int j = 0, passed = 0;
  while (i < frames_.count() && j < ids.count()) {
    KaFrame* f = frames_[i];
    // The walk expects ascending ids. A frame below the next id survives and moves down by the
    // count of ids consumed so far.
    if (ids[j] > f->id()) {
      if (renumber) f->setId(f->id() - passed);
      ++i;
    } else {
      int id = ids[j++];
      // passed counts each id consumed, present or not. Frames 1..5 with ids [2,4] end as 1, 2, 3;
      // frames 1, 2, 5 with ids [3] end as 1, 2, 4 and return 1.
      ++passed;
      if (id == f->id()) {
        delete f;
        frames_[i++] = nullptr;
      }
    }
  }
  if (renumber)
    for (; i < frames_.count(); ++i) frames_[i]->setId(frames_[i]->id() - passed);
  // Removes the nulled slots left by the walk.
  compact();
  return passed;
}

namespace {

// Ids past the last frame are never used by the deletion walk, so the lists
// stop there.
int64_t clampHigh(int64_t hi, const KaMotion& m) {
  // An empty motion clamps to 0, so the lists are empty.
  int64_t last = m.frameCount() > 0 ? m.frame(m.frameCount() - 1)->id() : 0;
  return hi < last ? hi : last;
}

}  // namespace

int KaMotion::deleteFrame(int id, bool renumber) {
  KtArray<int> ids;
  ids.append(id);
  return deleteFrames(ids, renumber);
}

int KaMotion::deleteOddFrames(int from, int to, bool renumber) {
  KtArray<int> ids;
  int64_t lo = from, hi = clampHigh(to, *this);
  // Raises an even start to odd; the int64_t loop cannot overflow past INT32_MAX.
  if ((lo & 1) == 0) ++lo;
  for (int64_t id = lo; id <= hi; id += 2) ids.append(int(id));
  return deleteFrames(ids, renumber);
}

int KaMotion::deleteEvenFrames(int from, int to, bool renumber) {
  KtArray<int> ids;
  int64_t lo = from, hi = clampHigh(to, *this);
  if (lo & 1) ++lo;
  for (int64_t id = lo; id <= hi; id += 2) ids.append(int(id));
  return deleteFrames(ids, renumber);
}

int KaMotion::deleteEveryNthFrame(int a, int b, int step, bool renumber) {
  if (step < 1) return 0;
  KtArray<int> ids;
  // The order of a and b does not matter: ids lo, lo + step, and so on up to hi.
  int64_t lo = a < b ? a : b, hi = clampHigh(a < b ? b : a, *this);
  for (int64_t id = lo; id <= hi; id += step) ids.append(int(id));
  return deleteFrames(ids, renumber);
}

int KaMotion::deleteFramesOutside(int a, int b, bool renumber) {
  if (frames_.isEmpty()) return 0;
  int lo = a < b ? a : b, hi = a < b ? b : a;
  int last = frames_.last()->id();
  // A range ending past the last frame deletes nothing.
  if (hi > last) return 0;
  KtArray<int> ids;
  // Ids start at 1.
  for (int id = 1; id < lo; ++id) ids.append(id);
  for (int64_t id = int64_t(hi) + 1; id <= last; ++id) ids.append(int(id));
  return deleteFrames(ids, renumber);
}

KaFrame* KaMotion::moveFrame(int oldId, int newId) {
  KaFrame* f = findFrame(oldId);
  // Fails when oldId has no frame or newId belongs to another frame.
  if (!f || (newId != oldId && findFrame(newId))) return nullptr;
  // The copy is needed because deleteFrame frees f. The frame is then reinserted at its sorted
  // position.
  KaFrame copy(*f);
  deleteFrame(oldId, false);
  copy.setId(newId);
  return insertFrame(copy);
}
