#include "widgets/KwMessageBox.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/KtMessageStack.h"
#include "widgets/KwArgList.h"
#include "widgets/KwResource.h"
#include "widgets/KwSpringBox.h"
#include "widgets/KwStyle.h"
#include "widgets/KwTextField.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXmStr.h"

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The answer words the buttons write.
enum : int { kMessageOk = 1, kCancel = 1, kOk = 2, kThird = 3, kNoToAll = 4 };

// The state of one box. The caller and the box each hold a reference, so the
// callbacks never write to a state that is gone, whenever Xt destroys the box.
struct BoxState {
  int answer = 0;
  int closeAnswer = 0;  // what a window-manager close answers
  bool destroyed = false;
  int refs = 2;
  Widget toggle = nullptr;
  // A text too tall for the message label: its form and scrolled text.
  Widget messageArea = nullptr;
  Widget messageText = nullptr;
  KwWheelScroll* wheel = nullptr;
  // The buttons with the labels they were given (on one line).
  std::vector<std::pair<Widget, std::string>> labels;
};

void release(BoxState* state) {
  if (--state->refs > 0) return;
  if (state->wheel) KwRemoveWheelScrolling(state->wheel);
  delete state;
}

void boxDestroyed(Widget, XtPointer data, XtPointer) {
  BoxState* state = static_cast<BoxState*>(data);
  state->destroyed = true;
  state->toggle = state->messageArea = state->messageText = nullptr;
  release(state);
}

template <int kAnswer>
void setAnswer(Widget, XtPointer data, XtPointer) {
  static_cast<BoxState*>(data)->answer = kAnswer;
}

void closedByWindowManager(Widget, XtPointer data, XtPointer) {
  BoxState* state = static_cast<BoxState*>(data);
  state->answer = state->closeAnswer;
}

// Binds the window manager's close once the box is first seen.
void firstVisible(Widget box, XtPointer data, XEvent* event, Boolean*) {
  if (event->type != VisibilityNotify) return;
  XtRemoveEventHandler(box, VisibilityChangeMask, False, firstVisible, data);
  KwAddWmDeleteCallback(XtParent(box), closedByWindowManager, data);
}

Widget widgetAncestor(Widget w) {
  while (w && !XtIsWidget(w)) w = XtParent(w);
  return w;
}

void styleCompactButton(Widget button, int marginHeight, int margins, bool bothThicknesses) {
  KwArgList args;
  if (bothThicknesses) args.add(XmNshadowThickness, XtArgVal(KwShadowThickness()));
  args.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
  args.add(XmNmarginWidth, 5);
  args.add(XmNmarginHeight, marginHeight);
  args.add(XmNmarginTop, margins);
  args.add(XmNmarginBottom, margins);
  args.add(XmNmarginLeft, margins);
  args.add(XmNmarginRight, margins);
  args.setValues(button);
}

// A box may take four fifths of the screen's height and nine tenths of its
// width, which leaves room for a window manager's frame and panels.
int heightLimit(Widget box) { return HeightOfScreen(XtScreen(box)) * 4 / 5; }
int widthLimit(Widget box) { return WidthOfScreen(XtScreen(box)) * 9 / 10; }

// Motif loses memory with a compound string of more than 255 lines: a text of
// more lines than this scrolls whatever the screen.
constexpr int kLabelLines = 200;

// The first line of the text.
KtStr firstLine(const KtStr& text) {
  for (int i = 0; i < text.length(); ++i)
    if (text[i] == '\n') return text.left(i);
  return text;
}

int lineCount(const KtStr& text) {
  int lines = 1;
  for (int i = 0; i < text.length(); ++i)
    if (text[i] == '\n') ++lines;
  return lines;
}

// The fonts of the box's message label.
XmRenderTable messageFonts(Widget box) {
  XmRenderTable table = nullptr;
  XtVaGetValues(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL), XmNrenderTable, &table,
                static_cast<void*>(nullptr));
  return table;
}

// The distance from one line of the box's message to the next.
int linePitch(Widget box) {
  XmRenderTable table = messageFonts(box);
  if (!table) return 16;
  KwXmStr one("Xg"), two("Xg\nXg");
  return std::max(1, int(XmStringHeight(table, two.xmString())) - int(XmStringHeight(table, one.xmString())));
}

