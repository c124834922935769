#pragma once
// TclScript holds a script that runs again and again (a hook set by a script)
// as one Tcl object, so that Tcl compiles it on the first run and reuses the
// byte code while the text stays. TclInterp::eval runs it with the results of
// evaluating its text; the script may replace itself while it runs. The
// object holds one reference to the Tcl object; it is neither copied nor moved.

struct Tcl_Obj;

class TclScript {
public:
  TclScript() = default;
  ~TclScript();
  TclScript(const TclScript&) = delete;
  TclScript& operator=(const TclScript&) = delete;

  // Replaces the text; null leaves no script.
  TclScript& operator=(const char* text);
  bool isNull() const { return object_ == nullptr; }
  Tcl_Obj* object() const { return object_; }

private:
  Tcl_Obj* object_ = nullptr;
};
