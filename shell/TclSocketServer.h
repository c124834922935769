#pragma once
// TclSocketServer is the base of the line-oriented command server through which
// another process can drive the interpreter over a TCP port or a Unix-domain
// socket file, one connection at a time. It holds the descriptors, the port or
// socket name and the re-entry guard, and tells its subclass when a connection
// opens or closes and which bytes arrive.
// TclLineSocketServer cuts the bytes into lines (carriage returns dropped) and
// hands each line on. Writing to a closed connection is silently skipped and
// never raises SIGPIPE. Nothing here opens a listener by itself.

#include "base/KtArray.h"
#include "base/KtStr.h"

class TclSocketServer {
public:
  // Directory of the socket files.
  static constexpr const char* kSocketDir = "/tmp/.torvastudios_sockets";

  TclSocketServer() = default;
  TclSocketServer(const TclSocketServer&) = delete;
  TclSocketServer& operator=(const TclSocketServer&) = delete;
  // Releases the name; closes nothing.
  virtual ~TclSocketServer() = default;

  virtual void connectionOpened() = 0;
  virtual void connectionClosed() = 0;
  virtual void receiveByte(int byte) = 0;

  // Writes the whole text to the open connection; does nothing without one.
  void write(const char* text);

  int port() const { return port_; }
  void setPort(int port) { port_ = port; }
  const KtStr& socketName() const { return socketName_; }
  void setSocketName(const KtStr& name) { socketName_ = name; }
  bool hasConnection() const { return connection_ >= 0; }

protected:
  int listener_ = -1;    // -1 when closed
  int connection_ = -1;  // -1 when there is none
  int port_ = 0;         // 0 for none
  bool busy_ = false;    // guards polling against re-entry
  KtStr socketName_;     // a file name inside kSocketDir; null for none
};

class TclLineSocketServer : public TclSocketServer {
public:
  // A line feed hands the collected bytes on as one line (empty when none);
  // a carriage return is dropped; any other byte is collected.
  void receiveByte(int byte) override;
  virtual void handleLine(const KtStr& line) = 0;

private:
  KtArray<char> line_;
};
