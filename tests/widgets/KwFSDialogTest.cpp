#include "tests/widgets/DialogTestSupport.h"
#include "tests/widgets/ListTestSupport.h"

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/KtDirConfig.h"
#include "base/KtDirHistLib.h"
#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "tests/support/TestSupport.h"
#include "widgets/KwArgList.h"
#include "widgets/KwFSDialog.h"
#include "widgets/KwMessageBox.h"
#include "widgets/KwStrDialog.h"
#include "widgets/KwTextField.h"
#include "widgets/KwXmList.h"

namespace ZTCL_TEST_FILE_ID {

using dialogtest::activate;
using dialogtest::press;
using testsupport::TempDir;

namespace {

void touch(const std::string& path) { std::ofstream(path) << "x\n"; }

// A directory with a.txt, b.txt, c.dat and the directory sub.
struct Tree {
  Tree() {
    for (const char* name : {"a.txt", "b.txt", "c.dat"}) touch(dir / name);
    std::filesystem::create_directory(dir / "sub");
  }
  std::string path() const { return dir.path() + "/"; }
  TempDir dir;
};

std::vector<std::string> texts(KwList& list) {
  KtDArray<KtStr> items;
  list.itemTexts(items);
  std::vector<std::string> out;
  for (int i = 0; i < items.count(); ++i) out.push_back(items[i].chars());
  return out;
}

std::string text(Widget field) { return KwTextFieldGetString(field).chars(); }

// A dialog shown on dir.
void open(KwFSDialog& dialog, Widget parent, const std::string& dir, bool multiple = false) {
  dialog.setMultipleSelection(multiple);
  dialog.setDirectory(dir.c_str(), false);
  dialog.create(parent, "fs");
  dialog.show();
}

void setToggle(Widget toggle, bool on) { XmToggleButtonSetState(toggle, on ? True : False, True); }

// A button press on the file list's item at position.
XEvent pressOn(KwFSDialog& dialog, int position, unsigned button, unsigned state) {
  Widget list = dialog.fileList().listWidget();
  Position x = 0, y = 0;
  Dimension width = 0, height = 0;
  EXPECT_TRUE(XmListPosToBounds(list, position, &x, &y, &width, &height));
  XEvent event = {};
  event.xbutton.type = ButtonPress;
  event.xbutton.display = XtDisplay(list);
  event.xbutton.window = XtWindow(list);
  event.xbutton.button = button;
  event.xbutton.state = state;
  event.xbutton.x = x + 2;
  event.xbutton.y = y + height / 2;
  return event;
}

// The size at which a dialog shows whole on the 640 x 480 test screen, at its top left.
constexpr int kWide = 620, kTall = 440;

// Creates the dialog at the screen's top left, whole on it when sized, and shows it.
void onScreen(KwFSDialog& dialog, Widget parent, const char* name, bool sized = true) {
  KwArgList size;
  if (sized) {
    size.add(XmNwidth, kWide);
    size.add(XmNheight, kTall);
  }
  size.add(XmNdefaultPosition, False);
  dialog.create(parent, name, size);
  dialog.show();
}

struct Rect {
  int x, y, width, height;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  Rect cut(const Rect& o) const {
    int left = std::max(x, o.x), up = std::max(y, o.y);
    int right = std::min(x + width, o.x + o.width), down = std::min(y + height, o.y + o.height);
    return {left, up, std::max(0, right - left), std::max(0, down - up)};
  }
  int area() const { return width * height; }
};

Widget shellOf(Widget w) {
  while (w && !XtIsShell(w)) w = XtParent(w);
  return w;
}

// A widget's rectangle in its shell's window.
Rect rectOf(Widget w) {
  Position x = 0, y = 0, shellX = 0, shellY = 0;
  Dimension width = 0, height = 0;
  XtTranslateCoords(w, 0, 0, &x, &y);
  XtTranslateCoords(shellOf(w), 0, 0, &shellX, &shellY);
  XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
  return Rect{x - shellX, y - shellY, width, height};
}

// What of a widget shows: its rectangle cut by every ancestor and by the screen.
Rect shownOf(Widget w) {
  Widget top = shellOf(w);
  Position shellX = 0, shellY = 0;
  XtTranslateCoords(top, 0, 0, &shellX, &shellY);
  Display* display = XtDisplayOfObject(w);  // w may be a gadget
  Rect r = rectOf(w).cut({-shellX, -shellY, DisplayWidth(display, 0), DisplayHeight(display, 0)});
  for (Widget a = XtParent(w); a && a != top; a = XtParent(a)) r = r.cut(rectOf(a));
  return r;
}

// The screen's pixels of a rectangle of the shell's window.
std::vector<unsigned long> pixelsOf(Widget top, const Rect& r) {
  std::vector<unsigned long> out;
  XImage* image = XGetImage(XtDisplay(top), XtWindow(top), r.x, r.y, unsigned(r.width), unsigned(r.height),
                            AllPlanes, ZPixmap);
  if (!image) return out;
  for (int j = 0; j < r.height; ++j)
    for (int i = 0; i < r.width; ++i) out.push_back(XGetPixel(image, i, j));
  XDestroyImage(image);
  return out;
}

// The ink of a label or button as the screen shows it: per column, the pixels
// of its foreground, empty columns at both ends dropped.
std::vector<int> inkOf(Widget w) {
  std::vector<int> columns;
  Rect r = shownOf(w);
  if (r.area() == 0) return columns;
  Pixel foreground = 0;
  XtVaGetValues(w, XmNforeground, &foreground, static_cast<void*>(nullptr));
  std::vector<unsigned long> pixels = pixelsOf(shellOf(w), r);
  if (pixels.empty()) return columns;
  for (int i = 0; i < r.width; ++i) {
    int count = 0;
    for (int j = 0; j < r.height; ++j) count += pixels[size_t(j * r.width + i)] == foreground;
    columns.push_back(count);
  }
  while (!columns.empty() && columns.back() == 0) columns.pop_back();
  columns.erase(columns.begin(), std::find_if(columns.begin(), columns.end(), [](int n) { return n > 0; }));
  return columns;
}

int naturalWidth(Widget w) {
  XtWidgetGeometry preferred = {};
  XtQueryGeometry(w, nullptr, &preferred);
  return preferred.width;
}

// The shell's window sized kTall high and width wide by xdotool, as a window manager would.
void resizeShell(widgettest::Shell& shell, Widget top, int width) {
  EXPECT_TRUE(listtest::xdotool(shell.app(), XtDisplay(top),
                                {"windowsize", listtest::windowOf(top), std::to_string(width), std::to_string(kTall)}));
  widgettest::runUntil(shell.app(), [&] { return rectOf(top).width == width; });
  EXPECT_EQ(rectOf(top).width, width);
}

// The sash dragged by the pointer with button 1, by pixels to the right.
void dragSash(widgettest::Shell& shell, KwPanedForm& panes, int by) {
  Position x = 0, y = 0;
  XtTranslateCoords(panes.sash, 4, 100, &x, &y);
  EXPECT_TRUE(listtest::xdotool(shell.app(), XtDisplay(panes.sash),
                                {"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "mousemove",
                                 std::to_string(std::max(0, x + by)), std::to_string(y), "mouseup", "1"}));
}

}  // namespace

TEST(KwFSDialog, ScanListsDirectoriesAndFilesButNeverTheConfigFile) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  KtList<KtStr> hidden;
  KtSetHiddenFile(hidden, "b.txt", true);
  KtSaveDirConfig(hidden, tree.dir.path().c_str());
  ASSERT_TRUE(std::filesystem::exists(tree.dir / ".torva_dir_config"));

  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path());
  EXPECT_EQ(dialog.currentDirectory(), KtStr(tree.path().c_str()));
  EXPECT_EQ(texts(dialog.dirList()), (std::vector<std::string>{"..", "sub"}));
  EXPECT_EQ(texts(dialog.fileList()), (std::vector<std::string>{"a.txt", "c.dat"}));
  EXPECT_EQ(text(dialog.filterText()), tree.path() + "*");

  // With "Show Hidden" every name has its two-character prefix.
  setToggle(dialog.showHiddenToggle(), true);
  EXPECT_EQ(texts(dialog.fileList()), (std::vector<std::string>{"  a.txt", "H b.txt", "  c.dat"}));
  EXPECT_STREQ(dialog.itemName("H b.txt").chars(), "b.txt");

  for (const char* pattern : {"*", ".*", "*config"}) {
    dialog.setPattern(pattern);
    dialog.scanDirectory();
    for (const std::string& item : texts(dialog.fileList()))
      EXPECT_EQ(item.find("torva_dir_config"), std::string::npos) << pattern;
  }

  // The root has no "..", any other directory has it first.
  dialog.changeDirectory("/");
  EXPECT_EQ(dialog.currentDirectory(), KtStr("/"));
  std::vector<std::string> dirs = texts(dialog.dirList());
  ASSERT_FALSE(dirs.empty());
  EXPECT_NE(dirs[0], "..");
  dialog.changeDirectory((tree.dir / "sub").c_str());
  EXPECT_EQ(texts(dialog.dirList()), std::vector<std::string>{".."});
}

