/*
 * Wraps IPv4 TCP and Unix-domain stream sockets. The free functions share process-wide state.
 * gError is set by socketFail after the optional handler runs, and SocketSend and SocketReadFully
 * clear it on entry, so callers check SocketError() after each step. gReadTimeout makes SocketRead
 * arm SIGALRM and makes KtSocket::receive set a deadline. gAlarmFired is raised by the alarm
 * handler and ends the read loop. The typed sends and reads are built on SocketSend and
 * SocketRead, so a failing piece stops the rest. KtSocket owns one descriptor and closes it on
 * destruction. It reports failures through KtPushError.
 */
#include "base/KtSocket.h"

#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "base/KtSystem.h"

namespace {

int gError = 0;
void (*gHandler)(void*) = nullptr;
void* gHandlerData = nullptr;
unsigned gReadTimeout = 0;
// volatile sig_atomic_t because SocketAlarmHandler writes it inside a signal handler while
// SocketReadFully reads it.
volatile sig_atomic_t gAlarmFired = 0;

// The handler runs before the flag is set, so during the handler SocketError() still shows the
// value cleared at the start of the call.
void socketFail() {
  if (gHandler) gHandler(gHandlerData);
  gError = 1;
}

// Returns fd on success so callers can use the result directly. address is already in network
// order. The port is cut to 16 bits, so 65537 binds port 1.
int bindTo(int fd, int port, in_addr_t address) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(uint16_t(port));
  return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
}

// On a failed bind or listen the new socket is closed, so a failure leaves no descriptor behind.
int openServer(int port, int backlog, bool reuse, in_addr_t address) {
  int fd = SocketCreate();
  if (fd < 0) return -1;
  if (reuse) SetSocketReuseAddress(fd, 1);
  if (bindTo(fd, port, address) < 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool fillUnixAddress(sockaddr_un* a, const char* path) {
  memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  // The test is >= so there is always room for the terminating zero: a path exactly as long as
  // sun_path fails with ENAMETOOLONG.
  if (strlen(path) >= sizeof a->sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  strcpy(a->sun_path, path);
  return true;
}

// A zero timeval makes select a poll that returns at once. Descriptors outside FD_SETSIZE give -1
// because an fd_set cannot hold them.
int selectOne(int fd, bool write) {
  if (fd < 0 || fd >= FD_SETSIZE) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval tv{0, 0};
  return select(fd + 1, write ? nullptr : &set, write ? &set : nullptr, write ? nullptr : nullptr, &tv);
}

KtStr errorText() { return KtErrorText(errno); }

using Clock = std::chrono::steady_clock;

// Non-blocking connect that waits at most limitMs for the answer; the socket's
// blocking mode is restored. Returns 0 or the errno of the failure.
int connectWithin(int fd, const sockaddr_in& address, long limitMs) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
  int err = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    err = errno;
    // After EINTR the connection attempt continues in the background, so it is awaited the same
    // way as EINPROGRESS.
    if (err == EINPROGRESS || err == EINTR) {
      Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
      pollfd p{fd, POLLOUT, 0};
      int n;
      for (;;) {
        // The time left is recomputed on each pass so that retries after EINTR never extend past
        // the deadline. A negative value becomes 0 for one last check, and a large one is clamped
        // to INT_MAX for poll.
        long left = long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        n = poll(&p, 1, left < 0 ? 0 : left > INT_MAX ? INT_MAX : int(left));
        if (n >= 0 || errno != EINTR) break;
      }
      if (n < 0) {
        err = errno;
      } else if (n == 0) {
        err = ETIMEDOUT;
      } else {
        // POLLOUT only means the attempt finished. SO_ERROR holds its outcome, 0 on success.
        socklen_t size = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) err = errno;
      }
    }
  }
  // The original flags are restored on every path. A failed restore is reported only when the
  // connect itself succeeded.
  if (fcntl(fd, F_SETFL, flags) < 0 && err == 0) err = errno;
  return err;
}

}  // namespace

