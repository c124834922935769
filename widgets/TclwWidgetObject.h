#pragma once
// TclwWidgetObject is the script-visible wrapper of a Motif widget, in a tree
// under the root object's child "widget": .widget is the application's
// top-level shell, .widget.<name> a child of it, and so on. A wrapper holds its
// widget's handle, its name (the widget's Xt name and its path component) and
// its child wrappers in creation order; it owns nothing on screen, and it never
// deletes its child wrappers. Its Tcl class is "Widget".

#include <X11/Intrinsic.h>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"

class TclHandler;

class TclwWidgetObject : public TclObject {
public:
  // The widget root: a widget (null until the X Toolkit opens) and its name.
  TclwWidgetObject(Widget widget, const KtStr& name);
  // Releases the child array and the name; the child wrappers are not deleted.
  ~TclwWidgetObject() override;

  // Null path: this wrapper's class list; otherwise the named child's answer
  // (children without a name are skipped); no such child: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this wrapper, not owned; otherwise the named child's answer.
  TclObjectRef object(const KtStr& path) override;

  Widget widget() const { return widget_; }
  void setWidget(Widget widget) { widget_ = widget; }
  const KtStr& name() const { return name_; }
  void setName(const KtStr& name) { name_ = name; }

  // Registers the "Widget" commands, once per process.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs Widget:<method> on this wrapper.
  // Result: empty for the setters; the interpreter's message for a bad number.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

private:
  TclwWidgetObject* findChild(const KtStr& name);

  Widget widget_ = nullptr;
  KtStr name_;
  KtDArray<TclwWidgetObject*> children_;
};
