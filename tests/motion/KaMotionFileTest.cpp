/*
 * Tests how KaMotion reads and writes system variable motion files in text and binary form, plain
 * or gzip-compressed, together with the standalone file queries and prediction files. Inputs are
 * built byte by byte with be32, be16 and floatBits, or as text with textFrames. Each failing read
 * is checked against an exact message chain, joined with " | " by takeMessages, and must leave a
 * bystander motion as it was. Saves must refuse content that could not be read back, write nothing
 * on failure, keep the old file on a full disk, and stay whole when two processes save at once.
 * Further cases compare text number parsing bit for bit with stream extraction, and check that a
 * read leaves whatever follows the motion in the stream.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/KtCompStream.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtTimecode.h"
#include "motion/KaMotion.h"
#include "tests/motion/MotionTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using motiontest::be16;
using motiontest::be32;
using motiontest::fixture;
using motiontest::floatBits;
using motiontest::readFile;
using motiontest::takeMessages;
using motiontest::TempDir;
using motiontest::writeFile;

namespace {

// The first header line tells the two forms apart, and the second gives the version.
const std::string kTextHeader = "Kem System Variable File\nv1.00\n";
const std::string kBinaryHeader = "Kem System Variable File Binary\nv1.00\n";

// Frame ids in the motion's own frame order.
std::vector<int> frameIdsOf(const KaMotion& m) {
  std::vector<int> out;
  for (KaFrame* f : m.frames()) out.push_back(f->id());
  return out;
}

uint32_t packedTimecode(int h, int m, int s, int f, int fps = 0) { return KtTimecodePackFields(h, m, s, f, fps); }

// Two frames of two values with timecodes, written from the binary layout:
// frame 3 with 01:02:03:04/25 and the tag take=b, frame 7 without either.
std::string binaryTake() {
  // Frame 3's record has the id, the six timecode bytes, two floats, a 16-bit count of 8 with 8
  // tag bytes, and one zero byte: 4 + 6 + 8 + 2 + 8 + 1 = 29 bytes.
  std::string records = be32(3) + std::string("\x01\x01\x02\x03\x04\x19", 6) + floatBits(0.1f) + floatBits(-2.0f) +
                        be16(8) + std::string("\x01take\0b\0", 8) + std::string(1, '\0');
  // Frame 7's record has a single zero byte where frame 3 has its timecode bytes, then 1e30 and
  // -0.0, be16(1) and 14 zero bytes: 4 + 1 + 8 + 2 + 14 = 29 bytes, the same size.
  records += be32(7) + std::string(1, '\0') + floatBits(1e30f) + floatBits(-0.0f) + be16(1) + std::string(14, '\0');
  // After the header comes a counts block of length 8 holding 2 frames and then 2 variables. Next
  // is a stats block of length 5 with a timecode flag byte and the record size 29, then the
  // records. The BadBodies rows fail at each of these fields.
  return kBinaryHeader + be32(8) + be32(2) + be32(2) + be32(5) + "\x01" + be32(29) + records;
}

// A text body of frames without tags: each id with `values` value lines.
std::string textFrames(std::vector<int> frameIds, int values) {
  // Value i of frame id is written as the number id, so textFrames({4}, 2) yields the lines "4 1"
  // and "4 2", and frame 4 reads as 4.0 and 4.0.
  std::string s;
  for (int id : frameIds) {
    s += " Results for frame " + std::to_string(id) + "\n    Value      #   Description\n";
    for (int i = 1; i <= values; ++i) s += "    " + std::to_string(id) + " " + std::to_string(i) + "\n";
  }
  return s;
}

// A motion whose failed read must leave it alone.
KaMotion bystander() {
  // Four system variables and one frame, renumbered to 5 and switched to binary. A failed read
  // that touched the motion would show in the ids, the variable count or the format.
  KaMotion m(4, 1);
  m.frame(0)->setId(5);
  m.setFormat(kKaMotionFormatBinary);
  return m;
}

void expectBystander(const KaMotion& m, const std::string& name) {
  EXPECT_EQ(frameIdsOf(m), std::vector<int>{5}) << name;
  EXPECT_EQ(m.numSysVars(), 4) << name;
  EXPECT_EQ(m.format(), kKaMotionFormatBinary) << name;
}

// A motion built in memory with tags, named timecodes and a rated master timecode.
KaMotion sampleMotion() {
  // Frame 2 gets no timecode, and the take tag holds quotes and a backslash, so both forms must
  // escape them and read them back.
  KaMotion m;
  for (int id : {1, 2, 3, 9}) {
    KaFrame f(id, 3);
    f.values()[0] = 0.1f * float(id);
    f.values()[1] = -1234.5678f;
    f.values()[2] = float(id) / 3.0f;
    if (id != 2) f.setTimecode("master", packedTimecode(10, 0, 0, id, 30), 0.0f);
    m.appendFrame(f);
  }
  m.frame(0)->setUserTag("take", "long take \"7\" \\ done");
  m.frame(3)->setUserTag("scene", "s");
  return m;
}

}  // namespace

TEST(KaMotionFile, TextFixtureReadsAndWritesBackByteForByte) {
  KaMotion m;
  ASSERT_TRUE(m.load(fixture("take.mot").c_str())) << takeMessages();
  EXPECT_EQ(m.format(), kKaMotionFormatText);
  EXPECT_EQ(frameIdsOf(m), (std::vector<int>{1, 2, 10}));
  EXPECT_EQ(m.numSysVars(), 2);
  KaFrame* f1 = m.frame(0);
  // Exact float equality here and below: the fixture's values must read to the same floats.
  EXPECT_EQ(f1->values()[1].value, -1.25f);
  EXPECT_EQ(f1->userTagValue("take"), "t 1");
  EXPECT_EQ(f1->userTagValue("note"), "say \"hi\"");
  EXPECT_EQ(*f1->masterTimecode().constValue(), packedTimecode(10, 0, 0, 0));
  EXPECT_EQ(f1->timecodePercentage("cam"), 0.5f);
  EXPECT_FALSE(m.frame(1)->masterTimecode().isSet());
  EXPECT_EQ(m.frame(2)->values()[1].value, 123456.78f);
  // Percentages of the master timecode come from the frames, not the file.
  EXPECT_EQ(f1->percentage(), 0.5f);

  TempDir dir;
  ASSERT_TRUE(m.save((dir / "out.mot").c_str())) << takeMessages();
  // Saving reproduces the fixture byte for byte, so any change to the text layout breaks this
  // test.
  EXPECT_EQ(readFile(dir / "out.mot"), readFile(fixture("take.mot")));
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaMotionFile, BinaryLayoutReadsAndWritesBackByteForByte) {
  TempDir dir;
  writeFile(dir / "take.bin", binaryTake());
  KaMotion m;
  ASSERT_TRUE(m.load((dir / "take.bin").c_str())) << takeMessages();
  EXPECT_EQ(m.format(), kKaMotionFormatBinary);
  EXPECT_EQ(frameIdsOf(m), (std::vector<int>{3, 7}));
  EXPECT_EQ(*m.frame(0)->masterTimecode().constValue(), packedTimecode(1, 2, 3, 4, 25));
  EXPECT_EQ(m.frame(0)->userTagValue("take"), "b");
  EXPECT_EQ(m.frame(0)->values()[0].value, 0.1f);
  // Frame 7 was written with -0.0, so the sign bit must survive the read.
  EXPECT_TRUE(std::signbit(m.frame(1)->values()[1].value));
  EXPECT_FALSE(m.frame(1)->masterTimecode().isSet());
  // The size of the records read, matching the 29 traced in binaryTake.
  EXPECT_EQ(m.binaryRecordSize(), 29);

  // A motion read from a binary file is saved as binary, whatever the name.
  ASSERT_TRUE(m.save((dir / "again.mot").c_str())) << takeMessages();
  EXPECT_EQ(readFile(dir / "again.mot"), binaryTake());

  // Without tags and timecodes the records are 4 * N + 7 bytes.
  m.frame(0)->removeUserTag("take");
  m.frame(0)->clearTimecode("master");
  // 4 * 2 + 7 = 15, the record size the stats blocks in BadBodies use.
  EXPECT_EQ(m.binaryRecordSize(), 4 * 2 + 7);
}

TEST(KaMotionFile, MotionsRoundTripThroughBothForms) {
  TempDir dir;
  KaMotion m = sampleMotion();
  ASSERT_TRUE(m.save((dir / "a.mot").c_str())) << takeMessages();
  KaMotion text;
  ASSERT_TRUE(text.load((dir / "a.mot").c_str())) << takeMessages();
  EXPECT_EQ(frameIdsOf(text), frameIdsOf(m));
  for (int i = 0; i < m.frameCount(); ++i) {
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(text.frame(i)->values()[k].value, m.frame(i)->values()[k].value,
                  2e-7 * std::fabs(m.frame(i)->values()[k].value));
    EXPECT_EQ(text.frame(i)->masterTimecode().isSet(), m.frame(i)->masterTimecode().isSet());
  }
  // The listing drops the frame rate of the master timecode.
  EXPECT_EQ(*text.frame(0)->masterTimecode().constValue(), packedTimecode(10, 0, 0, 1));
  EXPECT_EQ(text.frame(0)->userTagValue("take"), "long take \"7\" \\ done");
  EXPECT_EQ(text.frame(3)->userTagValue("scene"), "s");
  ASSERT_TRUE(text.save((dir / "b.mot").c_str()));
  // Saving what was read gives the same bytes again, so the text form is stable after one round
  // trip.
  EXPECT_EQ(readFile(dir / "b.mot"), readFile(dir / "a.mot"));

  m.setFormat(kKaMotionFormatBinary);
  ASSERT_TRUE(m.save((dir / "a.bin").c_str())) << takeMessages();
  KaMotion binary;
  ASSERT_TRUE(binary.load((dir / "a.bin").c_str())) << takeMessages();
  // The binary form keeps every value, tag and rated timecode, so the motions compare equal.
  EXPECT_TRUE(binary == m);
  EXPECT_EQ(*binary.frame(0)->masterTimecode().constValue(), packedTimecode(10, 0, 0, 1, 30));
  EXPECT_EQ(binary.frame(0)->userTagValue("take"), "long take \"7\" \\ done");
  ASSERT_TRUE(binary.save((dir / "b.bin").c_str()));
  EXPECT_EQ(readFile(dir / "b.bin"), readFile(dir / "a.bin"));

  std::ostringstream listing;
  KaWriteMotionListing(listing, binary);
  // The listing pads the frame id to four characters and follows it with the master timecode.
  EXPECT_EQ(listing.str().substr(0, 36), " Results for frame    1 10:00:00:01\n");
}

TEST(KaMotionFile, CompressedFiles) {
  TempDir dir;
  KaMotion m = sampleMotion();
  ASSERT_TRUE(m.save((dir / "m.mot.gz").c_str())) << takeMessages();
  ASSERT_TRUE(m.save((dir / "plain.mot").c_str())) << takeMessages();
  std::string gz = readFile(dir / "m.mot.gz");
  ASSERT_GE(gz.size(), 2u);
  // 1f 8b are the two bytes that open every gzip stream, so the .gz name made the save compress.
  EXPECT_EQ(gz.substr(0, 2), "\x1f\x8b");

  KtCompIFStream in((dir / "m.mot.gz").c_str());
  std::ostringstream content;
  content << in.rdbuf();
  EXPECT_TRUE(in.closeChecked());
  EXPECT_EQ(content.str(), readFile(dir / "plain.mot"));

  KaMotion back;
  // Loading "m.mot" reads m.mot.gz, because only the compressed file exists under that stem.
  // KaReadMotionFileCounts finds it the same way.
  ASSERT_TRUE(back.load((dir / "m.mot").c_str())) << takeMessages();
  EXPECT_EQ(frameIdsOf(back), frameIdsOf(m));
  int frames = 0, vars = 0;
  EXPECT_TRUE(KaReadMotionFileCounts((dir / "m.mot").c_str(), frames, vars));
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(vars, 3);

  // Data that is no gzip stream: the read fails and the motion stays.
  writeFile(dir / "broken.mot.gz", "not gzip data");
  KaMotion keep = bystander();
  EXPECT_FALSE(keep.load((dir / "broken.mot.gz").c_str()));
  expectBystander(keep, "broken gzip");
  // Only the start of the message is checked, since the decompressor's own text may follow.
  EXPECT_NE(takeMessages().find("Unable to read file '"), std::string::npos);
}

TEST(KaMotionFile, Headers) {
  std::string counts = "0\n3\n";
  struct Row {
    std::string text;
    int format;
    const char* messages;
  } rows[] = {
      {kTextHeader + counts, 1, ""},
      {kBinaryHeader + be32(8) + be32(0) + be32(3) + be32(5) + std::string(1, '\0') + be32(19), 2, ""},
      {"Kem System Variable File\nv1.50\n" + counts, 1, ""},
      {"Kem System Variable File\nv1.99\n" + counts, 1, ""},
      {"Kem System Variable File\nx1.00\n" + counts, 1, ""},
      {"Kem System Variable File\nv1.00", 0, "Unable to read number of frames."},
      {"Kem System Variable File \nv1.00\n" + counts, 0,
       "Not a valid Kem System Variable File. | Unable to validate datafile header. | Invalid datafile header id."},
      {std::string(81, 'K') + "\nv1.00\n", 0,
       "Not a valid Kem System Variable File. | Unable to validate datafile header. | Error reading file."},
      {"Kem System Variable File\nv2.00\n" + counts, 0,
       "Not a valid Kem System Variable File. | Unable to validate datafile header. | Unsupported datafile version "
       "2.00.  Application uses version 1.00."},
      {"Kem System Variable File\nvx\n", 0,
       "Not a valid Kem System Variable File. | Unable to validate datafile header. | Unable to read datafile "
       "version number."},
      {"", 0, "Not a valid Kem System Variable File. | Unable to validate datafile header. | Error reading file."},
  };
  // Rows with format 0 must fail. The rows show that any v1.xx version and even "x1.00" read,
  // v2.00 is refused, and a trailing blank on the first line makes the header id invalid.
  for (const Row& row : rows) {
    std::istringstream in(row.text);
    KaMotion m = bystander();
    // m.read takes an istream directly, so these rows need no files.
    bool ok = m.read(in);
    EXPECT_EQ(ok, row.format != 0) << row.text;
    EXPECT_EQ(takeMessages(), row.messages) << row.text;
    if (ok) {
      EXPECT_EQ(m.format(), row.format) << row.text;
      // A header with counts 0 and 3 reads as a motion with no frames and three variables.
      EXPECT_EQ(m.frameCount(), 0) << row.text;
      EXPECT_EQ(m.numSysVars(), 3) << row.text;
    } else {
      expectBystander(m, row.text);
    }
  }

  // 80 characters give "Invalid datafile header id.", while 81 in the rows above give "Error
  // reading file.", so the first line is read up to 80 characters.
  std::istringstream header(std::string(80, 'K') + "\n");
  float version = 0;
  int format = 7;
  EXPECT_FALSE(readMotionFileHeader(header, &version, &format));
  // format was 7 before the call and is reset to 0 on failure.
  EXPECT_EQ(format, 0);
  EXPECT_EQ(takeMessages(), "Invalid datafile header id.");

  std::ostringstream out;
  EXPECT_TRUE(writeMotionFileHeader(out, kKaMotionFormatBinary));
  EXPECT_EQ(out.str(), kBinaryHeader);
  // The header writer also leaves the stream set to left and fixed.
  EXPECT_TRUE(out.flags() & std::ios::left);
  EXPECT_TRUE(out.flags() & std::ios::fixed);
}

TEST(KaMotionFile, BadBodiesLeaveTheMotionAsItWas) {
  // A stats block of length 5: flag 0, meaning no timecode, then the record size 15, which is 4 *
  // 2 + 7 for two variables.
  std::string stats = be32(5) + std::string(1, '\0') + be32(15);
  // A 15-byte record for frame 3: id, two floats, a count of 1 and one zero byte, 4 + 8 + 2 + 1.
  std::string record3 = be32(3) + floatBits(1) + floatBits(2) + be16(1) + std::string(1, '\0');
  struct Row {
    const char* name;
    std::string text;
    const char* messages;
  } rows[] = {
      {"frame count -1", kTextHeader + "-1\n2\n", "Invalid frame count"},
      {"frame count above ten million", kTextHeader + "10000001\n2\n", "Invalid frame count"},
      {"negative variables", kTextHeader + "1\n-2\n", "Invalid number of system variables -2."},
      {"no variable count", kTextHeader + "3\n", "Unable to read number of variables."},
      {"no frame count", kTextHeader + "x\n", "Unable to read number of frames."},
      {"duplicate frame", kTextHeader + "3\n1\n" + textFrames({1, 2, 2}, 1), "Duplicate frame #2 in file."},
      {"duplicate out of order", kTextHeader + "4\n1\n" + textFrames({5, 2, 9, 2}, 1), "Duplicate frame #2 in file."},
      {"third frame fails", kTextHeader + "3\n1\n" + textFrames({1, 2, 0}, 1),
       "Unable to read frame.  Last successfully read frame was 2. | Invalid frame id 0."},
      {"first frame fails", kTextHeader + "1\n1\n", "Unable to read first frame. | Error reading file."},
      {"more variables than lines", kTextHeader + "1\n2000000000\n" + textFrames({1}, 1),
       "Unable to read first frame. | Unable to the read system variable after system variable id 1. | The file "
       "ends before the value of system variable 2 in frame 1."},
      {"no counts block", kBinaryHeader, "Unable to read stats. | Unexpected end of file."},
      {"counts block cut short", kBinaryHeader + be32(8) + be32(1),
       "Unable to read stats. | Unexpected end of file. | Error reading 8 bytes."},
      {"counts block without variables", kBinaryHeader + be32(4) + be32(1) + stats,
       "Unable to read stats. | Unable to read number of system variables."},
      {"huge counts block", kBinaryHeader + be32(0x7fffffff) + be32(1) + be32(2),
       "Unable to read stats. | Unexpected end of file. | Error reading 2147483647 bytes."},
      {"empty stats block", kBinaryHeader + be32(8) + be32(1) + be32(2) + be32(0),
       "Unable to read stats. | Unable to read existence of timecode."},
      {"stats block without size", kBinaryHeader + be32(8) + be32(1) + be32(2) + be32(1) + std::string(1, '\0'),
       "Unable to read stats. | Unable to read frame size."},
      {"frame count -1 in binary", kBinaryHeader + be32(8) + be32(0xffffffff) + be32(2) + stats,
       "Invalid frame count"},
      {"negative variables in binary", kBinaryHeader + be32(8) + be32(1) + be32(0x80000000) + stats,
       "Invalid number of system variables -2147483648."},
      {"record too small", kBinaryHeader + be32(8) + be32(1) + be32(2) + be32(5) + std::string(1, '\0') + be32(11),
       "Invalid frame size 11 for 2 system variables."},
      {"record too large", kBinaryHeader + be32(8) + be32(1) + be32(2) + be32(5) + std::string(1, '\0') +
                               be32(0xffffffff),
       "Invalid frame size 4294967295 for 2 system variables."},
      {"records cut short", kBinaryHeader + be32(8) + be32(2) + be32(2) + stats + record3,
       "Unable to read frame.  Last successfully read frame was 3. | Error reading 15 bytes."},
  };
  // Every row must fail with exactly its messages and must leave the bystander unchanged.
  for (const Row& row : rows) {
    std::istringstream in(row.text);
    KaMotion m = bystander();
    EXPECT_FALSE(m.read(in)) << row.name;
    EXPECT_EQ(takeMessages(), row.messages) << row.name;
    expectBystander(m, row.name);
  }
}

TEST(KaMotionFile, GoodBodies) {
  std::istringstream none(kTextHeader + "0\n5\n");
  KaMotion m = bystander();
  // Zero frames is a valid body, and the variable count still comes from the file.
  ASSERT_TRUE(m.read(none));
  EXPECT_EQ(m.frameCount(), 0);
  EXPECT_EQ(m.numSysVars(), 5);
  EXPECT_EQ(m.format(), kKaMotionFormatText);

  // Frames out of id order are put in order.
  std::istringstream unordered(kTextHeader + "4\n1\n" + textFrames({5, 2, 9, 3}, 1));
  // m is reused, and afterwards it holds only the new file's frames, so a read replaces the frames
  // it had.
  ASSERT_TRUE(m.read(unordered)) << takeMessages();
  EXPECT_EQ(frameIdsOf(m), (std::vector<int>{2, 3, 5, 9}));
  EXPECT_EQ(m.findFrame(5)->values()[0].value, 5.0f);

  // A last line without a line end is a line.
  std::string text = kTextHeader + "1\n2\n" + textFrames({4}, 2);
  // Drops the final line end so that the file ends inside the last value line.
  text.pop_back();
  std::istringstream cut(text);
  ASSERT_TRUE(m.read(cut)) << takeMessages();
  EXPECT_EQ(m.findFrame(4)->values()[1].value, 4.0f);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaMotionFile, SaveWritesNothingUnreadable) {
  struct Row {
    const char* name;
    int format;
    std::function<void(KaMotion&)> change;
    std::string message;
  } rows[] = {
      {"256 tags in binary", 2,
       [](KaMotion& m) {
         // Names t0 to t255 make 256 tags, one more than the binary form's tag count holds.
         for (int i = 0; i < 256; ++i) m.frame(2)->setUserTag(KtStr().sprintf("t%d", i), "v");
       },
       "Frame 3 has 256 user tags; a binary motion file holds at most 255."},
      {"tag block too long", 2, [](KaMotion& m) { m.frame(2)->setUserTag("a", std::string(65532, 'x').c_str()); },
       "The user tags of frame 3 take 65536 bytes; a binary motion file holds at most 65535."},
      {"too many values", 1, [](KaMotion& m) { m.frame(2)->setNumValues(3); },
       "Frame 3 has 3 values, but the motion has 2 system variables."},
      {"too few values", 2, [](KaMotion& m) { m.frame(2)->setNumValues(1); },
       "Frame 3 has 1 values, but the motion has 2 system variables."},
      {"name with a blank", 1, [](KaMotion& m) { m.frame(2)->setUserTag("a b", "v"); },
       "Frame 3 has the user tag name \"a b\", which is not a single word."},
      {"empty name", 1, [](KaMotion& m) { m.frame(2)->setUserTag("", "v"); },
       "Frame 3 has the user tag name \"\", which is not a single word."},
      {"value with a line end", 1, [](KaMotion& m) { m.frame(2)->setUserTag("t", "x\ny"); },
       "The value of the user tag \"t\" of frame 3 holds a line end."},
      {"not a number", 1, [](KaMotion& m) { m.frame(2)->values()[1] = NAN; },
       "Frame 3 has a value that is not a finite number (system variable 2)."},
      {"frame id 0", 2, [](KaMotion& m) { m.frame(0)->setId(0); }, "Frame id 0 is outside 1 to 10000000."},
      {"same id twice", 1, [](KaMotion& m) { m.frame(0)->setId(3); }, "Frame 3 appears more than once."},
      {"invalid timecode", 2, [](KaMotion& m) { m.frame(2)->setTimecode("master", packedTimecode(30, 0, 0, 0), 0); },
       "Frame 3 has an invalid timecode."},
      {"unknown format", 5, [](KaMotion&) {}, "Unknown motion file format 5."},
  };
  TempDir dir;
  for (const Row& row : rows) {
    // Two variables and four frames with ids 1 to 4, so frame(2) is the frame 3 the messages name.
    KaMotion m(2, 4);
    m.setFormat(row.format);
    row.change(m);
    std::string path = dir / "out.mot";
    EXPECT_FALSE(m.save(path.c_str())) << row.name;
    // The save fails with the reason, and by the next check it leaves no file behind.
    EXPECT_EQ(takeMessages(), "Unable to save file \"" + path + "\". | " + row.message) << row.name;
    EXPECT_FALSE(KtFileExists(path.c_str())) << row.name;
    std::ostringstream out;
    // Writing to a stream emits nothing at all, so every check runs before the first byte is
    // written.
    EXPECT_FALSE(m.write(out)) << row.name;
    EXPECT_EQ(out.str(), "") << row.name;
    // Drops the messages left by the stream write so that the next row starts empty.
    takeMessages();
  }

  // At the limits: 255 tags, and a tag block of 65535 bytes, read back.
  KaMotion m(2, 4);
  m.setFormat(kKaMotionFormatBinary);
  for (int i = 0; i < 255; ++i) m.frame(1)->setUserTag(KtStr().sprintf("t%d", i), "v");
  m.frame(2)->setUserTag("a", std::string(65531, 'x').c_str());
  // The name and value that text refuses are fine in the binary form.
  m.frame(3)->setUserTag("a b", "x\ny");
  ASSERT_TRUE(m.save((dir / "limits.mot").c_str())) << takeMessages();
  KaMotion back;
  ASSERT_TRUE(back.load((dir / "limits.mot").c_str())) << takeMessages();
  EXPECT_EQ(back.frame(1)->userTagCount(), 255);
  EXPECT_EQ(back.frame(2)->userTagValue("a").length(), 65531);
  EXPECT_EQ(back.frame(3)->userTagValue("a b"), "x\ny");
}

TEST(KaMotionFile, OpenAndWriteFailuresAreReported) {
  TempDir dir;
  KaMotion m = bystander();
  std::string missing = dir / "missing.mot";
  EXPECT_FALSE(m.load(missing.c_str()));
  EXPECT_EQ(takeMessages(), "Unable to open \"" + missing + "\". | File does not exist.");
  expectBystander(m, "missing");

  writeFile(dir / "dup.mot", kTextHeader + "2\n1\n" + textFrames({4, 4}, 1));
  EXPECT_FALSE(m.load((dir / "dup.mot").c_str()));
  EXPECT_EQ(takeMessages(), "Unable to read file '" + (dir / "dup.mot") + "'. | Duplicate frame #4 in file.");
  expectBystander(m, "duplicate");

  // A save into a directory that does not exist fails and reports it.
  EXPECT_FALSE(m.save((dir / "no/such/dir/x.mot").c_str()));
  EXPECT_NE(takeMessages().find("does not exist"), std::string::npos);

  // A disk that takes no data: the failure shows at the close.
  std::string full = dir / "full.mot";
  {
    // With the file size limit at 0 every write fails, and the file must not be left behind
    // afterwards.
    testsupport::FileSizeLimit noSpace(0);
    EXPECT_FALSE(KaMotion(3, 10).save(full.c_str()));
  }
  EXPECT_EQ(takeMessages(), "Unable to save file \"" + full + "\". | File too large");
  EXPECT_FALSE(KtFileExists(full.c_str()));
}

TEST(KaMotionFile, ReadingCanBeCanceled) {
  TempDir dir;
  std::string path = dir / "long.mot";
  writeFile(path, kTextHeader + "45\n1\n" + textFrames([] {
                    std::vector<int> v;
                    for (int i = 1; i <= 45; ++i) v.push_back(i);
                    return v;
                  }(), 1));
  struct Hook {
    int calls = 0;
    bool cancel = false;
  } hook;
  KtMessageStack::setCancelHook(
      [](void* arg) {
        Hook* h = static_cast<Hook*>(arg);
        ++h->calls;
        return h->cancel;
      },
      &hook);
  KaMotion m = bystander();
  EXPECT_TRUE(m.load(path.c_str()));
  // Over these 45 frames the hook is polled twice. A true return aborts the load with "Canceled."
  // and the motion stays as it was.
  EXPECT_EQ(hook.calls, 2);
  EXPECT_EQ(m.frameCount(), 45);

  hook.cancel = true;
  m = bystander();
  EXPECT_FALSE(m.load(path.c_str()));
  EXPECT_EQ(takeMessages(), "Unable to read file '" + path + "'. | Canceled.");
  expectBystander(m, "canceled");
  // Clears the hook so that later tests read without it.
  KtMessageStack::setCancelHook(nullptr, nullptr);
}

TEST(KaMotionFile, FileQueries) {
  TempDir dir;
  std::string text = fixture("take.mot");
  float version = 0;
  int format = 0;
  EXPECT_TRUE(KaReadMotionFileHeader(text.c_str(), &version, &format));
  EXPECT_EQ(version, 1.0f);
  EXPECT_EQ(format, 1);
  int frames = 0, vars = 0;
  EXPECT_TRUE(KaReadMotionFileCounts(text.c_str(), frames, vars));
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(vars, 2);

  KtArray<int> frameIds;
  // The stale 99 is gone after the read, so the array is emptied before it is filled.
  frameIds.append(99);
  EXPECT_TRUE(KaReadMotionFileFrameIds(text.c_str(), frameIds));
  EXPECT_EQ(std::vector<int>(frameIds.begin(), frameIds.end()), (std::vector<int>{1, 2, 10}));
  EXPECT_TRUE(KaMotionFileHasFrame(text.c_str(), 10));
  EXPECT_FALSE(KaMotionFileHasFrame(text.c_str(), 5));

  writeFile(dir / "take.bin", binaryTake());
  EXPECT_TRUE(KaReadMotionFileFrameIds((dir / "take.bin").c_str(), frameIds));
  EXPECT_EQ(std::vector<int>(frameIds.begin(), frameIds.end()), (std::vector<int>{3, 7}));
  EXPECT_TRUE(KaReadMotionFileHeader((dir / "take.bin").c_str(), &version, &format));
  EXPECT_EQ(format, 2);

  // Long tag lines and frames out of id order.
  KaMotion m = sampleMotion();
  // A 300-character tag line and ids out of order must not disturb the frame id scan.
  m.frame(3)->setUserTag("long", std::string(300, 'q').c_str());
  m.frame(0)->setId(20);
  m.frame(3)->setId(5);
  ASSERT_TRUE(m.save((dir / "odd.mot.gz").c_str())) << takeMessages();
  // The query on "odd.mot" reads odd.mot.gz.
  EXPECT_TRUE(KaReadMotionFileFrameIds((dir / "odd.mot").c_str(), frameIds));
  EXPECT_EQ(std::vector<int>(frameIds.begin(), frameIds.end()), (std::vector<int>{20, 2, 3, 5}));
  EXPECT_TRUE(KaMotionFileHasFrame((dir / "odd.mot").c_str(), 3));
  EXPECT_TRUE(KaMotionFileHasFrame((dir / "odd.mot").c_str(), 5));
  EXPECT_EQ(takeMessages(), "");

  writeFile(dir / "neg.mot", kTextHeader + "-3\n1\n");
  EXPECT_FALSE(KaReadMotionFileFrameIds((dir / "neg.mot").c_str(), frameIds));
  // The negative count is refused with its own message.
  EXPECT_EQ(takeMessages(), "Invalid number of frames (-3) in the motion.");
  writeFile(dir / "short.mot", kTextHeader + "2\n1\n" + textFrames({1}, 1));
  EXPECT_FALSE(KaReadMotionFileFrameIds((dir / "short.mot").c_str(), frameIds));
  // The counts promise two frames but only one follows.
  EXPECT_EQ(takeMessages(), "Unable to read frame number.");

  std::string missing = dir / "none.mot";
  EXPECT_FALSE(KaReadMotionFileCounts(missing.c_str(), frames, vars));
  EXPECT_EQ(takeMessages(), "Unable to open file '" + missing + "'. | Unable to open \"" + missing +
                                "\". | File does not exist.");
  // A name's control characters show escaped.
  EXPECT_FALSE(KaReadMotionFileCounts((dir / "no\rne.mot").c_str(), frames, vars));
  EXPECT_EQ(takeMessages(), "Unable to open file '" + (dir / "no\\rne.mot") + "'. | Unable to open \"" +
                                (dir / "no\\rne.mot") + "\". | File does not exist.");
  // A prediction file is not a motion file, so its header id is refused.
  EXPECT_FALSE(KaReadMotionFileCounts(fixture("predicted.pmot").c_str(), frames, vars));
  EXPECT_EQ(takeMessages(), "Unable to read file '" + fixture("predicted.pmot") +
                                "'. | Not a valid Kem System Variable File. | Unable to validate datafile header. | "
                                "Invalid datafile header id.");
}

TEST(KaMotionFile, PredictionFiles) {
  std::string path = fixture("predicted.pmot");
  EXPECT_TRUE(KaIsPredictionFile(path.c_str()));
  EXPECT_FALSE(KaIsPredictionFile(fixture("take.mot").c_str()));
  // Checking a motion file leaves the header message on the stack.
  EXPECT_EQ(takeMessages(), "Invalid datafile header id.");

  KaMotion m = bystander();
  ASSERT_TRUE(m.loadPrediction(path.c_str())) << takeMessages();
  EXPECT_EQ(frameIdsOf(m), std::vector<int>{42});
  EXPECT_EQ(m.numSysVars(), 2);
  EXPECT_EQ(m.frame(0)->values()[1].value, -0.001f);
  // A loaded prediction replaces the bystander's frames and variable count but still reports the
  // binary format.
  EXPECT_EQ(m.format(), kKaMotionFormatBinary);
  EXPECT_EQ(takeMessages(), "");

  m = bystander();
  EXPECT_FALSE(m.loadPrediction(fixture("take.mot").c_str()));
  EXPECT_EQ(takeMessages(),
            "Not a valid Kem System Variable Prediction File. | Unable to validate datafile header. | Invalid "
            "datafile header id.");
  expectBystander(m, "not a prediction");

  // The prediction header reads, but frame id 0 does not.
  std::istringstream bad("Kem System Variable Prediction File\nv1.00\n Results for frame 0\n");
  EXPECT_FALSE(m.readPrediction(bad));
  EXPECT_EQ(takeMessages(), "Unable to read frame. | Invalid frame id 0.");
  expectBystander(m, "bad prediction frame");
}

TEST(KaMotionFile, ReadersRefuseWhatIsNotARegularFile) {
  TempDir dir;
  // Named pipes have no writer, so opening one for reading would wait for ever.
  ASSERT_EQ(mkfifo((dir / "fifo.mot").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.mot.gz").c_str(), 0600), 0);
  struct Reader {
    const char* name;
    std::function<void(const char*)> read;
  } readers[] = {
      {"load", [](const char* f) { KaMotion().load(f); }},
      {"prediction", [](const char* f) { KaMotion().loadPrediction(f); }},
      {"prediction check", [](const char* f) { KaIsPredictionFile(f); }},
      {"header", [](const char* f) { KaReadMotionFileHeader(f, nullptr, nullptr); }},
      {"counts", [](const char* f) {
         int frames, vars;
         KaReadMotionFileCounts(f, frames, vars);
       }},
      {"frame ids", [](const char* f) {
         KtArray<int> frameIds;
         KaReadMotionFileFrameIds(f, frameIds);
       }},
      {"has frame", [](const char* f) { KaMotionFileHasFrame(f, 1); }},
  };
  // A reader that waits for a writer or reads without end never returns: the alarm ends the test.
  alarm(60);
  for (const Reader& reader : readers) {
    // A pipe, a pipe with a .gz name, a directory and a character device: each must be refused
    // before it is read.
    for (std::string special : {dir / "fifo.mot", dir / "fifo.mot.gz", dir.path(), std::string("/dev/zero")}) {
      SCOPED_TRACE(std::string(reader.name) + " of " + special);
      reader.read(special.c_str());
      // The oldest message is the refusal itself, whatever later messages the reader adds.
      EXPECT_EQ(testsupport::takeOldestMessage(), "\"" + special + "\" is not a regular file.");
    }
  }
  alarm(0);
}

TEST(KaMotionFile, FailedSaveKeepsTheOldFileInEveryForm) {
  TempDir dir;
  KaMotion text = sampleMotion();
  KaMotion binary = sampleMotion();
  binary.setFormat(kKaMotionFormatBinary);
  struct Form {
    std::string file;
    const KaMotion* motion;
  };
  std::vector<Form> forms = {{"t.mot", &text}, {"t.mot.gz", &text}, {"b.mot", &binary}, {"b.mot.gz", &binary}};
  // The .Z forms are tested only where a compress command is on the path.
  if (KtCommandOnPath("compress")) {
    forms.push_back({"t.mot.Z", &text});
    forms.push_back({"b.mot.Z", &binary});
  }
  for (const Form& form : forms) {
    SCOPED_TRACE(form.file);
    std::string path = dir / form.file;
    std::string messages =
        testsupport::saveTwiceOnAFullDisk(path, [&](const char* f) { return form.motion->save(f); });
    // The messages must begin with the save failure for this path and include the full-disk
    // reason.
    EXPECT_EQ(messages.rfind("Unable to save file \"" + path + "\".", 0), 0u) << messages;
    EXPECT_NE(messages.find("File too large"), std::string::npos) << messages;
  }
  std::vector<std::string> expected;
  for (const Form& form : forms) expected.push_back(form.file);
  std::sort(expected.begin(), expected.end());
  // The directory holds exactly one file per form, so failed saves leave no temporary files and
  // remove no earlier file.
  EXPECT_EQ(dir.names(), expected);
}

TEST(KaMotionFile, TwoProcessesSavingAtOnceLeaveOneWholeFile) {
  TempDir dir;
  // Two motions of about a megabyte each, so that the saves overlap.
  KaMotion motions[2];
  std::string contents[2];
  for (int k = 0; k < 2; ++k) {
    for (int id = 1; id <= 2000; ++id) {
      KaFrame f(id, 20);
      // Values depend on k, so the two files differ and a mixed result would show.
      for (int v = 0; v < 20; ++v) f.values()[v] = float(k * 1000 + v) + 0.5f;
      motions[k].appendFrame(f);
    }
    std::string own = dir / ("own" + std::to_string(k) + ".mot");
    ASSERT_TRUE(motions[k].save(own.c_str())) << takeMessages();
    contents[k] = readFile(own);
  }
  ASSERT_NE(contents[0], contents[1]);
  std::string shared = dir / "shared.mot";
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      bool ok = true;
      // The save runs before the && so that each pass saves even after an earlier failure.
      for (int i = 0; i < 10; ++i) ok = motions[k].save(shared.c_str()) && ok;
      // _exit ends the child without the exit handlers and the test framework's teardown that
      // belong to the parent.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string result = readFile(shared);
  // After ten overlapping saves from each side, the file is wholly one motion's bytes.
  EXPECT_TRUE(result == contents[0] || result == contents[1]) << result.size() << " bytes";
  // No temporary files are left in the directory.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"own0.mot", "own1.mot", "shared.mot"}));
}

TEST(KaMotionFile, TextValuesReadBackAsTheSameFloats) {
  // Eight digits where they read back, else the nine that do.
  const float values[] = {1000.00006f, 0.5f,        -0.0f,       FLT_MAX,    -FLT_MAX,  FLT_MIN,
                          FLT_TRUE_MIN, 1.0f / 3,   16777215.0f, 1e-7f,      123456.78f, -2.5e-39f};
  const int n = int(sizeof values / sizeof values[0]);
  KaFrame f(1, n);
  for (int i = 0; i < n; ++i) f.values()[i] = values[i];
  KaMotion m;
  m.appendFrame(f);
  TempDir dir;
  std::string path = dir / "exact.mot";
  ASSERT_TRUE(m.save(path.c_str())) << takeMessages();
  std::string text = readFile(path);
  // Values sit left-aligned in a nine-character field, then a blank and the variable number.
  // Values longer than nine characters push the number right.
  EXPECT_NE(text.find("\n    1000.00006 1  \n    0.5       2  \n    -0        3  \n    3.4028235e+38 4  \n"),
            std::string::npos)
      << text;
  KaMotion back;
  ASSERT_TRUE(back.load(path.c_str())) << takeMessages();
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(std::memcmp(&back.frame(0)->values()[i].value, &values[i], sizeof(float)), 0) << values[i];
}

TEST(KaMotionFile, TextNumbersBeyondTheFloatRangeAreRefused) {
  TempDir dir;
  // The value as written, the system variable and the frame id as the file names them.
  const struct {
    const char* number;
    const char* why;
  } rows[] = {
      {"1e39", "Value 1e39 of system variable 2 in frame 7 is outside the float range."},
      {"-1e39", "Value -1e39 of system variable 2 in frame 7 is outside the float range."},
      {"-3.5e38", "Value -3.5e38 of system variable 2 in frame 7 is outside the float range."},
      {"1e400", "Value 1e400 of system variable 2 in frame 7 is outside the float range."},
      {"340282366920938463463374607431768211456.0",
       "Value 340282366920938463463374607431768211456.0 of system variable 2 in frame 7 is outside the float range."},
      // Not a number at all.
      {"e39", "Value \"e39\" of system variable 2 in frame 7 is not a number."},
      {"inf", "Value \"inf\" of system variable 2 in frame 7 is not a number."},
  };
  for (const auto& row : rows) {
    std::string path = dir / "far.mot";
    // Frame 1 reads fully, so the messages name frame 1 as the last one read and variable 1 as the
    // last one before the failure.
    writeFile(path, kTextHeader + "2\n2\n Results for frame 1\n    Value      #   Description\n    1 1\n    2 2\n" +
                        " Results for frame 7\n    Value      #   Description\n    1 1\n    " + row.number + " 2\n");
    KaMotion m = bystander();
    EXPECT_FALSE(m.load(path.c_str())) << row.number;
    EXPECT_EQ(takeMessages(), "Unable to read file '" + path +
                                  "'. | Unable to read frame.  Last successfully read frame was 1. | Unable to the "
                                  "read system variable after system variable id 1. | " + row.why)
        << row.number;
    expectBystander(m, row.number);
  }
  // The largest float itself reads.
  std::string path = dir / "edge.mot";
  writeFile(path, kTextHeader + "1\n1\n Results for frame 1\n    Value      #   Description\n    -3.4028235e+38 1\n");
  KaMotion m;
  ASSERT_TRUE(m.load(path.c_str())) << takeMessages();
  EXPECT_EQ(m.frame(0)->values()[0].value, -3.4028235e+38f);
}

// Number texts of every kind a value line may hold: written floats, long and
// short forms, exponents, signed zeros, values at the float limits and below
// the normal range, and decimals within a hair of the middle between floats.
std::vector<std::string> valueTexts(int count) {
  const char* const specials[] = {"-0",
                                  "0",
                                  "+0.0",
                                  "-0.0e5",
                                  ".5",
                                  "5.",
                                  "-.25",
                                  "1E5",
                                  "1e+5",
                                  "1e-5",
                                  "3.4028235e38",
                                  "3.40282356e38",
                                  "-3.4028234e+38",
                                  "1.17549435e-38",
                                  "1.1754942e-38",
                                  "1.4e-45",
                                  "1e-45",
                                  "7.1e-46",
                                  "1e-400",
                                  "0e999999999",
                                  "0.1000000000000000055511151231257827021181583404541015625",
                                  "123456789012345678901234567890",
                                  "0.0000000000000000000000000000000000000000000000000001",
                                  "000000000000000000000000000001.5",
                                  "16777217",
                                  "9007199254740993",
                                  "1000.00006",
                                  "1.5e0000000000000000000001",
                                  "-12345678.9e-3"};
  // A fixed seed makes the same texts every run, so failures repeat.
  std::mt19937 random(20);
  auto anyFloat = [&random] {
    for (;;) {
      // Random bits reinterpreted as a float, retried until finite, cover every exponent,
      // subnormals included.
      uint32_t bits = random();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      if (std::isfinite(f)) return f;
    }
  };
  std::vector<std::string> texts;
  char text[128];
  for (int i = 0; i < count; ++i) {
    switch (i % 6) {
      case 0:
        // Nine significant digits, which are enough for each float to read back to itself.
        std::snprintf(text, sizeof text, "%.9g", double(anyFloat()));
        break;
      case 1:
        // Seventeen digits of a value scaled by 1 + 1e-9, so the text lies a little off any float.
        std::snprintf(text, sizeof text, "%.17g", double(anyFloat()) * (1 + 1e-9));
        break;
      case 2:
        // A fixed-point value from -1000 to 1000 with twelve decimals.
        std::snprintf(text, sizeof text, "%.12f", (double(random()) / 4294967296.0 - 0.5) * 2000);
        break;
      case 3: {
        // Halfway between two floats, exactly and just off it.
        float f = anyFloat();
        // The exact midpoint between f and the next float up, which a reader must round the same
        // way as stream extraction.
        double middle = (double(f) + double(std::nextafter(f, INFINITY))) / 2;
        // The midpoint above the largest float is infinite, so 1.5 is used instead.
        if (!std::isfinite(middle)) middle = 1.5;
        // Since i % 6 == 3 makes i odd, half of these midpoints get 40 digits and the rest get 17.
        std::snprintf(text, sizeof text, i % 4 == 3 ? "%.40g" : "%.17g", middle);
        break;
      }
      case 4:
        // Eight digits of a value from -4 to 4.
        std::snprintf(text, sizeof text, "%.8g", (double(random()) / 4294967296.0 - 0.5) * 8);
        break;
      default:
        // Every sixth text cycles through the specials in order.
        std::snprintf(text, sizeof text, "%s", specials[(i / 6) % (sizeof specials / sizeof specials[0])]);
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(KaMotionFile, TextValuesReadAsTheStreamExtractionReadsThem) {
  // 700 frames of 90 values, so 63000 texts.
  const int frames = 700, values = 90;
  std::vector<std::string> texts = valueTexts(frames * values);
  std::string file = kTextHeader + std::to_string(frames) + "\n" + std::to_string(values) + "\n";
  std::vector<float> expected;
  for (int f = 0; f < frames; ++f) {
    file += " Results for frame " + std::to_string(f + 1) + "\n    Value      #   Description\n";
    for (int k = 0; k < values; ++k) {
      const std::string& text = texts[size_t(f * values + k)];
      // Most lines as written, some with tabs, carriage returns or leading zeros.
      if (k % 7 == 3)
        file += "\t" + text + "\t0" + std::to_string(k + 1) + "\r\n";
      else
        file += "    " + text + " " + std::to_string(k + 1) + "  \n";
      // The expected float comes from reading a double with >> and then converting it, and the
      // reader must give exactly that float.
      std::istringstream slow(text);
      double d = 0;
      slow >> d;
      // Each text must extract and lie below the float limit, so no row hits the out-of-range
      // refusal.
      ASSERT_TRUE(slow && std::fabs(d) < 3.4028236e38) << text;
      expected.push_back(float(d));
    }
  }
  TempDir dir;
  writeFile(dir / "many.mot", file);
  KaMotion loaded, streamed;
  // The file load and the stream read must both give the same bits.
  ASSERT_TRUE(loaded.load((dir / "many.mot").c_str())) << takeMessages();
  std::istringstream in(file);
  ASSERT_TRUE(streamed.read(in)) << takeMessages();
  for (const KaMotion* m : {&loaded, &streamed}) {
    ASSERT_EQ(m->frameCount(), frames);
    for (int f = 0; f < frames; ++f)
      for (int k = 0; k < values; ++k) {
        float got = m->frame(f)->values()[k].value, want = expected[size_t(f * values + k)];
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0)
            << texts[size_t(f * values + k)] << " read as " << got << ", not " << want;
      }
  }
}

TEST(KaMotionFile, ReadingFromAStreamLeavesWhatFollows) {
  // Long enough for the readers to fetch many blocks of the stream's buffer.
  KaMotion first, second;
  KaFrame f(9, 20);
  // second holds one frame with id 9, and first holds 400 frames.
  second.appendFrame(f);
  for (int id = 1; id <= 400; ++id) {
    f.setId(id);
    for (int k = 0; k < 20; ++k) f.values()[k] = float(id) + 0.25f * float(k);
    first.appendFrame(f);
  }
  TempDir dir;
  for (int format : {kKaMotionFormatText, kKaMotionFormatBinary}) {
    first.setFormat(format);
    second.setFormat(format);
    std::ostringstream out;
    ASSERT_TRUE(first.write(out)) << takeMessages();
    // A marker line between the two motions.
    out << "after the motion\n";
    ASSERT_TRUE(second.write(out)) << takeMessages();
    std::string text = out.str();
    writeFile(dir / "two", text);
    {
      KtCompOFStream gz((dir / "two.gz").c_str());
      gz << text;
      // closeChecked must succeed, so the compressed copy is complete before it is read.
      ASSERT_TRUE(gz.closeChecked()) << takeMessages();
    }
    // From memory, from a file and from a decompressor's pipe, which cannot seek.
    std::istringstream inString(text);
    std::ifstream inFile(dir / "two", std::ios::binary);
    KtCompIFStream inPipe((dir / "two.gz").c_str());
    for (std::istream* in : {static_cast<std::istream*>(&inString), static_cast<std::istream*>(&inFile),
                             static_cast<std::istream*>(&inPipe)}) {
      KaMotion m;
      // The read must stop right after the first motion, leaving the marker line for getline.
      ASSERT_TRUE(m.read(*in)) << takeMessages();
      ASSERT_EQ(m.frameCount(), 400);
      // The last value of frame 400 is 400 + 0.25 * 19 = 404.75.
      EXPECT_EQ(m.frame(399)->values()[19].value, 404.75f);
      std::string line;
      ASSERT_TRUE(std::getline(*in, line));
      EXPECT_EQ(line, "after the motion") << format;
      ASSERT_TRUE(m.read(*in)) << takeMessages();
      EXPECT_EQ(frameIdsOf(m), std::vector<int>{9});
    }
  }

  // Frame by frame from one stream.
  std::istringstream frames(textFrames({3, 4}, 2) + "rest");
  KaFrame a, b;
  // readText reads one frame of two values and stops where the next frame begins.
  ASSERT_TRUE(a.readText(frames, 2));
  ASSERT_TRUE(b.readText(frames, 2));
  EXPECT_EQ(b.id(), 4);
  std::string rest;
  frames >> rest;
  // After both frames only "rest" remains in the stream.
  EXPECT_EQ(rest, "rest");
}

}  // namespace ZTCL_TEST_FILE_ID
