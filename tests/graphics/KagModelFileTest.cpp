/*
 * Tests for loading, saving and converting graphic model files through KagModel. Most tests build
 * small version-2 texts from helper strings, write them into a per-test temporary directory and
 * check the bodies, materials, polygons and effects that result, along with the messages left on
 * the stack. A failed load must leave the previously loaded model whole. Round-trip tests compare
 * raw float bits, so -0 and extreme values must survive save and reload exactly. Later tests cover
 * conversion to and from version-1 data, scaling and its undo, and both savers refusing data whose
 * names would collide when read back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_VertexEffect.h"
#include "model/KaScaling.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// Packs a point into a vector so one EXPECT_EQ compares all three coordinates and prints them on
// failure.
std::vector<float> xyz(const KtPoint& p) { return {p.x, p.y, p.z}; }

// Every version-2 text here starts with these two lines; SavesWhatItLoads also checks that a saved
// file begins with exactly them.
const std::string kHeader = "Kem Graphic Model File\nv2.00\n";

// Builds one BODY record with zero translation and rotation under the named parent. An id of 0
// writes no ID line, so the loader picks the id itself: in LoadsIdsAndChildrenInIdOrder, b and c
// end up with 6 and 7.
std::string bodySection(const std::string& name, int id, const std::string& parent) {
  std::string s = "BODY {\n  NAME: " + name + "\n";
  // Zero is false here, so passing 0 can never produce an explicit "ID: 0" line.
  if (id) s += "  ID: " + std::to_string(id) + "\n";
  s += "  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n";
  return s + "  PARENT_NAME: " + parent + "\n}\n";
}

// bodySection cannot emit an explicit zero id, so this writes ID 1 and overwrites the five
// characters "ID: 1" with "ID: 0".
std::string explicitIdZero(const std::string& name) {
  std::string s = bodySection(name, 1, "GLOBAL");
  return s.replace(s.find("ID: 1"), 5, "ID: 0");
}

// Body a (ID 1) with one polygon through the four points.
const std::string kOneBody = kHeader + bodySection("a", 1, "GLOBAL") +
                             "MATERIAL {\n  NAME: skin\n  DIFFUSE: 0.5 0.5 0.5\n}\n"
                             "VERTICES {\n  NAME: av\n  COORDINATES {\n    0 0 0\n    1 0 0\n    1 3 0\n    0 3 5\n"
                             "  }\n}\n"
                             "GEOMETRY {\n  BODY: a\n  VERTICES: av\n  MATERIAL_GROUP {\n    MATERIAL: skin\n"
                             "    POLYGONS {\n      1 2 3 4\n    }\n  }\n}\n";

// Each test gets a fresh temporary directory and a message stack through MessageStackTest; the
// tests read that stack with takeMessages.
struct KagModelFile : testsupport::MessageStackTest {
  testsupport::TempDir dir;

  // Returns the full path under the test's directory, so callers can pass it straight to load or
  // compare it in messages.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir / name;
    testsupport::writeFile(path, text);
    return path;
  }
  // Loads the text from a file of that name; the messages, newest first.
  std::string load(KagModel& model, const std::string& name, const std::string& text) {
    // The temporary path string lives until the end of the full expression, which covers the whole
    // load call.
    model.load(write(name, text).c_str());
    return takeMessages(true);
  }
};

// Recomputes the bounds, then takes the midpoint of each axis from the pair at 2*axis and
// 2*axis+1. For kOneBody, x spans 0..1, y spans 0..3 and z spans 0..5, giving (0.5, 1.5, 2.5).
void centre(KagBody& body, float out[3]) {
  body.computeBodyBounds();
  for (int axis = 0; axis < 3; ++axis) out[axis] = (body.bounds[2 * axis] + body.bounds[2 * axis + 1]) / 2;
}

// Body 0 is the root that the GLOBAL parent refers to, and body 1 is a. The root carries no
// geometry, so its centre comes out as zeros.
TEST_F(KagModelFile, LoadsAVersionTwoFile) {
  KagModel model;
  EXPECT_EQ(load(model, "one.mdl", kOneBody), "");
  std::vector<int> ids;
  // bodies() can hold null slots, so every loop over it here skips them.
  for (KagBody* b : model.bodies())
    if (b) ids.push_back(b->id());
  ASSERT_EQ(ids, (std::vector<int>{0, 1}));
  float c[3];
  centre(*model.body(1), c);
  EXPECT_FLOAT_EQ(c[0], 0.5f);
  EXPECT_FLOAT_EQ(c[1], 1.5f);
  EXPECT_FLOAT_EQ(c[2], 2.5f);
  centre(*model.body(0), c);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{0, 0, 0}));
  ASSERT_NE(model.material(1), nullptr);
  EXPECT_EQ(model.material(1)->name(), "skin");
  EXPECT_EQ(model.body(1)->elementCount, 1);
  EXPECT_EQ(model.body(1)->elements[0]->material, model.material(1));
  EXPECT_TRUE(model.isValid());
  EXPECT_FALSE(model.isEmpty());
}

// The explicit ids 5 and 2 are kept, and the two bodies without an ID line get 6 and 7 in file
// order. a's children are b (6) and d (2), but they are listed as {2, 6}, by id rather than by
// file order.
TEST_F(KagModelFile, LoadsIdsAndChildrenInIdOrder) {
  KagModel model;
  EXPECT_EQ(load(model, "ids.mdl",
                 kHeader + bodySection("a", 5, "GLOBAL") + bodySection("b", 0, "a") + bodySection("c", 0, "GLOBAL") +
                     bodySection("d", 2, "a")),
            "");
  std::vector<int> ids, children;
  for (KagBody* b : model.bodies())
    if (b) ids.push_back(b->id());
  for (KagBody* b : model.body(5)->children) children.push_back(b->id());
  EXPECT_EQ(ids, (std::vector<int>{0, 2, 5, 6, 7}));
  EXPECT_EQ(children, (std::vector<int>{2, 6}));
}

// Erasing the 11-character NAME line and the 15-character VERTICES line leaves an unnamed vertex
// group and a geometry that names none. The four points must still reach body a through that
// unnamed group.
TEST_F(KagModelFile, AGeometryWithoutVerticesUsesTheUnnamedGroup) {
  std::string text = kOneBody;
  text.erase(text.find("  NAME: av\n"), 11);
  text.erase(text.find("  VERTICES: av\n"), 15);
  KagModel model;
  EXPECT_EQ(load(model, "unnamed.mdl", text), "");
  ASSERT_NE(model.body(1), nullptr);
  EXPECT_EQ(model.body(1)->vertices.count(), 4);
  EXPECT_EQ(model.body(1)->elementCount, 1);
}

TEST_F(KagModelFile, AMissingFileKeepsTheModel) {
  KagModel model;
  load(model, "one.mdl", kOneBody);
  std::string missing = dir / "nofile.mdl";
  model.load(missing.c_str());
  // Expects the "Unable to open" message followed by its cause. Body 1 from the first load must
  // still be there.
  EXPECT_EQ(takeMessages(), "Unable to open \"" + missing + "\". | File does not exist.");
  EXPECT_NE(model.body(1), nullptr);
}

// Each case first loads the good file, then a bad one. The bad cases are: a version above 2.00, a
// skin file, two bodies claiming one id, a parent written "global" instead of "GLOBAL", and a
// polygon naming vertex 7 when only three vertices exist.
TEST_F(KagModelFile, FailedReadsKeepTheModel) {
  struct Case {
    std::string text;
    std::string messages;
  } cases[] = {
      {"Kem Graphic Model File\nv2.50\n",
       "File is not a valid Kem Graphic Model File. | Unsupported datafile version 2.50. Application supports "
       "versions 1.00 through 2.00."},
      {kHeader + "BODIES: EXTERNAL\n" + bodySection("a", 1, "GLOBAL"), "A skin file cannot be loaded as a model."},
      {kHeader + bodySection("a", 0, "GLOBAL") + bodySection("b", 1, "GLOBAL"), "Multiple bodies have id 1."},
      {kHeader + bodySection("a", 0, "GLOBAL") + explicitIdZero("b"),
       "Multiple bodies have id 0."},
      {kHeader + bodySection("a", 0, "global"), "Body \"a\" specifies a parent body, \"global\", that does not exist."},
      {kHeader + bodySection("a", 1, "GLOBAL") +
           "VERTICES {\n  NAME: av\n  COORDINATES {\n    0 0 0\n    1 0 0\n    1 3 0\n  }\n}\n"
           "GEOMETRY {\n  BODY: a\n  VERTICES: av\n  MATERIAL_GROUP {\n    POLYGONS {\n      1 2 7\n    }\n  }\n}\n",
       "A POLYGON references a vertex (7) that does not exist."},
  };
  for (const Case& c : cases) {
    KagModel model;
    load(model, "one.mdl", kOneBody);
    std::string path = write("bad.mdl", c.text);
    model.load(path.c_str());
    std::string messages = takeMessages();
    // Every failure message must begin with this prefix naming the path; the case's own cause may
    // appear anywhere after it.
    std::string top = "Unable to read \"" + path + "\". | ";
    EXPECT_EQ(messages.substr(0, top.size()), top) << c.text;
    EXPECT_NE(messages.find(c.messages), std::string::npos) << messages;
    // After the failed load the model must still match one.mdl: body a belongs to this model,
    // shares the root's axis glyphs, keeps its polygon, and the single material remains.
    ASSERT_EQ(model.bodyCount(), 1) << c.text;
    KagBody* a = model.findBody("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->model, &model);
    EXPECT_EQ(a->axisGlyphs, model.body(0)->axisGlyphs);
    EXPECT_EQ(a->elementCount, 1);
    EXPECT_EQ(model.numMaterials(), 1);
    EXPECT_TRUE(model.isValid());
  }
}

// A version-1 fixture takes the model-text path. pelvis hangs from the root (parent id 0) and
// keeps its three vertices and one bone.
TEST_F(KagModelFile, LoadsAVersionOneFileThroughTheModelText) {
  KagModel model;
  model.load(testsupport::fixturePath("modelfile", "pelvis.mdl").c_str());
  EXPECT_EQ(takeMessages(), "");
  KagBody* pelvis = model.findBody("pelvis");
  ASSERT_NE(pelvis, nullptr);
  EXPECT_EQ(pelvis->parentId(), 0);
  EXPECT_EQ(pelvis->vertices.count(), 3);
  EXPECT_EQ(pelvis->bones.count(), 1);
  ASSERT_NE(model.material(1), nullptr);
  // Lights stay with the version-1 data.
  EXPECT_EQ(model.lights().count(), 0u);
}

TEST_F(KagModelFile, ATextureThatCannotBeReadOnlyWarns) {
  KagModel model;
  std::string text = kOneBody;
  // Replacing zero characters inserts the TEXTURE block just before DIFFUSE. The unreadable
  // texture must only warn: the load succeeds, but the material holds no texture.
  text.replace(text.find("  DIFFUSE"), 0, "  TEXTURE {\n    NAME: missing.png\n  }\n");
  std::string messages = load(model, "tex.mdl", text);
  EXPECT_EQ(messages.substr(0, 32), "Warning: Could not read texture.");
  ASSERT_NE(model.material(1), nullptr);
  EXPECT_EQ(model.material(1)->textureCount(), 0);
  EXPECT_NE(model.body(1), nullptr);
}

TEST_F(KagModelFile, SavesWhatItLoads) {
  KagModel model;
  // Body b (id 4) hangs from a with translation (1, 2, 3) and rotation order X Z Y. The replace
  // lengths 18 and 21 are the lengths of the replaced text.
  std::string turned = bodySection("b", 4, "a");
  turned.replace(turned.find("TRANSLATION: 0 0 0"), 18, "TRANSLATION: 1 2 3");
  turned.replace(turned.find("ROTATION: 0 0 0 Z Y X"), 21, "ROTATION: 0.1 -0.2 0.3 X Z Y");
  std::string text = kOneBody + turned +
                     "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n    frown\n  }\n}\n";
  // Together with a slider group, b makes the save cover transforms, parents, materials and
  // sliders, all checked after reloading.
  EXPECT_EQ(load(model, "in.mdl", text), "");
  std::string out = dir / "out.mdl";
  model.save(out.c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(testsupport::readFile(out).substr(0, kHeader.size()), kHeader);

  KagModel again;
  again.load(out.c_str());
  EXPECT_EQ(takeMessages(), "");
  ASSERT_NE(again.body(4), nullptr);
  EXPECT_EQ(again.body(4)->parentId(), 1);
  // Each of the 16 transform elements must come back within 1e-6. Element 13 holding 2 matches the
  // translation's y of 2.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(again.body(4)->localTransform.m[i], model.body(4)->localTransform.m[i], 1e-6) << i;
  EXPECT_FLOAT_EQ(again.body(4)->localTransform.m[13], 2.0f);
  EXPECT_EQ(again.body(1)->name(), "a");
  EXPECT_EQ(again.body(1)->vertices.count(), 4);
  ASSERT_EQ(again.numMaterials(), 1);
  EXPECT_EQ(again.material(1)->name(), "skin");
  ASSERT_EQ(again.sliderGroups().count(), 1);
  EXPECT_EQ(again.sliderGroups()[0]->name, "face");
  EXPECT_EQ(again.sliderGroups()[0]->sliders.count(), 2);

  // A target in a missing directory is refused.
  std::string nowhere = dir / "no/such/dir/x.mdl";
  model.save(nowhere.c_str());
  EXPECT_NE(takeMessages(), "");
}

// Odd names and extreme numbers: read, saved, read again and saved again.
const std::string kOddModel =
    kHeader + bodySection("arm.(l)-1", 3, "GLOBAL") + bodySection("hand/\"x\"", 0, "arm.(l)-1") +
    "MATERIAL {\n  NAME: skin#2\n  EMISSION: 1e-30 -0 3.4e38\n  DIFFUSE: 0.123456789 1.17549435e-38 1e-45\n"
    "  SHININESS: 3.4028235e38\n  ALPHA: 0.333333343\n}\n"
    "SLIDER_GROUP {\n  NAME: face:1\n  SLIDERS {\n    big.smile\n    a\"b\n  }\n}\n"
    "VERTICES {\n  NAME: hv\n  COORDINATES {\n    1e-30 -0 3.4e38\n    -3.4028235e38 0.123456789 1.17549435e-38\n"
    "    1e-45 -1e-30 98765.4321\n  }\n  EFFECTS {\n"
    "    BLEND {\n      SLIDER_GROUP: face:1\n      SLIDER_NAME: big.smile\n      VECTORS {\n"
    "        1e-30 -0 3.4e38 2\n      }\n    }\n"
    "    FLEX {\n      BODY: arm.(l)-1\n      WEIGHTS {\n        1e-30 1\n        0.999999940 3\n      }\n    }\n"
    "  }\n}\n"
    "GEOMETRY {\n  BODY: hand/\"x\"\n  VERTICES: hv\n  TEXTURE_COORDINATES {\n    -0 1e-30\n    3.4e38 0.1\n  }\n"
    "  MATERIAL_GROUP {\n    MATERIAL: skin#2\n    BONES {\n      1e-30 -0 2 3.4e38 -1e-45 0.7\n    }\n"
    "    TEXTURED_POLYGONS {\n      1/1 2/2 3/1\n    }\n  }\n}\n";

// The bits of a float, so that -0 and 0 differ.
uint32_t bits(float f) {
  uint32_t u;
  // memcpy copies the float's bit pattern into the integer without reading the float through a
  // pointer of another type.
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Collects, in a fixed order, the bits of each float a save must carry: body translations, vertex
// coordinates, flex weights, blend offsets, bone ends, texture coordinate pairs, and the material
// values that are set. Two models give equal vectors only if every value sits in the same place
// bit for bit.
std::vector<uint32_t> valuesOf(KagModel& model) {
  std::vector<uint32_t> out;
  auto add = [&](std::initializer_list<float> fs) {
    for (float f : fs) out.push_back(bits(f));
  };
  for (KagBody* b : model.bodies()) {
    if (!b) continue;
    add({b->localTransform.m[12], b->localTransform.m[13], b->localTransform.m[14]});
    for (KagVertex* v : b->vertices) {
      add({v->x, v->y, v->z});
      for (const Kag_VertexEffect* e : v->effects) {
        // Flex and flex2 effects each contribute only their weight; any other effect kind adds
        // nothing except blend.
        if (e->kind == Ka_VertexEffect::kFlex) add({static_cast<const KagVertexFlexEffect*>(e)->weight});
        if (e->kind == Ka_VertexEffect::kFlex2) add({static_cast<const KagVertexFlex2Effect*>(e)->weight});
        if (e->kind == Ka_VertexEffect::kBlend) {
          const KtPoint& o = static_cast<const KagVertexBlendEffect*>(e)->offset;
          add({o.x, o.y, o.z});
        }
      }
    }
    for (const KagBone& bone : b->bones) add({bone.start.x, bone.start.y, bone.start.z, bone.end.x, bone.end.y, bone.end.z});
    // collectTextureCoords fills this list with pointers that this function deletes itself, from
    // the tail, once their values are read.
    KtDoubleLinkedList pairs;
    b->collectTextureCoords(pairs);
    for (KtDLListReadCursor c(&pairs); !c.atEnd(); c.next()) {
      auto* tc = static_cast<KaTextureCoords*>(c.data());
      add({tc->s, tc->t});
    }
    while (!pairs.isEmpty()) delete static_cast<KaTextureCoords*>(pairs.remove(pairs.tail()));
  }
  for (KagMaterial* m : model.materials()) {
    if (!m) continue;
    KaMDMaterial record;
    // The record's fields are optional, so only the ones it sets are added and compared.
    m->toMaterialRecord(record);
    // Each value the record sets; a missing one shows as the order of the rest.
    for (const KtOptional<KtFColor>* c : {&record.emission, &record.diffuse})
      if (c->isSet()) add({c->constValue()->r, c->constValue()->g, c->constValue()->b});
    for (const KtOptional<float>* f : {&record.shininess, &record.alpha})
      if (f->isSet()) add({*f->constValue()});
  }
  return out;
}

TEST_F(KagModelFile, ReadSaveReadKeepsOddNamesAndExtremeNumbers) {
  KagModel model;
  ASSERT_EQ(load(model, "odd.mdl", kOddModel), "");
  std::vector<uint32_t> read = valuesOf(model);
  // The count fixes how many values take part, so a value lost on load would show here rather than
  // pass unnoticed.
  ASSERT_EQ(read.size(), 43u);
  // Body 4 is the hand. Its first vertex must keep the sign of -0 and the exact bits of 1e-30 and
  // 3.4e38 as read.
  const KagVertex& v = *model.body(4)->vertices[0];
  EXPECT_EQ(std::vector<uint32_t>({bits(v.x), bits(v.y), bits(v.z)}),
            std::vector<uint32_t>({bits(1e-30f), bits(-0.0f), bits(3.4e38f)}));
  // Saving the read model, loading that file and saving again must give the same values, names and
  // bytes. The names use dots, parentheses, a slash, quotes, a hash and a colon.
  std::string first = dir / "first.mdl", second = dir / "second.mdl";
  model.save(first.c_str());
  ASSERT_EQ(takeMessages(), "");

  KagModel again;
  again.load(first.c_str());
  ASSERT_EQ(takeMessages(), "");
  EXPECT_EQ(valuesOf(again), read);
  ASSERT_NE(again.body(4), nullptr);
  EXPECT_EQ(again.body(3)->name(), "arm.(l)-1");
  EXPECT_EQ(again.body(4)->name(), "hand/\"x\"");
  EXPECT_EQ(again.body(4)->parentId(), 3);
  EXPECT_EQ(again.material(1)->name(), "skin#2");
  ASSERT_EQ(again.sliderGroups().count(), 1);
  EXPECT_EQ(again.sliderGroups()[0]->name, "face:1");
  EXPECT_EQ(again.sliderGroups()[0]->sliders[0].name, "big.smile");
  EXPECT_EQ(again.sliderGroups()[0]->sliders[1].name, "a\"b");
  // What was read back is written the same way.
  again.save(second.c_str());
  EXPECT_EQ(takeMessages(), "");
  // Byte-equal files show that the writer formats values read back from its own output
  // identically.
  EXPECT_EQ(testsupport::readFile(second), testsupport::readFile(first));
}

TEST_F(KagModelFile, RefusesFifosDevicesAndDirectoriesAtOnce) {
  std::string fifo = dir / "pipe.mdl";
  // Opening a FIFO for reading blocks until a writer appears, so a load that opened it would hang
  // the test. Each refusal must leave a message and keep body 1.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  KagModel model;
  load(model, "one.mdl", kOneBody);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string(dir / "")}) {
    model.load(path.c_str());
    EXPECT_NE(takeMessages(), "") << path;
    EXPECT_NE(model.body(1), nullptr) << path;
  }
  // Saving is tried on the FIFO and the directory, but not on /dev/zero; each attempt must leave a
  // message.
  for (const std::string& path : {fifo, std::string(dir / "")}) {
    model.save(path.c_str());
    EXPECT_NE(takeMessages(), "") << path;
  }
}

// A save that fails while writing leaves the old file whole.
TEST_F(KagModelFile, AFailedSaveKeepsTheOldFile) {
  // The old file's bytes and the directory listing together show the write failed without touching
  // the target or leaving extra files.
  KagModel model;
  load(model, "one.mdl", kOneBody);
  std::string out = dir / "out.mdl";
  testsupport::writeFile(out, "old contents\n");
  // A tab in a body name cannot be read back: the writer refuses it.
  model.body(1)->setName("a\tb");
  model.save(out.c_str());
  EXPECT_NE(takeMessages(), "");
  EXPECT_EQ(testsupport::readFile(out), "old contents\n");
  // No temporary file stays beside it.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"one.mdl", "out.mdl"}));
}

// Builds a model by hand. An empty model text yields just the root; arm (id 1) goes under the root
// and hand (id 2) under arm.
TEST_F(KagModelFile, WritesBlanksInNamesAsUnderscores) {
  KagModel model;
  model.buildFromModelData(KaModelText());
  KagBody* arm = model.addBody(model.body(0), 1);
  arm->setName("left arm");
  KagBody* hand = model.addBody(arm, 2);
  hand->setName("hand");
  KagVertex* corners[3];
  for (int i = 0; i < 3; ++i) {
    corners[i] = new KagVertex;
    // Corner i lies at (0,0), (1,0) or (0,1): x is 1 only for i == 1 and y only for i == 2.
    corners[i]->x = float(i == 1);
    corners[i]->y = float(i == 2);
    arm->vertices.append(corners[i]);
  }
  KaMaterial dark;
  dark.name = "dark skin";
  KagMaterial* material = model.material(model.addMaterial(dark));
  // Two textured polygons sharing the pair (0.5, 0.5).
  for (int k = 0; k < 2; ++k) {
    auto* p = new KagTexturedPolygon;
    p->material = material;
    KtDArray<KagVertex*> vs;
    KtDArray<KaTextureCoords> pairs;
    for (int i = 0; i < 3; ++i) {
      // Polygon k starts at corner k, so the second polygon's first vertex is corners[1].
      vs.append(corners[(i + k) % 3]);
      KaTextureCoords tc;
      // The first pair is (0.5, 0.5) in both polygons. The others are (k+i, 0): (1,0) and (2,0)
      // for k=0, then (2,0) and (3,0) for k=1. That makes four distinct pairs, the count checked
      // below.
      tc.s = i == 0 ? 0.5f : float(k + i);
      tc.t = i == 0 ? 0.5f : 0.0f;
      pairs.append(tc);
    }
    p->setVertices(vs);
    p->setTextureCoords(pairs);
    arm->addElement(p);
  }
  KaModelText text;
  model.toModelData(text, false);
  ASSERT_EQ(text.bodies.count(), 2u);
  // The blank in "left arm" becomes an underscore both in the body's own name and where hand names
  // its parent.
  EXPECT_EQ(text.bodies.at(0)->name, "left_arm");
  EXPECT_EQ(text.bodies.at(1)->parentName, "left_arm");
  EXPECT_EQ(*text.bodies.at(1)->id.constValue(), 2);
  ASSERT_EQ(text.vertexGroups.count(), 1u);
  EXPECT_EQ(text.vertexGroups.at(0)->name, "left_arm_vertices");
  ASSERT_EQ(text.geometry.count(), 1u);
  const KaMDGeometry& g = *text.geometry.at(0);
  EXPECT_EQ(g.body, "left_arm");
  EXPECT_EQ(g.vertices, "left_arm_vertices");
  EXPECT_EQ(g.textureCoords.count(), 4);
  const KaMDMaterialGroup& group = *g.materialGroups.at(0);
  // The group and the MATERIAL record name the material alike.
  EXPECT_EQ(group.material, "dark_skin");
  ASSERT_EQ(text.materials.count(), 1u);
  EXPECT_EQ(text.materials.at(0)->name, "dark_skin");
  ASSERT_EQ(group.texturedPolygons.count(), 2u);
  // Both polygons start with the shared pair, which has index 1. The second polygon's first
  // vertex, corners[1], has vertex index 2; both indexes count from 1.
  EXPECT_EQ(group.texturedPolygons.at(0)[0].textureIndex, 1);
  EXPECT_EQ(group.texturedPolygons.at(1)[0].textureIndex, 1);
  EXPECT_EQ(group.texturedPolygons.at(1)[0].vertexIndex, 2);

  KaModelText bodiesOnly;
  // Passing true keeps the bodies and writes no geometry.
  model.toModelData(bodiesOnly, true);
  EXPECT_EQ(bodiesOnly.bodies.count(), 2u);
  EXPECT_EQ(bodiesOnly.geometry.count(), 0u);
}

// Body b, under a, gets one vertex with a flex effect, flex2 effects toward bodies 3 and 40, and a
// blend on the face group's first slider.
TEST_F(KagModelFile, WritesFlexAndBlendEffects) {
  KagModel model;
  EXPECT_EQ(load(model, "in.mdl",
                 kOneBody + bodySection("b", 2, "a") + bodySection("c", 3, "GLOBAL") +
                     "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n"),
            "");
  KagBody& b = *model.body(2);
  KagVertex* v = new KagVertex;
  b.vertices.append(v);
  v->addEffect(new KagVertexFlexEffect(0.25f));
  v->addEffect(new KagVertexFlex2Effect(0.5f, 3));
  v->addEffect(new KagVertexFlex2Effect(0.5f, 40));
  auto* blend = new KagVertexBlendEffect;
  blend->offset = KtPoint(1, 2, 3);
  blend->sliderGroup = model.sliderGroups()[0];
  blend->sliderIndex = 0;
  v->addEffect(blend);
  b.buildEffectVertices();
  KaModelText text;
  model.toModelData(text, false);
  const KaMDVertexGroup* group = text.vertexGroupByName("b_vertices");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->effects.count(), 1u);
  const KaMDVEffects& effects = *group->effects.at(0);
  // Two flex records result: the plain flex one names a, b's parent, with weight 0.25, and the
  // other names c, id 3. None names body 40, which the model lacks.
  ASSERT_EQ(effects.flexEffects.count(), 2u);
  EXPECT_EQ(effects.flexEffects.at(0)->body, "a");
  EXPECT_EQ(effects.flexEffects.at(0)->weights[0].weight, 0.25f);
  EXPECT_EQ(effects.flexEffects.at(1)->body, "c");
  ASSERT_EQ(effects.blendEffects.count(), 1u);
  // The blend is written against the slider's name, taken from sliderIndex 0 in the group.
  EXPECT_EQ(effects.blendEffects.at(0)->sliderName, "smile");
  EXPECT_EQ(effects.blendEffects.at(0)->vectors[0].y, 2.0f);
}

// Version-1 data keeps the parent link (3 under 1), the single polygon and its material id 1.
TEST_F(KagModelFile, ConvertsToVersionOneData) {
  KagModel model;
  load(model, "one.mdl", kOneBody + bodySection("b", 3, "a"));
  KaModel old;
  model.toOldModel(old);
  ASSERT_NE(old.body(3), nullptr);
  EXPECT_EQ(old.body(3)->parentId(), 1);
  EXPECT_EQ(old.polygons.count(), 1);
  EXPECT_EQ(old.polygons[0]->materialId, 1);
  EXPECT_EQ(old.materials.count(), 1u);

  // And back: the elements reach the bodies the model has.
  KagModel rebuilt;
  // Rebuilding starts from an empty model with only body 1 added under the root, so the old
  // polygon has exactly one body it can land on.
  rebuilt.buildFromModelData(KaModelText());
  rebuilt.addBody(rebuilt.body(0), 1);
  rebuilt.addOldModelGeometry(old);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(rebuilt.body(1)->elementCount, 1);
  // The element must point at the rebuilt model's own material 1, not at one from the source
  // model.
  EXPECT_EQ(rebuilt.body(1)->elements[0]->material, rebuilt.material(1));
}

// Body a (1) is doubled about its origin and body b (2) is doubled too; body 9 does not exist.
// Vertices and b's bone double, and removeScaling brings them back exactly and leaves no undo
// scaling.
TEST_F(KagModelFile, ScalesAndRestoresBodies) {
  KagModel model;
  load(model, "one.mdl",
       kOneBody + bodySection("b", 2, "a") +
           "GEOMETRY {\n  BODY: b\n  MATERIAL_GROUP {\n    MATERIAL: skin\n    BONES {\n      0 0 1 0 2 0\n"
           "    }\n  }\n}\n");
  KagBody& a = *model.body(1);
  std::vector<float> before;
  for (KagVertex* v : a.vertices) before.insert(before.end(), {v->x, v->y, v->z});

  KaScaling scaling;
  KaBodyScaling doubled(1, 0);
  doubled.scaling = KtPoint(2, 2, 2);
  a.localTransform.getOrigin(doubled.originToOrigin);
  scaling.addBodyScaling(doubled);
  KaBodyScaling boneScaling(2, 0);
  boneScaling.scaling = KtPoint(2, 2, 2);
  scaling.addBodyScaling(boneScaling);
  KaBodyScaling absent(9, 0);
  absent.scaling = KtPoint(3, 3, 3);
  scaling.addBodyScaling(absent);

  model.setScaling(scaling);
  for (int i = 0; i < a.vertices.count(); ++i) {
    EXPECT_FLOAT_EQ(a.vertices[i]->x, 2 * before[size_t(3 * i)]);
    EXPECT_FLOAT_EQ(a.vertices[i]->z, 2 * before[size_t(3 * i + 2)]);
  }
  // The bone end (0, 2, 0) doubles to (0, 4, 0).
  EXPECT_EQ(xyz(model.body(2)->bones[0].end), (std::vector<float>{0, 4, 0}));
  // Scaling an absent id must not create a body.
  EXPECT_EQ(model.body(9), nullptr);
  model.removeScaling();
  for (int i = 0; i < a.vertices.count(); ++i) {
    EXPECT_FLOAT_EQ(a.vertices[i]->x, before[size_t(3 * i)]);
    EXPECT_FLOAT_EQ(a.vertices[i]->z, before[size_t(3 * i + 2)]);
  }
  EXPECT_EQ(xyz(model.body(2)->bones[0].end), (std::vector<float>{0, 2, 0}));
  EXPECT_EQ(model.undoScaling(), nullptr);

  // A scaling for a body id the model lacks changes nothing.
  KaScaling onlyAbsent;
  onlyAbsent.addBodyScaling(absent);
  // Only the absent body is scaled, so points and bones stay put. An undo scaling still exists
  // afterwards but holds no entry for body 9.
  model.setScaling(onlyAbsent);
  for (int i = 0; i < a.vertices.count(); ++i)
    EXPECT_EQ(xyz(KtPoint(a.vertices[i]->x, a.vertices[i]->y, a.vertices[i]->z)),
              std::vector<float>(before.begin() + 3 * i, before.begin() + 3 * i + 3));
  EXPECT_EQ(xyz(model.body(2)->bones[0].end), (std::vector<float>{0, 2, 0}));
  ASSERT_NE(model.undoScaling(), nullptr);
  EXPECT_FALSE(model.undoScaling()->hasBodyScaling(9));
  model.removeScaling();
}

TEST_F(KagModelFile, AFlexTiedVertexFollowsItsNeighbourHalfWay) {
  KagModel model;
  load(model, "one.mdl", kOneBody + bodySection("b", 2, "a"));
  KagBody& b = *model.body(2);
  // b's origin sits 10 along z from a's. The base and rest world transforms are refreshed so the
  // flex effect works from this position.
  b.localTransform.setOrigin(KtPoint(0, 0, 10));
  b.baseTransform = b.localTransform;
  b.updateRestWorldTransforms();
  auto* v = new KagVertex;
  v->x = 1;
  v->addEffect(new KagVertexFlexEffect(0.5f));
  b.vertices.append(v);
  b.buildEffectVertices();

  // a is doubled about its own origin; b's origin stays.
  KaScaling scaling;
  KaBodyScaling doubled(1, 0);
  doubled.scaling = KtPoint(2, 2, 2);
  scaling.addBodyScaling(doubled);
  model.setScaling(scaling);
  // In a's frame the vertex lies at (1, 0, 10): carried along it goes to
  // (2, 0, 20), which is (2, 0, 10) in b's frame; half-way is (1.5, 0, 5).
  EXPECT_FLOAT_EQ(v->x, 1.5f);
  EXPECT_FLOAT_EQ(v->z, 5.0f);
  model.removeScaling();
}

}  // namespace

namespace {

// Version 1.30 lies inside the supported range of 1.00 through 2.00.
const std::string kV1Header = "Kem Graphic Model File\nv1.30\n";

// One version-1 body record: a marker line, then the name and id, then a fixed reference system
// block.
std::string v1Body(const std::string& name, int id) {
  return "X\n" + name + "\n" + std::to_string(id) + "\nReferenceSystemZero\n0\n1 0 0\n0 1 0\n0 0 1\n0 0 0\n";
}

// One version-1 material record with the given id and name.
std::string v1Material(int id, const std::string& name) { return "M " + std::to_string(id) + " " + name + "\n0\n"; }

// A face record on the given body with three vertex lines; body 0 places it on the root.
std::string v1Triangle(int body) { return "F " + std::to_string(body) + " 1 3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n"; }

}  // namespace

// What a version-2 file cannot hold back is refused by both savers, which
// then write nothing.
TEST_F(KagModelFile, VersionTwoSavesRefuseWhatCouldNotBeLoadedBack) {
  // Each row loads cleanly as version 1 but cannot be written as version 2. The cases are
  // duplicate material names, duplicate body names, "a b" becoming "a_b" and colliding with the
  // real "a_b", and geometry on the root.
  struct Row {
    const char* name;
    std::string records;
    std::string message;
  } rows[] = {
      {"two materials of one name", v1Body("a", 1) + v1Material(1, "skin") + v1Material(2, "skin"),
       "Multiple materials have name \"skin\"."},
      {"two bodies of one name", v1Body("a", 1) + v1Body("a", 2) + v1Material(1, "skin"),
       "Multiple bodies have name \"a\"."},
      {"a blank that becomes an underscore", v1Body("a b", 1) + v1Body("a_b", 2) + v1Material(1, "skin"),
       "Multiple bodies have name \"a_b\"."},
      {"geometry on the root", v1Body("a", 1) + v1Material(1, "skin") + v1Triangle(0),
       KaModel::kRootGeometryMessage},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string in = write("in.mdl", kV1Header + r.records);
    KaModel data;
    data.load(in.c_str());
    ASSERT_EQ(takeMessages(), "");
    std::string out = dir / "out.mdl";
    // KaModel::saveV2 and KagModel::save are both tried on the same input, and each must give the
    // row's message.
    data.saveV2(out.c_str());
    EXPECT_NE(takeMessages().find(r.message), std::string::npos);
    KagModel model;
    model.load(in.c_str());
    ASSERT_EQ(takeMessages(), "");
    model.save(out.c_str());
    EXPECT_NE(takeMessages().find(r.message), std::string::npos);
    // Only the input file remains, so neither saver left out.mdl or a temporary file behind.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in.mdl"});
  }
}

// Polygons and strips of fewer than three vertices: both readers drop them,
// so a version-1 model saved in version 2 loads back with the same elements.
TEST_F(KagModelFile, BothReadersDropPolygonsOfFewerThanThreeVertices) {
  // After one triangle come a two-vertex face and a two-vertex strip. The reader must warn about
  // each degenerate element without failing the load.
  std::string in = write("in.mdl", kV1Header + v1Body("a", 1) + v1Material(1, "skin") + v1Triangle(1) +
                                       "F 1 1 2\n0 0 0 -1\n1 0 0 -1\nT 1 1 2 0 0 0 0 -1 0 1 0 0 -1\n");
  KaModel data;
  data.load(in.c_str());
  std::string messages = takeMessages();
  EXPECT_NE(messages.find("Degenerate polygon removed."), std::string::npos) << messages;
  EXPECT_EQ(messages.find("Unable"), std::string::npos) << messages;
  EXPECT_EQ(data.polygons.count(), 1);
  EXPECT_EQ(data.tMeshes.count(), 0);
  std::string out = dir / "out.mdl";
  // The saved version-2 file must load back with the same single polygon and no strips.
  data.saveV2(out.c_str());
  ASSERT_EQ(takeMessages(), "");
  KaModel back;
  back.load(out.c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(back.polygons.count(), 1);
  EXPECT_EQ(back.tMeshes.count(), 0);
}

}  // namespace ZTCL_TEST_FILE_ID
