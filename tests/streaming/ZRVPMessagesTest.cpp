/*
 * Checks the ZRVP message writers and readers against hand-built bytes and against each other. The
 * helpers build the inputs: fill loads a string into a KtByteBuffer, record assembles one
 * length-prefixed joint record field by field, jointInfo makes a joint with rotation order x, y,
 * z, and quietly captures what a reader prints to standard error. The tests cover several areas:
 * axis letters and the greeting, the exact bytes of a joint record, and how a large animation is
 * cut into an 'a' packet and 'A' packets. They also cover the size limits ZRVPCheckAnimation
 * enforces and the readers for animations, frames, marks, strings and properties, including what
 * each leaves behind when it fails.
 */
#include "streaming/ZRVPMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "tests/streaming/StreamingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using streamingtest::bytes;

// The buffer is resized to the string's length first, and the copy is skipped for an empty string,
// so memcpy is never called on a zero-size buffer.
void fill(KtByteBuffer& b, const std::string& s) {
  b.reset(s.size());
  if (!s.empty()) memcpy(b.begin(), s.data(), s.size());
}

using streamingtest::u16;

// One joint record by hand: R, name, rotation letters, T, the transforms as
// given (4 bytes each), the triples (words 1..6), parent, and extra bytes that R also covers.
std::string record(const std::string& name, const std::string& rotation, int count, const std::string& transforms,
                   const std::string& parent, const std::string& extra = "") {
  // Name and its zero, then the rotation letters exactly as given with no terminator, then the
  // count as a 16-bit value, then the transform bytes; count and bytes are independent, so a test
  // can state a count the bytes do not match.
  std::string fields = name + '\0' + rotation + u16(unsigned(count)) + transforms;
  // Six 4-byte words holding 1 to 6 in their last byte, so each differs from its neighbours and
  // from zero.
  for (int w = 1; w <= 6; ++w) fields += std::string{0, 0, 0, char(w)};
  fields += parent + '\0' + extra;
  // R counts the fields only, not its own two bytes; for "root", "xyz", no transforms and no
  // parent that is 5 + 3 + 2 + 24 + 1 = 35.
  return u16(unsigned(fields.size())) + fields;
}

ZRVPJointInfo jointInfo(const char* name, const char* parent = "") {
  ZRVPJointInfo j;
  j.name = name;
  j.parent = parent;
  // Axis numbers 1, 2, 3 are 'x', 'y', 'z', so the writer emits "xyz" for every joint made here.
  j.rotationOrder[0] = 1;
  j.rotationOrder[1] = 2;
  j.rotationOrder[2] = 3;
  return j;
}

