// The bone tree: insertion, replacement, search and removal in the name tree,
// destruction of a whole tree, parent links and levels, the evaluation list
// and the two printed forms.

#include <gtest/gtest.h>

#include <sstream>

#include "FittingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// R's right subtree: pelvis with head (left, arm below it) and thigh (right,
// spine below it). Kinematically pelvis and arm hang from the root, thigh and
// spine from pelvis, head from spine.
struct Body : Skeleton {
  KpBone* pelvis = add("pelvis", kRoot, KtPose(), 1);
  KpBone* thigh = add("thigh", "pelvis", KtPose(), 2);
  KpBone* spine = add("spine", "pelvis", KtPose(), 3);
  KpBone* head = add("head", "spine", KtPose(), 4);
  KpBone* arm = add("arm", kRoot, KtPose(), 5);
};

}  // namespace

TEST(KpBone, NameTreeOrdersBonesByName) {
  Body s;
  EXPECT_EQ(s.root->right, s.pelvis);
  EXPECT_EQ(s.pelvis->up, s.root);
  EXPECT_EQ(s.pelvis->left, s.head);
  EXPECT_EQ(s.pelvis->right, s.thigh);
  EXPECT_EQ(s.thigh->left, s.spine);
  EXPECT_EQ(s.head->left, s.arm);
  EXPECT_EQ(treeSize(s.root), 6);

  EXPECT_EQ(KpBone::findByName(s.arm, "spine"), s.spine);
  EXPECT_EQ(KpBone::findByName(s.spine, kRoot), s.root);
  // Smaller than every name: walks left to a null link.
  EXPECT_EQ(KpBone::findByName(s.thigh, "0"), nullptr);
  EXPECT_EQ(KpBone::findByName(s.thigh, "zz"), nullptr);
  EXPECT_EQ(KpBone::findByName(nullptr, "arm"), nullptr);
  EXPECT_EQ(s.spine->nameTreeRoot(), s.root);

  std::ostringstream out;
  s.root->printNameTree(out);
  EXPECT_EQ(out.str(),
            "ReferenceSystemZero   ReferenceSystemZero\narm   ReferenceSystemZero\nhead   spine\n"
            "pelvis   ReferenceSystemZero\nspine   pelvis\nthigh   pelvis\n");
}

TEST(KpBone, SameNameReplacesTheBoneInPlace) {
  Body s;
  // The old head carries records, which go with it.
  addDof(s.head, kRotate, 0, 1);
  new KtMarkerRecord(1, kMarkerFixed, KtVector3d(1, 0, 0), s.head);
  KpBone* arm = s.arm;

  KpBone* replacement = s.add("head", "pelvis", KtPose(), 40);
  EXPECT_EQ(treeSize(s.root), 6);
  EXPECT_EQ(KpBone::findByName(s.root, "head"), replacement);
  EXPECT_EQ(replacement->up, s.pelvis);
  EXPECT_EQ(s.pelvis->left, replacement);
  EXPECT_EQ(replacement->left, arm);
  EXPECT_EQ(arm->up, replacement);
  EXPECT_EQ(replacement->right, nullptr);
  EXPECT_EQ(replacement->id, 40);
}

TEST(KpBone, RemovingARootHangsTheRightSubtreeBelowTheLeftOnesRightmostNode) {
  // R with F on the left (A left and H right below it) and T on the right.
  KpBone* r = new KpBone("R", "R", KtPose(), nullptr, 0);
  KpBone* f = new KpBone("F", "R", KtPose(), r, 1);
  KpBone* t = new KpBone("T", "R", KtPose(), r, 2);
  KpBone* h = new KpBone("H", "F", KtPose(), r, 3);
  KpBone* a = new KpBone("A", "F", KtPose(), r, 4);

  delete r;
  EXPECT_EQ(f->up, nullptr);
  EXPECT_EQ(f->nameTreeRoot(), f);
  EXPECT_EQ(h->right, t);
  EXPECT_EQ(t->up, h);
  EXPECT_EQ(f->left, a);
  EXPECT_EQ(treeSize(f), 4);
  for (const char* name : {"A", "F", "H", "T"}) EXPECT_NE(KpBone::findByName(a, name), nullptr) << name;

  // A leaf alone goes when deleteTree starts at it; the rest stays.
  KpBone::deleteTree(a);
  EXPECT_EQ(f->left, nullptr);
  EXPECT_EQ(treeSize(f), 3);
  // From the root, every bone goes (the sanitizer sees any left behind).
  KpBone::deleteTree(f);
  KpBone::deleteTree(nullptr);
}

