#pragma once
// ZRVPConnection is one TCP connection of the joint-streaming protocol ZRVP:
// the 4-byte greeting "zrvp" (server to client, once), then packets in both
// directions, each a 16-bit big-endian body length (1-65535) and the body.
// The socket is non-blocking with Nagle off. Sends never wait: what the socket
// does not take is queued in the writer (at most kMaxQueued bytes) and goes out
// at the next write, flush or input test. Reads are polled by the owner; once a
// greeting, length field or body has begun, the rest must arrive within the
// read limit. readGreeting and readPacket wait for that rest inside the call;
// takeGreeting and takePacket never wait: they read the socket in large blocks
// into the connection's input buffer, hand out one whole greeting or packet
// from it per call, keep what follows between calls, and fail a begun packet
// once it is older than the limit (a packet begins when its first byte is
// read). The read calls and hasInput go to the socket directly: a connection
// uses one family or the other. A send is judged by its own result: a failure goes through
// sendFailed, which closes the connection and keeps the text in sendError.
// Its line "packet send error" goes to standard error, or through the peer
// log that the owner set.
// Closing, on any path, drops the queued output: it belongs to that peer.
// The connection owns its socket and queue; the error handler and the peer
// log are not owned.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/KtByteBuffer.h"
#include "base/KtSocket.h"
#include "base/KtStr.h"
#include "streaming/NonBlockingWriter.h"
#include "streaming/ZRVPMessages.h"

class ZRVPPeerLog;

class ZRVPConnection {
public:
  // Told of every failed send of the connection.
  class ErrorHandler {
  public:
    virtual ~ErrorHandler();
    virtual void handleError(const KtStr& text) = 0;
  };

  // The writer whose device is the connection's socket.
  class Writer : public NonBlockingWriter {
  public:
    explicit Writer(KtSocket* socket) : socket_(socket) {}
    // errno of the last failed send.
    int lastError() const { return lastError_; }

  protected:
    int rawWrite(const void* data, uint32_t n) override;

  private:
    KtSocket* socket_;
    int lastError_ = 0;
  };

  // Results of the reads.
  enum ReadResult {
    kNoInputYet = 0,    // readGreeting without wait: nothing there yet
    kGreeting = 1,      // the greeting arrived
    kBadGreeting = 2,   // the peer closed before 4 bytes, or they differ
    kGreetingError = 3, // the receive failed or timed out
    kZeroLength = 4,    // a length field of zero (its 2 bytes are consumed)
    kComplete = 5,
    kNoInput = 6,       // readPacket without wait: nothing there
    kReadFailed = 7,    // the receive failed, timed out or the peer closed early
  };

  static constexpr unsigned kPort = 4161;
  static constexpr uint64_t kMaxQueued = 8u << 20;

  ZRVPConnection() : writer_(&socket_) {}
  ZRVPConnection(const ZRVPConnection&) = delete;
  ZRVPConnection& operator=(const ZRVPConnection&) = delete;

  void setErrorHandler(ErrorHandler* handler) { errorHandler_ = handler; }
  ErrorHandler* errorHandler() const { return errorHandler_; }
  // Where sendFailed's line goes; null (standard error) until set. Not owned.
  void setPeerLog(ZRVPPeerLog* log) { peerLog_ = log; }
  // How long the rest of a begun greeting, length field or body may take (5 s).
  void setReadLimit(long milliseconds) { readLimitMs_ = milliseconds; }
  long readLimit() const { return readLimitMs_; }
  // How long connect waits for the server's answer (10 s).
  void setConnectLimit(long milliseconds) { connectLimitMs_ = milliseconds; }
  long connectLimit() const { return connectLimitMs_; }

  // Non-blocking, Nagle off; false with the reason on the message stack.
  bool configureSocket();
  // Accepts a pending connection of the listener (closing this one first).
  // On failure the connection stays closed and the reason is on the message stack.
  bool accept(KtSocket& listener);
  // Connects to host (a name or dotted address), waiting at most the connect
  // limit. On failure the connection stays closed and the reason is on the message stack.
  bool connect(const char* host, unsigned port = kPort);
  bool isOpen() const { return socket_.isValid(); }
  int descriptor() const { return socket_.descriptor(); }
  // Closes the socket when open and drops the queued output.
  void close();

  // Flushes, then tells whether a read would find something (false when closed).
  bool hasInput();
  int flush() { return writer_.flush(); }
  int write(const void* data, uint32_t n) { return writer_.write(data, n); }
  bool outputDrained() const { return writer_.pendingBytes() == 0; }
  uint64_t pendingOutput() const { return writer_.pendingBytes(); }

  // Flushes, then receives n bytes (KtSocket::receive): all within the read
  // limit when limitFirst, else the first byte without limit and the rest within it.
  int receive(void* buffer, int n, bool limitFirst = false);
  // True when the buffer's whole size arrived.
  bool receiveBuffer(KtByteBuffer& buffer, bool limitFirst = false);