// Runs a reader over a body and hands back what it wrote to standard error.
template <class F>
std::string quietly(F f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(ZRVPMessages, AxisLettersAndGreeting) {
  const char letters[] = {0, 'x', 'y', 'z', 0};
  // Numbers outside 1..3, here 0 and 4, give a zero character.
  for (int axis = 0; axis <= 4; ++axis) EXPECT_EQ(ZRVPAxisLetter(axis), letters[axis]) << axis;
  EXPECT_EQ(ZRVPLetterAxis('x'), 1);
  EXPECT_EQ(ZRVPLetterAxis('z'), 3);
  // Letters are matched case-sensitively: 'X' gives 0, the same as no axis.
  EXPECT_EQ(ZRVPLetterAxis('X'), 0);
  EXPECT_TRUE(ZRVPIsGreeting(reinterpret_cast<const uint8_t*>("zrvp")));
  EXPECT_FALSE(ZRVPIsGreeting(reinterpret_cast<const uint8_t*>("zrvq")));
}

TEST(ZRVPMessages, JointRecordGoldenBytesAndRoundTrip) {
  ZRVPJointInfo root = jointInfo("root");
  uint8_t buf[64];
  uint8_t* at = buf;
  ZRVPWriteJointInfo(at, root);
  // R = 0x0023 = 35, then "root\0", "xyz", a zero transform count, 24 zero bytes for the two
  // triples and one zero for the empty parent: 2 + 35 = 37 bytes.
  std::string expected = std::string("\x00\x23root\0xyz\0\0", 12) + std::string(24, '\0') + std::string(1, '\0');
  ASSERT_EQ(size_t(at - buf), expected.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), expected.size()), expected);
  EXPECT_EQ(ZRVPJointInfoWireSize(root), 37u);

  ZRVPJointInfo full = jointInfo("knee", "hip");
  full.rotationOrder[1] = 7;  // no axis: sent as a 0 byte, read back as 0
  // Channel 513 is 0x0201, so both bytes of the 16-bit channel field are non-zero and a swapped or
  // cut field would show.
  full.transforms.append(ZRVPTransform{1, 2, 513});
  full.transforms.append(ZRVPTransform{2, 0, 7});
  // Non-zero words in both triples check that each word is written to and read from its own place.
  full.first[2] = 0x3f800000;
  full.second[0] = 0xdeadbeef;
  at = buf;
  ZRVPWriteJointInfo(at, full);
  ASSERT_EQ(size_t(at - buf), ZRVPJointInfoWireSize(full));
  ZRVPCursor c(buf, at);
  ZRVPJointInfo back;
  ASSERT_TRUE(ZRVPReadJointInfo(c, back));
  EXPECT_EQ(c.at, at);
  EXPECT_EQ(back.name, "knee");
  EXPECT_EQ(back.parent, "hip");
  EXPECT_EQ(back.rotationOrder[0], 1);
  EXPECT_EQ(back.rotationOrder[1], 0);
  ASSERT_EQ(back.transforms.count(), 2);
  EXPECT_EQ(back.transforms[0].kind, 1);
  EXPECT_EQ(back.transforms[0].axis, 2);
  EXPECT_EQ(back.transforms[0].channel, 513);
  EXPECT_EQ(back.transforms[1].kind, 2);
  EXPECT_EQ(back.transforms[1].axis, 0);
  EXPECT_EQ(back.first[2], 0x3f800000u);
  EXPECT_EQ(back.second[0], 0xdeadbeefu);
}

TEST(ZRVPMessages, LargeAnimationIsCutIntoWholeRecordsAndReadsBackInOrder) {
  ZRVPAnimation anim;
  anim.channelCount = 6000;
  for (int i = 0; i < 2000; ++i) anim.joints.append(jointInfo("root"));
  // Each record is 37 bytes and the 'a' packet's fixed part is 7 (letter, channel count, record
  // count, trailing total): 7 + 1771 × 37 = 65534 fits in 65535, while 1772 records would need
  // 65571.
  EXPECT_EQ(ZRVPJointsThatFit(7, anim.joints.begin(), anim.joints.end()), 1771);

  KtByteBuffer body;
  int count = 0;
  ASSERT_TRUE(ZRVPCheckAnimation(anim, 0).isNull());
  ZRVPBuildAnimationPacket(anim, body, &count);
  EXPECT_EQ(count, 1771);
  EXPECT_EQ(body.size(), 7u + 1771u * 37u);
  EXPECT_LE(body.size(), 65535u);
  // 'a', then channel count 6000 = 0x1770 and the count of records in this packet, 1771 = 0x06eb,
  // both big-endian.
  EXPECT_EQ(bytes(body).substr(0, 5), std::string("a\x17\x70\x06\xeb", 5));
  // The last two bytes carry the animation's full joint count, 2000, not the 1771 this packet
  // holds.
  EXPECT_EQ(bytes(body).substr(body.size() - 2), u16(2000));

  // Number the joints through their triples so that the order shows.
  for (int i = 0; i < 2000; ++i) anim.joints[i].first[0] = uint32_t(i);
  // Rebuilt after the numbering, so the packet carries the numbered records.
  ZRVPBuildAnimationPacket(anim, body, &count);
  ZRVPAnimation back;
  uint64_t total = 0;
  ZRVPCursor c(body);
  ASSERT_TRUE(ZRVPReadAnimation(c, back, &total));
  EXPECT_EQ(total, 2000u);
  EXPECT_EQ(back.channelCount, 6000);

  // Starting from the count the 'a' packet carried, the 'A' builder moves index past the records
  // it packs, here to the end.
  int index = count;
  ZRVPBuildMoreJointsPacket(anim, &index, body);
  EXPECT_EQ(index, 2000);
  // 'A' has a 3-byte header, letter and 16-bit count: 3 + 229 × 37 = 8476 bytes for the remaining
  // 2000 − 1771 records.
  EXPECT_EQ(body.size(), 3u + 229u * 37u);
  EXPECT_EQ(bytes(body).substr(0, 3), "A" + u16(229));
  ZRVPCursor more(body);
  ASSERT_TRUE(ZRVPReadMoreJoints(more, back));
  ASSERT_EQ(back.joints.count(), 2000);
  // The numbers in first[0] show that the two packets together keep the original order, with the
  // 'A' records appended after the 1771 read first.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(back.joints[i].first[0], uint32_t(i)) << i;
}