int SocketError() { return gError; }
void SetSocketError() { gError = 1; }

void SetSocketErrorHandler(void (*handler)(void*), void* data) {
  gHandler = handler;
  gHandlerData = data;
}

void SetSocketReadTimeout(unsigned seconds) { gReadTimeout = seconds; }

unsigned GetSocketReadTimeout(unsigned* out) {
  if (out) *out = gReadTimeout;
  return gReadTimeout;
}

void SocketAlarmHandler(int) { gAlarmFired = 1; }

int SocketCreate() { return socket(AF_INET, SOCK_STREAM, 0); }

void SetSocketReuseAddress(int fd, int on) { setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); }

void SetSocketNoDelay(int fd, int on) { setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); }

int SocketBind(int fd, int port) { return bindTo(fd, port, htonl(INADDR_ANY)); }
int SocketBindLoopback(int fd, int port) { return bindTo(fd, port, htonl(INADDR_LOOPBACK)); }

int SocketListen(int fd, int backlog) { return ::listen(fd, backlog) == 0 ? 0 : -1; }

int SocketOpenServer(int port, int backlog, int reuse) {
  return openServer(port, backlog, reuse != 0, htonl(INADDR_ANY));
}
int SocketOpenServerReuse(int port, int backlog) { return SocketOpenServer(port, backlog, 1); }
int SocketOpenServerNoReuse(int port, int backlog) { return SocketOpenServer(port, backlog, 0); }
int SocketOpenLoopbackServer(int port, int backlog) {
  return openServer(port, backlog, false, htonl(INADDR_LOOPBACK));
}

int SocketAccept(int fd) { return ::accept(fd, nullptr, nullptr); }

// Only a zero result from SocketReadable, meaning nothing pending, skips the accept.
int SocketAcceptReady(int fd) { return SocketReadable(fd) != 0 ? SocketAccept(fd) : -1; }

bool MakeSocketAddress(sockaddr_in* out, const char* host, int port) {
  hostent* h = gethostbyname(host);
  // Resolution is IPv4 only and uses the first address listed.
  if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) return false;
  memset(out, 0, sizeof *out);
  out->sin_family = sa_family_t(h->h_addrtype);
  out->sin_port = htons(uint16_t(port));
  memcpy(&out->sin_addr, h->h_addr_list[0], sizeof out->sin_addr);
  return true;
}

bool SocketConnect(int fd, const char* host, int port) {
  sockaddr_in a;
  if (!MakeSocketAddress(&a, host, port)) return false;
  // EINPROGRESS counts as success: a non-blocking socket finishes connecting later.
  return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno == EINPROGRESS;
}

bool ResolveHostAddress(char* out, const char* host) {
  hostent* h = gethostbyname(host);
  if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) return false;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(h->h_addr_list[0]);
  snprintf(out, 17, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return true;
}

void HostErrorText(char* out, int size) {
  if (size < 1) return;
  snprintf(out, size_t(size), "%s", hstrerror(h_errno));
}

void SocketShutdown(int fd) { shutdown(fd, SHUT_WR); }

void SocketAbortiveClose(int fd) {
  // Linger on with a zero timeout makes close reset the connection and drop unsent data instead of
  // a normal shutdown.
  linger l{1, 0};
  if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) perror("setsockopt(2)");
  ::close(fd);
}

void SocketClose(int fd) { ::close(fd); }

void SetSocketSync(int fd) {
  if (fcntl(fd, F_SETFL, O_SYNC) < 0) {
    perror("fcntl F_SETFL,FSYNC");
    abort();
  }
}

void SetSocketNonBlock(int fd) {
  if (fcntl(fd, F_SETFL, O_NONBLOCK) < 0) {
    perror("fcntl F_SETFL,FNDELAY");
    abort();
  }
}

int UnixSocketOpenServer(const char* path, int backlog) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (UnixSocketBind(fd, path) < 0) return -1;
  ::listen(fd, backlog);
  return fd;
}

