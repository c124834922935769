#include "widgets/KwMessageBox.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <string>

#include "base/KtMessageStack.h"
#include "widgets/KwArgList.h"
#include "widgets/KwSpringBox.h"
#include "widgets/KwStyle.h"
#include "widgets/KwUtil.h"

namespace {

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
};

void release(BoxState* state) {
  if (--state->refs == 0) delete state;
}

void boxDestroyed(Widget, XtPointer data, XtPointer) {
  BoxState* state = static_cast<BoxState*>(data);
  state->destroyed = true;
  state->toggle = nullptr;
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

// Common to every box: the shell's window-manager functions, the close binding,
// the destroy callback that drops the box's reference, and the state.
void finishBox(Widget box, BoxState* state) {
  XtVaSetValues(XtParent(box), XmNmwmFunctions, -20, static_cast<void*>(nullptr));
  XtAddEventHandler(box, VisibilityChangeMask, False, firstVisible, state);
  XtAddCallback(box, XmNdestroyCallback, boxDestroyed, state);
}

KtStr wrapped(const char* message) { return KwBoxText(KtStr(message ? message : "")); }

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

Widget createQuestion(Widget parent, const char* message, const char* okLabel, const char* cancelLabel,
                      const char* thirdLabel, BoxState* state) {
  KwArgList args;
  args.add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
  args.add(XmNokLabelString, args.addString(okLabel));
  args.add(XmNcancelLabelString, args.addString(cancelLabel));
  args.add(XmNmessageString, args.addString(wrapped(message).chars()));
  args.add(XmNdialogTitle, args.addString("Query"));
  args.add(XmNinitialResourcesPersistent, XtArgVal(False));
  if (KwCompactLayout()) {
    args.add(XmNmarginWidth, 5);
    args.add(XmNmarginHeight, 5);
  }
  if (thirdLabel) args.add(XmNhelpLabelString, args.addString(thirdLabel));
  Widget box = XmCreateQuestionDialog(widgetAncestor(parent), const_cast<char*>("questionMessageBox"), args.args(),
                                      args.count());
  if (KwCompactLayout()) {
    styleCompactButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), 0, 4, true);
    styleCompactButton(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), 0, 4, true);
    if (thirdLabel) styleCompactButton(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON), 0, 4, true);
  }
  if (!thirdLabel) XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  XtAddCallback(box, XmNokCallback, setAnswer<kOk>, state);
  XtAddCallback(box, XmNcancelCallback, setAnswer<kCancel>, state);
  XtAddCallback(box, XmNhelpCallback, setAnswer<kThird>, state);
  state->closeAnswer = thirdLabel ? kThird : kCancel;
  finishBox(box, state);
  return box;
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
  args.add(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
  args.add(XmNdialogTitle, args.addString(title));
  args.add(XmNmessageString, args.addString(wrapped(message).chars()));
  args.add(XmNokLabelString, args.addString(okLabel));
  args.add(XmNinitialResourcesPersistent, XtArgVal(False));
  if (KwCompactLayout()) {
    args.add(XmNmarginWidth, 5);
    args.add(XmNmarginHeight, 5);
  }
  Widget box = create(widgetAncestor(parent), const_cast<char*>(name), args.args(), args.count());
  if (KwCompactLayout()) styleCompactButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), 2, 2, true);
  XtAddCallback(box, XmNokCallback, setAnswer<kMessageOk>, state);
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  state->closeAnswer = kMessageOk;
  finishBox(box, state);
  if (toggle) {
    Widget form = XmCreateForm(box, const_cast<char*>("toggleForm"), nullptr, 0);
    KwArgList toggleArgs;
    toggleArgs.add(XmNlabelString, toggleArgs.addString("Show This Message Again"));
    toggleArgs.add(XmNset, XtArgVal(True));
    toggleArgs.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
    toggleArgs.attachForm("LTB");
    state->toggle = XmCreateToggleButton(form, const_cast<char*>("showAgainToggle"), toggleArgs.args(),
                                         toggleArgs.count());
    XtManageChild(state->toggle);
    XtManageChild(form);
  }
  XtManageChild(box);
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

int KwQuestionBox::ask(Widget parent, const char* message, const char* okLabel, const char* cancelLabel,
                       const char* thirdLabel) {
  BoxState* state = new BoxState;
  Widget box = createQuestion(parent, message, okLabel, cancelLabel, thirdLabel, state);
  XtManageChild(box);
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
  Widget box = createQuestion(parent, message, okLabel, cancelLabel, thirdLabel, state);
  KwArgList args;
  args.add(XmNlabelString, args.addString(extraLabel));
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
  XtManageChild(extra);
  XtManageChild(box);
  return runQuestion(box, state, nullptr);
}

int KwQuestionBox::askYesNoToAll(Widget parent, const char* message) {
  return askWithNoToAll(parent, message, "Yes", "No To All", "No", "Cancel");
}

int KwQuestionBox::askWithToggle(Widget parent, const char* message, const char* toggleLabel, int* state,
                                 const char* okLabel, const char* cancelLabel, const char* thirdLabel) {
  BoxState* box = new BoxState;
  Widget dialog = createQuestion(parent, message, okLabel, cancelLabel, thirdLabel, box);
  KwSpringBox spring;
  spring.setVertical(true);
  Widget form = spring.create(dialog, "toggleSB", KwArgList());
  KwArgList args;
  args.add(XmNlabelString, args.addString(toggleLabel));
  args.add(XmNhighlightThickness, XtArgVal(KwHighlightThickness()));
  args.add(XmNset, XtArgVal(*state ? True : False));
  box->toggle = XmCreateToggleButton(form, const_cast<char*>("toggleBtn"), args.args(), args.count());
  XtManageChild(box->toggle);
  spring.manage();
  XtManageChild(dialog);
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