TEST(ZRVPMessages, SizesThatDoNotFitTheirFieldsAreRefused) {
  // The frames of the widest animation still fit a packet, timecode and all.
  ZRVPAnimation anim;
  anim.channelCount = 16381;
  EXPECT_TRUE(ZRVPCheckAnimation(anim, 0).isNull());
  // A frame packet is 'f', a 4-byte frame number, 4 bytes per value, a timecode flag byte and 4
  // timecode bytes: 10 + 4 × 16381 = 65534, while 16382 channels would need 65538.
  EXPECT_EQ(10 + 4 * 16381, 65534);
  anim.channelCount = 16382;
  EXPECT_EQ(ZRVPCheckAnimation(anim, 0), "ZRVP channel count 16382 exceeds 16381: its frames fit in no packet");
  anim.channelCount = 70000;
  // A count beyond the 16-bit field gets the same message as one just past the frame bound.
  EXPECT_EQ(ZRVPCheckAnimation(anim, 0), "ZRVP channel count 70000 exceeds 16381: its frames fit in no packet");
  anim.channelCount = -1;
  EXPECT_EQ(ZRVPCheckAnimation(anim, 0), "ZRVP channel count -1 is negative");

  // A record of exactly 65532 bytes fits, alone, in an 'A' packet; one more byte fits nowhere.
  anim.channelCount = 3;
  anim.joints.append(jointInfo("a"));
  // A record costs 33 bytes plus its name, so this name makes it 65532; with the 3-byte 'A' header
  // that is exactly 65535.
  anim.joints.append(jointInfo(std::string(65532 - 33, 'n').c_str()));
  EXPECT_TRUE(ZRVPCheckAnimation(anim, 0).isNull());
  KtByteBuffer body;
  int count = 0;
  ZRVPBuildAnimationPacket(anim, body, &count);
  // Only the small first joint goes in the 'a' packet; the large one cannot follow it there.
  EXPECT_EQ(count, 1);
  int index = count;
  ZRVPBuildMoreJointsPacket(anim, &index, body);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(body.size(), 65535u);

  anim.joints[1].parent = "p";
  // A one-byte parent makes the record 65533, and 3 + 65533 exceeds 65535.
  EXPECT_EQ(ZRVPCheckAnimation(anim, 0), "ZRVP joint record of 65533 bytes fits in no packet");
  // With from equal to the joint count nothing remains to check, so the result is null, as for a
  // pass.
  EXPECT_EQ(ZRVPCheckAnimation(anim, 2), KtStr());  // only the records from `from` on count

  ZRVPAnimation many;
  many.joints.resize(65536);
  // The joint count field is 16 bits, so 65536 is one too many.
  EXPECT_EQ(ZRVPCheckAnimation(many, 0), "ZRVP joint count 65536 exceeds 65535");
}