TEST(KwFSDialog, FilterLineSetsDirectoryAndPattern) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path());
  std::string sub = tree.path() + "sub/";
  struct Case {
    std::string line;
    const char* patternBefore;
    std::string directory;
    const char* pattern;
  } cases[] = {
      {tree.path() + "*.txt", "*", tree.path(), "*.txt"},
      {"/tmp/*.txt", "*", "/tmp/", "*.txt"},
      {"  " + sub, "*.txt", sub, "*.txt"},  // a pattern with a wildcard stays
      {sub, "a.txt", sub, "*"},             // one without becomes "*"
      {"", "*.txt", KwFSDialog::defaultDirectory().chars(), "*"},
  };
  for (const Case& c : cases) {
    dialog.setPattern(c.patternBefore);
    KwTextFieldSetString(dialog.filterText(), c.line.c_str());
    activate(dialog.filterText());
    EXPECT_STREQ(dialog.currentDirectory().chars(), c.directory.c_str()) << c.line;
    EXPECT_STREQ(dialog.pattern().chars(), c.pattern) << c.line;
    EXPECT_EQ(text(dialog.filterText()), c.directory + c.pattern) << c.line;
  }
  KwTextFieldSetString(dialog.filterText(), (tree.path() + "*.txt").c_str());
  activate(dialog.filterText());
  EXPECT_EQ(texts(dialog.fileList()), (std::vector<std::string>{"a.txt", "b.txt"}));

  // The directory pattern line filters the directories; empty is "*".
  KwTextFieldSetString(dialog.dirsText(), "x*");
  activate(dialog.dirsText());
  EXPECT_EQ(texts(dialog.dirList()), std::vector<std::string>{".."});
  KwTextFieldSetString(dialog.dirsText(), " ");
  activate(dialog.dirsText());
  EXPECT_EQ(text(dialog.dirsText()), "*");
  EXPECT_EQ(texts(dialog.dirList()), (std::vector<std::string>{"..", "sub"}));
}

