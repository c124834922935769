/*
 * Exercises KagAnim against small hand-built KagModel body trees. The tests check how the per-body
 * records in bodyData, and the id-to-slot table bodyIndex, follow the model's body table. They
 * check how shadow casting, body matrices and hiding are read from those records, and how a
 * mapping fills bodyMaps by body id. They also check that copying, assigning, hanging children and
 * destruction keep parent and drawable links consistent. Each test builds its own models and
 * animations on the stack, and some rely on destructors running at the end of an inner scope to
 * check unlinking.
 */
#include "animation/KagAnim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/animation/AnimTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Body 0 with body 1 under it.
void makeModel(KagModel& model) {
  // The table gets three slots but only two are filled, leaving slot 2 empty;
  // BodyRecordsFollowTheModelTable expects records only for the filled slots, a count of 2.
  model.bodies().resize(3);
  // The bodies go straight into the table rather than through addBody, so the parent link is made
  // by hand with addChild.
  auto* root = new KagBody;
  root->setId(0);
  auto* arm = new KagBody;
  arm->setId(1);
  root->addChild(arm);
  model.bodies()[0] = root;
  model.bodies()[1] = arm;
}

}  // namespace

// With makeModel's two bodies, bodyRecord maps an id to its record and gives null for a negative
// id, the empty slot 2, and ids past the table.
TEST(KagAnim, BodyRecordsFollowTheModelTable) {
  KagModel model;
  makeModel(model);
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  EXPECT_EQ(anim.magic, KagAnim::kMagic);
  EXPECT_EQ(anim.frame, &anim.ownFrame);
  ASSERT_EQ(anim.bodyData.count(), 2);
  ASSERT_NE(anim.bodyRecord(1), nullptr);
  EXPECT_EQ(anim.bodyRecord(1)->bodyId, 1);
  // 2 is the empty slot; 3 and 100000 lie past the three-slot table.
  for (int id : {-1, 2, 3, 100000}) EXPECT_EQ(anim.bodyRecord(id), nullptr) << id;
  KagAnim empty;
  EXPECT_EQ(empty.bodyData.count(), 0);
  // A default animation has no model and no motion, so it has no records and no current frame
  // record.
  EXPECT_EQ(empty.currentFrameRecord(false), nullptr);
}

// Each row sets the animation's flags and body 1's record, then checks bodyCastsShadow. In these
// rows noShadows or a hidden body gives false. The record's castShadows and wireframe win over the
// animation's only when hasFlags is set, and wireframe on the winning side gives false. An id
// without a record gives false.
TEST(KagAnim, ShadowDecision) {
  KagModel model;
  makeModel(model);
  struct Row {
    const char* name;
    uint8_t noShadows, hidden, recordFlags, recordCast, recordWire, animCast, animWire;
    int id;
    bool casts;
  } rows[] = {
      {"defaults", 0, 0, 0, 1, 0, 1, 0, 1, true},
      {"no shadows", 1, 0, 0, 1, 0, 1, 0, 1, false},
      {"hidden body", 0, 1, 0, 1, 0, 1, 0, 1, false},
      {"animation says no", 0, 0, 0, 1, 0, 0, 0, 1, false},
      {"animation wireframe", 0, 0, 0, 1, 0, 1, 1, 1, false},
      {"record says no over the animation", 0, 0, 1, 0, 0, 1, 0, 1, false},
      {"record says yes over the animation", 0, 0, 1, 1, 0, 0, 0, 1, true},
      {"record wireframe", 0, 0, 1, 1, 1, 1, 0, 1, false},
      {"record flags unused without hasFlags", 0, 0, 0, 0, 1, 1, 0, 1, true},
      {"id without a record", 0, 0, 0, 1, 0, 1, 0, 7, false},
  };
  // A fresh animation per row, so one row's flags cannot carry into the next.
  for (const Row& row : rows) {
    KagAnim anim(&model, nullptr, nullptr, nullptr);
    anim.noShadows = row.noShadows;
    // Body 1 has a record because makeModel fills slot 1; the last row asks about id 7, which has
    // none, to take the null path.
    KagAnimBodyData_t& record = *anim.bodyRecord(1);
    record.hidden = row.hidden;
    record.drawAttr.hasFlags = row.recordFlags;
    record.drawAttr.castShadows = row.recordCast;
    record.drawAttr.wireframe = row.recordWire;
    anim.drawAttr.castShadows = row.animCast;
    anim.drawAttr.wireframe = row.animWire;
    EXPECT_EQ(anim.bodyCastsShadow(row.id), row.casts) << row.name;
  }
}