  bool sendGreeting();
  // kNoInputYet, kGreeting, kBadGreeting or kGreetingError.
  int readGreeting(bool wait);
  // kComplete (with *length), kZeroLength or kReadFailed.
  int readLength(unsigned* length);
  // kComplete, kNoInput, kZeroLength or kReadFailed; on kComplete the body holds
  // exactly the announced bytes. With wait the first byte is waited for without limit.
  int readPacket(KtByteBuffer& body, bool wait);

  // Takes what has arrived of the greeting without waiting: kGreeting,
  // kBadGreeting (the peer closed early or the bytes differ), kGreetingError
  // (the receive failed) or kNoInputYet (not all 4 bytes yet).
  int takeGreeting();
  // Takes what has arrived of the next packet without waiting, reading at most
  // readBudget bytes from the socket in this call; a begun packet is kept for
  // the next call. kComplete (the body holds it), kZeroLength, kNoInput
  // (nothing whole yet) or kReadFailed (the receive failed, the peer closed,
  // or the packet began longer ago than the read limit: stalled() tells).
  int takePacket(KtByteBuffer& body, size_t readBudget = SIZE_MAX);
  // True when the last takeGreeting or takePacket failed because what it had
  // begun passed the read limit.
  bool stalled() const { return stalled_; }
  // True while bytes of a greeting or packet have been read and not taken.
  bool inputBegun() const { return inEnd_ > inStart_; }
  // True when takePacket would hand out a packet (or a zero length) without reading.
  bool packetWaiting() const;
  // Milliseconds until the begun greeting or packet passes the read limit
  // (0 once it has); -1 when none has begun.
  long inputTimeLeft() const;
  // Waits at most `milliseconds` (no limit when negative) for input; true when some came.
  bool waitForInput(long milliseconds);

  // Frames and sends (or queues) one body; false through sendFailed.
  bool sendPacket(const KtByteBuffer& body);
  // The failure path of a send: "packet send error" on standard error (or the
  // peer log), the text
  // kept in sendError and given to the error handler, the connection closed.
  void sendFailed(const KtStr& text);
  // The text of the last failed send; null while none failed.
  const KtStr& sendError() const { return sendError_; }

  bool sendCommand(char letter);
  bool sendOffline() { return sendCommand('0'); }
  bool sendOnline() { return sendCommand('1'); }
  bool sendBegin() { return sendCommand('b'); }
  bool sendEnd() { return sendCommand('e'); }
  bool sendRetrieve() { return sendCommand('r'); }
  bool sendPacketR() { return sendCommand('R'); }

  bool sendJointProperty(const KtStr& joint, const KtStr& property, const KtStr& value);
  // An empty object detaches the joint.
  bool sendJointAttachment(const KtStr& joint, const KtStr& object);
  // Type 1 goes as 's' (start), any other as 'e' (end).
  bool sendMark(int type, uint32_t frame, const KtStr& description);
  // The timecode goes along when its first byte is below 255.
  bool sendFrame(uint32_t frame, const KtArray<float>& values, const ZRVPTimecode& timecode);
  bool sendRequestedFrame(uint32_t frame);
  bool sendString(const KtStr& text);
  // One 'a' packet and as many 'A' packets as the joints need; nothing is sent
  // when a size does not fit its field.
  bool sendAnimation(const ZRVPAnimation& animation);
  // One 'A' packet from the joint at *index; *index moves past the joints sent.
  bool sendMoreJoints(const ZRVPAnimation& animation, int* index);

private:
  bool sendStrings(char letter, const KtStr* strings, int count);

  ErrorHandler* errorHandler_ = nullptr;
  ZRVPPeerLog* peerLog_ = nullptr;
  KtSocket socket_;
  Writer writer_;
  long readLimitMs_ = 5000;
  long connectLimitMs_ = 10000;
  KtStr sendError_;
  std::vector<uint8_t> frame_;  // length field and body of the packet being sent

  // Bytes read and not yet taken: [inStart_, inEnd_) of in_, which holds at
  // least one whole packet besides a block to read into.
  static constexpr size_t kInputBuffer = 256u << 10;
  static constexpr size_t kMinRead = 64u << 10;
  // Reads what the socket has into the buffer without waiting, at most `most`
  // bytes: the count read, 0 when nothing is there, -1 when the peer closed,
  // -2 when the receive failed.
  int fillInput(size_t most = SIZE_MAX);
  // Drops the first n buffered bytes; what stays began with the last read.
  void consumeInput(size_t n);
  void resetInput();
  std::vector<uint8_t> in_;
  size_t inStart_ = 0;
  size_t inEnd_ = 0;
  bool stalled_ = false;
  std::chrono::steady_clock::time_point begunAt_;   // first byte of what is buffered
  std::chrono::steady_clock::time_point lastReadAt_;
};
