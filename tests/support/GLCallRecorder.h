#pragma once
// GLCallRecorder records, in order, the GL calls a test names while it lives,
// for tests that check what was drawn rather than how it looks. Every call
// still reaches GL. The entry points that can be recorded are those listed in
// GLRecordedCalls.def: the build links each GL test program
// (ztcl_add_gl_unit_tests) with the linker's --wrap for each of them, so calls
// from the libraries under test are seen too, but calls made inside GLU or
// through extension pointers are not.
//
// Use:
//   testgl::GLCallRecorder rec({"glBegin", "glEnd", "glVertex*", "glNormal3fv"});
//   KgDrawArrow(arrow);
//   EXPECT_EQ(rec.primitives().size(), 10u);
//   EXPECT_EQ(rec.count("glVertex3fv"), 36);
//
// A name ending in "*" stands for every listed name that begins with the rest.
// A name that matches nothing listed fails the test. One recorder at a time.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testgl {

// One recorded call: its name and its argument values (GL enumerations as
// numbers, vectors and matrices element by element, pointers as addresses).
struct GLCall {
  std::string name;
  std::vector<double> args;
};

// The calls from one glBegin to its glEnd, both excluded; mode is glBegin's.
struct GLPrimitive {
  unsigned mode = 0;
  std::vector<GLCall> calls;
  // The calls whose names begin with "glVertex".
  std::vector<GLCall> vertices() const;
};

class GLCallRecorder {
public:
  explicit GLCallRecorder(std::initializer_list<const char*> names);
  ~GLCallRecorder();
  GLCallRecorder(const GLCallRecorder&) = delete;
  GLCallRecorder& operator=(const GLCallRecorder&) = delete;

  const std::vector<GLCall>& calls() const { return calls_; }
  // How many calls of that name were recorded.
  int count(const std::string& name) const;
  // The recorded names joined by blanks.
  std::string sequence() const;
  // The glBegin/glEnd pairs among the recorded calls (record both).
  std::vector<GLPrimitive> primitives() const;
  void clear() { calls_.clear(); }

  // Called by the wrappers.
  void add(int id, std::vector<double>&& args);
  bool wants(int id) const { return wanted_[size_t(id)]; }

private:
  std::vector<bool> wanted_;
  std::vector<GLCall> calls_;
};

}  // namespace testgl