// Gives the scrolled window of the text the size it asks for: unrealized, it
// does not take it by itself, and its form would lay it out at 1 pixel.
void sizeScrolledWindow(Widget text) {
  XtWidgetGeometry preferred = {};
  XtQueryGeometry(XtParent(text), nullptr, &preferred);
  XtVaSetValues(XtParent(text), XmNwidth, preferred.width, XmNheight, preferred.height, static_cast<void*>(nullptr));
}

void scrollByWheel(int newValue, XtPointer text, int oldValue) {
  XmTextScroll(static_cast<Widget>(text), newValue - oldValue);
}

// The text in a scrolled read-only text "messageText" in the work-area form
// "messageArea", beside a copy of the box's symbol, in the fonts of the
// message label; the symbol and message labels are unmanaged. Return in the
// text answers like the default button, which has the focus first; the wheel
// scrolls the text.
void scrollText(Widget box, const KtStr& text, BoxState* state) {
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_SYMBOL_LABEL));
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL));
  Widget area = XmCreateForm(box, const_cast<char*>("messageArea"), nullptr, 0);
  state->messageArea = area;
  Pixmap symbol = XmUNSPECIFIED_PIXMAP;
  XtVaGetValues(box, XmNsymbolPixmap, &symbol, static_cast<void*>(nullptr));
  Widget symbolLabel = nullptr;
  KwArgList args;
  if (symbol != XmUNSPECIFIED_PIXMAP && symbol != None) {
    args.add(XmNlabelType, XmPIXMAP);
    args.add(XmNlabelPixmap, XtArgVal(symbol));
    args.attachForm("LT");
    symbolLabel = KwCreateManagedWidgetFromList(XmCreateLabel, area, "messageSymbol", args);
  }
  args.clear();
  args.add(XmNeditMode, XmMULTI_LINE_EDIT);
  args.add(XmNeditable, XtArgVal(False));
  args.add(XmNcursorPositionVisible, XtArgVal(False));
  args.add(XmNwordWrap, XtArgVal(True));
  args.add(XmNscrollHorizontal, XtArgVal(False));
  args.add(XmNcolumns, kKwBoxColumns);
  if (XmRenderTable fonts = messageFonts(box)) args.add(XmNrenderTable, fonts);
  args.add(XmNrows, std::max(1, std::min(lineCount(text), heightLimit(box) / linePitch(box))));
  args.add(XmNshadowThickness, KwShadowThickness());
  args.add(XmNhighlightThickness, KwHighlightThickness());
  if (symbolLabel)
    args.attachWidget("L", symbolLabel, 10);
  else
    args.attachForm("L");
  // The attachments belong to the scrolled window that holds the text.
  args.attachForm("RTB");
  Widget messageText = XmCreateScrolledText(area, const_cast<char*>("messageText"), args.args(), args.count());
  state->messageText = messageText;
  XmTextSetString(messageText, const_cast<char*>(text.chars()));
  KwSetScrolledTextEditable(messageText, false);
  static XtTranslations activate =
      XtParseTranslationTable("~Shift ~Ctrl ~Meta ~Alt<Key>Return: activate()\n<Key>KP_Enter: activate()");
  XtOverrideTranslations(messageText, activate);
  XtManageChild(messageText);
  sizeScrolledWindow(messageText);
  Widget scrollBar = nullptr;
  XtVaGetValues(XtParent(messageText), XmNverticalScrollBar, &scrollBar, static_cast<void*>(nullptr));
  if (scrollBar) state->wheel = KwAddWheelScrolling(messageText, scrollBar, scrollByWheel, messageText);
  XtManageChild(area);
  XtVaSetValues(box, XmNinitialFocus, XmMessageBoxGetChild(box, XmDIALOG_DEFAULT_BUTTON), static_cast<void*>(nullptr));
}

