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