TEST(KwFSDialog, SelectionLineFollowsTheFileList) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path(), true);
  KwXmList* files = dialog.fileList().xmList();
  int both[] = {1, 2};
  files->selectPositions(both, 2, true);
  EXPECT_EQ(text(dialog.selectionText()), "<multiple>");
  EXPECT_FALSE(XmTextFieldGetEditable(dialog.selectionText()));
  KtArray<KtStr> paths = dialog.selectedPaths();
  ASSERT_EQ(paths.count(), 2);
  EXPECT_EQ(std::string(paths[0].chars()), tree.path() + "a.txt");
  EXPECT_EQ(std::string(paths[1].chars()), tree.path() + "b.txt");

  int one[] = {3};
  files->selectPositions(one, 1, true);
  EXPECT_EQ(text(dialog.selectionText()), tree.path() + "c.dat");
  EXPECT_TRUE(XmTextFieldGetEditable(dialog.selectionText()));
  paths = dialog.selectedPaths();
  ASSERT_EQ(paths.count(), 1);
  EXPECT_EQ(std::string(paths[0].chars()), tree.path() + "c.dat");

  // A typed path in another directory moves there and selects the file; a
  // directory moves into it.
  touch(tree.dir / "sub/x.txt");
  dialog.setSelectionPath((tree.dir / "sub/x.txt").c_str());
  EXPECT_EQ(std::string(dialog.currentDirectory().chars()), tree.path() + "sub/");
  EXPECT_STREQ(files->selectedItem(), "x.txt");
  dialog.setSelectionPath(tree.dir.path().c_str());
  EXPECT_EQ(std::string(dialog.currentDirectory().chars()), tree.path());
  dialog.setSelectionPath((tree.dir / "sub").c_str());
  EXPECT_EQ(std::string(dialog.currentDirectory().chars()), tree.path() + "sub/");
}

// A name chosen from the list, or set by the owner, comes back exactly, its
// blanks included, also after a rescan; a typed path loses the white space around it.
TEST(KwFSDialog, ChosenNamesKeepTheirBlanksTypedPathsLoseThem) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  touch(tree.dir / "d.txt ");
  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path());
  KwXmList* files = dialog.fileList().xmList();
  const std::string blank = tree.path() + "d.txt ";
  struct Case {
    const char* how;
    std::function<void()> step;
    std::string path;
  } cases[] = {
      {"chosen", [&] { files->selectPos(files->itemPosition("d.txt "), true); }, blank},
      {"rescanned", [&] { dialog.scanDirectory(); }, blank},
      {"typed", [&] { XmTextFieldSetString(dialog.selectionText(), const_cast<char*>(("  " + blank + " ").c_str())); },
       tree.path() + "d.txt"},
      {"set", [&] { dialog.setSelectionPath(blank.c_str()); }, blank},
  };
  for (const Case& c : cases) {
    c.step();
    EXPECT_EQ(std::string(dialog.selectionPath().chars()), c.path) << c.how;
    KtArray<KtStr> paths = dialog.selectedPaths();
    ASSERT_EQ(paths.count(), 1) << c.how;
    EXPECT_EQ(std::string(paths[0].chars()), c.path) << c.how;
  }
  int accepted = 0;
  dialog.clientData = &accepted;
  dialog.setAcceptProc([](KwFSDialog* self, void* data) {
    *static_cast<int*>(data) = KtFileExists(self->selectionPath().chars());
    return 1;
  });
  dialog.ok();
  EXPECT_TRUE(accepted);
}

TEST(KwFSDialog, SortByTimeListsTheNewestFirst) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  long when = 1000000000;
  for (const char* name : {"c.dat", "a.txt", "b.txt"}) {
    utimbuf times = {when, when};
    ASSERT_EQ(utime((tree.dir / name).c_str(), &times), 0);
    when += 100;
  }
  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path());
  // The radio box turns Name off, as a click on Time does.
  KwClickToggle(dialog.sortByTimeToggle());
  EXPECT_FALSE(XmToggleButtonGetState(dialog.sortByNameToggle()));
  EXPECT_EQ(dialog.sortMode(), 2);
  EXPECT_EQ(texts(dialog.fileList()), (std::vector<std::string>{"b.txt", "a.txt", "c.dat"}));
  KwClickToggle(dialog.sortByNameToggle());
  EXPECT_EQ(dialog.sortMode(), 1);
  EXPECT_EQ(texts(dialog.fileList()), (std::vector<std::string>{"a.txt", "b.txt", "c.dat"}));
}