// Shows the text in the box's message label while the box, with `reserve`
// pixels more for a part still to come, stays within the height limit;
// otherwise the text scrolls (scrollText). The label holds the text's first
// line (firstLine); the box's height with the whole text is reckoned from it,
// so that a text that scrolls never goes to the label: Motif loses memory
// with a long compound string there.
void placeText(Widget box, const KtStr& text, int reserve, BoxState* state) {
  int lines = lineCount(text);
  if (lines <= kLabelLines) {
    int one = KwPreferredHeight(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL));
    Widget symbol = XmMessageBoxGetChild(box, XmDIALOG_SYMBOL_LABEL);
    int beside = symbol && XtIsManaged(symbol) ? KwPreferredHeight(symbol) : 0;
    int all = one + (lines - 1) * linePitch(box);
    int height = KwPreferredHeight(box) - std::max(one, beside) + std::max(all, beside);
    if (height + reserve <= heightLimit(box)) {
      if (lines > 1) {
        KwXmStr whole(text.chars());
        XtVaSetValues(box, XmNmessageString, whole.xmString(), static_cast<void*>(nullptr));
      }
      return;
    }
  }
  KwXmStr empty("");
  XtVaSetValues(box, XmNmessageString, empty.xmString(), static_cast<void*>(nullptr));
  scrollText(box, text, state);
}

// The parent of a part of the box's work area (a toggle), with its
// attachments in args: the box itself, or below a scrolled text.
Widget workAreaParent(Widget box, BoxState* state, KwArgList& args) {
  if (!state->messageArea) return box;
  args.attachForm("LRB");
  return state->messageArea;
}

// A work-area part under a scrolled text: the text's window ends above it.
void underText(Widget part, BoxState* state) {
  if (!state->messageArea) return;
  XtVaSetValues(XtParent(state->messageText), XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, part,
                XmNbottomOffset, 5, static_cast<void*>(nullptr));
}

// With a scrolled text, fewer rows while the box is taller than the limit.
void fitRows(Widget box, BoxState* state) {
  if (!state->messageText) return;
  short rows = 0;
  XtVaGetValues(state->messageText, XmNrows, &rows, static_cast<void*>(nullptr));
  int limit = heightLimit(box);
  for (int pass = 0; pass < 3 && rows > 1; ++pass) {
    int height = KwPreferredHeight(box);
    if (height <= limit) return;
    XtVaSetValues(state->messageText, XmNrows, rows - 1, static_cast<void*>(nullptr));
    sizeScrolledWindow(state->messageText);
    int pitch = std::max(1, height - KwPreferredHeight(box));
    rows = short(std::max(1, rows - (height - limit + pitch - 1) / pitch));
    XtVaSetValues(state->messageText, XmNrows, rows, static_cast<void*>(nullptr));
    sizeScrolledWindow(state->messageText);
  }
}

// A button or toggle label on one line of at most `most` characters: line
// ends and tabs become blanks, and a longer label keeps its ends around
// "...". UTF-8 characters are never cut.
std::string buttonLabel(const char* label, size_t most = kKwBoxColumns) {
  std::string line(label ? label : "");
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\t', ' ');
  std::vector<size_t> starts;
  for (size_t i = 0; i < line.size(); ++i)
    if (!continuationByte(line[i])) starts.push_back(i);
  const size_t head = (most - 3) / 2, tail = most - 3 - head;
  if (starts.size() > most) line = line.substr(0, starts[head]) + "..." + line.substr(starts[starts.size() - tail]);
  return line;
}

// Remembers the button's label, so that fitWidth can shorten it.
void keepLabel(Widget button, const char* label, BoxState* state) {
  if (button && label) state->labels.emplace_back(button, buttonLabel(label));
}

// Shorter button labels while the box is wider than the limit: Motif makes
// every button as wide as the widest.
void fitWidth(Widget box, BoxState* state) {
  for (size_t most = 40; most >= 10 && KwPreferredWidth(box) > widthLimit(box); most -= 10) {
    for (const auto& kept : state->labels) {
      KwXmStr label(buttonLabel(kept.second.c_str(), most).c_str());
      XtVaSetValues(kept.first, XmNlabelString, label.xmString(), static_cast<void*>(nullptr));
    }
  }
}

