#include "tests/widgets/ListTestSupport.h"

#include <Xm/Form.h>
#include <Xm/Label.h>

#include <string>
#include <vector>

#include "tests/support/RgbImage.h"
#include "tests/support/TestSupport.h"
#include "widgets/KwArgList.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTabBox.h"
#include "widgets/KwXmStr.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

struct TabRecorder {
  int selections = 0;
  bool allow = true;
  std::vector<std::string> asked;
};

void recordSelection(KwTabBox*, void* data) { ++static_cast<TabRecorder*>(data)->selections; }

int recordQuery(KwTabBox*, const char* name, void* data) {
  TabRecorder* r = static_cast<TabRecorder*>(data);
  r->asked.push_back(name);
  return r->allow ? 1 : 0;
}

// A created box with the given tabs in a realized shell, recording into r.
void makeBox(widgettest::Shell& shell, KwTabBox& box, TabRecorder& r, const std::vector<const char*>& names) {
  box.selectedProc = recordSelection;
  box.selectedData = &r;
  Widget form = widgettest::managedForm(shell.shell(), "area");
  XtVaSetValues(form, XmNwidth, 400, XmNheight, 200, static_cast<void*>(nullptr));
  KwArgList args;
  args.attachForm("LRTB");
  box.create(form, "tabs", &args);
  box.manage();
  for (const char* name : names) box.addTab(name, const_cast<char*>(name));
  XtRealizeWidget(shell.shell());
}

std::string current(const KwTabBox& box) { return box.currentTabName() ? box.currentTabName() : "<none>"; }

bool mapped(Widget w) {
  Boolean on = False;
  XtVaGetValues(w, XmNmappedWhenManaged, &on, static_cast<void*>(nullptr));
  return on;
}

// A button release on a tab's label with the button and modifier state.
void release(KwTabBox& box, const char* name, unsigned button, unsigned state) {
  Widget label = box.tabLabel(name);
  XEvent event = {};
  event.xbutton.type = ButtonRelease;
  event.xbutton.display = XtDisplay(label);
  event.xbutton.window = XtWindow(label);
  event.xbutton.button = button;
  event.xbutton.state = state;
  XtDispatchEventToWidget(label, &event);
}

}  // namespace

TEST(KwTabBox, FirstTabIsCurrentWithNotificationAndOnlyItsWorkAreaIsMapped) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "two", "three"});
  EXPECT_EQ(current(box), "one");
  EXPECT_EQ(r.selections, 1);
  EXPECT_TRUE(mapped(box.tabWorkArea("one")));
  EXPECT_FALSE(mapped(box.tabWorkArea("two")));
  EXPECT_EQ(box.tabWorkAreaById(const_cast<char*>("three")), box.tabWorkArea("three"));
  EXPECT_EQ(box.tabWorkArea("four"), nullptr);
  EXPECT_EQ(box.tabLabel("four"), nullptr);
  KtArray<KtStr> names;
  box.tabNames(names);
  ASSERT_EQ(names.count(), 3);
  EXPECT_EQ(names[2], "three");
}

TEST(KwTabBox, TabsAddedBeforeCreateGiveTheFirstOneWithoutNotification) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  box.addTab("early", nullptr);
  box.addTab("later", nullptr);
  box.setTabHidden("later", true);
  EXPECT_TRUE(box.isTabHidden("later"));
  EXPECT_EQ(current(box), "<none>");
  makeBox(shell, box, r, {});
  EXPECT_EQ(current(box), "early");
  EXPECT_EQ(r.selections, 0);
  EXPECT_FALSE(XtIsManaged(XtParent(XtParent(box.tabLabel("later")))));
  EXPECT_TRUE(mapped(box.tabWorkArea("early")));
}

