/*
 * Binds a graphic model and its bodies to Tcl. Path lookups below a model member go through
 * findBody: the first "body<N>" component is looked up in the model's body table, and
 * TclBodyObject::walk follows the rest into children numbered from 1. findBody remembers its last
 * answer, keyed on path, model and KagBody::treeChanges, so repeated lookups of one path cost one
 * resolution. object hands out a new TclBodyObject owned by the caller. Its children and parent
 * methods rebuild paths from the model path, which modelPath cuts off the given path using depth_.
 */
#include "bindings/TclModelObject.h"

#include <cmath>
#include <cstring>

#include "base/KtCheckedAllocation.h"
#include "base/KtSStream.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"
#include "shell/TclHandler.h"

namespace {

// The number after each slash is the word count the dispatcher checks, so read can use argv[0]
// without looking at argc.
const char* const kModelMethods[] = {"num_bodies/0", "bodies/0", "body_ids/0", "read/1", nullptr};

// No counts: TclBodyObject::handleCommand sets exactly 0 on every call.
const char* const kBodyMethods[] = {"name", "center_coordinates", "id", "descendants_ids", "children", "parent",
                                    nullptr};

}  // namespace

void TclModelObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, kModelMethods, handleCommand, nullptr);
  registerMethodTable(handler, TclBodyObject::kClassName, kBodyMethods, TclBodyObject::handleCommand, nullptr);
}

KagBody* TclModelObject::bodyComponent(const KtStr& component) const {
  int id = 0;
  return TclBodyComponent(component, &id) ? data_->body(id) : nullptr;
}

bool TclModelObject::findBody(const KtStr& path, KagBody** body, int* depth) {
  uint64_t changes = KagBody::treeChanges();
  // A hit needs all four keys to match: the same model object, no change counted by
  // KagBody::treeChanges since the entry was stored, and the same path text.
  if (found_.body && found_.model == data_ && found_.treeChanges == changes && found_.path == path) {
    *body = found_.body;
    *depth = found_.depth;
    return true;
  }
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  KagBody* b = bodyComponent(head);
  // The head names a table entry by body id and counts as depth 1; walk adds one per further
  // component, e.g. "body1.body2" gives body(1), then its second child, depth 2.
  int d = 1;
  if (!b || !TclBodyObject::walk(rest, &b, &d)) return false;
  // Only successes are stored, so a path that names nothing is resolved again on every call.
  found_.path = path;
  found_.model = data_;
  found_.treeChanges = changes;
  found_.body = *body = b;
  found_.depth = *depth = d;
  return true;
}

const KtDArray<KtStr>& TclModelObject::classes(const KtStr& path) {
  if (path.isNull()) return TclDataMemberObject::classes(path);
  KagBody* body = nullptr;
  int depth = 0;
  return findBody(path, &body, &depth) ? TclClassListOf<TclBodyObject>() : TclObject::classes(path);
}

TclObjectRef TclModelObject::object(const KtStr& path) {
  if (path.isNull()) return TclDataMemberObject::object(path);
  KagBody* body = nullptr;
  int depth = 0;
  if (!findBody(path, &body, &depth)) return TclObject::object(path);
  // Flag 1 gives the new body object to the caller to delete; the member itself is returned with
  // flag 0.
  return TclObjectRef{new TclBodyObject(body, depth), 1};
}

int TclModelObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv, const char* path) {
  TclInterp* interp = handler->interp();
  const KtDArray<KagBody*>& bodies = data_->bodies();

  if (method == "num_bodies") {
    int count = 0;
    // The body table can hold null entries, and those are not counted.
    for (const KagBody* body : bodies)
      if (body) ++count;
    interp->setResultF("%d", count);
    return TclInterp::kOk;
  }
  if (method == "bodies" || method == "body_ids") {
    KtStr text = TclBodyListText(path, method == "bodies", bodies.count(),
                                 [&bodies](int id) { return bodies[id] ? std::optional<int>(id) : std::nullopt; });
    interp->setResult(text.chars());
    return TclInterp::kOk;
  }
  if (method == "read") {
    if (readOnly()) {
      interp->setResult("This model cannot be changed.");
      return TclInterp::kError;
    }
    KtReadChecked(argv[0], [&] { data_->load(argv[0]); });
    // The result and code come from checkPendingErrors, not from the load call.
    return interp->checkPendingErrors();
  }
  return TclInterp::kNoCommand;
}

// The body belongs to the model; only the pointer is dropped.
TclBodyObject::~TclBodyObject() { body_ = nullptr; }

