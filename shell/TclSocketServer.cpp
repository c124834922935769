/*
 * Serves Tcl commands to one local peer at a time, over a loopback TCP port or over an owner-only
 * Unix socket file in a shared sticky directory. The caller calls poll repeatedly. Each call
 * accepts a connection when none is open, refuses socket-file peers of another user, sends queued
 * output in bounded steps, and reads new input only once all queued output has been taken. Input
 * lands in a block buffer that receive consumes piece by piece; the line server splits it into
 * lines without carriage returns and passes over-long lines on in pieces. A write first sends
 * directly and queues the rest; a stalled peer or too much unread output closes the connection.
 */
#include "shell/TclSocketServer.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KtEnv.h"
#include "base/KtSocket.h"
#include "base/KtSystem.h"
#include "shell/TclInterp.h"

namespace {

constexpr int kBacklog = 5;
constexpr int kLastPort = 65535;
// The pieces of a line too long to be held whole, after its first.
constexpr size_t kLinePiece = 1 << 16;
// The most read from the connection at once.
constexpr size_t kBlock = 1 << 16;
// How long output may wait for a peer that takes none of it.
constexpr std::chrono::seconds kWriteStall(TclSocketServer::kWriteStallSeconds);
// The most one step sends, and about the longest it may last: the socket
// seldom takes more at once, and a peer that reads as fast as it is fed
// cannot keep the step going.
constexpr size_t kSendStep = size_t(1) << 20;
constexpr std::chrono::milliseconds kSendStepTime(20);

using Clock = std::chrono::steady_clock;

// Commands run programs; their children never inherit the command sockets.
void keepFromChildren(int fd) { fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Only a socket file of this user counts as its own; only such a stale file is removed before
// binding or when closing.
bool isOwnSocketFile(const struct stat& st) { return S_ISSOCK(st.st_mode) && st.st_uid == geteuid(); }

// A plain file name: no directory part, not "." or "..".
bool isPlainName(const KtStr& name) {
  // Example: "srv" is plain; "a/b", "." and "" are not.
  if (name.length() == 0 || name == "." || name == "..") return false;
  int slash;
  return !name.find('/', &slash);
}

// Makes the shared socket directory when it is missing (sticky and writable by
// all, whatever the umask) and checks that it is a real directory in which no
// other user can remove or replace this user's files. Tells why on standard
// error when it is not.
bool prepareSocketDir(const char* dir) {
  struct stat st;
  // lstat does not follow links, so a symlink put in place of the directory fails the directory
  // check below.
  if (lstat(dir, &st) != 0) {
    if (errno != ENOENT) {
      std::cerr << "Couldn't use socket directory " << dir << ": " << KtErrorText(errno).chars() << "\n";
      return false;
    }
    // The chmod restores the bits that the umask may have removed from 01777. EEXIST means another
    // process made the directory after the lstat, so it is looked at again.
    if (mkdir(dir, 01777) == 0) {
      chmod(dir, 01777);
    } else if (errno != EEXIST) {
      std::cerr << "Couldn't create socket directory " << dir << ": " << KtErrorText(errno).chars() << "\n";
      return false;
    }
    if (lstat(dir, &st) != 0) {
      std::cerr << "Couldn't use socket directory " << dir << ": " << KtErrorText(errno).chars() << "\n";
      return false;
    }
  }
  if (!S_ISDIR(st.st_mode)) {
    std::cerr << "Couldn't use socket directory " << dir << ": it is no directory\n";
    return false;
  }
  // A directory others can write to is accepted only with the sticky bit set.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
    std::cerr << "Couldn't use socket directory " << dir << ": others may write to it and it is not sticky\n";
    return false;
  }
  return true;
}

}  // namespace

TclSocketServer::~TclSocketServer() {
  closeConnection();
  close();
}

void TclSocketServer::listen() {
  // Does nothing while already listening. A port takes precedence over a socket name; with neither
  // set, nothing listens.
  if (listener_ >= 0) return;
  if (port_ != 0)
    listenOnPort();
  else if (!socketName_.isNull())
    listenOnSocketFile();
}

