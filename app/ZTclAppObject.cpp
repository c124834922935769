/*
 * Roots the application's Tcl object tree. A path's first component picks one of a fixed set of
 * child objects and the rest of the path goes to that child, both for object lookup and for class
 * lists. The toolkit is opened only when something under the widget child is first looked up, and
 * opening it installs Tcl-driven event handling and the widget mends. The root registers the
 * commands of every child class plus its own two methods, which reach runMethod through
 * handleCommand.
 */
#include "app/ZTclAppObject.h"

#include "base/KtEnv.h"
#include "bindings/TclTakeMetaDataObject.h"
#include "shell/TclHandler.h"
#include "shell/TclXtEventLoop.h"
#include "widgets/KwConvertedValues.h"
#include "widgets/KwFormDeleteChild.h"
#include "widgets/KwPostedMenus.h"
#include "widgets/KwResourceCounts.h"
#include "widgets/KwSavedTranslations.h"
#include "widgets/KwTearOffTitles.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXftDraws.h"

#include <X11/StringDefs.h>

namespace {

// Each name here needs a matching branch in runMethod, or calling it returns an error.
const char* const kRootMethods[] = {"main_loop", "scripts_dir", nullptr};

// The size of a top-level shell that has neither a size nor a child to take one from.
const Dimension kDefaultShellSize = 100;

// A managed child lets Xt take the shell's size from it, so main_loop does not set a size when
// this returns true.
bool hasManagedChild(Widget shell) {
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(shell, XtNchildren, &children, XtNnumChildren, &count, static_cast<void*>(nullptr));
  for (Cardinal i = 0; i < count; ++i)
    if (XtIsManaged(children[i])) return true;
  return false;
}

// It is filled on the first classes() call with a null path and then kept for the life of the
// process.
KtDArray<KtStr>& rootClassList() {
  static KtDArray<KtStr> list;
  return list;
}

// The argument list is ignored, since neither root method takes arguments.
int runRootMethod(TclObject* root, TclHandler* handler, const KtStr& method, int, const char**, const char*) {
  return static_cast<ZTclAppObject*>(root)->runMethod(handler, method);
}

}  // namespace

TclAppObject::~TclAppObject() = default;

// The shell may still be null here; openToolkit sets the widget child again once the holder is
// initialized.
ZTclAppObject::ZTclAppObject(XtAppHolder* holder) : holder_(holder), widget_(holder->shell(), KtStr("widget")) {}

ZTclAppObject::~ZTclAppObject() = default;

// The most specific class name comes first, followed by the names that appendClassNames adds.
void ZTclAppObject::initClassList() {
  KtDArray<KtStr>& list = rootClassList();
  list.append("ZTclApp");
  list.append("App");
  appendClassNames(list);
}

// Looks the component up in a fixed table of ten names; an unknown component gives null.
TclObject* ZTclAppObject::child(const KtStr& component) {
  struct Entry {
    const char* name;
    TclObject* object;
  };
  const Entry children[] = {
      {"model_set", &modelSet_},     {"probdef_set", &probDefSet_},   {"bodydef_set", &bodyDefSet_},
      {"motion_set", &motionSet_},   {"tmf_set", &takeMetaDataSet_},  {"3ddata_set", &dataSet3D_},
      {"scaling_set", &scalingSet_}, {"zrvp_client", &zrvpClient_},   {"zrvp_server", &zrvpServer_},
      {"widget", &widget_},
  };
  for (const Entry& entry : children)
    if (component == entry.name) return entry.object;
  return nullptr;
}

const KtDArray<KtStr>& ZTclAppObject::classes(const KtStr& path) {
  if (path.isNull()) {
    if (rootClassList().count() == 0) initClassList();
    return rootClassList();
  }
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  // The head names a child and the rest of the path is passed on to it; an unknown head falls back
  // to the base class's answer for the whole path.
  if (TclObject* c = child(head)) return c->classes(rest);
  return TclObject::classes(path);
}

