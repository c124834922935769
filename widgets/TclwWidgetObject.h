#pragma once
// TclwWidgetObject is the script-visible wrapper of a Motif widget, in a tree
// under the root object's child "widget": .widget is the application's
// top-level shell, .widget.<name> a child of it, and so on. A wrapper holds its
// widget's handle, its name (the widget's Xt name and its path component) and
// its child wrappers, the living ones in creation order. Its Tcl class is
// "Widget"; subclasses put their own class first and inherit every "Widget"
// command, the path resolution and the option parser.
//
// Lifetime: a wrapper lives from its successful create command until its
// widget is gone and nothing may use the wrapper any more. `destroy` destroys
// the widget (Xt destroys its descendants with it) and the wrapper forgets its
// widget and its name at once: its path no longer resolves, and its name may
// be given to a new child. When Xt destroys a widget in any other way (with an
// ancestor) its wrapper forgets the widget, and commands that still reach it
// fail with "Widget has been destroyed".
//
// Once its widget is gone, a wrapper frees what it held for it (a subclass's
// toolkit object with its items, the closures of its scripts) and then itself
// with its child wrappers: at the end of the command that destroyed it when
// that was called from the top, else at the next moment when no wrapper
// command, callback script or event loop of the toolkit is under way (KwBusy),
// so that no code still running uses what goes. From then on its path answers
// as one that never named a widget. A destroyed widget keeps nothing; its
// parent counts the children it ever made, for their automatic names. The
// widget root is the one wrapper that stays: without its widget, its commands
// fail with "Widget has been destroyed". At the end of the run the widget root
// deletes the wrappers below it, children first.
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
  // widget that still exists is left alone. The parent's list is left alone too.
  ~TclwWidgetObject() override;
  TclwWidgetObject(const TclwWidgetObject&) = delete;
  TclwWidgetObject& operator=(const TclwWidgetObject&) = delete;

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
  // "child<n>" with n the number of children parent ever took (destroyed ones
  // too) + 1.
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
  void addChild(TclwWidgetObject* child);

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
  // when nothing uses it any more, just before the wrapper is deleted.
  virtual void releaseParts() {}
  // The child is about to be deleted, its widget gone: nothing may keep it.
  virtual void childReleased(TclwWidgetObject*) {}
  // What `destroy` does before the widget goes: forgets the widget, the name
  // and the closures (kept until Xt has destroyed the widget), and leaves the
  // wrapper to go once it has. Answers the widget; the caller destroys it or
  // an ancestor of it. Requires: a widget.
  Widget forgetWidget();

private:
  static void widgetDestroyed(Widget, XtPointer data, XtPointer);
  // The widget is gone: the parts and the wrapper go at the next quiet moment.
  void widgetGone();
  // Frees the wrappers whose widgets are gone, with their parts. Requires:
  // nothing of the toolkit's is on the stack (a command called from the top).
  static void releaseGoneWidgets();
  static void becameQuiet();
  static Boolean releaseWork(XtPointer);
  static void orphansGone(Widget, XtPointer data, XtPointer);
  TclwWidgetObject* findChild(const KtStr& name);
  // Takes the child out of the list and deletes it.
  void deleteChild(TclwWidgetObject* child);
  void dropClosuresFrom(int count);
  int applySide(TclwWidgetObject* parent, TclHandler* handler, const char* side, const char* value, KwArgList& args);
  int resolveWidgetValue(TclwWidgetObject* parent, TclHandler* handler, const char* value, Widget* widget,
                         bool* hasWrapperWidget);
  int createChild(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);
  int setOptions(TclHandler* handler, int argc, const char** argv);

  // The children ever taken, for the automatic names. First here, it takes no
  // room of its own.
  uint32_t childrenMade_ = 0;
  Widget widget_ = nullptr;
  KtStr name_;
  TclwWidgetObject* parent_ = nullptr;  // null for the widget root
  // The living children and those destroyed by name (without a name) until
  // they are deleted, in creation order.
  KtDArray<TclwWidgetObject*> children_;
  KtDArray<TclwScriptClosure*> closures_;
  KtDArray<XtCallbackRec*> callbackLists_;
};