// The motion's frame at index 1 is the one currentFrameRecord finds when ownFrame is 2, and its
// first value 2.5 is expected in m(3, 0) once a mapping drives body 1.
TEST(KagAnim, BodyMatrixFromTheMappingAtTheCurrentFrame) {
  KagModel model;
  makeModel(model);
  KaMotion motion(1, 2);
  motion.frame(1)->values()[0] = 2.5f;
  KaUnlockedMapping mapping;
  auto* map = new KaUnlockedBodyMap(1);
  map->appendTransform(1, 1);  // TX by variable 1
  ASSERT_TRUE(mapping.addBodyMap(map));
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  anim.setMotion(&motion);
  // m starts as all zeros so the test can see that a failing bodyMatrix leaves it untouched.
  KtCoordSystem m(0.0f);

  // Without a mapping there is no pose.
  anim.ownFrame = 2;
  ASSERT_NE(anim.currentFrameRecord(false), nullptr);
  // Without a mapping bodyMatrix returns false even though a frame record exists.
  EXPECT_FALSE(anim.bodyMatrix(m, *model.body(1), anim.currentFrameRecord(false)));
  EXPECT_EQ(m, KtCoordSystem(0.0f));

  anim.setMapping(&mapping);
  ASSERT_TRUE(anim.bodyMatrix(m, *model.body(1), anim.currentFrameRecord(false)));
  EXPECT_FLOAT_EQ(m(3, 0), 2.5f);
  // Body 0 has no body map in the mapping, and a null frame record also gives false.
  EXPECT_FALSE(anim.bodyMatrix(m, *model.body(0), anim.currentFrameRecord(false)));
  EXPECT_FALSE(anim.bodyMatrix(m, *model.body(1), nullptr));
  // The motion has no frame for 3, so the lookup returns null.
  anim.ownFrame = 3;
  EXPECT_EQ(anim.currentFrameRecord(false), nullptr);
}

namespace {

// A drawable that draws nothing.
using animtest::Marker;

// reset's table of 101 slots with bodies 0, 1, 3 and 5 (5 under 1).
void makeSparseModel(KagModel& model) {
  model.reset();
  // Ids 1, 3 and 5 are sparse on purpose, so the index built from them has gaps marked -1.
  KagBody* one = model.addBody(model.body(0), 1);
  model.addBody(model.body(0), 3);
  model.addBody(one, 5);
}

// Body ids of the records in their stored order.
std::vector<int> ids(const KagAnim& anim) {
  std::vector<int> out;
  for (const KagAnimBodyData_t& record : anim.bodyData) out.push_back(record.bodyId);
  return out;
}

// Copy of the id-to-slot table, where -1 marks an id without a record.
std::vector<int> index(const KagAnim& anim) { return std::vector<int>(anim.bodyIndex.begin(), anim.bodyIndex.end()); }

using animtest::items;

}  // namespace

