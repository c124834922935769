/*
 * Starts the X Toolkit on demand from stored arguments, with a fallback resource list built once
 * per process from the built-in lines followed by any extra lines. initialize reuses one
 * application context across tries and checks the display with a plain Xlib connection before
 * letting the toolkit open it, so a failed try only pushes an error and a later try may succeed.
 * The list lives in a function-local static, so the pointer handed to the toolkit stays valid for
 * the whole process.
 */
#include "shell/XtAppHolder.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <cstdlib>
#include <cstring>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"

namespace {

// "<resource>: <value>"; values stand as they are ("$" is not expanded here).
const char* const kBuiltInFallbacks[] = {
  "*defaultFileSortMethod: SortByTime",
  "*defaultProjectOpenDir: $KEM_DATA_DIR/charmap",
  "*defaultCharMapOpenDir: $KEM_DATA_DIR/charmap",
  "*visibleWhenOff: True",
  "*playControls.playRates: 120 60 30 20 15 6",
  "*displayFullPath: true",
  "*defaultBackgroundColor: #204fa4",
  "*displayFloorSurface: true",
  "*floorSurfaceArea: 75",
  "*floorSurfaceColor: #005f00",
  "*displayFloorGrid: true",
  "*floorGridColor: #004900",
  "*floorGridSpacing: 100",
  "*floorHeight: 0",
  "*graphDialog.width: 500",
  "*graphDialog.height: 500",
  "*viewSize: 600",
  "*mainWindow.dialogTitle: KemRealTime",
  "*XmRowColumn*XmMenuShell*XmRowColumn*tearOffModel: XmTEAR_OFF_ENABLED",
  "*flipBookSize: 200",
  "*flipBookVerifyClose: true",
  "*selectColor: yellow",
  "*bodySelectionColor: #ffff00",
  "*renderMode: BoundingBox",
  "*backfaceCulling: on",
  "*adjustDialog.width: 600",
  "*adjustDialog.visibleItemCount: 10",
  "*XmList*listMarginWidth: 3",
  "*XmMenuShell*XmLabelGadget*marginHeight: 4",
  "*XmMenuShell*XmToggleButtonGadget*marginHeight: 0",
  "*XmMenuShell*XmToggleButtonGadget*spacing: 2",
  "*XmMenuShell*marginLeft: 3",
  "*XmMenuShell*marginRight: 4",
  "*XmMenuShell*marginHeight: 1",
  "*XmPushButton*marginHeight: 4",
  "*XmPushButtonGadget*marginHeight: 4",
  "*XmPushButton*marginWidth: 7",
  "*XmPushButtonGadget*marginWidth: 7",
  "*XmToggleButton*marginHeight: 4",
  "*XmToggleButtonGadget*marginHeight: 4",
  "*XmToggleButton*marginWidth: 7",
  "*XmToggleButtonGadget*marginWidth: 7",
  "*XmScrollBar*height: 18",
  "*XmScrollBar*width: 18",
  "*XmScrolledWindow*spacing: 0",
  "*XmText*marginHeight: 4",
  "*XmToggleButton*spacing: 4",
  "*XmToggleButtonGadget*spacing: 4",
  "*fillOnSelect: True",
  "*menu_bar*marginHeight: 1",
  "*menu_bar*marginLeft: 1",
  "*menu_bar.marginHeight: 0",
  "*menu_bar.spacing: 7",
  "*XmList.background: #999999",
  "*XmMessageBox*background: #c1c1c1",
  "*XmPushButton*background: #c1c1c1",
  "*XmPushButton*highlightColor: Black",
  "*XmSelectionBox*XmText.background: #c19797",
  "*XmSelectionBox*background: #c1c1c1",
  "*XmText*highlightColor: Black",
  "*XmText.background: #c19797",
  "*XmTextField*highlightColor: Black",
  "*XmTextField.background: #c19797",
  "*background: #c1c1c1",
  "*foreground: Black",
  "*XmList.fontList: -*-courier-medium-r-*-*-14-*-*-*-*-*-iso8859-1",
  "*fontList: -*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*faceon_button.fontList: -*-helvetica-medium-r-normal-*-10-*-*-*-*-*-iso8859-1",
  "*down_the_line_button.fontList: -*-helvetica-medium-r-normal-*-10-*-*-*-*-*-iso8859-1",
  "*behind_button.fontList: -*-helvetica-medium-r-normal-*-10-*-*-*-*-*-iso8859-1",
  "*overhead_button.fontList: -*-helvetica-medium-r-normal-*-10-*-*-*-*-*-iso8859-1",
  "*paramsList*XmList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
  "*markerDialog*XmList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
  "*targetList*titleLabel.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
  "*targetList*scrolledList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
  "*affectedList*scrolledList.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
  "*affectedList*titleLabel.fontList: -sony-fixed-medium-r-normal--16-*-*-*-*-*-iso8859-1",
  "*XmBulletinBoard*buttonFontList: -*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmBulletinBoard*labelFontList: -*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmIconGadget*fontList: -*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmLabel*fontList: -*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmLabelGadget*fontList: -*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmList*fontList: -*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmMenuShell*XmCascadeButton*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmMenuShell*XmCascadeButtonGadget*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmMenuShell*XmLabelGadget*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmMenuShell*XmPushButton*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmMenuShell*XmPushButtonGadget*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmMenuShell*XmToggleButton*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmMenuShell*XmToggleButtonGadget*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmPushButton*fontList: -*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmPushButtonGadget*fontList: -*-helvetica-medium-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmToggleButton*fontList: -*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmToggleButtonGadget*fontList: -*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmScale*fontList: -*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1",
  "*XmText.fontList: -*-courier-medium-r-*-*-14-*-*-*-*-*-iso8859-1",
  "*XmTextField.fontList: -*-courier-medium-r-*-*-14-*-*-*-*-*-iso8859-1",
  "*menu_bar*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1",
};

// One list per process, shared by every holder; it is empty until buildFallbackList first runs.
KtDArray<const char*>& fallbackList() {
  static KtDArray<const char*> list;
  return list;
}

// Whichever call comes first fixes the list: once it holds any line, later calls return at once
// and their extra lines are not added.
void buildFallbackList(const KtDArray<char*>& extra) {
  KtDArray<const char*>& list = fallbackList();
  if (list.count() > 0) return;
  const int builtIn = int(sizeof kBuiltInFallbacks / sizeof kBuiltInFallbacks[0]);
  // One slot more than the lines, for the terminating null the toolkit expects; with 2 extra lines
  // the list holds the built-in lines, those 2, then the null.
  list.resize(builtIn + extra.count() + 1);
  int n = 0;
  for (const char* line : kBuiltInFallbacks) list[n++] = line;
  for (const char* line : extra) list[n++] = line;
  list[n] = nullptr;
}

}  // namespace

