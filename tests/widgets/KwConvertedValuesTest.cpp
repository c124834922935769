#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <functional>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/support/TestSupport.h"
#include "widgets/KwConvertedValues.h"
#include "widgets/KwUtil.h"

namespace ZTCL_TEST_FILE_ID {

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

namespace {

// A widget made under parent, with what else a round makes; the first widget
// is the one destroyed.
struct Made {
  Widget top;
  Widget pane = nullptr;  // an option menu's pane, destroyed after it
};

Made optionMenu(Widget parent) {
  Widget pane = XmCreatePulldownMenu(parent, const_cast<char*>("pane"), nullptr, 0);
  XtManageChild(XmCreatePushButtonGadget(pane, const_cast<char*>("one"), nullptr, 0));
  Arg arg;
  XtSetArg(arg, XmNsubMenuId, pane);
  return {XmCreateOptionMenu(parent, const_cast<char*>("w"), &arg, 1), pane};
}

template <Widget (*Create)(Widget, String, ArgList, Cardinal)>
Made plain(Widget parent) {
  return {Create(parent, const_cast<char*>("w"), nullptr, 0)};
}

}  // namespace

// Widgets below a form "strings", whose texts and lists of texts a resource
// file gives (translated labels): each round makes one, shows it and destroys
// it. Every string Motif converts for it goes with it, and the round keeps
// nothing.
TEST(KwConvertedValues, CompoundStringsConvertedForAWidgetGoWithIt) {
  ZTCL_WIDGET_SHELL(shell);
  XrmDatabase database = XtDatabase(XtDisplay(shell.shell()));
  for (const char* line :
       {"*strings*labelString: Take", "*strings*acceleratorText: Ctrl+T", "*strings*messageString: Reading take",
        "*strings*dialogTitle: Takes", "*strings*okLabelString: Open", "*strings*cancelLabelString: Close",
        "*strings*helpLabelString: Help", "*strings.w.items: one,two,three", "*strings.w.itemCount: 3"})
    XrmPutLineResource(&database, line);
  Widget form = widgettest::managedForm(shell.shell(), "f");
  XtVaSetValues(form, XmNwidth, 400, XmNheight, 300, static_cast<void*>(nullptr));
  Widget strings = widgettest::managedForm(form, "strings");
  Widget bar = XmCreateMenuBar(strings, const_cast<char*>("bar"), nullptr, 0);
  XtManageChild(bar);
  XtRealizeWidget(shell.shell());
  KwProcessPendingEvents(shell.shell());
  struct Kind {
    const char* name;
    Made (*make)(Widget);
    bool inBar = false;
  } kinds[] = {{"label", plain<XmCreateLabel>},
               {"label gadget", plain<XmCreateLabelGadget>},
               {"push button", plain<XmCreatePushButton>},
               {"toggle button", plain<XmCreateToggleButton>},
               {"cascade button", plain<XmCreateCascadeButton>, true},
               {"option menu", optionMenu},
               {"list", plain<XmCreateList>},
               {"message box", plain<XmCreateMessageBox>}};
  // Xt's and Motif's tables grow now and then: the median round of each kind.
  const int kWarmUp = 2, kRounds = 5, kSlack = 16;
  for (const Kind& kind : kinds) {
    std::vector<long long> kept;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
      long long before = testsupport::heapInUse();
      KwConvertedCounts first = KwCompoundStringCount();
      Made made = kind.make(kind.inBar ? bar : strings);
      XtManageChild(made.top);
      KwProcessPendingEvents(shell.shell());
      KwConvertedCounts converted = KwCompoundStringCount();
      EXPECT_GE(converted.made - first.made, 1) << kind.name;
      XtDestroyWidget(made.top);
      if (made.pane) XtDestroyWidget(made.pane);
      KwProcessPendingEvents(shell.shell());
      KwConvertedCounts last = KwCompoundStringCount();
      EXPECT_EQ(last.live, first.live) << kind.name;
      EXPECT_EQ(last.freed - first.freed, converted.made - first.made) << kind.name;
      if (round >= kWarmUp) kept.push_back(testsupport::heapInUse() - before);
    }
    if (!testsupport::heapIsCounted()) continue;  // counted under AddressSanitizer only
    std::sort(kept.begin(), kept.end());
    EXPECT_LE(kept[kRounds / 2], kSlack) << kind.name;
  }
}

// A list given its items and selected items by a resource file without their
// counts keeps Motif's tables as its own (Motif warns of the mismatch) and
// grows the first in place as an item is added: neither is freed with it.
// The list itself never frees them, nor the strings in them: not
// LeakSanitizer's to report.
TEST(KwConvertedValues, TablesAListKeepsAreLeftToIt) {
  ZTCL_WIDGET_SHELL(shell);
  XrmDatabase database = XtDatabase(XtDisplay(shell.shell()));
  for (const char* line : {"*uncounted.items: one,two,three", "*uncounted.selectedItems: two"})
    XrmPutLineResource(&database, line);
  Widget form = widgettest::managedForm(shell.shell(), "f");
  XtRealizeWidget(shell.shell());
  for (int round = 0; round < 2; ++round) {
    KwConvertedCounts first = KwCompoundStringCount();
    Widget list;
    {
#if defined(__SANITIZE_ADDRESS__)
      __lsan::ScopedDisabler motifs;
#endif
      list = XmCreateList(form, const_cast<char*>("uncounted"), nullptr, 0);
      XmString take = XmStringCreateLocalized(const_cast<char*>("take"));
      XmListAddItemUnselected(list, take, 0);
      XmStringFree(take);
    }
    XtManageChild(list);
    KwProcessPendingEvents(shell.shell());
    XtDestroyWidget(list);
    KwProcessPendingEvents(shell.shell());
    KwConvertedCounts last = KwCompoundStringCount();
    EXPECT_EQ(last.made - first.made, 2);
    EXPECT_EQ(last.taken - first.taken, 2);
    EXPECT_EQ(last.freed, first.freed);
    EXPECT_EQ(last.live, first.live);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
