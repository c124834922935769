#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Label.h>

#include <vector>

#include "widgets/KwUtil.h"
#include "widgets/KwXftDraws.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// The draws made and freed while f runs, and the change in those live.
KwXftDrawCounts drawsDuring(const std::function<void()>& f) {
  KwXftDrawCounts before = KwXftDrawCount();
  f();
  KwXftDrawCounts after = KwXftDrawCount();
  return {after.made - before.made, after.freed - before.freed, after.live - before.live};
}

}  // namespace

// Motif makes a draw for each label's window as it draws the label. Labels
// destroyed by themselves or with the form that holds them free their draws,
// and nothing is made on the way out; forms that never showed a text go
// without a draw made or freed.
TEST(KwXftDraws, DrawsGoWithTheirWindowsAndNoneIsMadeToBeFreed) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = widgettest::managedForm(shell.shell(), "f");
  XtVaSetValues(form, XmNwidth, 300, XmNheight, 200, static_cast<void*>(nullptr));
  XtRealizeWidget(shell.shell());
  KwProcessPendingEvents(shell.shell());
  const int kLabels = 4;
  struct Case {
    const char* name;
    bool withForm, labels;
  } cases[] = {{"labels by themselves", false, true}, {"labels with their form", true, true}, {"empty forms", true, false}};
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      Widget parent = c.withForm ? widgettest::managedForm(form, "g") : form;
      std::vector<Widget> children;
      for (int i = 0; i < kLabels; ++i) {
        Widget child = c.labels ? XmCreateLabel(parent, const_cast<char*>("l"), nullptr, 0)
                                : XmCreateForm(parent, const_cast<char*>("e"), nullptr, 0);
        XtVaSetValues(child, XmNy, 30 * i, XmNwidth, 40, XmNheight, 20, static_cast<void*>(nullptr));
        XtManageChild(child);
        children.push_back(child);
      }
      KwXftDrawCounts shown = drawsDuring([&] { KwProcessPendingEvents(shell.shell()); });
      EXPECT_EQ(shown.made, c.labels ? kLabels : 0) << c.name;
      KwXftDrawCounts destroyed = drawsDuring([&] {
        if (c.withForm)
          XtDestroyWidget(parent);
        else
          for (Widget child : children) XtDestroyWidget(child);
        KwProcessPendingEvents(shell.shell());
      });
      EXPECT_EQ(destroyed.made, 0) << c.name;
      EXPECT_EQ(destroyed.freed, shown.made) << c.name;
      EXPECT_EQ(destroyed.live, -shown.made) << c.name;
    }
  }
}

// A text drawn on a pixmap in an Xft font (a label's, from the resource
// database) gets a draw of its own; freeing the pixmap frees it, and a pixmap
// made later gets a draw of its own again, whatever XID it has.
TEST(KwXftDraws, PixmapDrawsGoWithTheirPixmaps) {
  ZTCL_WIDGET_SHELL(shell);
  XrmDatabase database = XtDatabase(XtDisplay(shell.shell()));
  for (const char* line : {"*xftPixmap.renderTable: xft", "*renderTable.xft.fontType: FONT_IS_XFT",
                           "*renderTable.xft.fontName: DejaVu Sans", "*renderTable.xft.fontSize: 11"})
    XrmPutLineResource(&database, line);
  Widget label = XmCreateLabel(widgettest::managedForm(shell.shell(), "f"), const_cast<char*>("xftPixmap"), nullptr, 0);
  XtManageChild(label);
  XtRealizeWidget(shell.shell());
  Display* display = XtDisplay(label);
  XmRenderTable table = nullptr;
  XmString text = nullptr;
  XtVaGetValues(label, XmNrenderTable, &table, XmNlabelString, &text, static_cast<void*>(nullptr));
  GC gc = XCreateGC(display, XtWindow(label), 0, nullptr);
  for (int round = 0; round < 3; ++round) {
    Pixmap pixmap =
        XCreatePixmap(display, XtWindow(label), 100, 30, unsigned(DefaultDepthOfScreen(XtScreen(label))));
    KwXftDrawCounts drawn = drawsDuring([&] {
      for (Position y : {0, 10})
        XmStringDraw(display, pixmap, table, text, gc, 0, y, 100, XmALIGNMENT_BEGINNING, XmSTRING_DIRECTION_L_TO_R,
                     nullptr);
    });
    EXPECT_EQ(drawn.made, 1) << "round " << round;
    EXPECT_EQ(drawn.live, 1) << "round " << round;
    KwXftDrawCounts freed = drawsDuring([&] { XFreePixmap(display, pixmap); });
    EXPECT_EQ(freed.freed, 1) << "round " << round;
    EXPECT_EQ(freed.live, -1) << "round " << round;
  }
  XFreeGC(display, gc);
  XmStringFree(text);
}

}  // namespace ZTCL_TEST_FILE_ID
