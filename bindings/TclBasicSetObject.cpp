/*
 * Keeps each data set's members in a linked list in creation order, with a name index that points
 * at each member's list node, and hands out default names "<kind>n" from the lowest free number.
 * create appends a node, indexes it and marks its default number taken; destroy finds the member
 * through the index, unlinks it, drops the index entry, gives its number back and deletes the
 * member, then its data. Path queries split off the first word and pass the rest to that member.
 * The macro at the end defines each traits' newMember and deleteMember and instantiates the
 * template for the seven sets.
 */
#include "bindings/TclBasicSetObject.h"

#include "base/KtStrUtil.h"
#include "bindings/Tcl3DDataObject.h"
#include "bindings/TclBodyDefObject.h"
#include "bindings/TclModelObject.h"
#include "bindings/TclMotionObject.h"
#include "bindings/TclProbDefObject.h"
#include "bindings/TclScalingObject.h"
#include "bindings/TclTakeMetaDataObject.h"
#include "defs/Kh3DData.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"
#include "defs/KtMetaDataTag.h"
#include "graphics/KagModel.h"
#include "model/KaScaling.h"
#include "motion/KaMotion.h"
#include "shell/TclHandler.h"

namespace {

// A name that an object path can reach: not empty, no dot (paths are split at
// dots), no white space.
bool validMemberName(const KtStr& name) {
  if (name.length() == 0) return false;
  for (int i = 0; i < name.length(); ++i) {
    char c = name.chars()[i];
    // Besides the dot, these are the six characters that isspace treats as white space in the
    // default locale.
    if (c == '.' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return false;
  }
  return true;
}

}  // namespace

// Always takes the tail node, so members go in reverse creation order; deleteMember deletes each
// member before its data.
template <class Traits>
TclBasicSetObject<Traits>::~TclBasicSetObject() {
  while (members_.count() > 0) Traits::deleteMember(static_cast<Member*>(members_.remove(members_.lastNode())));
}

template <class Traits>
KtDArray<KtStr>& TclBasicSetObject<Traits>::classList() {
  // One list per traits type, shared by every set of that type and filled on the first null-path
  // request.
  static KtDArray<KtStr> list;
  return list;
}

template <class Traits>
const KtDArray<KtStr>& TclBasicSetObject<Traits>::classes(const KtStr& path) {
  if (path.isNull()) {
    KtDArray<KtStr>& list = classList();
    if (list.count() == 0) {
      list.append(Traits::kClassName);
      appendClassNames(list);
    }
    return list;
  }
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  // Only the first word names a member; the rest of the path, possibly null, is that member's to
  // answer.
  if (Member* member = findMember(head)) return member->classes(rest);
  return TclObject::classes(path);
}

template <class Traits>
TclObjectRef TclBasicSetObject<Traits>::object(const KtStr& path) {
  if (path.isNull()) return TclObjectRef{this, 0};
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  if (Member* member = findMember(head)) return member->object(rest);
  return TclObjectRef{};
}

template <class Traits>
typename TclBasicSetObject<Traits>::Member* TclBasicSetObject<Traits>::findMember(const KtStr& name) {
  if (name.isNull()) return nullptr;
  // The key is built from the bytes and the explicit length, matching how create and destroy build
  // it.
  auto it = byName_.find(std::string(name.chars(), size_t(name.length())));
  return it == byName_.end() ? nullptr : static_cast<Member*>(it->second->data);
}

template <class Traits>
int TclBasicSetObject<Traits>::defaultNumber(const KtStr& name) {
  // With kind "model": "model12" has length 7, inside 6 < 7 <= 16, the prefix matches and the
  // digits give 12; "model", "model0", "model012" and "model1a" all give 0.
  static const int kKindLength = int(std::char_traits<char>::length(Traits::kKind));
  if (name.length() <= kKindLength || name.length() > kKindLength + 10) return 0;
  const char* p = name.chars();
  if (std::char_traits<char>::compare(p, Traits::kKind, size_t(kKindLength)) != 0) return 0;
  p += kKindLength;
  // A first digit of 1 to 9 rules out zero and leading zeros, so each number has exactly one
  // default name.
  if (*p < '1' || *p > '9') return 0;
  long long n = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
  }
  // Ten digits can pass INT32_MAX, so "model9999999999" gives 0 rather than a wrapped value.
  return n > INT32_MAX ? 0 : int(n);
}

template <class Traits>
void TclBasicSetObject<Traits>::numberTaken(int n) {
  if (n <= 0) return;
  // A number below nextNumber_ can only be newly taken from freeNumbers_, so removing it there
  // keeps the invariant.
  if (n < nextNumber_) {
    freeNumbers_.erase(n);
    return;
  }
  // A number above nextNumber_ is not recorded; the loop below skips over it once nextNumber_
  // reaches it.
  if (n != nextNumber_) return;
  // Past every number now taken in a row.
  for (;;) {
    ++nextNumber_;
    KtStr next(Traits::kKind);
    next.appendf("%d", nextNumber_);
    // Example: with model1 and a user-made model3, nextNumber_ is 2; creating model2 steps to 3,
    // finds model3, steps to 4 and stops. INT32_MAX ends the loop before the increment could
    // overflow.
    if (nextNumber_ == INT32_MAX || !findMember(next)) break;
  }
}

template <class Traits>
void TclBasicSetObject<Traits>::numberFreed(int n) {
  // Example: destroying model2 while nextNumber_ is 4 puts 2 in freeNumbers_, so the next default
  // create reuses model2.
  if (n > 0 && n < nextNumber_) freeNumbers_.insert(n);
}

