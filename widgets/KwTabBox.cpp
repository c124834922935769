#include "widgets/KwTabBox.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/keysym.h>
#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/KtDoubleLinkedList.h"
#include "widgets/KwArgList.h"
#include "widgets/KwLiveness.h"
#include "widgets/KwResource.h"
#include "widgets/KwStyle.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmStr.h"

namespace {

const uint64_t kTabTag = 341816;
const int kArrowWidth = 16;  // each arrow of the scroller of a row that does not fit

// Shared by every tab box; each create recomputes them.
Pixel gNormalBackground = 0;
Pixel gNormalForeground = 0;
Pixel gDarkBackground = 0;
Pixel gUnselectedForeground = 0;
bool gUnselectedKnown = false;  // read from a tab label yet

}  // namespace

struct KwTabBox::Tab {
  KtStr name;
  void* id = nullptr;
  Widget labelForm = nullptr;
  Widget labelInner = nullptr;
  Widget label = nullptr;
  Widget workArea = nullptr;
  uint8_t selected = 0;
  uint8_t hidden = 0;
  uint64_t tag = kTabTag;
  KwTabBox::State* state = nullptr;  // for the event handlers
  int number = -1;                    // in its widgets' names, once built
  KtDLListNode* node = nullptr;      // in the tab list
  // Of a tab in the row: its label form's left edge in the row without the
  // shift, and its width.
  int x = 0;
  int width = 0;
};

struct KwTabBox::State {
  explicit State(KwTabBox* b) : box(b) {}
  KwTabBox* box;
  KtDoubleLinkedList tabs;
  Widget tabParent = nullptr;
  Widget workAreaParent = nullptr;
  Widget childArea = nullptr;
  uint16_t border = 0;
  GC topWide = nullptr, topThin = nullptr, bottomWide = nullptr, bottomThin = nullptr, fill = nullptr;
  Tab* current = nullptr;
  // Grows whenever the current tab changes: a notification that changed it
  // again (or removed the tab) ends the code that sent it.
  uint64_t selections = 0;
  // Tab labels built so far; only the first gets the selected colours.
  int32_t counter = 0;
  // The numbers in the widget names of the tabs on screen: the smallest one
  // that no such tab holds, so that a box whose tabs come and go makes no
  // new names (Xt keeps every name it has seen for the whole run).
  std::vector<int> freeNumbers;  // a min-heap
  int nextNumber = 0;
  int takeNumber();
  void releaseNumber(Tab* tab);
  // Dead once the top form is destroyed: the owner's procedures may destroy it.
  KwLiveness liveness;
  // Tabs that do not fit: the row is shifted left by scroll pixels, and the
  // scroller at its right end holds arrows to the previous and the next tab.
  int scroll = 0;
  Widget scroller = nullptr;
  Widget scrollLeft = nullptr;
  Widget scrollRight = nullptr;
  // How far the scroller stands left of the row's right end: by the part of
  // the row that its ancestors do not show.
  int scrollerInset = 0;
  // The top form and its ancestors up to the shell, whose changes of size or
  // place may show more or less of the row.
  std::vector<Widget> watched;

  // The row of tabs on screen that are not hidden: its first and last tab
  // and its width without the shift.
  Tab* firstShown = nullptr;
  Tab* lastShown = nullptr;
  int rowEnd = 0;
  int rowWidth = 0;  // of the row's form when last fitted
  // Tabs added to a box on screen whose label forms and work areas are not
  // yet managed, and the work procedure that manages them once idle.
  std::vector<Tab*> waiting;
  XtWorkProcId waitingWork = 0;
  // The first tab of each name and of each id, in adding order.
  std::unordered_map<std::string, Tab*> byName;
  std::unordered_map<void*, Tab*> byId;

  static Tab* tabOf(KtDLListNode* node) { return static_cast<Tab*>(node->data); }
  static bool inRow(const Tab* tab) { return !tab->hidden && tab->labelForm; }
  // False once the work area's destruction was asked for, also inside a
  // callback that Xt or a deferral lets finish first: no input chooses the tab.
  static bool pageLives(const Tab* tab) { return !tab->workArea || KwWidgetLives(tab->workArea); }
  // The tab next to tab in the row before (direction -1) or after (1) it.
  Tab* rowNeighbour(Tab* tab, int direction) const;
  // A null name has a key of its own.
  static std::string key(const KtStr& name) { return name.isNull() ? std::string() : "=" + std::string(name.chars()); }
  Tab* find(const char* name) const {
    auto at = byName.find(name ? "=" + std::string(name) : std::string());
    return at == byName.end() ? nullptr : at->second;
  }
  Tab* findId(void* id) const {
    auto at = byId.find(id);
    return at == byId.end() ? nullptr : at->second;
  }
  KtDLListNode* nodeOf(Tab* tab) const { return tab->node; }
  void manageWaiting();
  static Boolean manageWaitingWork(XtPointer data);
  void refindName(const std::string& name);
  void refindId(void* id);
  void appendToRow(Tab* tab);
  void measureRow();

  void selected() {
    if (box->selectedProc) box->selectedProc(box, box->selectedData);
  }
  bool changeAllowed(const char* name) {
    return !box->changeQueryProc || box->changeQueryProc(box, name, box->changeQueryData) != 0;
  }

  bool focusOnLabel() const;
  void buildLabel(Tab* tab, Tab* previous, bool firstBuild, bool later = false);
  void attachChildArea();
  void chain();
  void select(Tab* tab, bool notify);
  // select, and whether the box and that choice outlived the notification:
  // false when the owner's procedure destroyed the box, chose another tab or
  // removed this one.
  bool selectStays(Tab* tab, bool notify);
  void showTab(Widget label, bool focus, bool notify);
  void drawTab(Tab* tab);
  void drawWorkAreaBorder();
  void drawRow();
  void drawAll();
  void setHidden(Tab* tab, bool hidden);
  void remove(Tab* tab, bool focus);
  template <class Find>
  void hideAndRemove(Find find);
  void raiseScroller();
  Tab* neighbour(Tab* tab, int direction) const;
  void stepTo(Tab* tab, bool focus);
  void buildScroller();
  int visibleWidth(int width) const;
  void fit(Tab* shown);
  void unwatch();