TEST(KwTabBox, LabelFormIsTheTextWidthPlusTwiceTheBorderPlusSixteen) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"a", "a much longer name"});
  for (const char* name : {"a", "a much longer name"}) {
    Widget label = box.tabLabel(name);
    XmRenderTable fonts = nullptr;
    XtVaGetValues(label, XmNrenderTable, &fonts, static_cast<void*>(nullptr));
    KwXmStr text(name);
    Dimension width = 0;
    XtVaGetValues(XtParent(XtParent(label)), XmNwidth, &width, static_cast<void*>(nullptr));
    EXPECT_EQ(width, XmStringWidth(fonts, text.xmString()) + 2 * KwShadowThickness() + 16) << name;
  }
  box.setTabName(const_cast<char*>("a"), "renamed tab");
  Dimension width = 0;
  XtVaGetValues(XtParent(XtParent(box.tabLabel("renamed tab"))), XmNwidth, &width, static_cast<void*>(nullptr));
  XmRenderTable fonts = nullptr;
  XtVaGetValues(box.tabLabel("renamed tab"), XmNrenderTable, &fonts, static_cast<void*>(nullptr));
  KwXmStr text("renamed tab");
  EXPECT_EQ(width, XmStringWidth(fonts, text.xmString()) + 2 * KwShadowThickness() + 16);
}

TEST(KwTabBox, ClicksSwitchOnlyWithButtonOneAndNoModifierAndAskTheQuery) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "two"});
  box.changeQueryProc = recordQuery;
  box.changeQueryData = &r;
  struct Case {
    unsigned button, state;
  };
  for (Case c : {Case{Button1, ShiftMask}, Case{Button1, ControlMask}, Case{Button1, Mod1Mask}, Case{Button3, 0}}) {
    release(box, "two", c.button, c.state);
    EXPECT_EQ(current(box), "one") << c.button << " " << c.state;
  }
  EXPECT_TRUE(r.asked.empty());
  r.allow = false;
  release(box, "two", Button1, 0);
  EXPECT_EQ(current(box), "one");
  EXPECT_TRUE(mapped(box.tabWorkArea("one")));
  ASSERT_EQ(r.asked.size(), 1u);
  EXPECT_EQ(r.asked[0], "two");
  r.allow = true;
  int before = r.selections;
  release(box, "two", Button1, 0);
  EXPECT_EQ(current(box), "two");
  EXPECT_EQ(r.selections, before + 1);
  EXPECT_TRUE(mapped(box.tabWorkArea("two")));
  EXPECT_FALSE(mapped(box.tabWorkArea("one")));
}

TEST(KwTabBox, HidingTheCurrentTabMovesToTheFirstVisibleOne) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "two", "three"});
  box.setTabHidden("one", true);  // not current: no move
  box.selectTab("three", false);
  int before = r.selections;
  box.setTabHidden("three", true);
  EXPECT_EQ(current(box), "two");
  EXPECT_EQ(r.selections, before + 1);
  box.setTabHidden("two", true);  // the only visible tab stays current
  EXPECT_EQ(current(box), "two");
}

// Removing hides the tab first: with another tab visible the selection goes
// to the first visible one; with none, to the next tab or, for the last, the previous.
TEST(KwTabBox, RemovingTheCurrentTabChoosesTheFirstVisibleElseTheNextOrThePrevious) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"zero", "one", "two", "three"});
  box.selectTab("two", false);
  int before = r.selections;
  box.removeTab("two");
  EXPECT_EQ(current(box), "zero");
  EXPECT_EQ(r.selections, before + 1);
  EXPECT_TRUE(mapped(box.tabWorkArea("zero")));
  box.removeTab("zero");
  EXPECT_EQ(current(box), "one");
  box.setTabHidden("three", true);
  box.removeTab("one");  // nothing visible: the next one
  EXPECT_EQ(current(box), "three");
  EXPECT_TRUE(mapped(box.tabWorkArea("three")));
  box.addTab("four", nullptr);
  box.setTabHidden("four", true);
  box.selectTab("four", false);
  box.removeTab("four");  // the last: the previous one
  EXPECT_EQ(current(box), "three");
  box.removeTab("nosuch");
  box.removeTabById(const_cast<char*>("three"));
  EXPECT_EQ(current(box), "<none>");
  KtDArray<void*> ids;
  box.tabIds(ids);
  EXPECT_EQ(ids.count(), 0);
}

TEST(KwTabBox, UnselectedLabelsShowTheBackgroundAt85Percent) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "two"});
  auto rgb = [&](const char* name) {
    XColor colour = {};
    Colormap map = 0;
    XtVaGetValues(box.tabLabel(name), XmNbackground, &colour.pixel, XmNcolormap, &map, static_cast<void*>(nullptr));
    XQueryColor(XtDisplay(box.tabLabel(name)), map, &colour);
    return std::vector<int>{colour.red >> 8, colour.green >> 8, colour.blue >> 8};
  };
  std::vector<int> selected = rgb("one"), other = rgb("two");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(other[i], int(selected[i] * 0.85f)) << i;
  box.selectTab("two", true);
  EXPECT_EQ(rgb("two"), selected);
  EXPECT_EQ(rgb("one"), other);
}