int UnixSocketBind(int fd, const char* path) {
  sockaddr_un a;
  if (!fillUnixAddress(&a, path) || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool UnixSocketConnect(int fd, const char* path) {
  sockaddr_un a;
  return fillUnixAddress(&a, path) && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

int SocketWaitReadable(const int* fds, int count, long seconds, long microseconds, bool* ready) {
  if (ready)
    for (int i = 0; i < count; ++i) ready[i] = false;
  // Up to 16 descriptors are watched from the stack array; larger counts use the vector.
  pollfd local[16];
  std::vector<pollfd> heap;
  pollfd* set = local;
  if (count > 16) {
    heap.resize(size_t(count));
    set = heap.data();
  }
  nfds_t watched = 0;
  for (int i = 0; i < count; ++i)
    if (fds[i] >= 0) set[watched++] = pollfd{fds[i], POLLIN, 0};
  // Nothing to watch and no limit would sleep for ever.
  if (watched == 0 && seconds < 0) return 0;
  // Microseconds above a second carry into seconds: seconds 2 and microseconds 1500000 give 3 s
  // and 500000000 ns.
  timespec limit{seconds + microseconds / 1000000, (microseconds % 1000000) * 1000};
  for (;;) {
    // A null timeout waits without limit. The null signal mask leaves the thread's mask as it is.
    int n = ppoll(set, watched, seconds < 0 ? nullptr : &limit, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      perror("poll");
      return -1;
    }
    for (nfds_t i = 0; i < watched; ++i)
      if (set[i].revents & POLLNVAL) {
        errno = EBADF;
        return -1;
      }
    if (ready && n > 0)
      for (int i = 0, w = 0; i < count; ++i)
        if (fds[i] >= 0) ready[i] = set[w++].revents != 0;
    return n;
  }
}

int SocketWaitReadableOne(int fd, long seconds, long microseconds) {
  return SocketWaitReadable(&fd, 1, seconds, microseconds);
}

int SocketReadable(int fd) { return SocketWaitReadableOne(fd, 0, 0); }
// Unlike SocketReadable this goes through select, so descriptors at or above FD_SETSIZE give -1.
int SocketWritable(int fd) { return selectOne(fd, true); }

int SocketHasException(int fd) {
  if (fd < 0 || fd >= FD_SETSIZE) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval tv{0, 0};
  return select(fd + 1, nullptr, nullptr, &set, &tv);
}

int SocketSend(int fd, const void* buf, int len) {
  gError = 0;
  // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; the failure comes back as EPIPE
  // instead.
  ssize_t n = ::send(fd, buf, size_t(len), MSG_NOSIGNAL);
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      socketFail();
      return -1;
    }
    n = 0;
  }
  // A short send still returns its count but sets the flag. With len 10 and 4 bytes taken, this
  // returns 4 with SocketError() at 1. EAGAIN counts as 0 bytes taken.
  if (n < len) socketFail();
  return int(n);
}

// The text goes out with its terminating zero: "ab" sends 3 bytes and returns 3.
int SocketSendString(int fd, const char* text) {
  int n = SocketSend(fd, text, int(strlen(text)));
  if (n < 0 || gError) return n;
  char zero = 0;
  int z = SocketSend(fd, &zero, 1);
  return z < 0 ? z : n + z;
}

int SocketSendByte(int fd, int value) {
  unsigned char b = static_cast<unsigned char>(value);
  return SocketSend(fd, &b, 1);
}

int SocketSendInt16(int fd, int value) {
  // The high byte goes first: 0x1234 is sent as 0x12 then 0x34.
  unsigned char b[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return SocketSend(fd, b, 2);
}

int SocketSendInt32(int fd, int32_t value) {
  uint32_t v = uint32_t(value);
  unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                        static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  return SocketSend(fd, b, 4);
}

int SocketSendFloat(int fd, float value) {
  char text[128];
  // The %g text of a float always fits in 128 bytes. Only len bytes go out, without the
  // terminator.
  int len = snprintf(text, sizeof text, "%g", double(value));
  int n = SocketSendInt16(fd, len);
  if (n < 0 || gError) return n;
  return SocketSend(fd, text, len);
}

int SocketRecv(int fd, void* buf, int len) { return int(::recv(fd, buf, size_t(len), 0)); }

int SocketReadFully(int fd, void* buf, int len) {
  gError = 0;
  if (len < 1) return 0;
  char* p = static_cast<char*>(buf);
  int got = 0;
  while (got < len) {
    ssize_t n = ::recv(fd, p + got, size_t(len - got), 0);
    // A peer that closes mid-read yields the bytes so far with the flag left clear.
    if (n == 0) return got;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking socket with nothing ready waits one tick and tries again instead of
        // failing.
        KtSleepTicks(1);
        n = 0;
      } else if (errno == EINTR && !gAlarmFired) {
        continue;
      } else {
        socketFail();
        return -1;
      }
    }
    if (gAlarmFired) {
      socketFail();
      return -1;
    }
    got += int(n);
  }
  return len;
}

