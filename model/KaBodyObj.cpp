/*
 * Holds a body's tree record and turns it into text and back. A copy takes only the record fields.
 * setId pushes a new id down into the children's parent ids. read and write follow one layout:
 * name, id, parent name, parent id and a 4x3 matrix. Each failure pushes an error and stops.
 * isDescendantOf climbs the parent pointers and treats id 0 as the end of the walk.
 */
#include "model/KaBodyObj.h"

#include <istream>
#include <limits>
#include <ostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "model/KaRecordIO.h"

namespace {

const char* nameOrNull(const KtStr& name) { return name.isNull() ? "NULL" : name.chars(); }

// Discards everything up to and including the next line end, or up to the end of the stream.
void skipLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

}  // namespace

KaBodyObj::KaBodyObj(const KaBodyObj& other)
    : KaGenericBody(),
      id_(other.id_),
      parentId_(other.parentId_),
      name_(other.name_),
      matrix_(other.matrix_),
      factor_(other.factor_) {}

KaBodyObj::~KaBodyObj() {
  reset();
  children_.clear();
  tag = 0;
}

void KaBodyObj::setId(int id) {
  id_ = id;
  // Only the direct children take the new id; grandchildren keep parent ids that name the
  // children.
  for (KaBodyObj* c : children_)
    if (c) c->parentId_ = id;
}

void KaBodyObj::removeChild(const KaBodyObj* child) {
  for (int i = 0; i < children_.count(); ++i) {
    if (children_[i] == child) {
      children_.removeAt(i);
      return;
    }
  }
}

void KaBodyObj::reset() {
  id_ = -1;
  parentId_ = -1;
  parent_ = nullptr;
  matrix_ = KtCoordSystem::identity;
  factor_ = 1.0f;
}

bool KaBodyObj::isDescendantOf(const KaGenericBody& other) const {
  if (static_cast<const KaGenericBody*>(this) == &other || id_ == 0) return false;
  // Checked before the walk, so a body whose parent chain is broken still counts as being under
  // the root.
  if (other.id() == 0) return true;
  for (const KaBodyObj* b = parent_; b; b = b->parent_) {
    // Reaching the root without meeting other ends the walk, so the walk never climbs past id 0.
    if (b->id_ == 0) return false;
    if (static_cast<const KaGenericBody*>(b) == &other) return true;
  }
  return false;
}

void KaBodyObj::read(std::istream& in) {
  KtStr line;
  line.readLine(in);
  if (line.isNull()) {
    KtPushError("Unable to read name.");
    return;
  }
  if (!KaCheckNameLine(line)) return;
  name_ = line.trimLeft().trimRight();
  if (!(in >> id_)) {
    KtPushError("Unable to read id.");
    return;
  }
  // The parent's name is not read: the tree is rebuilt from the parent ids.
  skipLine(in);
  // The first skip ends the id's line; this one drops the whole parent-name line.
  skipLine(in);
  if (!(in >> parentId_)) {
    KtPushError("Unable to read parent id.");
    return;
  }
  // Reset first, so a read that fails part way leaves identity values in the entries not yet read.
  matrix_ = KtCoordSystem::identity;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (!KtReadFloat(in, matrix_(r, c))) {
        KtPushError("Unable to read matrix.");
        return;
      }
    }
  }
}

void KaBodyObj::write(std::ostream& out) const {
  out << "   X" << std::endl << " ";
  KaWriteOneLine(out, name_);
  out << std::endl << " " << id_ << std::endl;
  if (!out) {
    KtPushError("Unable to write name and id.");
    return;
  }
  if (parent_) {
    out << " ";
    KaWriteOneLine(out, parent_->name());
    out << std::endl;
    if (!out) {
      KtPushError("Unable to write parent name.");
      return;
    }
    out << " " << parent_->id() << std::endl;
    if (!out) {
      KtPushError("Unable to write parent id.");
      return;
    }
  } else {
    // Without a linked parent, the placeholder name keeps the line layout the reader expects, and
    // the stored parent id is written instead.
    out << " <NOT_YET_ASSIGNED>" << std::endl << " " << parentId_ << std::endl;
  }
  std::streamsize precision = out.precision(6);
  out.setf(std::ios::fixed, std::ios::floatfield);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) KtWriteFloatExact(out << "  ", matrix_(r, c));
    out << std::endl;
    if (!out) {
      KtPushError("Unable to write transformation row %d.", r + 1);
      break;
    }
  }
  // A failed row ends the loop early, but the precision is still restored here.
  out.precision(precision);
}

void KaBodyObj::dump(std::ostream& out) const {
  out << "---\nName:\t" << nameOrNull(name_) << "\n";
  out << "Id:\t" << id_ << "\nParent Id:\t" << parentId_ << "\n";
  out << "Parent Name:\t" << (parent_ ? nameOrNull(parent_->name()) : "[parent unassigned]") << "\n";
  out << "Num Children:\t" << children_.count() << "\n";
  for (int i = 0; i < children_.count(); ++i)
    out << (i ? "," : "") << (children_[i] ? nameOrNull(children_[i]->name()) : "NULL");
  out << "\n";
  KtPrintCoordSystem(out, matrix_);
  out << "\n\n";
}
