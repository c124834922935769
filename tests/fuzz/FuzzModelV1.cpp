// Version-1 model file: what the reader accepts and the version-2 conversion
// writes loads back as version 2 with the same bodies, materials and element
// counts (or the save is refused with a message).
#include <sstream>

#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string counts(const KaModel& m) {
  std::ostringstream out;
  out << m.numBodies() << " bodies, " << m.materials.count() << " materials, " << m.polygons.count() << " polygons, "
      << m.texturedPolygons.count() << " textured polygons, " << m.tMeshes.count() << " strips, "
      << m.texturedTMeshes.count() << " textured strips, " << m.bones.count() << " bones";
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in("Kem Graphic Model File\nv1.30\n" + fuzzText(data, size));
  KaModel first;
  first.readFile(in, KtStr("/nonexistent"));
  if (fuzzHasError()) return 0;
  // Flexible polygons and muscles have no version-2 form.
  if (first.flexiblePolygons.count() > 0 || first.muscles.count() > 0) return 0;
  const KaBody* root = first.body(0);
  if (root && (root->hasGeometry() || root->bones.count() > 0)) return 0;  // refused by saveV2
  KaModelText text;
  text.fromModel(first, true);
  if (fuzzHasError()) return 0;
  std::ostringstream out;
  if (!text.write(out) || fuzzHasError()) return 0;  // refused on writing
  std::istringstream again(out.str());
  KaModel second;
  second.readFile(again, KtStr("/nonexistent"));
  fuzzCheck(!fuzzHasError(), "written version-2 model does not read", out.str());
  fuzzCheck(counts(first) == counts(second), ("counts differ: " + counts(first) + " / " + counts(second)).c_str(),
            out.str());
  return 0;
}
