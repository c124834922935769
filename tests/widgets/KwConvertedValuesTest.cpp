#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

// A widget made under parent: the widget shown, the one destroyed, and what
// else is destroyed after it.
struct Made {
  Widget shown;
  Widget top;
  Widget pane = nullptr;  // an option menu's pane
};

template <Widget (*Create)(Widget, String, ArgList, Cardinal)>
Made plain(Widget parent) {
  Widget w = Create(parent, const_cast<char*>("w"), nullptr, 0);
  return {w, XmIsScrolledWindow(XtParent(w)) ? XtParent(w) : w};
}

// A dialog goes with its shell.
template <Widget (*Create)(Widget, String, ArgList, Cardinal)>
Made dialog(Widget parent) {
  Widget w = Create(parent, const_cast<char*>("w"), nullptr, 0);
  return {w, XtParent(w)};
}

Widget pane(Widget parent, Widget (*create)(Widget, String, ArgList, Cardinal), const char* name) {
  Widget pane = create(parent, const_cast<char*>(name), nullptr, 0);
  XtManageChild(XmCreatePushButtonGadget(pane, const_cast<char*>("one"), nullptr, 0));
  return pane;
}

// A menu pane is never managed: its cascade, or a press, posts it.
template <Widget (*Create)(Widget, String, ArgList, Cardinal)>
Made menuPane(Widget parent) {
  Widget w = pane(parent, Create, "w");
  return {nullptr, w};
}

Made optionMenu(Widget parent) {
  Widget p = pane(parent, XmCreatePulldownMenu, "pane");
  Arg arg;
  XtSetArg(arg, XmNsubMenuId, p);
  Widget menu = XmCreateOptionMenu(parent, const_cast<char*>("w"), &arg, 1);
  return {menu, menu, p};
}

// A menu bar with a cascade button posting a pane of its own.
Made menuBar(Widget parent) {
  Widget bar = XmCreateMenuBar(parent, const_cast<char*>("w"), nullptr, 0);
  Arg arg;
  XtSetArg(arg, XmNsubMenuId, pane(bar, XmCreatePulldownMenu, "pane"));
  XtManageChild(XmCreateCascadeButton(bar, const_cast<char*>("file"), &arg, 1));
  return {bar, bar};
}

Made radioBox(Widget parent) {
  Widget box = XmCreateRadioBox(parent, const_cast<char*>("w"), nullptr, 0);
  XtManageChild(XmCreateToggleButton(box, const_cast<char*>("one"), nullptr, 0));
  return {box, box};
}

// Every text and table of texts that Motif's classes take as a resource, as
// a resource file that translates a program's labels gives them to the
// widgets below a form "strings"; the tables without their counts.
const char* const kTextResources[] = {
    "*strings*labelString: Take",    "*strings*acceleratorText: Ctrl+T",    "*strings*titleString: Takes",
    "*strings*tearOffTitle: Takes",  "*strings*messageString: Reading take", "*strings*dialogTitle: Takes",
    "*strings*okLabelString: Open",  "*strings*cancelLabelString: Close",   "*strings*helpLabelString: Help",
    "*strings*items: one,two,three", "*strings*selectedItems: two"};

long long median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs rounds of a kind below the form "plain", which the resource file does
// not reach, then below "strings", each after a warm-up. Each round makes the
// kind, shows it and destroys it. Every text converted for a round below
// "strings" goes with its widgets, and that round keeps no more of the heap
// than one below "plain" (the median rounds: Xt's and Motif's tables grow now
// and then; the heap is counted under AddressSanitizer only).
void expectTextsKeepNothing(const std::string& kind, const std::function<void(const char* form)>& round) {
  const int kWarmUp = 2, kRounds = 5;
  const long long kSlack = 16;
  std::vector<long long> kept[2];
  for (int i = 0; i < 2; ++i)
    for (int r = 0; r < kWarmUp + kRounds; ++r) {
      long long before = testsupport::heapInUse();
      KwConvertedCounts first = KwCompoundStringCount();
      round(i ? "strings" : "plain");
      KwConvertedCounts last = KwCompoundStringCount();
      if (r >= kWarmUp) kept[i].push_back(testsupport::heapInUse() - before);
      if (i) {
        EXPECT_GE(last.made - first.made, 1) << kind;
      }
      EXPECT_EQ(last.live, first.live) << kind;
      EXPECT_EQ(last.freed - first.freed, last.made - first.made) << kind;
    }
  EXPECT_LE(median(kept[1]), median(kept[0]) + kSlack) << kind;
}

}  // namespace

