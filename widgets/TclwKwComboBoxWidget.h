#pragma once
// TclwKwComboBoxWidget gives scripts the toolkit's combo box KwComboBox2 as
// the Tcl class "KwComboBox", made by `createkwcombobox`. Its options set the
// box up before it is created (visible items, editable, text width, label, the
// "-valueChanged" script); its methods add, select, query and remove items and
// read or set the text. Every other "Widget" command applies to the box's top
// form. Selections made by methods never run the "-valueChanged" script; the
// user's choices do.
//
// The wrapper deletes the box it made (not one handed in) and the closures of
// its scripts once the widget is gone (TclwWidgetObject.h), forgetting the
// box either way, or with itself. Once the widget is destroyed every
// "KwComboBox" method fails with "Widget has been destroyed".

#include "widgets/TclwWidgetObject.h"

class KwComboBox2;

// The box's value-changed procedure: evaluates the closure's script like TclwScriptCallback.
void TclwComboBoxValueChanged(KwComboBox2* box, void* closure);

class TclwKwComboBoxWidget : public TclwWidgetObject {
public:
  TclwKwComboBoxWidget();
  // Drives a box made elsewhere, without owning it.
  explicit TclwKwComboBoxWidget(KwComboBox2* box);
  ~TclwKwComboBoxWidget() override;

  const KtDArray<KtStr>& classes(const KtStr& path) override;
  int applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, int& i,
                   KwArgList& args, KtStr& name, Widget colourWidget) override;
  // Parses the arguments and creates the box under parent's widget, unmanaged.
  // Result: the message on failure.
  int create(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv);
  // Null once the widget is gone and the parts released.
  KwComboBox2* comboBox() const { return box_; }

  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs KwComboBox:<method>. Result: as each method says; the message on failure.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);

protected:
  void releaseParts() override;

private:
  KwComboBox2* box_;
  KwComboBox2* ownedBox_;
  KtDArray<TclwScriptClosure*> scripts_;
};