template <class Traits>
void TclBasicSetObject<Traits>::registerCommands(TclHandler* handler) {
  static const char* const kMethods[] = {"members/0", "create/0-1", "destroy/1", nullptr};
  // The member class is registered before the set's own table.
  Member::registerCommands(handler);
  registerMethodTable(handler, Traits::kClassName, kMethods, handleCommand, nullptr);
}

template <class Traits>
int TclBasicSetObject<Traits>::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record,
                            [](TclObject* set, TclHandler* handler, const KtStr& method, int n, const char** words,
                               const char* path) {
                              // The record gives back the generic object, which is cast to this
                              // set type to reach runMethod.
                              return static_cast<TclBasicSetObject*>(set)->runMethod(handler, method, n, words, path);
                            });
}

template <class Traits>
int TclBasicSetObject<Traits>::runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv,
                                         const char* path) {
  if (method == "create") return create(handler, argc, argv, path);
  if (method == "destroy") return destroy(handler, argv[0]);
  if (method == "members") return members(handler, path);
  return TclInterp::kNoCommand;
}

template <class Traits>
int TclBasicSetObject<Traits>::create(TclHandler* handler, int argc, const char** argv, const char* path) {
  TclInterp* interp = handler->interp();
  KtStr name;
  if (argc == 0) {
    // The first free name of the kind word and a number from 1.
    name = KtStr(Traits::kKind);
    // The smallest freed number wins over nextNumber_, so gaps left by destroy are filled first.
    name.appendf("%d", freeNumbers_.empty() ? nextNumber_ : *freeNumbers_.begin());
  } else {
    name = argv[0];
    if (!validMemberName(name)) {
      interp->setResult((KtStr("Invalid member name \"") + KtEscapeForMessage(name) + "\".").chars());
      return TclInterp::kError;
    }
    if (findMember(name)) {
      interp->setResult("Duplicate member name");
      return TclInterp::kError;
    }
  }
  // The index holds the node returned by append, so destroy can unlink it without searching the
  // list.
  byName_[std::string(name.chars(), size_t(name.length()))] = members_.append(Traits::newMember(name));
  // Runs for explicit names too: a script that creates "model1" by hand moves the default
  // numbering past it.
  numberTaken(defaultNumber(name));
  interp->setResult((KtStr(path) + "." + name).chars());
  return TclInterp::kOk;
}

template <class Traits>
int TclBasicSetObject<Traits>::destroy(TclHandler* handler, const char* member) {
  TclInterp* interp = handler->interp();
  TclObjectRef ref = handler->resolveTypedObject(member, Traits::kMemberClass, this);
  KtDLListNode* found = nullptr;
  // Only a member of this set is in its index under its own name.
  if (Member* candidate = ref.object && !ref.owned ? dynamic_cast<Member*>(ref.object) : nullptr) {
    const KtStr& name = candidate->name();
    auto it = byName_.find(std::string(name.chars(), size_t(name.length())));
    // The node under that name must hold this very object, so a same-named member of another set
    // is refused.
    if (it != byName_.end() && it->second->data == candidate) found = it->second;
  }
  if (ref.owned) delete ref.object;  // made for this call: never a member
  if (!found) {
    interp->setResult((KtStr("No such ") + Traits::kKind + " in this set.").chars());
    return TclInterp::kError;
  }
  // The name is read from the still-living member, so the index entry and its number are handled
  // before deleteMember deletes it.
  Member* gone = static_cast<Member*>(members_.remove(found));
  const KtStr& goneName = gone->name();
  byName_.erase(std::string(goneName.chars(), size_t(goneName.length())));
  numberFreed(defaultNumber(goneName));
  Traits::deleteMember(gone);
  interp->resetResult();
  return TclInterp::kOk;
}

template <class Traits>
int TclBasicSetObject<Traits>::members(TclHandler* handler, const char* path) {
  KtDArray<KtStr> paths;
  // The cursor walks from the head, giving creation order.
  for (KtDLListReadCursor c(&members_); !c.atEnd(); c.next())
    paths.append(KtStr(path) + "." + static_cast<Member*>(c.data())->name());
  handler->interp()->setResult(TclInterp::mergeArray(paths).chars());
  return TclInterp::kOk;
}

// Members that hold their data object: the member gets the new data and its
// name, and gives the data back through data() when it goes.
#define ZTCL_DATA_MEMBERS(Traits)                                                            \
  Traits::Member* Traits::newMember(const KtStr& name) { return new Member(new Data, name); } \
  void Traits::deleteMember(Member* member) {                                                \
    Data* data = member->data();                                                             \
    delete member;                                                                           \
    delete data;                                                                             \
  }                                                                                          \
  template class TclBasicSetObject<Traits>;

// Each use defines the traits' two functions and explicitly instantiates the template, matching
// the extern template declarations in the header.
ZTCL_DATA_MEMBERS(TclModelSetTraits)
ZTCL_DATA_MEMBERS(TclProbDefSetTraits)
ZTCL_DATA_MEMBERS(TclBodyDefSetTraits)
ZTCL_DATA_MEMBERS(TclMotionSetTraits)
ZTCL_DATA_MEMBERS(TclTakeMetaDataSetTraits)
ZTCL_DATA_MEMBERS(Tcl3DDataSetTraits)
ZTCL_DATA_MEMBERS(TclScalingSetTraits)
#undef ZTCL_DATA_MEMBERS

TclModelSetObject::~TclModelSetObject() = default;
TclProbDefSetObject::~TclProbDefSetObject() = default;
TclBodyDefSetObject::~TclBodyDefSetObject() = default;
TclMotionSetObject::~TclMotionSetObject() = default;
TclTakeMetaDataSetObject::~TclTakeMetaDataSetObject() = default;
Tcl3DDataSetObject::~Tcl3DDataSetObject() = default;
TclScalingSetObject::~TclScalingSetObject() = default;