TEST(KwFSDialog, HiddenMenuHidesAFileInTheDirectoryConfiguration) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path());
  dialogtest::settle(shell.app(), 100);

  // Only button 3 without modifiers opens the menu.
  for (unsigned state : {unsigned(ShiftMask), unsigned(ControlMask), unsigned(Button1Mask)}) {
    XEvent event = pressOn(dialog, 2, Button3, state);
    dialog.fileListPressed(&event);
  }
  XEvent left = pressOn(dialog, 2, Button1, 0);
  dialog.fileListPressed(&left);
  EXPECT_EQ(dialog.hiddenMenu(), nullptr);

  XEvent event = pressOn(dialog, 2, Button3, 0);
  dialog.fileListPressed(&event);
  ASSERT_NE(dialog.hiddenMenu(), nullptr);
  XtUnmanageChild(dialog.hiddenMenu());
  EXPECT_STREQ(dialog.fileList().xmList()->selectedItem(), "b.txt");
  EXPECT_FALSE(XmToggleButtonGetState(dialog.hiddenToggle()));
  EXPECT_TRUE(XtIsSensitive(dialog.hiddenToggle()));

  setToggle(dialog.hiddenToggle(), true);
  EXPECT_EQ(texts(dialog.fileList()), (std::vector<std::string>{"a.txt", "c.dat"}));
  EXPECT_EQ(text(dialog.selectionText()), tree.path());
  KtList<KtStr> saved;
  KtLoadDirConfig(saved, tree.dir.path().c_str());
  EXPECT_TRUE(saved.contains("b.txt"));

  // Shown with "H ", and unmarked from the menu again.
  setToggle(dialog.showHiddenToggle(), true);
  EXPECT_EQ(texts(dialog.fileList())[1], "H b.txt");
  event = pressOn(dialog, 2, Button3, 0);
  dialog.fileListPressed(&event);
  XtUnmanageChild(dialog.hiddenMenu());
  EXPECT_TRUE(XmToggleButtonGetState(dialog.hiddenToggle()));
  setToggle(dialog.hiddenToggle(), false);
  EXPECT_EQ(texts(dialog.fileList())[1], "  b.txt");
  KtLoadDirConfig(saved, tree.dir.path().c_str());
  EXPECT_FALSE(saved.contains("b.txt"));
}

TEST(KwFSDialog, NewDirectoryDialogRefusesAndCreates) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path());
  press(dialog.newDirButton());
  KwStrDialog* newDir = dialog.newDirDialog();
  ASSERT_NE(newDir, nullptr);
  EXPECT_TRUE(newDir->isShown());
  EXPECT_STREQ(newDir->title(), "New Directory");
  struct Case {
    const char* name;
    const char* message;  // null: made
  } cases[] = {{"  ", "Enter a directory name."},
               {"sub", "Directory already exists."},
               {"a.txt", "A file with that name already exists."},
               {" fresh ", nullptr}};
  for (const Case& c : cases) {
    newDir->setValue(c.name);
    std::string shown;
    widgettest::BoxDriver driver(shell.shell(), "errorMessageBox", [&](Widget box) {
      shown = widgettest::messageOf(box);
      widgettest::press(box, XmDIALOG_OK_BUTTON);
    });
    KwDialogBase::okAction(nullptr, newDir, nullptr);
    EXPECT_EQ(driver.done(), c.message != nullptr) << c.name;
    EXPECT_EQ(shown, c.message ? c.message : "") << c.name;
    EXPECT_EQ(newDir->isShown(), c.message != nullptr) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(tree.dir / "fresh"));
  EXPECT_EQ(texts(dialog.dirList()), (std::vector<std::string>{"..", "fresh", "sub"}));
}

TEST(KwFSDialog, OkOffersToCreateAMissingDirectoryThenAsksTheAcceptProcedure) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  struct Case {
    unsigned char answer;
    int accept;  // the accept procedure's answer; only its low byte counts
    bool made;
    bool accepted;
  } cases[] = {{XmDIALOG_CANCEL_BUTTON, 1, false, false},
               {XmDIALOG_OK_BUTTON, 0x100, true, false},
               {XmDIALOG_OK_BUTTON, 1, true, true}};
  int n = 0;
  for (const Case& c : cases) {
    std::string missing = tree.dir / ("made" + std::to_string(++n));
    KwFSDialog dialog;
    int answer = c.accept;
    dialog.clientData = &answer;
    dialog.setAcceptProc([](KwFSDialog*, void* data) { return *static_cast<int*>(data); });
    open(dialog, shell.shell(), tree.dir.path());
    KwTextFieldSetString(dialog.selectionText(), (missing + "/deeper/f.txt").c_str());
    std::string question;
    widgettest::BoxDriver driver(shell.shell(), "questionMessageBox", [&](Widget box) {
      question = widgettest::messageOf(box);
      widgettest::press(box, c.answer);
    });
    dialog.ok();
    EXPECT_NE(question.find("does not exist, create it?"), std::string::npos) << n;
    EXPECT_EQ(std::filesystem::is_directory(missing + "/deeper"), c.made) << n;
    EXPECT_EQ(dialog.accepted(), c.accepted) << n;
    EXPECT_EQ(dialog.isShown(), !c.accepted) << n;
  }
}

// A missing directory of thousands of characters is asked about and, when
// it cannot be made, reported with the whole path: the question as its box
// lays it out, the error to its closing quote.
TEST(KwFSDialog, LongMissingDirectoryIsAskedAboutAndReportedWhole) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  std::string missing = tree.dir.path();
  while (missing.size() < 6000) missing += "/" + std::string(250, 'd');
  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path());
  KwTextFieldSetString(dialog.selectionText(), (missing + "/f.txt").c_str());
  std::string question, error;
  widgettest::BoxDriver yes(shell.shell(), "questionMessageBox", [&](Widget box) {
    question = widgettest::messageOf(box);
    widgettest::press(box, XmDIALOG_OK_BUTTON);
  });
  widgettest::BoxDriver close(shell.shell(), "exceptionDialog", [&](Widget box) {
    char* text = XmTextGetString(XtNameToWidget(box, "*text"));
    error = text ? text : "";
    XtFree(text);
    press(XtNameToWidget(box, "*CloseBtn"));
  });
  dialog.ok();
  EXPECT_EQ(question, KwBoxText(("Directory \"" + missing + "\" does not exist, create it?").c_str(), 50).chars());
  EXPECT_EQ(error, "Unable to create\n\"" + missing + "\".");  // wrapped at 80 columns
  EXPECT_TRUE(dialog.isShown());
}

