#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/CascadeB.h>
#include <Xm/DrawnB.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <X11/IntrinsicP.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/KwSavedTranslations.h"
#include "widgets/KwUtil.h"

namespace ZTCL_TEST_FILE_ID {

// Labels, buttons and row columns in a form, a menu bar and a menu pane, a
// few of each at once: once made, none has its class's translations put
// aside, its class has the translations it had, and a push button in a form
// made after one in a pane answers as the first one in the form does, not as
// a menu item. Once destroyed, no context table of the display holds anything
// under the address of any of them.
TEST(KwSavedTranslations, NothingKeptOnceMadeNorOnceDestroyed) {
  ZTCL_WIDGET_SHELL(shell);
  Display* display = XtDisplay(shell.shell());
  Widget form = widgettest::managedForm(shell.shell(), "f");
  Widget bar = XmCreateMenuBar(form, const_cast<char*>("bar"), nullptr, 0);
  XtManageChild(bar);
  Widget pane = XmCreatePulldownMenu(bar, const_cast<char*>("pane"), nullptr, 0);
  XtRealizeWidget(shell.shell());
  KwProcessPendingEvents(shell.shell());
  Widget first = XtCreateWidget("first", xmPushButtonWidgetClass, form, nullptr, 0);
  XtTranslations outside = first->core.tm.translations;
  const struct {
    const char* name;
    WidgetClass wc;
    Widget parent;
  } kinds[] = {{"label", xmLabelWidgetClass, form},
               {"push button in a pane", xmPushButtonWidgetClass, pane},
               {"push button", xmPushButtonWidgetClass, form},
               {"toggle button", xmToggleButtonWidgetClass, form},
               {"toggle button in a pane", xmToggleButtonWidgetClass, pane},
               {"label in a pane", xmLabelWidgetClass, pane},
               {"cascade button", xmCascadeButtonWidgetClass, bar},
               {"drawn button", xmDrawnButtonWidgetClass, form},
               {"row column", xmRowColumnWidgetClass, form}};
  std::vector<std::pair<std::string, Widget>> made;
  for (const auto& kind : kinds) {
    XtInitializeWidgetClass(kind.wc);
    String classTable = kind.wc->core_class.tm_table;
    for (int i = 0; i < 3; ++i) {
      Widget w = XtCreateWidget("w", kind.wc, kind.parent, nullptr, 0);
      EXPECT_EQ(KwSavedTranslationsCount(), 0) << kind.name;
      EXPECT_EQ(kind.wc->core_class.tm_table, classTable) << kind.name;
      if (kind.wc == xmPushButtonWidgetClass && kind.parent == form) {
        EXPECT_EQ(w->core.tm.translations, outside) << kind.name;
      }
      XtManageChild(w);
      made.push_back({kind.name, w});
    }
  }
  KwProcessPendingEvents(shell.shell());
  XtDestroyWidget(form);
  KwProcessPendingEvents(shell.shell());
  // Context tables are numbered by XUniqueContext from -1 down: each one made so far.
  XContext next = XUniqueContext();
  for (const auto& [name, w] : made)
    for (XContext context = next + 1; context < 0; ++context) {
      XPointer data = nullptr;
      EXPECT_NE(XFindContext(display, XID(reinterpret_cast<uintptr_t>(w)), context, &data), 0)
          << name << ": context " << context;
    }
}

}  // namespace ZTCL_TEST_FILE_ID
