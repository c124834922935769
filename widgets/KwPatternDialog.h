#pragma once
// KwPatternDialog asks for a wildcard pattern with which a list selects its
// items ("Select By Pattern"): a text field "patternText" with an "Apply"
// button, the toggle "Allow partial matches" (initially set), and a single
// Close button that hides the dialog. "Apply" and Return in the text call the
// owner's pattern handler, which reads pattern(); without a handler they do
// nothing. The owner sets hideLabel, hasChildArea (an extra form "childArea"
// below the toggle for its own widgets), the handler and clientData before create.

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/KtStr.h"
#include "widgets/KwDialog.h"
#include "widgets/KwSpringBox.h"

class KwPatternDialog : public KwDialog<KwPatternDialog> {
public:
  using PatternHandler = void (*)(KwPatternDialog* dialog, void* clientData);

  // Title "Select By Pattern", one Close button.
  KwPatternDialog();
  ~KwPatternDialog() override;

  // The framework's show, then the keyboard focus goes to the pattern text.
  void show() override;
  void createContents(Widget childArea) override;

  // "*" for an empty text; otherwise the text, between two asterisks while
  // partial matches are allowed.
  KtStr pattern() const;

  Widget patternText() const { return patternText_; }
  Widget matchSubstringsToggle() const { return matchSubstringsToggle_; }
  Widget extraArea() const { return extraArea_; }
  Widget applyButton() const { return applyButton_; }

  uint8_t hideLabel = 0;
  uint8_t hasChildArea = 0;
  PatternHandler patternCallback = nullptr;

private:
  static void runPattern(Widget, XtPointer dialog, XtPointer);

  Widget patternText_ = nullptr;
  Widget matchSubstringsToggle_ = nullptr;
  Widget extraArea_ = nullptr;
  Widget applyButton_ = nullptr;
  KwSpringBox springBox_;
};
