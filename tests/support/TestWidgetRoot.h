#pragma once
// A root object for programs that drive the widget commands without the whole
// shell: its one child, "widget", is the widget root on a given shell.
#include "base/KtStr.h"
#include "shell/TclObject.h"
#include "widgets/TclwWidgetObject.h"

class TestWidgetRoot : public TclObject {
public:
  explicit TestWidgetRoot(Widget shell) : widget_(shell, "widget") {}
  const KtDArray<KtStr>& classes(const KtStr& path) override {
    KtStr head, rest;
    if (TclSplitPath(path, &head, &rest) && head == "widget") return widget_.classes(rest);
    return TclObject::classes(path);
  }
  TclObjectRef object(const KtStr& path) override {
    KtStr head, rest;
    if (TclSplitPath(path, &head, &rest) && head == "widget") return widget_.object(rest);
    return TclObjectRef{};
  }
  TclwWidgetObject& widget() { return widget_; }

private:
  TclwWidgetObject widget_;
};