// Common to every box: the shell's window-manager functions, the close binding,
// the destroy callback that drops the box's reference, and the state.
void finishBox(Widget box, BoxState* state) {
  XtVaSetValues(XtParent(box), XmNmwmFunctions, -20, static_cast<void*>(nullptr));
  XtAddEventHandler(box, VisibilityChangeMask, False, firstVisible, state);
  XtAddCallback(box, XmNdestroyCallback, boxDestroyed, state);
}

KtStr wrapped(const char* message) { return KwBoxText(KtStr(message ? message : "")); }

// The first line of the wrapped text as the box's message at creation (see placeText).
void addMessage(KwArgList& args, const KtStr& text) {
  args.add(XmNmessageString, args.addString(firstLine(text).chars()));
}

// The reserve for a toggle still to come below the text.
int toggleReserve(Widget box) { return 2 * linePitch(box) + 16; }

// The box is not managed yet: its work area may still get a part (see
// workAreaParent), and manageBox fits it to the screen and shows it.
Widget createQuestion(Widget parent, const char* message, const char* okLabel, const char* cancelLabel,
                      const char* thirdLabel, bool toggle, BoxState* state) {
  KwArgList args;
  KtStr text = wrapped(message);
  args.add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
  args.add(XmNokLabelString, args.addString(okLabel ? buttonLabel(okLabel).c_str() : nullptr));
  args.add(XmNcancelLabelString, args.addString(cancelLabel ? buttonLabel(cancelLabel).c_str() : nullptr));
  addMessage(args, text);
  args.add(XmNdialogTitle, args.addString("Query"));
  args.add(XmNinitialResourcesPersistent, XtArgVal(False));
  if (KwCompactLayout()) {
    args.add(XmNmarginWidth, 5);
    args.add(XmNmarginHeight, 5);
  }
  if (thirdLabel) args.add(XmNhelpLabelString, args.addString(buttonLabel(thirdLabel).c_str()));
  Widget box = XmCreateQuestionDialog(widgetAncestor(parent), const_cast<char*>("questionMessageBox"), args.args(),
                                      args.count());
  if (KwCompactLayout()) {
    styleCompactButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), 0, 4, true);
    styleCompactButton(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), 0, 4, true);
    if (thirdLabel) styleCompactButton(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON), 0, 4, true);
  }
  if (!thirdLabel) XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  keepLabel(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), okLabel, state);
  keepLabel(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), cancelLabel, state);
  keepLabel(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON), thirdLabel, state);
  XtAddCallback(box, XmNokCallback, setAnswer<kOk>, state);
  XtAddCallback(box, XmNcancelCallback, setAnswer<kCancel>, state);
  XtAddCallback(box, XmNhelpCallback, setAnswer<kThird>, state);
  state->closeAnswer = thirdLabel ? kThird : kCancel;
  finishBox(box, state);
  placeText(box, text, toggle ? toggleReserve(box) : 0, state);
  return box;
}

void manageBox(Widget box, BoxState* state) {
  fitWidth(box, state);
  fitRows(box, state);
  XtManageChild(box);
}

// Waits for the answer; then, while the box lives, unmanages it, keeps the
// toggle's state and destroys it with its shell. True when answered.
bool waitAndDestroy(Widget box, BoxState* state, int* toggleState) {
  bool answered = KwWaitForFlag(box, &state->answer) && state->answer != 0;
  if (!state->destroyed) {
    XtUnmanageChild(box);
    if (toggleState && state->toggle) *toggleState = XmToggleButtonGetState(state->toggle) ? 1 : 0;
    Widget shell = XtParent(box);
    XtDestroyWidget(XmIsDialogShell(shell) ? shell : box);
  }
  return answered;
}

int runQuestion(Widget box, BoxState* state, int* toggleState) {
  bool answered = waitAndDestroy(box, state, toggleState);
  int answer = answered ? state->answer - 1 : -1;
  release(state);
  return answer;
}

