#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/MenuShell.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "widgets/KwArgList.h"
#include "widgets/KwComboBox2.h"
#include "widgets/KwDialog.h"
#include "widgets/KwFSDialog.h"
#include "widgets/KwHList2.h"
#include "widgets/KwList.h"
#include "widgets/KwTabBox.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmList.h"
#include "widgets/TclwKwHListWidget.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A toolkit object made in C++ under a parent, filled: its top widget, and
// what deletes the object once the widget is gone.
struct Made {
  Widget top;
  std::function<void()> drop;
};

template <class T>
std::function<void()> deleter(T* object) {
  return [object] { delete object; };
}

long long median(std::vector<long long> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The heap a call keeps, with the events it caused handled.
long long kept(Widget shell, const std::function<void()>& call) {
  long long before = testsupport::heapInUse();
  call();
  KwProcessPendingEvents(shell);
  return testsupport::heapInUse() - before;
}

}  // namespace

TEST(TclwWidgetObject, EachPlainCreateCommandMakesItsMotifClass) {
  ZTCL_WIDGET_SHELL(shell);
  shell.eval(".widget.createform f");
  shell.eval(".widget.f.createmenubar bar");
  struct Case {
    const char* command;  // run on .widget.f
    WidgetClass widgetClass;
    WidgetClass parentClass;  // of the Xt parent; null for the form itself
    const char* tclClass;
  } cases[] = {
      {"createdialog", xmFormWidgetClass, xmDialogShellWidgetClass, "Widget"},
      {"createform", xmFormWidgetClass, nullptr, "Widget"},
      {"createframe", xmFrameWidgetClass, nullptr, "Widget"},
      {"createtextfield", xmTextFieldWidgetClass, nullptr, "TextField"},
      {"createtext", xmTextWidgetClass, nullptr, "Text"},
      {"createscrolledtext", xmTextWidgetClass, xmScrolledWindowWidgetClass, "Text"},
      {"createseparator", xmSeparatorWidgetClass, nullptr, "Widget"},
      {"createlabel", xmLabelWidgetClass, nullptr, "Widget"},
      {"createlabelgadget", xmLabelGadgetClass, nullptr, "Widget"},
      {"createpushbutton", xmPushButtonWidgetClass, nullptr, "Widget"},
      {"createtogglebutton", xmToggleButtonWidgetClass, nullptr, "Widget"},
      {"createscale", xmScaleWidgetClass, nullptr, "Widget"},
      {"createoptionmenu", xmRowColumnWidgetClass, nullptr, "Widget"},
      {"createpulldownmenu", xmRowColumnWidgetClass, xmMenuShellWidgetClass, "Widget"},
      {"createmenubar", xmRowColumnWidgetClass, nullptr, "Widget"},
  };
  Widget form = shell.widget(".widget.f");
  for (const Case& c : cases) {
    std::string path = shell.eval((std::string(".widget.f.") + c.command).c_str());
    Widget w = shell.widget(path.c_str());
    ASSERT_NE(w, nullptr) << c.command;
    EXPECT_EQ(XtClass(w), c.widgetClass) << c.command;
    EXPECT_EQ(XtClass(XtParent(w)), c.parentClass ? c.parentClass : xmFormWidgetClass) << c.command;
    if (!c.parentClass) {
      EXPECT_EQ(XtParent(w), form) << c.command;
    }
    EXPECT_FALSE(XtIsManaged(w)) << c.command;
    EXPECT_EQ(shell.tclClass(path.c_str()), c.tclClass) << c.command;
  }
  // A cascade button belongs in a menu bar.
  Widget cascade = shell.widget(shell.eval(".widget.f.bar.createcascadebutton -managed").c_str());
  ASSERT_NE(cascade, nullptr);
  EXPECT_EQ(XtClass(cascade), xmCascadeButtonWidgetClass);
  EXPECT_TRUE(XtIsManaged(cascade));
  // The wrapper of a scrolled text holds the text, under the wrapper's name.
  EXPECT_STREQ(XtName(shell.widget(".widget.f.child7")), "child7");
}

