#pragma once
// TclwXmTextWidget wraps a Motif text (createtext), or the text inside a scrolled window (createscrolledtext).
// Its Tcl class "Text" adds `string` (the text without trailing white space)
// and `setstring` (the insertion point goes to the end) to the "Widget"
// commands; it takes exactly the "Widget" options.

#include "widgets/TclwWidgetObject.h"

class TclwXmTextWidget : public TclwWidgetObject {
public:
  // Null path: "Text", "Widget", "Object"; otherwise as every wrapper.
  const KtDArray<KtStr>& classes(const KtStr& path) override;

  static void registerCommands(TclHandler* handler);
  static int handleStringCommand(int argc, const char** argv, void* record);
  static int handleSetStringCommand(int argc, const char** argv, void* record);
  // Runs Text:<method>. Result: the text for string, empty for setstring;
  // "Widget has been destroyed" on a wrapper without a widget.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);
};