TEST(KwTabBox, DestroyedWidgetsAreForgotten) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox* box = new KwTabBox;
  TabRecorder r;
  makeBox(shell, *box, r, {"one", "two"});
  XtDestroyWidget(box->tabWorkArea("two"));
  EXPECT_EQ(box->tabWorkArea("two"), nullptr);
  box->selectTab("two", true);  // nothing touches the freed work area
  XtDestroyWidget(box->topForm());
  EXPECT_EQ(box->topForm(), nullptr);
  EXPECT_EQ(box->tabLabel("one"), nullptr);
  delete box;
}

// What the screen shows: a pixel of each label's margin, read from the root window.
TEST(KwTabBox, CaptureShowsTheUnselectedLabelAt85Percent) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "two"});
  Display* display = XtDisplay(shell.shell());
  XSync(display, False);
  widgettest::runUntil(shell.app(), [&] { return XtIsRealized(box.tabLabel("two")) && !XtAppPending(shell.app()); });
  auto screenRgb = [&](const char* name) {
    Widget label = box.tabLabel(name);
    Dimension height = 0;
    XtVaGetValues(label, XmNheight, &height, static_cast<void*>(nullptr));
    Position x = 0, y = 0;
    XtTranslateCoords(label, 2, Position(height / 2), &x, &y);
    Window root = DefaultRootWindow(display);
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    XColor colour = {};
    colour.pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
    return std::vector<int>{colour.red >> 8, colour.green >> 8, colour.blue >> 8};
  };
  std::vector<int> selected = screenRgb("one"), other = screenRgb("two");
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(selected[i], 0) << i;
    EXPECT_NEAR(other[i], selected[i] * 0.85, 2.0) << i;
  }
}

namespace {

// The box as the screen shows it against the reference picture in the file,
// pixel for pixel; a picture that differs is written beside the test.
void expectPicture(widgettest::Shell& shell, KwTabBox& box, const std::string& file) {
  Display* display = XtDisplay(shell.shell());
  listtest::settle(shell.app(), display);
  Position x = 0, y = 0;
  XtTranslateCoords(box.topForm(), 0, 0, &x, &y);
  Dimension width = 0, height = 0;
  XtVaGetValues(box.topForm(), XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  RgbImage shot = grabWindow(display, DefaultRootWindow(display), x, y, width, height);
  RgbImage reference;
  EXPECT_TRUE(readPng(testsupport::fixturePath("widgets", file), reference)) << file;
  long differing = shot.differences(reference);
  if (differing != 0) writePng(file, shot);
  EXPECT_EQ(differing, 0) << file << ": " << width << "x" << height;
}

}  // namespace

// A box whose tabs fit draws, pixel for pixel, the reference pictures made by
// its drawing code: one per current tab (first, middle, last), whose joins with
// the row's baseline differ.
TEST(KwTabBox, FittingTabsDrawTheReferencePictures) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "Calibration", "three"});
  for (const char* tab : {"one", "Calibration", "three"}) {
    box.selectTab(tab, false);
    expectPicture(shell, box, std::string("tabbox_fitting_") + tab + ".png");
  }
}

// Tabs added to a box on screen join the row together once the program is
// idle, or before anything needs the row, and draw the same picture.
TEST(KwTabBox, TabsAddedOnScreenJoinTheRowTogether) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one"});
  listtest::settle(shell.app(), XtDisplay(shell.shell()));
  box.addTab("Calibration", nullptr);
  box.addTab("three", nullptr);
  expectPicture(shell, box, "tabbox_fitting_one.png");
  box.addTab("four", nullptr);
  box.selectTab("four", false);
  Widget labelForm = XtParent(XtParent(box.tabLabel("four")));
  EXPECT_TRUE(XtIsManaged(labelForm));
  Position x = 0;
  XtVaGetValues(labelForm, XmNx, &x, static_cast<void*>(nullptr));
  Position threeX = 0;
  Dimension threeWidth = 0;
  XtVaGetValues(XtParent(XtParent(box.tabLabel("three"))), XmNx, &threeX, XmNwidth, &threeWidth,
                static_cast<void*>(nullptr));
  EXPECT_EQ(x, threeX + threeWidth + 1);
}