int SocketRead(int fd, void* buf, int len) {
  if (gReadTimeout == 0) return SocketReadFully(fd, buf, len);
  struct sigaction old, act;
  sigaction(SIGALRM, nullptr, &old);
  act = old;
  act.sa_handler = SocketAlarmHandler;
  // SA_RESTART is cleared so the alarm interrupts recv with EINTR instead of restarting it.
  // SA_SIGINFO is cleared so that sa_handler is the field used.
  act.sa_flags &= ~SA_RESTART;
  act.sa_flags &= ~SA_SIGINFO;
  sigaction(SIGALRM, &act, nullptr);
  alarm(gReadTimeout);
  int n = SocketReadFully(fd, buf, len);
  // The alarm is cancelled and the old action restored before the flag is cleared, so a late alarm
  // cannot leave gAlarmFired set for the next read.
  alarm(0);
  sigaction(SIGALRM, &old, nullptr);
  gAlarmFired = 0;
  return n;
}

unsigned SocketReadByte(int fd) {
  unsigned char b = 0;
  // On failure this returns 0 with the flag set, so callers must check SocketError().
  if (SocketRead(fd, &b, 1) != 1) gError = 1;
  return b;
}

int SocketReadInt16(int fd) {
  unsigned char b[2];
  if (SocketRead(fd, b, 2) != 2) gError = 1;
  if (gError) return -1;
  // Bytes 0x01 0x02 give 258.
  return (b[0] << 8) | b[1];
}

