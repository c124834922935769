// The glob id data file: per frame and camera a frame line ("  <frame> <camera>",
// each right-aligned in 3 columns) and a glob line, either ids of 3 characters
// each without separators ("  1 54128" holds 1, 54 and 128) or "!" followed by
// the ids separated by blanks. No header line.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/KtCompStream.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "defs/KhGlobData.h"

namespace {

// Passing the largest streamsize tells ignore to have no count limit, so a whole line is skipped
// however long it is.
const std::streamsize kWholeLine = std::numeric_limits<std::streamsize>::max();

bool globHasError() { return KtGlobalMessages().hasError(); }

// The newline itself is consumed too.
void skipLine(std::istream& in) { in.ignore(kWholeLine, '\n'); }

enum class FrameIdRead { kEnd, kRead, kBad };

// The frame id that starts a record. Only the end of the input ends the
// records; anything else that is no integer is an error, pushed here.
FrameIdRead readFrameId(std::istream& in, int& frameId) {
  // If the stream has already failed, a bad stream is an error; any other failure is taken as the
  // end of the records.
  if (in.fail()) return in.bad() ? FrameIdRead::kBad : FrameIdRead::kEnd;
  in >> std::ws;
  if (in.eof()) return FrameIdRead::kEnd;
  if (!(in >> frameId)) {
    KtPushError("Error reading frame id.");
    return FrameIdRead::kBad;
  }
  return FrameIdRead::kRead;
}

KhGlobRecord* newRecord(int frameId) {
  KhGlobRecord* r = new KhGlobRecord;
  r->frameId = frameId;
  // A frame id of -1 leaves the flag clear. Any other record stays flagged until readCameraLine
  // reaches its glob line.
  r->incomplete = frameId != -1;
  return r;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One 3-character group of the fixed form; false for an invalid group.
bool decodeGroup(const char* g, short& id) {
  // The last character must be a digit, and the leading positions are digits or spaces, with
  // spaces only in front. "0 5" matches no form and " 7 " fails at once.
  if (!isDigit(g[2])) return false;
  if (isDigit(g[0]) && isDigit(g[1])) {
    id = short(100 * (g[0] - '0') + 10 * (g[1] - '0') + (g[2] - '0'));
    return true;
  }
  if (g[0] == ' ' && isDigit(g[1])) {
    id = short(10 * (g[1] - '0') + (g[2] - '0'));
    return true;
  }
  if (g[0] == ' ' && g[1] == ' ') {
    id = short(g[2] - '0');
    return true;
  }
  return false;
}

// The list form after its "!": integers up to the line end, which stays in the stream.
void readGlobList(KhGlobRecord& r, std::istream& in) {
  r.globIds.clear();
  // Reading through the buffer does not touch the stream's state flags.
  std::streambuf* buffer = in.rdbuf();
  for (;;) {
    // Straight from the buffer: the end of the data must not fail the stream.
    int c = buffer->sgetc();
    while (c == ' ' || c == '\t' || c == '\r') c = buffer->snextc();
    if (c == '\n' || c == std::char_traits<char>::eof()) return;
    long id;
    // A non-number ends the list with the stream failed, and read then reports the failure.
    if (!(in >> id)) return;
    // The range is checked on the long before the cast, so a stored id always keeps its value.
    if (id < SHRT_MIN || id > SHRT_MAX) {
      KtPushError("Frame %d, Camera %d: Glob id %ld is out of range (%d to %d).", r.frameId, r.cameraId, id,
                  SHRT_MIN, SHRT_MAX);
      return;
    }
    r.globIds.append(short(id));
  }
}

// Frame, then camera.
bool recordBefore(const KhGlobRecord* a, const KhGlobRecord* b) {
  return a->frameId < b->frameId || (a->frameId == b->frameId && a->cameraId < b->cameraId);
}

// Only 0 to 999 fit three columns; a negative id would need its '-' sign.
bool fitsColumns(const KhGlobRecord& r) {
  for (short id : r.globIds)
    if (id < 0 || id > 999) return false;
  return true;
}

}  // namespace

void KhGlobData::readCameraLine(KhGlobRecord& r, std::istream& in) {
  int cameraId;
  if (!(in >> cameraId)) {
    KtPushError("Frame %d:  Error reading camera id.", r.frameId);
    return;
  }
  r.cameraId = cameraId;
  // Discards whatever follows the camera id on the frame line.
  skipLine(in);
  if (in.fail()) {
    KtPushError("Read Error.");
    return;
  }

  // peek consumes nothing, so the fixed form still sees the whole glob line.
  if (in.peek() == '!') {
    in.get();
    readGlobList(r, in);
    r.incomplete = 0;
    return;
  }

  std::string line;
  if (!std::getline(in, line)) {
    KtPushError("Frame %d, Camera %d:  Error reading glob ids.", r.frameId, r.cameraId);
    return;
  }
  // getline has already dropped the newline; trailing blanks are trimmed here.
  size_t length = line.size();
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\n')) --length;
  // An empty glob line has length 0 and gives a record with no ids, which matches what
  // writeCameraLine writes for one.
  if (length % 3 != 0) {
    KtPushError(
        "This line must contain sets of three characters that indicate glob ids.  For example '  1 54128' means "
        "glob 1,54, and 128.  The number of characters in this line is not divisible by three, which indicates "
        "that possibly a glob id greater than 999 has been saved in the glob id data file which is invalid.");
    KtPushError("Frame %d, Camera %d: Invalid data file formatting.", r.frameId, r.cameraId);
    return;
  }
  int count = int(length / 3);
  r.globIds.resize(count);
  for (int k = 0; k < count; ++k) {
    short id = 0;
    if (!decodeGroup(line.c_str() + 3 * k, id)) {
      KtPushError("Invalid glob id.");
      // The ids after an invalid group stay as the resize left them. The record is still marked
      // complete, and the error on the stack fails the caller.
      break;
    }
    r.globIds[k] = id;
  }
  r.incomplete = 0;
}

void KhGlobData::read(std::istream& in) {
  // Cleared first, so every early return below leaves no records; the vector of unique_ptr frees
  // what was read.
  clear();
  // Collected first and sorted once, so that records out of order cost no more
  // than sorted ones.
  std::vector<std::unique_ptr<KhGlobRecord> > records;
  bool sorted = true;
  for (;;) {
    int frameId;
    FrameIdRead got = readFrameId(in, frameId);
    if (got == FrameIdRead::kEnd) break;
    if (got == FrameIdRead::kBad) {
      KtPushError("Unable to read frame.");
      return;
    }
    records.emplace_back(newRecord(frameId));
    KhGlobRecord& r = *records.back();
    readCameraLine(r, in);
    // Cancellation is checked every 50 records.
    if (records.size() % 50 == 0 && KtCheckCanceled()) return;
    if (in.fail() || globHasError()) {
      KtPushError("Unable to read frame.");
      return;
    }
    // Each record is compared only with the previous one; a single out-of-order pair triggers one
    // sort at the end.
    if (records.size() > 1 && recordBefore(&r, records[records.size() - 2].get())) sorted = false;
  }
  auto before = [](const std::unique_ptr<KhGlobRecord>& a, const std::unique_ptr<KhGlobRecord>& b) {
    return recordBefore(a.get(), b.get());
  };
  // A stable sort keeps records with equal keys next to each other in file order, so the scan
  // below finds them.
  if (!sorted) std::stable_sort(records.begin(), records.end(), before);
  for (size_t k = 1; k < records.size(); ++k) {
    const KhGlobRecord& r = *records[k];
    // Frames (2,1),(1,3),(1,3) sort to (1,3),(1,3),(2,1), and the equal pair is reported as a
    // duplicate.
    if (!before(records[k - 1], records[k])) {
      KtPushError("Frame %d, camera %d is duplicated.", r.frameId, r.cameraId);
      return;
    }
  }
  // Ownership moves into records_ only after every check has passed.
  for (std::unique_ptr<KhGlobRecord>& r : records) records_.append(r.release());
}

bool KhGlobData::load(const char* fileName) {
  if (!KtCheckReadableResolved(fileName)) return false;
  KtCompIFStream in(fileName);
  if (!in.is_open() || in.fail()) return false;
  // Read into fresh glob data, taken over only when the whole file was read:
  // a failure leaves these records as they were.
  KhGlobData fresh;
  fresh.read(in);
  // A failed decompression can cut the data short: nothing of it is kept.
  bool closed = in.closeChecked();
  if (globHasError()) {
    KtPushError("Unable to read \"%s\".", KtQuoteForMessage(fileName).chars());
    return false;
  }
  if (!closed) return false;
  clear();
  // The pointers are moved over; clearing fresh's list keeps its destructor from deleting them.
  for (KtListReadCursor<KhGlobRecord*> c(&fresh.records_); !c.atEnd(); c.next()) records_.append(c.item());
  fresh.records_.clear();  // the records are these data's now
  return true;
}

void KhGlobData::readFrame(std::istream& in, int frameId, KtDArray<KhGlobRecord*>& perCamera) {
  bool stored = false;
  for (;;) {
    int id;
    FrameIdRead got = readFrameId(in, id);
    if (got == FrameIdRead::kEnd) return;
    if (got == FrameIdRead::kBad) {
      KtPushError("Unable to read frame.");
      return;
    }
    // Records of other frames are skipped two lines at a time. Once a record of this frame is
    // stored, the next other frame ends the read, so a frame's records are expected to be
    // contiguous.
    if (id != frameId) {
      if (stored) return;
      skipLine(in);
      skipLine(in);
      if (in.bad() || globHasError()) {
        KtPushError("Unable to read frame/camera data.");
        return;
      }
      continue;
    }
    KhGlobRecord* r = newRecord(id);
    readCameraLine(*r, in);
    if (in.fail() || globHasError()) {
      KtPushError("Unable to read frame.");
      // The record is not stored yet, so every failure deletes it here.
      delete r;
      return;
    }
    int camera = r->cameraId;
    if (camera < 1) {
      KtPushError("Invalid camera id (%d)", camera);
      delete r;
      return;
    }
    if (camera > kMaxCameraId) {
      KtPushError("Camera id %d is above the highest camera id %d.", camera, kMaxCameraId);
      delete r;
      return;
    }
    // Grown just to the camera id; existing entries are kept.
    if (camera > perCamera.count()) perCamera.resize(camera);
    // The entry may have been set earlier in this read or left by the caller.
    if (perCamera[camera - 1]) {
      KtPushError("Duplicate data for camera %d, frame %d.", camera, id);
      delete r;
      return;
    }
    perCamera[camera - 1] = r;
    stored = true;
  }
}

bool KhGlobData::loadFrame(const char* fileName, int frameId, KtDArray<KhGlobRecord*>& perCamera) {
  if (!KtCheckReadable(fileName)) return false;
  KtIFStream in(fileName);
  if (!in.is_open()) {
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  readFrame(in, frameId, perCamera);
  if (globHasError()) {
    KtPushError("Unable to read \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return true;
}

void KhGlobData::scanFileStats(std::istream& in, int& numFrames, int& maxCamera, int& firstFrame, int& lastFrame) {
  numFrames = maxCamera = firstFrame = lastFrame = 0;
  for (;;) {
    int frameId;
    if (readFrameId(in, frameId) != FrameIdRead::kRead) return;
    if (firstFrame == 0) firstFrame = frameId;
    // Counts changes between consecutive records, so frames 1, 1, 2, 1 give 3.
    if (frameId != lastFrame) ++numFrames;
    lastFrame = frameId;
    int camera;
    if (!(in >> camera)) {
      KtPushError("Frame %d:  Error reading camera id.", frameId);
      return;
    }
    if (camera > maxCamera) maxCamera = camera;
    // Two skips: the rest of the frame line, then the glob line.
    skipLine(in);
    skipLine(in);
  }
}

bool KhGlobData::scanFile(const char* fileName, int& numFrames, int& maxCamera, int& firstFrame, int& lastFrame) {
  if (!KtCheckReadable(fileName)) return false;
  KtIFStream in(fileName);
  if (!in.is_open()) {
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  scanFileStats(in, numFrames, maxCamera, firstFrame, lastFrame);
  return !globHasError();
}

void KhGlobData::frameAndCameraCounts(std::istream& in, int& numFrames, int& maxCamera) {
  int first, last;
  scanFileStats(in, numFrames, maxCamera, first, last);
}

bool KhGlobData::frameAndCameraCounts(const char* fileName, int& numFrames, int& maxCamera) {
  int frames, cameras, first, last;
  // Temporaries keep the outputs untouched when the scan fails.
  if (!scanFile(fileName, frames, cameras, first, last) || globHasError()) return false;
  numFrames = frames;
  maxCamera = cameras;
  return true;
}

void KhGlobData::writeCameraLine(const KhGlobRecord& r, std::ostream& out) {
  char field[48];
  // Frame 7, camera 12 gives "    7  12".
  snprintf(field, sizeof field, "  %3d %3d\n", r.frameId, r.cameraId);
  out << field;
  // An empty id list gives an empty glob line, which reads back as zero ids.
  if (r.globIds.isEmpty()) {
    out << "\n";
  } else if (fitsColumns(r)) {
    for (short id : r.globIds) {
      snprintf(field, sizeof field, "%3d", id);
      out << field;
    }
    out << "\n";
  } else {
    for (int k = 0; k < r.globIds.count(); ++k) {
      // Ids {5, 1200} give "!5 1200".
      snprintf(field, sizeof field, k == 0 ? "!%d" : " %d", r.globIds[k]);
      out << field;
    }
    out << "\n";
  }
}

void KhGlobData::write(std::ostream& out) const {
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next())
    if (c.item()->hasGlobs()) writeCameraLine(*c.item(), out);
}

bool KhGlobData::save(const char* fileName) const {
  if (!KtCheckWritable(fileName)) return false;
  KtCompOFStream out(fileName);
  if (!out.is_open() || out.fail()) {
    KtPushError("Unable to create \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  write(out);
  // A failed write keeps the old file.
  if (globHasError()) out.setstate(std::ios::failbit);
  // closeChecked also reports a failure of the compressor.
  if (!out.closeChecked()) {
    KtPushError("Unable to save \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return true;
}
