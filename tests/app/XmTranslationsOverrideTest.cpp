// Google Test comes before the X headers, whose None macro it would trip over.
#include <gtest/gtest.h>

#include "app/XmTranslationsOverride.h"


#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>

#include "shell/XtAppHolder.h"
#include "tests/support/TestDisplay.h"

// Labels made and destroyed leave no record behind, and each still gets the
// translations Motif lends it for where it stands: a label in a menu others
// than one in a form, the class's own table untouched.
TEST(XmTranslationsOverride, LabelsKeepNoRecord) {
  ZTCL_REQUIRE_DISPLAY();
  char program[] = "ztcl";
  char* argv[] = {program, nullptr};
  XtAppHolder holder(1, argv, "XmTranslationsOverrideTest");
  ASSERT_TRUE(holder.initialize());
  Widget form = XmCreateForm(holder.shell(), const_cast<char*>("form"), nullptr, 0);
  Widget menu = XmCreatePulldownMenu(form, const_cast<char*>("menu"), nullptr, 0);
  String classTable = xmLabelWidgetClass->core_class.tm_table;
  long restored = XmRestoredTranslationsCount();
  for (int i = 0; i < 100; ++i) {
    Widget inForm = XmCreateLabel(form, const_cast<char*>("label"), nullptr, 0);
    Widget inMenu = XmCreateLabel(menu, const_cast<char*>("label"), nullptr, 0);
    EXPECT_EQ(XmSavedTranslationsCount(), 0);
    EXPECT_EQ(xmLabelWidgetClass->core_class.tm_table, classTable);
    EXPECT_NE(inForm->core.tm.translations, nullptr);
    EXPECT_NE(inMenu->core.tm.translations, nullptr);
    EXPECT_NE(inForm->core.tm.translations, inMenu->core.tm.translations);
    XtDestroyWidget(inForm);
    XtDestroyWidget(inMenu);
  }
  EXPECT_GE(XmRestoredTranslationsCount() - restored, 200);
  XtDestroyWidget(holder.shell());
}