void TclSocketServer::listenOnPort() {
  if (port_ < 1 || port_ > kLastPort) {
    std::cerr << "Couldn't listen for Tcl commands: port " << port_ << " is out of range\n";
    return;
  }
  // Tries the ports upward while binding fails with EADDRINUSE: with 5000 busy and 5001 free, it
  // listens on 5001, and port_ becomes 5001 only then. Any other error stops the search.
  for (int port = port_;; ++port) {
    int fd = SocketCreate();
    if (fd < 0) {
      std::cerr << "Couldn't open a socket for Tcl commands: " << KtErrorText(errno).chars() << "\n";
      return;
    }
    // Only local peers can reach it; no address reuse.
    if (SocketBindLoopback(fd, port) >= 0 && SocketListen(fd, kBacklog) == 0) {
      keepFromChildren(fd);
      listener_ = fd;
      port_ = port;
      std::cerr << "Listening on port " << port << "\n";
      return;
    }
    // Saved because close may change errno.
    int error = errno;
    ::close(fd);
    if (error != EADDRINUSE) {
      std::cerr << "Couldn't listen for Tcl commands on port " << port << ": " << KtErrorText(error).chars() << "\n";
      return;
    }
    if (port == kLastPort) {
      std::cerr << "Couldn't listen for Tcl commands: every port from " << port_ << " to " << kLastPort
                << " is in use\n";
      return;
    }
  }
}

void TclSocketServer::listenOnSocketFile() {
  if (!isPlainName(socketName_)) {
    std::cerr << "Couldn't create socket file: \"" << socketName_.chars() << "\" is no plain file name\n";
    return;
  }
  if (!prepareSocketDir(socketDir_.chars())) return;
  KtStr path = socketDir_ + "/" + socketName_;
  struct stat st;
  if (lstat(path.chars(), &st) == 0) {
    if (!isOwnSocketFile(st)) {
      std::cerr << "Couldn't create socket file: file " << path.chars() << " already exists\n";
      return;
    }
    // Removes a stale socket file of this user, so that binding the path can succeed.
    unlink(path.chars());
  }
  // Owner-only from the moment it exists.
  mode_t oldMask = umask(077);
  int fd = UnixSocketOpenServer(path.chars(), kBacklog);
  // Saved so that perror reports the open's error after the umask is restored.
  int error = errno;
  umask(oldMask);
  if (fd < 0) {
    std::cerr << "Couldn't open file socket \"" << path.chars() << "\"\n" << std::flush;
    errno = error;
    perror("error");
    return;
  }
  chmod(path.chars(), 0600);
  keepFromChildren(fd);
  listener_ = fd;
  socketPath_ = path;
  const KtStr& app = KtApplicationName();
  if (!app.isNull()) std::cerr << app.chars() << ": ";
  std::cerr << "Listening for Tcl commands via socket file " << path.chars() << ".\n";
}

bool TclSocketServer::peerAllowed(int fd) {
  sockaddr_storage address;
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  // Non-Unix sockets are let through. For a Unix socket, SO_PEERCRED gives the user of the
  // connecting process.
  if (address.ss_family != AF_UNIX) return true;  // the TCP listener is bound to 127.0.0.1
  ucred peer;
  socklen_t peerLength = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0) {
    std::cerr << "Refused a Tcl command connection: the peer's user is unknown\n";
    return false;
  }
  if (peer.uid != geteuid()) {
    std::cerr << "Refused a Tcl command connection from user " << peer.uid << "\n";
    return false;
  }
  return true;
}

