/*
 * Binds a KaScaling to Tcl as a "Scaling" set member with one sub-object per body scaling. Below
 * the member, "body<N>" names the body scaling whose body id is N. object hands out a new
 * TclScalingBodyObject that carries the scaling, that id and the member's read-only flag, owned by
 * the caller. Body objects have nothing below them. remove_body, read and set_id are refused when
 * the member is read-only. set_id moves a body scaling to a new id.
 */
#include "bindings/TclScalingObject.h"

#include "base/KtCheckedAllocation.h"
#include "model/KaBodyId.h"
#include "model/KaScaling.h"
#include "shell/TclHandler.h"

namespace {

const char* const kScalingMethods[] = {
    "num_bodies/0", "bodies/0", "body_ids/0", "highest_body_id/0", "read/1", "save/1", "remove_body/1", nullptr,
};

// The Body table carries counts, so unlike Body objects of a model these words are checked by the
// dispatcher.
const char* const kScalingBodyMethods[] = {"id/0", "set_id/1", nullptr};

const char* const kReadOnly = "This scaling cannot be changed.";

}  // namespace

void TclScalingObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, kScalingMethods, handleCommand, nullptr);
  registerMethodTable(handler, TclScalingBodyObject::kClassName, kScalingBodyMethods,
                      TclScalingBodyObject::handleCommand, nullptr);
}

int TclScalingObject::bodyComponent(const KtStr& component) const {
  int id = 0;
  // A component that is not "body<N>", or an N without a body scaling, gives -1.
  if (!TclBodyComponent(component, &id) || !data_->hasBodyScaling(id)) return -1;
  return id;
}

const KtDArray<KtStr>& TclScalingObject::classes(const KtStr& path) {
  KtStr head, rest;
  if (!TclSplitPath(path, &head, &rest)) return TclDataMemberObject::classes(path);
  if (bodyComponent(head) < 0) return TclObject::classes(path);
  // A body object's classes depend only on whether the rest of the path is null, so a throwaway
  // one with id 0 answers for any body.
  TclScalingBodyObject body(data_, 0, true);
  return body.classes(rest);
}

TclObjectRef TclScalingObject::object(const KtStr& path) {
  KtStr head, rest;
  if (!TclSplitPath(path, &head, &rest)) return TclDataMemberObject::object(path);
  int id = bodyComponent(head);
  // Anything after the body component names nothing, since body objects have no children.
  if (id < 0 || !rest.isNull()) return TclObject::object(path);
  // The member's read-only flag travels with the object, so set_id on it is refused too.
  return TclObjectRef{new TclScalingBodyObject(data_, id, readOnly()), 1};
}

int TclScalingObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv,
                                const char* path) {
  TclInterp* interp = handler->interp();

  if (method == "num_bodies") {
    interp->setResultF("%d", data_->bodyCount());
    return TclInterp::kOk;
  }
  if (method == "highest_body_id") {
    interp->setResultF("%d", data_->maxBodyId());
    return TclInterp::kOk;
  }
  if (method == "remove_body") {
    if (readOnly()) {
      interp->setResult(kReadOnly);
      return TclInterp::kError;
    }
    int id = 0;
    // A non-integer keeps the conversion message; an integer without a body scaling gets "Invalid
    // body id.".
    if (interp->getInt(argv[0], &id) != TclInterp::kOk) return TclInterp::kError;
    if (!data_->hasBodyScaling(id)) {
      interp->setResult("Invalid body id.");
      return TclInterp::kError;
    }
    data_->removeBodyScaling(id);
    interp->resetResult();
    return TclInterp::kOk;
  }
  if (method == "read") {
    if (readOnly()) {
      interp->setResult(kReadOnly);
      return TclInterp::kError;
    }
    KtReadChecked(argv[0], [&] { data_->load(argv[0], true); });
    return interp->checkPendingErrors();
  }
  if (method == "save") {
    data_->save(argv[0]);
    return interp->checkPendingErrors();
  }
  if (method == "bodies" || method == "body_ids") {
    // The table is walked by position; empty slots give null and are skipped, while body_ids
    // writes each entry's bodyId.
    KtStr text = TclBodyListText(path, method == "bodies", data_->tableSize(), [this](int n) {
      const KaBodyScaling* s = data_->bodyScaling(n);
      return s ? std::optional<int>(s->bodyId) : std::nullopt;
    });
    interp->setResult(text.chars());
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}

TclScalingBodyObject::~TclScalingBodyObject() {
  // The scaling belongs to the set; only the pointer is dropped.
  scaling_ = nullptr;
  id_ = 0;
}

const KtDArray<KtStr>& TclScalingBodyObject::classes(const KtStr& path) {
  if (!path.isNull()) return TclObject::classes(path);
  return TclClassListOf<TclScalingBodyObject>();
}

TclObjectRef TclScalingBodyObject::object(const KtStr& path) {
  if (!path.isNull()) return TclObject::object(path);
  // Flag 0: the caller gets this object itself and must not delete it.
  return TclObjectRef{this, 0};
}

int TclScalingBodyObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record,
                            [](TclObject* object, TclHandler* handler, const KtStr& method, int n, const char** words,
                               const char*) {
                              return static_cast<TclScalingBodyObject*>(object)->runMethod(handler, method, n, words);
                            });
}

int TclScalingBodyObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv) {
  TclInterp* interp = handler->interp();

  if (method == "id") {
    interp->setResultF("%d", id_);
    return TclInterp::kOk;
  }
  if (method == "set_id") {
    if (readOnly_) {
      interp->setResult("This body can not be changed.");
      return TclInterp::kError;
    }
    int id = 0;
    if (interp->getInt(argv[0], &id) != TclInterp::kOk) return TclInterp::kError;
    // A scaling file holds no id above kKaMaxBodyId: a larger one would not read back.
    if (id < 1 || id > kKaMaxBodyId) {
      interp->setResult("Invalid body id");
      return TclInterp::kError;
    }
    // Setting the current id succeeds without change. Otherwise, for example, body 3 with set_id 7
    // and no body 7 is moved, and id_ becomes 7 for later calls on this same object.
    if (id != id_) {
      if (scaling_->hasBodyScaling(id)) {
        interp->setResult("A body already exists with that id.");
        return TclInterp::kError;
      }
      scaling_->moveBodyScaling(id_, id);
      id_ = id;
    }
    interp->resetResult();
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