namespace {

const std::vector<const char*> kTenTabs = {"Takes",       "Subjects", "Markers", "Skeleton", "Fitting",
                                           "Calibration", "Cameras",  "Export",  "Settings", "Log"};

// The tab's label form and its left and right edges in the box.
struct Edges {
  int left, right;
};
Edges edges(KwTabBox& box, const char* name) {
  Widget form = XtParent(XtParent(box.tabLabel(name)));
  Position x = 0;
  Dimension width = 0;
  XtVaGetValues(form, XmNx, &x, XmNwidth, &width, static_cast<void*>(nullptr));
  return {x, x + width};
}

Widget scroller(KwTabBox& box) { return XtNameToWidget(box.topForm(), "*tabScroller"); }

}  // namespace

// Sized by its children, the box shows every tab, with no scroller.
TEST(KwTabBox, PreferredWidthShowsEveryTab) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  Widget form = widgettest::managedForm(shell.shell(), "area");
  KwArgList args;
  args.attachForm("LRTB");
  box.create(form, "tabs", &args);
  box.manage();
  for (const char* name : kTenTabs) box.addTab(name, nullptr);
  XtRealizeWidget(shell.shell());
  widgettest::runUntil(shell.app(), [&] { return !XtAppPending(shell.app()); });
  Dimension width = 0;
  XtVaGetValues(box.topForm(), XmNwidth, &width, static_cast<void*>(nullptr));
  EXPECT_EQ(edges(box, "Takes").left, 0);
  EXPECT_LE(edges(box, "Log").right, int(width));
  EXPECT_TRUE(!scroller(box) || !XtIsManaged(scroller(box)));
}

// Given less, the row scrolls so that the current tab shows whole left of the
// scroller, whichever tab is current, and the box still asks for room for all.
TEST(KwTabBox, NarrowRowShowsTheCurrentTabWholeBesideTheScroller) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, kTenTabs);
  Widget form = XtParent(box.topForm());
  XtVaSetValues(form, XmNresizePolicy, XmRESIZE_NONE, static_cast<void*>(nullptr));
  XtVaSetValues(shell.shell(), XmNwidth, 420, static_cast<void*>(nullptr));
  XSync(XtDisplay(form), False);
  widgettest::runUntil(shell.app(), [&] { return !XtAppPending(shell.app()); });
  ASSERT_NE(scroller(box), nullptr);
  EXPECT_TRUE(XtIsManaged(scroller(box)));
  Position scrollerX = 0;
  XtVaGetValues(scroller(box), XmNx, &scrollerX, static_cast<void*>(nullptr));
  EXPECT_GT(scrollerX, 300);
  std::vector<const char*> order(kTenTabs.rbegin(), kTenTabs.rend());
  order.insert(order.end(), kTenTabs.begin(), kTenTabs.end());
  for (const char* name : order) {
    box.selectTab(name, false);
    Edges e = edges(box, name);
    EXPECT_GE(e.left, 0) << name;
    EXPECT_LE(e.right, scrollerX) << name;
  }
  // The scroller's arrows select the neighbouring tab, and stop at the ends.
  Widget left = XtNameToWidget(scroller(box), "scrollLeft"), right = XtNameToWidget(scroller(box), "scrollRight");
  box.selectTab("Log", false);
  EXPECT_FALSE(XtIsSensitive(right));
  EXPECT_TRUE(XtIsSensitive(left));
  int before = r.selections;
  XtCallCallbacks(left, XmNactivateCallback, nullptr);
  EXPECT_EQ(current(box), "Settings");
  EXPECT_EQ(r.selections, before + 1);
  XtCallCallbacks(right, XmNactivateCallback, nullptr);
  EXPECT_EQ(current(box), "Log");
  XtWidgetGeometry preferred = {};
  XtQueryGeometry(box.topForm(), nullptr, &preferred);
  EXPECT_GE(int(preferred.width), edges(box, "Log").right - edges(box, "Takes").left);
  // Room for every tab again: no shift and no scroller.
  XtVaSetValues(shell.shell(), XmNwidth, 800, static_cast<void*>(nullptr));
  XSync(XtDisplay(form), False);
  widgettest::runUntil(shell.app(), [&] { return !XtAppPending(shell.app()); });
  EXPECT_EQ(edges(box, "Takes").left, 0);
  EXPECT_FALSE(XtIsManaged(scroller(box)));
}

