#pragma once
// The two text wrappers. TclwXmTextFieldWidget wraps a Motif text field
// (createtextfield), Tcl class "TextField"; TclwXmTextWidget wraps a Motif
// text (createtext), or the text inside a scrolled window
// (createscrolledtext), Tcl class "Text". Each adds `string` (the text without
// trailing white space) and `setstring` (the insertion point goes to the end)
// to the "Widget" commands, and takes exactly the "Widget" options.

#include "widgets/TclwWidgetObject.h"

// What the two share; Kind names the Tcl class and gives the text operations.
template <class Kind>
class TclwXmTextKind : public TclwWidgetObject {
public:
  // Null path: the Tcl class, "Widget", "Object"; otherwise as every wrapper.
  const KtDArray<KtStr>& classes(const KtStr& path) override;

  static void registerCommands(TclHandler* handler);
  static int handleStringCommand(int argc, const char** argv, void* record);
  static int handleSetStringCommand(int argc, const char** argv, void* record);
  // Runs <class>:string or <class>:setstring. Result: the text for string,
  // empty for setstring; "Widget has been destroyed" on a wrapper without a widget.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);
};

class TclwXmTextFieldWidget : public TclwXmTextKind<TclwXmTextFieldWidget> {
public:
  static constexpr const char* kClassName = "TextField";
  static KtStr getString(Widget widget);
  static void setString(Widget widget, const char* text);
};

class TclwXmTextWidget : public TclwXmTextKind<TclwXmTextWidget> {
public:
  static constexpr const char* kClassName = "Text";
  static KtStr getString(Widget widget);
  static void setString(Widget widget, const char* text);
};