  static void tabExposed(Widget, XtPointer data, XEvent* event, Boolean*);
  static void rowExposed(Widget, XtPointer data, XEvent* event, Boolean*);
  static void borderExposed(Widget, XtPointer data, XEvent* event, Boolean*);
  static void labelReleased(Widget, XtPointer data, XEvent* event, Boolean*);
  static void labelKey(Widget, XtPointer data, XEvent* event, Boolean*);
  static void workAreaDestroyed(Widget, XtPointer data, XtPointer);
  static void rowChanged(Widget, XtPointer data, XEvent* event, Boolean*);
  static void arrowActivated(Widget widget, XtPointer data, XtPointer);
};

// The first tab of that name, or id, in the list.
void KwTabBox::State::refindName(const std::string& name) {
  byName.erase(name);
  for (KtDLListNode* n = tabs.head(); n; n = n->next)
    if (!n->deleted && key(tabOf(n)->name) == name) {
      byName.emplace(name, tabOf(n));
      return;
    }
}

void KwTabBox::State::refindId(void* id) {
  byId.erase(id);
  for (KtDLListNode* n = tabs.head(); n; n = n->next)
    if (!n->deleted && tabOf(n)->id == id) {
      byId.emplace(id, tabOf(n));
      return;
    }
}

// A tab that joins the row at its end.
void KwTabBox::State::appendToRow(Tab* tab) {
  tab->x = lastShown ? rowEnd + 1 : 0;
  rowEnd = tab->x + tab->width;
  if (!firstShown) firstShown = tab;
  lastShown = tab;
}

void KwTabBox::State::measureRow() {
  firstShown = lastShown = nullptr;
  rowEnd = 0;
  for (KtDLListNode* n = tabs.head(); n; n = n->next)
    if (!n->deleted && inRow(tabOf(n))) appendToRow(tabOf(n));
}

bool KwTabBox::State::focusOnLabel() const {
  if (!box->form_) return false;
  Widget focus = XmGetFocusWidget(box->form_);
  if (!focus) return false;
  for (KtDLListNode* n = tabs.head(); n; n = n->next)
    if (!n->deleted && tabOf(n)->label == focus) return true;
  return false;
}

int KwTabBox::State::takeNumber() {
  if (freeNumbers.empty()) return nextNumber++;
  std::pop_heap(freeNumbers.begin(), freeNumbers.end(), std::greater<int>());
  int number = freeNumbers.back();
  freeNumbers.pop_back();
  return number;
}

void KwTabBox::State::releaseNumber(Tab* tab) {
  if (tab->number < 0) return;
  freeNumbers.push_back(tab->number);
  std::push_heap(freeNumbers.begin(), freeNumbers.end(), std::greater<int>());
  tab->number = -1;
}

// The label of a tab on screen, the n-th built, placed right of previous (the
// last tab in the row). Built by create, only the first tab's work area maps.
void KwTabBox::State::buildLabel(Tab* tab, Tab* previous, bool firstBuild, bool later) {
  int n = counter;
  tab->number = takeNumber();
  char name[32];
  KwArgList args;
  if (previous && previous->labelForm)
    args.attachWidget("L", previous->labelForm, 1);
  else
    args.attachForm("L");
  args.attachForm("T");
  args.attachForm("B", border);
  snprintf(name, sizeof name, "labelForm%d", tab->number);
  tab->labelForm = XmCreateForm(tabParent, name, args.args(), args.count());
  XtAddEventHandler(tab->labelForm, ExposureMask, False, tabExposed, tab);

  args.clear();
  args.add(XmNmarginWidth, 0);
  args.add(XmNmarginHeight, 0);
  args.attachForm("LR", border + 3);
  args.attachForm("T", border + 1);
  args.attachForm("B");
  if (n > 0) args.add(XmNbackground, XtArgVal(gDarkBackground));
  snprintf(name, sizeof name, "label%d", tab->number);
  tab->labelInner = XmCreateForm(tab->labelForm, name, args.args(), args.count());

  KwXmStr text(tab->name);
  args.clear();
  args.add(XmNlabelString, text.xmString());
  args.add(XmNhighlightThickness, 1);
  args.add(XmNtraversalOn, True);
  args.add(XmNmarginHeight, 0);
  args.add(XmNmarginWidth, 2);
  args.attachForm("LRTB");
  if (n > 0) args.add(XmNbackground, XtArgVal(gDarkBackground));
  tab->label = XmCreateLabel(tab->labelInner, name, args.args(), args.count());
  XtManageChild(tab->label);
  if (n >= 1) {
    XtVaGetValues(tab->label, XmNforeground, &gUnselectedForeground, static_cast<void*>(nullptr));
    gUnselectedKnown = true;
  }
  XtManageChild(tab->labelInner);

  XmRenderTable fonts = nullptr;
  XtVaGetValues(tab->label, XmNrenderTable, &fonts, static_cast<void*>(nullptr));
  Dimension textWidth = text.isNull() || !fonts ? 0 : XmStringWidth(fonts, text.xmString());
  tab->width = textWidth + 2 * border + 16;
  XtVaSetValues(tab->labelForm, XmNwidth, Dimension(tab->width), static_cast<void*>(nullptr));

  XtAddEventHandler(tab->label, ButtonReleaseMask, False, labelReleased, tab);
  // Ahead of the label's translations, which would move the focus on arrow keys.
  XtInsertEventHandler(tab->label, KeyPressMask, False, labelKey, tab, XtListHead);
  if (!tab->hidden && !later) XtManageChild(tab->labelForm);

  snprintf(name, sizeof name, "workArea%d", tab->number);
  args.clear();
  args.add(XmNmappedWhenManaged, firstBuild ? XtArgVal(tab->node == tabs.head()) : XtArgVal(False));
  args.attachForm("LRTB");
  tab->workArea = XmCreateForm(workAreaParent, name, args.args(), args.count());
  XtAddCallback(tab->workArea, XmNdestroyCallback, workAreaDestroyed, tab);
  if (later)
    waiting.push_back(tab);
  else if (!tab->hidden || firstBuild)
    XtManageChild(tab->workArea);
}

// Every form of the two parents is laid out again when one of them is managed:
// the tabs added to a box on screen wait to be managed together.
void KwTabBox::State::manageWaiting() {
  if (waitingWork) XtRemoveWorkProc(waitingWork);
  waitingWork = 0;
  if (waiting.empty()) return;
  std::vector<Widget> labelForms, workAreas;
  for (Tab* tab : waiting) {
    if (tab->hidden) continue;
    labelForms.push_back(tab->labelForm);
    if (tab->workArea) workAreas.push_back(tab->workArea);
  }
  waiting.clear();
  // Attached and shifted while the new forms are not yet laid out.
  attachChildArea();
  fit(nullptr);
  XtManageChildren(labelForms.data(), Cardinal(labelForms.size()));
  XtManageChildren(workAreas.data(), Cardinal(workAreas.size()));
  // Windows made now lie above the scroller.
  raiseScroller();
  drawRow();
}

