// The version-1 graphic model file: records of elements after the header.

#include <algorithm>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "model/KaBodyId.h"
#include "modelfile/KaModel.h"

namespace {

// The body table grows in these steps while a file is read.
const int kBodyTableStep = 50;
// Cancellation is polled after every this many records.
const int kCancelPollRecords = 40;
// The error report quotes at most this many lines of the last good record.
const int kReportLines = 5;
const float kWrittenVersion = 1.3f;

// The messages of one element kind.
struct KindMessages {
  const char* allocation;
  const char* read;
  const char* noBody;
  const char* noMaterial;
};

const KindMessages kBoneMessages = {"Unable to read bone data.", "Unable to read bone data.",
                                    "Bone has an unspecified body id (%d).",
                                    "Bone of body id (%d) uses an unspecified material id (%d)."};
const KindMessages kPolygonMessages = {"Unable to polygon data.", "Unable to read polygon data.",
                                       "Polygon has an undefined body id (%d).",
                                       "Polygon has an undefined material id (%d)."};
const KindMessages kTexturedPolygonMessages = {"Unable to textured polygon data.",
                                               "Unable to read textured polygon data.",
                                               "Textured Polygon has an undefined body id (%d).",
                                               "Textured Polygon has an undefined material id (%d)."};
const KindMessages kFlexiblePolygonMessages = {"Unable to allocate flexible polygon data.",
                                               "Unable to read flexible polygon data.",
                                               "Flexible Polygon has an undefined body id (%d).",
                                               "Flexible Polygon has an undefined material id (%d)."};
const KindMessages kTMeshMessages = {"Unable to triangle mesh data.", "Unable to read triangle mesh data.",
                                     "Triangle mesh has an undefined body id (%d).",
                                     "Triangle mesh has an undefined material id (%d)."};
const KindMessages kTexturedTMeshMessages = {"Unable to textured triangle mesh data.",
                                             "Unable to read textured triangle mesh data.",
                                             "Textured triangle mesh has an undefined body id (%d).",
                                             "Textured triangle mesh has an undefined material id (%d)."};

void skipLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// Reads one file into a model: the state of a read between records.
class V1Reader {
public:
  V1Reader(KaModel& model, std::istream& in) : model_(model), in_(in) {
    for (KtListReadCursor<KaMaterial*> c(&model_.materials); !c.atEnd(); c.next())
      if (c.item()) materialIds_.insert(c.item()->id);
  }

  void run();

private:
  // Dispatches one record; errors are left on the stack.
  void readRecord(char letter, bool sPrefix);
  void readBody();
  void readMaterial();
  // Reads a fresh element of type T, running `prepare` on it first; null
  // after the kind's message when it could not be allocated or read.
  template <class T, class Prepare>
  T* readNew(const char* allocation, const char* read, Prepare prepare);
  template <class T>
  T* readNew(const char* allocation, const char* read) {
    return readNew<T>(allocation, read, [](T&) {});
  }
  // Reads an element that names a body and a material, checks both and
  // appends it to the model's array; null when it was rejected.
  template <class T, class Prepare>
  T* readGeometry(const KindMessages& messages, KtDArray<T*>& array, Prepare prepare);
  // A polygon or strip of fewer than three vertices, just appended to the
  // array, is taken out and deleted with a warning, as the version-2 reader
  // drops it; false then.
  template <class T>
  bool keepUnlessDegenerate(KtDArray<T*>& array, T* e);
  // False after the version message when the file predates the kind.
  bool versionAllows(double first, const char* message);
  bool flex2TargetsExist(const KaPolygon& polygon);
  bool hasBody(int id) const { return model_.body(id) != nullptr; }
  bool hasMaterial(int id) const { return id >= 0 && materialIds_.count(id) != 0; }
  // Appends the text of the last good record to the error on top.
  void reportError();
  void writeLastRecord(std::ostream& out) const;
  // The element's record as its writer writes it, on a clean message stack.
  template <class Write>
  static std::string recordText(Write write);
  void finish();

