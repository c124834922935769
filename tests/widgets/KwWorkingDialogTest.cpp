/*
 * Tests KwWorkingDialog, a busy message box with an optional progress bar. The tests check that
 * the bar fills by a clamped percentage, that only a changed message redraws, that a long message
 * is cut to twelve lines, that the window manager's close goes to the cancel or ok handler, and
 * that the object forgets its widgets once they are destroyed. Pixel checks read the bar back with
 * XGetImage, and exposure checks drain the dialog's queued Expose events, so both wait first until
 * the dialog is viewable.
 */
#include "tests/widgets/DialogTestSupport.h"

#include <Xm/MessageB.h>

#include <X11/Xutil.h>
#include <Xm/XmP.h>

#include <algorithm>
#include <string>

#include "base/KtMessageStack.h"
#include "widgets/KwMessageBox.h"
#include "widgets/KwResource.h"
#include "widgets/KwWorkingDialog.h"

namespace ZTCL_TEST_FILE_ID {

using widgettest::runUntil;
using dialogtest::viewable;

namespace {

// The bar's pixels that have the pixel value, and the bar's pixel count.
int countPixels(Widget bar, Pixel pixel, int* total) {
  Dimension width = 0, height = 0;
  XtVaGetValues(bar, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  // Syncs first so the drawing sent so far has reached the server before the window is read.
  XSync(XtDisplay(bar), False);
  XImage* image = XGetImage(XtDisplay(bar), XtWindow(bar), 0, 0, width, height, AllPlanes, ZPixmap);
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (XGetPixel(image, x, y) == pixel) ++count;
  XDestroyImage(image);
  *total = width * height;
  return count;
}

// Handles the X events that are queued now; answers whether one was an
// Expose of the window.
bool exposedSince(Widget w) {
  XSync(XtDisplay(w), False);
  bool exposed = false;
  XEvent event;
  while (XCheckWindowEvent(XtDisplay(w), XtWindow(w), ExposureMask, &event)) exposed = true;
  return exposed;
}

}  // namespace

TEST(KwWorkingDialog, ProgressBarFillsByThePercentageClamped) {
  ZTCL_WIDGET_SHELL(shell);
  KwWorkingDialog dialog;
  dialog.setProgressBar(true);
  dialog.create(shell.shell(), "working");
  ASSERT_NE(dialog.progressBar(), nullptr);
  EXPECT_FALSE(dialog.isShown());
  dialog.show();
  EXPECT_TRUE(dialog.isShown());
  // The bar must be viewable before XGetImage can read its window.
  runUntil(shell.app(), [&] { return viewable(dialog.progressBar()); });
  Pixel blue = 0, background = 0;
  ASSERT_TRUE(KwStringToPixel(dialog.progressBar(), "blue", &blue));
  XtVaGetValues(dialog.progressBar(), XmNbackground, &background, static_cast<void*>(nullptr));
  int total = 0;

  // 150 clamps to 100 and paints the whole bar blue; −5 clamps to 0 and leaves only background.
  dialog.setProgress(150);
  EXPECT_EQ(dialog.progress(), 100);
  EXPECT_EQ(countPixels(dialog.progressBar(), blue, &total), total);
  dialog.setProgress(-5);
  EXPECT_EQ(dialog.progress(), 0);
  EXPECT_EQ(countPixels(dialog.progressBar(), background, &total), total);
  dialog.setProgress(50);
  int half = countPixels(dialog.progressBar(), blue, &total);
  // Half the bar must be blue within a tenth of the total either way: for 10,000 pixels, between
  // 4,000 and 6,000.
  EXPECT_GT(half, total / 2 - total / 10);
  EXPECT_LT(half, total / 2 + total / 10);

  dialog.hide();
  EXPECT_FALSE(dialog.isShown());
}

TEST(KwWorkingDialog, SetMessageRedrawsOnlyForANewText) {
  ZTCL_WIDGET_SHELL(shell);
  KwWorkingDialog dialog;
  dialog.create(shell.shell(), "working");
  EXPECT_EQ(widgettest::messageOf(dialog.widget()), "Working...");
  EXPECT_EQ(widgettest::resourceText(dialog.widget(), XmNdialogTitle), "Working");
  dialog.show();
  runUntil(shell.app(), [&] { return viewable(dialog.widget()); });
  // Drains the first exposures until none is queued, so the checks below see only what setMessage
  // causes.
  widgettest::runUntil(shell.app(), [&] { return !exposedSince(dialog.widget()); });

  // Setting the text the box already shows causes no exposure.
  dialog.setMessage("Working...");
  EXPECT_FALSE(exposedSince(dialog.widget()));
  const char* longer = "Reading the take and every marker track of it, which may take a while";
  dialog.setMessage(longer);
  EXPECT_TRUE(exposedSince(dialog.widget()));
  KtStr wrapped;
  // The shown text equals the long message wrapped by KtWrapText with these arguments.
  KtWrapText(wrapped, longer, 50, 8);
  EXPECT_EQ(widgettest::messageOf(dialog.widget()), wrapped.chars());
  dialog.setTitle("Busy");
  EXPECT_EQ(widgettest::resourceText(dialog.widget(), XmNdialogTitle), "Busy");

  // A second show on a shown box returns at once.
  dialog.show();
  EXPECT_TRUE(dialog.isShown());
}

// A message of 2,000 words shows its first and last lines around "..." in
// twelve lines, and the box stays well within the screen.
TEST(KwWorkingDialog, LongMessageKeepsItsEndsInTwelveLines) {
  ZTCL_WIDGET_SHELL(shell);
  std::string message;
  for (int i = 0; i < 2000; ++i) message += "word" + std::to_string(i) + " ";
  message += "end.";
  KwWorkingDialog dialog;
  dialog.setMessage(message.c_str());
  dialog.create(shell.shell(), "working");
  const std::string shown = widgettest::messageOf(dialog.widget());
  const std::string all = KwBoxText(message.c_str()).chars();
  // Eleven newlines make twelve lines; the first and last lines match those of KwBoxText's full
  // layout, with a line of "..." between them.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 11);
  EXPECT_EQ(shown.substr(0, shown.find('\n')), all.substr(0, all.find('\n')));
  EXPECT_EQ(shown.substr(shown.rfind('\n')), all.substr(all.rfind('\n')));
  EXPECT_NE(shown.find("\n...\n"), std::string::npos);
  dialog.show();
  runUntil(shell.app(), [&] { return viewable(dialog.widget()); });
  // The dialog shell stays within four fifths of the screen height.
  EXPECT_LE(XtHeight(XtParent(dialog.widget())), HeightOfScreen(XtScreen(shell.shell())) * 4 / 5);

  // Short texts stay whole.
  EXPECT_EQ(KwBoxLines("a\nb\nc", 3).chars(), std::string("a\nb\nc"));
  // Past the limit, head and tail lines surround "...": five lines with a limit of 4 give a, b,
  // ..., e.
  EXPECT_EQ(KwBoxLines("a\nb\nc\nd\ne", 4).chars(), std::string("a\nb\n...\ne"));
}

TEST(KwWorkingDialog, CloseRunsCancelOrOkWithoutTheCancelButton) {
  ZTCL_WIDGET_SHELL(shell);
  struct Case {
    bool hideCancel;
    const char* ran;
  } cases[] = {{false, "cancel"}, {true, "ok"}};
  for (const Case& c : cases) {
    std::string ran;
    KwWorkingDialog dialog;
    dialog.setClientData(&ran);
    dialog.setOkCallback([](KwWorkingDialog*, void* data) { *static_cast<std::string*>(data) += "ok"; });
    dialog.setCancelCallback([](KwWorkingDialog*, void* data) { *static_cast<std::string*>(data) += "cancel"; });
    dialog.create(shell.shell(), "working");
    if (c.hideCancel) dialog.hideCancelButton();
    dialog.show();
    Widget dialogShell = XtParent(dialog.widget());
    runUntil(shell.app(), [&] { return viewable(dialog.widget()); });
    // The close binding comes with the first visibility change.
    dialogtest::settle(shell.app(), 200);
    dialogtest::sendClose(dialogShell);
    // Waits until the close has reached one of the handlers.
    runUntil(shell.app(), [&] { return !ran.empty(); });
    EXPECT_EQ(ran, c.ran) << c.hideCancel;
    // The buttons call the same handlers.
    ran.clear();
    XmAnyCallbackStruct data = {};
    data.reason = XmCR_OK;
    // Calling XmNokCallback directly shows the ok button reaches the same handler.
    XtCallCallbacks(dialog.widget(), XmNokCallback, &data);
    EXPECT_EQ(ran, "ok");
  }
}

TEST(KwWorkingDialog, DestroyedBoxIsForgotten) {
  ZTCL_WIDGET_SHELL(shell);
  KwWorkingDialog dialog;
  dialog.setProgressBar(true);
  dialog.create(shell.shell(), "working");
  dialog.show();
  dialog.setProgress(40);
  // Destroys the dialog shell under the object, which then answers a null widget and not shown.
  XtDestroyWidget(XtParent(dialog.widget()));
  EXPECT_EQ(dialog.widget(), nullptr);
  EXPECT_FALSE(dialog.isShown());
  // The object still takes show, setMessage, setProgress and hide once its widgets are gone, and
  // none of these calls may touch the destroyed widgets.
  dialog.show();
  dialog.setMessage("after");
  dialog.setProgress(60);
  dialog.hide();
}

}  // namespace ZTCL_TEST_FILE_ID