// A path whose directory part is a file, or lies below one, is refused in an
// error box naming the file: no question, no accept procedure, the dialog stays up.
TEST(KwFSDialog, OkRefusesAPathBelowAFile) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  std::string file = tree.dir / "a.txt";
  struct Case {
    const char* name;
    bool refused;
  } cases[] = {{"a.txt/x.mot", true}, {"a.txt/deeper/x.mot", true}, {"sub/x.mot", false}};
  for (const Case& c : cases) {
    KwFSDialog dialog;
    int asked = 0;
    dialog.clientData = &asked;
    dialog.setAcceptProc([](KwFSDialog*, void* data) { return ++*static_cast<int*>(data); });
    open(dialog, shell.shell(), tree.dir.path());
    KwTextFieldSetString(dialog.selectionText(), (tree.dir / c.name).c_str());
    std::string shown;
    widgettest::BoxDriver error(shell.shell(), "exceptionDialog", [&](Widget box) {
      shown = KwTextGetString(XtNameToWidget(box, "*text")).chars();
      dialogtest::press(XtNameToWidget(box, "*CloseBtn"));
    });
    widgettest::BoxDriver question(shell.shell(), "questionMessageBox",
                                   [&](Widget box) { widgettest::press(box, XmDIALOG_CANCEL_BUTTON); });
    dialog.ok();
    EXPECT_EQ(shown, c.refused ? file + " already exists, but is not a directory." : "") << c.name;
    EXPECT_FALSE(question.done()) << c.name;
    EXPECT_EQ(asked, c.refused ? 0 : 1) << c.name;
    EXPECT_EQ(dialog.accepted(), !c.refused) << c.name;
    EXPECT_EQ(dialog.isShown(), c.refused) << c.name;
  }
}

// The sash dragged by the pointer to either end leaves the file list's title
// row whole: "Files" and the buttons keep their pixels, the buttons their
// natural widths, with a gap between them. Towards the right the sash stops
// where the row would no longer fit.
TEST(KwFSDialog, TitleRowStaysWholeAtBothEndsOfTheSash) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  Tree tree;
  KwFSDialog dialog;
  dialog.setDirectory(tree.path().c_str(), false);
  KwArgList size;
  size.add(XmNwidth, 600);  // on the screen whole, at its top left
  size.add(XmNheight, 440);
  size.add(XmNdefaultPosition, False);
  dialog.create(shell.shell(), "fs", size);
  dialog.show();
  Display* display = XtDisplay(shell.shell());
  listtest::settle(shell.app(), display, 300);
  KwPanedForm& panes = dialog.panedForm();
  Widget label = dialog.fileList().titleLabel();  // a gadget, drawn in the row's window
  Widget row = XtParent(label);
  Widget hidden = dialog.showHiddenToggle();
  auto geometry = [](Widget w) {
    Position x = 0;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNx, &x, XmNwidth, &width, XmNheight, &height, static_cast<void*>(nullptr));
    return std::vector<int>{x, width, height};
  };
  auto pixels = [&](int x, int width) {
    int height = geometry(row)[2];
    std::vector<unsigned long> out;
    XImage* image = XGetImage(display, XtWindow(row), x, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return out;
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) out.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return out;
  };
  // "Files", and everything from "Show Hidden" to the row's right end.
  auto files = [&] { return pixels(geometry(label)[0], geometry(label)[1]); };
  auto buttons = [&] {
    int x = geometry(hidden)[0];
    return pixels(x, geometry(row)[1] - x);
  };
  const std::vector<unsigned long> filesBefore = files(), buttonsBefore = buttons();
  const std::vector<int> hiddenBefore = geometry(hidden);
  const int rowBefore = geometry(row)[1], leftBefore = geometry(panes.leftForm)[1];
  ASSERT_FALSE(filesBefore.empty());
  struct End {
    const char* rootX;
    bool right;
  } ends[] = {{"639", true}, {"0", false}};
  for (const End& end : ends) {
    ASSERT_TRUE(listtest::xdotool(shell.app(), display,
                                  {"mousemove", "--window", listtest::windowOf(panes.sash), "4", "100", "mousedown",
                                   "1", "mousemove", end.rootX, "250", "mouseup", "1"}));
    listtest::settle(shell.app(), display, 200);
    if (end.right)
      EXPECT_GT(geometry(panes.leftForm)[1], leftBefore);
    else
      EXPECT_EQ(geometry(panes.sash)[0], 0);
    std::vector<int> right = geometry(panes.rightForm), l = geometry(label), h = geometry(hidden);
    EXPECT_LE(right[0] + right[1], geometry(panes.form)[1]) << end.rootX;
    EXPECT_LE(l[0] + l[1] + 10, h[0]) << end.rootX;
    EXPECT_EQ(h[1], hiddenBefore[1]) << end.rootX;
    EXPECT_EQ(geometry(row)[1] - h[0], rowBefore - hiddenBefore[0]) << end.rootX;
    EXPECT_TRUE(files() == filesBefore) << end.rootX;
    EXPECT_TRUE(buttons() == buttonsBefore) << end.rootX;
  }
}

