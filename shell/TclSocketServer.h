#pragma once
// TclSocketServer is the base of the line-oriented command server through which
// another process on this machine can drive the interpreter, over a TCP port on
// 127.0.0.1 or over a Unix-domain socket file, one connection at a time. It owns
// the listening and connection descriptors and the socket file it made, holds
// the port or socket name and the re-entry guard, and tells its subclass when a
// connection opens or closes and which bytes arrive. It reads a block at a
// time and hands on at most one block a call, and the subclass may stop
// earlier, so that a peer that keeps sending never holds the caller; what is
// left of the block waits for the next call. Nothing that one connection sent
// reaches the next.
// Output never holds the caller either: what the peer does not take at once
// waits in the server's output queue and goes out in later calls of poll, a
// bounded step each. While output waits nothing more of the peer is read or
// handed on, so answers keep their order and a peer that does not read stops
// its own commands; the peer's input stays in the socket meanwhile.
// TclLineSocketServer cuts the bytes into lines (carriage returns dropped) and
// hands each line on, one too long to hold in pieces; a line that ends a turn
// (TclLineSocketServer::endTurn) ends the call.
// Every line received is evaluated as Tcl, so the server only ever binds the
// loopback address, and on a socket file it accepts only peers that run as the
// same user. Writing never raises SIGPIPE; the connection is closed when its
// peer has gone, takes none of the waiting output for kWriteStallSeconds, or
// leaves more than kOutputSlack bytes waiting when more is written. Nothing
// here opens a listener by itself.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/KtStr.h"

class TclSocketServer {
public:
  // Directory of the socket files.
  static constexpr const char* kSocketDir = "/tmp/.torvastudios_sockets";
  // The longest the peer may take none of the waiting output.
  static constexpr int kWriteStallSeconds = 5;
  // The most output that may wait for the peer when more is written, so the
  // queue holds at most that and one write's text (a whole answer).
  static constexpr size_t kOutputSlack = size_t(1) << 20;

  TclSocketServer() = default;
  TclSocketServer(const TclSocketServer&) = delete;
  TclSocketServer& operator=(const TclSocketServer&) = delete;
  // Closes the connection and the listener (removing the socket file).
  virtual ~TclSocketServer();

  virtual void connectionOpened() = 0;
  virtual void connectionClosed() = 0;
  // Takes bytes the connection sent and answers how many it used, at least
  // one when given any; the rest comes again on the next call of poll.
  virtual size_t receive(const char* bytes, size_t n) = 0;
  // Forgets what is left of an earlier connection's bytes; called when a
  // connection opens and when the peer goes, before the subclass is told.
  virtual void discardInput() {}

  // With a port: listens on 127.0.0.1 at the first port from it that is not in
  // use, and tells "Listening on port <n>" on standard error. With a socket
  // name instead: listens on the socket file of that name in the socket
  // directory. Failures are told on standard error and leave no listener.
  void listen();
  // Accepts a waiting connection when none is open. While output waits,
  // sends a bounded step of it and does no more; a peer that has taken none
  // of it for kWriteStallSeconds is closed, with a line on standard error.
  // Otherwise, without waiting, reads one block of what the peer sent when
  // nothing is left of the last one, and hands it on (receive may take only
  // part of it). Answers whether it accepted, sent or handed anything on, so
  // that a caller may call again at once. Does nothing when called from
  // inside itself.
  bool poll();
  // Sends what the connection takes of the text at once (a bounded step) and
  // queues the rest for later calls of poll; does nothing without a
  // connection. Closes the connection when its peer has gone, or, with a
  // line on standard error, when more than kOutputSlack bytes already
  // waited; the waiting output goes with it.
  void write(const char* text);
  // The same for a text the server may keep as it is instead of copying.
  void write(std::string&& text);
  // Bytes written and not yet taken by the peer; while there are any, the
  // caller should go on calling poll (when the connection is writable, say).
  size_t outputWaiting() const { return outputBytes_; }
  // Shuts down the reading side of the connection and closes it; what it
  // sent and was not yet handed on is dropped, and so is waiting output.
  void closeConnection();
  // Closes the listener and removes the socket file this server made.
  void close();

  int port() const { return port_; }
  void setPort(int port) { port_ = port; }
  const KtStr& socketName() const { return socketName_; }
  void setSocketName(const KtStr& name) { socketName_ = name; }
  // The directory of the socket file; kSocketDir unless set.
  const KtStr& socketDir() const { return socketDir_; }
  void setSocketDir(const KtStr& dir) { socketDir_ = dir; }
  bool isListening() const { return listener_ >= 0; }
  bool hasConnection() const { return connection_ >= 0; }

protected:
  int listener_ = -1;    // -1 when closed
  int connection_ = -1;  // -1 when there is none
  int port_ = 0;         // 0 for none
  bool busy_ = false;    // guards polling against re-entry
  KtStr socketName_;     // a file name inside the socket directory; null for none

private:
  void listenOnPort();
  void listenOnSocketFile();
  // True when the connection's peer may send commands.
  bool peerAllowed(int fd);
  // Closes the connection after the peer went and tells the subclass.
  void peerClosed();
  void dropBlock();
  // Sends waiting output until the connection takes no more or the step's
  // bytes or time are spent; closes a connection whose peer has gone or has
  // stalled. Answers whether any byte went.
  bool sendStep();
  // Whether write may go on: closes the connection when too much waits.
  bool mayWrite();
  // Sends what the socket takes of the bytes at once when nothing waits
  // before them; answers how many went, or -1 when the peer has gone (the
  // connection is then closed).
  long sendFirst(const char* bytes, size_t n);
  void dropOutput();

  KtStr socketDir_ = kSocketDir;
  KtStr socketPath_;  // the socket file made by listen; null when none
  std::vector<char> block_;  // the last block read
  size_t blockAt_ = 0;       // where in it the next byte to hand on stands
  size_t blockEnd_ = 0;
  // Written, not yet taken by the peer: the texts in order, the first one
  // from outputAt_ on.
  std::deque<std::string> output_;
  size_t outputAt_ = 0;
  size_t outputBytes_ = 0;
  // When the peer last took output, or output began to wait.
  std::chrono::steady_clock::time_point takenAt_;
};

class TclLineSocketServer : public TclSocketServer {
public:
  // A line feed hands the collected bytes on as one line (empty when none);
  // a carriage return is dropped; any other byte is collected. A line longer
  // than TclInterp::kMaxCommandLength bytes is never held whole: once it
  // passes that length, its bytes go to linePart in pieces as they come, and
  // the line feed that ends it calls longLineEnded. Stops after a line whose
  // handling ended the turn.
  size_t receive(const char* bytes, size_t n) override;
  // Drops the line begun and ends the turn.
  void discardInput() override;
  // The line's n bytes, NUL bytes too; not NUL-terminated.
  virtual void handleLine(const char* line, size_t n) = 0;
  virtual void linePart(const char* bytes, size_t n) = 0;
  virtual void longLineEnded() = 0;

protected:
  // Called while a line is handled: the line did a turn's work (ran a
  // command), so the bytes after it wait for the next call of poll.
  void endTurn() { turnEnded_ = true; }

private:
  // Collects bytes of the current line, handing a long one on in pieces.
  void collect(const char* bytes, size_t n);
  void endLine();

  std::string line_;
  bool overlong_ = false;   // the current line went to linePart
  bool turnEnded_ = false;
};
