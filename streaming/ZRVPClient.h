#pragma once
// ZRVPClient receives live joint data from one streaming server (ZRVPServer):
// it connects to a host on TCP port 4161, checks the server's greeting,
// assembles animations from 'a' and 'A' packets, reads frames, marks, joint
// attachments and joint properties, follows the server's online, streaming
// and retrieving states, and sends requests. Nothing happens between calls:
// the owner polls, and every event reaches a pure virtual hook inside the call
// that found it.
//
// Frames are read with the channel count of the last complete animation; it
// changes only when an animation completes and survives a reconnection. A new
// connection starts clean: no animation half received, no state of the last
// server.
//
// Hooks may call back into the client: a hook that disconnects (or connects
// anew) ends the handling of the packet that ran it, and the poll returns as
// if it had finished. Hooks must not poll.
//
// No call waits past a bound: the whole greeting must come within the read
// limit after the connection was made, a waiting poll waits at most the read
// limit for a silent server, and a begun packet is kept between polls until it
// is whole or older than the read limit. An animation being received holds at
// most kZRVPMaxAnimationBytes of joint records, counting those still announced.
//
// The client drops a connection it cannot go on with, for a stalled greeting
// or packet or a failed request, always the same way: onError gets the
// reason, which stays in linkError, and then the client disconnects, as when
// the server closes.
// A request whose send fails closes the connection (ZRVPConnection::sendFailed);
// the reason is the connection's text of the failure, given once the send has
// returned. The client owns its connection.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "base/KtArray.h"
#include "base/KtByteBuffer.h"
#include "base/KtStr.h"
#include "streaming/ZRVPClass.h"
#include "streaming/ZRVPConnection.h"
#include "streaming/ZRVPMessages.h"

class ZRVPClient : public ZRVPClass {
public:
  // The longest mark description and the longest joint and object names
  // together whose packet bodies stay within 65535 bytes.
  static constexpr size_t kMaxMarkDescription = kZRVPMaxBody - 7;
  static constexpr size_t kMaxAttachmentNames = kZRVPMaxBody - 3;
  static constexpr const char* kMarkTooLong = "Mark description too long";
  static constexpr const char* kNamesTooLong = "Joint or object name too long";
  // onError's text after a failed request whose connection kept no reason.
  static constexpr const char* kSendError = "packet send error";

  // Not connected, all flags false, channel count 0, no animation pending.
  ZRVPClient();
  // Closes an open socket; no hook runs.
  ~ZRVPClient() override;
  ZRVPClient(const ZRVPClient&) = delete;
  ZRVPClient& operator=(const ZRVPClient&) = delete;

  // Opens the TCP connection (waiting at most the connect limit, 10 s) and
  // drops whatever the last connection left: an animation half received and
  // the server's flags. On failure onError gets the reason ("Error connecting
  // to HOST on port 4161: ...") and the result is false. The client counts as
  // connected only once a poll has accepted the greeting. An open socket is
  // closed first, without onDisconnected.
  // The reason a connect or its greeting failed stays in linkError until the
  // next connect.
  bool connect(const char* host, unsigned port = ZRVPConnection::kPort);
  // Closes the socket when open, clears connected, online, streaming and
  // retrieving, then onDisconnected. The channel count stays.
  void disconnect();
  // One polling pass. While the socket is closed: false, nothing runs. Before
  // the greeting: takes what has come of it (with wait, waits for the rest
  // until it is due) and answers whether it was accepted. A wrong greeting
  // ("Invalid header from server."), a failed one ("Read error from server
  // while reading header.") or one not whole within the read limit (5 s)
  // after the connection was made, partly come or not at all ("Greeting from
  // server stalled for 5 seconds.") closes the socket and goes to onError.
  // Afterwards: takes what has come of the next packet (with wait, waits for
  // it at most the read limit) and answers true when one was whole or reading
  // failed; a failure disconnects, and a packet begun longer ago than the
  // read limit (5 s) drops the connection ("Packet from server stalled for 5
  // seconds."). A zero-length packet is reported ("Invalid packet received
  // from server.") and the connection stays.
  bool poll(bool wait);