TEST(KpBone, EvaluationOrderRunsByLevelInNameTreePreOrder) {
  Body s;
  s.root->buildEvaluationOrder();
  EXPECT_EQ(orderNames(s.head),
            std::vector<std::string>({kRoot, "pelvis", "arm", "thigh", "spine", "head"}));
  const std::pair<KpBone*, int> levels[] = {{s.root, 0},  {s.pelvis, 1}, {s.arm, 1},
                                            {s.thigh, 2}, {s.spine, 2},  {s.head, 3}};
  uint32_t order = 0;
  for (auto [bone, level] : levels) {
    EXPECT_EQ(bone->level, level) << bone->name.chars();
    EXPECT_EQ(bone->order, order++) << bone->name.chars();
  }
  EXPECT_EQ(s.root->parent, nullptr);
  EXPECT_EQ(s.head->parent, s.spine);
  EXPECT_EQ(s.spine->prev, s.thigh);
  EXPECT_EQ(s.root->prev, nullptr);
  EXPECT_EQ(s.head->next, nullptr);

  EXPECT_EQ(s.thigh->firstInOrder(), s.root);
  EXPECT_EQ(s.arm->lastInOrder(), s.head);
  EXPECT_EQ(s.spine->countInOrder(), 6u);
  EXPECT_EQ(s.root->boneAtIndex(2), s.arm);
  EXPECT_EQ(s.root->boneAtIndex(6), s.head);
  EXPECT_EQ(s.head->findById(3), s.spine);
  EXPECT_EQ(s.head->findById(9), nullptr);
  EXPECT_EQ(s.root->containsId(5), 1);
  EXPECT_EQ(s.root->containsId(6), 0);
}

TEST(KpBone, PrintOrderWritesTheCountAndOneLinePerBone) {
  Skeleton alone;
  alone.root->buildEvaluationOrder();
  std::ostringstream one;
  alone.root->printOrder(one);
  EXPECT_EQ(one.str(), "1\nReferenceSystemZero  ReferenceSystemZero  0  0");

  Skeleton s;
  s.add("B1", kRoot);
  s.root->buildEvaluationOrder();
  std::ostringstream two;
  s.root->printOrder(two);
  EXPECT_EQ(two.str(), "2\nReferenceSystemZero  ReferenceSystemZero  0  0\nB1  ReferenceSystemZero  1  1");
}

TEST(KpBone, ParentNamesThatMatchNothingLeaveTheBoneAtLevelZero) {
  Body s;
  EXPECT_EQ(s.root->checkParents(), 1);
  KpBone* lost = s.add("lost", "nowhere", KtPose(), 6);
  // The root never gets a parent, whatever its parent name says.
  s.root->parentName = "pelvis";
  EXPECT_EQ(lost->parentExists(), 0);
  EXPECT_EQ(s.head->parentExists(), 1);
  EXPECT_EQ(s.root->checkParents(), 0);
  EXPECT_EQ(s.thigh->checkParents(), 1);  // a subtree without the lost bone

  s.root->buildEvaluationOrder();
  EXPECT_EQ(s.root->parent, nullptr);
  EXPECT_EQ(lost->parent, nullptr);
  EXPECT_EQ(lost->level, 0);
  EXPECT_EQ(orderNames(s.root), std::vector<std::string>({kRoot, "lost", "pelvis", "arm", "thigh", "spine", "head"}));

  // A parent name that names a folded bone fails the check too.
  delete lost;
  s.root->parentName = kRoot;
  s.spine->unfolded = 0;
  EXPECT_EQ(s.root->checkParents(), 0);
}

TEST(KpBone, ParentLoopsFailTheLevelsButStillOrderEveryBone) {
  Skeleton s;
  KpBone* a = s.add("a", "b");
  KpBone* b = s.add("b", "a");
  KpBone* c = s.add("c", "b");
  s.root->linkParents();
  EXPECT_EQ(s.root->computeLevels(), 0);
  for (KpBone* bone : {a, b, c}) {
    EXPECT_GE(bone->level, 0);
    EXPECT_LE(bone->level, 3);
    EXPECT_EQ(bone->order, 0u);  // visit marks cleared
  }
  EXPECT_EQ(c->level, b->level + 1);
  s.root->buildEvaluationOrder();
  EXPECT_EQ(s.root->countInOrder(), 4u);
}

TEST(KpBone, RemoveChildTakesTheLastOccurrence) {
  Skeleton s;
  KpBone* a = s.add("a", kRoot);
  KpBone* b = s.add("b", kRoot);
  s.root->children.append(a);
  s.root->children.append(b);
  s.root->children.append(a);
  s.root->removeChild(a);
  ASSERT_EQ(s.root->children.count(), 2);
  EXPECT_EQ(s.root->children[0], a);
  EXPECT_EQ(s.root->children[1], b);
  s.root->removeChild(s.root);
  EXPECT_EQ(s.root->children.count(), 2);
  s.root->removeChildAt(0);
  ASSERT_EQ(s.root->children.count(), 1);
  EXPECT_EQ(s.root->children[0], b);
}

}  // namespace ZTCL_TEST_FILE_ID
