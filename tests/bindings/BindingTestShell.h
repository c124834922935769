#pragma once
// A shell for driving binding classes in-process without the whole program:
// an interpreter (no script library), a handler over it, and a root object
// whose children are the objects a test adds under a name, not owned.
// Paths are ".<name>" and below; the test registers the classes it needs.
#include <string>
#include <utility>
#include <vector>

#include "base/KtMessageStack.h"
#include "shell/TclHandler.h"
#include "shell/TclInterp.h"

namespace bindingtest {

class Root : public TclObject {
public:
  void add(const char* name, TclObject* child) { children_.emplace_back(KtStr(name), child); }
  const KtDArray<KtStr>& classes(const KtStr& path) override {
    KtStr head, rest;
    if (TclSplitPath(path, &head, &rest))
      if (TclObject* child = find(head)) return child->classes(rest);
    return TclObject::classes(path);
  }
  TclObjectRef object(const KtStr& path) override {
    KtStr head, rest;
    if (TclSplitPath(path, &head, &rest))
      if (TclObject* child = find(head)) return child->object(rest);
    return TclObjectRef{};
  }

private:
  TclObject* find(const KtStr& name) {
    for (auto& c : children_)
      if (c.first == name) return c.second;
    return nullptr;
  }
  std::vector<std::pair<KtStr, TclObject*>> children_;
};

struct Shell {
  TclInterp interp;
  TclHandler handler{&interp};
  Root root;

  Shell() {
    handler.setRoot(&root);
    KtGlobalMessages().clear();
  }
  // Evaluates the script; "<code>: <result>".
  std::string eval(const std::string& script) {
    int code = interp.eval(script.c_str());
    return std::to_string(code) + ": " + interp.result().chars();
  }
};

}  // namespace bindingtest