Widget createMessage(KwCreateProc create, Widget parent, const char* name, const char* title, const char* message,
                     const char* okLabel, bool toggle, BoxState* state) {
  KwArgList args;
  KtStr text = wrapped(message);
  args.add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
  args.add(XmNdialogTitle, args.addString(title));
  addMessage(args, text);
  args.add(XmNokLabelString, args.addString(buttonLabel(okLabel).c_str()));
  args.add(XmNinitialResourcesPersistent, XtArgVal(False));
  if (KwCompactLayout()) {
    args.add(XmNmarginWidth, 5);
    args.add(XmNmarginHeight, 5);
  }
  Widget box = create(widgetAncestor(parent), const_cast<char*>(name), args.args(), args.count());
  if (KwCompactLayout()) styleCompactButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), 2, 2, true);
  XtAddCallback(box, XmNokCallback, setAnswer<kMessageOk>, state);
  keepLabel(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), okLabel, state);
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  state->closeAnswer = kMessageOk;
  finishBox(box, state);
  placeText(box, text, toggle ? toggleReserve(box) : 0, state);
  if (toggle) {
    KwArgList formArgs;
    Widget under = workAreaParent(box, state, formArgs);
    Widget form = XmCreateForm(under, const_cast<char*>("toggleForm"), formArgs.args(), formArgs.count());
    KwArgList toggleArgs;
    toggleArgs.add(XmNlabelString, toggleArgs.addString("Show This Message Again"));
    toggleArgs.add(XmNset, XtArgVal(True));
    toggleArgs.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
    toggleArgs.attachForm("LTB");
    state->toggle = XmCreateToggleButton(form, const_cast<char*>("showAgainToggle"), toggleArgs.args(),
                                         toggleArgs.count());
    XtManageChild(state->toggle);
    XtManageChild(form);
    underText(form, state);
  }
  manageBox(box, state);
  return box;
}

void showMessage(KwCreateProc create, Widget parent, const char* name, const char* title, const char* message,
                 bool* showAgain) {
  if (showAgain && !*showAgain) return;
  BoxState* state = new BoxState;
  Widget box = createMessage(create, parent, name, title, message, "OK", showAgain != nullptr, state);
  int toggleState = 1;
  waitAndDestroy(box, state, showAgain ? &toggleState : nullptr);
  if (showAgain) *showAgain = toggleState != 0;
  release(state);
}

}  // namespace

namespace {

// Appends the word to out with a line end after every `columns` bytes, backed
// up to the start of a UTF-8 character.
void appendBroken(std::string& out, const char* word, int length, int columns) {
  for (int first = 0; first < length;) {
    int stop = std::min(length, first + columns);
    while (stop > first + 1 && stop < length && continuationByte(word[stop])) --stop;
    while (stop < length && continuationByte(word[stop])) ++stop;  // a character wider than a line
    out.append(word + first, size_t(stop - first));
    first = stop;
    if (first < length) out += '\n';
  }
}

}  // namespace

KtStr KwBoxText(const KtStr& message, int columns) {
  const char* s = message.isNull() ? "" : message.chars();
  int length = message.isNull() ? 0 : message.length();
  const int longest = kKwBoxWordLines * columns;
  std::string laidOut;
  laidOut.reserve(size_t(std::min(length, 64 * 1024)));
  for (int i = 0; i < length;) {
    int end = i;
    while (end < length && s[end] != ' ' && s[end] != '\t' && s[end] != '\n') ++end;
    if (end - i <= columns || columns <= 3) {
      laidOut.append(s + i, size_t(end - i));
    } else if (end - i <= longest) {
      appendBroken(laidOut, s + i, end - i, columns);
    } else {
      int head = i + (longest - 3) / 2;
      int tail = end - (longest - 3 - (head - i));
      while (head > i && continuationByte(s[head])) --head;
      while (tail < end && continuationByte(s[tail])) ++tail;
      std::string word(s + i, size_t(head - i));
      word.append("...").append(s + tail, size_t(end - tail));
      appendBroken(laidOut, word.data(), int(word.size()), columns);
    }
    if (end < length) laidOut += s[end++];
    i = end;
  }
  KtStr text;
  KtWrapText(text, KtStr(laidOut.c_str(), unsigned(laidOut.size())), columns, 8);
  return text;
}

