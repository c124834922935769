#include "fitting/KpBone.h"

#include <cstring>
#include <ostream>

namespace {

const char* const kRootName = "ReferenceSystemZero";

// Visit marks held in the order word while levels are computed.
const uint32_t kUnvisited = 0;
const uint32_t kDone = 1;
const uint32_t kInProgress = 2;

int compareNames(const char* a, const KpBone* b) { return std::strcmp(a, b->name.chars()); }

// The bones of a name subtree in pre-order (node, left subtree, right subtree),
// without recursion: a tree built from sorted names is as deep as it is long.
void preorder(KpBone* top, KtDArray<KpBone*>& out) {
  if (!top) return;
  KtDArray<KpBone*> stack;
  stack.append(top);
  while (stack.count() > 0) {
    KpBone* b = stack.last();
    stack.resize(stack.count() - 1);
    out.append(b);
    if (b->right) stack.append(b->right);
    if (b->left) stack.append(b->left);
  }
}

// The link that holds bone in its tree: its tree parent's left or right link,
// chosen by name; null for the tree root.
KpBone** placeOf(KpBone* bone, const char* name) {
  KpBone* u = bone->up;
  if (!u) return nullptr;
  return compareNames(name, u) < 0 ? &u->left : &u->right;
}

// Level of b from its parent chain, without recursion. A bone met again while
// its chain is open closes a loop: the bone that reached it counts as having no
// parent, and the answer is false.
bool computeLevel(KpBone* b, KtDArray<KpBone*>& path) {
  path.resize(0);
  bool ok = true;
  int32_t level = 0;
  KpBone* cur = b;
  for (;;) {
    if (cur->order == kDone) {
      level = cur->level + 1;
      break;
    }
    if (cur->order == kInProgress) {
      ok = false;
      level = 0;
      break;
    }
    if (!cur->parent) {
      cur->level = 0;
      cur->order = kDone;
      level = 1;
      break;
    }
    cur->order = kInProgress;
    path.append(cur);
    cur = cur->parent;
  }
  for (int i = path.count() - 1; i >= 0; --i) {
    path[i]->level = level++;
    path[i]->order = kDone;
  }
  return ok;
}

}  // namespace

KpBone::KpBone(const char* boneName, const char* parentBoneName, const KtPose& pose, KpBone* tree, int32_t boneId)
    : id(boneId),
      name(boneName ? boneName : ""),
      parentName(parentBoneName ? parentBoneName : ""),
      local(pose),
      base(pose),
      world(pose) {
  if (!tree) return;
  KpBone* node = tree->nameTreeRoot();
  const char* key = name.chars();
  for (;;) {
    int c = compareNames(key, node);
    if (c == 0) {
      // Replace node in place: take over its links, then destroy it detached.
      left = node->left;
      right = node->right;
      up = node->up;
      if (left) left->up = this;
      if (right) right->up = this;
      if (KpBone** place = placeOf(this, key)) *place = this;
      node->left = node->right = node->up = nullptr;
      delete node;
      return;
    }
    KpBone** link = c < 0 ? &node->left : &node->right;
    if (!*link) {
      *link = this;
      up = node;
      return;
    }
    node = *link;
  }
}

KpBone::~KpBone() {
  // Take the bone out of its name tree: the left subtree takes its place and
  // the right one hangs below the rightmost node of the left one.
  KpBone* replacement = left ? left : right;
  if (left && right) {
    KpBone* rightmost = left;
    while (rightmost->right) rightmost = rightmost->right;
    rightmost->right = right;
    right->up = rightmost;
  }
  if (replacement) replacement->up = up;
  if (KpBone** place = placeOf(this, name.chars())) *place = replacement;
  left = right = up = nullptr;

  while (KtDLListNode* node = dofStore.tail()) delete static_cast<KtDofAxis*>(dofStore.remove(node));
  while (KtDLListNode* node = markerStore.tail()) delete static_cast<KtMarkerRecord*>(markerStore.remove(node));
  dofs = nullptr;
  markers = fitMarkers = nullptr;
  children.clear();
  // Volatile, so the store outlives the end of the object's lifetime.
  *static_cast<volatile uint64_t*>(&tag) = 0;
}

void KpBone::deleteTree(KpBone* bone) {
  while (bone) {
    KpBone* remembered = bone->right ? bone->right : bone->left;
    delete bone;
    bone = remembered ? remembered->nameTreeRoot() : nullptr;
  }
}

KpBone* KpBone::nameTreeRoot() {
  KpBone* b = this;
  while (b->up) b = b->up;
  return b;
}

