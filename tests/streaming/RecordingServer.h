#pragma once
// A streaming server for tests: every hook writes one line into `events`
// ("connected", "error <text>", "mark <type> <frame> <description>", ...),
// new clients get the animation, attachments and properties it holds, and
// `whenError` runs after each error line. Every line about a peer goes to
// standard error, however close to the last one of its kind.
#include <functional>
#include <string>
#include <vector>

#include "streaming/ZRVPServer.h"

class RecordingServer : public ZRVPServer {
public:
  std::vector<std::string> events;
  ZRVPAnimation animation;
  ZRVPAttachmentMap attachments;
  ZRVPPropertyMap properties;
  std::function<void()> whenError;

  RecordingServer() { peerLog().setInterval(0); }

  std::vector<std::string> takeEvents() {
    std::vector<std::string> e;
    e.swap(events);
    return e;
  }

protected:
  void onClientConnected() override { events.push_back("connected"); }
  void onClientDisconnected() override { events.push_back("disconnected"); }
  void onError(const KtStr& text) override {
    events.push_back(std::string("error ") + text.chars());
    if (whenError) whenError();
  }
  void getInitialState(ZRVPAnimation& a, ZRVPAttachmentMap& at, ZRVPPropertyMap& p) override {
    a = animation;
    at = attachments;
    p = properties;
  }
  void onBeginStreaming() override { events.push_back("begin streaming"); }
  void onEndStreaming() override { events.push_back("end streaming"); }
  void onBeginRetrieving() override { events.push_back("begin retrieving"); }
  void onEndRetrieving() override { events.push_back("end retrieving"); }
  void onMark(const ZRVPMark& m) override {
    events.push_back("mark " + std::to_string(m.type) + " " + std::to_string(m.frame) + " " + m.description.chars());
  }
  void onJointAttachmentsChanged() override { events.push_back("attachments"); }
  void onClientOnline(bool on) override { events.push_back(on ? "online" : "offline"); }
  void onString(const KtStr& text) override { events.push_back(std::string("string ") + text.chars()); }
  void onPacketR() override { events.push_back("R"); }
};