TEST(TclwWidgetObject, OptionsSetTheirResources) {
  ZTCL_WIDGET_SHELL(shell);
  shell.eval(".widget.createform f");
  shell.eval(".widget.f.createpushbutton a");
  shell.eval(
      ".widget.f.createlabel l -left .widget.f.a -right {} -alignment end -labelString \"one\\ntwo\" "
      "-width 120 -leftOffset 7 -topAttachment position -topPosition 30");
  Widget label = shell.widget(".widget.f.l");
  unsigned char left = 0, right = 0, top = 0, alignment = 0;
  Widget leftWidget = nullptr, rightWidget = nullptr;
  Dimension width = 0;
  int offset = 0, position = 0;
  XtVaGetValues(label, XmNleftAttachment, &left, XmNleftWidget, &leftWidget, XmNrightAttachment, &right,
                XmNrightWidget, &rightWidget, XmNalignment, &alignment, XmNwidth, &width, XmNleftOffset, &offset,
                XmNtopAttachment, &top, XmNtopPosition, &position, static_cast<void*>(nullptr));
  EXPECT_EQ(left, XmATTACH_WIDGET);
  EXPECT_EQ(leftWidget, shell.widget(".widget.f.a"));
  EXPECT_EQ(right, XmATTACH_FORM);  // an empty value attaches to the form alone
  EXPECT_EQ(rightWidget, nullptr);
  EXPECT_EQ(alignment, XmALIGNMENT_END);
  EXPECT_EQ(width, 120);
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(top, XmATTACH_POSITION);
  EXPECT_EQ(position, 30);
  EXPECT_EQ(widgettest::resourceText(label, XmNlabelString), "one\ntwo");

  // set changes, and a failing set changes nothing.
  shell.eval(".widget.f.l.set -width 80 -background red");
  EXPECT_EQ(shell.error(".widget.f.l.set -width 90 -background nosuchcolour"),
            "Invalid value for argument -background");
  EXPECT_EQ(shell.error(".widget.f.l.set -width 90 -editable maybe"), "expected boolean value but got \"maybe\"");
  XtVaGetValues(label, XmNwidth, &width, static_cast<void*>(nullptr));
  EXPECT_EQ(width, 80);
  EXPECT_EQ(shell.eval(".widget.f.l.background"), "#ffff00000000");
}

// Paths find their child among children made and destroyed before, between
// and after the living ones, and among tab pages of one name the first made
// that lives; unnamed children count the destroyed ones.
TEST(TclwWidgetObject, PathsFindTheLivingChildAmongDestroyedOnes) {
  ZTCL_WIDGET_SHELL(shell);
  shell.eval(".widget.createform f");
  shell.eval("for {set i 0} {$i < 20} {incr i} {.widget.f.createlabel x; .widget.f.x.destroy}");
  shell.eval(".widget.f.createlabel first -labelString first");
  shell.eval("for {set i 0} {$i < 20} {incr i} {.widget.f.createlabel x; .widget.f.x.destroy}");
  shell.eval(".widget.f.createlabel x -labelString x");
  shell.eval(".widget.f.createlabel gone; .widget.f.gone.destroy");
  for (const char* name : {"first", "x"}) {
    Widget w = shell.widget((std::string(".widget.f.") + name).c_str());
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(widgettest::resourceText(w, XmNlabelString), name);
  }
  EXPECT_EQ(shell.widget(".widget.f.gone"), nullptr);
  EXPECT_EQ(shell.eval(".widget.f.createlabel"), ".widget.f.child44");

  shell.eval(".widget.f.createtabbox tb; .widget.f.tb.addtab p; .widget.f.tb.p.createlabel inFirst");
  shell.eval(".widget.f.tb.addtab q; .widget.f.tb.addtab p; .widget.f.tb.q.destroy");
  EXPECT_EQ(shell.eval(".widget.f.tb.p.haschild inFirst"), "1");
  shell.eval(".widget.f.tb.p.destroy");
  EXPECT_EQ(shell.eval(".widget.f.tb.p.haschild inFirst"), "0");
}

