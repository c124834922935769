#pragma once
// KwPanedForm puts two forms side by side in a drawing area with a draggable
// vertical sash between them. Either pane can be hidden; the other then fills
// the whole width. Button 1 on the sash drags it while an XOR line shows the
// new position; on release the left pane takes the new width. On resizes the
// right pane takes the change, or the left one with keepLeftWidth 0.
// Once shown, the panes keep their minimums: neither a drag nor a resize
// makes the right pane narrower than rightMinimum while the left pane has
// width above leftMinimum to give (the sash stops there), nor narrower than
// rightLeast while the left pane is open; a left pane that cannot have
// leftMinimum closes (width 0), and a drag that ends inside it closes it or
// opens it to leftMinimum, whichever is nearer. With keepLeftWidth 1 the left
// pane's width is the one it was shown with or dragged to (leftWanted): a
// resize gives it that width again as soon as the minimums allow. A drag
// made while the minimums leave the left pane no room, or one that leaves the
// sash where it stood, changes nothing of it.
// The owner builds its contents in leftForm and rightForm and sets the flags;
// after changing a hidden flag it calls layout. laidOutProc, when set, is
// called with clientData after every layout that placed a pane, so the owner
// can fit the panes' contents to their new widths. The resize callback is a
// member callback of the form; the destructor takes it off while the form
// exists and frees it either way.

#include <X11/Intrinsic.h>

#include "widgets/KwDialog.h"

class KwArgList;

class KwPanedForm : public KwCallbackHandler<KwPanedForm> {
public:
  static constexpr int kSashWidth = 9;

  KwPanedForm() = default;
  ~KwPanedForm();
  KwPanedForm(const KwPanedForm&) = delete;
  KwPanedForm& operator=(const KwPanedForm&) = delete;

  // The drawing area (unmanaged) under parent with its three children; extra may be null.
  void create(Widget parent, const char* name, const KwArgList* extra);
  void manage();
  void unmanage();
  bool isManaged() const;
  // Places the children; fromDrag gives the left pane newLeftWidth.
  void layout(bool fromDrag, int newLeftWidth);

  Widget form = nullptr;
  Widget leftForm = nullptr;
  Widget sash = nullptr;
  Widget rightForm = nullptr;
  unsigned char leftHidden = 0;
  unsigned char rightHidden = 0;
  unsigned char dragging = 0;
  int dragStartX = 0;
  int lineX = -1;
  int keepLeftWidth = 1;
  int leftMinimum = 0;
  int rightMinimum = 0;
  int rightLeast = 0;
  int leftWanted = -1;  // -1: the width of the first layout once shown
  void (*laidOutProc)(KwPanedForm* panes, void* clientData) = nullptr;
  void* clientData = nullptr;

private:
  void updateManaged();
  void placePanes(bool fromDrag, int newLeftWidth);
  void resized();
  void drawLine(int rootX);
  void eraseLine();
  void endDrag(int rootX, bool place);
  static void destroyed(Widget, XtPointer data, XtPointer);
  static void sashPressed(Widget, XtPointer data, XEvent* event, Boolean*);
  static void sashReleased(Widget, XtPointer data, XEvent* event, Boolean*);
  static void sashMoved(Widget, XtPointer data, XEvent* event, Boolean*);
  static void visibilityChanged(Widget, XtPointer data, XEvent* event, Boolean*);

  GC xorGC_ = nullptr;
};