// What the readers refuse is never sent: each animation the check passes
// reads back whole, and each it refuses differs from one that passes by one step.
TEST(ZRVPMessages, TheCheckRefusesWhatTheReadersRefuse) {
  // Kind 1, axis 1 (x), channel 0: a valid transform, repeated up to the limit of six per record.
  ZRVPTransform t{1, 1, 0};
  ZRVPAnimation six;
  six.channelCount = 6;
  six.joints.append(jointInfo("root"));
  for (int i = 0; i < 6; ++i) six.joints[0].transforms.append(t);
  ZRVPAnimation seven = six;
  seven.joints[0].transforms.append(t);
  ZRVPAnimation zeroName = six;
  // The explicit length keeps the zero byte inside the name, where on the wire it would end the
  // name early.
  zeroName.joints[0].name = KtStr("ro\0ot", 5);
  ZRVPAnimation zeroParent = six;
  zeroParent.joints[0].parent = KtStr("\0", 1);
  // 128 records of 33,000 bytes: past the bound a receiver holds.
  ZRVPAnimation huge;
  huge.channelCount = 1;
  // Each record is 33 bytes plus a 32967-byte name, 33000 in all: 128 × 33000 = 4224000 exceeds
  // 4194304, while the 127 kept below make 4191000.
  for (int i = 0; i < 128; ++i) huge.joints.append(jointInfo(std::string(33000 - 33, 'n').c_str()));
  ZRVPAnimation large = huge;
  large.joints.resize(127);
  struct Row {
    const char* what;
    // Rows hold references, so the animations above must outlive the loop.
    const ZRVPAnimation& animation;
    const char* why;  // null when it passes
  } rows[] = {
      {"six transforms", six, nullptr},
      {"seven transforms", seven, "ZRVP joint record with 7 transforms exceeds 6"},
      {"a zero byte in a name", zeroName, "ZRVP joint name holds a zero byte"},
      {"a zero byte in a parent", zeroParent, "ZRVP joint name holds a zero byte"},
      {"records within the bound", large, nullptr},
      {"records past the bound", huge, "ZRVP joint records of 4224000 bytes exceed 4194304"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    KtStr why = ZRVPCheckAnimation(row.animation, 0);
    if (row.why) {
      EXPECT_EQ(why, row.why);
      continue;
    }
    ASSERT_TRUE(why.isNull()) << why.chars();
    // Every packet of it reads back, and the joints come back whole.
    KtByteBuffer body;
    int sent = 0;
    ZRVPBuildAnimationPacket(row.animation, body, &sent);
    ZRVPAnimation back;
    uint64_t total = 0;
    ZRVPCursor first(body);
    ASSERT_TRUE(ZRVPReadAnimation(first, back, &total));
    // Each 'A' packet moves sent forward until every joint has gone out.
    while (sent < row.animation.joints.count()) {
      ZRVPBuildMoreJointsPacket(row.animation, &sent, body);
      ZRVPCursor more(body);
      ASSERT_TRUE(ZRVPReadMoreJoints(more, back));
    }
    ASSERT_EQ(back.joints.count(), row.animation.joints.count());
    // The first joint's transform count shows that the six-transform record survived the trip
    // whole.
    EXPECT_EQ(back.joints[0].transforms.count(), row.animation.joints[0].transforms.count());
  }
}

TEST(ZRVPMessages, AnimationReaders) {
  // A minimal valid record: 37 bytes with its length.
  const std::string root = record("root", "xyz", 0, "", "");
  struct Row {
    const char* what;
    char letter;
    std::string payload;
    bool ok;
    int joints;          // joints held afterwards, from a start of one old joint
    const char* stderrText;
  } rows[] = {
      {"'a' without the total", 'a', u16(3) + u16(1) + root, true, 1, ""},
      {"'a' total below k", 'a', u16(3) + u16(2) + root + root + u16(1), false, 2, "Invalid total joints.\n"},
      {"'a' total above k", 'a', u16(3) + u16(1) + root + u16(5), true, 1, ""},
      {"7 transforms", 'a', u16(3) + u16(1) + record("r", "xyz", 7, std::string(28, 't'), ""), false, 0,
       "Couldn't get joint data.\n"},
      {"second record broken", 'a', u16(3) + u16(2) + root + record("r", "xyz", 1, "xx\0\0", ""), false, 1,
       "Couldn't get joint data.\n"},
      {"R shorter than the body says", 'a', u16(3) + u16(1) + u16(40) + std::string(31, 'a'), false, 0,
       "Couldn't read joint data buffer.\nCouldn't get joint data.\n"},
      {"name without end", 'a', u16(3) + u16(1) + u16(31) + std::string(31, 'a'), false, 0,
       "Couldn't read joint name.\nCouldn't get joint data.\n"},
      {"no channel count", 'a', std::string(1, '\0'), false, 1, "Couldn't get channel count\n"},
      {"no joint count", 'a', u16(3), false, 1, "Couldn't get joint count\n"},
      {"'a' count the body cannot hold", 'a', u16(3) + u16(65535), false, 0, "Couldn't get joint data.\n"},
      {"'A' count the body cannot hold", 'A', u16(65535), false, 1, "Couldn't get joint data.\n"},
      {"'A' appends", 'A', u16(2) + root + root, true, 3, ""},
      {"'A' keeps the records read whole", 'A', u16(2) + root + record("r", "xyz", 9, "", ""), false, 2,
       "Couldn't get joint data.\n"},
  };
  // An 'a' failure after the counts leaves 0 joints or only the records read whole, since 'a'
  // drops the held joints first; failures before the counts, and every 'A' failure, keep the old
  // joint. A total below the records read is refused, while one above them is accepted.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ZRVPAnimation anim;
    // Every row starts from one held joint with one transform, so the count afterwards shows
    // whether the reader cleared, kept or appended.
    anim.joints.append(jointInfo("old"));
    anim.joints[0].transforms.append(ZRVPTransform{1, 1, 0});
    KtByteBuffer body;
    // Both readers get the whole body, message letter first.
    fill(body, std::string(1, row.letter) + row.payload);
    ZRVPCursor c(body);
    uint64_t total = 0;
    bool ok = false;
    std::string err = quietly([&] {
      ok = row.letter == 'a' ? ZRVPReadAnimation(c, anim, &total) : ZRVPReadMoreJoints(c, anim);
    });
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(anim.joints.count(), row.joints);
    // A record-level failure prints its own line before "Couldn't get joint data.", as the R and
    // name rows show; too many transforms or a bad transform print only the latter.
    EXPECT_EQ(err, row.stderrText);
  }
}

