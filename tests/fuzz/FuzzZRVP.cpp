// The ZRVP packet bodies: every reader takes any body without reading past it;
// joint records and animations that read whole are written again and must read
// back the same, and whatever ZRVPCheckAnimation lets through the readers take.
#include <cstring>

#include "streaming/ZRVPMessages.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Two null strings match, and a null never matches a non-null one; otherwise length and raw bytes
// are compared, so embedded NUL bytes count.
bool sameString(const KtStr& a, const KtStr& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.length() == b.length() && memcmp(a.chars(), b.chars(), size_t(a.length())) == 0;
}

// Checks the name, the parent, the rotation order and the first and second arrays byte for byte,
// and each transform's kind, axis and channel in order; no other field is compared.
bool sameJoint(const ZRVPJointInfo& a, const ZRVPJointInfo& b) {
  if (!sameString(a.name, b.name) || !sameString(a.parent, b.parent)) return false;
  if (memcmp(a.rotationOrder, b.rotationOrder, sizeof a.rotationOrder) != 0) return false;
  if (memcmp(a.first, b.first, sizeof a.first) != 0 || memcmp(a.second, b.second, sizeof a.second) != 0) return false;
  if (a.transforms.count() != b.transforms.count()) return false;
  for (int i = 0; i < a.transforms.count(); ++i) {
    const ZRVPTransform &s = a.transforms[i], &t = b.transforms[i];
    if (s.kind != t.kind || s.axis != t.axis || s.channel != t.channel) return false;
  }
  return true;
}

// Sends the animation as the connection would and reads every packet back.
void roundTrip(const ZRVPAnimation& animation) {
  // Animations that ZRVPCheckAnimation refuses, shown by a non-null result, are not sent.
  if (!ZRVPCheckAnimation(animation, 0).isNull()) return;
  KtByteBuffer body;
  int sent = 0;
  // The first packet carries as many joints as fit, and sent reports how many that was.
  ZRVPBuildAnimationPacket(animation, body, &sent);
  fuzzCheck(body.size() <= kZRVPMaxBody, "animation packet too large");
  ZRVPAnimation back;
  uint64_t total = 0;
  ZRVPCursor first(body);
  fuzzCheck(ZRVPReadAnimation(first, back, &total), "animation packet does not read back");
  // The first packet announces the full joint count, not the count it carries.
  fuzzCheck(total == uint64_t(animation.joints.count()), "announced joint count differs");
  fuzzCheck(back.channelCount == animation.channelCount, "channel count differs");
  // Each further packet must move sent forward; without the check below, a packet that fits no
  // joint would repeat here without end.
  while (sent < animation.joints.count()) {
    int before = sent;
    ZRVPBuildMoreJointsPacket(animation, &sent, body);
    fuzzCheck(sent > before, "no joint fits a packet");
    fuzzCheck(body.size() <= kZRVPMaxBody, "joints packet too large");
    ZRVPCursor more(body);
    fuzzCheck(ZRVPReadMoreJoints(more, back), "joints packet does not read back");
  }
  fuzzCheck(back.joints.count() == animation.joints.count(), "joint count differs");
  for (int i = 0; i < back.joints.count(); ++i) fuzzCheck(sameJoint(back.joints[i], animation.joints[i]), "joint differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  // Empty bodies and bodies over kZRVPMaxBody are skipped; the first byte then picks the reader.
  if (size == 0 || size > kZRVPMaxBody) return 0;
  KtByteBuffer body;
  body.reset(size);
  memcpy(body.begin(), data, size);
  ZRVPCursor cursor(body);
  switch (body.begin()[0]) {
    case 'a': {
      ZRVPAnimation animation;
      uint64_t total = 0;
      if (ZRVPReadAnimation(cursor, animation, &total)) {
        fuzzCheck(cursor.at <= cursor.end, "animation reader passed the end");
        roundTrip(animation);
      }
      break;
    }
    case 'A': {
      ZRVPAnimation animation;
      // The reader gets an empty animation with a channel count of 1, and roundTrip later compares
      // against that count.
      animation.channelCount = 1;
      if (ZRVPReadMoreJoints(cursor, animation)) roundTrip(animation);
      break;
    }
    case 'f': {
      uint32_t frame = 0;
      KtArray<float> values;
      ZRVPTimecode timecode;
      // The channel count is the second byte times 64, so it runs from 0 to 16320; a one-byte body
      // asks for 0 channels.
      int channels = size > 1 ? int(data[1]) * 64 : 0;
      ZRVPReadFrame(cursor, &frame, values, channels, timecode);
      break;
    }
    case 'm': {
      ZRVPMark mark;
      ZRVPReadMark(cursor, mark);
      break;
    }
    case 'j': {
      KtStr joint, object;
      ZRVPReadTwoStrings(cursor, joint, object);
      break;
    }
    case 'p': {
      ZRVPJointProperty property;
      ZRVPReadJointProperty(cursor, property);
      break;
    }
    default: {
      // Any bytes as one joint record.
      ZRVPJointInfo record;
      // This reader takes the whole body, first byte included, through its own cursor, so the end
      // check after the switch does not cover it.
      ZRVPCursor whole(body.begin(), body.end());
      if (ZRVPReadJointInfo(whole, record)) {
        ZRVPAnimation one;
        one.channelCount = 1;
        one.joints.append(record);
        roundTrip(one);
      }
      break;
    }
  }
  // Runs after every case, including readers whose result is ignored.
  fuzzCheck(cursor.at <= cursor.end, "a reader passed the end of the body");
  fuzzClearMessages();
  return 0;
}
