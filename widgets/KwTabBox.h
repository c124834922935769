#pragma once
// KwTabBox is a notebook: a row of tabs drawn by the box itself (outlines
// with rounded corners on Motif forms) above a framed work area, one
// work-area form per tab, of which only the current tab's is mapped. Tabs are
// addressed by name or by an opaque id that the owner supplies; the first
// match in adding order wins. Tabs may be added, hidden and looked up before
// `create`; their widgets are made then.
//
// The box asks for the width of every tab, unless created with a width, which
// it keeps. Given less, or shown less by its ancestors (a form lays a child
// out past its own edge), the tab row shifts so that the current tab shows
// whole, and a scroller at the end of the part that shows offers arrows to the
// previous and the next tab; Left and Right on a focused label go to its
// neighbour, and Tab brings the next label into view before the focus moves.
// A row that fits is drawn as ever, without a scroller.
//
// Tabs are found by name and id through indexes. Adding a tab moves no other
// tab; tabs added to a box on screen are managed together when the program is
// next idle, or before anything needs the row, since Motif lays out every form
// of a parent whenever one is managed.
//
// A tab goes with its work area: destroying the work area removes the tab,
// and once its destruction is asked for no input chooses the tab.
//
// The owner sets the four procedure and data fields directly; a null
// procedure means no notification, or for the change query that every change
// is allowed. The procedures may destroy the box's widgets: the code after
// them stops once they are gone. The destructor frees the tab records but not
// the widgets, which go with their parent.

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtStr.h"

class KwArgList;
class KwTabBox;

typedef void (*KwTabBoxSelectedProc)(KwTabBox* box, void* clientData);
// Answers 0 to refuse a change to the tab of that name.
typedef int (*KwTabBoxChangeQueryProc)(KwTabBox* box, const char* name, void* clientData);

class KwTabBox {
public:
  KwTabBox();
  ~KwTabBox();
  KwTabBox(const KwTabBox&) = delete;
  KwTabBox& operator=(const KwTabBox&) = delete;

  // Builds the box under parent, left unmanaged; args (may be null) go to the top form.
  void create(Widget parent, const char* name, const KwArgList* args = nullptr);
  void manage();
  void unmanage();
  bool isManaged() const;
  Widget topForm() const { return form_; }

  void addTab(const char* name, void* id);
  // Hides the tab first: a current tab hands over to the first tab that shows.
  void removeTab(const char* name);
  void removeTabById(void* id);
  // Removes the tab as when its work area is destroyed: a current tab hands
  // over to its neighbour, the next tab that shows or else the previous one.
  void dropTabById(void* id);
  void selectTab(const char* name, bool notify);
  void selectTabById(void* id, bool notify);
  void setTabHidden(const char* name, bool hidden);
  void setTabHiddenById(void* id, bool hidden);
  bool isTabHidden(const char* name) const;
  bool isTabHiddenById(void* id) const;
  void setTabSensitive(const char* name, bool sensitive);
  void setTabSensitiveById(void* id, bool sensitive);
  // Null when no tab has that name or id.
  Widget tabWorkArea(const char* name) const;
  Widget tabWorkAreaById(void* id) const;
  Widget tabLabel(const char* name) const;
  Widget tabLabelById(void* id) const;
  void setTabName(void* id, const char* name);
  // Null when there is no current tab.
  const char* currentTabName() const;
  void* currentTabId() const;
  // The form at the right of the tabs, for extra widgets.
  Widget childArea() const;
  bool hasChangeQuery() const { return changeQueryProc != nullptr; }
  void tabNames(KtArray<KtStr>& names) const;
  void tabIds(KtDArray<void*>& ids) const;

  KwTabBoxSelectedProc selectedProc = nullptr;
  void* selectedData = nullptr;
  KwTabBoxChangeQueryProc changeQueryProc = nullptr;
  void* changeQueryData = nullptr;

  struct Tab;
  struct State;

private:
  static void topDestroyed(Widget, XtPointer data, XtPointer);

  Widget form_ = nullptr;
  State* state_;
};
