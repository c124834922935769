#include "widgets/KwPostedMenus.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/ShellP.h>
#include <X11/Shell.h>
#include <Xm/CascadeBGP.h>
#include <Xm/CascadeBP.h>
#include <Xm/DisplayP.h>
#include <Xm/ManagerP.h>
#include <Xm/MenuShell.h>
#include <Xm/MenuT.h>
#include <Xm/RowColumnP.h>
#include <Xm/ScreenP.h>
#include <Xm/TraitP.h>

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "widgets/KwUtil.h"

namespace {

using WidgetSet = std::unordered_set<Widget>;

XmMenuSystemTrait menuTrait(Widget widget) {
  return static_cast<XmMenuSystemTrait>(XmeTraitGet(XtClass(widget), XmQTmenuSystem));
}

bool isCascade(Widget widget) { return XmIsCascadeButton(widget) || XmIsCascadeButtonGadget(widget); }

bool isOptionMenu(Widget widget) { return XmIsRowColumn(widget) && RC_Type(widget) == XmMENU_OPTION; }

// The pane that a menu shell shows while it is popped up: its managed row
// column (panes made on the same parent share one shell).
Widget shownPane(Widget shell) {
  if (!shell || !XmIsMenuShell(shell) || !reinterpret_cast<ShellWidget>(shell)->shell.popped_up) return nullptr;
  CompositeWidget composite = reinterpret_cast<CompositeWidget>(shell);
  for (Cardinal i = 0; i < composite->composite.num_children; ++i) {
    Widget child = composite->composite.children[i];
    if (XmIsRowColumn(child) && XtIsManaged(child)) return child;
  }
  return nullptr;
}

bool posted(Widget pane) { return pane && shownPane(XtParent(pane)) == pane; }

// The pane a cascade button (an option menu's too) or an option menu posts, or null.
Widget submenuOf(Widget widget) {
  if (!isOptionMenu(widget) && !isCascade(widget)) return nullptr;
  Widget submenu = nullptr;
  XtVaGetValues(widget, XmNsubMenuId, &submenu, static_cast<void*>(nullptr));
  return submenu;
}

// A posted pane that goes with the widget: the widget itself, or one shown
// or posted by a widget of its subtree. Motif copes with the items of a
// posted pane going: the pane stays up without them.
Widget postedPaneOf(Widget widget) {
  if (XmIsRowColumn(widget) && posted(widget)) return widget;
  Widget found = nullptr;
  KwWalkSubtree(widget, [&found](Widget w) {
    if (Widget pane = shownPane(w))
      found = pane;
    else if (XmIsRowColumn(w) && RC_PopupPosted(w))
      found = shownPane(RC_PopupPosted(w));
    else if (Widget submenu = submenuOf(w); posted(submenu))
      found = submenu;
    return found ? KwWalk::kStop : KwWalk::kInto;
  });
  return found;
}

// Takes down the whole menu that shows the pane, as choosing an item does:
// Motif pops down every level, gives back the grabs and the focus, and
// disarms the menu bar or the option menu. No event sets it off: without
// one Motif takes the time of the last event (an event would have to be one
// it has not seen yet).
void popDown(Widget pane) {
  XmMenuSystemTrait menu = menuTrait(pane);
  if (menu && menu->popdown) menu->popdown(pane, nullptr);
}

// A menu bar that holds the keyboard with no pane posted (F10) leaves its
// traversal as Escape makes it: Motif disarms it and gives back the focus
// and the grabs. Answers whether it did.
bool endTraversal(Widget bar) {
  XmMenuSystemTrait menu = menuTrait(bar);
  if (!RC_IsArmed(bar) || !menu || !menu->popdown) return false;
  menu->popdown(bar, nullptr);
  return true;
}

// What a subtree holds that Motif's menus link to.
struct Going {
  WidgetSet widgets;
  std::vector<Widget> panes;
  std::vector<Widget> menuBars;
  std::vector<Widget> optionMenus;
  bool menus = false;
  bool realized = false;
  bool has(Widget widget) const { return widget && widgets.count(widget); }
};

Going collect(Widget widget) {
  Going going;
  KwWalkSubtree(widget, [&going](Widget w) {
    going.widgets.insert(w);
    if (XtIsWidget(w) && XtIsRealized(w)) going.realized = true;
    if (XmIsRowColumn(w)) {
      unsigned char type = RC_Type(w);
      if (type == XmMENU_PULLDOWN || type == XmMENU_POPUP) going.panes.push_back(w);
      if (type == XmMENU_BAR) going.menuBars.push_back(w);
      if (type == XmMENU_OPTION) going.optionMenus.push_back(w);
      if (type != XmWORK_AREA) going.menus = true;
    } else if (XmIsMenuShell(w) || isCascade(w)) {
      going.menus = true;
    }
    return KwWalk::kInto;
  });
  // Motif destroys a menu shell with the last pane in it.
  for (Widget pane : going.panes) {
    Widget shell = XtParent(pane);
    if (!shell || !XmIsMenuShell(shell) || going.has(shell)) continue;
    CompositeWidget composite = reinterpret_cast<CompositeWidget>(shell);
    if (std::all_of(composite->composite.children, composite->composite.children + composite->composite.num_children,
                    [&going](Widget child) { return going.has(child); }))
      going.widgets.insert(shell);
  }
  return going;
}

// Takes down the posted menu that goes with the subtree and ends the keyboard
// traversal of its menu bars (Motif gives back the grabs and the focus);
// sets menuDown when it took one down. Answers what the subtree holds.
Going takeDown(Widget widget, bool& menuDown) {
  Widget shown = postedPaneOf(widget);
  if (shown) popDown(shown);
  Going going = collect(widget);
  menuDown = shown != nullptr;
  for (Widget bar : going.menuBars) menuDown = endTraversal(bar) || menuDown;
  return going;
}

// The cascade buttons and option menus outside the subtree that post a pane
// of it name it no more, and no option menu keeps an item of it as its
// history. Each change takes its poster off the pane's list.
void forgetPane(Widget pane, const Going& going) {
  XmRowColumnWidget menu = reinterpret_cast<XmRowColumnWidget>(pane);
  std::vector<Widget> posters(menu->row_column.postFromList,
                              menu->row_column.postFromList + menu->row_column.postFromCount);
  for (Widget poster : posters) {
    if (going.has(poster)) continue;
    Widget parent = XtParent(poster);
    if (parent && isOptionMenu(parent)) poster = parent;
    if (going.has(poster) || poster->core.being_destroyed) continue;
    if (isOptionMenu(poster) && going.has(RC_MemWidget(poster))) RC_MemWidget(poster) = nullptr;
    if (submenuOf(poster) == pane) XtVaSetValues(poster, XmNsubMenuId, nullptr, static_cast<void*>(nullptr));
  }
}

// Row columns that stay keep no link to the subtree: the pane they posted
// last, the cascade that posted them, the top of the menu last chosen from,
// the menu history, the widgets that post them.
void forgetLinks(Widget root, const Going& going) {
  KwWalkSubtree(root, [&going](Widget w) {
    if (going.has(w)) return KwWalk::kOver;
    if (!XmIsRowColumn(w)) return KwWalk::kInto;
    XmRowColumnPart& rc = reinterpret_cast<XmRowColumnWidget>(w)->row_column;
    for (Widget* link : {&rc.popupPosted, &rc.cascadeBtn, &rc.lastSelectToplevel, &rc.tear_off_lastSelectToplevel,
                         &rc.memory_subwidget})
      if (going.has(*link)) *link = nullptr;
    if (rc.postFromCount > 0) {
      Widget* end = std::remove_if(rc.postFromList, rc.postFromList + rc.postFromCount,
                                   [&going](Widget poster) { return going.has(poster); });
      rc.postFromCount = int(end - rc.postFromList);
    }
    return KwWalk::kInto;
  });
}

// Motif's menu state of the screen, and the panes it is posting on the
// display, name nothing of the subtree.
void forgetState(Widget widget, const Going& going) {
  auto* screen = reinterpret_cast<XmScreen>(XmGetXmScreen(XtScreenOfObject(widget)));
  auto* screenInfo = screen ? static_cast<XmScreenInfo*>(screen->screen.screenInfo) : nullptr;
  if (auto* state = screenInfo ? static_cast<XmMenuState>(screenInfo->menu_state) : nullptr) {
    for (Widget* link : {&state->RC_LastSelectToplevel, &state->RC_ReplayInfo.toplevel_menu, &state->RC_activeItem,
                         &state->RC_menuFocus.oldWidget, &state->MU_CurrentMenuChild})
      if (going.has(*link)) *link = nullptr;
  }
  auto* display = reinterpret_cast<XmDisplay>(XmGetXmDisplay(XtDisplayOfObject(widget)));
  auto* displayInfo = display ? static_cast<XmDisplayInfo*>(display->display.displayInfo) : nullptr;
  XmExcludedParentPaneRec* panes = displayInfo ? &displayInfo->excParentPane : nullptr;
  if (panes && panes->pane && std::any_of(panes->pane, panes->pane + std::max<short>(panes->num_panes, 0),
                                          [&going](Widget pane) { return going.has(pane); })) {
    panes->pane[0] = nullptr;
    panes->num_panes = 0;
  }
}

// The widget at the top of a row column's window on which Motif grabs the
// keys of a menu bar or option menu: its outermost manager.
Widget topManager(Widget widget) {
  while (XtParent(widget) && XmIsManager(XtParent(widget))) widget = XtParent(widget);
  return widget;
}

// Whether Motif grabs the keys of the row column on that widget: a menu bar's
// or option menu's on its top manager, a popup's on the widgets that post
// it, a pane's where the menu that posts it grabs them.
bool grabsOn(Widget rowColumn, Widget holder, int depth = 0) {
  unsigned char type = RC_Type(rowColumn);
  if (type == XmMENU_BAR || type == XmMENU_OPTION) return topManager(rowColumn) == holder;
  if (type == XmWORK_AREA || depth > 16) return false;
  XmRowColumnPart& rc = reinterpret_cast<XmRowColumnWidget>(rowColumn)->row_column;
  for (int i = 0; i < rc.postFromCount; ++i) {
    Widget poster = rc.postFromList[i];
    if (type == XmMENU_POPUP ? poster == holder
                             : XtParent(poster) && XmIsRowColumn(XtParent(poster)) &&
                                   grabsOn(XtParent(poster), holder, depth + 1))
      return true;
  }
  return false;
}

// A menu bar or option menu that goes ungrabs its keys (F10, a mnemonic with
// Alt) on its top manager, also those that a menu staying there grabbed
// there too (a bar made in its place while it was on its way out, or one
// beside it): they would arm that menu no more. Such a key stays grabbed:
// its entry in the going menu's list no longer asks for a grab, so Motif
// leaves it.
void keepSharedGrabs(Widget root, const Going& going) {
  std::vector<Widget> grabbers = going.menuBars;
  grabbers.insert(grabbers.end(), going.optionMenus.begin(), going.optionMenus.end());
  for (Widget menu : grabbers) {
    Widget holder = topManager(menu);
    if (going.has(holder) || holder->core.being_destroyed) continue;
    std::set<std::pair<KeyCode, unsigned>> kept;
    KwWalkSubtree(root, [&](Widget w) {
      if (going.has(w)) return KwWalk::kOver;
      if (XmIsRowColumn(w) && grabsOn(w, holder)) {
        XmKeyboardData* entries = MGR_KeyboardList(w);
        for (short i = 0; i < MGR_NumKeyboardEntries(w); ++i)
          if (entries[i].needGrab) kept.emplace(entries[i].key, entries[i].modifiers);
      }
      return KwWalk::kInto;
    });
    XmKeyboardData* entries = MGR_KeyboardList(menu);
    for (short i = 0; i < MGR_NumKeyboardEntries(menu); ++i)
      if (entries[i].needGrab && kept.count({entries[i].key, entries[i].modifiers})) entries[i].needGrab = False;
  }
}

bool viewable(Widget shell) {
  if (!XtIsRealized(shell)) return false;
  XWindowAttributes attributes;
  return XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) && attributes.map_state == IsViewable;
}

