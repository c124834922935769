#pragma once
// Sockets in two layers. The free functions work on plain descriptors with a
// process-wide error flag (cleared at the start of each send and read, set when
// it fails) and an optional error handler. KtSocket is a small TCP socket
// object that pushes its failures on the message stack with the system's text.
// Sends never raise SIGPIPE; integers travel big-endian; a float travels as a
// 16-bit length and its "%g" text.

#include <cstdint>

#include <netinet/in.h>

int SocketError();
void SetSocketError();
void SetSocketErrorHandler(void (*handler)(void*), void* data);
void SetSocketReadTimeout(unsigned seconds);
unsigned GetSocketReadTimeout(unsigned* out);
void SocketAlarmHandler(int);

int SocketCreate();
void SetSocketReuseAddress(int fd, int on);
void SetSocketNoDelay(int fd, int on);
// Binds to every interface; SocketBindLoopback to 127.0.0.1 only.
int SocketBind(int fd, int port);
int SocketBindLoopback(int fd, int port);
int SocketListen(int fd, int backlog);
int SocketOpenServer(int port, int backlog, int reuse);
int SocketOpenServerReuse(int port, int backlog);
int SocketOpenServerNoReuse(int port, int backlog);
// A server that only local peers can reach (127.0.0.1), without address reuse.
int SocketOpenLoopbackServer(int port, int backlog);
int SocketAccept(int fd);
int SocketAcceptReady(int fd);
bool MakeSocketAddress(sockaddr_in* out, const char* host, int port);
bool SocketConnect(int fd, const char* host, int port);
// Requires: out holds at least 17 bytes.
bool ResolveHostAddress(char* out, const char* host);
void HostErrorText(char* out, int size);
void SocketShutdown(int fd);
void SocketAbortiveClose(int fd);
void SocketClose(int fd);
void SetSocketSync(int fd);
void SetSocketNonBlock(int fd);
// Unix-domain stream sockets; a path longer than the address allows fails.
int UnixSocketOpenServer(const char* path, int backlog);
int UnixSocketBind(int fd, const char* path);
bool UnixSocketConnect(int fd, const char* path);

// Waits until one of the descriptors has input (or hang-up) and returns how
// many have; 0 when the time passed first. seconds < 0 waits without limit.
// Negative descriptors are skipped; a closed descriptor or another failure gives -1.
// With `ready` (count flags), ready[i] tells whether fds[i] has input; all are
// false unless the result is above 0.
int SocketWaitReadable(const int* fds, int count, long seconds, long microseconds, bool* ready = nullptr);
int SocketWaitReadableOne(int fd, long seconds, long microseconds);
int SocketReadable(int fd);
int SocketWritable(int fd);
int SocketHasException(int fd);

int SocketSend(int fd, const void* buf, int len);
int SocketSendString(int fd, const char* text);
int SocketSendByte(int fd, int value);
int SocketSendInt16(int fd, int value);
int SocketSendInt32(int fd, int32_t value);
int SocketSendFloat(int fd, float value);

int SocketRecv(int fd, void* buf, int len);
// Reads len bytes; fewer when the peer closes (flag clear), -1 on failure.
int SocketReadFully(int fd, void* buf, int len);
int SocketRead(int fd, void* buf, int len);
unsigned SocketReadByte(int fd);
int SocketReadInt16(int fd);
int SocketReadInt32(int fd);
char* SocketReadString(int fd, char* buf, int max);
// -1.0 with the error flag set on failure or on a length that does not fit.
float SocketReadFloat(int fd);
void SocketSkip(int fd, int n);
int SocketReadWithTimeout(int fd, void* buf, int len, int* timedOut, float seconds);
void SetSocketTimeout(int fd, float seconds);
float GetSocketTimeout(int fd);

class KtSocket {
public:
  KtSocket();
  ~KtSocket();
  KtSocket(const KtSocket&) = delete;
  KtSocket& operator=(const KtSocket&) = delete;

  bool isValid() const { return fd_ != -1; }
  int descriptor() const { return fd_; }
  // Wraps an accepted descriptor.
  void setDescriptor(int fd) { fd_ = fd; }
  // A new IPv4 stream socket, close-on-exec, with SO_REUSEADDR.
  bool create();
  // Binds to the port on every address, or on the one address given (network order).
  bool bind(int port);
  bool bind(int port, in_addr address);
  // Listens with a queue of `backlog` pending connections (5 when not given).
  bool listen();
  bool listen(int backlog);
  // Accepts one pending connection; the new descriptor, close-on-exec, goes to *out (-1 on failure).
  bool accept(int* out);
  // Connects. With limitMs >= 0 it waits at most limitMs milliseconds for the
  // answer ("...: Connection timed out" after that); otherwise a blocking socket
  // waits without limit and a non-blocking one not at all.
  bool connect(const char* host, unsigned port, long limitMs = -1);
  bool setNonBlocking(bool on);
  bool isNonBlocking();
  // True when a read would not wait (input, hang-up, or a failing wait); a closed socket has none.
  bool hasInput() const;
  int send(const void* buf, int len);
  bool sendAll(const void* buf, int len);
  // Reads len bytes (the buffer is zeroed first), waiting for readiness while
  // the socket has nothing: returns len, the count so far when the peer closed,
  // or -1 with "Error receiving data on socket: %s" pushed. With limitMs >= 0
  // the bytes must arrive within limitMs milliseconds of the first one (of the
  // call when limitFirst), else the read fails as timed out; with limitMs < 0
  // the process-wide read timeout applies, when one is set.
  int receive(void* buf, int len, long limitMs = -1, bool limitFirst = false);
  bool close();

private:
  int fd_ = -1;
  sockaddr_in address_;
  int backlog_ = 5;
};