// A destroyed widget keeps nothing, however it goes: by its path, with the
// form that holds it, from a callback script or with .widget. Each kind, made
// and filled through the scripts, keeps a round no more than the same
// toolkit object made, filled, destroyed and deleted in C++ (what Motif keeps
// of the widgets is the same for both): the wrappers, their names and
// closures, the parent's list and the tool objects all go. Rounds of each
// pair alternate, after a warm-up. Widgets with Xft fonts (a render table the
// resource database gives the widgets below a form "xft") keep no more than
// the same with core fonts, though Motif converts their tables afresh for each.
TEST(TclwWidgetObject, DestroyedWidgetsKeepNothing) {
  ZTCL_WIDGET_SHELL(shell);
  if (!testsupport::heapIsCounted()) GTEST_SKIP() << "the heap is counted under AddressSanitizer only";
  const int kItems = 300, kTabs = 3, kMenuItems = 5;
  testsupport::TempDir dir;
  for (int i = 0; i < 100; ++i) testsupport::writeFile(dir / ("take" + std::to_string(i) + ".mot"), "x");
  XrmDatabase database = XtDatabase(XtDisplay(shell.shell()));
  for (const char* line : {"*xft*renderTable: xft", "*renderTable.xft.fontType: FONT_IS_XFT",
                           "*renderTable.xft.fontName: DejaVu Sans", "*renderTable.xft.fontSize: 11"})
    XrmPutLineResource(&database, line);
  shell.eval(".widget.createform f -managed -width 400 -height 300");
  shell.eval(".widget.f.createpushbutton k -activate {$p.w.destroy}");
  XtRealizeWidget(shell.shell());
  Widget form = shell.widget(".widget.f");
  shell.eval(("set dir " + dir.path() + "/").c_str());
  shell.eval(("proc fill {w} {for {set i 0} {$i < " + std::to_string(kItems) + "} {incr i} {$w.additem \"take $i\"}}")
                 .c_str());
  shell.eval(("proc items {p} {for {set i 0} {$i < " + std::to_string(kMenuItems) +
              "} {incr i} {$p.createpushbutton i$i -managed -labelString \"Take $i\" -activate {incr hits}}}")
                 .c_str());
  static int tabIds[kTabs];
  class LabelDialog : public KwDialog<LabelDialog> {
  public:
    void createContents(Widget area) override {
      XtManageChild(XmCreateLabel(area, const_cast<char*>("l"), nullptr, 0));
    }
  };
  struct Kind {
    std::string name;
    std::string script;  // makes and fills $p.w
    std::function<Made(Widget parent)> made;
    bool xft = false;  // the one before is the same with core fonts
  };
  std::vector<Kind> kinds = {
      {"push button", "$p.createpushbutton w -managed -labelString Push -activate {incr hits}",
       [](Widget parent) {
         Widget button = XmCreatePushButton(parent, const_cast<char*>("w"), nullptr, 0);
         XtManageChild(button);
         return Made{button, [] {}};
       }},
      {"option menu", "$p.createoptionmenu w -managed -labelString Take; $p.w.createpulldownmenu p; items $p.w.p; "
                      "$p.w.set -subMenuId $p.w.p -menuHistory $p.w.p.i2",
       [&](Widget parent) {
         Widget menu = XmCreateOptionMenu(parent, const_cast<char*>("w"), nullptr, 0);
         XtManageChild(menu);
         Widget pane = XmCreatePulldownMenu(menu, const_cast<char*>("p"), nullptr, 0);
         Widget history = nullptr;
         for (int i = 0; i < kMenuItems; ++i) {
           Widget item = XmCreatePushButton(pane, const_cast<char*>(("i" + std::to_string(i)).c_str()), nullptr, 0);
           XtManageChild(item);
           if (i == 2) history = item;
         }
         XtVaSetValues(menu, XmNsubMenuId, pane, XmNmenuHistory, history, static_cast<void*>(nullptr));
         return Made{menu, [] {}};
       }},
      {"hlist", "$p.createkwhlist w; fill $p.w; $p.w.manage",
       [&](Widget parent) {
         KwHList2* list = new KwHList2;
         list->create(parent, KtStr("w"), KwArgList());
         for (int i = 0; i < kItems; ++i)
           list->appendTopLevel(new TclwKwHListWidget::TextItem(KtStr().sprintf("take %d", i), i));
         list->refreshAndManage();
         return Made{list->widget(), deleter(list)};
       }},
      {"kwlist", "$p.createkwlist w; fill $p.w; $p.w.manage",
       [&](Widget parent) {
         KwList* list = new KwList;
         list->create(parent, KtStr("w"), KwArgList());
         for (int i = 0; i < kItems; ++i) {
           list->xmList()->appendItem(KtStr().sprintf("take %d", i).chars(), reinterpret_cast<void*>(intptr_t(i)));
           list->refresh();
         }
         list->manage();
         return Made{list->topForm(), deleter(list)};
       }},
      {"combo box", "$p.createkwcombobox w; fill $p.w; $p.w.manage",
       [&](Widget parent) {
         KwComboBox2* box = new KwComboBox2;
         box->create(parent, KtStr("w"), KwArgList());
         for (int i = 0; i < kItems; ++i)
           box->addItem(KtStr().sprintf("take %d", i), reinterpret_cast<void*>(intptr_t(i)));
         XtManageChild(box->topForm());
         return Made{box->topForm(), deleter(box)};
       }},
      {"tab box", "$p.createtabbox w; for {set t 0} {$t < " + std::to_string(kTabs) +
                      "} {incr t} {$p.w.addtab p$t; $p.w.p$t.createlabel l -managed}; $p.w.manage",
       [&](Widget parent) {
         KwTabBox* box = new KwTabBox;
         box->create(parent, "w");
         for (int t = 0; t < kTabs; ++t) {
           box->addTab(("p" + std::to_string(t)).c_str(), &tabIds[t]);
           XtManageChild(XmCreateLabel(box->tabWorkAreaById(&tabIds[t]), const_cast<char*>("l"), nullptr, 0));
         }
         box->manage();
         return Made{box->topForm(), deleter(box)};
       }},
      {"kwdialog", "$p.createkwdialog w -buttonType okCancel -okCallback {incr hits}; "
                   "$p.w.createlabel l -managed -labelString Take; $p.w.manage",
       [&](Widget parent) {
         LabelDialog* dialog = new LabelDialog;
         dialog->setResizable(true);
         dialog->setButtonLayout(2);
         dialog->setGrowOnly();
         dialog->create(parent, "w", KwArgList());
         dialog->show();
         return Made{XtParent(dialog->widget()), deleter(dialog)};
       }},
      {"file dialog", "$p.createfileselectiondialog w; $p.w.setdirectory $dir; $p.w.manage",
       [&](Widget parent) {
         KwFSDialog* dialog = new KwFSDialog;
         dialog->create(parent, "w", KwArgList());
         dialog->setDirectory((dir.path() + "/").c_str(), false);
         dialog->show();
         return Made{dialog->widget(), deleter(dialog)};
       }},
  };

  // Widgets in a form w, below a form "core" with the core fonts of the
  // fallback resources, then below a form "xft" whose children the resource
  // database gives a render table of an Xft font.
  auto addFontKinds = [&](const char* name, const std::string& script, std::function<void(Widget)> fill) {
    for (const char* fonts : {"core", "xft"}) {
      std::string x = std::string("$p.w.") + fonts;
      kinds.push_back({std::string(name) + ", " + fonts,
                       "$p.createform w -managed; $p.w.createform " + std::string(fonts) + " -managed; set x " + x +
                           "; " + script,
                       [fonts, fill](Widget parent) {
                         Widget w = widgettest::managedForm(parent, "w");
                         fill(widgettest::managedForm(w, fonts));
                         return Made{w, [] {}};
                       },
                       fonts[0] == 'x'});
    }
  };
  addFontKinds("label", "$x.createlabel l -managed", [](Widget x) {
    XtManageChild(XmCreateLabel(x, const_cast<char*>("l"), nullptr, 0));
  });
  addFontKinds("texts",
               "$x.createtext t -managed; $x.t.setstring take; $x.createtextfield f -managed -top $x.t; "
               "$x.f.setstring take; $x.createlabel l -managed -top $x.f; "
               "$x.createscrolledtext s -managed -top $x.l; $x.s.setstring take",
               [](Widget x) {
                 Widget text = XmCreateText(x, const_cast<char*>("t"), nullptr, 0);
                 XmTextSetString(text, const_cast<char*>("take"));
                 XtManageChild(text);
                 Widget field = XmCreateTextField(x, const_cast<char*>("f"), nullptr, 0);
                 XmTextFieldSetString(field, const_cast<char*>("take"));
                 XtVaSetValues(field, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, text,
                               static_cast<void*>(nullptr));
                 XtManageChild(field);
                 Widget label = XmCreateLabel(x, const_cast<char*>("l"), nullptr, 0);
                 XtVaSetValues(label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, field,
                               static_cast<void*>(nullptr));
                 XtManageChild(label);
                 Widget scrolled = XmCreateScrolledText(x, const_cast<char*>("s"), nullptr, 0);
                 XmTextSetString(scrolled, const_cast<char*>("take"));
                 XtVaSetValues(XtParent(scrolled), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label,
                               static_cast<void*>(nullptr));
                 XtManageChild(scrolled);
               });
  // How a round destroys the widget. From a callback, the push button k's
  // -activate script does.
  struct Way {
    const char* name;
    const char* start;  // sets $p
    const char* end;
    bool inForm;
  } ways[] = {
      {"by its path", "set p .widget.f", "$p.w.destroy", false},
      {"with its form", ".widget.f.createform g -managed; set p .widget.f.g", ".widget.f.g.destroy", true},
      {"from a callback", "set p .widget.f", "", false},
  };
  Widget callbackButton = shell.widget(".widget.f.k");
  // A round that keeps something keeps it every round; a table of Xt's or
  // Motif's that grows now and then lands in one round, and the first round
  // after the other kind may free what that one left. Hence the median round
  // of each, within kSlack. On a busy machine a block of about 1 KB is at
  // times still held when the last round ends (kHeld allows for it).
  const int kWarmUp = 3, kRounds = 8, kSlack = 64, kHeld = 1536;
  std::vector<long long> motif;  // what the C++ round of each kind keeps, by its path
  std::vector<long long> scriptedBefore, scriptedNow;  // what the script rounds of the kind before kept, each way
  for (const Kind& kind : kinds) {
    scriptedBefore.swap(scriptedNow);
    scriptedNow.clear();
    for (const Way& way : ways) {
      std::string script = way.start + ("; " + kind.script) + "; .widget.processevents; " + way.end;
      auto scripted = [&] {
        shell.eval(script.c_str());
        if (!*way.end) XtCallCallbacks(callbackButton, XmNactivateCallback, nullptr);
        shell.eval(".widget.processevents");
      };
      auto direct = [&] {
        Widget parent = way.inForm ? widgettest::managedForm(form, "g") : form;
        Made made = kind.made(parent);
        KwProcessPendingEvents(shell.shell());
        XtDestroyWidget(way.inForm ? parent : made.top);
        made.drop();
      };
      for (int i = 0; i < kWarmUp; ++i) {
        scripted();
        direct();
      }
      std::vector<long long> byScript, byCode;
      for (int i = 0; i < kRounds; ++i) {
        byScript.push_back(kept(shell.shell(), scripted));
        byCode.push_back(kept(shell.shell(), direct));
      }
      EXPECT_LE(median(byScript), median(byCode) + kSlack) << kind.name << ", " << way.name;
      scriptedNow.push_back(median(byScript));
      if (kind.xft) {
        EXPECT_LE(median(byScript), scriptedBefore[scriptedNow.size() - 1] + kSlack) << kind.name << ", " << way.name;
      }
      if (&way == &ways[0]) motif.push_back(median(byCode));
    }
  }
  EXPECT_EQ(shell.eval(".widget.f.haschild w"), "0");
  EXPECT_EQ(shell.eval(".widget.f.haschild g"), "0");

  // Everything at once with .widget.
  long long before = testsupport::heapInUse(), allowed = kHeld;
  for (size_t k = 0; k < kinds.size(); ++k) {
    std::string name = "f" + std::to_string(k);
    shell.eval((".widget.f.createform " + name + " -managed; set p .widget.f." + name + "; " + kinds[k].script)
                   .c_str());
    allowed += motif[k];
  }
  shell.eval(".widget.processevents");
  shell.eval(".widget.destroy");
  EXPECT_LE(testsupport::heapInUse() - before, allowed);
  EXPECT_EQ(shell.eval("catch {.widget.f.manage} message; set message"), "Unknown command '.widget.f.manage'.");
}

