#pragma once
// TclwWidgetObject is the script-visible wrapper of a Motif widget, in a tree
// under the root object's child "widget": .widget is the application's
// top-level shell, .widget.<name> a child of it, and so on. A wrapper holds its
// widget's handle, its name (the widget's Xt name and its path component) and
// its child wrappers, the living ones in creation order. Its Tcl class is
// "Widget"; subclasses put their own class first and inherit every "Widget"
// command, the path resolution and the option parser.
//
// Lifetime: a wrapper lives from its successful create command until the
// widget root goes at the end of the run, when each wrapper deletes its child
// wrappers first. `destroy` destroys the widget (Xt destroys its descendants
// with it) and the wrapper forgets its widget and its name: its path no longer
// resolves, and its name may be given to a new child. When Xt destroys a
// widget in any other way (with an ancestor) its wrapper forgets the widget,
// and commands on it fail with "Widget has been destroyed".
//
// Once its widget is gone, a wrapper frees what it held for it (a subclass's
// toolkit object with its items, the closures of its scripts) and keeps only
// its own record: at the end of the command that destroyed it when that was
// called from the top, else at the next moment when no wrapper command,
// callback script or event loop of the toolkit is under way (KwBusy), so that
// no code still running uses what goes.
//
// A destroy put off while a callback runs (KwDestroyWidget) takes the widget
// off the screen at once; from then on its wrapper's commands fail with
// "Widget has been destroyed", `haschild` no longer finds it, and no script
// callback of it or of its descendants runs. Xt frees it later.
//
// Script callbacks (-activate, -valueChanged, -drag) evaluate their script in
// the shell's interpreter in whatever Tcl call frame is active when the widget
// calls them: the global level from the main loop, but the frame of a
// procedure when the call comes from inside it (a `setstate 1 1` or a
// `processevents` in a procedure, or a modal dialog's wait), where the script
// sees the procedure's variables. Any code but TCL_OK writes the result and a
// line end to standard error, and event processing goes on. A wrapper owns the
// closures of its widget's callbacks and frees them when the widget is destroyed.

#include <X11/Intrinsic.h>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclObject.h"
#include "widgets/KwUtil.h"

class KwArgList;
class TclHandler;
class TclInterp;

// The interpreter and the script of one callback option.
struct TclwScriptClosure {
  TclInterp* interp;
  KtStr script;
};

// The Xt callback of every script option; closure is a TclwScriptClosure.
void TclwScriptCallback(Widget widget, XtPointer closure, XtPointer callData);
// Evaluates a callback script of the widget, unless the widget is gone or on
// its way out (KwWidgetLives): a widget destroyed while its own callback
// runs calls no script again, nor do its descendants. A code other than
// TCL_OK writes the result and a line end to standard error.
void TclwRunCallbackScript(Widget widget, TclInterp* interp, KtStr script);

class TclwWidgetObject : public TclObject {
public:
  // A wrapper for the create commands: no widget and no name yet.
  TclwWidgetObject();
  // The widget root: a widget (null until the X Toolkit opens) and its name.
  TclwWidgetObject(Widget widget, const KtStr& name);
  // Deletes the child wrappers (children first) and the callback closures; a
  // widget that still exists is left alone.
  ~TclwWidgetObject() override;
  TclwWidgetObject(const TclwWidgetObject&) = delete;
  TclwWidgetObject& operator=(const TclwWidgetObject&) = delete;

#ifndef __SANITIZE_ADDRESS__
  // Plain wrappers (tab pages and the widgets of the create commands without
  // a class of their own) stay to the end of the run, destroyed or not: they
  // come from blocks of their own, so that each one kept does not split the
  // heap that the widgets made and destroyed around it use again. Under
  // AddressSanitizer they come from the global allocator, so that a freed
  // wrapper used again is reported.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
#endif

  // Null path: this wrapper's class list; otherwise the named child's answer
  // (children without a name are skipped); no such child: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: this wrapper, not owned; otherwise the named child's answer.
  TclObjectRef object(const KtStr& path) override;

  Widget widget() const { return widget_; }
  // Takes the widget and forgets it again when Xt destroys it.
  void setWidget(Widget widget);
  const KtStr& name() const { return name_; }
  void setName(const KtStr& name) {
    name_ = name;
    treeChanged();
  }
  int childCount() const { return children_.count(); }
  TclwWidgetObject* child(int i) const { return children_[i]; }