TclObjectRef ZTclAppObject::object(const KtStr& path) {
  if (path.isNull()) return TclObjectRef{this, 0};
  KtStr head, rest;
  TclSplitPath(path, &head, &rest);
  TclObject* c = child(head);
  if (!c) return TclObjectRef{};
  // The first lookup under widget opens the toolkit. If that fails, the path resolves to nothing,
  // and the next lookup tries again.
  if (c == &widget_ && !holder_->isInitialized() && !openToolkit()) return TclObjectRef{};
  return c->object(rest);
}

bool ZTclAppObject::openToolkit() {
  // When the holder cannot initialize, nothing below is installed and the toolkit stays closed.
  if (!holder_->initialize()) return false;
  Widget shell = holder_->shell();
  widget_.setWidget(shell);
  widget_.setName("widget");
  // Modal waits run the Tcl notifier, so timers, work procedures and X
  // events go on inside them; X protocol errors become messages.
  InstallXEventSource(shell);
  KwSetEventProc(ProcessOneTclEvent);
  XSetErrorHandler(KwXErrorHandler);
  // These steps come after initialization because several of them need the open display.
  KwFreeXftDrawsWithWindows(XtDisplay(shell));
  KwMendFormDeleteChild();
  KwFreeConvertedValuesWithWidgets(XtDisplay(shell));
  KwFitResourceCounts();
  KwFreeTearOffTitles();
  KwKeepTornOffPanes(XtDisplay(shell));
  KwMendSavedTranslations();
  return true;
}

void ZTclAppObject::registerCommands(TclHandler* handler) {
  TclProbDefSetObject::registerCommands(handler);
  TclBodyDefSetObject::registerCommands(handler);
  TclMotionSetObject::registerCommands(handler);
  TclModelSetObject::registerCommands(handler);
  TclZRVPClientObject::registerCommands(handler);
  TclZRVPServerObject::registerCommands(handler);
  TclwWidgetObject::registerCommands(handler);
  TclTakeMetaDataSetObject::registerCommands(handler);
  TclTakeMetaDataObject::registerCommands(handler);
  Tcl3DDataSetObject::registerCommands(handler);
  TclScalingSetObject::registerCommands(handler);
  // The root's own methods are dispatched through handleCommand under the class name ZTclApp.
  registerMethodTable(handler, "ZTclApp", kRootMethods, handleCommand, nullptr);
}

int ZTclAppObject::handleCommand(int argc, const char** argv, void* record) {
  return TclRunClassCommand(argc, argv, record, runRootMethod);
}

int ZTclAppObject::runMethod(TclHandler* handler, const KtStr& method) {
  TclInterp* interp = handler->interp();
  if (method == "main_loop") {
    Widget shell = holder_->shell();
    if (!shell) {
      interp->setResult("No widgets");
      return TclInterp::kError;
    }
    // Xt ends the process when it realizes a shell without a size.
    Dimension width = 0, height = 0;
    XtVaGetValues(shell, XtNwidth, &width, XtNheight, &height, static_cast<void*>(nullptr));
    // For example, a 0×300 shell with no managed child is set to 100×300; a shell with a managed
    // child keeps its size.
    if ((width == 0 || height == 0) && !hasManagedChild(shell))
      XtVaSetValues(shell, XtNwidth, width ? width : kDefaultShellSize, XtNheight, height ? height : kDefaultShellSize,
                    static_cast<void*>(nullptr));
    XtRealizeWidget(shell);
    // This call returns only when the Tcl-driven loop ends.
    RunTclDrivenXtLoop(shell);
  }
  if (method == "scripts_dir") {
    KtStr dir = KtScriptsDir();
    // Drops a single trailing slash, so "a/b/" becomes "a/b"; an empty directory stays empty.
    if (dir.length() > 0 && dir.chars()[dir.length() - 1] == '/') dir = dir.dropRight(1);
    interp->setResult(dir.chars());
    return TclInterp::kOk;
  }
  // Any other method name gives an error with no result message set.
  return TclInterp::kError;
}