Boolean KwTabBox::State::manageWaitingWork(XtPointer data) {
  State* state = static_cast<State*>(data);
  state->waitingWork = 0;
  state->manageWaiting();
  return True;
}

// A script may destroy a tab's work area through its path: the tab goes with
// it, unless the whole box goes.
void KwTabBox::State::workAreaDestroyed(Widget, XtPointer data, XtPointer) {
  Tab* tab = static_cast<Tab*>(data);
  tab->workArea = nullptr;
  State* state = tab->state;
  if (KwWidgetLives(state->box->form_)) state->remove(tab, state->focusOnLabel());
}

void KwTabBox::State::attachChildArea() {
  if (!childArea) return;
  Tab* last = lastShown;
  if (last)
    XtVaSetValues(childArea, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, last->labelForm,
                  static_cast<void*>(nullptr));
  else
    XtVaSetValues(childArea, XmNleftAttachment, XmATTACH_FORM, XmNleftWidget, nullptr, static_cast<void*>(nullptr));
}

void KwTabBox::State::chain() {
  measureRow();
  Widget previous = nullptr;
  for (KtDLListNode* n = tabs.head(); n; n = n->next) {
    Tab* tab = tabOf(n);
    if (n->deleted || tab->hidden || !tab->labelForm) continue;
    if (previous)
      XtVaSetValues(tab->labelForm, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, previous, XmNleftOffset, 1,
                    static_cast<void*>(nullptr));
    else
      XtVaSetValues(tab->labelForm, XmNleftAttachment, XmATTACH_FORM, XmNleftWidget, nullptr, XmNleftOffset, -scroll,
                    static_cast<void*>(nullptr));
    previous = tab->labelForm;
  }
}

void KwTabBox::State::select(Tab* tab, bool notify) {
  if (tab == current) return;
  if (current && current->label) {
    XtVaSetValues(current->label, XmNbackground, gDarkBackground, XmNforeground, gUnselectedForeground,
                  XmNhighlightColor, gUnselectedForeground, static_cast<void*>(nullptr));
    XtVaSetValues(current->labelInner, XmNbackground, gDarkBackground, XmNforeground, gUnselectedForeground,
                  XmNhighlightColor, gUnselectedForeground, static_cast<void*>(nullptr));
  }
  for (KtDLListNode* n = tabs.head(); n; n = n->next) tabOf(n)->selected = 0;
  current = nullptr;
  tab->selected = 1;
  current = tab;
  ++selections;
  if (tab->label) {
    XtVaSetValues(tab->label, XmNbackground, gNormalBackground, XmNforeground, gNormalForeground, XmNhighlightColor,
                  gNormalForeground, static_cast<void*>(nullptr));
    XtVaSetValues(tab->labelInner, XmNbackground, gNormalBackground, XmNforeground, gNormalForeground,
                  XmNhighlightColor, gNormalForeground, static_cast<void*>(nullptr));
  }
  if (notify) selected();
}

bool KwTabBox::State::selectStays(Tab* tab, bool notify) {
  KwLiveness::Guard guard = liveness.guard();
  uint64_t expected = selections + (tab == current ? 0 : 1);
  select(tab, notify);
  return guard.alive() && selections == expected;
}

void KwTabBox::State::showTab(Widget label, bool focus, bool notify) {
  manageWaiting();
  Tab* chosen = nullptr;
  for (KtDLListNode* n = tabs.head(); n && label; n = n->next)
    if (!n->deleted && tabOf(n)->label == label) chosen = tabOf(n);
  // The tab went while a procedure of the owner ran.
  if (!chosen) return;
  // The selected procedure may have chosen another tab (and shown it).
  if (!selectStays(chosen, notify)) return;
  // It may have removed other tabs: walk the list again.
  for (KtDLListNode* n = tabs.head(); n; n = n->next) {
    Tab* tab = tabOf(n);
    if (n->deleted || !tab->workArea) continue;
    XtSetMappedWhenManaged(tab->workArea, tab == chosen ? True : False);
  }
  fit(chosen);
  if (tabParent && XtIsRealized(tabParent)) drawAll();
  if (focus) XmProcessTraversal(label, XmTRAVERSE_CURRENT);
}

void KwTabBox::State::drawTab(Tab* tab) {
  Widget w = tab->labelForm;
  if (!w || !XtIsRealized(w)) return;
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  XClearWindow(d, win);
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  int wd = width, h = height;
  if (tab->selected) {
    XDrawLine(d, win, topWide, 1, 6, 1, h);
    XDrawLine(d, win, bottomWide, wd - 1, 6, wd - 1, h);
    XDrawLine(d, win, topWide, 7, 1, wd - 7, 1);
    XDrawArc(d, win, topWide, 1, 0, 12, 12, 5760, 5760);
    XDrawArc(d, win, bottomWide, wd - 13, 1, 12, 12, 5760, -5760);
    return;
  }
  XDrawLine(d, win, topThin, 0, 6, 0, h);
  XDrawLine(d, win, bottomThin, wd - 1, 4, wd - 1, h);
  XDrawLine(d, win, topThin, 7, 0, wd - 7, 0);
  XDrawArc(d, win, topThin, 0, 0, 12, 12, 5760, 5760);
  XDrawArc(d, win, bottomThin, wd - 12, 0, 12, 12, 5760, -5760);
  const int lines[][4] = {{1, 4, 1, h},          {2, 3, 2, h},          {3, 2, 3, h},          {4, 1, 4, h},
                          {5, 1, 5, h},          {6, 1, wd - 4, 1},     {6, 2, wd - 3, 2},     {6, 3, wd - 2, 3},
                          {wd - 2, 4, wd - 2, h}, {wd - 3, 4, wd - 3, h}, {wd - 4, 4, wd - 4, h}, {wd - 5, 4, wd - 5, h}};
  for (const auto& l : lines) XDrawLine(d, win, fill, l[0], l[1], l[2], l[3]);
}

