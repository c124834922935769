#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Label.h>

#include <algorithm>
#include <vector>

#include "tests/support/TestSupport.h"
#include "widgets/KwUtil.h"
#include "widgets/KwXftDraws.h"

// Labels drawn and then destroyed, by themselves or with the form that holds
// them, keep nothing of the Xft draws Motif made for their windows (the test
// shell frees them as the program does); left to Motif, each would keep
// about 120 bytes for good. Under AddressSanitizer a label's round keeps
// about 50 bytes besides, which a plain build does not.
TEST(KwXftDraws, DestroyedWindowsKeepNoDraw) {
  ZTCL_WIDGET_SHELL(shell);
  if (!testsupport::heapIsCounted()) GTEST_SKIP() << "the heap is counted under AddressSanitizer only";
  Widget form = widgettest::managedForm(shell.shell(), "f");
  XtVaSetValues(form, XmNwidth, 300, XmNheight, 200, static_cast<void*>(nullptr));
  XtRealizeWidget(shell.shell());
  const int kLabels = 4, kWarmUp = 3, kRounds = 9;
  for (bool withForm : {false, true}) {
    auto round = [&] {
      Widget parent = withForm ? widgettest::managedForm(form, "g") : form;
      std::vector<Widget> labels;
      for (int i = 0; i < kLabels; ++i) {
        Widget label = XmCreateLabel(parent, const_cast<char*>("l"), nullptr, 0);
        XtVaSetValues(label, XmNy, 30 * i, static_cast<void*>(nullptr));
        XtManageChild(label);
        labels.push_back(label);
      }
      KwProcessPendingEvents(shell.shell());  // the labels are drawn
      if (withForm)
        XtDestroyWidget(parent);
      else
        for (Widget label : labels) XtDestroyWidget(label);
      KwProcessPendingEvents(shell.shell());
    };
    for (int i = 0; i < kWarmUp; ++i) round();
    std::vector<long long> kept;
    for (int i = 0; i < kRounds; ++i) {
      long long before = testsupport::heapInUse();
      round();
      kept.push_back(testsupport::heapInUse() - before);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_LE(kept[kRounds / 2], kLabels * 80) << (withForm ? "with the form" : "by themselves");
  }
}
