#include "tests/widgets/DialogTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "base/KtMessageStack.h"
#include "tests/support/TestSupport.h"
#include "widgets/KwFSDialog.h"
#include "widgets/KwTextField.h"
#include "widgets/TclwKwFileSelectionDialogWidget.h"

namespace ZTCL_TEST_FILE_ID {

using testsupport::TempDir;

// The accept procedures of the file commands on a shown dialog whose
// selection line holds the path: which box comes up, what it says, and the answer.
TEST(TclwKwFileSelectionDialogWidget, AcceptProceduresCheckThePath) {
  ZTCL_WIDGET_SHELL(shell);
  TempDir dir;
  std::ofstream(dir / "take.mot") << "x\n";
  using Check = int (*)(KwFSDialog*, void*);
  struct Case {
    Check check;
    const char* name;
    const char* box;       // the box that comes up, null for none
    unsigned char button;  // pressed in a question box
    int answer;
  } cases[] = {
      {TclwCheckSavePath, "take.mot", "questionMessageBox", XmDIALOG_CANCEL_BUTTON, 0},
      {TclwCheckSavePath, "take.mot", "questionMessageBox", XmDIALOG_OK_BUTTON, 1},
      {TclwCheckSavePath, "new.mot", nullptr, 0, 1},
      {TclwCheckOpenPath, "take.mot", nullptr, 0, 1},
      {TclwCheckOpenPath, "", "exceptionDialog", 0, 0},  // the directory itself
      {TclwCheckOpenPath, "missing.mot", "exceptionDialog", 0, 0},
  };
  for (const Case& c : cases) {
    KwFSDialog dialog;
    dialog.setDirectory(dir.path().c_str(), false);
    dialog.create(shell.shell(), "fs");
    dialog.show();
    KwTextFieldSetString(dialog.selectionText(), (dir / c.name).c_str());
    std::string seen;
    widgettest::BoxDriver driver(shell.shell(), c.box ? c.box : "noBox", [&](Widget box) {
      if (c.button) {
        seen = widgettest::messageOf(box);
        widgettest::press(box, c.button);
      } else {
        seen = XtName(box);
        dialogtest::press(XtNameToWidget(box, "*CloseBtn"));
      }
    });
    EXPECT_EQ(c.check(&dialog, nullptr), c.answer) << c.name;
    EXPECT_EQ(driver.done(), c.box != nullptr) << c.name;
    if (c.button) {
      EXPECT_EQ(seen, "File exists.  Overwrite?");
    }
    EXPECT_FALSE(KtGlobalMessages().hasMessages()) << c.name;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