void KwTabBox::State::drawWorkAreaBorder() {
  Widget w = workAreaParent;
  if (!w || !XtIsRealized(w) || !current || current->name.isNull() || border == 0) return;
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  XClearWindow(d, win);
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  int W = width - 1, H = height - 1;
  for (int i = 0; i < border; ++i) {
    XDrawLine(d, win, topThin, i, 0, i, H - i);
    XDrawLine(d, win, bottomThin, W - i, 0, W - i, H - 1 - i);
    XDrawLine(d, win, bottomThin, i + 1, H - i, W - i, H - i);
  }
}

void KwTabBox::State::drawRow() {
  Widget w = tabParent;
  if (!w || !XtIsRealized(w) || !current || current->name.isNull()) return;
  Display* d = XtDisplay(w);
  Window win = XtWindow(w);
  XClearWindow(d, win);
  Dimension width = 0, height = 0;
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  int W = width - 1, Y = height - 1, b = border;
  KtDLListNode* first = tabs.head();
  while (first && first->deleted) first = first->next;
  if (first && tabOf(first)->selected) {
    XDrawPoint(d, win, topWide, 0, Y);
    XDrawPoint(d, win, topWide, 1, Y);
    XDrawPoint(d, win, topWide, 0, Y - 1);
    XDrawPoint(d, win, topWide, 1, Y - 1);
  } else {
    XDrawPoint(d, win, topWide, 0, Y - 1);
  }
  bool prevSelected = false;
  int k = 0, x = 0, wt = 0;
  bool any = false;
  for (KtDLListNode* n = tabs.head(); n; n = n->next) {
    Tab* tab = tabOf(n);
    if (n->deleted || tab->hidden || !tab->labelForm || !XtIsManaged(tab->labelForm)) continue;
    Position px = 0;
    Dimension pw = 0;
    XtVaGetValues(tab->labelForm, XmNx, &px, XmNwidth, &pw, static_cast<void*>(nullptr));
    x = px;
    wt = pw;
    any = true;
    if (tab->selected) {
      XDrawPoint(d, win, topWide, x, Y - 1);
      XDrawPoint(d, win, topWide, x + 1, Y - 1);
      prevSelected = true;
    } else {
      XDrawPoint(d, win, topWide, x, Y - 1);
      XDrawLine(d, win, fill, x + 1, Y - 1, x + wt - b, Y - 1);
      XDrawLine(d, win, topThin, x - k - b, Y, x + wt + 2, Y);
      if (prevSelected) {
        XDrawPoint(d, win, bottomThin, x - k - b, Y - 1);
        XDrawPoint(d, win, bottomThin, x - k - b, Y);
        XDrawPoint(d, win, bottomThin, x + 1 - b - k, Y - 1);
      }
      XDrawPoint(d, win, bottomWide, x + wt - 1, Y - 1);
      prevSelected = false;
    }
    k = 1;
    // Nothing of this tab shows, nor of any after it.
    if (x - k - b > W) break;
  }
  if (any) {
    XDrawLine(d, win, topWide, x + wt + 1 - b, Y, W + 1, Y);
    if (prevSelected) {
      XDrawPoint(d, win, bottomThin, x + wt - b, Y - 1);
      XDrawPoint(d, win, bottomThin, x + wt - b, Y);
      XDrawPoint(d, win, bottomThin, x + wt + 1 - b, Y - 1);
    }
  }
  XDrawPoint(d, win, bottomThin, W, Y);
}

void KwTabBox::State::drawAll() {
  for (KtDLListNode* n = tabs.head(); n; n = n->next) {
    Tab* tab = tabOf(n);
    if (n->deleted) continue;
    // Tabs of the row beyond its ends show nothing.
    bool away = rowWidth > 0 && inRow(tab) && (tab->x - scroll + tab->width < 0 || tab->x - scroll > rowWidth);
    if (!away) drawTab(tab);
  }
  drawRow();
}

void KwTabBox::State::setHidden(Tab* tab, bool hidden) {
  manageWaiting();
  if (bool(tab->hidden) == hidden) return;
  tab->hidden = hidden;
  if (!tabParent) return;
  if (hidden)
    XtUnmanageChild(tab->labelForm);
  else
    XtManageChild(tab->labelForm);
  if (tab != current) {
    chain();
    attachChildArea();
    fit(nullptr);
    drawRow();
    return;
  }
  XtSetMappedWhenManaged(tab->workArea, hidden ? False : True);
  Tab* visible = nullptr;
  if (hidden)
    for (KtDLListNode* n = tabs.head(); n && !visible; n = n->next)
      if (!n->deleted && !tabOf(n)->hidden) visible = tabOf(n);
  chain();
  attachChildArea();
  fit(nullptr);
  drawRow();
  if (visible) showTab(visible->label, focusOnLabel(), true);
}

// The next tab that is not hidden before (direction -1) or after (1) tab,
// whose page lives.
KwTabBox::Tab* KwTabBox::State::neighbour(Tab* tab, int direction) const {
  KtDLListNode* n = tab ? nodeOf(tab) : nullptr;
  if (n) n = direction < 0 ? n->prev : n->next;
  while (n && (n->deleted || tabOf(n)->hidden || !tabOf(n)->label || !pageLives(tabOf(n))))
    n = direction < 0 ? n->prev : n->next;
  return n ? tabOf(n) : nullptr;
}

KwTabBox::Tab* KwTabBox::State::rowNeighbour(Tab* tab, int direction) const {
  KtDLListNode* n = direction < 0 ? nodeOf(tab)->prev : nodeOf(tab)->next;
  while (n && (n->deleted || !inRow(tabOf(n)))) n = direction < 0 ? n->prev : n->next;
  return n ? tabOf(n) : nullptr;
}