  // Handles the option at argv[i] of a create or set. A word that does not
  // begin with '-' sets name. Answers 0 with i on the last word consumed, 5
  // when the option is none of this class, or 1 with the message as the result.
  // Subclasses try their own options first and fall back to this one.
  virtual int applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, int& i,
                           KwArgList& args, KtStr& name, Widget colourWidget);
  // All options of a create or set into args (managed, when given, receives
  // whether "-managed" was among them). Result: the message on failure.
  int parseOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, KwArgList& args,
                   KtStr& name, Widget colourWidget, int* managed);
  // parseOptions for a child of parent, then its name: the given one, or
  // "child<n>" with n the parent's number of children (destroyed ones too) + 1.
  // Result: "The parent widget already has a child named <name>." when taken.
  int parseCreateArgs(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, KwArgList& args,
                      int* managed);
  // Creates this wrapper's widget under parent's with the Motif creation
  // function and the options; "-managed" manages it. Result: the message on failure.
  int createWidget(KwCreateProc create, TclwWidgetObject* parent, TclHandler* handler, int argc,
                   const char** argv);
  // A two-entry callback list that runs the script; this wrapper keeps the
  // closure, and the list until releaseCallbackLists (once Xt has copied it).
  XtCallbackList makeScriptCallback(TclHandler* handler, const char* script);
  void releaseCallbackLists();
  // Takes a wrapper whose creation succeeded as the last child.
  void addChild(TclwWidgetObject* child) { children_.append(child); }

  // Registers the "Widget" commands and those of the subclasses, once per process.
  static void registerCommands(TclHandler* handler);
  // The command procedures of the three "Widget" tables: the getters take no
  // argument, setstate two, the others as registered.
  static int handleCommand(int argc, const char** argv, void* record);
  static int handleGetterCommand(int argc, const char** argv, void* record);
  static int handleSetStateCommand(int argc, const char** argv, void* record);
  // The shared command procedure of every wrapper class: TclRunClassCommand,
  // with the widget root's failure to open the X display as the message.
  static int runWrapperCommand(int argc, const char** argv, void* record, TclMethodBody body);
  // runWrapperCommand with the record's count fixed to exactly count arguments.
  static int runFixedCountCommand(int argc, const char** argv, void* record, int32_t count, TclMethodBody body);
  // Runs Widget:<method> on this wrapper; path is the object path as written.
  // Result: the method's value, or the message on failure ("Widget has been
  // destroyed" on a wrapper without a widget).
  // Side effects: the create commands add a child; callbacks may run.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

protected:
  // What a subclass holds for its widget goes; runs once the widget is gone,
  // when nothing uses it any more. Commands then fail as on a destroyed widget.
  virtual void releaseParts() {}

private:
  static void widgetDestroyed(Widget, XtPointer data, XtPointer);
  // The widget is gone: the parts go at the next quiet moment.
  void widgetGone();
  // Frees the parts of the wrappers whose widgets are gone. Requires: nothing
  // of the toolkit's is on the stack (a command called from the top).
  static void releaseGoneWidgets();
  static void becameQuiet();
  static Boolean releaseWork(XtPointer);
  static void orphansGone(Widget, XtPointer data, XtPointer);
  TclwWidgetObject* findChild(const KtStr& name);
  void dropClosuresFrom(int count);
  int applySide(TclwWidgetObject* parent, TclHandler* handler, const char* side, const char* value, KwArgList& args);
  int resolveWidgetValue(TclwWidgetObject* parent, TclHandler* handler, const char* value, Widget* widget,
                         bool* hasWrapperWidget);
  int createChild(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);
  int setOptions(TclHandler* handler, int argc, const char** argv);

  // The children destroyed by name (see findChild) stand first in children_,
  // so that children made and destroyed cost no time on later lookups. First
  // here, it takes no room of its own.
  int32_t destroyedChildren_ = 0;
  Widget widget_ = nullptr;
  KtStr name_;
  KtDArray<TclwWidgetObject*> children_;
  KtDArray<TclwScriptClosure*> closures_;
  KtDArray<XtCallbackRec*> callbackLists_;
};