namespace {

// A box of the ten tabs whose form and shell are 420 pixels wide; the form
// keeps its size. Created with args (may be null) and settled on screen.
void makeNarrowBox(widgettest::Shell& shell, KwTabBox& box, TabRecorder& r, const KwArgList* args,
                   const std::vector<const char*>& names) {
  box.selectedProc = recordSelection;
  box.selectedData = &r;
  Widget form = widgettest::managedForm(shell.shell(), "area");
  XtVaSetValues(form, XmNwidth, 420, XmNheight, 150, XmNresizePolicy, XmRESIZE_NONE, static_cast<void*>(nullptr));
  box.create(form, "tabs", args);
  box.manage();
  for (const char* name : names) box.addTab(name, const_cast<char*>(name));
  XtVaSetValues(shell.shell(), XmNwidth, 420, XmNheight, 150, static_cast<void*>(nullptr));
  XtRealizeWidget(shell.shell());
  listtest::settle(shell.app(), XtDisplay(shell.shell()));
}

// The screen's colour at x, y of the widget.
Pixel screenPixel(Widget w, int x, int y) {
  Display* display = XtDisplay(w);
  Position rx = 0, ry = 0;
  XtTranslateCoords(w, Position(x), Position(y), &rx, &ry);
  XImage* image = XGetImage(display, DefaultRootWindow(display), rx, ry, 1, 1, AllPlanes, ZPixmap);
  Pixel pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

// The scroller shows on the screen: its arrows' light left and dark right edges.
bool scrollerShows(KwTabBox& box) {
  Widget s = scroller(box);
  if (!s || !XtIsManaged(s)) return false;
  Widget left = XtNameToWidget(s, "scrollLeft"), right = XtNameToWidget(s, "scrollRight");
  Pixel top = 0, bottom = 0;
  XtVaGetValues(left, XmNtopShadowColor, &top, XmNbottomShadowColor, &bottom, static_cast<void*>(nullptr));
  Dimension width = 0, height = 0;
  XtVaGetValues(right, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  return screenPixel(left, 0, height / 2) == top && screenPixel(right, width - 1, height / 2) == bottom;
}

}  // namespace

// Tabs added to a box on screen that overflow the row bring the scroller,
// above their labels; so do tabs added while the row is scrolled, which the
// right arrow then reaches.
TEST(KwTabBox, TabsAddedOnScreenBeyondTheRowShowTheScroller) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  KwArgList args;
  args.attachForm("LRTB");
  makeNarrowBox(shell, box, r, &args, {"Takes", "Subjects", "Markers"});
  EXPECT_FALSE(scrollerShows(box));
  for (size_t i = 3; i < kTenTabs.size(); ++i) box.addTab(kTenTabs[i], nullptr);
  listtest::settle(shell.app(), XtDisplay(shell.shell()));
  EXPECT_TRUE(scrollerShows(box));
  box.selectTab("Log", false);
  listtest::settle(shell.app(), XtDisplay(shell.shell()));
  for (const char* name : {"Help", "About"}) box.addTab(name, nullptr);
  listtest::settle(shell.app(), XtDisplay(shell.shell()));
  EXPECT_TRUE(scrollerShows(box));
  Widget right = XtNameToWidget(scroller(box), "scrollRight");
  Position scrollerX = 0;
  XtVaGetValues(scroller(box), XmNx, &scrollerX, static_cast<void*>(nullptr));
  for (const char* name : {"Help", "About"}) {
    ASSERT_TRUE(XtIsSensitive(right)) << name;
    XtCallCallbacks(right, XmNactivateCallback, nullptr);
    listtest::settle(shell.app(), XtDisplay(shell.shell()));
    EXPECT_EQ(current(box), name);
    EXPECT_GE(edges(box, name).left, 0) << name;
    EXPECT_LE(edges(box, name).right, scrollerX) << name;
  }
  EXPECT_FALSE(XtIsSensitive(right));
  EXPECT_TRUE(scrollerShows(box));
}

// A box given a width narrower than its tabs keeps it, with the scroller at
// its right end; every tab shows whole in turn.
TEST(KwTabBox, AGivenWidthIsKeptAndTheRowScrolls) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  KwArgList args;
  args.attachForm("LTB");
  args.add(XmNwidth, 300);
  makeNarrowBox(shell, box, r, &args, kTenTabs);
  Dimension width = 0;
  XtVaGetValues(box.topForm(), XmNwidth, &width, static_cast<void*>(nullptr));
  EXPECT_EQ(width, 300);
  EXPECT_TRUE(scrollerShows(box));
  Position scrollerX = 0;
  XtVaGetValues(scroller(box), XmNx, &scrollerX, static_cast<void*>(nullptr));
  EXPECT_EQ(scrollerX, 300 - 32);  // two arrows of 16
  for (const char* name : kTenTabs) {
    box.selectTab(name, false);
    listtest::settle(shell.app(), XtDisplay(shell.shell()), 20);
    EXPECT_GE(edges(box, name).left, 0) << name;
    EXPECT_LE(edges(box, name).right, scrollerX) << name;
  }
  XtVaGetValues(box.topForm(), XmNwidth, &width, static_cast<void*>(nullptr));
  EXPECT_EQ(width, 300);
}