  KaModel& model_;
  std::istream& in_;
  // The ids of model_.materials, which only readMaterial adds to while reading.
  std::unordered_set<int> materialIds_;
  KtMessageMark mark_;
  int highest_ = 0;
  const KaBody* lastBody_ = nullptr;
  char lastLetter_ = 0;
  // A record dropped after it was read still is the last one read: its text
  // is kept until the next record succeeds.
  std::string droppedRecord_;
  bool droppedNow_ = false;
  bool lastDropped_ = false;
  bool anyRead_ = false;
  bool empty_ = false;
};

void V1Reader::run() {
  KaBody* root = new (std::nothrow) KaBody;
  if (!KaModel::checkAllocated(root)) return;
  root->setId(0);
  root->setParentId(-1);
  root->setName("ReferenceSystemZero");
  model_.bodies.resize(kBodyTableStep);
  model_.bodies[0] = root;
  int records = 0;
  for (;;) {
    char letter = KaModel::nextRecordLetter(in_);
    bool sPrefix = letter == 'S';
    if (sPrefix) letter = KaModel::nextRecordLetter(in_);
    if (in_.eof()) break;
    if (!in_) {
      KtPushError("Error reading file.");
      return;
    }
    readRecord(letter, sPrefix);
    if (mark_.newError()) {
      reportError();
      break;
    }
    if (++records % kCancelPollRecords == 0 && KtCheckCanceled()) {
      empty_ = true;
      break;
    }
    lastLetter_ = letter;
    lastDropped_ = droppedNow_;
    droppedNow_ = false;
    anyRead_ = true;
  }
  finish();
}

void V1Reader::readRecord(char letter, bool sPrefix) {
  auto noPreparation = [](auto&) {};
  switch (letter) {
    case '#':
      skipLine(in_);
      break;
    case 'X':
      readBody();
      break;
    case 'M':
      readMaterial();
      break;
    case 'G':
      if (KaLightingModel* g = readNew<KaLightingModel>("Unable to read lighting model data.",
                                                        "Unable to read lighting model data."))
        model_.lightingModels.append(g);
      break;
    case 'I':
      if (KaLight* l = readNew<KaLight>("Unable to read light data.", "Unable to read light data."))
        model_.lights.append(l);
      break;
    case 'm':
      if (KaMuscle* m = readNew<KaMuscle>("Unable to muscle data.", "Unable to read muscle data."))
        model_.muscles.append(m);
      break;
    case 'B':
      if (KaBone* b = readGeometry(kBoneMessages, model_.bones, noPreparation)) model_.bodies[b->bodyId]->addBone(b);
      break;
    case 'F':
      if (KaPolygon* p =
              readGeometry(kPolygonMessages, model_.polygons, [sPrefix](KaPolygon& e) { e.sFlag = sPrefix; }))
        if (keepUnlessDegenerate(model_.polygons, p)) model_.bodies[p->bodyId]->addPolygon(p);
      break;
    case 'P':
      if (!versionAllows(1.10, "The datafile version (%.2f) does not supporttextured polygons.  Support for textured "
                               "polygons beganwith version 1.10."))
        break;
      if (KaTexturedPolygon* p = readGeometry(kTexturedPolygonMessages, model_.texturedPolygons,
                                              [sPrefix](KaTexturedPolygon& e) { e.sFlag = sPrefix; }))
        if (keepUnlessDegenerate(model_.texturedPolygons, p)) model_.bodies[p->bodyId]->addTexturedPolygon(p);
      break;
    case 'f':
      if (KaFlexiblePolygon* p = readGeometry(kFlexiblePolygonMessages, model_.flexiblePolygons, noPreparation))
        model_.bodies[p->bodyId]->addFlexiblePolygon(p);
      break;
    case 'T':
      if (!versionAllows(1.20, "The datafile version (%.2f) does not supporttriangle meshes.  Support for triangle "
                               "meshes beganwith version 1.20."))
        break;
      if (KaTMesh* m = readGeometry(kTMeshMessages, model_.tMeshes, noPreparation))
        if (keepUnlessDegenerate(model_.tMeshes, m)) model_.bodies[m->bodyId]->addTMesh(m);
      break;
    case 't':
      if (!versionAllows(1.20, "The datafile version (%.2f) does not supporttextured triangle meshes.  Support for "
                               "triangle meshes beganwith version 1.20."))
        break;
      if (KaTexturedTMesh* m = readGeometry(kTexturedTMeshMessages, model_.texturedTMeshes, noPreparation))
        if (keepUnlessDegenerate(model_.texturedTMeshes, m)) model_.bodies[m->bodyId]->addTexturedTMesh(m);
      break;
    case 'V':
      std::cerr << "Unsupported Obj type 'V'" << std::endl;
      break;
    case 'S':
      // An 'S' after the prefix is a record without content.
      break;
    default:
      KtPushError("Unknown object type '%s'.", KtEscapeForMessage(KtStr(&letter, 1)).chars());
  }
}

template <class T>
bool V1Reader::keepUnlessDegenerate(KtDArray<T*>& array, T* e) {
  if (e->vertices.count() >= 3) return true;
  // Just appended: the last entry.
  array.resize(array.count() - 1);
  droppedRecord_ = recordText([e](std::ostream& out) { e->write(out); });
  droppedNow_ = true;
  delete e;
  KtPushWarning("Degenerate polygon removed.");
  return false;
}

template <class T, class Prepare>
T* V1Reader::readNew(const char* allocation, const char* read, Prepare prepare) {
  T* e = new (std::nothrow) T;
  if (!KaModel::checkAllocated(e)) {
    KtPushError("%s", allocation);
    return nullptr;
  }
  prepare(*e);
  KtMessageMark mark;
  e->read(in_);
  if (mark.newError()) {
    KtPushError("%s", read);
    delete e;
    return nullptr;
  }
  return e;
}

template <class T, class Prepare>
T* V1Reader::readGeometry(const KindMessages& messages, KtDArray<T*>& array, Prepare prepare) {
  T* e = readNew<T>(messages.allocation, messages.read, prepare);
  if (!e) return nullptr;
  bool ok = false;
  if (!hasBody(e->bodyId))
    KtPushError(messages.noBody, e->bodyId);
  else if (!hasMaterial(e->materialId) && std::is_same_v<T, KaBone>)
    KtPushError(messages.noMaterial, e->bodyId, e->materialId);
  else if (!hasMaterial(e->materialId))
    KtPushError(messages.noMaterial, e->materialId);
  else if constexpr (std::is_same_v<T, KaPolygon>)
    ok = flex2TargetsExist(*e);
  else
    ok = true;
  if (!ok) {
    delete e;
    return nullptr;
  }
  array.append(e);
  return e;
}

bool V1Reader::versionAllows(double first, const char* message) {
  if (double(model_.version) >= first) return true;
  KtPushError(message, double(model_.version));
  return false;
}

bool V1Reader::flex2TargetsExist(const KaPolygon& polygon) {
  for (const KaVertex& v : polygon.vertices) {
    for (const Ka_VertexEffect* e : v.effects) {
      if (!e || e->kind != Ka_VertexEffect::kFlex2) continue;
      int id = static_cast<const KaVertexFlex2Effect*>(e)->bodyId;
      if (!hasBody(id)) {
        KtPushError("Polygon has a flex2 vertex effect that references an undefined body. (%d)", id);
        empty_ = true;
        return false;
      }
    }
  }
  return true;
}

void V1Reader::readBody() {
  skipLine(in_);
  KaBody* body = readNew<KaBody>("Unable to read body data.", "Unable to read body data.");
  if (!body) return;
  int id = body->id();
  if (!KaIsValidBodyId(id)) {
    KtPushError("Invalid body id %d.", id);
    delete body;
    return;
  }
  KtDArray<KaBody*>& table = model_.bodies;
  if (id >= table.count()) table.resize(std::max(table.count() + kBodyTableStep, id + kBodyTableStep));
  if (table[id]) {
    KtPushError("Duplicate body id %d.", id);
    delete body;
    return;
  }
  if (id > highest_) highest_ = id;
  body->afterRead();
  // Blanks become underscores.
  KtStr name = body->name();
  if (!name.isNull() && name.find(' ')) body->setName(name.replaceAll(" ", "_"));
  table[id] = body;
  lastBody_ = body;
}

void V1Reader::readMaterial() {
  float version = model_.version;
  KaMaterial* m = readNew<KaMaterial>("Unable to read material data.", "Unable to read material data.",
                                      [version](KaMaterial& e) { e.version = version; });
  if (!m) return;
  if (materialIds_.count(m->id)) {
    KtPushError("Duplicate material id %d.", m->id);
    delete m;
    return;
  }
  model_.materials.append(m);
  materialIds_.insert(m->id);
}

void V1Reader::reportError() {
  if (!anyRead_) {
    KtPushError("Unable to read first object from file.");
    return;
  }
  std::string text = recordText([this](std::ostream& out) { writeLastRecord(out); });
  size_t at = 0;
  for (int line = 0; line < kReportLines && at != std::string::npos; ++line) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at != std::string::npos && at < text.size()) text = text.substr(0, at) + "(subsequent lines omitted)\n";
  KtGlobalMessages().appendToTop("\nThe last successfully read object was:\n%s",
                                 KtEscapeForMessage(text.c_str(), true).chars());
}