TEST(ZRVPMessages, JointRecordDetails) {
  // R covers 5 bytes beyond the parent: they are skipped and the next record starts after them.
  std::string payload = record("one", "xzq", 0, "", "", "12345") + record("two", "yyy", 0, "", "p");
  KtByteBuffer body;
  fill(body, "A" + u16(2) + payload);
  ZRVPAnimation anim;
  anim.joints.resize(1);
  anim.joints[0].transforms.append(ZRVPTransform{1, 1, 0});
  ZRVPCursor c(body);
  ASSERT_TRUE(ZRVPReadMoreJoints(c, anim));
  ASSERT_EQ(anim.joints.count(), 3);
  EXPECT_EQ(anim.joints[1].name, "one");
  EXPECT_EQ(anim.joints[1].rotationOrder[0], 1);
  EXPECT_EQ(anim.joints[1].rotationOrder[1], 3);
  EXPECT_EQ(anim.joints[1].rotationOrder[2], 0);
  EXPECT_EQ(anim.joints[2].name, "two");
  EXPECT_EQ(anim.joints[2].parent, "p");
  // Ending at end shows the reader moved by R and not by the fields it parsed.
  EXPECT_EQ(c.at, c.end);

  // A transform whose kind letter is 'x': false, without a message of its own.
  std::string bad = record("j", "xyz", 1, std::string("xy\0\1", 4), "");
  // The cursor spans the hand-built record alone, with no message letter before it.
  ZRVPCursor r(reinterpret_cast<const uint8_t*>(bad.data()), reinterpret_cast<const uint8_t*>(bad.data()) + bad.size());
  ZRVPJointInfo info;
  bool ok = true;
  // ReadJointInfo prints nothing for a bad kind letter; the line seen in the animation rows comes
  // from the animation reader.
  EXPECT_EQ(quietly([&] { ok = ZRVPReadJointInfo(r, info); }), "");
  EXPECT_FALSE(ok);
}