// Takes the tab out of the list and the row and destroys its widgets. A
// current tab hands over to a neighbour: the next tab that shows, else the
// previous one; with none showing, the next or else the previous hidden one.
// The chosen tab is selected with notification and shown, with the focus
// when focus is set.
void KwTabBox::State::remove(Tab* tab, bool focus) {
  waiting.erase(std::remove(waiting.begin(), waiting.end(), tab), waiting.end());
  KtDLListNode* node = nodeOf(tab);
  Tab* chosen = nullptr;
  if (tab == current) {
    chosen = neighbour(tab, 1);
    if (!chosen) chosen = neighbour(tab, -1);
    KtDLListNode* next = node->next;
    while (!chosen && next && (next->deleted || !pageLives(tabOf(next)))) next = next->next;
    KtDLListNode* prev = node->prev;
    while (!chosen && prev && (prev->deleted || !pageLives(tabOf(prev)))) prev = prev->prev;
    if (!chosen) chosen = next ? tabOf(next) : prev ? tabOf(prev) : nullptr;
    current = nullptr;
    ++selections;
  }
  // The tab after it in the row takes its place: no attachment names its
  // label form any more.
  bool last = tab == lastShown;
  if (inRow(tab)) {
    Tab* after = rowNeighbour(tab, 1);
    Tab* before = rowNeighbour(tab, -1);
    if (after && before)
      XtVaSetValues(after->labelForm, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, before->labelForm,
                    XmNleftOffset, 1, static_cast<void*>(nullptr));
    else if (after)
      XtVaSetValues(after->labelForm, XmNleftAttachment, XmATTACH_FORM, XmNleftWidget, nullptr, XmNleftOffset,
                    -scroll, static_cast<void*>(nullptr));
  }
  tabs.remove(node);
  refindName(key(tab->name));
  refindId(tab->id);
  measureRow();
  if (last) attachChildArea();
  Widget labelForm = tab->labelForm, workArea = tab->workArea;
  if (labelForm) {
    XtRemoveEventHandler(labelForm, ExposureMask, False, tabExposed, tab);
    XtRemoveEventHandler(tab->label, ButtonReleaseMask, False, labelReleased, tab);
    XtRemoveEventHandler(tab->label, KeyPressMask, False, labelKey, tab);
  }
  if (workArea) XtRemoveCallback(workArea, XmNdestroyCallback, workAreaDestroyed, tab);
  releaseNumber(tab);
  tab->name = KtStr();
  tab->tag = 0;
  delete tab;
  if (labelForm) {
    XtUnmanageChild(labelForm);
    KwDestroyWidget(labelForm);
  }
  if (workArea) KwDestroyWidget(workArea);
  if (chosen) {
    if (!selectStays(chosen, true)) return;
    KwLiveness::Guard guard = liveness.guard();
    showTab(chosen->label, focus, true);
    if (!guard.alive()) return;
  }
  if (tabParent) {
    fit(nullptr);
    drawAll();
  }
  // Without tabs nothing draws the row and the border: the last tab's go too.
  if (!current)
    for (Widget w : {tabParent, workAreaParent})
      if (w && XtIsRealized(w)) XClearWindow(XtDisplay(w), XtWindow(w));
}

// As a click on the tab's label.
void KwTabBox::State::stepTo(Tab* tab, bool focus) {
  if (!tab || !tab->label) return;
  KtStr name = tab->name;
  Widget label = tab->label;
  KwLiveness::Guard guard = liveness.guard();
  if (changeAllowed(name.isNull() ? nullptr : name.chars()) && guard.alive()) showTab(label, focus, true);
}

void KwTabBox::State::buildScroller() {
  // A row that does not fit squeezes the children whose width is theirs to
  // choose: the scroller's width comes from its two attachments.
  KwArgList args;
  args.attachForm("RT");
  args.attachForm("B", border);
  args.add(XmNleftAttachment, XmATTACH_OPPOSITE_FORM);
  args.add(XmNleftOffset, -2 * kArrowWidth);
  scroller = XmCreateForm(tabParent, const_cast<char*>("tabScroller"), args.args(), args.count());
  const struct {
    const char* name;
    unsigned char direction;
    Widget* widget;
  } arrows[] = {{"scrollLeft", XmARROW_LEFT, &scrollLeft}, {"scrollRight", XmARROW_RIGHT, &scrollRight}};
  for (const auto& arrow : arrows) {
    args.clear();
    args.add(XmNarrowDirection, arrow.direction);
    args.add(XmNwidth, kArrowWidth);
    args.add(XmNshadowThickness, border);
    args.add(XmNhighlightThickness, 0);
    args.add(XmNtraversalOn, False);
    args.add(XmNnavigationType, XmNONE);
    args.attachForm("TB");
    if (arrow.widget == &scrollRight)
      args.attachWidget("L", scrollLeft);
    else
      args.attachForm("L");
    *arrow.widget = XmCreateArrowButton(scroller, const_cast<char*>(arrow.name), args.args(), args.count());
    XtAddCallback(*arrow.widget, XmNactivateCallback, arrowActivated, this);
    XtManageChild(*arrow.widget);
  }
}

// Of a row width wide, the part that its ancestors show: a form lays out a
// child as wide as it asks, also past the form's own edge.
int KwTabBox::State::visibleWidth(int width) const {
  int shown = width, x = 0;
  for (Widget w = tabParent; XtParent(w) && !XtIsShell(w); w = XtParent(w)) {
    x += w->core.x + w->core.border_width;
    shown = std::min(shown, int(XtParent(w)->core.width) - x);
  }
  return shown > 2 * kArrowWidth ? shown : width;
}

void KwTabBox::State::unwatch() {
  for (Widget w : watched) XtRemoveEventHandler(w, StructureNotifyMask, False, rowChanged, this);
  watched.clear();
}

// Shifts the row so that shown (or else the current tab) shows whole when the
// tabs do not fit, with the scroller at the row's end; a row that fits is not
// shifted and has no scroller. The shift never leaves room after the last tab.
void KwTabBox::State::fit(Tab* shown) {
  if (!tabParent) return;
  Dimension fullWidth = 0;
  XtVaGetValues(tabParent, XmNwidth, &fullWidth, static_cast<void*>(nullptr));
  int width = visibleWidth(fullWidth);
  Tab* first = firstShown;
  int end = rowEnd;
  if (!shown) shown = current;
  bool known = shown && inRow(shown);
  int shownX = known ? shown->x : 0, shownWidth = known ? shown->width : -1;
  rowWidth = width;
  bool overflow = first && width > 0 && end > width;
  int target = 0;
  if (overflow) {
    if (!scroller) buildScroller();
    int inset = int(fullWidth) - width;
    if (inset != scrollerInset) {
      scrollerInset = inset;
      XtVaSetValues(scroller, XmNrightOffset, inset, XmNleftOffset, -2 * kArrowWidth - inset,
                    static_cast<void*>(nullptr));
    }
    int room = width - 2 * kArrowWidth - 1;
    target = scroll;
    if (shownWidth >= 0) {
      if (shownX + shownWidth > target + room) target = shownX + shownWidth - room;
      if (shownX < target) target = shownX;
    }
    if (target > end - room) target = end - room;
    if (target < 0) target = 0;
  }
  if (scroller) {
    if (overflow) {
      XtManageChild(scroller);
      raiseScroller();
      XtSetSensitive(scrollLeft, neighbour(current, -1) ? True : False);
      XtSetSensitive(scrollRight, neighbour(current, 1) ? True : False);
    } else {
      XtUnmanageChild(scroller);
    }
  }
  if (target == scroll) return;
  scroll = target;
  if (first) XtVaSetValues(first->labelForm, XmNleftOffset, -scroll, static_cast<void*>(nullptr));
  // The child area after the last tab gives the shift back: the box keeps
  // asking for the width of every tab.
  if (childArea) XtVaSetValues(childArea, XmNleftOffset, scroll, static_cast<void*>(nullptr));
}

