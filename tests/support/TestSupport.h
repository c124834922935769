#pragma once
// Small helpers shared by the unit tests: the global message stack as one
// line, whole-file reads and writes, fixture paths, a scratch directory, a
// scoped environment variable, a file size limit and a stream buffer that
// make writes fail, the heap in use, and a pinhole camera as DLT coefficients.
// A TempDir owns its directory and everything in it, and removes them when it
// goes; nothing here starts a program or touches a path outside the ones it is
// given.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/KtArray.h"
#include "base/KtMessageStack.h"
#include "base/KtSocket.h"
#include "base/KtSystem.h"
#include "tests/support/MachineLock.h"
#include "tests/support/TimeScale.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizers' allocator interface, whose header not every compiler ships.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace testsupport {

// The global stack, newest first, joined by " | "; clears it. With
// markWarnings, each warning reads "Warning: <text>".
inline std::string takeMessages(bool markWarnings = false) {
  std::string s;
  for (KtMessage* m = KtGlobalMessages().top(); m; m = m->next()) {
    if (!s.empty()) s += " | ";
    if (markWarnings && m->isWarning()) s += "Warning: ";
    s += m->text().chars();
  }
  KtGlobalMessages().clear();
  return s;
}

// The oldest entry of the global stack, the first reason pushed ("" for an
// empty stack); clears the stack.
inline std::string takeOldestMessage() {
  std::string s;
  for (KtMessage* m = KtGlobalMessages().top(); m; m = m->next()) s = m->text().chars();
  KtGlobalMessages().clear();
  return s;
}

// The whole file as bytes; empty when it cannot be opened.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file with the bytes; a failed write or close fails the test.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path.string();
}

// Writes a binary Netpbm image of 8-bit channels, rows top first, pixels
// without padding: 1 channel as PGM, 3 as PPM, 2 and 4 as PAM with alpha.
inline void writeNetpbm(const std::filesystem::path& path, int width, int height, int channels,
                        const std::string& pixels) {
  std::ostringstream header;
  if (channels == 1 || channels == 3) {
    header << (channels == 1 ? "P5\n" : "P6\n") << width << " " << height << "\n255\n";
  } else {
    header << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << channels
           << "\nMAXVAL 255\nTUPLTYPE " << (channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") << "\nENDHDR\n";
  }
  if (pixels.size() != size_t(width) * size_t(height) * size_t(channels)) ADD_FAILURE() << "pixel count for " << path;
  writeFile(path, header.str() + pixels);
}

// What a writer to a FILE stream writes: write(FILE*) runs on an in-memory
// stream and its result goes to `ok`.
template <class Write>
std::string writtenToFile(Write write, bool* ok = nullptr) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  bool result = write(out);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  if (ok) *ok = result;
  return s;
}

// Runs read(FILE*) on a stream over the text and returns its result.
template <class Read>
bool readFromFile(const std::string& text, Read read) {
  FILE* in = text.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  bool result = read(in);
  std::fclose(in);
  return result;
}

// A stream buffer that takes `room` characters into `text`, then refuses every
// write: a device that fills up part-way through a writer.
class LimitedBuffer : public std::streambuf {
public:
  explicit LimitedBuffer(size_t room) : room_(room) {}
  std::string text;

protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (text.size() >= room_) return traits_type::eof();
    text += char(c);
    return c;
  }

private:
  size_t room_;
};

// A test fixture that starts and ends each test with an empty global message stack.
class MessageStackTest : public testing::Test {
protected:
  void SetUp() override { KtGlobalMessages().clear(); }
  void TearDown() override { KtGlobalMessages().clear(); }
};

// A hand-made fixture: tests/<folder>/data/<name> of the source tree, found
// through ZTCL_SOURCE_DIR, which CTest sets.
inline std::string fixturePath(const std::string& folder, const std::string& name) {
  const char* root = std::getenv("ZTCL_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/" + folder + "/data/" + name;
}

// Sets an environment variable for one scope and restores its previous state.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_, old_;
  bool had_ = false;
};

// A fresh directory under the system's temporary directory, removed with its
// contents at the end.
class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ztcl-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the directory itself, sorted; hidden ones included.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

private:
  std::string path_;
};

// While it lives, a write that would take any regular file past `bytes` fails
// (with EFBIG; SIGXFSZ is ignored), in this process and in the programs it
// starts: a full disk for the code under test, without a file system of its own.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "setrlimit: " << std::strerror(errno);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  struct rlimit old_;
  sighandler_t oldHandler_;
};

// Saves to path once, then again on a disk with room for 8 bytes more, where
// the second save must fail and leave the first file byte for byte. Returns
// the messages of the failed save, newest first, joined by " | ".
inline std::string saveTwiceOnAFullDisk(const std::string& path, const std::function<bool(const char*)>& save) {
  if (!save(path.c_str())) {
    ADD_FAILURE() << "first save of " << path << ": " << takeMessages();
    return "";
  }
  std::string before = readFile(path);
  EXPECT_FALSE(before.empty()) << path;
  {
    FileSizeLimit full(8);
    EXPECT_FALSE(save(path.c_str())) << path;
  }
  EXPECT_EQ(readFile(path), before) << path;
  return takeMessages();
}

// The local port a socket is bound to.
inline unsigned localPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  return ntohs(a.sin_port);
}

// A body behind its 16-bit big-endian length, as the ZRVP protocol frames it.
inline std::string framed(const std::string& body) {
  return std::string(1, char(body.size() >> 8)) + char(body.size() & 255) + body;
}