template <class T>
const T* lastOf(const KtList<T*>& list) {
  return list.count() > 0 ? list.at(int(list.count()) - 1) : nullptr;
}

template <class T>
const T* lastOf(const KtDArray<T*>& array) {
  return array.count() > 0 ? array.last() : nullptr;
}

template <class T>
void writeIfAny(std::ostream& out, const T* e) {
  if (e) e->write(out);
}

template <class Write>
std::string V1Reader::recordText(Write write) {
  // Whatever the writer pushes is dropped.
  KtMessageStack saved(KtGlobalMessages());
  KtGlobalMessages().clear();
  // A fresh stream: each record writer sets the number format it needs.
  KtOSStream out;
  write(out);
  std::string text = out.str();
  KtGlobalMessages() = saved;
  return text;
}

void V1Reader::writeLastRecord(std::ostream& out) const {
  if (lastDropped_) {
    out << droppedRecord_;
    return;
  }
  switch (lastLetter_) {
    case 'X':
      writeIfAny(out, lastBody_);
      break;
    case 'M':
      writeIfAny(out, lastOf(model_.materials));
      break;
    case 'G':
      writeIfAny(out, lastOf(model_.lightingModels));
      break;
    case 'I':
      writeIfAny(out, lastOf(model_.lights));
      break;
    case 'm':
      writeIfAny(out, lastOf(model_.muscles));
      break;
    case 'B':
      writeIfAny(out, lastOf(model_.bones));
      break;
    case 'F':
      writeIfAny(out, lastOf(model_.polygons));
      break;
    case 'P':
      writeIfAny(out, lastOf(model_.texturedPolygons));
      break;
    case 'f':
      writeIfAny(out, lastOf(model_.flexiblePolygons));
      break;
    case 'T':
      writeIfAny(out, lastOf(model_.tMeshes));
      break;
    case 't':
      writeIfAny(out, lastOf(model_.texturedTMeshes));
      break;
    default:
      break;
  }
}

