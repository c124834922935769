#pragma once
// TclSocketServer is the base of the line-oriented command server through which
// another process on this machine can drive the interpreter, over a TCP port on
// 127.0.0.1 or over a Unix-domain socket file, one connection at a time. It owns
// the listening and connection descriptors and the socket file it made, holds
// the port or socket name and the re-entry guard, and tells its subclass when a
// connection opens or closes and which bytes arrive.
// TclLineSocketServer cuts the bytes into lines (carriage returns dropped) and
// hands each line on, one too long to hold in pieces.
// Every line received is evaluated as Tcl, so the server only ever binds the
// loopback address, and on a socket file it accepts only peers that run as the
// same user. Writing never raises SIGPIPE; a write to a peer that has gone
// closes the connection. Nothing here opens a listener by itself.

#include <cstddef>

#include "base/KtArray.h"
#include "base/KtStr.h"

class TclSocketServer {
public:
  // Directory of the socket files.
  static constexpr const char* kSocketDir = "/tmp/.torvastudios_sockets";

  TclSocketServer() = default;
  TclSocketServer(const TclSocketServer&) = delete;
  TclSocketServer& operator=(const TclSocketServer&) = delete;
  // Closes the connection and the listener (removing the socket file).
  virtual ~TclSocketServer();

  virtual void connectionOpened() = 0;
  virtual void connectionClosed() = 0;
  virtual void receiveByte(int byte) = 0;

  // With a port: listens on 127.0.0.1 at the first port from it that is not in
  // use, and tells "Listening on port <n>" on standard error. With a socket
  // name instead: listens on the socket file of that name in the socket
  // directory. Failures are told on standard error and leave no listener.
  void listen();
  // Accepts a waiting connection when none is open, then feeds every byte that
  // is ready without waiting. Does nothing when called from inside itself.
  void poll();
  // Writes the whole text to the open connection; does nothing without one.
  void write(const char* text);
  // Shuts down the reading side of the connection and closes it.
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

  KtStr socketDir_ = kSocketDir;
  KtStr socketPath_;  // the socket file made by listen; null when none
};

class TclLineSocketServer : public TclSocketServer {
public:
  // A line feed hands the collected bytes on as one line (empty when none);
  // a carriage return is dropped; any other byte is collected. A line longer
  // than TclInterp::kMaxCommandLength bytes is never held whole: once it
  // passes that length, its bytes go to linePart in pieces as they come, and
  // the line feed that ends it calls longLineEnded.
  void receiveByte(int byte) override;
  virtual void handleLine(const KtStr& line) = 0;
  virtual void linePart(const char* bytes, size_t n) = 0;
  virtual void longLineEnded() = 0;

private:
  KtArray<char> line_;
  bool overlong_ = false;  // the current line went to linePart
};
