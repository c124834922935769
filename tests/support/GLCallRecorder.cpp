// Google Test comes before the GL headers.
#include <gtest/gtest.h>

#include "tests/support/GLCallRecorder.h"

#include <GL/gl.h>

#include <type_traits>

namespace testgl {
namespace {

// Built from the same .def list as kWrappedNames and in the same order, so each k_ id indexes its
// name there and kWrappedCount is the number of entries.
enum WrappedId {
#define ZTCL_GL_WRAP(ret, name, params, forward, record) k_##name,
#include "tests/support/GLRecordedCalls.def"
#undef ZTCL_GL_WRAP
  kWrappedCount
};

const char* const kWrappedNames[] = {
#define ZTCL_GL_WRAP(ret, name, params, forward, record) #name,
#include "tests/support/GLRecordedCalls.def"
#undef ZTCL_GL_WRAP
};

// Set by the recorder's constructor and cleared by its destructor; the wrappers record only while
// it is non-null.
GLCallRecorder* gActive = nullptr;

// n values read at p.
struct Span {
  template <class T>
  Span(const T* p, int n) {
    for (int i = 0; i < n; ++i) values.push_back(double(p[i]));
  }
  std::vector<double> values;
};

void append(std::vector<double>& out, const Span& s) { out.insert(out.end(), s.values.begin(), s.values.end()); }

template <class T>
void append(std::vector<double>& out, T v) {
  // Pointers are recorded as their address converted to double, so only identity can be compared.
  if constexpr (std::is_pointer_v<T>)
    out.push_back(double(reinterpret_cast<uintptr_t>(v)));
  else
    out.push_back(double(v));
}

// Flattens every argument into one list in order; a Span contributes all of its values, e.g.
// values(3, Span(p, 2)) gives {3, p[0], p[1]}.
template <class... A>
std::vector<double> values(const A&... a) {
  std::vector<double> out;
  (append(out, a), ...);
  return out;
}

bool matches(const char* pattern, const char* name) {
  std::string p(pattern);
  // A trailing '*' matches by prefix, so "glVertex*" takes glVertex3f and a lone "*" takes every
  // name; any other pattern must match exactly.
  if (!p.empty() && p.back() == '*') return std::string(name).compare(0, p.size() - 1, p, 0, p.size() - 1) == 0;
  return p == name;
}

}  // namespace

GLCallRecorder::GLCallRecorder(std::initializer_list<const char*> names) : wanted_(kWrappedCount, false) {
  for (const char* pattern : names) {
    bool found = false;
    for (int id = 0; id < kWrappedCount; ++id)
      if (matches(pattern, kWrappedNames[id])) wanted_[size_t(id)] = found = true;
    // A pattern that matches nothing fails the test rather than silently recording nothing.
    if (!found) ADD_FAILURE() << pattern << " is not in GLRecordedCalls.def";
  }
  // The new recorder still takes over, and the older one's destructor then leaves gActive alone.
  if (gActive) ADD_FAILURE() << "a GLCallRecorder is already recording";
  gActive = this;
}

GLCallRecorder::~GLCallRecorder() {
  if (gActive == this) gActive = nullptr;
}

void GLCallRecorder::add(int id, std::vector<double>&& args) { calls_.push_back({kWrappedNames[id], std::move(args)}); }

int GLCallRecorder::count(const std::string& name) const {
  int n = 0;
  for (const GLCall& call : calls_) n += call.name == name;
  return n;
}

std::string GLCallRecorder::sequence() const {
  std::string s;
  // Names are joined by single spaces, e.g. "glBegin glVertex3f glEnd".
  for (const GLCall& call : calls_) s += (s.empty() ? "" : " ") + call.name;
  return s;
}

std::vector<GLPrimitive> GLCallRecorder::primitives() const {
  std::vector<GLPrimitive> out;
  bool inside = false;
  for (const GLCall& call : calls_) {
    if (call.name == "glBegin") {
      out.push_back(GLPrimitive());
      // The mode is the first recorded argument of glBegin, or 0 when no arguments were recorded.
      out.back().mode = call.args.empty() ? 0 : unsigned(call.args[0]);
      inside = true;
    } else if (call.name == "glEnd") {
      inside = false;
    } else if (inside) {
      out.back().calls.push_back(call);
    }
  }
  return out;
}

std::vector<GLCall> GLPrimitive::vertices() const {
  std::vector<GLCall> out;
  for (const GLCall& call : calls)
    if (call.name.compare(0, 8, "glVertex") == 0) out.push_back(call);
  return out;
}

}  // namespace testgl

// The wrappers the linker puts in place of the listed GL functions: record
// when asked, then forward.
using testgl::Span;
// The record list picks which parameters or Spans are stored, while forward passes the original
// arguments to the real function, whose result is returned unchanged.
#define ZTCL_GL_WRAP(ret, name, params, forward, record)                                     \
  extern "C" ret __real_##name params;                                                       \
  extern "C" ret __wrap_##name params {                                                      \
    if (testgl::gActive && testgl::gActive->wants(testgl::k_##name))                         \
      testgl::gActive->add(testgl::k_##name, testgl::values record);                         \
    return __real_##name forward;                                                            \
  }
#include "tests/support/GLRecordedCalls.def"
#undef ZTCL_GL_WRAP