TEST(KagAnim, ConstructionDefaults) {
  KagModel model;
  makeSparseModel(model);
  KaMotion motion(1, 3);
  int aux = 0;
  // The last argument is kept only as the auxObject pointer.
  KagAnim anim(&model, nullptr, &motion, &aux);
  EXPECT_TRUE(anim.isValid());
  EXPECT_EQ(anim.magic, 0x987654u);
  EXPECT_STREQ(anim.name.chars(), "Animation");
  EXPECT_FALSE(anim.hidden);
  EXPECT_EQ(anim.parent, nullptr);
  EXPECT_EQ(anim.attachedBodyId, -1);
  EXPECT_EQ(anim.mode, 2);
  EXPECT_TRUE(anim.isPickable());
  EXPECT_EQ(anim.model, &model);
  EXPECT_EQ(anim.getMotion(), &motion);
  EXPECT_TRUE(anim.hasMotion());
  EXPECT_EQ(anim.auxObject, &aux);
  EXPECT_EQ(anim.frame, &anim.ownFrame);
  EXPECT_EQ(*anim.frame, 0);
  // The constructor leaves the frame index to setMotion.
  EXPECT_EQ(anim.frameIndexSize(), 0);
  EXPECT_EQ(anim.firstFrame, 1);
  EXPECT_EQ(anim.frameOffset, 0);
  EXPECT_EQ(anim.frameFallback, 0);
  EXPECT_EQ(anim.materialAlpha, -1.0f);
  EXPECT_EQ(anim.markSizePercent, 100.0f);
  EXPECT_EQ(anim.drawDrawables, 1);
  EXPECT_EQ(anim.markVariant, 1);
  EXPECT_EQ(anim.drawElements, 1);
  ASSERT_NE(anim.cullState, nullptr);
  EXPECT_EQ(*anim.cullState, 0);
  EXPECT_TRUE(anim.paletteMaterials.isEmpty());
  EXPECT_EQ(anim.matrix, KtCoordSystem::identity);
  // A new animation culls nothing; a new body record culls back faces.
  EXPECT_EQ(anim.drawAttr.cullBackFaces, 0);
  EXPECT_EQ(anim.drawAttr.deformVertices, 1);
  EXPECT_EQ(anim.drawAttr.castShadows, 1);
  EXPECT_EQ(anim.drawAttr.paletteTint, 0.5f);
  EXPECT_FALSE(anim.drawAttr.overrideColor.isSet());
  ASSERT_EQ(anim.bodyData.count(), 4);
  // Records are packed in id order 0, 1, 3, 5, so slot 2 is body 3's record.
  EXPECT_EQ(anim.bodyData[2].drawAttr.cullBackFaces, 1);
  EXPECT_EQ(anim.bodyData[2].selectionStamp, 0u);

  KagAnim empty;
  EXPECT_STREQ(empty.name.chars(), "Animation");
  EXPECT_EQ(empty.model, nullptr);
  EXPECT_EQ(empty.bodyData.count(), 0);
  EXPECT_EQ(empty.drawAttr.cullBackFaces, 0);
  EXPECT_FALSE(empty.hasMotion());

  // The live words are cleared by the destructor.
  alignas(KagAnim) unsigned char storage[sizeof(KagAnim)];
  // Placement new into a local buffer lets the test read the bytes at magic's offset after the
  // destructor has run, without the memory being freed.
  auto* dying = new (storage) KagAnim(&model, nullptr, nullptr, nullptr);
  const size_t at = size_t(reinterpret_cast<unsigned char*>(&dying->magic) - storage);
  // Eight bytes from magic's offset are read as one word, so magic and whatever shares that word
  // must all be zero after destruction.
  dying->~KagAnim();
  uint64_t word;
  std::memcpy(&word, storage + at, sizeof word);
  EXPECT_EQ(word, 0u);

  // Static selection settings shared by every KagAnim; the counter is only checked to be at least
  // 1.
  EXPECT_EQ(KagAnim::selectionStyle, 0);
  EXPECT_EQ(KagAnim::currentSelectionColor, 0x0000FFFFu);
  EXPECT_EQ(KagAnim::selectionColor, 0x00FFFFFFu);
  EXPECT_GE(KagAnim::selectionCounter, 1u);
}

// With bodies 0, 1, 3 and 5 in a 101-slot table, bodyIndex stops at the highest id, 6 entries
// rather than 101, while bodyData holds one record per body.
TEST(KagAnim, BodyTablesFollowTheModelTable) {
  KagModel model;
  makeSparseModel(model);
  ASSERT_EQ(model.bodies().count(), 101);
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  // For example id 3 maps to slot 2 and id 5 to slot 3; the absent ids 2 and 4 map to -1.
  EXPECT_EQ(index(anim), (std::vector<int>{0, 1, -1, 2, -1, 3}));
  EXPECT_EQ(ids(anim), (std::vector<int>{0, 1, 3, 5}));
  EXPECT_EQ(anim.bodyRecord(5), &anim.bodyData[3]);
  for (int id : {-1, 2, 4, 6, 100}) EXPECT_EQ(anim.bodyRecord(id), nullptr) << id;

  // Dropping the model keeps the records; rebuilding without one empties them.
  anim.setModel(nullptr);
  EXPECT_EQ(anim.bodyData.count(), 4);
  anim.rebuildBodyData();
  EXPECT_EQ(anim.bodyData.count(), 0);
  EXPECT_EQ(anim.bodyIndex.count(), 0);

  // A model with no bodies rebuilds at once through setModel, leaving both tables empty.
  KagModel none;
  anim.setModel(&none);
  EXPECT_EQ(anim.bodyData.count(), 0);
  EXPECT_EQ(anim.bodyIndex.count(), 0);
}