// Above the label forms, which may be made after it.
void KwTabBox::State::raiseScroller() {
  if (scroller && XtIsManaged(scroller) && XtIsRealized(scroller))
    XRaiseWindow(XtDisplay(scroller), XtWindow(scroller));
}

void KwTabBox::State::rowChanged(Widget, XtPointer data, XEvent* event, Boolean*) {
  if (event->type != ConfigureNotify && event->type != MapNotify) return;
  State* state = static_cast<State*>(data);
  state->fit(nullptr);
}

void KwTabBox::State::arrowActivated(Widget widget, XtPointer data, XtPointer) {
  State* state = static_cast<State*>(data);
  state->stepTo(state->neighbour(state->current, widget == state->scrollLeft ? -1 : 1), state->focusOnLabel());
}

void KwTabBox::State::tabExposed(Widget, XtPointer data, XEvent*, Boolean*) {
  Tab* tab = static_cast<Tab*>(data);
  tab->state->drawTab(tab);
}

void KwTabBox::State::rowExposed(Widget, XtPointer data, XEvent*, Boolean*) {
  static_cast<State*>(data)->drawRow();
}

void KwTabBox::State::borderExposed(Widget, XtPointer data, XEvent*, Boolean*) {
  static_cast<State*>(data)->drawWorkAreaBorder();
}

void KwTabBox::State::labelReleased(Widget, XtPointer data, XEvent* event, Boolean*) {
  Tab* tab = static_cast<Tab*>(data);
  if (event->xbutton.button != Button1 || (event->xbutton.state & (ShiftMask | ControlMask | Mod1Mask))) return;
  if (!pageLives(tab)) return;
  State* state = tab->state;
  KtStr name = tab->name;
  Widget label = tab->label;
  KwLiveness::Guard guard = state->liveness.guard();
  if (state->changeAllowed(name.isNull() ? nullptr : name.chars()) && guard.alive()) state->showTab(label, true, true);
}

void KwTabBox::State::labelKey(Widget widget, XtPointer data, XEvent* event, Boolean* dispatch) {
  Tab* tab = static_cast<Tab*>(data);
  // Left and Right go on to the neighbouring tab, as space on its label would
  // (the toolkit's key translation gives them virtual key symbols).
  KeySym key = XLookupKeysym(&event->xkey, 0);
  if (key == XK_Left || key == XK_KP_Left || key == XK_Right || key == XK_KP_Right) {
    *dispatch = False;
    tab->state->stepTo(tab->state->neighbour(tab, key == XK_Left || key == XK_KP_Left ? -1 : 1), true);
    return;
  }
  // The traversal reaches only labels that show: Tab and Shift-Tab first
  // bring the next label into view, then the translations move the focus.
  if (key == XK_Tab) {
    Tab* next = tab->state->neighbour(tab, event->xkey.state & ShiftMask ? -1 : 1);
    if (next) tab->state->fit(next);
    return;
  }
  Modifiers unused = 0;
  KeySym sym = NoSymbol;
  XtTranslateKeycode(XtDisplay(widget), KeyCode(event->xkey.keycode), event->xkey.state, &unused, &sym);
  if (sym != XK_space || !pageLives(tab)) return;
  State* state = tab->state;
  KtStr name = tab->name;
  Widget label = tab->label;
  KwLiveness::Guard guard = state->liveness.guard();
  if (state->changeAllowed(name.isNull() ? nullptr : name.chars()) && guard.alive()) state->showTab(label, true, true);
}

// The box itself.

KwTabBox::KwTabBox() : state_(new State(this)) {}

KwTabBox::~KwTabBox() {
  KtDoubleLinkedList& tabs = state_->tabs;
  for (KtDLListNode* n = tabs.head(); n; n = n->next) {
    Tab* tab = State::tabOf(n);
    if (tab->labelForm) {
      XtRemoveEventHandler(tab->labelForm, ExposureMask, False, State::tabExposed, tab);
      XtRemoveEventHandler(tab->label, ButtonReleaseMask, False, State::labelReleased, tab);
      XtRemoveEventHandler(tab->label, KeyPressMask, False, State::labelKey, tab);
    }
    if (tab->workArea) XtRemoveCallback(tab->workArea, XmNdestroyCallback, State::workAreaDestroyed, tab);
    tab->tag = 0;
    delete tab;
  }
  if (state_->tabParent) {
    XtRemoveEventHandler(state_->tabParent, ExposureMask, False, State::rowExposed, state_);
    XtRemoveEventHandler(state_->tabParent, StructureNotifyMask, False, State::rowChanged, state_);
    state_->unwatch();
    if (state_->waitingWork) XtRemoveWorkProc(state_->waitingWork);
    XtRemoveEventHandler(state_->workAreaParent, ExposureMask, False, State::borderExposed, state_);
    GC* gcs[] = {&state_->topWide, &state_->topThin, &state_->bottomWide, &state_->bottomThin, &state_->fill};
    for (GC* gc : gcs) XtReleaseGC(state_->tabParent, *gc);
  }
  delete state_;
}

