#pragma once
// TclScalingObject is the member of the scaling set reached at
// .scaling_set.<name>; its data is a scaling (KaScaling). Its Tcl class is
// "Scaling". The member contract is TclDataMemberObject's.
// Scripts read and save the graphic scaling file, list the bodies that have a
// scaling and remove one. Each stored body scaling is reached below the member
// as body<N>, N its body id (".scaling_set.s.body5"): a TclScalingBodyObject
// made for that one call, which the dispatcher deletes after the method.
// A member made with a null name stands for a scaling that something else owns:
// it is read-only, refusing read and remove_body, and so are its bodies.

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class TclHandler;
class KaScaling;

class TclScalingObject : public TclDataMemberObject<TclScalingObject, KaScaling> {
public:
  static constexpr const char* kClassName = "Scaling";

  using TclDataMemberObject::TclDataMemberObject;

  bool readOnly() const { return name().isNull(); }

  // Null path: this member. "body<N>" with a scaling stored at N: a
  // "ScalingBody", owned by the caller. Anything else names nothing.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  TclObjectRef object(const KtStr& path) override;

  // Registers the "Scaling" method table, then the "ScalingBody" one.
  static void registerCommands(TclHandler* handler);
  // Runs Scaling:<method> on the words after the object path.
  // num_bodies: the body count recorded when the file was read, in decimal.
  // highest_body_id: the highest body id with a scaling, 0 when none.
  // bodies: "<path>.body<id>\n" per stored scaling, ascending id.
  // body_ids: "<id> " per stored scaling, ascending id.
  // read file / save file: empty, or the stacked messages of the load or save;
  //   reading merges the INCLUDE'd files.
  // remove_body id: empty; "Invalid body id." when no scaling is stored at the
  //   id. The recorded body count stays.
  // A read-only member refuses read and remove_body ("This scaling cannot be
  // changed."). Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  // The body id that the component "body<N>" names when a scaling is stored
  // there; -1 otherwise.
  int bodyComponent(const KtStr& component) const;
};

// TclScalingBodyObject is one body scaling of a scaling, made for one call
// (Tcl class "ScalingBody"). It knows the scaling (not owned), the body id
// and whether the scaling is read-only. Nothing is named below it.
class TclScalingBodyObject : public TclObject {
public:
  static constexpr const char* kClassName = "ScalingBody";

  TclScalingBodyObject(KaScaling* scaling, int id, bool readOnly) : scaling_(scaling), id_(id), readOnly_(readOnly) {}
  ~TclScalingBodyObject() override;

  int id() const { return id_; }

  // Null path: "ScalingBody", "Object"; any other path names nothing.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this object, not owned; any other path: no object.
  TclObjectRef object(const KtStr& path) override;

  static int handleCommand(int argc, const char** argv, void* record);
  // Runs ScalingBody:<method>.
  // id: the body id in decimal.
  // set_id id: moves the body scaling to the new id; empty. Refused, nothing
  //   changed: "This body can not be changed." (read-only scaling), Tcl's
  //   integer message, "Invalid body id" (below 1, or above the highest id a
  //   scaling file may hold), "A body already exists with that id.". The same
  //   id changes nothing. The recorded body count stays.
  // Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);

private:
  KaScaling* scaling_;
  int id_;
  bool readOnly_;
};