TEST(ZRVPMessages, RecordsAreResetBeforeTheyAreRead) {
  // A new 'a' over an unfinished animation: the held records get no extra transforms.
  ZRVPAnimation anim;
  anim.joints.append(jointInfo("old"));
  anim.joints[0].transforms.append(ZRVPTransform{1, 1, 0});
  anim.joints[0].transforms.append(ZRVPTransform{2, 2, 1});
  KtByteBuffer body;
  // 'a', channel count 3, one record whose single transform is "rz" with channel 2, then a total
  // of 4.
  fill(body, "a" + u16(3) + u16(1) + record("new", "xyz", 1, std::string("rz\0\2", 4), "") + u16(4));
  ZRVPCursor c(body);
  uint64_t total = 0;
  ASSERT_TRUE(ZRVPReadAnimation(c, anim, &total));
  EXPECT_EQ(total, 4u);
  ASSERT_EQ(anim.joints.count(), 1);
  ASSERT_EQ(anim.joints[0].transforms.count(), 1);
  // Kind letter 'r' reads as 2 and axis letter 'z' as 3.
  EXPECT_EQ(anim.joints[0].transforms[0].kind, 2);
  EXPECT_EQ(anim.joints[0].transforms[0].axis, 3);
  EXPECT_EQ(anim.joints[0].transforms[0].channel, 2);
}

TEST(ZRVPMessages, FrameReader) {
  // Two big-endian floats: 0x3f000000 is 0.5 and 0xc0000000 is -2.0.
  const std::string values = std::string("\x3f\x00\x00\x00\xc0\x00\x00\x00", 8);
  // 'f', frame number 9 as four big-endian bytes, then the two values.
  const std::string head = std::string("f\0\0\0\x09", 5) + values;
  struct Row {
    const char* what;
    std::string body;
    bool ok;
    std::string timecode;  // after the read, from a preset of "PRE!"
  } rows[] = {
      {"no flag", head, true, "\xff\xff\xff\xff"},
      {"flag 0", head + std::string(1, '\0') + "abcd", true, "\xff\xff\xff\xff"},
      {"flag 4 and 4 bytes", head + "\x04" + "abcd", true, "abcd"},
      {"flag 4 and 3 bytes", head + "\x04" + "abc", false, "PRE!"},
      {"flag 2", head + "\x02" + "abcd", false, "PRE!"},
      {"flag 200", head + "\xc8" + "abcd", false, "PRE!"},
      {"flag 9 and 4 bytes", head + "\x09" + "abcdef", true, "abcd"},
      {"a value cut short", head.substr(0, 11), false, "PRE!"},
  };
  // With no flag byte or flag 0 the timecode becomes four 0xff bytes and anything after is
  // ignored; flags 4 and 9 read the next four bytes; other flags, or fewer than four bytes, fail
  // and leave the timecode as it was.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    KtByteBuffer body;
    fill(body, row.body);
    ZRVPCursor c(body);
    uint32_t frame = 0;
    KtArray<float> v;
    ZRVPTimecode tc;
    memcpy(tc.bytes, "PRE!", 4);
    EXPECT_EQ(ZRVPReadFrame(c, &frame, v, 2, tc), row.ok);
    // The frame number is stored before the values are read, so it is 9 even in rows that fail
    // later.
    EXPECT_EQ(frame, 9u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tc.bytes), 4), row.timecode);
    // The values array has the requested length, 2, whether the read succeeds or not.
    ASSERT_EQ(v.count(), 2);
    if (row.ok) {
      EXPECT_EQ(v[0], 0.5f);
      EXPECT_EQ(v[1], -2.0f);
    }
  }
  KtByteBuffer shortBody;
  // Three bytes after 'f' cannot hold the 4-byte frame number, so the read fails even with no
  // values asked for.
  fill(shortBody, "f\1\2\3");
  ZRVPCursor c(shortBody);
  uint32_t frame = 0;
  KtArray<float> v;
  ZRVPTimecode tc;
  EXPECT_FALSE(ZRVPReadFrame(c, &frame, v, 0, tc));
}

