#include "shell/TclSocketServer.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

void TclSocketServer::write(const char* text) {
  if (connection_ < 0 || !text) return;
  size_t n = strlen(text);
  while (n > 0) {
    ssize_t w = send(connection_, text, n, MSG_NOSIGNAL);
    if (w < 0 && errno == ENOTSOCK) w = ::write(connection_, text, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // the peer is gone; the next poll notices
    }
    text += w;
    n -= size_t(w);
  }
}

void TclLineSocketServer::receiveByte(int byte) {
  if (byte == '\r') return;
  if (byte == '\n') {
    KtStr line = line_.count() ? KtStr(line_.data(), unsigned(line_.count())) : KtStr("");
    line_.resize(0);
    handleLine(line);
    return;
  }
  line_.append(char(byte));
}