// The far end of a loopback TCP connection, for tests that play a protocol's
// other side: a plain blocking socket, made by connecting or by adopting an
// accepted descriptor, closed with the object.
struct TcpPeer {
  TcpPeer() = default;
  // Connects to 127.0.0.1:port, with that receive buffer size when given.
  explicit TcpPeer(unsigned port, int receiveBuffer = 0) {
    fd = SocketCreate();
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    EXPECT_TRUE(SocketConnect(fd, "127.0.0.1", int(port)));
  }
  ~TcpPeer() {
    if (fd >= 0) close(fd);
  }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  // Takes the next connection made to the listener (5 s at most, scaled).
  void accept(int listener) {
    pollfd p{listener, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, scaledMs(5000)), 1);
    fd = ::accept(listener, nullptr, nullptr);
    EXPECT_GE(fd, 0);
  }
  void send(const std::string& bytes) { EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
  void request(const std::string& body) { send(framed(body)); }
  // Up to n bytes, waiting at most ms (scaled) for each piece; fewer at the end of the stream.
  std::string take(size_t n, int ms = 2000) {
    std::string s;
    char buf[65536];
    while (s.size() < n) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, scaledMs(ms)) <= 0) break;
      ssize_t r = recv(fd, buf, std::min(sizeof buf, n - s.size()), 0);
      if (r <= 0) break;
      s.append(buf, size_t(r));
    }
    return s;
  }
  // One packet body.
  std::string packet() {
    std::string length = take(2);
    if (length.size() < 2) return "<end>";
    return take(size_t(uint8_t(length[0])) << 8 | uint8_t(length[1]));
  }
  // True when nothing arrives within ms.
  bool quiet(int ms = 30) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 0;
  }
  // True when the stream ends (nothing else before it) within 2 s, scaled.
  bool ended() {
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, scaledMs(2000)) == 1 && recv(fd, &c, 1, 0) == 0;
  }
  // Closes with a reset, so that the other side's next send fails.
  void reset() {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
    fd = -1;
    usleep(20000);
  }
  void hangUp() {
    close(fd);
    fd = -1;
  }
  int fd = -1;
};

// Connects to 127.0.0.1:port until the listener's queue is full, so that the
// next connect is not answered; the connections stay open with the result.
// Requires: a listener with a small backlog that accepts nothing meanwhile.
inline std::vector<std::unique_ptr<TcpPeer>> fillListenQueue(unsigned port) {
  std::vector<std::unique_ptr<TcpPeer>> queued;
  for (int i = 0; i < 8; ++i) {
    auto peer = std::make_unique<TcpPeer>();
    peer->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(peer->fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    pollfd p{peer->fd, POLLOUT, 0};
    bool answered = poll(&p, 1, scaledMs(300)) == 1;
    queued.push_back(std::move(peer));
    if (!answered) break;
  }
  return queued;
}

struct Vec3 {
  double x, y, z;
};
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 unit(Vec3 a) {
  double n = std::sqrt(dot(a, a));
  return {a.x / n, a.y / n, a.z / n};
}

#if defined(__SANITIZE_ADDRESS__)
namespace heapdetail {
inline std::atomic<long long>& inUse() {
  static std::atomic<long long> bytes{0};
  return bytes;
}
inline void onMalloc(const volatile void*, size_t size) { inUse() += (long long)KtHeapBlockBytes(size); }
inline void onFree(const volatile void* p) {
  inUse() -= (long long)KtHeapBlockBytes(__sanitizer_get_allocated_size(p));
}
}  // namespace heapdetail
#endif

// The heap in use, every block counted as KtHeapBlockBytes counts it (the C
// library's allocator on a 64-bit system), from the first call on; only
// differences mean anything. Counted under AddressSanitizer, whose allocation
// hooks see every block; elsewhere heapIsCounted is false and this is 0.
inline bool heapIsCounted() {
#if defined(__SANITIZE_ADDRESS__)
  static bool hooked = __sanitizer_install_malloc_and_free_hooks(heapdetail::onMalloc, heapdetail::onFree) != 0;
  return hooked;
#else
  return false;
#endif
}
inline long long heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return heapIsCounted() ? heapdetail::inUse().load() : 0;
#else
  return 0;
#endif
}

// The eleven DLT coefficients of a pinhole camera at `eye` looking at `target`
// with focal length f in image units, scaled so that W = 1 at the world origin.
// Requires: the origin lies in front of the camera.
inline KtDArray<float> pinholeDLT(Vec3 eye, Vec3 target, double f) {
  Vec3 z = unit(target - eye);
  Vec3 x = unit(cross(z, Vec3{0, 0, 1}));
  Vec3 y = cross(x, z);
  double d = -dot(z, eye);
  KtDArray<float> L(11);
  const Vec3 axes[2] = {x, y};
  for (int r = 0; r < 2; ++r) {
    L[4 * r + 0] = float(f * axes[r].x / d);
    L[4 * r + 1] = float(f * axes[r].y / d);
    L[4 * r + 2] = float(f * axes[r].z / d);
    L[4 * r + 3] = float(-f * dot(axes[r], eye) / d / 10);
  }
  L[8] = float(z.x / d);
  L[9] = float(z.y / d);
  L[10] = float(z.z / d);
  return L;
}

// Cameras on a circle of radius 3000 around the origin, at alternating heights.
inline Vec3 ringEye(int k, int n) {
  double a = 2 * M_PI * k / n;
  return {3000 * std::cos(a), 3000 * std::sin(a), (k % 2) ? 1800.0 : 900.0};
}

}  // namespace testsupport
