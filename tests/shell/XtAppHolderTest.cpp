// Google Test comes before the X headers, whose None macro it would trip over.
#include <gtest/gtest.h>

#include "shell/XtAppHolder.h"


#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/TestDisplay.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

TEST(XtAppHolder, BuildingItTouchesNoDisplay) {
  // With DISPLAY cleared and a -display option present, building the holder must still open
  // nothing: it stays uninitialized, with no shell, and only records argc and the application
  // class.
  unsetenv("DISPLAY");
  char program[] = "ztcl", script[] = "s.tcl", option[] = "-display", display[] = ":99";
  char* argv[] = {program, script, option, display, nullptr};
  XtAppHolder holder(4, argv, "s.tcl");
  EXPECT_FALSE(holder.isInitialized());
  EXPECT_EQ(holder.shell(), nullptr);
  EXPECT_EQ(holder.argc(), 4);
  // The caller's argument vector is left as given; -display is not taken out at construction.
  EXPECT_STREQ(argv[2], "-display");
  EXPECT_EQ(holder.applicationClass(), "s.tcl");
}

TEST(XtAppHolder, FallbackResources) {
  const KtDArray<const char*>& list = XtAppHolder::fallbackResources();
  // 98 resource lines and a final null terminator, all counted by count().
  ASSERT_EQ(list.count(), 99);
  EXPECT_EQ(list[98], nullptr);
  EXPECT_STREQ(list[0], "*defaultFileSortMethod: SortByTime");
  EXPECT_STREQ(list[1], "*defaultProjectOpenDir: $KEM_DATA_DIR/charmap");  // "$" left for X to see
  EXPECT_STREQ(list[97], "*menu_bar*fontList: -*-helvetica-bold-o-normal-*-14-*-*-*-*-*-iso8859-1");
  int bulletinLabels = -1, iconGadgets = -1;
  // Every line before the terminator must read "*name: value" with a non-empty value; the loop
  // also finds where the two font entries sit.
  for (int i = 0; i < 98; ++i) {
    std::string line = list[i];
    size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    EXPECT_EQ(line[0], '*') << line;
    EXPECT_GT(line.size(), colon + 2) << line;
    if (line.compare(0, colon, "*XmBulletinBoard*labelFontList") == 0) bulletinLabels = i;
    if (line.compare(0, colon, "*XmIconGadget*fontList") == 0) iconGadgets = i;
  }
  // Indices 78 and 79 pin the two font entries next to each other, in this order.
  EXPECT_EQ(bulletinLabels, 78);
  EXPECT_EQ(iconGadgets, 79);
  EXPECT_STREQ(list[78], "*XmBulletinBoard*labelFontList: -*-helvetica-bold-r-normal-*-14-*-*-*-*-*-iso8859-1");
}

TEST(XtAppHolder, AMissingDisplayIsAnErrorAndALaterTrySucceeds) {
  ZTCL_REQUIRE_DISPLAY();
  // The real display is saved before clearing so the second initialize can put it back.
  std::string display = getenv("DISPLAY");
  unsetenv("DISPLAY");
  char program[] = "ztcl", script[] = "s.tcl", option[] = "-geometry", size[] = "40x30";
  char* argv[] = {program, script, option, size, nullptr};
  XtAppHolder holder(4, argv, "s.tcl");
  // Without a display, initialize fails and the message ends with an empty name.
  EXPECT_FALSE(holder.initialize());
  EXPECT_EQ(testsupport::takeMessages(), "Can't open display: ");
  EXPECT_FALSE(holder.isInitialized());
  EXPECT_EQ(holder.argc(), 4);  // nothing taken from the command line yet
  EXPECT_STREQ(argv[2], "-geometry");

  setenv("DISPLAY", display.c_str(), 1);
  ASSERT_TRUE(holder.initialize());
  EXPECT_TRUE(holder.isInitialized());
  // Success takes the -geometry 40x30 pair off the command line: 4 arguments become 2, leaving
  // program and script.
  EXPECT_EQ(holder.argc(), 2);
  ASSERT_NE(holder.shell(), nullptr);
  // A destroyed shell leaves the toolkit open.
  XtDestroyWidget(holder.shell());
  EXPECT_EQ(holder.shell(), nullptr);
  EXPECT_TRUE(holder.isInitialized());
}

TEST(XtAppHolder, TheDisplayOptionNamesTheDisplayInTheMessage) {
  char program[] = "ztcl", option[] = "-display", display[] = ":9876";
  char* argv[] = {program, option, display, nullptr};
  XtAppHolder holder(3, argv, "s.tcl");
  // The name in the message comes from the -display option.
  EXPECT_FALSE(holder.initialize());
  EXPECT_EQ(testsupport::takeMessages(), "Can't open display: :9876");

  // Control characters of the name show escaped.
  char odd[] = ":98\x1b[2J";
  char* oddArgv[] = {program, option, odd, nullptr};
  XtAppHolder oddHolder(3, oddArgv, "s.tcl");
  EXPECT_FALSE(oddHolder.initialize());
  EXPECT_EQ(testsupport::takeMessages(), "Can't open display: :98\\x1b[2J");
}

}  // namespace ZTCL_TEST_FILE_ID
