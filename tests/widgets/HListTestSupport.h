#pragma once
// What the tests of the hierarchical list share: a named item, the texts of
// the rows, and a created list in a realised shell of its own with synthetic
// presses and keys.
#include "tests/widgets/WidgetTestSupport.h"

#include <X11/Shell.h>

#include <functional>
#include <string>

#include "widgets/KwHList2.h"
#include "widgets/KwHListItem.h"
#include "widgets/KwTreeGrid.h"

namespace hlisttest {

// An item with a name; it may log its destruction.
class NamedItem : public KwHListItem {
public:
  explicit NamedItem(const char* name, bool leaf = false, std::string* log = nullptr) : name_(name), log_(log) {
    setLeaf(leaf);
  }
  ~NamedItem() override {
    if (log_) *log_ += name_ + " ";
  }
  KtStr text() const override { return KtStr(name_.c_str()); }
  KwHListItem* duplicate(const KwHListItem*) const override { return nullptr; }

private:
  std::string name_;
  std::string* log_;
};

// The texts of the grid's rows, one blank after each.
inline std::string rowTexts(const KwHList2& list) {
  std::string texts;
  for (int row = 0; row < list.rowCount(); ++row) texts += std::string(list.grid()->text(row).chars()) + " ";
  return texts;
}

// The texts of the row map's items, which must match the grid's rows.
inline std::string mapTexts(const KwHList2& list) {
  std::string texts;
  for (int row = 0; list.itemAtRow(row); ++row) texts += std::string(list.itemAtRow(row)->text().chars()) + " ";
  return texts;
}

// A created list in a realised shell of its own; the list goes before its widgets.
class ListFixture {
public:
  // setUp runs before create (buttons, the child area).
  ListFixture(widgettest::Shell& shell, int policy = 1, bool indent = true,
              const std::function<void(KwHList2&)>& setUp = {})
      : shell_(shell) {
    list_ = new KwHList2;
    list_->setSelectionPolicy(policy);
    list_->setIndentTopLevel(indent);
    list_->setVisibleRowCount(8);
    if (setUp) setUp(*list_);
    holder_ = XtVaAppCreateShell("hlist", "HList", topLevelShellWidgetClass, XtDisplay(shell.shell()),
                                 static_cast<void*>(nullptr));
    list_->create(holder_, KtStr("list"), KwArgList());
    list_->refreshAndManage();
    XtRealizeWidget(holder_);
    settle();
  }
  ~ListFixture() {
    delete list_;
    XtDestroyWidget(holder_);
  }
  KwHList2* operator->() { return list_; }
  KwHList2& list() { return *list_; }
  Widget holder() const { return holder_; }
  // Handles the events the server has sent by now.
  void settle() {
    Display* display = XtDisplay(shell_.shell());
    for (int i = 0; i < 5; ++i) {
      XSync(display, False);
      while (XtAppPending(shell_.app())) XtAppProcessEvent(shell_.app(), XtIMAll);
      usleep(20000);
    }
  }
  // A press of button 1 at (x, y) of the grid's drawing area, through Xt's dispatch.
  void press(int x, int y, unsigned state, Time time) {
    Widget area = list_->grid()->drawingArea();
    XEvent event = {};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = XtDisplay(area);
    event.xbutton.window = XtWindow(area);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.state = state;
    event.xbutton.button = Button1;
    event.xbutton.time = time;
    XtDispatchEvent(&event);
  }
  // A key press in the grid's drawing area, through Xt's dispatch.
  void key(KeySym keysym) {
    Widget area = list_->grid()->drawingArea();
    XEvent event = {};
    event.xkey.type = KeyPress;
    event.xkey.display = XtDisplay(area);
    event.xkey.window = XtWindow(area);
    event.xkey.keycode = XKeysymToKeycode(XtDisplay(area), keysym);
    event.xkey.time = 2000;
    XtDispatchEvent(&event);
  }
  // A click on the item's text, or on its expand box.
  void click(KwHListItem* item, unsigned state = 0, Time time = 1000) {
    XRectangle rect;
    ASSERT_TRUE(list_->grid()->rowRect(list_->rowOf(item), &rect));
    press(120, rect.y + rect.height / 2, state, time);
  }
  void clickBox(KwHListItem* item, unsigned state) {
    int row = list_->rowOf(item);
    XRectangle rect;
    ASSERT_TRUE(list_->grid()->rowRect(row, &rect));
    press(2 + list_->grid()->level(row) * KwTreeGrid::kIndent + KwTreeGrid::kIndent / 2, rect.y + rect.height / 2,
          state, 1000);
  }

private:
  widgettest::Shell& shell_;
  KwHList2* list_;
  Widget holder_;
};

}  // namespace hlisttest
