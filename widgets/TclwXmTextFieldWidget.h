#pragma once
// TclwXmTextFieldWidget wraps a Motif text field (createtextfield).
// Its Tcl class "TextField" adds `string` (the text without trailing white space)
// and `setstring` (the insertion point goes to the end) to the "Widget"
// commands; it takes exactly the "Widget" options.

#include "widgets/TclwWidgetObject.h"

class TclwXmTextFieldWidget : public TclwWidgetObject {
public:
  // Null path: "TextField", "Widget", "Object"; otherwise as every wrapper.
  const KtDArray<KtStr>& classes(const KtStr& path) override;

  static void registerCommands(TclHandler* handler);
  static int handleStringCommand(int argc, const char** argv, void* record);
  static int handleSetStringCommand(int argc, const char** argv, void* record);
  // Runs TextField:<method>. Result: the text for string, empty for setstring;
  // "Widget has been destroyed" on a wrapper without a widget.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);
};
