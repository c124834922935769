#pragma once
// Holds, while it lives, the lock of a resource on the whole machine, such as
// a fixed port: CTest's RESOURCE_LOCK orders the tests of one run only, and
// test runs of other checkouts on the same machine may want it at the same
// time. The lock is a file in the temporary directory, taken with flock and
// let go when the holder ends, however it ends; programs it starts do not
// inherit it.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

class MachineLock {
public:
  explicit MachineLock(const std::string& resource) {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/ztcl-test-" + resource + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;  // no lock is better than no test
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~MachineLock() {
    if (fd_ >= 0) close(fd_);
  }
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

private:
  int fd_ = -1;
};

}  // namespace testsupport