int SocketReadInt32(int fd) {
  unsigned char b[4];
  if (SocketRead(fd, b, 4) != 4) gError = 1;
  if (gError) return -1;
  return int32_t((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
}

char* SocketReadString(int fd, char* buf, int max) {
  // Reads byte by byte until a zero byte or max bytes. When max bytes arrive without a zero, buf
  // holds no terminator.
  for (int i = 0; i < max; ++i) {
    unsigned char c = static_cast<unsigned char>(SocketReadByte(fd));
    if (gError) return nullptr;
    buf[i] = char(c);
    if (c == 0) break;
  }
  return buf;
}

float SocketReadFloat(int fd) {
  int len = SocketReadInt16(fd);
  if (gError) return -1.0f;
  char text[136];
  // text holds at most 135 characters plus the terminator. A longer length is skipped so the
  // stream stays aligned on the next message, and the read still counts as failed.
  if (len < 0 || len >= int(sizeof text)) {
    SocketSkip(fd, len < 0 ? 0 : len);
    gError = 1;
    return -1.0f;
  }
  if (SocketRead(fd, text, len) != len) gError = 1;
  if (gError) return -1.0f;
  text[len] = '\0';
  float v = 0;
  // Text that does not parse as a number gives 0 without setting the flag.
  if (sscanf(text, "%f", &v) != 1) v = 0;
  return v;
}

// Discards n bytes in pieces of at most 1024. It stops early on failure or when the peer closes.
void SocketSkip(int fd, int n) {
  char buf[1024];
  while (n > 0) {
    int piece = n < int(sizeof buf) ? n : int(sizeof buf);
    int got = SocketRead(fd, buf, piece);
    if (gError || got <= 0) return;
    n -= got;
  }
}

void SetSocketTimeout(int fd, float seconds) {
  timeval tv;
  // 2.5 seconds gives tv_sec 2 and tv_usec 500000.
  tv.tv_sec = long(std::floor(seconds));
  tv.tv_usec = long(std::fmod(double(seconds), 1.0) * 1000000.0);
  if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
    fprintf(stderr, "SetSocketTimeout: setsockopt: %s\n", strerror(errno));
}

float GetSocketTimeout(int fd) {
  timeval tv{0, 0};
  socklen_t len = sizeof tv;
  if (getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len) != 0) return 0.0f;
  return float(tv.tv_sec) + float(tv.tv_usec) / 1000000.0f;
}

// The receive timeout applies only for this call and the previous one is put back. A timeout sets
// *timedOut and returns the bytes so far, or -1 when none came.
int SocketReadWithTimeout(int fd, void* buf, int len, int* timedOut, float seconds) {
  if (timedOut) *timedOut = 0;
  float saved = GetSocketTimeout(fd);
  SetSocketTimeout(fd, seconds);
  gError = 0;
  char* p = static_cast<char*>(buf);
  int got = 0;
  while (got < len) {
    ssize_t n = ::recv(fd, p + got, size_t(len - got), 0);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (timedOut) *timedOut = 1;
      } else {
        socketFail();
      }
      if (got == 0) got = -1;
      break;
    }
    got += int(n);
  }
  SetSocketTimeout(fd, saved);
  return got;
}

// ---- KtSocket ----

KtSocket::KtSocket() { memset(&address_, 0, sizeof address_); }

KtSocket::~KtSocket() {
  if (fd_ != -1) close();
}

bool KtSocket::create() {
  // SOCK_CLOEXEC keeps the descriptor from passing to programs started by exec.
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    fd_ = -1;
    KtPushError("Error creating socket: %s", errorText().chars());
    return false;
  }
  SetSocketReuseAddress(fd_, 1);
  return true;
}

bool KtSocket::bind(int port) {
  in_addr any;
  any.s_addr = htonl(INADDR_ANY);
  return bind(port, any);
}

bool KtSocket::bind(int port, in_addr address) {
  if (bindTo(fd_, port, address.s_addr) < 0) {
    KtPushError("Error binding socket: %s", errorText().chars());
    return false;
  }
  return true;
}

bool KtSocket::listen() { return listen(backlog_); }

bool KtSocket::listen(int backlog) {
  if (fd_ == -1) KtPushError("Could not listen on invalid socket");
  if (SocketListen(fd_, backlog) < 0) {
    KtPushError("Error listening on socket: %s", errorText().chars());
    return false;
  }
  return fd_ != -1;
}

bool KtSocket::accept(int* out) {
  *out = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (*out == -1) {
    KtPushError("Error accepting connection on socket: %s", errorText().chars());
    return false;
  }
  return true;
}