// Made narrow the way a window manager does it (the shell's window resized,
// here by xdotool), the dialog keeps "Files" and "Show Hidden" whole: at their
// natural widths, wholly on the screen and inside every ancestor, apart, and
// drawn with the same ink as when wide; the title row takes two lines, then
// three. The shell's minimum size fits both lists' title rows in one line, and
// back at full width the row draws as before.
TEST(KwFSDialog, NarrowDialogKeepsFilesAndShowHiddenWhole) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  Tree tree;
  KwFSDialog dialog;
  dialog.setDirectory(tree.path().c_str(), false);
  onScreen(dialog, shell.shell(), "fs");
  Display* display = XtDisplay(shell.shell());
  listtest::settle(shell.app(), display, 300);
  Widget top = XtParent(dialog.widget());
  ASSERT_TRUE(XtIsWMShell(top));
  auto resize = [&](int width, int height) {
    return listtest::xdotool(shell.app(), display,
                             {"windowsize", listtest::windowOf(top), std::to_string(width), std::to_string(height)});
  };

  Widget files = dialog.fileList().titleLabel(), hidden = dialog.showHiddenToggle();
  Widget row = XtParent(files);
  const std::vector<int> filesInk = inkOf(files), hiddenInk = inkOf(hidden);
  ASSERT_EQ(dialog.titleRowLines(), 1);
  ASSERT_GT(filesInk.size(), 10u);
  ASSERT_GT(hiddenInk.size(), 40u);
  // "Files", and the row from "Show Hidden" to its right end.
  auto filesPixels = [&] { return pixelsOf(top, rectOf(files)); };
  auto buttonsPixels = [&] {
    Rect r = rectOf(row), h = rectOf(hidden);
    return pixelsOf(top, {h.x, r.y, r.x + r.width - h.x, r.height});
  };
  const std::vector<unsigned long> filesBefore = filesPixels(), buttonsBefore = buttonsPixels();

  XSizeHints hints = {};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, XtWindow(top), &hints, &supplied));
  ASSERT_TRUE(hints.flags & PMinSize);
  ASSERT_LT(hints.min_width, kWide);
  ASSERT_LT(hints.min_height, kTall);

  struct Case {
    int width, height, lines;
  } cases[] = {{hints.min_width, hints.min_height, 1}, {300, kTall, 2}, {200, kTall, 2}, {140, kTall, 3},
               {kWide, kTall, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(resize(c.width, c.height)) << c.width;
    listtest::settle(shell.app(), display, 200);
    ASSERT_EQ(rectOf(top).width, c.width);
    EXPECT_EQ(dialog.titleRowLines(), c.lines) << c.width;
    for (Widget w : {files, hidden}) {
      EXPECT_EQ(rectOf(w).width, naturalWidth(w)) << c.width << " " << XtName(w);
      EXPECT_TRUE(shownOf(w) == rectOf(w)) << c.width << " " << XtName(w);
    }
    EXPECT_EQ(rectOf(files).cut(rectOf(hidden)).area(), 0) << c.width;
    EXPECT_TRUE(inkOf(files) == filesInk) << c.width;
    EXPECT_TRUE(inkOf(hidden) == hiddenInk) << c.width;
    // At the minimum size the directory list's title row shows whole as well.
    if (c.width == hints.min_width) {
      for (Widget w : {dialog.dirList().titleLabel(), dialog.dirsText(), dialog.newDirButton()})
        EXPECT_TRUE(shownOf(w) == rectOf(w)) << XtName(w);
    }
  }
  EXPECT_TRUE(filesPixels() == filesBefore);
  EXPECT_TRUE(buttonsPixels() == buttonsBefore);
}