TEST(ZRVPMessages, StringMarkAndPropertyReaders) {
  KtByteBuffer body;
  // 'm', type letter 's', frame 0x00000100, then description "start" and its zero.
  fill(body, std::string("m" "s\0\0\1\0" "start\0", 12));
  ZRVPMark mark;
  ZRVPCursor c(body);
  ASSERT_TRUE(ZRVPReadMark(c, mark));
  EXPECT_EQ(mark.type, 1);
  EXPECT_EQ(mark.frame, 256u);
  EXPECT_EQ(mark.description, "start");

  // An unknown type letter, a description with no terminating zero, and a frame cut to two bytes.
  for (const std::string& bad : {std::string("mx\0\0\0\1d\0", 8), std::string("ms\0\0\0\1d", 7), std::string("ms\0\0", 4)}) {
    fill(body, bad);
    ZRVPCursor m(body);
    EXPECT_FALSE(ZRVPReadMark(m, mark));
    // A failed read changes none of the mark's fields.
    EXPECT_EQ(mark.type, 1);
    EXPECT_EQ(mark.frame, 256u);
    EXPECT_EQ(mark.description, "start");
  }

  fill(body, std::string("p" "hip\0" "colour\0" "red\0", 16));
  ZRVPJointProperty p;
  ZRVPCursor pc(body);
  ASSERT_TRUE(ZRVPReadJointProperty(pc, p));
  EXPECT_EQ(p.joint, "hip");
  EXPECT_EQ(p.property, "colour");
  EXPECT_EQ(p.value, "red");
  EXPECT_EQ(pc.at, pc.end);

  // The second string lacks its zero: joint already holds "hip" while object keeps its old value.
  fill(body, std::string("j" "hip\0" "cup", 8));
  KtStr joint, object = "keep";
  ZRVPCursor jc(body);
  EXPECT_FALSE(ZRVPReadTwoStrings(jc, joint, object));
  EXPECT_EQ(joint, "hip");
  EXPECT_EQ(object, "keep");
  EXPECT_FALSE(ZRVPReadString(jc, joint));  // the cursor stays where the failure was
  // The three bytes left are "cup", which the failed read did not consume.
  EXPECT_EQ(jc.left(), 3u);

  fill(body, std::string("s\0", 2));
  KtStr text;
  ZRVPCursor sc(body);
  ASSERT_TRUE(ZRVPReadString(sc, text));
  // An empty string on the wire is a single zero byte and reads back as empty but not null.
  EXPECT_FALSE(text.isNull());
  EXPECT_EQ(text, "");
  // With the cursor at the end, another read fails.
  EXPECT_FALSE(ZRVPReadString(sc, text));
}

}  // namespace ZTCL_TEST_FILE_ID
