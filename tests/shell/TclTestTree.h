#pragma once
// A small object tree for the shell tests: a root of class "TestApp" whose
// children are nodes of class "C" or "D" (D derives from C), and a child "tmp"
// made afresh, owned by the caller, on every lookup.
// Class C's methods: "read/1", "create/0-1", "msgbox/3-4", "who" (any count:
// result "C <path> <args>"), "stack" (pushes error A, warning W, error B),
// "recovered" (pushes an error and a warning over it), "plain" (pushes nothing).
// Class D adds its own "who" (result "D <path> <args>"); TestApp has "who".
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/KtMessageStack.h"
#include "shell/TclHandler.h"

namespace testtree {

inline KtDArray<KtStr> classList(std::initializer_list<const char*> names) {
  KtDArray<KtStr> list;
  for (const char* n : names) list.append(n);
  TclObject::appendClassNames(list);
  return list;
}

inline int deletedTemporaries = 0;

class Node : public TclObject {
public:
  Node(const char* name, const KtDArray<KtStr>& classes) : name_(name), classes_(classes) {}
  Node* add(const char* name, const KtDArray<KtStr>& classes) {
    children_.push_back(std::make_unique<Node>(name, classes));
    return children_.back().get();
  }
  void addTemporary(const char* name) { temporary_ = name; }

  const KtDArray<KtStr>& classes(const KtStr& path) override {
    if (path.isNull()) return classes_;
    KtStr head, rest;
    TclSplitPath(path, &head, &rest);
    if (Node* child = find(head)) return child->classes(rest);
    if (!temporary_.isNull() && head == temporary_) return cClasses();
    return TclObject::classes(path);
  }
  TclObjectRef object(const KtStr& path) override;

  static const KtDArray<KtStr>& cClasses() {
    static const KtDArray<KtStr> list = classList({"C"});
    return list;
  }
  static const KtDArray<KtStr>& dClasses() {
    static const KtDArray<KtStr> list = classList({"D", "C"});
    return list;
  }
  static const KtDArray<KtStr>& appClasses() {
    static const KtDArray<KtStr> list = classList({"TestApp"});
    return list;
  }

private:
  struct Temporary;
  Node* find(const KtStr& name) {
    for (auto& c : children_)
      if (c->name_ == name) return c.get();
    return nullptr;
  }

  KtStr name_;
  const KtDArray<KtStr>& classes_;
  std::vector<std::unique_ptr<Node>> children_;
  KtStr temporary_;
};

struct Node::Temporary : Node {
  explicit Temporary(const char* name) : Node(name, cClasses()) {}
  ~Temporary() override { ++deletedTemporaries; }
};

inline TclObjectRef Node::object(const KtStr& path) {
  if (path.isNull()) return TclObjectRef{this, 0};
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  if (Node* child = find(head)) return child->object(rest);
  if (!temporary_.isNull() && head == temporary_ && rest.isNull())
    return TclObjectRef{new Temporary(temporary_.chars()), 1};
  return TclObjectRef{};
}

// Result "<tag> <path> <args as a list>".
inline int who(const char* tag, TclHandler* h, int argc, const char** argv, const char* path) {
  KtStr text = KtStr(tag) + " " + path;
  if (argc > 0) text += KtStr(" ") + TclInterp::mergeArgv(argc, argv);
  h->interp()->setResult(text.chars());
  return 0;
}

inline int cBody(TclObject*, TclHandler* h, const KtStr& method, int argc, const char** argv, const char* path) {
  if (method == "who") return who("C", h, argc, argv, path);
  if (method == "stack") {
    KtPushError("A");
    KtPushWarning("W");
    KtPushError("B");
  } else if (method == "recovered") {
    KtPushError("Unable to read texture.");
    KtPushWarning("Texture left out.");
  } else if (method != "plain" && method != "read" && method != "create" && method != "msgbox") {
    return 1;
  }
  return h->interp()->checkPendingErrors();
}

inline int dBody(TclObject*, TclHandler* h, const KtStr& method, int argc, const char** argv, const char* path) {
  if (method == "who") return who("D", h, argc, argv, path);
  return 1;
}

inline int appBody(TclObject*, TclHandler* h, const KtStr& method, int argc, const char** argv, const char* path) {
  if (method == "who") return who("TestApp", h, argc, argv, path);
  return 1;
}

inline int cProc(int argc, const char** argv, void* r) { return TclRunClassCommand(argc, argv, r, cBody); }
inline int dProc(int argc, const char** argv, void* r) { return TclRunClassCommand(argc, argv, r, dBody); }
inline int appProc(int argc, const char** argv, void* r) { return TclRunClassCommand(argc, argv, r, appBody); }

inline void registerAll(TclHandler* h) {
  static const char* const cTable[] = {"read/1", "create/0-1", "msgbox/3-4", "who", "stack", "recovered", "plain",
                                       nullptr};
  static const char* const dTable[] = {"who", nullptr};
  static const char* const appTable[] = {"who", nullptr};
  TclObject::registerMethodTable(h, "C", cTable, cProc, nullptr);
  TclObject::registerMethodTable(h, "D", dTable, dProc, nullptr);
  TclObject::registerMethodTable(h, "TestApp", appTable, appProc, nullptr);
}

// A handler whose socket connection a test can attach.
struct TestHandler : TclHandler {
  using TclHandler::TclHandler;
  void attach(int fd) { connection_ = fd; }
  int listener() const { return listener_; }
};

// A handler on its own interpreter (Tcl_Init against the installed library)
// over the tree: .a (C) with .a.x (C), .b (D) with .b.x (C), and the temporary .tmp.
struct Shell {
  Node root{"", Node::appClasses()};
  std::unique_ptr<TestHandler> handler;
  TclInterp* interp = nullptr;

  Shell() {
    setenv("TCL_LIBRARY", ZTCL_TCL_SCRIPT_DIR, 1);
    Node* a = root.add("a", Node::cClasses());
    a->add("x", Node::cClasses());
    root.add("b", Node::dClasses())->add("x", Node::cClasses());
    root.addTemporary("tmp");
    handler = std::make_unique<TestHandler>();
    handler->setRoot(&root);
    registerAll(handler.get());
    interp = handler->interp();
    KtGlobalMessages().clear();
  }
  // Evaluates the script; returns the code and leaves the result in `result`.
  int eval(const char* script) {
    int code = interp->eval(script);
    result = interp->result().chars();
    return code;
  }
  std::string result;
};

}  // namespace testtree