bool TclBodyObject::walk(const KtStr& path, KagBody** body, int* depth) {
  if (path.isNull()) return true;
  // Components are cut out in place: a deep path is read once.
  const char* p = path.chars();
  // *body and *depth move as each component is read, so on failure they may already have changed;
  // every caller walks on copies.
  for (;;) {
    const char* dot = strchr(p, '.');
    int n = 0;
    // The children array directly: a deep path touches two cache lines a level.
    const KtDArray<KagBody*>& children = (*body)->children;
    // A component ends at the next dot or the end of the text; "body0", a negative N, an N past
    // the child count, an empty component or a trailing dot all fail.
    if (!TclBodyComponent(p, dot ? size_t(dot - p) : strlen(p), &n) || n < 1 || n > children.count()) return false;
    *body = children[n - 1];
    ++*depth;
    if (!dot) return true;
    p = dot + 1;
  }
}

const KtDArray<KtStr>& TclBodyObject::classes(const KtStr& path) {
  KagBody* body = body_;
  int depth = depth_;
  return walk(path, &body, &depth) ? TclClassListOf<TclBodyObject>() : TclObject::classes(path);
}

TclObjectRef TclBodyObject::object(const KtStr& path) {
  KagBody* body = body_;
  int depth = depth_;
  if (!walk(path, &body, &depth)) return TclObject::object(path);
  // Even a null path yields a new object, owned by the caller, never this one.
  return TclObjectRef{new TclBodyObject(body, depth), 1};
}

int TclBodyObject::handleCommand(int argc, const char** argv, void* record) {
  TclMethodRecord* r = static_cast<TclMethodRecord*>(record);
  r->minArgs = 0;
  // The counts are written into the shared record before dispatch, so every Body method is called
  // with no words.
  r->maxArgs = 0;
  return TclRunClassCommand(argc, argv, record,
                            [](TclObject* object, TclHandler* handler, const KtStr& method, int, const char**,
                               const char* path) {
                              return static_cast<TclBodyObject*>(object)->runMethod(handler, method, path);
                            });
}

bool TclBodyObject::modelPath(const char* path, KtStr* out) const {
  // The text before the depth_-th dot from the end.
  int end = int(strlen(path));
  for (int i = 0; i < depth_; ++i) {
    // Each outer pass steps back to the next dot. For ".m.body3" at depth 1, end stops at 2 and
    // the prefix is ".m"; too few dots returns false.
    do {
      if (end == 0) return false;
    } while (path[--end] != '.');
  }
  *out = KtStr(path, unsigned(end));
  return true;
}

int TclBodyObject::runMethod(TclHandler* handler, const KtStr& method, const char* path) {
  TclInterp* interp = handler->interp();

  if (method == "name") {
    interp->setResult(body_->name().isNull() ? "" : body_->name().chars());
    return TclInterp::kOk;
  }
  if (method == "center_coordinates") {
    // The two bounds values of each axis are averaged, e.g. 2 and 4 give 3; the first NaN axis
    // stops with an error and nothing is written.
    if (!body_->boundsValid) body_->computeBodyBounds();
    float centre[3];
    for (int a = 0; a < 3; ++a) {
      centre[a] = (body_->bounds[2 * a] + body_->bounds[2 * a + 1]) * 0.5f;
      if (std::isnan(centre[a])) {
        interp->setResult("body does not have valid center coordinates (NaN)");
        return TclInterp::kError;
      }
    }
    KtOSStream text;
    text << double(centre[0]) << ' ' << double(centre[1]) << ' ' << double(centre[2]);
    interp->setResult(text.str());
    return TclInterp::kOk;
  }
  if (method == "id") {
    interp->setResultF("%d", body_->id());
    return TclInterp::kOk;
  }
  if (method == "descendants_ids") {
    // Breadth first: the queue grows behind the entry being expanded.
    KtDArray<KagBody*> queue;
    queue.append(body_);
    KtStr text("");
    // body_ itself is not listed. For children A and B, where A has child C, the text is "A B C "
    // in ids.
    for (int i = 0; i < queue.count(); ++i) {
      KagBody* b = queue[i];
      for (int c = 0; c < b->childCount(); ++c) {
        queue.append(b->child(c));
        text.appendf("%d ", b->child(c)->id());
      }
    }
    interp->setResult(text.chars());
    return TclInterp::kOk;
  }
  if (method == "children" || method == "parent") {
    KtStr prefix;
    if (!modelPath(path, &prefix)) {
      interp->setResult("Invalid body");
      return TclInterp::kError;
    }
    KtDArray<KtStr> paths;
    auto add = [&](const KagBody* b) {
      KtStr p = prefix;
      // The component is the body id, which is what bodyComponent expects directly under the
      // model, so each path resolves back to the same body.
      p.appendf(".body%d", b->id());
      paths.append(p);
    };
    if (method == "children") {
      for (int c = 0; c < body_->childCount(); ++c) add(body_->child(c));
      interp->setResult(TclInterp::mergeArray(paths).chars());
    } else {
      if (body_->parent()) add(body_->parent());
      // At most one path is added, so it is returned as it is, not as a list.
      interp->setResult(paths.count() ? paths[0].chars() : "");
    }
    return TclInterp::kOk;
  }
  return TclInterp::kNoCommand;
}
