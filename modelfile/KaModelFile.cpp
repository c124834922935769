// The graphic model file: header check, version dispatch, load and save.

#include <cmath>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>

#include "base/KtCompStream.h"
#include "base/KtDataFileHeader.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "modelfile/KaModel.h"

namespace {

// Versions outside this inclusive range are refused by checkHeader. readFile reads anything below
// 2.0 as version 1 and the rest as version 2.
const double kOldestVersion = 1.0;
const double kNewestVersion = 2.0;

// Lets a null file name flow into messages and stream constructors as an empty string.
const char* nameOrEmpty(const char* name) { return name ? name : ""; }

// False for NaN and for both infinities.
bool finiteValue(float v) { return std::isfinite(v); }
bool finiteValue(const KtPoint& p) { return finiteValue(p.x) && finiteValue(p.y) && finiteValue(p.z); }

// The values a vertex entry writes: the point and the fields of its effects
// that have a version-1 form.
bool finiteValue(const KaVertex& v) {
  // A vertex is also a point, so its own coordinates are checked before any effect.
  if (!finiteValue(static_cast<const KtPoint&>(v))) return false;
  for (const Ka_VertexEffect* e : v.effects) {
    // A null effect is skipped; it does not fail the check.
    if (!e) continue;
    switch (e->kind) {
      case Ka_VertexEffect::kMorph: {
        // The kind tag chooses the cast, so each static_cast depends on kind matching the effect's
        // real class.
        const KaVertexMorphL1V2Effect* m = static_cast<const KaVertexMorphL1V2Effect*>(e);
        if (!finiteValue(m->op) || !finiteValue(m->lv) || !finiteValue(m->uv)) return false;
        break;
      }
      case Ka_VertexEffect::kBulge: {
        const KaVertexBulgeEffect* b = static_cast<const KaVertexBulgeEffect*>(e);
        if (!finiteValue(b->bo) || !finiteValue(b->bc) || !finiteValue(b->br) || !finiteValue(b->fv)) return false;
        break;
      }
      case Ka_VertexEffect::kFlex:
        if (!finiteValue(static_cast<const KaVertexFlexEffect*>(e)->weight)) return false;
        break;
      case Ka_VertexEffect::kFlex2:
        if (!finiteValue(static_cast<const KaVertexFlex2Effect*>(e)->weight)) return false;
        break;
      // Effects of any other kind carry no value checked here, so they pass.
      default:
        break;
    }
  }
  return true;
}

// Each element is bound as const KaVertex&, so this works for any vertex type derived from
// KaVertex.
template <class V>
bool finiteVertices(const KtDArray<V>& vertices) {
  for (const KaVertex& v : vertices)
    if (!finiteValue(v)) return false;
  return true;
}

// A null coordinate array counts as finite.
bool finiteCoords(const KtArray<KaTextureCoords>* coords) {
  if (coords)
    for (const KaTextureCoords& c : *coords)
      if (!finiteValue(c.s) || !finiteValue(c.t)) return false;
  return true;
}

bool finiteElement(const KaPolygon& p) { return finiteVertices(p.vertices); }
bool finiteElement(const KaTexturedPolygon& p) { return finiteVertices(p.vertices) && finiteCoords(&p.textureCoords); }
bool finiteElement(const KaFlexiblePolygon& p) { return finiteVertices(p.vertices); }
bool finiteElement(const KaTMesh& m) { return finiteVertices(m.vertices); }
// textureCoords() is passed as a pointer, so a mesh whose call gives null passes the coordinate
// part.
bool finiteElement(const KaTexturedTMesh& m) { return finiteVertices(m.vertices) && finiteCoords(m.textureCoords()); }
// A bone is checked only by its two end points.
bool finiteElement(const KaBone& b) { return finiteValue(b.start) && finiteValue(b.end); }

// The packed values of every attribute of the list.
template <class A>
bool finiteAttributes(const KtList<A*>& attributes) {
  for (KtListReadCursor<A*> c(&attributes); !c.atEnd(); c.next()) {
    if (!c.item()) continue;
    // pack writes into this 16-float buffer and returns one past the last value written; only the
    // values before that pointer are checked.
    float values[16];
    float* end = c.item()->pack(values);
    for (float* v = values; v < end; ++v)
      if (!finiteValue(*v)) return false;
  }
  return true;
}

template <class T>
bool finiteElements(const KtDArray<T*>& elements, const char* kind) {
  // Null elements are skipped. The first non-finite element reports its kind and body id and ends
  // the walk, so at most one message is pushed.
  for (const T* e : elements) {
    if (e && !finiteElement(*e)) {
      KtPushError("A %s of body %d has a value that is not a finite number.", kind, e->bodyId);
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- header ----

bool KaModel::readHeaderVersion(std::istream& in, double& version) {
  // getline sets failbit when the line does not fit in the 80-character buffer, so an overlong
  // first line is reported as unreadable.
  char line[80];
  in.getline(line, sizeof line);
  if (in.fail() || in.bad()) {
    KtPushError("Unable to read from file.");
    return false;
  }
  // The comparison covers only as many characters as the line read has, so the line must match the
  // start of kFileKind.
  if (std::strncmp(line, kFileKind, std::strlen(line)) != 0) {
    KtPushError("Invalid datafile type.");
    return false;
  }
  // The version tag follows the kind line and is parsed into version as a double.
  return KtReadVersionTag(in, version);
}

bool KaModel::checkHeader(std::istream& in, float* version) {
  double number = 0;
  if (!readHeaderVersion(in, number)) return false;
  // The range is inclusive: 1.0 and 2.0 pass, while 2.5 or 0.9 push an error that prints the
  // number and both limits to two decimals.
  if (number > kNewestVersion || number < kOldestVersion) {
    KtPushError("Unsupported datafile version %.2f. Application supports versions %.2f through %.2f.", number,
                kOldestVersion, kNewestVersion);
    return false;
  }
  // version may be null when the caller wants only the yes or no answer.
  if (version) *version = float(number);
  return true;
}

bool KaModel::checkFileHeader(const char* fileName, float* version) {
  const char* name = nameOrEmpty(fileName);
  KtCompIFStream in(name);
  if (!in) {
    KtPushError("Unable to open '%s'.", KtEscapeForMessage(name).chars());
    return false;
  }
  // The rest of a compressed file is not needed: closing early is no error.
  bool ok = checkHeader(in, version);
  // closeChecked runs even when the header check failed, so the stream is always closed; the
  // result is true only when both succeed.
  return in.closeChecked() && ok;
}

// ---- reading ----

void KaModel::readFile(std::istream& in, const KtStr& directory) {
  // Clearing first means a failed read leaves an empty model rather than the previous contents.
  clear();
  float fileVersion = 0;
  if (!checkHeader(in, &fileVersion)) {
    KtPushError("File is not a valid %s.", kFileKind);
    return;
  }
  version = fileVersion;
  // Versions from 1.0 up to just under 2.0 are read by readV1; 2.0 is read through KaModelText.
  if (fileVersion < 2.0f) {
    // The mark notes where the message stack stood, so newError reports only errors pushed after
    // it; any such error empties the half-read model.
    KtMessageMark mark;
    readV1(in);
    if (mark.newError()) clear();
    return;
  }
  KtMessageMark mark;
  KaModelText text;
  text.read(in, &directory, true);
  // toModel runs only when reading pushed no error. The mark was taken before read, so errors from
  // toModel are caught by the check below as well.
  if (!mark.newError()) {
    text.toModel(*this);
    // The units are the file's: saving the model again keeps them.
    lengthUnit = text.lengthUnit;
    lengthScale = text.lengthScale;
    angleUnit = text.angleUnit;
    angleScale = text.angleScale;
  }
  if (mark.newError()) clear();
}

void KaModel::load(const char* fileName) {
  const char* name = nameOrEmpty(fileName);
  // The mark is taken before the stream is built, so an error pushed by its constructor ends the
  // load before anything else is reported.
  KtMessageMark mark;
  KtCompIFStream in(name);
  if (mark.newError()) return;
  if (!in) {
    KtPushError("Unable to open '%s'.", KtEscapeForMessage(name).chars());
    return;
  }
  KtStr directory = KtDirName(name);
  // When KtDirName gives a null string, "." is used as the directory.
  if (directory.isNull()) directory = ".";
  readFile(in, directory);
  // A decompressor that failed fails the load, so a truncated file never
  // loads as a part of a model.
  bool closed = in.closeChecked();
  // A failed close or any error since the mark clears the model and adds a message naming the
  // file.
  if (!closed || mark.newError()) {
    clear();
    KtPushError("Unable to read '%s'.", KtEscapeForMessage(name).chars());
  }
}

// ---- writing ----

bool KaModel::checkFinite() const {
  // Null bodies are skipped. The first non-finite matrix value reports the body's id and name and
  // stops the check.
  for (const KaBody* b : bodies) {
    if (!b) continue;
    for (float v : b->matrix().m) {
      if (!finiteValue(v)) {
        KtPushError("Body %d (%s) has a matrix value that is not a finite number.", b->id(),
                    KtEscapeForMessage(b->name()).chars());
        return false;
      }
    }
  }
  for (KtListReadCursor<KaMaterial*> c(&materials); !c.atEnd(); c.next()) {
    if (c.item() && !finiteAttributes(c.item()->attributes)) {
      KtPushError("Material %d has an attribute value that is not a finite number.", c.item()->id);
      return false;
    }
  }
  for (KtListReadCursor<KaLightingModel*> c(&lightingModels); !c.atEnd(); c.next()) {
    if (c.item() && !finiteAttributes(c.item()->attributes)) {
      KtPushError("Lighting model %d has an attribute value that is not a finite number.", c.item()->id);
      return false;
    }
  }
  for (KtListReadCursor<KaLight*> c(&lights); !c.atEnd(); c.next()) {
    if (c.item() && !finiteAttributes(c.item()->attributes)) {
      KtPushError("Light %d has an attribute value that is not a finite number.", c.item()->id);
      return false;
    }
  }
  // The element kinds are checked in this order and the chain stops at the first failure, so one
  // error at most is reported.
  return finiteElements(bones, "bone") && finiteElements(tMeshes, "triangle mesh") &&
         finiteElements(texturedTMeshes, "textured triangle mesh") && finiteElements(polygons, "polygon") &&
         finiteElements(texturedPolygons, "textured polygon") && finiteElements(flexiblePolygons, "flexible polygon");
}

void KaModel::save(const char* fileName) const {
  const char* name = nameOrEmpty(fileName);
  // Checked before the file is opened, so that an existing file is left alone.
  if (!checkFinite()) {
    KtPushError("Unable to write '%s'.", KtEscapeForMessage(name).chars());
    return;
  }
  // writeV1 runs inside KaWriteModelFile, which opens the stream, watches for errors and closes
  // it.
  KaWriteModelFile(name, [this](std::ostream& out) { writeV1(out); });
}

void KaModel::saveV2(const char* fileName) const {
  // A version-2 file names no root body, so its geometry would be lost.
  const KaBody* root = body(0);
  // A root body with geometry or with bones is refused. A root with neither, or no root at all,
  // goes on to the conversion.
  if (root && (root->hasGeometry() || root->bones.count() > 0)) {
    KtPushError("%s", KaModel::kRootGeometryMessage);
    KtPushError("Unable to convert to kem format v2.0.");
    return;
  }
  KtMessageMark mark;
  KaModelText text;
  text.fromModel(*this, true);
  // Any error pushed by fromModel ends the save before the file is written.
  if (mark.newError()) {
    KtPushError("Unable to convert to kem format v2.0.");
    return;
  }
  text.save(nameOrEmpty(fileName));
}

// Returns true only when the stream opened, the writer pushed no error, the stream stayed good and
// closing succeeded.
bool KaWriteModelFile(const char* name, const std::function<void(std::ostream&)>& write) {
  KtMessageMark mark;
  KtCompOFStream out(name);
  if (!out || mark.newError()) {
    KtPushError("Unable to open '%s'.", KtEscapeForMessage(name).chars());
    return false;
  }
  write(out);
  // Failure has two signals: the stream's state and any new message on the stack since the mark.
  bool ok = out.good() && !mark.newError();
  // A writer that reported a failure leaves the old file in place.
  if (!ok) out.setstate(std::ios::failbit);
  // Closing runs on every path after the writer, so the stream is closed even after a failure.
  if (!out.closeChecked()) ok = false;
  if (!ok) KtPushError("Unable to write '%s'.", KtEscapeForMessage(name).chars());
  return ok;
}
