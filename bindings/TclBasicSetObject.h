#pragma once
// TclBasicSetObject<Traits> is one data set, a fixed child of the root object
// under which scripts create named members ("create"), list them ("members")
// and remove them ("destroy"). The set owns its members and the data object of
// each, and deletes them, last created first, when it goes. A path below the
// set begins with a member name; the first member of that name, in creation
// order, answers for the rest of the path.
// The traits fix the set's Tcl class, the kind word used for automatic member
// names and for messages, the member class and the data class, and they make
// and delete a member together with its data object. A member never deletes
// its data: the set deletes the member first, then the data.
// The seven sets are the final classes at the end of this header.

#include <set>
#include <string>
#include <unordered_map>

#include "base/KtArray.h"
#include "base/KtDoubleLinkedList.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;
class TclModelObject;
class TclProbDefObject;
class TclBodyDefObject;
class TclMotionObject;
class TclTakeMetaDataObject;
class Tcl3DDataObject;
class TclScalingObject;
class KagModel;
class KhProbDef;
class KhBodyDef;
class KaMotion;
class KtMetaDataTag;
class Kh3DData;
class KaScaling;

template <class Traits>
class TclBasicSetObject : public TclObject {
public:
  using Member = typename Traits::Member;

  TclBasicSetObject() = default;
  // Deletes the members from the last created to the first, each before its data.
  ~TclBasicSetObject() override;
  TclBasicSetObject(const TclBasicSetObject&) = delete;
  TclBasicSetObject& operator=(const TclBasicSetObject&) = delete;

  // Null path: the set's class list; otherwise the named member's answer for
  // the rest; no such member: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: the set, not owned; otherwise the named member's answer.
  TclObjectRef object(const KtStr& path) override;
  // The first member, in creation order, with that name; null when none.
  Member* findMember(const KtStr& name);
  int memberCount() const { return int(members_.count()); }

  // Registers the member class, then "members/0", "create/0-1", "destroy/1".
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs <Set>:<method>, path being the set's path as the command was given it.
  // create [name] -> the new member's path; "Duplicate member name" when taken;
  // 'Invalid member name "<name>".' for an empty name or one holding a dot or
  // white space, which no object path could reach.
  // destroy member -> empty; "No such <kind> in this set." unless a member of this set.
  // members -> Tcl list of the members' paths in creation order.
  // Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  static KtDArray<KtStr>& classList();
  int create(TclHandler* handler, int argc, const char** argv, const char* path);
  int destroy(TclHandler* handler, const char* member);
  int members(TclHandler* handler, const char* path);
  // The number n of a default name "<kind>n" (decimal, no sign or leading
  // zero, n >= 1); 0 for any other name.
  static int defaultNumber(const KtStr& name);
  // Keeps the free default numbers in step with a name taken or given back.
  void numberTaken(int n);
  void numberFreed(int n);

  KtDoubleLinkedList members_;  // Member*, owned
  // Each member's node by name: names are unique within a set.
  std::unordered_map<std::string, KtDLListNode*> byName_;
  // Every default number below nextNumber_ is taken except those in freeNumbers_.
  int nextNumber_ = 1;
  std::set<int> freeNumbers_;
};

// The traits of each set: its Tcl class, its kind word, its member class and
// the data class a member holds; newMember makes a new data object and a
// member holding it, deleteMember deletes the member and then its data.
struct TclModelSetTraits {
  using Member = TclModelObject;
  using Data = KagModel;
  static constexpr const char* kClassName = "ModelSet";
  static constexpr const char* kKind = "model";
  static constexpr const char* kMemberClass = "Model";
  static Member* newMember(const KtStr& name);
  static void deleteMember(Member* member);
};
struct TclProbDefSetTraits {
  using Member = TclProbDefObject;
  using Data = KhProbDef;
  static constexpr const char* kClassName = "ProbDefSet";
  static constexpr const char* kKind = "probdef";
  static constexpr const char* kMemberClass = "ProbDef";
  static Member* newMember(const KtStr& name);
  static void deleteMember(Member* member);
};
struct TclBodyDefSetTraits {
  using Member = TclBodyDefObject;
  using Data = KhBodyDef;
  static constexpr const char* kClassName = "BodyDefSet";
  static constexpr const char* kKind = "bodydef";
  static constexpr const char* kMemberClass = "BodyDef";
  static Member* newMember(const KtStr& name);
  static void deleteMember(Member* member);
};
struct TclMotionSetTraits {
  using Member = TclMotionObject;
  using Data = KaMotion;
  static constexpr const char* kClassName = "MotionSet";
  static constexpr const char* kKind = "motion";
  static constexpr const char* kMemberClass = "Motion";
  static Member* newMember(const KtStr& name);
  static void deleteMember(Member* member);
};
struct TclTakeMetaDataSetTraits {
  using Member = TclTakeMetaDataObject;
  using Data = KtMetaDataTag;
  static constexpr const char* kClassName = "TakeMetaDataSet";
  static constexpr const char* kKind = "takemetadata";
  static constexpr const char* kMemberClass = "TakeMetaData";
  static Member* newMember(const KtStr& name);
  static void deleteMember(Member* member);
};
struct Tcl3DDataSetTraits {
  using Member = Tcl3DDataObject;
  using Data = Kh3DData;
  static constexpr const char* kClassName = "3DDataSet";
  static constexpr const char* kKind = "3ddata";
  static constexpr const char* kMemberClass = "3DData";
  static Member* newMember(const KtStr& name);
  static void deleteMember(Member* member);
};
struct TclScalingSetTraits {
  using Member = TclScalingObject;
  using Data = KaScaling;
  static constexpr const char* kClassName = "ScalingSet";
  static constexpr const char* kKind = "scaling";
  static constexpr const char* kMemberClass = "Scaling";
  static Member* newMember(const KtStr& name);
  static void deleteMember(Member* member);
};

class TclModelSetObject : public TclBasicSetObject<TclModelSetTraits> {
public:
  ~TclModelSetObject() override;
};
class TclProbDefSetObject : public TclBasicSetObject<TclProbDefSetTraits> {
public:
  ~TclProbDefSetObject() override;
};
class TclBodyDefSetObject : public TclBasicSetObject<TclBodyDefSetTraits> {
public:
  ~TclBodyDefSetObject() override;
};
class TclMotionSetObject : public TclBasicSetObject<TclMotionSetTraits> {
public:
  ~TclMotionSetObject() override;
};
class TclTakeMetaDataSetObject : public TclBasicSetObject<TclTakeMetaDataSetTraits> {
public:
  ~TclTakeMetaDataSetObject() override;
};
class Tcl3DDataSetObject : public TclBasicSetObject<Tcl3DDataSetTraits> {
public:
  ~Tcl3DDataSetObject() override;
};
class TclScalingSetObject : public TclBasicSetObject<TclScalingSetTraits> {
public:
  ~TclScalingSetObject() override;
};

extern template class TclBasicSetObject<TclModelSetTraits>;
extern template class TclBasicSetObject<TclProbDefSetTraits>;
extern template class TclBasicSetObject<TclBodyDefSetTraits>;
extern template class TclBasicSetObject<TclMotionSetTraits>;
extern template class TclBasicSetObject<TclTakeMetaDataSetTraits>;
extern template class TclBasicSetObject<Tcl3DDataSetTraits>;
extern template class TclBasicSetObject<TclScalingSetTraits>;
