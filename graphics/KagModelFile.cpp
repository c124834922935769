// Loading and saving graphic model files: the version rule, the refusal of
// skin files and the messages of both roads.
#include <ostream>
#include <utility>

#include "base/KtCompStream.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"

void KagModel::load(const char* fileName) {
  const char* name = fileName ? fileName : "";
  KtMessageMark mark;
  KtCompIFStream in(name);
  if (mark.newError()) return;
  if (!in) {
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(name).chars());
    return;
  }
  KtStr directory = KtDirName(name);
  if (directory.isNull()) directory = ".";
  // Read into a fresh model, taken over only when the whole file was read: a
  // failure anywhere leaves this model as it was.
  KagModel fresh;
  fresh.read(in, directory);
  // A decompressor that failed fails the load: a truncated file is never a model.
  bool closed = in.closeChecked();
  if (!closed || mark.newError()) {
    KtPushError("Unable to read \"%s\".", KtEscapeForMessage(name).chars());
    return;
  }
  swapContents(fresh);
}

namespace {

// Exchanges the elements of two lists without copying them.
template <class T>
void swapLists(KtList<T>& a, KtList<T>& b) {
  KtList<T> held;
  while (!a.isEmpty()) held.KtDoubleLinkedList::append(a.removeAt(0));
  while (!b.isEmpty()) a.KtDoubleLinkedList::append(b.removeAt(0));
  while (!held.isEmpty()) b.KtDoubleLinkedList::append(held.removeAt(0));
}

}  // namespace

void KagModel::swapContents(KagModel& other) {
  KagBody::noteTreeChange();
  std::swap(defaultMaterials_, other.defaultMaterials_);
  std::swap(materials_, other.materials_);
  swapLists(lights_, other.lights_);
  swapLists(lightingModels_, other.lightingModels_);
  std::swap(bodies_, other.bodies_);
  swapLists(muscles_, other.muscles_);
  std::swap(sliderGroups_, other.sliderGroups_);
  std::swap(bodyCount_, other.bodyCount_);
  std::swap(combineVertexNormals_, other.combineVertexNormals_);
  std::swap(undoScaling_, other.undoScaling_);
  std::swap(notBuilt_, other.notBuilt_);
  // The bodies point back at their model and its default materials.
  for (KagModel* m : {this, &other})
    for (KagBody* b : m->bodies_)
      if (b) {
        b->model = m;
        b->axisGlyphs = &m->defaultMaterials_;
      }
}

void KagModel::read(KtCompIFStream& in, const KtStr& directory) {
  float version = 0;
  if (!KaModel::checkHeader(in, &version)) {
    KtPushError("File is not a valid %s.", kFileKind);
    return;
  }
  KtMessageMark mark;
  if (version < 2.0f) {
    KaModel model;
    model.version = version;
    model.readV1(in);
    if (!mark.newError()) buildFromOldModelData(model);
    return;
  }
  KaModelText text;
  text.read(in, &directory, true);
  if (mark.newError()) return;
  if (text.bodiesExternal) {
    KtPushError("A skin file cannot be loaded as a model.");
    return;
  }
  buildFromModelData(text);
}

void KagModel::buildFromOldModelData(const KaModel& model) {
  KaModelText text;
  text.fromModel(model, true);
  buildFromModelData(text);
}

void KagModel::save(const char* fileName) {
  const char* name = fileName ? fileName : "";
  const KagBody* root = body(0);
  if (root && (root->elementCount > 0 || !root->bones.isEmpty())) {
    KtPushError("%s", KaModel::kRootGeometryMessage);
    KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(name).chars());
    return;
  }
  if (!KtCheckWritable(name)) return;
  KtMessageMark mark;
  KtCompOFStream out(name);
  if (!out || mark.newError()) {
    KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(name).chars());
    return;
  }
  writeModelText(out);
  bool ok = out.good() && !mark.newError();
  // A writer that reported a failure leaves the old file in place.
  if (!ok) out.setstate(std::ios::failbit);
  if (!out.closeChecked() && ok) KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(name).chars());
}

void KagModel::writeModelText(std::ostream& out) {
  KaModelText text;
  toModelData(text, false);
  text.write(out);
}