KpBone* KpBone::findByName(const KpBone* bone, const char* boneName) {
  if (!bone || !boneName) return nullptr;
  KpBone* node = const_cast<KpBone*>(bone)->nameTreeRoot();
  while (node) {
    int c = compareNames(boneName, node);
    if (c == 0) return node;
    node = c < 0 ? node->left : node->right;
  }
  return nullptr;
}

int KpBone::parentExists() const { return findByName(this, parentName.chars()) ? 1 : 0; }

int KpBone::checkParents() const {
  KtDArray<KpBone*> bones;
  preorder(const_cast<KpBone*>(this), bones);
  for (KpBone* b : bones) {
    if (!b->unfolded) continue;
    KpBone* p = findByName(b, b->parentName.chars());
    if (!p || !p->unfolded) return 0;
  }
  return 1;
}

void KpBone::linkParents() {
  KtDArray<KpBone*> bones;
  preorder(this, bones);
  for (KpBone* b : bones) {
    if (b->name.compare(kRootName) == 0)
      b->parent = nullptr;
    else if (b->unfolded)
      b->parent = findByName(b, b->parentName.chars());
  }
}

int KpBone::computeLevels() {
  KtDArray<KpBone*> bones, path;
  preorder(nameTreeRoot(), bones);
  for (KpBone* b : bones) b->order = kUnvisited;
  int ok = 1;
  for (KpBone* b : bones)
    if (b->unfolded && b->order != kDone && !computeLevel(b, path)) ok = 0;
  for (KpBone* b : bones) b->order = kUnvisited;
  return ok;
}

void KpBone::buildEvaluationOrder() {
  KpBone* root = nameTreeRoot();
  root->linkParents();
  root->computeLevels();

  KtDArray<KpBone*> bones;
  preorder(root, bones);
  int32_t highest = -1;
  for (KpBone* b : bones) {
    if (b->unfolded && b->level > highest) highest = b->level;
    b->prev = b->next = nullptr;
  }
  if (highest < 0) return;
  // Levels come from parent chains within the tree, so they stay below its size.
  KtDArray<KtDArray<KpBone*> > buckets(highest + 1);
  for (KpBone* b : bones)
    if (b->unfolded) buckets[b->level].append(b);

  KpBone* last = nullptr;
  uint32_t n = 0;
  for (const KtDArray<KpBone*>& bucket : buckets) {
    for (KpBone* b : bucket) {
      b->prev = last;
      if (last) last->next = b;
      b->order = n++;
      last = b;
    }
  }
}

KpBone* KpBone::firstInOrder() {
  KpBone* b = this;
  while (b->prev) b = b->prev;
  return b;
}

KpBone* KpBone::lastInOrder() {
  KpBone* b = this;
  while (b->next) b = b->next;
  return b;
}

uint32_t KpBone::countInOrder() {
  uint32_t n = 0;
  for (KpBone* b = firstInOrder(); b; b = b->next) ++n;
  return n;
}

KpBone* KpBone::boneAtIndex(uint32_t n) {
  KpBone* b = firstInOrder();
  for (; n > 0 && b->next; --n) b = b->next;
  return b;
}

KpBone* KpBone::findById(int32_t boneId) {
  for (KpBone* b = firstInOrder(); b; b = b->next)
    if (b->id == boneId) return b;
  return nullptr;
}

int KpBone::containsId(int32_t boneId) { return findById(boneId) ? 1 : 0; }

void KpBone::removeChild(KpBone* child) {
  for (int i = children.count() - 1; i >= 0; --i) {
    if (children[i] == child) {
      children.removeAt(i);
      return;
    }
  }
}

void KpBone::removeChildAt(int i) { children.removeAt(i); }

void KpBone::addDofs(const KtDoubleLinkedList& list) {
  KtDofAxis** link = &dofs;
  while (*link) link = &(*link)->next;
  for (KtDLListRange r(&list); !r.done(); r.next()) {
    KtDofAxis* record = static_cast<KtDofAxis*>(r.data());
    dofStore.append(record);
    *link = record;
    link = &record->next;
  }
}

void KpBone::printNameTree(std::ostream& out) const {
  KtDArray<const KpBone*> stack;
  const KpBone* b = this;
  while (b || stack.count() > 0) {
    for (; b; b = b->left) stack.append(b);
    b = stack.last();
    stack.resize(stack.count() - 1);
    out << b->name.chars() << "   " << b->parentName.chars() << "\n";
    b = b->right;
  }
}

void KpBone::printOrder(std::ostream& out) {
  out << countInOrder() << "\n";
  for (KpBone* b = firstInOrder(); b; b = b->next) {
    if (b->prev) out << "\n";
    out << b->name.chars() << "  " << b->parentName.chars() << "  " << b->order << "  " << uint32_t(b->level);
  }
}