// A tab goes with its work area. A current tab hands over to the next tab that
// shows, else the previous one, with notification; the tab's name and label go.
TEST(KwTabBox, DestroyingAWorkAreaRemovesItsTab) {
  struct Case {
    const char* current;
    const char* hidden;  // or null
    const char* destroyed;
    const char* after;
    int notified;
  } cases[] = {
      {"two", nullptr, "two", "three", 1},   {"four", nullptr, "four", "three", 1},
      {"one", nullptr, "three", "one", 0},   {"two", "three", "two", "four", 1},
      {"four", "three", "four", "two", 1},   {"one", nullptr, "one", "two", 1},
  };
  ZTCL_WIDGET_SHELL(shell);
  for (const Case& c : cases) {
    KwTabBox box;
    TabRecorder r;
    makeBox(shell, box, r, {"one", "two", "three", "four"});
    if (c.hidden) box.setTabHidden(c.hidden, true);
    box.selectTab(c.current, false);
    listtest::settle(shell.app(), XtDisplay(shell.shell()), 20);
    int before = r.selections;
    Widget labelForm = XtParent(XtParent(box.tabLabel(c.destroyed)));
    bool destroyed = false;
    XtAddCallback(
        labelForm, XmNdestroyCallback, [](Widget, XtPointer data, XtPointer) { *static_cast<bool*>(data) = true; },
        &destroyed);
    XtDestroyWidget(box.tabWorkArea(c.destroyed));
    std::string what = std::string(c.destroyed) + " with " + c.current + " current";
    EXPECT_EQ(current(box), c.after) << what;
    EXPECT_EQ(r.selections - before, c.notified) << what;
    EXPECT_TRUE(destroyed) << what;
    EXPECT_EQ(box.tabLabel(c.destroyed), nullptr) << what;
    EXPECT_TRUE(mapped(box.tabWorkArea(c.after))) << what;
    KtArray<KtStr> names;
    box.tabNames(names);
    EXPECT_EQ(names.count(), 3) << what;
    // The rest of the row closes up; the child area follows the last tab shown.
    std::vector<const char*> row;
    for (const char* name : {"one", "two", "three", "four"})
      if (name != std::string(c.destroyed) && !(c.hidden && name == std::string(c.hidden))) row.push_back(name);
    for (size_t i = 1; i < row.size(); ++i) EXPECT_EQ(edges(box, row[i]).left, edges(box, row[i - 1]).right + 1) << what;
    Position childX = 0;
    XtVaGetValues(box.childArea(), XmNx, &childX, static_cast<void*>(nullptr));
    EXPECT_EQ(childX, edges(box, row.back()).right) << what;
    XtDestroyWidget(XtParent(box.topForm()));
  }
}