// The directory list's title row, "Dirs", the directory pattern and "New",
// under real resizes of the shell's window (xdotool) and drags of the sash:
// whole at every width from the shell's minimum down to where the file list's
// row would have to take three lines (the parts at their natural widths,
// shown inside every ancestor, drawn with the ink they had); narrower, the
// directory pane closes rather than cut them. Widened again, to the first
// width or past the screen, the pane gets its first width back; closed by a
// drag, a drag opens it again.
TEST(KwFSDialog, DirsColumnStaysWholeAndGetsItsWidthBack) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  Tree tree;
  KwFSDialog dialog;
  dialog.setDirectory(tree.path().c_str(), false);
  onScreen(dialog, shell.shell(), "fs");
  Display* display = XtDisplay(shell.shell());
  Widget top = XtParent(dialog.widget());
  KwPanedForm& panes = dialog.panedForm();
  Widget dirs = dialog.dirList().titleLabel(), pattern = dialog.dirsText(), create = dialog.newDirButton();
  auto leftWidth = [&] { return rectOf(panes.leftForm).width; };
  // A closed pane: the sash at the form's left end (the pane's window is still 1 wide, under the sash).
  auto closed = [&] { return rectOf(panes.sash).x == rectOf(panes.form).x && leftWidth() <= 1; };
  auto whole = [&](Widget w) { return shownOf(w) == rectOf(w) && rectOf(w).width >= naturalWidth(w); };
  // The ink of "Dirs" and "New", and the pattern field's look left of its right end.
  std::vector<int> dirsInk, createInk;
  auto sameInk = [&] { return inkOf(dirs) == dirsInk && inkOf(create) == createInk; };
  widgettest::runUntil(shell.app(), [&] {
    return XtIsRealized(top) && rectOf(top).width == kWide && !inkOf(create).empty();
  });
  dirsInk = inkOf(dirs);
  createInk = inkOf(create);
  const int first = leftWidth();
  ASSERT_GT(dirsInk.size(), 10u);
  ASSERT_GT(createInk.size(), 10u);
  ASSERT_GE(first, panes.leftMinimum);
  XSizeHints hints = {};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, XtWindow(top), &hints, &supplied));
  ASSERT_TRUE(hints.flags & PMinSize);
  // The pane's minimum is the row at its natural widths.
  EXPECT_EQ(panes.leftMinimum, naturalWidth(dirs) + 5 + naturalWidth(pattern) + 5 + naturalWidth(create));

  auto resize = [&](int width) { resizeShell(shell, top, width); };
  // Whole, or the pane closed where the minimums leave it no room.
  const int least = panes.leftMinimum + KwPanedForm::kSashWidth + panes.rightLeast;
  for (int width : {hints.min_width, 500, 450, 400, 350, 300, 250, 200}) {
    resize(width);
    int room = rectOf(panes.form).width;
    if (width >= hints.min_width || room >= least) {
      widgettest::runUntil(shell.app(), sameInk);
      EXPECT_TRUE(sameInk()) << width;
      for (Widget w : {dirs, pattern, create}) EXPECT_TRUE(whole(w)) << width << " " << XtName(w);
      EXPECT_GE(leftWidth(), panes.leftMinimum) << width;
    } else {
      EXPECT_TRUE(closed()) << width;
    }
  }
  for (int width : {kWide, 1000, kWide}) {
    resize(width);
    EXPECT_EQ(leftWidth(), first) << width;
  }
  widgettest::runUntil(shell.app(), sameInk);
  EXPECT_TRUE(sameInk());

  // The sash dragged to the far left closes the pane; dragged right by the
  // pane's first width, it opens it to that width again.
  auto drag = [&](int by) { dragSash(shell, panes, by); };
  drag(-1000);
  widgettest::runUntil(shell.app(), closed);
  EXPECT_TRUE(closed());
  resize(500);
  resize(kWide);
  EXPECT_TRUE(closed());
  drag(first);
  widgettest::runUntil(shell.app(), [&] { return leftWidth() == first; });
  EXPECT_EQ(leftWidth(), first);
  widgettest::runUntil(shell.app(), sameInk);
  EXPECT_TRUE(sameInk());
  for (Widget w : {dirs, pattern, create}) EXPECT_TRUE(whole(w)) << XtName(w);
}

// Closed for want of width, the directory pane stays closed under a drag of
// the sash, which cannot open it; widened, the dialog gives the pane its
// first width back as it does without the drag.
TEST(KwFSDialog, DragWhileTheDirsPaneIsClosedLeavesItsWidth) {
  ZTCL_WIDGET_SHELL(shell);
  ZTCL_REQUIRE_XDOTOOL();
  Tree tree;
  KwFSDialog dialog;
  dialog.setDirectory(tree.path().c_str(), false);
  onScreen(dialog, shell.shell(), "fs");
  Widget top = XtParent(dialog.widget());
  KwPanedForm& panes = dialog.panedForm();
  auto leftWidth = [&] { return rectOf(panes.leftForm).width; };
  auto closed = [&] { return rectOf(panes.sash).x == rectOf(panes.form).x && leftWidth() <= 1; };
  widgettest::runUntil(shell.app(), [&] { return XtIsRealized(top) && rectOf(top).width == kWide; });
  const int first = leftWidth();
  ASSERT_GE(first, panes.leftMinimum);
  resizeShell(shell, top, 300);
  ASSERT_TRUE(closed());
  for (int by : {200, 60, -100}) {
    dragSash(shell, panes, by);
    EXPECT_TRUE(closed()) << by;
  }
  resizeShell(shell, top, 1000);
  EXPECT_EQ(leftWidth(), first);
  resizeShell(shell, top, kWide);
  EXPECT_EQ(leftWidth(), first);
}

// A question asked while the dialog first shows at its natural size (the
// directory of its selection is missing) leaves the title row in one line,
// whole: the widths passed through before the row has a window do not count.
TEST(KwFSDialog, QuestionDuringTheFirstShowLeavesTheTitleRowWhole) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  Display* display = XtDisplay(shell.shell());
  std::vector<int> hiddenInk;
  {
    KwFSDialog plain;
    plain.setDirectory(tree.path().c_str(), false);
    onScreen(plain, shell.shell(), "plain");
    listtest::settle(shell.app(), display, 300);
    hiddenInk = inkOf(plain.showHiddenToggle());
  }
  KwFSDialog dialog;
  dialog.setSelectionPath((tree.path() + "missing/f.txt").c_str());
  widgettest::BoxDriver no(shell.shell(), "questionMessageBox",
                           [](Widget box) { widgettest::press(box, XmDIALOG_CANCEL_BUTTON); });
  onScreen(dialog, shell.shell(), "fs", false);
  listtest::settle(shell.app(), display, 300);
  EXPECT_TRUE(no.done());
  EXPECT_EQ(dialog.titleRowLines(), 1);
  Widget hidden = dialog.showHiddenToggle();
  EXPECT_TRUE(shownOf(hidden) == rectOf(hidden));
  EXPECT_GT(hiddenInk.size(), 40u);
  EXPECT_TRUE(inkOf(hidden) == hiddenInk);
}

