#pragma once
// Built-in file fixtures for tests: line arrays "begin 644 <name>", the data
// uuencoded 45 bytes a line, "`" and "end", and archives made of several.
#include <algorithm>
#include <string>
#include <vector>

namespace uufixture {

// gzip -n of "set x 1\n".
inline const std::string kGzSetX(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x2b\x4e\x2d\x51\xa8\x50\x30\xe4\x02\x00\xb4\x6a\x4f\x7f\x08\x00\x00\x00",
    28);

inline char uuChar(unsigned v) { return v ? char((v & 63) + 32) : '`'; }

inline std::vector<std::string> uuLines(const std::string& name, const std::string& data) {
  std::vector<std::string> lines{"begin 644 " + name};
  for (size_t at = 0; at < data.size(); at += 45) {
    size_t n = std::min<size_t>(45, data.size() - at);
    std::string line(1, uuChar(unsigned(n)));
    for (size_t i = 0; i < n; i += 3) {
      unsigned char b[3] = {0, 0, 0};
      for (size_t k = 0; k < 3 && i + k < n; ++k) b[k] = static_cast<unsigned char>(data[at + i + k]);
      line += uuChar(b[0] >> 2);
      line += uuChar(((b[0] & 3) << 4) | (b[1] >> 4));
      line += uuChar(((b[1] & 15) << 2) | (b[2] >> 6));
      line += uuChar(b[2] & 63);
    }
    lines.push_back(line);
  }
  lines.push_back("`");
  lines.push_back("end");
  return lines;
}

// Keeps the texts of one or more built-in files and their pointer array: each
// file's lines and a null entry, and a final null entry for an archive.
class Lines {
public:
  Lines& add(const std::string& name, const std::string& data) {
    for (std::string& l : uuLines(name, data)) texts_.push_back(l);
    texts_.push_back(std::string(1, '\0'));  // marks a null entry
    return *this;
  }
  const char* const* file() { return build(false); }
  const char* const* archive() { return build(true); }

private:
  const char* const* build(bool archive) {
    ptrs_.clear();
    for (const std::string& t : texts_) ptrs_.push_back(t.size() == 1 && t[0] == '\0' ? nullptr : t.c_str());
    if (archive) ptrs_.push_back(nullptr);
    return ptrs_.data();
  }
  std::vector<std::string> texts_;
  std::vector<const char*> ptrs_;
};

}  // namespace uufixture
