#pragma once
// Helpers shared by the motion tests: the message stack as one line, a scratch
// directory removed at the end, whole-file reads and big-endian byte builders.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/KtMessageStack.h"

namespace motiontest {

// The stacked messages, newest first, joined by " | "; clears the stack.
inline std::string takeMessages() {
  std::string s;
  for (KtMessage* m = KtGlobalMessages().top(); m; m = m->next()) {
    if (!s.empty()) s += " | ";
    s += m->text().chars();
  }
  KtGlobalMessages().clear();
  return s;
}

class TempDir {
public:
  TempDir() {
    char tmpl[] = "/tmp/kamotionXXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    pid_t pid = fork();
    if (pid == 0) {
      execlp("rm", "rm", "-rf", path_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status;
    waitpid(pid, &status, 0);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string fixture(const std::string& name) {
  const char* root = getenv("ZTCL_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/motion/data/" + name;
}

inline std::string be32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = char((v >> (24 - 8 * i)) & 0xff);
  return s;
}

inline std::string be16(uint32_t v) { return std::string{char((v >> 8) & 0xff), char(v & 0xff)}; }

inline std::string floatBits(float f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof f, "32-bit floats");
  __builtin_memcpy(&bits, &f, 4);
  return be32(bits);
}

}  // namespace motiontest