XtAppHolder::XtAppHolder(int argc, char** argv, const KtStr& applicationClass)
    : argc_(argc), argv_(argv), applicationClass_(applicationClass) {}

// Passes no extra lines, so when this runs before initialize the list keeps only the built-in
// lines.
const KtDArray<const char*>& XtAppHolder::fallbackResources() {
  buildFallbackList(KtDArray<char*>());
  return fallbackList();
}

// Only pairs are looked at: the loop stops one short of the end, so a trailing "-display" with no
// value is skipped, and the first "-display" found wins. With argv {"prog", "-display", ":1"}, i
// is 1 and the answer is ":1".
const char* XtAppHolder::displayName() const {
  for (int i = 1; i + 1 < argc_; ++i)
    if (strcmp(argv_[i], "-display") == 0) return argv_[i + 1];
  const char* name = getenv("DISPLAY");
  return name ? name : "";
}

// Registered as the shell's destroy callback: clears shell_ so shell() answers null, while opened_
// stays true.
void XtAppHolder::shellDestroyed(Widget, XtPointer data, XtPointer) { static_cast<XtAppHolder*>(data)->shell_ = nullptr; }

// Each try rebuilds nothing already built: the fallback list and the application context are both
// made only on the first call, so a try after a failed one reuses them.
bool XtAppHolder::initialize() {
  buildFallbackList(extraFallbacks_);
  // The steps of XtVaAppInitialize, which ends the process when the display
  // does not open.
  if (!appContext_) {
    XtToolkitInitialize();
    appContext_ = XtCreateApplicationContext();
    // The list is null-terminated and never freed, so the toolkit may keep pointing into it; the
    // cast only matches the toolkit's non-const String type.
    XtAppSetFallbackResources(appContext_, const_cast<String*>(fallbackList().data()));
  }
  // Xt keeps a little memory for good when its own open fails: try first.
  // The trial connection stays until Xt has its own, or a server whose last
  // client leaves would reset and refuse Xt meanwhile.
  Display* probe = XOpenDisplay(displayName());
  Display* display = nullptr;
  if (probe) {
    // The toolkit opens its own connection here and, on success, strips the options it knows from
    // argc_ and argv_; the probe is closed only after this, as the comment above requires.
    display = XtOpenDisplay(appContext_, nullptr, nullptr, applicationClass_.chars(), nullptr, 0, &argc_, argv_);
    XCloseDisplay(probe);
  }
  // Reached both when the probe fails and when the toolkit's own open fails; appContext_ is kept,
  // so a later call starts straight from the probe.
  if (!display) {
    KtPushError("Can't open display: %s", KtQuoteForMessage(displayName()).chars());
    return false;
  }
  // Four arguments exactly fill args; each comma expression sets one and advances n, which ends at
  // 4.
  Arg args[4];
  Cardinal n = 0;
  XtSetArg(args[n], XtNscreen, DefaultScreenOfDisplay(display)), ++n;
  XtSetArg(args[n], XtNargc, argc_), ++n;
  XtSetArg(args[n], XtNargv, argv_), ++n;
  XtSetArg(args[n], XtNallowShellResize, False), ++n;
  // The shell gets the argc and argv left after the toolkit removed its options.
  shell_ = XtAppCreateShell(nullptr, applicationClass_.chars(), applicationShellWidgetClass, display, args, n);
  XtAddCallback(shell_, XtNdestroyCallback, shellDestroyed, this);
  // Set only on success, so isInitialized stays false after any failed try.
  opened_ = true;
  return true;
}