// The X input focus in a window of the subtree moves to the nearest shell
// above it that shows; with none, to the pointer's window, so that the
// display goes on taking keys.
void keepFocus(Widget widget, const Going& going) {
  Display* display = XtDisplayOfObject(widget);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return;
  Widget holder = XtWindowToWidget(display, focus);
  if (!going.has(holder)) return;
  Time time = XtLastTimestampProcessed(display);
  for (Widget w = XtParent(widget); w; w = XtParent(w)) {
    if (!XtIsShell(w) || going.has(w) || w->core.being_destroyed || !viewable(w)) continue;
    XSetInputFocus(display, XtWindow(w), RevertToParent, time);
    return;
  }
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, time);
}

// Motif reads its links to the subtree until the destroy has begun (inside
// a dispatch, until the dispatch ends): they are cleared once Xt destroys it,
// before it frees anything, and a focus still in its windows moves then.
void subtreeDestroyed(Widget widget, XtPointer, XtPointer) {
  Going going = collect(widget);
  if (going.realized) keepFocus(widget, going);
  if (!going.menus) return;
  Widget root = widget;
  while (XtParent(root)) root = XtParent(root);
  forgetLinks(root, going);
  forgetState(widget, going);
  keepSharedGrabs(root, going);
}

// A torn-off pane's window lies in its tear-off shell's window. Motif takes
// a tear-off down (its pane goes, or a cascade no longer posts it) by
// destroying the shell, then moving the pane back to its menu shell; outside
// an event dispatch Xt destroys the shell's window at once, and the pane's
// window inside it, before the move. The pane's window goes back to its menu
// shell's as the shell's destroy begins.
void tearOffShellGoes(Widget, XtPointer, XtPointer callData) {
  Widget shell = static_cast<XtDestroyHookDataRec*>(callData)->widget;
  if (XtClass(shell) != transientShellWidgetClass || !XtIsRealized(shell)) return;
  Display* display = XtDisplay(shell);
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, XtWindow(shell), &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    Widget pane = XtWindowToWidget(display, children[i]);
    if (!pane || !XmIsRowColumn(pane) || XtParent(pane) != shell || pane->core.being_destroyed) continue;
    Widget menuShell = RC_ParentShell(pane);
    if (menuShell && XmIsMenuShell(menuShell) && !menuShell->core.being_destroyed && XtIsRealized(menuShell))
      XReparentWindow(display, XtWindow(pane), XtWindow(menuShell), XtX(pane), XtY(pane));
  }
  if (children) XFree(children);
}

}  // namespace

void KwKeepTornOffPanes(Display* display) { KwAddDestroyHook(display, tearOffShellGoes); }

bool KwDismissMenus(Widget widget) {
  bool menuDown = false;
  takeDown(widget, menuDown);
  return menuDown;
}

void KwTakeDownMenus(Widget widget) {
  bool menuDown = false;
  Going going = takeDown(widget, menuDown);
  for (Widget pane : going.panes) forgetPane(pane, going);
  // Motif gives back a menu's focus itself. Inside a callback of the menu it
  // goes on once the callback returns, and must find the server's answers to
  // taking the menu down not yet read: no round trip here then.
  if (going.realized && !menuDown) keepFocus(widget, going);
  XtRemoveCallback(widget, XmNdestroyCallback, subtreeDestroyed, nullptr);
  XtAddCallback(widget, XmNdestroyCallback, subtreeDestroyed, nullptr);
}