TEST(KwFSDialog, HistoryRemembersDirectoriesThatStillExist) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  const char* context = "KwFSDialogTest";
  KtDirHistLib::instance()->addEntry(context, (tree.path() + "gone/").c_str());
  KwFSDialog dialog;
  dialog.setContextName(context);
  open(dialog, shell.shell(), tree.path() + "sub");
  dialog.changeDirectory(tree.dir.path().c_str());
  dialog.hide();
  EXPECT_TRUE(KtDirHistLib::instance()->hasEntry(context, tree.path().c_str()));
  dialog.show();
  std::vector<std::string> offered = texts(dialog.historyBox().list());
  EXPECT_NE(std::find(offered.begin(), offered.end(), tree.path()), offered.end());
  EXPECT_NE(std::find(offered.begin(), offered.end(), tree.path() + "sub/"), offered.end());
  EXPECT_EQ(std::find(offered.begin(), offered.end(), tree.path() + "gone/"), offered.end());

  // Choosing an entry changes directory.
  KwXmList* history = dialog.historyBox().xmList();
  history->selectPos(history->itemPosition((tree.path() + "sub/").c_str()), false);
  dialog.historyBox().notifyValueChanged(0);
  EXPECT_EQ(std::string(dialog.currentDirectory().chars()), tree.path() + "sub/");
}

TEST(KwFSDialog, StateRunsAndComesBack) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  KwFSDialog dialog;
  dialog.setDirectory(tree.dir.path().c_str(), false);
  dialog.setPattern("*.txt");
  dialog.create(shell.shell(), "fs");
  KwFSDialogState state;
  state.directory = (tree.path() + "sub/").c_str();
  state.pattern = "*.dat";
  state.context = "other";
  widgettest::BoxDriver driver(shell.shell(), "fs", [&](Widget) {
    KwTextFieldSetString(dialog.selectionText(), (tree.path() + "sub/picked").c_str());
    dialogtest::press(dialog.okButton());
  });
  EXPECT_EQ(dialog.runModalWithState(state), KwDialogBase::kOk);
  EXPECT_FALSE(dialog.isShown());
  EXPECT_EQ(std::string(state.selectionPath.chars()), tree.path() + "sub/picked");
  EXPECT_STREQ(state.pattern.chars(), "*.dat");
  EXPECT_STREQ(state.context.chars(), "other");
  EXPECT_EQ(std::string(dialog.currentDirectory().chars()), tree.path());
  EXPECT_STREQ(dialog.pattern().chars(), "*.txt");
  EXPECT_STREQ(dialog.contextName().chars(), "Default");
}

TEST(KwFSDialog, FirstShowListsTheWorkingDirectory) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  ASSERT_EQ(chdir(tree.dir.path().c_str()), 0);
  KwFSDialog dialog;
  dialog.create(shell.shell(), "fs");
  dialog.show();
  EXPECT_EQ(std::string(dialog.currentDirectory().chars()), tree.path());
  EXPECT_EQ(text(dialog.selectionText()), ".");
  EXPECT_EQ(texts(dialog.fileList()), (std::vector<std::string>{"a.txt", "b.txt", "c.dat"}));
  EXPECT_STREQ(dialog.startDirectory().chars(), ".");
}

TEST(KwFSDialog, WorkspaceChangeMovesAStartDirectoryInsideTheOldOne) {
  ZTCL_WIDGET_SHELL(shell);
  TempDir root;
  for (const char* dir : {"ws1/takes", "ws2/takes", "elsewhere"}) std::filesystem::create_directories(root / dir);
  KtWorkspaceHandler handler;
  KtWorkspaceHandler::setInstance(&handler);
  KtSetDataDir((root / "ws1").c_str());
  struct Case {
    const char* start;
    const char* after;
  } cases[] = {{"ws1/takes/", "ws2/takes/"}, {"elsewhere/", "elsewhere/"}};
  for (const Case& c : cases) {
    KwFSDialog dialog;
    open(dialog, shell.shell(), root / c.start);
    handler.setWorkspace((root / "ws2").c_str());
    EXPECT_EQ(std::string(dialog.startDirectory().chars()), root / c.after) << c.start;
    handler.setWorkspace((root / "ws1").c_str());
  }
  KtWorkspaceHandler::setInstance(nullptr);
}

TEST(KwFSDialog, DestroyedWidgetsAreNotTouched) {
  ZTCL_WIDGET_SHELL(shell);
  Tree tree;
  KwFSDialog dialog;
  open(dialog, shell.shell(), tree.dir.path());
  XtDestroyWidget(dialog.widget());
  EXPECT_EQ(dialog.selectionText(), nullptr);
  dialog.setPattern("*.txt");
  dialog.setSelectionPath("/tmp");
  dialog.scanDirectory();
  dialog.hide();
  dialog.show();
  EXPECT_STREQ(dialog.selectionPath().chars(), "/tmp");
  EXPECT_EQ(dialog.runModal(), KwDialogBase::kNone);
}

TEST(KwFSDialog, ChildAreaSitsBetweenTheListsAndTheSelectionLine) {
  ZTCL_WIDGET_SHELL(shell);
  for (bool wanted : {false, true}) {
    KwFSDialog dialog;
    dialog.setWantChildArea(wanted);
    dialog.create(shell.shell(), "fs");
    Widget area = dialog.userChildArea();
    EXPECT_EQ(area != nullptr, wanted);
    Widget below = nullptr;
    XtVaGetValues(dialog.panedForm().form, XmNbottomWidget, &below, static_cast<void*>(nullptr));
    EXPECT_EQ(below, wanted ? area : XtParent(dialog.selectionText())) << wanted;
    if (area) {
      EXPECT_STREQ(XtName(area), "childArea");
      XtVaGetValues(area, XmNbottomWidget, &below, static_cast<void*>(nullptr));
      EXPECT_EQ(below, XtParent(dialog.selectionText()));
    }
  }
}

}  // namespace ZTCL_TEST_FILE_ID