KtStr KwBoxLines(const KtStr& text, int lines) {
  if (text.isNull() || lines < 3) return text;
  std::vector<int> ends;  // the line ends
  for (int i = 0; i < text.length(); ++i)
    if (text[i] == '\n') ends.push_back(i);
  if (int(ends.size()) < lines) return text;
  int head = lines / 2, tail = lines - head - 1;
  return text.left(ends[size_t(head - 1)] + 1) + "..." + text.from(ends[ends.size() - size_t(tail)]);
}

int KwQuestionBox::ask(Widget parent, const char* message, const char* okLabel, const char* cancelLabel,
                       const char* thirdLabel) {
  BoxState* state = new BoxState;
  Widget box = createQuestion(parent, message, okLabel, cancelLabel, thirdLabel, false, state);
  manageBox(box, state);
  return runQuestion(box, state, nullptr);
}

int KwQuestionBox::askYesNoCancel(Widget parent, const char* message) {
  return ask(parent, message, "Yes", "No", "Cancel");
}

int KwQuestionBox::askYesNo(Widget parent, const char* message, const char* okLabel, const char* cancelLabel) {
  return ask(parent, message, okLabel, cancelLabel, nullptr);
}

int KwQuestionBox::askYesNo(Widget parent, const char* message) { return askYesNo(parent, message, "Yes", "No"); }

int KwQuestionBox::askWithNoToAll(Widget parent, const char* message, const char* okLabel, const char* extraLabel,
                                  const char* cancelLabel, const char* thirdLabel) {
  BoxState* state = new BoxState;
  Widget box = createQuestion(parent, message, okLabel, cancelLabel, thirdLabel, false, state);
  KwArgList args;
  args.add(XmNlabelString, args.addString(buttonLabel(extraLabel).c_str()));
  args.add(XmNshadowThickness, XtArgVal(KwShadowThickness()));
  args.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
  args.add(XmNmarginWidth, 5);
  args.add(XmNmarginHeight, 0);
  args.add(XmNmarginTop, 4);
  args.add(XmNmarginBottom, 4);
  args.add(XmNmarginLeft, 4);
  args.add(XmNmarginRight, 4);
  Widget extra = XmCreatePushButton(box, const_cast<char*>("noToAllBtn"), args.args(), args.count());
  XtAddCallback(extra, XmNactivateCallback, setAnswer<kNoToAll>, state);
  keepLabel(extra, extraLabel, state);
  XtManageChild(extra);
  manageBox(box, state);
  return runQuestion(box, state, nullptr);
}

int KwQuestionBox::askYesNoToAll(Widget parent, const char* message) {
  return askWithNoToAll(parent, message, "Yes", "No To All", "No", "Cancel");
}

int KwQuestionBox::askWithToggle(Widget parent, const char* message, const char* toggleLabel, int* state,
                                 const char* okLabel, const char* cancelLabel, const char* thirdLabel) {
  BoxState* box = new BoxState;
  Widget dialog = createQuestion(parent, message, okLabel, cancelLabel, thirdLabel, true, box);
  KwSpringBox spring;
  spring.setVertical(true);
  KwArgList formArgs;
  Widget under = workAreaParent(dialog, box, formArgs);
  Widget form = spring.create(under, "toggleSB", formArgs);
  KwArgList args;
  args.add(XmNlabelString, args.addString(buttonLabel(toggleLabel).c_str()));
  args.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
  args.add(XmNset, XtArgVal(*state ? True : False));
  box->toggle = XmCreateToggleButton(form, const_cast<char*>("toggleBtn"), args.args(), args.count());
  XtManageChild(box->toggle);
  spring.manage();
  underText(form, box);
  manageBox(dialog, box);
  return runQuestion(dialog, box, state);
}

void KwMessageBox::showInfo(Widget parent, const char* message) {
  showMessage(XmCreateInformationDialog, parent, "infoMessageBox", "Information", message, nullptr);
}

void KwMessageBox::showWarning(Widget parent, const char* message, bool* showAgain) {
  showMessage(XmCreateWarningDialog, parent, "warningMessageBox", "Warning", message, showAgain);
}

void KwMessageBox::showError(Widget parent, const char* message) {
  showMessage(XmCreateErrorDialog, parent, "errorMessageBox", "Error", message, nullptr);
}