bool KtSocket::connect(const char* host, unsigned port, long limitMs) {
  // Both are cleared so a value left from an earlier call cannot choose the wrong message below.
  h_errno = 0;
  errno = 0;
  int err = 0;
  if (limitMs < 0) {
    if (SocketConnect(fd_, host, int(port))) return true;
    err = errno;
  } else {
    sockaddr_in a;
    if (!MakeSocketAddress(&a, host, int(port))) {
      err = errno;
    } else {
      err = connectWithin(fd_, a, limitMs);
      if (err == 0) return true;
    }
  }
  int herr = h_errno;
  std::string msg = std::string("Error connecting to ") + KtEscapeForMessage(host).chars() + " on port " +
                    std::to_string(port);
  // A nonzero h_errno means name resolution failed, so the resolver's text is used. Otherwise the
  // errno text is used, as in "Error connecting to host on port 80: Connection timed out".
  if (herr != 0) {
    char text[256];
    HostErrorText(text, sizeof text);
    msg += std::string(": ") + text;
  } else if (err != 0) {
    msg += std::string(": ") + KtErrorText(err).chars();
  }
  KtPushErrorStr(KtStr(msg.c_str()));
  return false;
}

bool KtSocket::setNonBlocking(bool on) {
  int flags = fcntl(fd_, F_GETFL);
  if (flags < 0) {
    KtPushError("Error getting socket options: %s", errorText().chars());
    return false;
  }
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(fd_, F_SETFL, flags) < 0) {
    KtPushError("Error setting socket options: %s", errorText().chars());
    return false;
  }
  return true;
}

bool KtSocket::isNonBlocking() {
  int flags = fcntl(fd_, F_GETFL);
  if (flags < 0) {
    KtPushError("Error getting socket options: %s", errorText().chars());
    return false;
  }
  return (flags & O_NONBLOCK) != 0;
}

bool KtSocket::hasInput() const { return fd_ != -1 && SocketReadable(fd_) != 0; }

int KtSocket::send(const void* buf, int len) { return SocketSend(fd_, buf, len); }

bool KtSocket::sendAll(const void* buf, int len) {
  const char* p = static_cast<const char*>(buf);
  while (len > 0) {
    // SocketSend may take only part of the data; the loop sends the remainder from where it
    // stopped.
    int n = SocketSend(fd_, p, len);
    if (n < 0) {
      KtPushError("Error sending data on socket: %s", errorText().chars());
      return false;
    }
    p += n;
    len -= n;
  }
  return true;
}

int KtSocket::receive(void* buf, int len, long limitMs, bool limitFirst) {
  if (len <= 0) return 0;
  memset(buf, 0, size_t(len));
  // The process-wide timeout is in seconds: 3 becomes 3000 ms, counted from the call.
  if (limitMs < 0 && gReadTimeout > 0) {
    limitMs = long(gReadTimeout) * 1000;
    limitFirst = true;
  }
  char* p = static_cast<char*>(buf);
  int got = 0;
  // With limitFirst the deadline runs from the call. Otherwise it is restarted when the first byte
  // arrives.
  bool started = limitFirst;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
  while (got < len) {
    // MSG_DONTWAIT keeps recv from blocking whatever the socket's mode. All waiting happens in
    // SocketWaitReadableOne.
    ssize_t n = ::recv(fd_, p + got, size_t(len - got), MSG_DONTWAIT);
    if (n > 0) {
      if (!started) {
        started = true;
        deadline = Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
      }
      got += int(n);
      continue;
    }
    if (n == 0) return got;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    long waitMs = -1;
    // waitMs -1 means no limit: before the first byte when counting from it, or when limitMs < 0.
    if (limitMs >= 0 && started) {
      waitMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (waitMs <= 0) {
        errno = ETIMEDOUT;
        break;
      }
    }
    // Milliseconds split into seconds and microseconds: 2500 ms waits 2 s and 500000 µs.
    if (SocketWaitReadableOne(fd_, waitMs < 0 ? -1 : waitMs / 1000, waitMs < 0 ? 0 : (waitMs % 1000) * 1000) < 0) break;
  }
  if (got == len) return len;
  KtPushError("Error receiving data on socket: %s", errorText().chars());
  return -1;
}

bool KtSocket::close() {
  bool ok = ::close(fd_) == 0;
  if (!ok) KtPushError("Error closing socket: %s", errorText().chars());
  // fd_ becomes -1 even when close fails, so the destructor never closes the number again.
  fd_ = -1;
  return ok;
}
