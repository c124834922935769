#pragma once
// TclModelObject is the member of the graphic model set reached at
// .model_set.<name>; its data is a graphic model (KagModel). Its Tcl class is
// "Model". The member contract is TclDataMemberObject's.
// Scripts read a graphic model file and list the model's bodies. Each body is
// reached below the member as body<N>, N its body id (".model_set.m1.body3"),
// and below a body as body<N>, N counting its children from 1
// (".model_set.m1.body1.body2", the second child of body 1): a TclBodyObject
// made for that one call, which the dispatcher deletes after the method.
// A member made with a null name stands for a model that something else owns;
// it refuses read.

#include <cstdint>

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class TclHandler;
class KagBody;
class KagModel;

class TclModelObject : public TclDataMemberObject<TclModelObject, KagModel> {
public:
  static constexpr const char* kClassName = "Model";

  using TclDataMemberObject::TclDataMemberObject;

  bool readOnly() const { return name().isNull(); }

  // Null path: this member. "body<N>" naming a body of the table hands the
  // rest of the path to that body; anything else names nothing.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  TclObjectRef object(const KtStr& path) override;

  // Registers the "Model" method table, then the "Body" one.
  static void registerCommands(TclHandler* handler);
  // Runs Model:<method> on the words after the object path.
  // num_bodies: the number of bodies in the body table, the root included.
  // bodies: "<path>.body<id>\n" per body, ascending id.
  // body_ids: "<id> " per body, ascending id.
  // read file: empty, or the stacked messages of the load. A file that cannot
  //   be opened leaves the model as it was; a failed read leaves it empty.
  //   A read-only member refuses it ("This model cannot be changed.").
  // Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  // The body that the component "body<N>" names; null when none.
  KagBody* bodyComponent(const KtStr& component) const;
  // The body that a path of body components below this member names, and the
  // number of components; false when it names none. The last body found is
  // remembered with its path and used again while no body tree of the
  // program changed (KagBody::treeChanges): a call resolves its path twice,
  // and a script calls one path again and again.
  bool findBody(const KtStr& path, KagBody** body, int* depth);

  struct Found {
    KtStr path;
    const KagModel* model = nullptr;
    uint64_t treeChanges = 0;
    KagBody* body = nullptr;
    int depth = 0;
  };
  Found found_;
};

// TclBodyObject is one body of a graphic model, made for one call (Tcl class
// "Body"). It knows the body (not owned) and how many body components follow
// the model in the path that reached it, so that the paths it answers for
// related bodies are formed under the model. It keeps no other state.
class TclBodyObject : public TclObject {
public:
  static constexpr const char* kClassName = "Body";

  // depth: the body components after the model's own path (1 for .m.body3).
  TclBodyObject(KagBody* body, int depth) : body_(body), depth_(depth) {}
  ~TclBodyObject() override;

  KagBody* body() const { return body_; }
  // Follows the body components of path from *body, one child per component,
  // leaving the last body and its depth; false when one names no child.
  // A null path names the body itself.
  static bool walk(const KtStr& path, KagBody** body, int* depth);

  // Null path: "Body", "Object"; "body<N>" with 1 <= N <= the child count
  // hands the rest to the N-th child; anything else names nothing.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: a new object for the same body, owned by the caller.
  TclObjectRef object(const KtStr& path) override;

  // Every Body method takes no argument; the count is checked on each call.
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs Body:<method>; path is the object path as the command gave it.
  // name: the body's name. id: the body id in decimal.
  // center_coordinates: "x y z", the centre of the body's bounds (computed
  //   first when stale); "body does not have valid center coordinates (NaN)"
  //   when a centre is not a number.
  // descendants_ids: "<id> " per descendant, breadth first, children in order.
  // children: Tcl list of "<model path>.body<id>" per child; parent: the same
  //   for the parent, "" for none. The model path is the given path without its
  //   body components; "Invalid body" when it has too few.
  // Any other name: 5 (no such command), the result untouched.
  int runMethod(TclHandler* handler, const KtStr& method, const char* path);

private:
  // The path of the model this body was reached through, from the given path;
  // false when the path has fewer components than the body part needs.
  bool modelPath(const char* path, KtStr* out) const;

  KagBody* body_;
  int depth_;
};