void KwTabBox::create(Widget parent, const char* name, const KwArgList* extra) {
  State& s = *state_;
  s.liveness.renew();
  KwArgList args;
  if (extra) args = *extra;
  form_ = XmCreateForm(parent, const_cast<char*>(name), args.args(), args.count());
  XtAddCallback(form_, XmNdestroyCallback, topDestroyed, state_);
  int border = KwShadowThickness();

  bool widthGiven = false;
  XtArgVal givenWidth = args.find(XmNwidth, &widthGiven);
  args.clear();
  args.attachForm("LRT");
  if (widthGiven) {
    args.add(XmNresizePolicy, XmRESIZE_NONE);
    args.add(XmNwidth, givenWidth);
  }
  s.tabParent = XmCreateForm(form_, const_cast<char*>("tabParent"), args.args(), args.count());
  args.clear();
  args.add(XmNmarginWidth, border);
  args.add(XmNmarginHeight, border);
  args.attachForm("LRB");
  args.attachWidget("T", s.tabParent);
  s.workAreaParent = XmCreateForm(form_, const_cast<char*>("workAreaParent"), args.args(), args.count());
  s.border = uint16_t(border);

  // Graphics contexts from the tab row's colours.
  Pixel background = 0, topShadow = 0, bottomShadow = 0;
  XtVaGetValues(s.tabParent, XmNbackground, &background, XmNtopShadowColor, &topShadow, XmNbottomShadowColor,
                &bottomShadow, static_cast<void*>(nullptr));
  XGCValues values;
  values.background = background;
  values.line_width = 0;
  values.foreground = topShadow;
  XtGCMask mask = GCForeground | GCBackground | GCLineWidth;
  s.topThin = XtGetGC(s.tabParent, mask, &values);
  values.foreground = bottomShadow;
  s.bottomThin = XtGetGC(s.tabParent, mask, &values);
  values.line_width = border;
  values.foreground = topShadow;
  s.topWide = XtGetGC(s.tabParent, mask, &values);
  values.foreground = bottomShadow;
  s.bottomWide = XtGetGC(s.tabParent, mask, &values);
  XtAddEventHandler(s.workAreaParent, ExposureMask, False, State::borderExposed, state_);

  // An invisible sample label keeps the row's height and gives the colours.
  args.clear();
  args.add(XmNmappedWhenManaged, False);
  args.attachForm("LT");
  args.attachForm("B", border);
  Widget dummyForm = XmCreateForm(s.tabParent, const_cast<char*>("dummyLabelForm"), args.args(), args.count());
  KwXmStr x("X");
  args.clear();
  args.add(XmNlabelString, x.xmString());
  args.add(XmNhighlightThickness, 1);
  args.add(XmNtraversalOn, True);
  args.add(XmNmarginHeight, 0);
  args.add(XmNmarginWidth, 2);
  args.attachForm("LR", border + 3);
  args.attachForm("T", border + 1);
  args.attachForm("B");
  Widget dummy = XmCreateLabel(dummyForm, const_cast<char*>("dummyLabel"), args.args(), args.count());
  XtManageChild(dummy);
  Pixel sampleBackground = 0, sampleForeground = 0;
  Colormap colormap = 0;
  XtVaGetValues(dummy, XmNbackground, &sampleBackground, XmNforeground, &sampleForeground, XmNcolormap, &colormap,
                static_cast<void*>(nullptr));
  XColor colour;
  colour.pixel = sampleBackground;
  XQueryColor(XtDisplay(dummy), colormap, &colour);
  int red = int((colour.red >> 8) * 0.85f), green = int((colour.green >> 8) * 0.85f);
  int blue = int((colour.blue >> 8) * 0.85f);
  Pixel dark = sampleBackground;
  KwRGBToPixel(dummy, red, green, blue, &dark);
  gDarkBackground = dark;
  gNormalBackground = sampleBackground;
  gNormalForeground = sampleForeground;
  if (!gUnselectedKnown) gUnselectedForeground = sampleForeground;
  values.foreground = dark;
  values.line_width = 0;
  s.fill = XtGetGC(s.tabParent, mask, &values);
  XtManageChild(dummyForm);
  XtAddEventHandler(s.tabParent, ExposureMask, False, State::rowExposed, state_);
  XtAddEventHandler(s.tabParent, StructureNotifyMask, False, State::rowChanged, state_);
  for (Widget w = form_; w; w = XtParent(w)) {
    XtAddEventHandler(w, StructureNotifyMask, False, State::rowChanged, state_);
    s.watched.push_back(w);
    if (XtIsShell(w)) break;
  }

  // Tabs added before now.
  for (KtDLListNode* n = s.tabs.head(); n; n = n->next) {
    Tab* tab = State::tabOf(n);
    s.buildLabel(tab, s.lastShown, true);
    if (n == s.tabs.head()) s.select(tab, false);
    ++s.counter;
    if (!tab->hidden) s.appendToRow(tab);
  }

  args.clear();
  args.attachForm("LR");
  args.attachForm("B", border);
  s.childArea = XmCreateForm(s.tabParent, const_cast<char*>("childAreaWidget"), args.args(), args.count());
  XtManageChild(s.childArea);
  s.attachChildArea();
  XtManageChild(s.tabParent);
  XtManageChild(s.workAreaParent);
}

void KwTabBox::topDestroyed(Widget, XtPointer data, XtPointer) {
  // Xt destroys the children with the form: forget them all.
  State* s = static_cast<State*>(data);
  for (KtDLListNode* n = s->tabs.head(); n; n = n->next) {
    Tab* tab = State::tabOf(n);
    tab->labelForm = tab->labelInner = tab->label = tab->workArea = nullptr;
    tab->number = -1;
  }
  s->freeNumbers.clear();
  s->nextNumber = 0;
  GC* gcs[] = {&s->topWide, &s->topThin, &s->bottomWide, &s->bottomThin, &s->fill};
  for (GC* gc : gcs) {
    XtReleaseGC(s->tabParent, *gc);
    *gc = nullptr;
  }
  s->tabParent = s->workAreaParent = s->childArea = nullptr;
  s->scroller = s->scrollLeft = s->scrollRight = nullptr;
  s->scroll = s->scrollerInset = 0;
  s->unwatch();
  s->firstShown = s->lastShown = nullptr;
  s->rowEnd = s->rowWidth = 0;
  s->waiting.clear();
  if (s->waitingWork) XtRemoveWorkProc(s->waitingWork);
  s->waitingWork = 0;
  s->box->form_ = nullptr;
  s->liveness.markDead();
}

void KwTabBox::manage() {
  if (form_) XtManageChild(form_);
}

void KwTabBox::unmanage() {
  if (form_) XtUnmanageChild(form_);
}

bool KwTabBox::isManaged() const { return form_ && XtIsManaged(form_); }

