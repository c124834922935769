#pragma once
// ZTclAppObject is the root of the object tree, the object of the empty path.
// It holds, by value and for the whole run, the children that scripts reach by
// the first component of a path: the seven data sets (.model_set,
// .probdef_set, .bodydef_set, .motion_set, .tmf_set, .3ddata_set,
// .scaling_set), the streaming client and server (.zrvp_client, .zrvp_server)
// and the widget root (.widget); it destroys them in the reverse order. It
// registers every class's method table and has two methods of its own,
// ".main_loop" and ".scripts_dir".
// The X Toolkit opens the first time a path under .widget is resolved to an
// object; asking for the class list of such a path never opens it. Opening
// installs the X event source on Tcl's notifier and makes it the toolkit's
// event procedure, so modal waits keep the shell running; X protocol errors
// are reported, not fatal. When the display cannot be opened the path names no
// object and "Can't open display: <name>" is on the message stack; the next
// resolution tries again. The root does not own the X application holder.
// TclAppObject is its script-visible base, the class "App".

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "bindings/TclBasicSetObject.h"
#include "shell/TclObject.h"
#include "shell/XtAppHolder.h"
#include "streaming/TclZRVPClientObject.h"
#include "streaming/TclZRVPServerObject.h"
#include "widgets/TclwWidgetObject.h"

class TclHandler;

class TclAppObject : public TclObject {
public:
  ~TclAppObject() override;
};

class ZTclAppObject : public TclAppObject {
public:
  // Builds the children; the widget root gets the holder's shell (null until
  // the X Toolkit opens) and the name "widget". The holder must outlive the root.
  explicit ZTclAppObject(XtAppHolder* holder);
  ~ZTclAppObject() override;

  // Null path: "ZTclApp", "App", "Object"; otherwise the child named by the
  // first component answers for the rest; an unknown child: an empty list.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // Null path: the root, not owned; otherwise the child named by the first
  // component answers for the rest (opening the X Toolkit first for "widget").
  TclObjectRef object(const KtStr& path) override;

  // Registers the method tables of every class, the root's "ZTclApp" last.
  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // "main_loop": realises the top-level shell (one with neither a size nor a
  // managed child gets a small default size) and runs the event loop, never
  // returning; without widgets (no toolkit, or its shell destroyed) the result
  // is "No widgets" and the code 1.
  // "scripts_dir": the scripts directory without its trailing "/".
  // Arguments are ignored.
  int runMethod(TclHandler* handler, const KtStr& method);

  XtAppHolder* holder() const { return holder_; }

private:
  static void initClassList();
  // Opens the X Toolkit and hands its shell to the widget root; false with the
  // message stacked when the display does not open.
  bool openToolkit();
  // The child at a first path component; null when none.
  TclObject* child(const KtStr& component);

  XtAppHolder* holder_;
  TclModelSetObject modelSet_;
  TclProbDefSetObject probDefSet_;
  TclBodyDefSetObject bodyDefSet_;
  TclMotionSetObject motionSet_;
  TclTakeMetaDataSetObject takeMetaDataSet_;
  Tcl3DDataSetObject dataSet3D_;
  TclScalingSetObject scalingSet_;
  TclZRVPClientObject zrvpClient_;
  TclZRVPServerObject zrvpServer_;
  TclwWidgetObject widget_;
};