void V1Reader::finish() {
  model_.bodies.resize(highest_ + 1);
  // A read that failed on its own already says why; its half-read tree is
  // only kept when it links up.
  if (!model_.checkParents(!mark_.newError()))
    empty_ = true;
  else
    model_.linkBodies();
  if (empty_) model_.clear();
}

}  // namespace

// ---- reading ----

char KaModel::nextRecordLetter(std::istream& in) {
  in >> std::ws;
  int c = in.get();
  return c == EOF ? 0 : char(c);
}

void KaModel::readV1(std::istream& in) {
  clear();
  V1Reader(*this, in).run();
}

bool KaModel::checkParents(bool report) const {
  int n = bodies.count();
  for (int id = 1; id < n; ++id) {
    const KaBody* b = bodies[id];
    if (!b) continue;
    int parent = b->parentId();
    if (parent < 0) {
      if (report) KtPushError("Body %d has an invalid parent id.", id);
      return false;
    }
    if (parent >= n || !bodies[parent]) {
      if (report) KtPushError("Could not find parent body %d for child body %d.", parent, id);
      return false;
    }
  }
  // Every parent exists now, so a chain either reaches body 0 or runs in a
  // circle. Each body is walked once: 1 on the current path, 2 reaches body 0.
  enum : char { kUnknown = 0, kOnPath = 1, kRooted = 2 };
  std::vector<char> state(size_t(n), kUnknown);
  state[0] = kRooted;
  std::vector<int> path;
  for (int id = 1; id < n; ++id) {
    if (!bodies[id] || state[size_t(id)] == kRooted) continue;
    path.clear();
    int at = id;
    while (state[size_t(at)] == kUnknown) {
      state[size_t(at)] = kOnPath;
      path.push_back(at);
      at = bodies[at]->parentId();
    }
    if (state[size_t(at)] == kOnPath) {
      if (report) KtPushError("Body %d has an invalid parent id.", id);
      return false;
    }
    for (int p : path) state[size_t(p)] = kRooted;
  }
  return true;
}

