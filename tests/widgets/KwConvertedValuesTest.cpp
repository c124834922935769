#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <functional>

#include "widgets/KwConvertedValues.h"
#include "widgets/KwUtil.h"

namespace {

// The font type of the rendition "xft" in the widget's render table.
int xftFontType(Widget w) {
  XmRenderTable table = nullptr;
  XtVaGetValues(w, XmNrenderTable, &table, static_cast<void*>(nullptr));
  XmRendition rendition = table ? XmRenderTableGetRendition(table, const_cast<char*>("xft")) : nullptr;
  if (!rendition) return -1;
  unsigned char type = 0;
  Arg arg;
  XtSetArg(arg, XmNfontType, &type);
  XmRenditionRetrieve(rendition, &arg, 1);
  XmRenditionFree(rendition);
  return type;
}

}  // namespace

// Widgets below a form "xft", whose render table a resource file names and
// fills with an Xft font, show that font. Every table Motif converts for one
// of them, for the widget itself or for a part of it (a text's output), goes
// as the widget is destroyed, by itself or with its form, shown or not.
TEST(KwConvertedValues, RenderTablesConvertedForAWidgetGoWithIt) {
  ZTCL_WIDGET_SHELL(shell);
  XrmDatabase database = XtDatabase(XtDisplay(shell.shell()));
  for (const char* line : {"*xft*renderTable: xft", "*renderTable.xft.fontType: FONT_IS_XFT",
                           "*renderTable.xft.fontName: DejaVu Sans", "*renderTable.xft.fontSize: 11"})
    XrmPutLineResource(&database, line);
  Widget form = widgettest::managedForm(shell.shell(), "f");
  XtVaSetValues(form, XmNwidth, 300, XmNheight, 200, static_cast<void*>(nullptr));
  Widget fonts = widgettest::managedForm(form, "xft");
  XtRealizeWidget(shell.shell());
  KwProcessPendingEvents(shell.shell());
  struct Kind {
    const char* name;
    Widget (*create)(Widget, String, ArgList, Cardinal);
    bool shown;
  } kinds[] = {{"label", XmCreateLabel, true},         {"label gadget", XmCreateLabelGadget, true},
               {"text", XmCreateText, true},           {"text, never shown", XmCreateText, false},
               {"text field", XmCreateTextField, true}, {"scrolled text", XmCreateScrolledText, true},
               {"list", XmCreateList, true}};
  for (const Kind& kind : kinds)
    for (bool withForm : {false, true}) {
      std::string name = std::string(kind.name) + (withForm ? ", with its form" : ", by itself");
      for (int round = 0; round < 2; ++round) {
        KwConvertedCounts before = KwRenderTableCount();
        Widget parent = withForm ? widgettest::managedForm(fonts, "g") : fonts;
        Widget w = kind.create(parent, const_cast<char*>("w"), nullptr, 0);
        if (kind.shown) XtManageChild(w);
        KwProcessPendingEvents(shell.shell());
        EXPECT_EQ(xftFontType(w), XmFONT_IS_XFT) << name;
        KwConvertedCounts made = KwRenderTableCount();
        EXPECT_GE(made.made - before.made, 1) << name;
        EXPECT_EQ(made.live - before.live, made.made - before.made) << name;
        // A scrolled text goes with its scrolled window.
        Widget top = withForm ? parent : XtParent(w) != parent ? XtParent(w) : w;
        XtDestroyWidget(top);
        KwProcessPendingEvents(shell.shell());
        KwConvertedCounts after = KwRenderTableCount();
        EXPECT_EQ(after.live, before.live) << name;
        EXPECT_EQ(after.freed - before.freed, made.made - before.made) << name;
      }
    }
}