// The Motif widgets ztcl makes, whose texts and lists of texts a resource
// file gives (kTextResources): every string Motif converts for one goes with
// it, and so does every copy the widget takes of one (a menu's tear-off
// title).
TEST(KwConvertedValues, CompoundStringsConvertedForAWidgetGoWithIt) {
  ZTCL_WIDGET_SHELL(shell);
  XrmDatabase database = XtDatabase(XtDisplay(shell.shell()));
  for (const char* line : kTextResources) XrmPutLineResource(&database, line);
  Widget form = widgettest::managedForm(shell.shell(), "f");
  XtVaSetValues(form, XmNwidth, 400, XmNheight, 300, static_cast<void*>(nullptr));
  Widget forms[2], bars[2];
  for (int i = 0; i < 2; ++i) {
    forms[i] = widgettest::managedForm(form, i ? "strings" : "plain");
    bars[i] = XmCreateMenuBar(forms[i], const_cast<char*>("bar"), nullptr, 0);
    XtManageChild(bars[i]);
  }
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
               {"scale", plain<XmCreateScale>},
               {"pulldown menu", menuPane<XmCreatePulldownMenu>},
               {"popup menu", menuPane<XmCreatePopupMenu>},
               {"menu bar", menuBar},
               {"option menu", optionMenu},
               {"radio box", radioBox},
               {"list", plain<XmCreateList>},
               {"scrolled list", plain<XmCreateScrolledList>},
               {"message box", plain<XmCreateMessageBox>},
               {"form dialog", dialog<XmCreateFormDialog>},
               {"error dialog", dialog<XmCreateErrorDialog>}};
  for (const Kind& kind : kinds)
    expectTextsKeepNothing(kind.name, [&](const char* name) {
      int i = strcmp(name, "strings") == 0;
      Made made = kind.make(kind.inBar ? bars[i] : forms[i]);
      if (made.shown) XtManageChild(made.shown);
      if (made.top != made.shown && made.shown && !XtIsShell(made.top)) XtManageChild(made.top);
      KwProcessPendingEvents(shell.shell());
      XtDestroyWidget(made.top);
      if (made.pane) XtDestroyWidget(made.pane);
      KwProcessPendingEvents(shell.shell());
    });
}

// The composite widgets of the script commands under the same resource file,
// made as a script makes them: none keeps a text.
TEST(KwConvertedValues, CompoundStringsGoWithEveryCompositeWidget) {
  ZTCL_WIDGET_SHELL(shell);
  XrmDatabase database = XtDatabase(XtDisplay(shell.shell()));
  for (const char* line : kTextResources) XrmPutLineResource(&database, line);
  testsupport::TempDir dir;
  for (const char* take : {"a.mot", "b.mot"}) testsupport::writeFile(dir / take, "x");
  shell.eval(".widget.createform f -managed -width 400 -height 300");
  shell.eval(".widget.f.createform plain -managed; .widget.f.createform strings -managed -left .widget.f.plain");
  shell.eval(("set dir {" + dir.path() + "/}").c_str());
  XtRealizeWidget(shell.shell());
  struct Kind {
    const char* name;
    const char* script;  // makes $p.w and shows it
  } kinds[] = {
      {"kwlist", "$p.createkwlist w -title Takes -buttons {{Open {}}}; $p.w.additem take; $p.w.manage"},
      {"combo box", "$p.createkwcombobox w; $p.w.additem take; $p.w.manage"},
      {"hlist", "$p.createkwhlist w; $p.w.manage"},
      {"tab box", "$p.createtabbox w; $p.w.addtab a; $p.w.a.createlabel l -managed; $p.w.manage"},
      {"kwdialog", "$p.createkwdialog w -buttonType okCancel; $p.w.createlabel l -managed; $p.w.manage"},
      {"working dialog", "$p.createkwworkingdialog w -title Working -message Reading; $p.w.manage"},
      {"file dialog", "$p.createfileselectiondialog w; $p.w.setdirectory $dir; $p.w.manage"}};
  for (const Kind& kind : kinds)
    expectTextsKeepNothing(kind.name, [&](const char* form) {
      shell.eval((std::string("set p .widget.f.") + form + "; " + kind.script).c_str());
      KwProcessPendingEvents(shell.shell());
      shell.eval("$p.w.destroy");
      KwProcessPendingEvents(shell.shell());
    });
}

// A list given its items and selected items by a resource file without their
// counts takes them whole, and one given an empty table of items has none,
// with no warning of a mismatch; every table goes with the list as an item is
// added and the list destroyed.
TEST(KwConvertedValues, TablesWithoutTheirCountsGoWithTheList) {
  ZTCL_WIDGET_SHELL(shell);
  XrmDatabase database = XtDatabase(XtDisplay(shell.shell()));
  for (const char* line : {"*uncounted.items: one,two,three", "*uncounted.selectedItems: two", "*empty.items:"})
    XrmPutLineResource(&database, line);
  Widget form = widgettest::managedForm(shell.shell(), "f");
  XtRealizeWidget(shell.shell());
  struct Case {
    const char* name;
    int items, selected, tables;
  } cases[] = {{"uncounted", 3, 1, 2}, {"empty", 0, 0, 1}};
  for (const Case& c : cases)
    for (int round = 0; round < 2; ++round) {
      KwConvertedCounts first = KwCompoundStringCount();
      testing::internal::CaptureStderr();
      Widget list = XmCreateList(form, const_cast<char*>(c.name), nullptr, 0);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
      int items = -1, selected = -1;
      XtVaGetValues(list, XmNitemCount, &items, XmNselectedItemCount, &selected, static_cast<void*>(nullptr));
      EXPECT_EQ(items, c.items) << c.name;
      EXPECT_EQ(selected, c.selected) << c.name;
      XmString take = XmStringCreateLocalized(const_cast<char*>("take"));
      XmListAddItemUnselected(list, take, 0);
      XmStringFree(take);
      XtManageChild(list);
      KwProcessPendingEvents(shell.shell());
      XtDestroyWidget(list);
      KwProcessPendingEvents(shell.shell());
      KwConvertedCounts last = KwCompoundStringCount();
      EXPECT_EQ(last.made - first.made, c.tables) << c.name;
      EXPECT_EQ(last.freed - first.freed, c.tables) << c.name;
      EXPECT_EQ(last.live, first.live) << c.name;
    }
}

}  // namespace ZTCL_TEST_FILE_ID
