#include "defs/Kh3DData.h"

#include <climits>
#include <fstream>
#include <iomanip>
#include <istream>
#include <ostream>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"

namespace {

// Header lines are at most this long; longer ones are not skipped whole.
const std::streamsize kLineLimit = 80;
// The reader's first table size and the room it adds past a new highest id.
const int kInitialSlots = 50;
const int kGrowthSlack = 10;

}  // namespace

Kh3DData::Kh3DData(const Kh3DData& other) : frameId(other.frameId) { points.copyElements(other.points); }

Kh3DData& Kh3DData::operator=(const Kh3DData& other) {
  if (this == &other) return *this;
  clear();
  frameId = other.frameId;
  points.copyElements(other.points);
  return *this;
}

Kh3DData::~Kh3DData() { clear(); }

void Kh3DData::setPointXYZ(int id, float x, float y, float z) {
  if (id < 1 || id > points.count()) {
    KtPushError("Invalid point id %d.", id);
    return;
  }
  delete points[id - 1];
  points[id - 1] = new KtPoint(x, y, z);
}

void Kh3DData::appendEmptyPoint() { points.append(nullptr); }

void Kh3DData::clear() {
  points.deleteAll();
  frameId = 0;
}

bool Kh3DData::checkPointId(long id) {
  if (id < 1) {
    KtPushError("Invalid point id %ld.", id);
    return false;
  }
  if (id > kMaxPointId) {
    KtPushError("Point id %ld exceeds the limit of %d.", id, kMaxPointId);
    return false;
  }
  return true;
}

void Kh3DData::read(std::istream& in) {
  clear();

  // " Global Coordinates", then the first 20 characters of " Results for Field".
  in.ignore(kLineLimit, '\n');
  if (in.fail() || in.eof()) {
    KtPushError("Error reading header info.");
    return;
  }
  in.ignore(20);
  if (in.fail() || in.gcount() < 20) {
    KtPushError("Error reading header info.");
    return;
  }
  int frame = 0;
  if (!(in >> frame)) {
    KtPushError("Error reading frame id.");
    return;
  }
  frameId = frame;

  // The rest of the frame line, then the column heading, which may be the last
  // line without a line end.
  in.ignore(kLineLimit, '\n');
  bool headingMissing = in.fail() || in.eof();
  if (!headingMissing) {
    in.ignore(kLineLimit, '\n');
    headingMissing = in.fail() || (in.eof() && in.gcount() == 0);
  }
  if (headingMissing) {
    KtPushError("Error reading point header.");
    return;
  }

  points.resize(kInitialSlots);
  int highest = 0;
  for (;;) {
    long id = 0;
    if (!(in >> id)) {
      // A number too large for a long is still a number: refuse it as an id.
      if (id == LONG_MAX || id == LONG_MIN) {
        checkPointId(id);
        clear();
        return;
      }
      break;  // the end of the point lines
    }
    if (!checkPointId(id)) {
      clear();
      return;
    }
    float x = 0, y = 0, z = 0;
    if (!KtReadFloat(in, x) || !KtReadFloat(in, y) || !KtReadFloat(in, z)) {
      KtPushError("Error reading coordinates for point %ld.", id);
      clear();
      return;
    }
    int slot = int(id);
    if (slot > points.count()) points.resize(slot + kGrowthSlack);
    delete points[slot - 1];
    points[slot - 1] = new KtPoint(x, y, z);
    if (slot > highest) highest = slot;
  }
  // Slots above the highest id hold no point.
  points.resize(highest);
}

void Kh3DData::write(std::ostream& out) const {
  KtFormatGuard guard(out);
  out << " Global Coordinates" << std::endl;
  if (!out) {
    KtPushError("Error writing header information.");
    return;
  }
  out << " Results for Field            ";
  if (!out) {
    KtPushError("Error writing header information.");
    return;
  }
  out << std::dec << frameId << std::endl;
  if (!out) {
    KtPushError("Error writing frame id.");
    return;
  }
  out << "   Pt       X         Y         Z" << std::endl;
  if (!out) {
    KtPushError("Error writing header information.");
    return;
  }
  for (int i = 0; i < points.count(); ++i) {
    const KtPoint* p = points[i];
    if (!p) continue;
    out << "  " << std::right << std::setw(3) << (i + 1) << "  ";
    if (!out) {
      KtPushError("Error writing point id.");
      return;
    }
    out << KtExactFloatText(p->x, std::ios::fixed, 3) << "  " << KtExactFloatText(p->y, std::ios::fixed, 3) << "  "
        << KtExactFloatText(p->z, std::ios::fixed, 3) << '\n';
    if (!out) {
      KtPushError("Error writing point %d coordinates.", i + 1);
      return;
    }
  }
}

void Kh3DData::load(const char* fileName) {
  if (!fileName) fileName = "";
  KtIFStream in(fileName);
  if (!in.is_open()) {
    KtPushError("Unable to open '%s'.", KtEscapeForMessage(fileName).chars());
    return;
  }
  // Read into a fresh object, taken over only when the whole file was read.
  Kh3DData fresh;
  KtMessageMark mark;
  fresh.read(in);
  if (!mark.newError()) *this = fresh;
}

void Kh3DData::save(const char* fileName) const {
  if (!fileName) fileName = "";
  if (!KtCheckWritable(fileName)) return;
  KtOFStream out(fileName);
  if (!out.is_open()) {
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(fileName).chars());
    return;
  }
  write(out);
  if (!out.closeChecked()) KtPushError("Unable to write \"%s\".", KtEscapeForMessage(fileName).chars());
}