// addModelBody and removeModelBody resync the tables, and a body that stays keeps its record's
// flags, stamps, color and drawable lists.
TEST(KagAnim, SyncKeepsTheRecordsOfBodiesThatStay) {
  KagModel model;
  makeSparseModel(model);
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  KagAnim child(nullptr, nullptr, nullptr, nullptr);
  Marker onBody, late;
  KagAnimBodyData_t& three = *anim.bodyRecord(3);
  three.hidden = 1;
  three.selected = 1;
  three.selectionStamp = 42;
  three.showMark = 1;
  three.drawAttr.wireframe = 1;
  three.drawAttr.overrideColor.set(0x123456);
  three.drawables.append(&onBody);
  onBody.attach(&anim, model.body(3));
  three.lateDrawables.append(&late);
  late.attach(&anim, model.body(3));
  // Hanging child on body 3 adds it to that record's drawables after onBody and to its childAnims,
  // which the checks below see kept.
  ASSERT_TRUE(anim.insertChild(&child, -1, 3));

  // Adding id 2 under body 1 fills the gap: ids 3 and 5 each move up one slot, from 2 and 3 to 3
  // and 4.
  KagBody* two = anim.addModelBody(model.body(1), 2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(index(anim), (std::vector<int>{0, 1, 2, 3, -1, 4}));
  EXPECT_EQ(ids(anim), (std::vector<int>{0, 1, 2, 3, 5}));
  EXPECT_EQ(anim.bodyRecord(2)->hidden, 0);
  const KagAnimBodyData_t& kept = *anim.bodyRecord(3);
  EXPECT_EQ(kept.hidden, 1);
  EXPECT_EQ(kept.selected, 1);
  EXPECT_EQ(kept.selectionStamp, 42u);
  EXPECT_EQ(kept.showMark, 1);
  EXPECT_EQ(kept.drawAttr.wireframe, 1);
  ASSERT_TRUE(kept.drawAttr.overrideColor.isSet());
  EXPECT_EQ(*kept.drawAttr.overrideColor.constValue(), 0x123456u);
  EXPECT_EQ(items(kept.drawables), (std::vector<KagDrawable*>{&onBody, &child}));
  EXPECT_EQ(items(kept.lateDrawables), (std::vector<KagDrawable*>{&late}));
  EXPECT_EQ(items(kept.childAnims), (std::vector<KagAnim*>{&child}));

  // Removing body 1 drops its record; ids 2, 3 and 5 move down to slots 1, 2 and 3.
  anim.removeModelBody(1);
  EXPECT_EQ(index(anim), (std::vector<int>{0, -1, 1, 2, -1, 3}));
  EXPECT_EQ(ids(anim), (std::vector<int>{0, 2, 3, 5}));
  EXPECT_EQ(anim.bodyRecord(3)->selectionStamp, 42u);
  // Id 3 is already in use, so addModelBody returns null and no record is added.
  EXPECT_EQ(anim.addModelBody(model.body(0), 3), nullptr);  // taken
  EXPECT_EQ(anim.bodyData.count(), 4);
}

// Renaming body 3 to 7 moves its record, hidden flag included, to the new id and updates
// attachedBodyId of every drawable attached to it, in drawables and lateDrawables alike.
TEST(KagAnim, ChangeModelBodyIdMovesRecordsAndAttachedDrawables) {
  KagModel model;
  makeSparseModel(model);
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  Marker onThree, lateOnThree, onOne;
  anim.bodyRecord(3)->drawables.append(&onThree);
  onThree.attach(&anim, model.body(3));
  anim.bodyRecord(3)->lateDrawables.append(&lateOnThree);
  lateOnThree.attach(&anim, model.body(3));
  anim.bodyRecord(1)->drawables.append(&onOne);
  onOne.attach(&anim, model.body(1));
  anim.hideBody(3);

  anim.changeModelBodyId(3, 7);
  EXPECT_EQ(model.body(7)->id(), 7);
  // The index grows to 8 entries; records stay sorted by id, so id 5 is now slot 2 and id 7 slot
  // 3.
  EXPECT_EQ(index(anim), (std::vector<int>{0, 1, -1, -1, -1, 2, -1, 3}));
  ASSERT_NE(anim.bodyRecord(7), nullptr);
  EXPECT_EQ(anim.bodyRecord(7)->hidden, 1);
  EXPECT_EQ(items(anim.bodyRecord(7)->drawables), (std::vector<KagDrawable*>{&onThree}));
  EXPECT_EQ(onThree.attachedBodyId, 7);
  EXPECT_EQ(lateOnThree.attachedBodyId, 7);
  EXPECT_EQ(onThree.attachedBody(), model.body(7));
  // A drawable on another body keeps its id.
  EXPECT_EQ(onOne.attachedBodyId, 1);

  // A change the model refuses (the id is taken) renames nothing.
  anim.changeModelBodyId(7, 1);
  // The model refuses 7 to 1 because id 1 exists, so records and attached ids are unchanged.
  EXPECT_EQ(onThree.attachedBodyId, 7);
  EXPECT_EQ(anim.bodyRecord(7)->hidden, 1);
  EXPECT_EQ(anim.bodyRecord(1)->hidden, 0);
  EXPECT_EQ(items(anim.bodyRecord(1)->drawables), (std::vector<KagDrawable*>{&onOne}));
}

// bodyMaps is indexed by body id and sized to the highest mapped id plus one; an empty mapping
// still gives a single empty entry.
TEST(KagAnim, MappingFillsBodyMapsById) {
  KagAnim anim;
  KaUnlockedMapping empty;
  anim.setMapping(&empty);
  ASSERT_EQ(anim.bodyMaps.count(), 1);
  EXPECT_EQ(anim.bodyMaps[0].bodyMap(), nullptr);

  KaLockedMapping mapping;
  auto* three = new KaUnlockedBodyMap(3);
  auto* seven = new KaUnlockedBodyMap(7);
  three->appendTransform(1, 1);
  seven->appendTransform(2, 2);
  // Added in reverse id order to show that bodyMaps is ordered by id, not by insertion.
  ASSERT_TRUE(mapping.addBodyMap(seven));
  ASSERT_TRUE(mapping.addBodyMap(three));
  KagAnim mapped(nullptr, &mapping, nullptr, nullptr);
  EXPECT_EQ(mapped.mapping, &mapping);
  ASSERT_EQ(mapped.bodyMaps.count(), 8);
  for (int id = 0; id < 8; ++id) {
    KaUnlockedBodyMap* expected = id == 3 ? three : id == 7 ? seven : nullptr;
    EXPECT_EQ(mapped.bodyMaps[id].bodyMap(), expected) << id;
    if (expected) {
      // With a locked mapping each filled entry also refers to the mapping's locked set.
      EXPECT_EQ(mapped.bodyMaps[id].locked(), &mapping.lockedSet()) << id;
    }
  }
  // Clearing the mapping empties bodyMaps and sliderGroupMaps together.
  mapped.setMapping(nullptr);
  EXPECT_EQ(mapped.mapping, nullptr);
  EXPECT_EQ(mapped.bodyMaps.count(), 0);
  EXPECT_EQ(mapped.sliderGroupMaps.count(), 0);
}

// The first setModel creates eight palette materials and sets paletteDirty; a later setModel keeps
// the same materials and does not set the flag again.
TEST(KagAnim, SetModelBuildsThePaletteOnce) {
  KagModel model, other;
  makeSparseModel(model);
  makeSparseModel(other);
  KagAnim anim;
  anim.setModel(&model);
  EXPECT_EQ(anim.bodyData.count(), 4);
  ASSERT_EQ(anim.paletteMaterials.count(), 8);
  EXPECT_EQ(anim.paletteDirty, 1);
  // Expected diffuse colors as 0-255 triples, compared after dividing by 255.
  const int expected[8][3] = {{0, 66, 159},   {86, 108, 127}, {172, 190, 74}, {206, 121, 73},
                              {112, 71, 190}, {143, 114, 160}, {79, 230, 250}, {74, 178, 98}};
  for (int i = 0; i < 8; ++i) {
    auto* diffuse = dynamic_cast<const Ka_MatRGBAttr*>(anim.paletteMaterials[i]->findAttr(Ka_MatAttr::kDiffuse));
    ASSERT_NE(diffuse, nullptr) << i;
    EXPECT_FLOAT_EQ(diffuse->r, expected[i][0] / 255.0f) << i;
    EXPECT_FLOAT_EQ(diffuse->g, expected[i][1] / 255.0f) << i;
    EXPECT_FLOAT_EQ(diffuse->b, expected[i][2] / 255.0f) << i;
  }
  KagMaterial* first = anim.paletteMaterials[0];
  // The flag is cleared by hand so the second setModel can be seen not to set it.
  anim.paletteDirty = 0;
  anim.setModel(&other);
  EXPECT_EQ(anim.paletteMaterials[0], first);
  EXPECT_EQ(anim.paletteDirty, 0);
  EXPECT_EQ(anim.model, &other);
}

// The copy constructor takes over the source's links and a set of plain settings, but not its
// frame, draw attributes, body record state or cull state; assignSettings takes over a different
// set, as the checks below show.
TEST(KagAnim, CopyAndAssignSettings) {
  KagModel model;
  makeSparseModel(model);
  KaMotion motion(1, 3);
  KaUnlockedMapping mapping;
  ASSERT_TRUE(mapping.addBodyMap(new KaUnlockedBodyMap(3)));
  KagAnim parent(&model, nullptr, nullptr, nullptr);
  KagAnim source(&model, &mapping, &motion, &parent);
  // source hangs from parent's body 1, so parentAnim and parentBody are set for the copy to pick
  // up.
  ASSERT_TRUE(parent.insertChild(&source, -1, 1));
  source.setReferenceBody(model.body(5));
  source.mode = 1;
  source.name = "walker";
  source.hidden = true;
  source.matrix.setOrigin(KtPoint(1, 2, 3));
  source.pickable = 0;
  source.frameFallback = 1;
  source.materialAlpha = 0.5f;
  source.markVariant = 2;
  source.noShadows = 1;
  source.depthOffset = 1;
  source.drawAttr.wireframe = 1;
  source.drawAttr.overrideColor.set(7);
  // The source's frame is 12; the copy gets its own frame at 0, while assignSettings carries 12
  // over.
  source.setFrame(12);
  source.hideBody(3);

  KagAnim copy(source);
  EXPECT_STREQ(copy.name.chars(), "walker");
  EXPECT_TRUE(copy.hidden);
  EXPECT_EQ(copy.parent, nullptr);
  EXPECT_EQ(copy.attachedBodyId, -1);
  EXPECT_EQ(copy.referenceBody, model.body(5));
  EXPECT_EQ(copy.mode, 1);
  EXPECT_EQ(copy.parentAnim, &parent);
  EXPECT_EQ(copy.parentBody, model.body(1));
  // The copy points at parent but was not added to parent's children.
  EXPECT_EQ(parent.children.count(), 1);  // the copy is no child of it
  EXPECT_EQ(copy.model, &model);
  EXPECT_EQ(copy.motion, &motion);
  EXPECT_EQ(copy.mapping, &mapping);
  EXPECT_EQ(copy.bodyMaps.count(), 4);
  EXPECT_EQ(copy.auxObject, &parent);
  EXPECT_EQ(copy.matrix, source.matrix);
  EXPECT_EQ(copy.pickable, 0);
  EXPECT_EQ(copy.frameFallback, 1);
  EXPECT_EQ(copy.materialAlpha, 0.5f);
  // Everything else starts afresh.
  EXPECT_EQ(copy.frame, &copy.ownFrame);
  EXPECT_EQ(copy.ownFrame, 0);
  EXPECT_EQ(copy.markVariant, 1);
  EXPECT_EQ(copy.noShadows, 0);
  EXPECT_EQ(copy.drawAttr.wireframe, 0);
  EXPECT_FALSE(copy.drawAttr.overrideColor.isSet());
  EXPECT_EQ(copy.drawAttr.cullBackFaces, 0);
  EXPECT_EQ(copy.bodyData.count(), 4);
  EXPECT_EQ(copy.bodyRecord(3)->hidden, 0);
  // Each animation gets its own cullState rather than sharing the source's.
  EXPECT_NE(copy.cullState, source.cullState);

  KagAnim assigned;
  KagAnim holder(&model, nullptr, nullptr, nullptr);
  // assigned hangs in holder first to show that assignSettings takes it out of its parent's lists.
  ASSERT_TRUE(holder.addChild(&assigned));
  assigned.assignSettings(source);
  EXPECT_STREQ(assigned.name.chars(), "walker");
  EXPECT_TRUE(assigned.hidden);
  // It leaves the parent it hung in, so the parent keeps no pointer to it.
  EXPECT_EQ(assigned.parent, nullptr);
  EXPECT_EQ(assigned.parentAnim, nullptr);
  EXPECT_EQ(assigned.attachedBodyId, -1);
  EXPECT_EQ(holder.children.count(), 0);
  EXPECT_EQ(holder.drawables.count(), 0u);
  EXPECT_EQ(assigned.model, &model);
  EXPECT_EQ(assigned.motion, &motion);
  EXPECT_EQ(assigned.bodyMaps.count(), 4);
  EXPECT_EQ(assigned.matrix, source.matrix);
  EXPECT_EQ(assigned.drawAttr.wireframe, 1);
  ASSERT_TRUE(assigned.drawAttr.overrideColor.isSet());
  EXPECT_EQ(*assigned.frame, 12);
  EXPECT_EQ(assigned.markVariant, 2);
  EXPECT_EQ(assigned.noShadows, 1);
  EXPECT_EQ(assigned.depthOffset, 1);
  EXPECT_EQ(assigned.frameFallback, 1);
  // assignSettings does not take pickable or materialAlpha: they keep the defaults 1 and -1.
  EXPECT_EQ(assigned.pickable, 1);
  EXPECT_EQ(assigned.materialAlpha, -1.0f);
  EXPECT_EQ(assigned.bodyData.count(), 4);
}

// updateAllBodiesHidden sets allBodiesHidden only when every record is hidden; hideBody on an id
// without a record, such as 2 or 400, changes nothing.
TEST(KagAnim, HidingAndAllBodiesHidden) {
  KagModel model;
  makeSparseModel(model);
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  anim.updateAllBodiesHidden();
  EXPECT_EQ(anim.allBodiesHidden, 0);
  for (int id : {0, 1, 3}) anim.hideBody(id);
  anim.hideBody(2);  // no record: ignored
  anim.hideBody(400);
  anim.updateAllBodiesHidden();
  EXPECT_EQ(anim.allBodiesHidden, 0);
  anim.hideBody(5);
  anim.updateAllBodiesHidden();
  EXPECT_EQ(anim.allBodiesHidden, 1);
  anim.showBody(3);
  EXPECT_EQ(anim.bodyRecord(3)->hidden, 0);
  anim.updateAllBodiesHidden();
  EXPECT_EQ(anim.allBodiesHidden, 0);

  KagAnim empty;
  // An animation with no records ends with allBodiesHidden at 1 after showAllBodies(true).
  empty.showAllBodies(true);
  EXPECT_EQ(empty.allBodiesHidden, 1);
}

// insertChild takes a position in the children list and a body id, where -1 hangs the child from
// the whole animation; addChild appends. So b at 0, then c at 1, leaves the order b, c, a.
TEST(KagAnim, InsertChildHangsFromTheWholeAnimationOrABody) {
  KagModel model;
  makeSparseModel(model);
  KagAnim root(&model, nullptr, nullptr, nullptr);
  KagAnim a, b, c, grandchild;
  root.markVariant = 2;
  root.setFrame(10);
  a.frameOffset = 3;
  b.frameOffset = 12;
  ASSERT_TRUE(root.addChild(&a));
  ASSERT_TRUE(b.addChild(&grandchild));
  ASSERT_TRUE(root.insertChild(&b, 0, 5));
  ASSERT_TRUE(root.insertChild(&c, 1, -1));
  EXPECT_EQ(std::vector<KagAnim*>(root.children.begin(), root.children.end()),
            (std::vector<KagAnim*>{&b, &c, &a}));

  EXPECT_EQ(a.parentAnim, &root);
  EXPECT_EQ(a.parentBody, nullptr);
  EXPECT_EQ(a.parent, &root);
  EXPECT_EQ(a.attachedBodyId, -1);
  // Only children hung from the whole animation go into root.drawables; b, hung on body 5, goes
  // into that record's lists instead.
  EXPECT_EQ(items(root.drawables), (std::vector<KagDrawable*>{&a, &c}));
  EXPECT_EQ(b.parentBody, model.body(5));
  EXPECT_EQ(b.attachedBodyId, 5);
  EXPECT_EQ(b.attachedBody(), model.body(5));
  EXPECT_EQ(items(root.bodyRecord(5)->childAnims), (std::vector<KagAnim*>{&b}));
  EXPECT_EQ(items(root.bodyRecord(5)->drawables), (std::vector<KagDrawable*>{&b}));
  // The mark variant goes to the whole subtree; the frame is not clamped for the child itself.
  EXPECT_EQ(grandchild.markVariant, 2);
  // A child's frame is the parent's frame minus the child's frameOffset: 10 - 3 = 7 for a and 10 -
  // 12 = -2 for b.
  EXPECT_EQ(*a.frame, 7);
  EXPECT_EQ(*b.frame, -2);
  EXPECT_EQ(*grandchild.frame, -1);

  // Refused: nothing, itself, an ancestor, a body without a record.
  KagAnim loose;
  EXPECT_FALSE(root.addChild(nullptr));
  EXPECT_FALSE(root.addChild(&root));
  EXPECT_FALSE(grandchild.addChild(&root));
  // Body 2 has no record and 999 lies past the table, so both are refused.
  EXPECT_FALSE(root.insertChild(&loose, -1, 2));
  EXPECT_FALSE(root.insertChild(&loose, -1, 999));
  EXPECT_EQ(root.children.count(), 3);
  EXPECT_EQ(loose.parentAnim, nullptr);
}

// When onBody, whole and marker leave the inner scope, their destructors take them out of every
// root list they were in, including the body records and translucentDrawables.
TEST(KagAnim, DestructionLeavesNoPointerBehind) {
  KagModel model;
  makeSparseModel(model);
  KagAnim root(&model, nullptr, nullptr, nullptr);
  {
    KagAnim onBody(&model, nullptr, nullptr, nullptr), whole;
    Marker marker;
    ASSERT_TRUE(root.insertChild(&onBody, -1, 3));
    ASSERT_TRUE(root.addChild(&whole));
    root.bodyRecord(1)->lateDrawables.append(&marker);
    marker.attach(&root, model.body(1));
    root.translucentDrawables.append(&marker);
  }
  EXPECT_EQ(root.children.count(), 0);
  EXPECT_EQ(root.drawables.count(), 0u);
  EXPECT_EQ(root.translucentDrawables.count(), 0u);
  EXPECT_EQ(root.bodyRecord(3)->drawables.count(), 0u);
  EXPECT_EQ(root.bodyRecord(3)->childAnims.count(), 0u);
  EXPECT_EQ(root.bodyRecord(1)->lateDrawables.count(), 0u);

  // A parent that goes first lets its children and drawables go, and shows
  // the hidden bodies of its whole subtree.
  KagAnim child(&model, nullptr, nullptr, nullptr), grandchild(&model, nullptr, nullptr, nullptr);
  Marker marker;
  {
    KagAnim parent(&model, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent.insertChild(&child, -1, 1));
    ASSERT_TRUE(child.addChild(&grandchild));
    parent.drawables.append(&marker);
    marker.attach(&parent, nullptr);
    child.hideBody(3);
    grandchild.hideBody(5);
    grandchild.updateAllBodiesHidden();
  }
  EXPECT_EQ(child.parentAnim, nullptr);
  EXPECT_EQ(child.parentBody, nullptr);
  EXPECT_EQ(child.parent, nullptr);
  EXPECT_EQ(marker.parent, nullptr);
  EXPECT_EQ(child.bodyRecord(3)->hidden, 0);
  EXPECT_EQ(grandchild.bodyRecord(5)->hidden, 0);
  // Only direct links to the destroyed parent are cleared; grandchild still hangs from child.
  EXPECT_EQ(grandchild.parentAnim, &child);
}

TEST(KagAnim, SpareRecordsWhenTheCountIsAheadOfTheTable) {
  // Two bodies counted, one of them gone from the table behind the model's back.
  KagModel model;
  model.reset();
  model.addBody(model.body(0), 1);
  KagBody* two = model.addBody(model.body(0), 2);
  // Body 2 is dropped from root's children and its slot nulled before deletion, so bodyCount still
  // counts 2 while only body 1 is in the table.
  model.body(0)->children.resize(1);
  model.bodies()[2] = nullptr;
  delete two;
  ASSERT_EQ(model.bodyCount(), 2);
  KagAnim anim(&model, nullptr, nullptr, nullptr);
  // bodyIndex covers only the ids found in the table, while a spare record with id -1 takes the
  // place of the missing body.
  EXPECT_EQ(index(anim), (std::vector<int>{0, 1}));
  EXPECT_EQ(ids(anim), (std::vector<int>{0, 1, -1}));
  anim.bodyRecord(1)->hidden = 1;
  // A resync keeps the spare record and body 1's hidden flag.
  anim.syncBodyData();
  EXPECT_EQ(ids(anim), (std::vector<int>{0, 1, -1}));
  EXPECT_EQ(anim.bodyRecord(1)->hidden, 1);
  // A spare record is no body: hiding every body hides them all.
  anim.hideBody(0);
  anim.updateAllBodiesHidden();
  EXPECT_EQ(anim.allBodiesHidden, 1);
}

// Hanging a child in another animation takes it out of the first one's children and body record
// lists. A child hung twice in one animation is listed twice, and moving it removes both entries.
TEST(KagAnim, ChildOfAnotherAnimationMovesWhenHungAgain) {
  KagModel model;
  makeSparseModel(model);
  KagAnim first(&model, nullptr, nullptr, nullptr), second;
  KagAnim child;
  ASSERT_TRUE(first.insertChild(&child, -1, 3));
  ASSERT_TRUE(second.addChild(&child));
  EXPECT_EQ(first.children.count(), 0);
  EXPECT_EQ(first.bodyRecord(3)->drawables.count(), 0u);
  EXPECT_EQ(first.bodyRecord(3)->childAnims.count(), 0u);
  EXPECT_EQ(child.parentAnim, &second);
  EXPECT_EQ(child.parentBody, nullptr);
  EXPECT_EQ(child.parent, &second);
  EXPECT_EQ(items(second.drawables), (std::vector<KagDrawable*>{&child}));
  // Hung twice in the same animation it is listed twice, and leaves both places at once.
  ASSERT_TRUE(second.addChild(&child));
  EXPECT_EQ(second.children.count(), 2);
  ASSERT_TRUE(first.addChild(&child));
  EXPECT_EQ(second.children.count(), 0);
  EXPECT_EQ(second.drawables.count(), 0u);
}

}  // namespace ZTCL_TEST_FILE_ID
