#include "tests/widgets/WidgetTestSupport.h"

#include <X11/IntrinsicP.h>
#include <Xm/CascadeBG.h>
#include <Xm/RowColumnP.h>
#include <Xm/ScreenP.h>

#include <iterator>

#include "widgets/KwPostedMenus.h"
#include "widgets/KwUtil.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

XmMenuState menuState(Widget widget) {
  auto* screen = reinterpret_cast<XmScreen>(XmGetXmScreen(XtScreen(widget)));
  auto* info = static_cast<XmScreenInfo*>(screen->screen.screenInfo);
  return info ? static_cast<XmMenuState>(info->menu_state) : nullptr;
}

Widget submenuOf(Widget widget) {
  Widget submenu = nullptr;
  XtVaGetValues(widget, XmNsubMenuId, &submenu, static_cast<void*>(nullptr));
  return submenu;
}

// An option menu and a menu bar's cascade, each with a pane of two items.
struct Menus {
  Widget form, pane, one, two, option, bar, barPane, cascade;
  explicit Menus(Widget parent) {
    form = widgettest::managedForm(parent, "form");
    pane = XmCreatePulldownMenu(form, const_cast<char*>("pane"), nullptr, 0);
    one = XmCreatePushButton(pane, const_cast<char*>("one"), nullptr, 0);
    two = XmCreatePushButton(pane, const_cast<char*>("two"), nullptr, 0);
    XtManageChild(one);
    XtManageChild(two);
    Arg args[2];
    XtSetArg(args[0], XmNsubMenuId, pane);
    XtSetArg(args[1], XmNmenuHistory, two);
    option = XmCreateOptionMenu(form, const_cast<char*>("option"), args, 2);
    XtManageChild(option);
    bar = XmCreateMenuBar(form, const_cast<char*>("bar"), nullptr, 0);
    XtManageChild(bar);
    barPane = XmCreatePulldownMenu(bar, const_cast<char*>("barPane"), nullptr, 0);
    XtSetArg(args[0], XmNsubMenuId, barPane);
    cascade = XmCreateCascadeButtonGadget(bar, const_cast<char*>("file"), args, 1);
    XtManageChild(cascade);
  }
};

// A press on the option menu's button (on a window not yet shown, which
// posts nothing): Motif makes its menu state on the first one.
void pressOptionButton(Widget option) {
  Widget button = XmOptionButtonGadget(option);
  XEvent event = {};
  event.xbutton.type = ButtonPress;
  event.xbutton.display = XtDisplay(option);
  event.xbutton.window = XtWindow(option);
  event.xbutton.button = Button1;
  event.xbutton.x = button->core.x + button->core.width / 2;
  event.xbutton.y = button->core.y + button->core.height / 2;
  event.xbutton.same_screen = True;
  XtDispatchEvent(&event);
}

}  // namespace

// What Motif keeps of a pane, its items and its menu shell, where it reads it
// on the next press (the links below stand for those a post and a choice
// leave), is cleared as the pane goes: only once Xt destroys it, since until
// then Motif may still read them, and the option menu posts the pane no more
// from the start.
TEST(KwPostedMenus, APaneThatGoesLeavesNoLinkToItOrItsShell) {
  ZTCL_WIDGET_SHELL(shell);
  Menus menus(shell.shell());
  XtRealizeWidget(shell.shell());
  pressOptionButton(menus.option);
  XmMenuState state = menuState(menus.form);
  ASSERT_NE(state, nullptr);
  Widget menuShell = XtParent(menus.pane);
  ASSERT_TRUE(XmIsMenuShell(menuShell));
  auto& option = reinterpret_cast<XmRowColumnWidget>(menus.option)->row_column;
  auto& bar = reinterpret_cast<XmRowColumnWidget>(menus.bar)->row_column;
  Widget* links[] = {&option.popupPosted, &bar.lastSelectToplevel, &state->RC_LastSelectToplevel,
                     &state->RC_ReplayInfo.toplevel_menu, &state->RC_activeItem, &state->RC_menuFocus.oldWidget,
                     &state->MU_CurrentMenuChild};
  Widget to[] = {menuShell, menus.pane, menus.pane, menus.pane, menus.one, menus.two, menus.one};
  for (size_t i = 0; i < std::size(links); ++i) *links[i] = to[i];
  {
    KwDestroyDeferral deferral;
    KwDestroyWidget(menus.pane);
    EXPECT_EQ(submenuOf(menus.option), nullptr);
    EXPECT_EQ(RC_MemWidget(menus.option), nullptr);
    for (size_t i = 0; i < std::size(links); ++i) EXPECT_EQ(*links[i], to[i]) << "link " << i;
  }
  for (size_t i = 0; i < std::size(links); ++i) EXPECT_EQ(*links[i], nullptr) << "link " << i;
  EXPECT_EQ(submenuOf(menus.cascade), menus.barPane);
  XtDestroyWidget(menus.form);
}

// Every poster of a pane that goes (an option menu, a menu bar's cascade, a
// cascade in another pane) names it no more at once, also while its destroy
// is put off, so that no input in between posts it; Xt then destroys it.
TEST(KwPostedMenus, PostersOfAPaneThatGoesPostItNoMore) {
  ZTCL_WIDGET_SHELL(shell);
  Menus menus(shell.shell());
  Widget inner = XmCreatePulldownMenu(menus.barPane, const_cast<char*>("inner"), nullptr, 0);
  Arg args[1];
  XtSetArg(args[0], XmNsubMenuId, inner);
  Widget more = XmCreateCascadeButtonGadget(menus.barPane, const_cast<char*>("more"), args, 1);
  XtManageChild(more);
  XtRealizeWidget(shell.shell());
  struct {
    const char* name;
    Widget poster, pane;
  } rows[] = {{"option menu", menus.option, menus.pane},
              {"cascade in a pane", more, inner},
              {"cascade in a bar", menus.cascade, menus.barPane}};
  for (const auto& row : rows) {
    ASSERT_EQ(submenuOf(row.poster), row.pane) << row.name;
    bool gone = false;
    XtAddCallback(row.pane, XmNdestroyCallback, [](Widget, XtPointer flag, XtPointer) { *static_cast<bool*>(flag) = true; },
                  &gone);
    {
      KwDestroyDeferral deferral;
      KwDestroyWidget(row.pane);
      EXPECT_EQ(submenuOf(row.poster), nullptr) << row.name;
      EXPECT_FALSE(gone) << row.name;
    }
    EXPECT_TRUE(gone) << row.name;
    EXPECT_EQ(submenuOf(row.poster), nullptr) << row.name;
  }
  XtDestroyWidget(menus.form);
}

}  // namespace ZTCL_TEST_FILE_ID
