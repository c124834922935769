/*
 * Checks typed reads of the display's resource database, where a resource is looked up under the
 * widget's name followed by '.' and the resource. It also checks that colour conversions report a
 * failure and go on rather than ending the process. Last, it checks that widgets can be found by
 * name or by an Xt-style path at any depth, and that a widget whose destroy is put off, together
 * with its descendants, is no longer found.
 */
#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>

#include <utility>

#include "tests/support/TestSupport.h"
#include "widgets/KwResource.h"
#include "widgets/KwUtil.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Each line has the form "name.resource: value" and goes into the database that XtDatabase returns
// for the widget's display.
void putResource(Widget w, const char* line) {
  XrmDatabase database = XtDatabase(XtDisplay(w));
  XrmPutLineResource(&database, line);
}

}  // namespace

TEST(KwResource, TypedReadsOfTheDatabase) {
  ZTCL_WIDGET_SHELL(shell);
  Widget w = shell.shell();
  putResource(w, "test.gain: 2.5   ");
  putResource(w, "test.flag: True");
  putResource(w, "test.count: 42");
  putResource(w, "test.list: 1 two 3");
  putResource(w, "test.red: red");
  putResource(w, "test.blue: #0000ff");
  // The shell is named "test", so every resource below is written under "test.".
  EXPECT_STREQ(KwResourceName(w, "gain").chars(), "test.gain");
  EXPECT_TRUE(KwHasResource(w, "gain"));
  EXPECT_FALSE(KwHasResource(w, "nosuchresource"));
  // The blanks after 2.5 in the database do not reach the string that is read back.
  EXPECT_STREQ(KwGetStrResourceCopy(w, "gain").chars(), "2.5");
  EXPECT_FLOAT_EQ(KwGetFloatResource(w, "gain"), 2.5f);  // trailing blanks do not matter
  EXPECT_TRUE(KwGetBoolResource(w, "flag"));
  EXPECT_EQ(KwGetIntResource(w, "count"), 42);
  // Red sits in the lowest byte, blue 16 bits up: #0000ff packs to 255 << 16, which is 16711680.
  EXPECT_EQ(KwGetPackedColorResource(w, "red"), 255u);
  EXPECT_EQ(KwGetPackedColorResource(w, "blue"), 255u << 16);
  unsigned short r = 0, g = 0, b = 0;
  // The channels come back as 16-bit values, so full red reads as 0xffff.
  KwGetRGBResource(w, "red", &r, &g, &b);
  EXPECT_EQ(r, 0xffff);
  EXPECT_EQ(g, 0);
}

TEST(KwResource, ColoursFromScriptsNeverEndTheProcess) {
  ZTCL_WIDGET_SHELL(shell);
  Widget w = shell.shell();
  // pixel starts at 7 so that the test can see a failed conversion leave it untouched.
  Pixel pixel = 7, named = 0, clamped = 0;
  EXPECT_FALSE(KwStringToPixel(w, "nosuchcolour", &pixel));
  EXPECT_EQ(pixel, 7u);
  // The failure is caught as a message instead of ending the process.
  EXPECT_EQ(testsupport::takeMessages(), "String to Pixel conversion failed.");
  ASSERT_TRUE(KwStringToPixel(w, "#ff0080", &named));
  // This must give the same pixel as "#ff0080" converted by name.
  ASSERT_TRUE(KwRGBToPixel(w, 300, -5, 128, &clamped));  // clamped to 255, 0, 128
  EXPECT_EQ(clamped, named);
  float red, green, blue;
  // A pixel is read back as three floats from 0 to 1: 0x80 gives 128/255, about 0.502.
  KwGetColorResource(w, named, &red, &green, &blue);
  EXPECT_FLOAT_EQ(red, 1.0f);
  EXPECT_FLOAT_EQ(green, 0.0f);
  EXPECT_NEAR(blue, 0x80 / 255.0, 1e-6);
}

TEST(KwResource, WidgetsByNameAtAnyDepth) {
  ZTCL_WIDGET_SHELL(shell);
  Widget form = XmCreateForm(shell.shell(), const_cast<char*>("outer"), nullptr, 0);
  Widget inner = XmCreateForm(form, const_cast<char*>("inner"), nullptr, 0);
  // The widgets are never managed; the search finds them all the same.
  Widget button = XmCreatePushButton(inner, const_cast<char*>("deepButton"), nullptr, 0);
  EXPECT_TRUE(KwFindWidgetByName(shell.shell(), "deepButton"));
  EXPECT_FALSE(KwFindWidgetByName(shell.shell(), "nothere"));
  EXPECT_EQ(KwWidgetByName(shell.shell(), "deepButton"), button);
  // Names longer than any fixed buffer are looked up whole.
  std::string longName(200, 'n');
  XmCreatePushButton(inner, const_cast<char*>(longName.c_str()), nullptr, 0);
  EXPECT_TRUE(KwFindWidgetByName(shell.shell(), longName.c_str()));
  // A 79-character prefix of the long name does not match, so names are compared whole.
  EXPECT_FALSE(KwFindWidgetByName(shell.shell(), longName.substr(0, 79).c_str()));
  // Paths of names bind as in XtNameToWidget: '.' a child, '*' any descendant.
  for (auto [path, found] : {std::pair{"inner.deepButton", true}, {"outer.deepButton", false},
                             {"outer*deepButton", true}, {"outer.inner.deepButton", true}})
    EXPECT_EQ(KwFindWidgetByName(shell.shell(), path), found) << path;
  // A widget on its way out is not found, nor its descendants; a new one of the same name is.
  {
    // While the deferral lasts, inner still exists but counts as going.
    KwDestroyDeferral deferral;
    KwDestroyWidget(inner);
    EXPECT_FALSE(KwFindWidgetByName(shell.shell(), "inner"));
    EXPECT_FALSE(KwFindWidgetByName(shell.shell(), "deepButton"));
    // The new button is a direct child of form, outside the widget that is going.
    XmCreatePushButton(form, const_cast<char*>("deepButton"), nullptr, 0);
    EXPECT_TRUE(KwFindWidgetByName(shell.shell(), "deepButton"));
    EXPECT_FALSE(KwFindWidgetByName(shell.shell(), "inner.deepButton"));
  }
  // Once the deferral ends, inner is gone and only the new button is left, a direct child of
  // outer.
  EXPECT_TRUE(KwFindWidgetByName(shell.shell(), "outer.deepButton"));
}

}  // namespace ZTCL_TEST_FILE_ID