void KwTabBox::addTab(const char* name, void* id) {
  State& s = *state_;
  Tab* tab = new Tab;
  tab->name = name ? KtStr(name) : KtStr();
  tab->id = id;
  tab->state = state_;
  KtDLListNode* last = s.tabs.tail();
  while (last && last->deleted) last = last->prev;
  Tab* previous = last ? State::tabOf(last) : nullptr;
  tab->node = s.tabs.append(tab);
  s.byName.emplace(State::key(tab->name), tab);
  s.byId.emplace(id, tab);
  if (!s.tabParent) return;
  // Joins the row at its end: no other tab moves. On screen it waits for the
  // tabs added after it, to be managed with them.
  bool later = previous && XtIsRealized(s.tabParent);
  s.buildLabel(tab, s.lastShown, false, later);
  ++s.counter;
  if (!tab->hidden) s.appendToRow(tab);
  if (later) {
    if (!s.waitingWork)
      s.waitingWork = XtAppAddWorkProc(XtWidgetToApplicationContext(s.tabParent), State::manageWaitingWork, state_);
    return;
  }
  if (!tab->hidden) s.attachChildArea();
  if (previous) {
    s.fit(nullptr);
    // Only a tab that shows changes the row's picture.
    if (!tab->hidden && tab->x - s.scroll <= s.rowWidth) s.drawRow();
    return;
  }
  if (!s.selectStays(tab, true)) return;
  KwLiveness::Guard guard = s.liveness.guard();
  s.showTab(tab->label, false, true);
  if (!guard.alive()) return;
  s.drawWorkAreaBorder();
}

// The tab that find answers is hidden first, then removed.
template <class Find>
void KwTabBox::State::hideAndRemove(Find find) {
  manageWaiting();
  Tab* tab = find();
  if (tab) setHidden(tab, true);
  bool focus = focusOnLabel();
  // Hiding may have notified the owner, who may have removed the tab.
  tab = find();
  if (tab) {
    remove(tab, focus);
  } else if (tabParent) {
    chain();
    fit(nullptr);
    drawAll();
  }
}

void KwTabBox::removeTab(const char* name) {
  state_->hideAndRemove([&] { return state_->find(name); });
}

void KwTabBox::removeTabById(void* id) {
  state_->hideAndRemove([&] { return state_->findId(id); });
}

void KwTabBox::dropTabById(void* id) {
  State& s = *state_;
  Tab* tab = s.findId(id);
  if (tab) s.remove(tab, s.focusOnLabel());
}

void KwTabBox::selectTab(const char* name, bool notify) {
  Tab* tab = state_->find(name);
  if (!tab) return;
  if (!tab->label) {
    // Before create: the record only.
    state_->select(tab, notify);
    return;
  }
  state_->showTab(tab->label, state_->focusOnLabel(), notify);
}

void KwTabBox::selectTabById(void* id, bool notify) {
  Tab* tab = state_->findId(id);
  if (!tab) return;
  KtStr name = tab->name;
  selectTab(name.isNull() ? nullptr : name.chars(), notify);
}

void KwTabBox::setTabHidden(const char* name, bool hidden) {
  Tab* tab = state_->find(name);
  if (tab) state_->setHidden(tab, hidden);
}

void KwTabBox::setTabHiddenById(void* id, bool hidden) {
  Tab* tab = state_->findId(id);
  if (tab) state_->setHidden(tab, hidden);
}

bool KwTabBox::isTabHidden(const char* name) const {
  Tab* tab = state_->find(name);
  return tab && tab->hidden;
}

bool KwTabBox::isTabHiddenById(void* id) const {
  Tab* tab = state_->findId(id);
  return tab && tab->hidden;
}

void KwTabBox::setTabSensitive(const char* name, bool on) {
  Tab* tab = state_->find(name);
  if (!tab || !tab->labelForm) return;
  XtSetSensitive(tab->labelForm, on);
  XtSetSensitive(tab->label, on);
  XtSetSensitive(tab->workArea, on);
}

void KwTabBox::setTabSensitiveById(void* id, bool on) {
  Tab* tab = state_->findId(id);
  if (!tab || !tab->labelForm) return;
  XtSetSensitive(tab->labelForm, on);
  XtSetSensitive(tab->label, on);
  XtSetSensitive(tab->workArea, on);
}

Widget KwTabBox::tabWorkArea(const char* name) const {
  Tab* tab = state_->find(name);
  return tab ? tab->workArea : nullptr;
}

Widget KwTabBox::tabWorkAreaById(void* id) const {
  Tab* tab = state_->findId(id);
  return tab ? tab->workArea : nullptr;
}

Widget KwTabBox::tabLabel(const char* name) const {
  Tab* tab = state_->find(name);
  return tab ? tab->label : nullptr;
}

Widget KwTabBox::tabLabelById(void* id) const {
  Tab* tab = state_->findId(id);
  return tab ? tab->label : nullptr;
}

void KwTabBox::setTabName(void* id, const char* name) {
  Tab* tab = state_->findId(id);
  if (!tab) return;
  std::string old = State::key(tab->name);
  tab->name = name ? KtStr(name) : KtStr();
  state_->refindName(old);
  state_->refindName(State::key(tab->name));
  if (!tab->label) return;
  state_->manageWaiting();
  KwXmStr text(tab->name);
  XtVaSetValues(tab->label, XmNlabelString, text.xmString(), static_cast<void*>(nullptr));
  XmRenderTable fonts = nullptr;
  XtVaGetValues(tab->label, XmNrenderTable, &fonts, static_cast<void*>(nullptr));
  Dimension textWidth = text.isNull() || !fonts ? 0 : XmStringWidth(fonts, text.xmString());
  tab->width = textWidth + 2 * state_->border + 16;
  XtVaSetValues(tab->labelForm, XmNwidth, Dimension(tab->width), static_cast<void*>(nullptr));
  state_->measureRow();
  state_->fit(nullptr);
  state_->drawAll();
}

const char* KwTabBox::currentTabName() const {
  Tab* tab = state_->current;
  return tab && !tab->name.isNull() ? tab->name.chars() : nullptr;
}

void* KwTabBox::currentTabId() const { return state_->current ? state_->current->id : nullptr; }

Widget KwTabBox::childArea() const { return state_->childArea; }

void KwTabBox::tabNames(KtArray<KtStr>& names) const {
  names.resize(int(state_->tabs.count()));
  int i = 0;
  for (KtDLListNode* n = state_->tabs.head(); n; n = n->next)
    if (!n->deleted) names[i++] = State::tabOf(n)->name;
}

void KwTabBox::tabIds(KtDArray<void*>& ids) const {
  ids.resize(int(state_->tabs.count()));
  int i = 0;
  for (KtDLListNode* n = state_->tabs.head(); n; n = n->next)
    if (!n->deleted) ids[i++] = State::tabOf(n)->id;
}