// The widgets of a tab are named with the smallest number that no tab on
// screen holds: Xt keeps every name it has seen for the whole run, so tabs
// that come and go make no new names. A tab built later is drawn as not
// current whatever its number.
TEST(KwTabBox, TabsThatComeAndGoReuseTheNamesOfTheirWidgets) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "two", "three"});
  auto names = [&](const char* tab) {
    Widget label = box.tabLabel(tab);
    return std::string(XtName(XtParent(XtParent(label)))) + " " + XtName(XtParent(label)) + " " + XtName(label) +
           " " + XtName(box.tabWorkArea(tab));
  };
  auto background = [&](const char* tab) {
    Pixel pixel = 0;
    XtVaGetValues(box.tabLabel(tab), XmNbackground, &pixel, static_cast<void*>(nullptr));
    return pixel;
  };
  for (int i = 0; i < 3; ++i) {
    XtDestroyWidget(box.tabWorkArea("two"));
    box.addTab("two", const_cast<char*>("two"));
    EXPECT_EQ(names("two"), "labelForm1 label1 label1 workArea1");
  }
  EXPECT_EQ(background("two"), background("three"));
  XtDestroyWidget(box.tabWorkArea("three"));
  XtDestroyWidget(box.tabWorkArea("one"));
  box.addTab("four", const_cast<char*>("four"));
  EXPECT_EQ(names("four"), "labelForm0 label0 label0 workArea0");
  box.addTab("five", const_cast<char*>("five"));
  EXPECT_EQ(names("five"), "labelForm2 label2 label2 workArea2");
  EXPECT_EQ(background("four"), background("five"));
  EXPECT_NE(background("two"), background("five"));
}

namespace {

// Destroys the work area of the tab just chosen the first time it is called.
struct PageDestroyer {
  KwTabBox* box;
  std::string victim;
  std::vector<std::string> chosen;
};

void destroyChosenPage(KwTabBox* box, void* data) {
  PageDestroyer* d = static_cast<PageDestroyer*>(data);
  d->chosen.push_back(box->currentTabName());
  if (d->chosen.back() != d->victim) return;
  d->victim.clear();
  XtDestroyWidget(box->tabWorkArea(box->currentTabName()));
}

}  // namespace

// The notification of a chosen tab may destroy that tab's work area: the
// choice ends there, and the neighbour is current and shown.
TEST(KwTabBox, AWorkAreaDestroyedWhenItsTabIsChosenEndsTheChoice) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "two", "three"});
  listtest::settle(shell.app(), XtDisplay(shell.shell()), 20);
  PageDestroyer d{&box, "two", {}};
  box.selectedProc = destroyChosenPage;
  box.selectedData = &d;
  release(box, "two", Button1, 0);
  EXPECT_EQ(d.chosen, (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(current(box), "three");
  EXPECT_TRUE(mapped(box.tabWorkArea("three")));
  EXPECT_FALSE(mapped(box.tabWorkArea("one")));
  // Also for the first tab of an empty box, chosen as it is added.
  box.removeTab("one");
  d.victim = "three";
  XtDestroyWidget(box.tabWorkArea("three"));
  EXPECT_EQ(current(box), "<none>");
  d.victim = "new";
  d.chosen.clear();
  box.addTab("new", nullptr);
  EXPECT_EQ(d.chosen, std::vector<std::string>{"new"});
  EXPECT_EQ(current(box), "<none>");
  box.addTab("again", nullptr);
  EXPECT_EQ(current(box), "again");
  EXPECT_TRUE(mapped(box.tabWorkArea("again")));
}

// Once the last tab goes, the row and the page border show nothing.
TEST(KwTabBox, WithoutTabsTheRowIsBlank) {
  ZTCL_WIDGET_SHELL(shell);
  KwTabBox box;
  TabRecorder r;
  makeBox(shell, box, r, {"one", "two"});
  Display* display = XtDisplay(shell.shell());
  listtest::settle(shell.app(), display);
  XtDestroyWidget(box.tabWorkArea("one"));
  XtDestroyWidget(box.tabWorkArea("two"));
  EXPECT_EQ(current(box), "<none>");
  listtest::settle(shell.app(), display);
  Position x = 0, y = 0;
  XtTranslateCoords(box.topForm(), 0, 0, &x, &y);
  Dimension width = 0, height = 0;
  XtVaGetValues(box.topForm(), XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  RgbImage shot = grabWindow(display, DefaultRootWindow(display), x, y, width, height);
  ASSERT_EQ(shot.width, int(width));
  long other = 0;
  for (size_t i = 3; i < shot.pixels.size(); i += 3)
    if (shot.pixels[i] != shot.pixels[0] || shot.pixels[i + 1] != shot.pixels[1] || shot.pixels[i + 2] != shot.pixels[2])
      ++other;
  EXPECT_EQ(other, 0);
}

}  // namespace ZTCL_TEST_FILE_ID