  // Requests: each sends one packet; on a failed send onError and disconnect.
  // True when the packet went (or was queued).
  bool beginStreaming();
  bool endStreaming();
  bool beginRetrieving();
  bool sendOnline();
  bool sendOffline();
  bool sendPacketR();
  bool sendString(const KtStr& text);
  // Type 1 start or 2 end. A description longer than kMaxMarkDescription is
  // refused with kMarkTooLong on the message stack: nothing is sent, the
  // connection stays and no hook runs.
  bool sendMark(int type, uint32_t frame, const KtStr& description);
  // Sends 'j' (an empty object detaches the joint) and answers whether it
  // went; a failed send neither reports nor disconnects. Names longer than
  // kMaxAttachmentNames together are refused with kNamesTooLong on the
  // message stack, as sendMark refuses a description.
  bool sendJointAttached(const KtStr& joint, const KtStr& object);
  // Sends 'F' and answers whether it went; neither reports nor disconnects.
  bool sendRequestedFrame(uint32_t frame);
  // Drops the connection for its last failed send: the text (kSendError when
  // it has none) goes to onError and stays in linkError, then disconnect
  // unless the hook already did.
  void reportErrorAndDisconnect();

  bool isConnected() const { return connected_; }
  // Why the last connect or its greeting failed, or why the client dropped
  // the connection since; null when neither happened. Cleared by connect.
  const KtStr& linkError() const { return linkError_; }
  bool isOnline() const { return online_; }
  bool isStreaming() const { return streaming_; }
  bool isRetrieving() const { return retrieving_; }
  int32_t channelCount() const { return channelCount_; }
  // True while the TCP connection is open (also before the greeting).
  bool isActive() const { return connection_.isOpen(); }
  // The read and connect limits of the connection, in milliseconds.
  void setReadLimit(long milliseconds) { connection_.setReadLimit(milliseconds); }
  void setConnectLimit(long milliseconds) { connection_.setConnectLimit(milliseconds); }
  const ZRVPConnection& connection() const { return connection_; }

protected:
  // The greeting was accepted.
  virtual void onConnectionEstablished() = 0;
  // At the end of every disconnect.
  virtual void onDisconnected() = 0;
  // Connecting, the greeting, a packet or a request failed.
  virtual void onError(const KtStr& text) = 0;
  // The last joint of an announced animation arrived.
  virtual void onAnimationChanged(const ZRVPAnimation& animation) = 0;
  // '1' or '0' arrived; the flag holds the new state.
  virtual void onOnlineChanged() = 0;
  // 'b', 'r' or 'e' set or cleared the streaming flag.
  virtual void onStreamingChanged() = 0;
  // 'b', 'r' or 'e' set or cleared the retrieving flag.
  virtual void onRetrievingChanged() = 0;
  virtual void onJointAttached(const KtStr& joint, const KtStr& object) = 0;
  virtual void onJointProperties(const ZRVPJointProperty& property) = 0;
  virtual void onFrameReceived(uint32_t frame, const KtArray<float>& values, const ZRVPTimecode& timecode) = 0;
  virtual void onMark(const ZRVPMark& mark) = 0;

private:
  using Clock = std::chrono::steady_clock;
  static long millisecondsSince(Clock::time_point t);
  // Keeps the reason in linkError, then onError.
  void connectFailed(const KtStr& why);
  // "WHAT from server stalled for N seconds.", N the read limit.
  KtStr stallText(const char* what) const;
  // Keeps the reason in linkError, onError, then disconnect unless the hook
  // connected or disconnected meanwhile.
  void dropConnection(const KtStr& why);
  // Adds the records from index `from` to the bytes held; false when they and
  // the smallest records of the joints still announced pass the bound.
  bool pendingFits(int from);
  // True when the greeting was accepted (also when the hook then disconnected).
  bool checkGreeting(bool wait);
  void handlePacket(const KtByteBuffer& body);
  // 'b' or 'r': the other state, when set, ends first (the conflict told on
  // standard error), then this one is set and told, also when it was set.
  void beginState(bool& state, void (ZRVPClient::*changed)(), bool& other, void (ZRVPClient::*otherChanged)(),
                  const char* conflict);
  void handleEnd();
  void checkAnimationComplete();
  void dropPendingAnimation();
  // The request's send result; on failure reportErrorAndDisconnect.
  bool request(bool sent);

  bool connected_ = false;
  ZRVPConnection connection_;
  bool online_ = false;
  bool streaming_ = false;
  bool retrieving_ = false;
  int32_t channelCount_ = 0;
  ZRVPAnimation pending_;  // the animation being received
  uint64_t announced_ = 0; // its announced joint count; 0 when none is pending
  uint64_t pendingBytes_ = 0;  // wire bytes of its records
  KtStr linkError_;
  Clock::time_point connectedAt_;  // when the TCP connection was made
  // Counts connects and disconnects, so that code after a hook can tell
  // whether the hook ended the link it was serving.
  uint64_t link_ = 0;
};
