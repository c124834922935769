#include "streaming/TclZRVPClientObject.h"

#include <gtest/gtest.h>

#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../support/TestSupport.h"
#include "shell/TclHandler.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// A root whose only child is the client object, as .zrvp_client.
class ClientRoot : public TclObject {
public:
  const KtDArray<KtStr>& classes(const KtStr& path) override {
    KtStr head, rest;
    if (TclSplitPath(path, &head, &rest) && head == "zrvp_client") return client.classes(rest);
    return TclObject::classes(path);
  }
  TclObjectRef object(const KtStr& path) override {
    KtStr head, rest;
    if (!TclSplitPath(path, &head, &rest)) return TclObjectRef{this, 0};
    if (head == "zrvp_client") return client.object(rest);
    return TclObject::object(path);
  }

  TclZRVPClientObject client;
};

// A loopback listener on the protocol's port that accepts nothing by itself.
int listenOnTheProtocolPort(int backlog) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(4161);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// On the protocol's own port; holds the port's CTest lock and machine lock.
// The limits are shortened here, the read limit to 1 s, well above what a
// busy machine takes between the steps; the object's own are 10 s to
// connect, 5 s for the greeting after the connection was made and 5 s for
// the rest of a begun packet.
TEST(TclZRVPClientPort, StallsAndTimeOutsReachTheErrorScript) {
  testsupport::MachineLock port("zrvp_port_4161");
  TclInterp interp;
  ClientRoot root;
  TclHandler handler(&interp);
  handler.setRoot(&root);
  TclZRVPClientObject::registerCommands(&handler);
  root.client.setConnectLimit(300);
  root.client.setReadLimit(1000);
  auto eval = [&](const char* script) {
    EXPECT_EQ(interp.eval(script), 0) << script << ": " << interp.resultChars();
    return std::string(interp.resultChars());
  };
  eval(".zrvp_client.seterrorproc {lappend errors [.zrvp_client.lasterror]}");

  // A server that never answers the connect.
  int full = listenOnTheProtocolPort(0);
  ASSERT_GE(full, 0) << "port 4161 is taken";
  {
    auto queued = testsupport::fillListenQueue(4161);
    EXPECT_EQ(eval(".zrvp_client.connect 127.0.0.1"), "0");
  }
  close(full);
  EXPECT_EQ(eval("set errors"), "{Error connecting to 127.0.0.1 on port 4161: Connection timed out}");

  // A greeting that stops after two bytes stalls.
  int listener = listenOnTheProtocolPort(5);
  ASSERT_GE(listener, 0) << "port 4161 is taken";
  eval("set errors {}");
  EXPECT_EQ(eval(".zrvp_client.connect 127.0.0.1"), "1");
  testsupport::TcpPeer server;
  server.accept(listener);
  server.send("zr");
  usleep(20000);
  EXPECT_EQ(eval(".zrvp_client.checkforevent 0"), "0");
  EXPECT_EQ(eval("list [.zrvp_client.isactive] $errors"), "1 {}");
  EXPECT_EQ(eval(".zrvp_client.checkforevent 1"), "0");
  EXPECT_EQ(eval("list [.zrvp_client.isactive] $errors"), "0 {{Greeting from server stalled for 1 seconds.}}");
  // The reason stays until the next connect.
  EXPECT_EQ(eval(".zrvp_client.lasterror"), "Greeting from server stalled for 1 seconds.");
  EXPECT_TRUE(server.ended());

  // A packet that stops after its first bytes: reported, then disconnected;
  // the reason stays.
  eval("set errors {}");
  EXPECT_EQ(eval(".zrvp_client.connect 127.0.0.1"), "1");
  testsupport::TcpPeer next;
  next.accept(listener);
  next.send("zrvp");
  EXPECT_EQ(eval(".zrvp_client.checkforevent 1"), "1");
  EXPECT_EQ(eval(".zrvp_client.lasterror"), "");
  next.send(std::string("\0\5ab", 4));
  usleep(20000);
  EXPECT_EQ(eval(".zrvp_client.checkforevent 0"), "0");
  EXPECT_EQ(eval(".zrvp_client.checkforevent 1"), "1");
  EXPECT_EQ(eval("list [.zrvp_client.isactive] [.zrvp_client.isonline] $errors"),
            "0 0 {{Packet from server stalled for 1 seconds.}}");
  EXPECT_EQ(eval(".zrvp_client.lasterror"), "Packet from server stalled for 1 seconds.");
  EXPECT_TRUE(next.ended());
  close(listener);
}

}  // namespace ZTCL_TEST_FILE_ID
