#pragma once
// KwStrDialog asks for one value in a labelled text field ("valueLabel",
// "valueText" in "textForm"), with an optional info text above it
// ("infoLabel"). OK and Cancel by default, modal, not resizable. Return in the
// field acts as OK for the layouts 1 and 2, as Apply for 4, and not at all for
// the others. The info text is used by one create and then forgotten.

#include <X11/Intrinsic.h>

#include <optional>

#include "base/KtStr.h"
#include "widgets/KwDialog.h"

class KwStrDialog : public KwDialog<KwStrDialog> {
public:
  KwStrDialog();
  ~KwStrDialog() override;

  // The framework's show; then a value that is not empty is selected whole.
  void show() override;
  void createContents(Widget childArea) override;

  KtStr value() const;
  // The insertion point goes to the end.
  void setValue(const char* text);
  void setValueLabel(const char* text);
  // Before create.
  void setInfoText(const KtStr& text) { infoText_ = text; }
  void setColumns(int columns) { columns_ = columns; }
  void setMaxLength(int length) { maxLength_ = length; }

  Widget infoLabel() const { return infoLabel_; }
  Widget valueLabel() const { return valueLabel_; }
  Widget valueText() const { return valueText_; }

private:
  static void activated(Widget, XtPointer dialog, XtPointer);

  Widget infoLabel_ = nullptr;
  Widget valueLabel_ = nullptr;
  Widget valueText_ = nullptr;
  std::optional<int> columns_;
  std::optional<int> maxLength_;
  KtStr infoText_;
  KtStr valueLabelText_ = "Value";
};
