#pragma once
// TclwKwListWidget gives scripts the toolkit's scrolled list KwList as the Tcl
// class "KwList", made by `createlist` and `createkwlist`. Its options set the
// list up before it is created (visible items, width in characters, title,
// selection policy, action buttons with scripts, the selection and
// default-action scripts); its methods add, select, query, replace and remove
// items, which are strings at 1-based positions. Every other "Widget" command
// applies to the list's top form.
//
// The wrapper owns its KwList and the closures of its scripts and deletes them
// once the widget is gone (TclwWidgetObject.h), or with itself. Once the
// widget is destroyed every "KwList" method fails with "Widget has been
// destroyed".

#include <functional>

#include "widgets/TclwWidgetObject.h"

class KwList;

// The list's notification for selections, the default action and buttons:
// evaluates the closure's script like TclwScriptCallback.
void TclwListScriptCallback(KwList* list, void* closure);

// Parses a "-buttons" value of the list wrappers, a Tcl list of button
// specifications, handing each element on in order: an empty one to addBreak,
// {label script ?flag ...?} to addButton. Result: the message of the first bad
// element on failure; the elements before it stay added.
using TclwAddButton =
    std::function<void(const KtStr& label, const KtStr& script, bool needsSelection, bool doubleClickDefault)>;
int TclwParseButtons(TclInterp* interp, const char* value, const std::function<void()>& addBreak,
                     const TclwAddButton& addButton);

class TclwKwListWidget : public TclwWidgetObject {
public:
  TclwKwListWidget();
  ~TclwKwListWidget() override;

  const KtDArray<KtStr>& classes(const KtStr& path) override;
  int applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, int& i,
                   KwArgList& args, KtStr& name, Widget colourWidget) override;
  // Parses the arguments and creates the list under parent's widget, unmanaged.
  // Result: the message on failure.
  int create(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv);
  // Null once the widget is gone and the parts released.
  KwList* list() const { return list_; }

  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs KwList:<method>. Result: as each method says; the message on failure.
  // Side effects: selections with notification run the "-select" script.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);

protected:
  void releaseParts() override;

private:
  TclwScriptClosure* newClosure(TclHandler* handler, const char* script);
  int addButtons(TclHandler* handler, const char* value);

  KwList* list_;
  KtDArray<TclwScriptClosure*> scripts_;
};