void KaModel::linkBodies() {
  int n = bodies.count();
  for (KaBody* b : bodies)
    if (b) b->children().resize(0);
  for (int id = 1; id < n; ++id)
    if (KaBody* b = bodies[id]) b->setParent(body(b->parentId()));
  for (int id = 1; id < n; ++id)
    if (KaBody* b = bodies[id])
      if (KaBody* parent = body(b->parentId())) parent->addChild(b);
  for (KaBody* b : bodies)
    if (b) b->shrinkToFit();
}

// ---- writing ----

bool KaModel::writeBodies(std::ostream& out, const KaBodyObj* body) const {
  // Depth first without recursion, so that a deep tree cannot exhaust the stack.
  std::vector<std::pair<const KaBodyObj*, int>> stack;
  stack.emplace_back(body, -1);
  while (!stack.empty()) {
    const KaBodyObj* b = stack.back().first;
    int next = stack.back().second++;
    if (next < 0) {
      KtMessageMark mark;
      b->write(out);
      if (mark.newError() || !out) {
        KtPushError("Unable to write body.");
        return false;
      }
      continue;
    }
    if (next >= b->childCount()) {
      stack.pop_back();
      continue;
    }
    if (b->child(next)) stack.emplace_back(b->child(next), -1);
  }
  return true;
}

namespace {

// Hands everything written on to the target stream buffer at once, but keeps
// the record writers' flush after every line from reaching the file: a write
// to the file, or to a compressor's pipe, per line would cost more than the
// formatting. A refused write fails the writing stream as it would directly.
class UnflushedBuf : public std::streambuf {
public:
  explicit UnflushedBuf(std::streambuf* target) : target_(target) {}

protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return target_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override { return target_->sputn(s, n); }
  int sync() override { return 0; }

private:
  std::streambuf* target_;
};

// Writes every element in order; false after `message` at the first failure.
template <class T>
bool writeAll(std::ostream& out, const KtDArray<T*>& elements, const char* message) {
  for (const T* e : elements) {
    if (!e) continue;
    KtMessageMark mark;
    e->write(out);
    if (mark.newError() || !out) {
      KtPushError("%s", message);
      return false;
    }
  }
  return true;
}

template <class T>
bool writeAll(std::ostream& out, const KtList<T*>& list, const char* message) {
  KtDArray<T*> elements;
  for (KtListReadCursor<T*> c(&list); !c.atEnd(); c.next()) elements.append(c.item());
  return writeAll(out, elements, message);
}

}  // namespace

void KaModel::writeV1(std::ostream& out) const {
  if (!checkFinite()) {
    out.setstate(std::ios::failbit);
    return;
  }
  out << kFileKind << std::endl;
  if (!out) {
    KtPushError("Unable to write header id.");
    return;
  }
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.setf(std::ios::left, std::ios::adjustfield);
  std::streamsize precision = out.precision(2);
  KtWriteFloatExact(out << "v", kWrittenVersion);
  out.precision(precision);
  out << std::endl;
  if (!out) {
    KtPushError("Unable to write header version.");
    return;
  }
  UnflushedBuf unflushed(out.rdbuf());
  std::ostream records(&unflushed);
  records.copyfmt(out);
  bool ok = true;
  if (const KaBody* root = body(0)) {
    for (int i = 0; ok && i < root->childCount(); ++i)
      if (root->child(i)) ok = writeBodies(records, root->child(i));
  }
  ok = ok && writeAll(records, materials, "Unable to write material.") &&
       writeAll(records, lightingModels, "Unable to write lighting model.") &&
       writeAll(records, lights, "Unable to write light.") && writeAll(records, bones, "Unable to write bone data.") &&
       writeAll(records, tMeshes, "Unable to write triangle mesh.") &&
       writeAll(records, texturedTMeshes, "Unable to write textured triangle mesh.") &&
       writeAll(records, polygons, "Unable to write polygon.") &&
       writeAll(records, texturedPolygons, "Unable to write textured polygon.") &&
       writeAll(records, flexiblePolygons, "Unable to write flexible polygon.") &&
       writeAll(records, muscles, "Unable to write muscle.");
  out.flags(records.flags());
  out.precision(records.precision());
  if (!records) out.setstate(std::ios::badbit);
  out.flush();
}
