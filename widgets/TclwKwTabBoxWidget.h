#pragma once
// TclwKwTabBoxWidget gives scripts the toolkit's tab box KwTabBox as the Tcl
// class "KwTabBox", made by `createtabbox`. Each tab a script adds is a plain
// child wrapper named after the tab whose widget is the tab's work area, so
// the ordinary create commands on the tab's path fill the tab. The child is
// also the tab's id in the box. "-tabSelected" runs a script when the user
// selects a tab.
//
// A tab goes with its page: destroying the child (by its path, from any
// callback) removes the tab from the box, and its name may be added again.
//
// The wrapper deletes its box and the closures of its scripts once the
// widget is gone, and goes itself with its pages (TclwWidgetObject.h); a page
// destroyed alone goes once its work area has. Once the widget is destroyed
// every "KwTabBox" method fails with "Widget has been destroyed".

#include "widgets/TclwWidgetObject.h"

class KwTabBox;

// The box's tab-selected procedure: evaluates the closure's script like TclwScriptCallback.
void TclwTabSelectedCallback(KwTabBox* box, void* closure);

class TclwKwTabBoxWidget : public TclwWidgetObject {
public:
  TclwKwTabBoxWidget();
  ~TclwKwTabBoxWidget() override;

  const KtDArray<KtStr>& classes(const KtStr& path) override;
  int applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, int& i,
                   KwArgList& args, KtStr& name, Widget colourWidget) override;
  // Parses the arguments and creates the box under parent's widget, unmanaged.
  // Result: the message on failure.
  int create(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv);
  // Null once the widget is gone and the parts released.
  KwTabBox* tabBox() const { return box_; }

  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs KwTabBox:<method>; path is the object path as written.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);

protected:
  void releaseParts() override;
  // A page goes: its tab went with its work area.
  void childReleased(TclwWidgetObject* child) override;

private:
  // Removes the tabs whose pages were destroyed since the last look: inside a
  // callback Xt destroys a page's work area, which removes its tab, only
  // once the callback is done.
  void dropDestroyedPages();

  KwTabBox* box_;
  KtDArray<TclwScriptClosure*> scripts_;
  // The children that are pages of tabs in the box.
  KtDArray<TclwWidgetObject*> pages_;
  uint64_t seenGeneration_ = 0;  // of the object tree when pages_ was last looked at
};