namespace {

// One side of a form child: how it is attached, and to which widget.
struct Side {
  unsigned char attachment;
  Widget widget;
  int position;
};

Side sideOf(Widget w, char side) {
  const KwAttachmentResources& r = *KwSideResources(side);
  Side s = {XmATTACH_NONE, nullptr, 0};
  XtVaGetValues(w, r.attachment, &s.attachment, r.widget, &s.widget, r.position, &s.position,
                static_cast<void*>(nullptr));
  return s;
}

}  // namespace

// A child destroyed by its path leaves no sibling attached to it: the side
// that named it takes the child's own attachment on that side, or the form.
// The form is laid out again after each destroy, shown from the fourth case on.
TEST(TclwWidgetObject, DestroyedChildLeavesNoSiblingAttachedToIt) {
  ZTCL_WIDGET_SHELL(shell);
  shell.eval(".widget.createform top -width 300 -height 200");
  struct Case {
    const char* build;    // children of $f
    const char* destroy;  // a child of $f
    const char* sibling;  // a child of $f
    char side;
    unsigned char attachment;  // the sibling's side after the destroy
    const char* widget;        // a child of $f, or null
    int position;              // looked at for XmATTACH_POSITION
  } cases[] = {
      // A column closes up; with its first child gone too, the rest goes to the top.
      {"a -top {} -left {}; b -top $f.a -left {}; c -top $f.b -left {}", "b", "c", 't', XmATTACH_WIDGET, "a", 0},
      {"a -top {} -left {}; b -top $f.a -left {}", "a", "b", 't', XmATTACH_FORM, nullptr, 0},
      // Attached to each other (laid out before the form shows): the side would name the sibling itself.
      {"a -left {}; b -left $f.a; $f.a.set -leftAttachment widget -leftWidget $f.b", "a", "b", 'l', XmATTACH_FORM,
       nullptr, 0},
      {"a -left {}; b -left $f.a -right {}; c -right $f.b", "b", "c", 'r', XmATTACH_FORM, nullptr, 0},
      {"a -leftAttachment position -leftPosition 40; b -left $f.a", "a", "b", 'l', XmATTACH_POSITION, nullptr, 40},
      // Sides that name the child through the widget options, also the opposite kind.
      {"a -top {}; b -top $f.a; c -topAttachment opposite_widget -topWidget $f.b", "b", "c", 't', XmATTACH_WIDGET,
       "a", 0},
      {"a -right {}; b -leftAttachment opposite_widget -leftWidget $f.a", "a", "b", 'l', XmATTACH_FORM, nullptr, 0},
      // A widget option that names the child beside another attachment kind.
      {"a; b -topWidget $f.a -topAttachment form", "a", "b", 't', XmATTACH_FORM, nullptr, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string f = ".widget.top.f" + std::to_string(++n);
    shell.eval(("set f " + f + "; .widget.top.createform f" + std::to_string(n) +
                " -managed -left {} -top {} -right {} -bottom {}").c_str());
    std::string build = c.build;
    for (size_t at = 0; at < build.size();) {
      size_t end = build.find(';', at);
      if (end == std::string::npos) end = build.size();
      std::string command = build.substr(at, end - at);
      at = end + 1;
      while (!command.empty() && command[0] == ' ') command.erase(0, 1);
      if (command[0] == '$')
        shell.eval(command.c_str());
      else
        shell.eval(("$f.createpushbutton " + command + " -managed").c_str());
    }
    if (n == 4) {
      XtManageChild(shell.widget(".widget.top"));
      XtRealizeWidget(shell.shell());
    }
    Widget gone = shell.widget((f + "." + c.destroy).c_str());
    shell.eval((f + "." + c.destroy + ".destroy").c_str());
    KwProcessPendingEvents(shell.shell());
    Side s = sideOf(shell.widget((f + "." + c.sibling).c_str()), c.side);
    EXPECT_EQ(s.attachment, c.attachment) << c.build;
    EXPECT_NE(s.widget, gone) << c.build;
    EXPECT_EQ(s.widget, c.widget ? shell.widget((f + "." + c.widget).c_str()) : nullptr) << c.build;
    if (c.attachment == XmATTACH_POSITION) {
      EXPECT_EQ(s.position, c.position) << c.build;
    }
    shell.eval(".widget.top.set -width 320");
    KwProcessPendingEvents(shell.shell());
  }
  // Destroyed from a callback (put off, off the screen at once): the column closes up then.
  shell.eval("set f .widget.top.f1; $f.createpushbutton x -managed -top $f.a; $f.createpushbutton y -managed -top $f.x");
  {
    KwDestroyDeferral deferral;
    shell.eval(".widget.top.f1.x.destroy");
    Side s = sideOf(shell.widget(".widget.top.f1.y"), 't');
    EXPECT_EQ(s.attachment, XmATTACH_WIDGET);
    EXPECT_EQ(s.widget, shell.widget(".widget.top.f1.a"));
  }
  KwProcessPendingEvents(shell.shell());
  // A form destroyed with its children attached to each other.
  shell.eval(".widget.top.f1.destroy");
  // The work areas of a dialog and of a tab page, before they first show.
  shell.eval(".widget.top.createkwdialog kd -buttonType okCancel; .widget.top.createtabbox tb");
  shell.eval(".widget.top.tb.addtab p; .widget.top.tb.manage");
  for (const char* area : {".widget.top.kd", ".widget.top.tb.p"}) {
    std::string a = area;
    shell.eval(("set f " + a + "; $f.createpushbutton a -managed -top {}; $f.createpushbutton b -managed -top $f.a")
                   .c_str());
    shell.eval((a + ".a.destroy").c_str());
    Side s = sideOf(shell.widget((a + ".b").c_str()), 't');
    EXPECT_EQ(s.attachment, XmATTACH_FORM) << area;
    EXPECT_EQ(s.widget, nullptr) << area;
  }
  shell.eval(".widget.top.kd.manage");
  KwProcessPendingEvents(shell.shell());
  KwProcessPendingEvents(shell.shell());
}

// An option menu whose pane goes with the item it shows, or whose history
// names a widget outside its pane that goes, answers no history.
TEST(TclwWidgetObject, OptionMenuForgetsItsDestroyedHistory) {
  ZTCL_WIDGET_SHELL(shell);
  shell.eval(".widget.createform top -managed");
  shell.eval(".widget.top.createpulldownmenu p; .widget.top.p.createpushbutton one -managed");
  shell.eval(".widget.top.p.createpushbutton two -managed");
  shell.eval(".widget.top.createoptionmenu o -managed -subMenuId .widget.top.p -menuHistory .widget.top.p.two");
  XtRealizeWidget(shell.shell());
  EXPECT_EQ(shell.eval(".widget.top.o.menuHistory"), "two");
  shell.eval(".widget.top.p.two.destroy");
  EXPECT_EQ(shell.eval(".widget.top.o.menuHistory"), "one");
  shell.eval(".widget.top.p.destroy");
  EXPECT_EQ(shell.eval(".widget.top.o.menuHistory"), "");
  shell.eval(".widget.top.createpushbutton x -managed; .widget.top.o.set -menuHistory .widget.top.x");
  EXPECT_EQ(shell.eval(".widget.top.o.menuHistory"), "x");
  shell.eval(".widget.top.x.destroy");
  EXPECT_EQ(shell.eval(".widget.top.o.menuHistory"), "");
  shell.eval(".widget.top.set -width 200");
  KwProcessPendingEvents(shell.shell());
}

}  // namespace ZTCL_TEST_FILE_ID