bool TclSocketServer::poll() {
  // A call made while another poll is still running, for example from within receive or a
  // callback, returns false at once.
  if (busy_) return false;
  busy_ = true;
  bool worked = false;
  if (connection_ < 0) {
    int fd = listener_ >= 0 ? SocketAcceptReady(listener_) : -1;
    if (fd < 0) {
      busy_ = false;
      return false;
    }
    if (!peerAllowed(fd)) {
      ::close(fd);
      busy_ = false;
      return false;
    }
    keepFromChildren(fd);
    connection_ = fd;
    // A new connection starts with no buffered block and no partial line.
    dropBlock();
    discardInput();
    connectionOpened();
    worked = true;
  }
  // Nothing more of the peer's runs before it has taken what is waiting.
  if (connection_ >= 0 && outputBytes_ > 0) {
    if (sendStep()) worked = true;
    if (outputBytes_ > 0) {
      busy_ = false;
      return worked;
    }
  }
  // Reads only after the last block was fully consumed. A result of 0 means the peer closed; any
  // error other than EAGAIN or EWOULDBLOCK also ends the connection.
  if (connection_ >= 0 && blockAt_ == blockEnd_) {
    block_.resize(kBlock);
    ssize_t n;
    do {
      n = recv(connection_, block_.data(), kBlock, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      blockAt_ = 0;
      blockEnd_ = size_t(n);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      peerClosed();
    }
  }
  if (connection_ >= 0 && blockAt_ < blockEnd_) {
    // Moves at least one byte so progress is always made. Example: of 100 bytes, receive takes 40
    // and ends a turn; the next poll resumes at byte 40 without calling recv.
    blockAt_ += std::max<size_t>(1, receive(block_.data() + blockAt_, blockEnd_ - blockAt_));
    worked = true;
  }
  // Whatever ended the connection, its bytes go with it.
  if (connection_ < 0) dropBlock();
  busy_ = false;
  return worked;
}

void TclSocketServer::dropBlock() { blockAt_ = blockEnd_ = 0; }

// Unlike closeConnection, this also discards the partial line and calls connectionClosed. poll
// drops the block afterwards.
void TclSocketServer::peerClosed() {
  ::close(connection_);
  connection_ = -1;
  dropOutput();
  discardInput();
  connectionClosed();
}

bool TclSocketServer::mayWrite() {
  if (connection_ < 0) return false;
  // Queued output up to kOutputSlack is allowed; the message shows the limit in MB (the value
  // shifted right by 20).
  if (outputBytes_ <= kOutputSlack) return true;
  std::cerr << "Closed the Tcl command connection: the peer left more than " << (kOutputSlack >> 20)
            << " MB of output unread.\n";
  peerClosed();
  return false;
}

// Sends directly only when nothing is queued, so that bytes keep their order. Returns the bytes
// sent (at most kSendStep), 0 when the socket is full, or -1 after closing. It also restarts the
// stall clock.
long TclSocketServer::sendFirst(const char* bytes, size_t n) {
  if (outputBytes_ > 0) return 0;
  takenAt_ = Clock::now();
  ssize_t w;
  do {
    w = send(connection_, bytes, std::min(n, kSendStep), MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (w < 0 && errno == EINTR);
  if (w >= 0) return long(w);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  peerClosed();
  return -1;
}

void TclSocketServer::write(const char* text) {
  if (!text || !*text || !mayWrite()) return;
  size_t n = strlen(text);
  long sent = sendFirst(text, n);
  // Nothing is queued when all was sent or the connection is gone.
  if (sent < 0 || size_t(sent) == n) return;
  text += sent;
  n -= size_t(sent);
  // Short texts, as the prompts of a command's lines, share one piece.
  if (!output_.empty() && output_.back().size() < kSendStep && n < kSendStep)
    output_.back().append(text, n);
  else
    output_.emplace_back(text, n);
  outputBytes_ += n;
}

void TclSocketServer::write(std::string&& text) {
  if (text.empty() || !mayWrite()) return;
  long sent = sendFirst(text.data(), text.size());
  if (sent < 0 || size_t(sent) == text.size()) return;
  outputBytes_ += text.size() - size_t(sent);
  // sent can be nonzero only when the queue was empty, so the sent prefix is skipped through
  // outputAt_ when this piece becomes the front.
  if (output_.empty()) outputAt_ = size_t(sent);
  output_.push_back(std::move(text));
}

bool TclSocketServer::sendStep() {
  const Clock::time_point start = Clock::now();
  size_t sent = 0;
  // Stops after kSendStep bytes, when the socket is full, or after kSendStepTime.
  while (outputBytes_ > 0 && sent < kSendStep) {
    const std::string& first = output_.front();
    ssize_t w = send(connection_, first.data() + outputAt_, std::min(first.size() - outputAt_, kSendStep - sent),
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (w < 0) {
      peerClosed();  // the peer is gone
      return sent > 0;
    }
    sent += size_t(w);
    outputBytes_ -= size_t(w);
    outputAt_ += size_t(w);
    if (outputAt_ == first.size()) {
      output_.pop_front();
      outputAt_ = 0;
    }
    if (Clock::now() - start >= kSendStepTime) break;
  }
  const Clock::time_point now = Clock::now();
  // Any progress restarts the stall clock. Output that waits kWriteStall with nothing taken closes
  // the connection.
  if (sent > 0) {
    takenAt_ = now;
  } else if (outputBytes_ > 0 && now - takenAt_ >= kWriteStall) {
    std::cerr << "Closed the Tcl command connection: the peer took no output for " << kWriteStallSeconds
              << " seconds.\n";
    peerClosed();
  }
  return sent > 0;
}

void TclSocketServer::dropOutput() {
  // Swapping with an empty deque also releases the memory of the queued pieces.
  std::deque<std::string>().swap(output_);
  outputAt_ = 0;
  outputBytes_ = 0;
}

void TclSocketServer::closeConnection() {
  if (connection_ < 0) return;
  // Closes without calling connectionClosed and without discarding the partial line.
  shutdown(connection_, SHUT_RD);
  ::close(connection_);
  connection_ = -1;
  dropOutput();
  dropBlock();
}

void TclSocketServer::close() {
  if (listener_ < 0) return;
  ::close(listener_);
  listener_ = -1;
  if (socketPath_.isNull()) return;
  struct stat st;
  // The file is removed only if it is still a socket of this user, so a file someone else put
  // there is left alone.
  if (lstat(socketPath_.chars(), &st) == 0 && isOwnSocketFile(st)) unlink(socketPath_.chars());
  socketPath_ = KtStr();
}

size_t TclLineSocketServer::receive(const char* bytes, size_t n) {
  // Lowered here. discardInput, when called during endLine, raises it, which stops consumption so
  // the rest stays in the block for later polls.
  turnEnded_ = false;
  const char* p = bytes;
  const char* end = bytes + n;
  while (p < end) {
    // Example: "ab\r\ncd" collects "ab", drops the carriage return, ends the line, then collects
    // "cd" without ending a line, and returns 6.
    const char* lineEnd = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    const char* stop = lineEnd ? lineEnd : end;
    // Carriage returns are no part of the line.
    while (p < stop) {
      const char* cr = static_cast<const char*>(memchr(p, '\r', size_t(stop - p)));
      const char* cut = cr ? cr : stop;
      collect(p, size_t(cut - p));
      p = cr ? cr + 1 : stop;
    }
    if (!lineEnd) break;
    ++p;
    endLine();
    if (turnEnded_) break;
  }
  // Returns the bytes consumed; this is fewer than n when a turn ended early.
  return size_t(p - bytes);
}

void TclLineSocketServer::discardInput() {
  std::string().swap(line_);
  overlong_ = false;
  turnEnded_ = true;
}

void TclLineSocketServer::collect(const char* bytes, size_t n) {
  while (n > 0) {
    // The first piece may hold kMaxCommandLength bytes, later pieces kLinePiece. A full buffer is
    // passed on only when more bytes arrive, so a line of exactly the limit is not over-long.
    const size_t most = overlong_ ? kLinePiece : size_t(TclInterp::kMaxCommandLength);
    if (line_.size() >= most) {
      overlong_ = true;
      linePart(line_.data(), line_.size());
      line_.clear();
      continue;
    }
    const size_t take = std::min(n, most - line_.size());
    line_.append(bytes, take);
    bytes += take;
    n -= take;
  }
}

void TclLineSocketServer::endLine() {
  if (overlong_) {
    overlong_ = false;
    if (!line_.empty()) linePart(line_.data(), line_.size());
    std::string().swap(line_);
    longLineEnded();
    return;
  }
  // A long line's storage goes with it.
  std::string line;
  // A buffer that grew past 1 MiB is handed over and freed after handling; a smaller one is copied
  // so line_ keeps its storage. Either way line_ is already empty when handleLine runs.
  if (line_.capacity() > (1u << 20))
    line.swap(line_);
  else
    line = line_;
  line_.clear();
  handleLine(line.data(), line.size());
}
