#pragma once
// Helpers of the defs tests: a flat temporary directory removed at the end, the
// message stack as one text (newest first, " | " between entries), whole-file
// reads and writes, and the path of a fixture under tests/defs/data.

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/KtMessageStack.h"

class DefsTempDir {
public:
  DefsTempDir() {
    char pattern[] = "/tmp/ztcl_defsXXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
  }
  ~DefsTempDir() {
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") unlink((path_ + "/" + name).c_str());
      }
      closedir(d);
    }
    rmdir(path_.c_str());
  }
  DefsTempDir(const DefsTempDir&) = delete;
  DefsTempDir& operator=(const DefsTempDir&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

inline std::string takeMessages() {
  std::string s;
  for (KtMessage* m = KtGlobalMessages().top(); m; m = m->next()) {
    if (!s.empty()) s += " | ";
    s += m->text().chars();
  }
  KtGlobalMessages().clear();
  return s;
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string fixturePath(const std::string& name) {
  const char* root = std::getenv("ZTCL_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/defs/data/" + name;
}
