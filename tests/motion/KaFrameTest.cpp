/*
 * Tests KaVar value lines, and KaFrame's values, named timecodes, user tags, text listing, binary
 * records and prediction reading. It also tests KaVarArray slices carved from a shared KaVarSlab.
 * Timecodes other than the master are kept as user tags named "$$tc_" plus the timecode's name, so
 * tag copying, merging and both file forms carry them along. Each failing read or write is checked
 * by the messages it pushes, drained with takeMessages. Every refused text read checked here also
 * leaves the frame empty. One test compares KaVar::read with the stream's own extraction, which is
 * selected by clearing the basefield flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtTimecode.h"
#include "motion/KaFrame.h"
#include "motion/KaTextReader.h"
#include "tests/motion/MotionTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using motiontest::be16;
using motiontest::be32;
using motiontest::floatBits;
using motiontest::takeMessages;

namespace {

// Lists tags as name=value in list order, giving an empty vector when the frame has no tag list at
// all.
std::vector<std::string> tagList(const KaFrame& f) {
  std::vector<std::string> out;
  if (const KaUserTagList* tags = f.userTags())
    for (KtListReadCursor<KaUserTag> c(tags); !c.atEnd(); c.next())
      out.push_back(std::string(c.item().name.chars()) + "=" + c.item().value.chars());
  return out;
}

// Builds a frame of the given size, then overwrites each value in turn.
KaFrame frameOf(int id, std::vector<float> values) {
  KaFrame f(id, int(values.size()));
  for (size_t i = 0; i < values.size(); ++i) f.values()[int(i)] = values[i];
  return f;
}

// The frame rate defaults to 0, which matches what a text round trip gives back, since the listing
// keeps no frame rate.
uint32_t packed(int h, int m, int s, int f, int fps = 0) { return KtTimecodePackFields(h, m, s, f, fps); }

std::string listing(const KaFrame& f) {
  std::ostringstream out;
  out << std::left;  // as the motion file header leaves it
  EXPECT_TRUE(f.writeText(out));
  return out.str();
}

// size is the fixed record length in bytes, and timecodes selects whether the timecode field is
// written.
std::string record(const KaFrame& f, int size, bool timecodes) {
  std::ostringstream out;
  EXPECT_TRUE(f.writeBinary(out, size, timecodes));
  return out.str();
}

}  // namespace

// The value column follows the stream's alignment and showpos, but not the stream's precision of
// 3: 0.1 prints as 0.1, and 123456789 prints as 1.2345679e+08 with eight significant digits. After
// each write the stream's flags and precision must be what they were before.
TEST(KaVar, ValueLineFollowsTheStreamAdjustment) {
  struct Row {
    const char* name;
    std::ios::fmtflags flags;
    float value;
    int id;
    const char* expected;
  } rows[] = {
      {"left", std::ios::left | std::ios::fixed, 0.5f, 1, "    0.5       1  \n"},
      {"right", std::ios::right, 0.5f, 1, "          0.5   1\n"},
      {"wide value", std::ios::left, 123456789.0f, 12, "    1.2345679e+08 12 \n"},
      {"eight digits", std::ios::left, 0.1f, 100, "    0.1       100\n"},
      {"through the stream", std::ios::left | std::ios::showpos, 0.5f, 1, "    +0.5      +1 \n"},
  };
  for (const Row& row : rows) {
    std::ostringstream out;
    out.flags(row.flags);
    out.precision(3);
    EXPECT_TRUE(KaVar(row.value).write(out, row.id)) << row.name;
    EXPECT_EQ(out.str(), row.expected) << row.name;
    EXPECT_EQ(out.flags(), row.flags) << row.name;
    EXPECT_EQ(out.precision(), 3) << row.name;
  }
}

// The rest of a line is skipped after its id, so "trailing words" does not disturb the next read.
// With id 3 where 2 is expected, the value 0.75 is still stored but the read fails. A non-numeric
// field leaves the value at 0.75.
TEST(KaVar, ReadChecksTheIdAndKeepsTheValueOnFailure) {
  std::istringstream in("  0.25 1 trailing words\n  0.75 3\n  x\n");
  KaVar v;
  EXPECT_TRUE(v.read(in, 1, 5));
  EXPECT_EQ(v.value, 0.25f);
  EXPECT_FALSE(v.read(in, 2, 5));
  EXPECT_EQ(v.value, 0.75f);
  EXPECT_EQ(takeMessages(), "Invalid id for system variable 2.");
  EXPECT_FALSE(v.read(in, 3, 5));
  EXPECT_EQ(v.value, 0.75f);
  EXPECT_EQ(takeMessages(), "Value \"x\" of system variable 3 in frame 5 is not a number.");

  // A stream already in the bad state makes write fail and push a message.
  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  EXPECT_FALSE(KaVar(1.0f).write(bad, 1));
  EXPECT_EQ(takeMessages(), "Unable to write system variable value.");
}

TEST(KaVar, ReadMatchesTheStreamExtraction) {
  // The stream's own extraction runs when the base field is cleared.
  const char* lines[] = {"0.5 1\n",        "+1.5 +1 x\n",  "-.5\n1\n",   "1e3 1",         "1E-2 -1\n",
                         "1e-400 1\n",     "1e999 1\n",    "abc 1\n",    "1e 1\n",       "0x10 1\n",
                         ". 1\n",          "- 1\n",        "5 99999999999\n", "  \n\t 7 1\n", "",
                         "3.25e+2 1\n",    "-0 1\n",       "12.5.5 1\n", "1e+ 1\n",      "2 1e3\n",
                         "1e39 2\n",       "-3.5e38 1\n",  "-1E+400 x\n"};
  // A number outside the float range: the reader of the file's text quotes it
  // as written; the stream's extraction keeps no text, quotes what it read,
  // and finds a number beyond the double range unreadable. A value field that
  // holds no number the reader names; the stream's extraction cannot.
  const std::string outside = " of system variable 1 in frame 4 is outside the float range.";
  const std::string none = " of system variable 1 in frame 4 is not a number.";
  const std::string unread = "Error reading file";
  const std::map<std::string, std::pair<std::string, std::string>> differ = {
      {"1e999 1\n", {"Value 1e999" + outside, unread}},
      {"1e39 2\n", {"Value 1e39" + outside, "Value 1e+39" + outside}},
      {"-3.5e38 1\n", {"Value -3.5e38" + outside, "Value -3.5e+38" + outside}},
      {"-1E+400 x\n", {"Value -1E+400" + outside, unread}},
      {"abc 1\n", {"Value \"abc\"" + none, unread}},
      {"1e 1\n", {"Value \"1e\"" + none, unread}},
      {"0x10 1\n", {"Value \"0x10\"" + none, unread}},
      {". 1\n", {"Value \".\"" + none, unread}},
      {"- 1\n", {"Value \"-\"" + none, unread}},
      {"12.5.5 1\n", {"Value \"12.5.5\"" + none, unread}},
      {"1e+ 1\n", {"Value \"1e+\"" + none, unread}},
      {"", {"The file ends before the value of system variable 1 in frame 4.", unread}},
  };
  // Both variables start at -7, so a value kept on failure shows up in the comparison. Messages
  // are drained after each read so the two paths' messages stay apart. The remaining characters
  // are compared at the end to show that both paths consumed the same input.
  for (const char* line : lines) {
    std::istringstream fast(line), slow(line);
    slow.flags(slow.flags() & ~std::ios::basefield);
    KaVar a(-7.0f), b(-7.0f);
    bool okA = a.read(fast, 1, 4);
    std::string messagesA = takeMessages();
    bool okB = b.read(slow, 1, 4);
    std::string messagesB = takeMessages();
    EXPECT_EQ(okA, okB) << line;
    auto d = differ.find(line);
    EXPECT_EQ(messagesA, d == differ.end() ? messagesB : d->second.first) << line;
    if (d != differ.end()) {
      EXPECT_EQ(messagesB, d->second.second) << line;
    }
    EXPECT_EQ(a.value, b.value) << line;
    EXPECT_EQ(fast.rdstate(), slow.rdstate()) << line;
    fast.clear();
    slow.clear();
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fast), {}), std::string(std::istreambuf_iterator<char>(slow), {}))
        << line;
  }
}

// A default frame has id 0, no values and no tag list.
TEST(KaFrame, ConstructionCopyAndEquality) {
  KaFrame empty;
  EXPECT_EQ(empty.id(), 0);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.userTags(), nullptr);

  KaFrame a = frameOf(3, {1.0f, 2.0f});
  a.setTimecode("master", packed(1, 2, 3, 4, 25), 0.25f);
  a.setUserTag("take", "t1");
  a.setClientWord(42);
  // The copy keeps the timecode, percentage, tags and client word.
  KaFrame b(a);
  EXPECT_EQ(*b.masterTimecode().constValue(), packed(1, 2, 3, 4, 25));
  EXPECT_EQ(b.percentage(), 0.25f);
  EXPECT_EQ(tagList(b), std::vector<std::string>{"take=t1"});
  EXPECT_EQ(b.clientWord(), 42u);
  EXPECT_TRUE(a == b);

  // Tags and timecodes do not take part; ids and values do; NaN is never equal.
  b.setUserTag("take", "t2");
  b.clearTimecode("master");
  EXPECT_TRUE(a == b);
  b.values()[1] = 2.5f;
  EXPECT_FALSE(a == b);
  KaFrame c = frameOf(3, {1.0f, NAN});
  EXPECT_FALSE(c == c);

  // Self-assignment must keep the tags and the timecode intact.
  b = a;
  b = b;
  EXPECT_EQ(tagList(b), std::vector<std::string>{"take=t1"});
  EXPECT_TRUE(b.masterTimecode().isSet());

  KtArray<float> floats;
  floats.append(4.0f);
  // A frame built from a plain float array takes its values in order.
  EXPECT_EQ(KaFrame(9, floats).values()[0].value, 4.0f);

  // clear drops the values but keeps the id and the tags.
  a.clear();
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(a.id(), 3);
  EXPECT_EQ(a.userTagCount(), 1);
}

// The rows share one frame, so each resize starts from the previous row's result. Shrinking to 1
// and growing back to 3 gives 1, 0, 0, and a negative size gives an empty frame.
TEST(KaFrame, ResizeValuesPadsWithZero) {
  KaFrame f = frameOf(1, {1.0f, 2.0f, 3.0f});
  struct Row {
    int n;
    std::vector<float> want;
  } rows[] = {
      {5, {1, 2, 3, 0, 0}},
      {1, {1}},
      {3, {1, 0, 0}},  // what was cut off does not come back
      {-2, {}},
      {2, {0, 0}},
  };
  for (const Row& row : rows) {
    f.resizeValues(row.n);
    std::vector<float> got;
    for (const KaVar& v : f.values()) got.push_back(v.value);
    EXPECT_EQ(got, row.want) << "n " << row.n;
  }
  EXPECT_EQ(f.id(), 1);
}

TEST(KaFrame, Values) {
  KaFrame f = frameOf(1, {1.0f, 2.0f, 3.0f});
  // Growing pads the new values with 0.
  f.setNumValues(5);
  EXPECT_EQ(f.numValues(), 5);
  EXPECT_EQ(f.values()[2].value, 3.0f);
  EXPECT_EQ(f.values()[4].value, 0.0f);

  KtArray<int> ids;
  ids.append(3);
  ids.append(1);
  ids.append(3);
  // Ids are 1-based, taken in the given order, and may repeat: ids 3, 1, 3 turn values 1, 2, 3, 0,
  // 0 into 3, 1, 3.
  EXPECT_TRUE(f.selectValues(ids));
  ASSERT_EQ(f.numValues(), 3);
  EXPECT_EQ(f.values()[0].value, 3.0f);
  EXPECT_EQ(f.values()[1].value, 1.0f);
  ids.append(4);
  // Id 4 is past the three values now held, so the whole selection fails and the frame keeps its
  // three values.
  EXPECT_FALSE(f.selectValues(ids));
  EXPECT_EQ(takeMessages(), "Invalid system variable id 4.");
  EXPECT_EQ(f.numValues(), 3);

  KaSysVarValue r1{7, 1.5f}, r2{9, -1.0f};
  KtArray<const KaSysVarValue*> records;
  records.append(&r1);
  records.append(&r2);
  // The frame takes one value per record, in record order.
  f.setValues(records);
  ASSERT_EQ(f.numValues(), 2);
  EXPECT_EQ(f.values()[1].value, -1.0f);
  f.fill(0.5f);
  EXPECT_EQ(f.values()[0].value, 0.5f);
}

TEST(KaFrame, NamedTimecodes) {
  KaFrame f(1, 0);
  std::set<KtStr> names;
  // "master" is always listed, even when no master timecode is set.
  f.timecodeNames(names);
  EXPECT_EQ(names, std::set<KtStr>{"master"});
  EXPECT_FALSE(f.hasTimecode("master"));

  f.setTimecode("cam", packed(10, 0, 0, 0), 0.5f);
  // The "cam" timecode is stored as a tag; its text shows the percentage with four decimals.
  EXPECT_EQ(f.userTagValue("$$tc_cam"), "10:00:00:00.5000");
  EXPECT_TRUE(f.hasTimecode("cam"));
  EXPECT_EQ(f.timecodePercentage("cam"), 0.5f);
  EXPECT_EQ(f.packedTimecode("cam"), packed(10, 0, 0, 0));

  f.setTimecode("master", packed(1, 2, 3, 4), 0.125f);
  uint32_t p;
  float pct;
  EXPECT_TRUE(f.timecode("master", p, pct));
  EXPECT_EQ(p, packed(1, 2, 3, 4));
  EXPECT_EQ(pct, 0.125f);

  // A tag that does not parse is no timecode; one without fraction has percentage 0.
  f.setUserTag("$$tc_bad", "not a timecode");
  f.setUserTag("$$tc_plain", "01:00:00:00");
  EXPECT_FALSE(f.hasTimecode("bad"));
  EXPECT_EQ(f.timecodePercentage("bad"), 0.0f);
  EXPECT_TRUE(f.hasTimecode("plain"));
  EXPECT_EQ(f.timecodePercentage("plain"), 0.0f);
  names.clear();
  f.timecodeNames(names);
  EXPECT_EQ(names, (std::set<KtStr>{"bad", "cam", "master", "plain"}));

  f.clearTimecode("master");
  EXPECT_FALSE(f.hasTimecode("master"));
  // Clearing the master timecode leaves the frame's percentage as it was.
  EXPECT_EQ(f.percentage(), 0.125f);
  f.clearTimecode("cam");
  EXPECT_FALSE(f.hasTimecode("cam"));
  // Clearing a named timecode removes its tag.
  EXPECT_TRUE(KtStr(f.userTagValue("$$tc_cam")).isNull());
  EXPECT_EQ(takeMessages(), "");
}

// The packed values 10 and 11 are used as plain counts with a fractional percentage. Take a at
// 10.8 and b at 11.2. At 0.25 the position is 10.8 + 0.1 = 10.9, giving 10 and 0.9. At 0.75 it is
// 11.1, giving 11 and 0.1. With b at 10.6, halfway is 10.7, giving 10 and 0.7.
TEST(KaFrame, InterpolatedTimecodes) {
  KaFrame a(1, 0), b(2, 0);
  a.setTimecode("master", 10, 0.8f);
  b.setTimecode("master", 11, 0.2f);
  uint32_t p;
  float pct;
  KaInterpolateFrameTimecodes(p, pct, a, b, 0.25f);
  EXPECT_EQ(p, 10u);
  EXPECT_NEAR(pct, 0.9f, 1e-6);
  KaInterpolateFrameTimecodes(p, pct, a, b, 0.75f);
  EXPECT_EQ(p, 11u);
  EXPECT_NEAR(pct, 0.1f, 1e-6);
  b.setTimecode("master", 10, 0.6f);
  KaInterpolateFrameTimecodes(p, pct, a, b, 0.5f);
  EXPECT_EQ(p, 10u);
  EXPECT_NEAR(pct, 0.7f, 1e-6);
}

TEST(KaFrame, UserTagsKeepFirstSetOrderAndVanishWhenEmpty) {
  KaFrame f(1, 0);
  f.setUserTag("take", "1");
  f.setUserTag("scene", "2");
  f.setUserTag("take", "3");
  // Setting "take" again replaces its value but keeps its first position, ahead of "scene".
  EXPECT_EQ(tagList(f), (std::vector<std::string>{"take=3", "scene=2"}));
  EXPECT_EQ(f.userTagValue("take"), "3");
  // Tag names are matched case-sensitively.
  EXPECT_TRUE(f.userTagValue("Take").isNull());
  f.setUserTag("", "empty name");
  f.removeUserTag("");
  f.removeUserTag("take");
  f.removeUserTag("missing");
  EXPECT_EQ(tagList(f), std::vector<std::string>{"scene=2"});
  // Removing the last tag drops the whole list, so userTags returns null. Removing it once more
  // changes nothing.
  f.removeUserTag("scene");
  EXPECT_EQ(f.userTags(), nullptr);
  f.removeUserTag("scene");
  EXPECT_EQ(f.userTags(), nullptr);
}

TEST(KaUserTagList, SetAndValue) {
  KaUserTagList list;
  KaUserTagList::set(list, "take", "1");
  KaUserTagList::set(list, "scene", "2");
  KaUserTagList::set(list, "take", "3");    // found: replaced in place
  KaUserTagList::set(list, "missing", KtStr());  // not found, no value: nothing
  KaUserTagList::set(list, KtStr(), "x");   // no name: nothing
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list.at(0).name, "take");
  EXPECT_EQ(KaUserTagList::value(list, "take"), "3");
  EXPECT_EQ(KaUserTagList::value(list, "scene"), "2");
  EXPECT_TRUE(KaUserTagList::value(list, "Take").isNull());
  KaUserTagList::set(list, "take", KtStr());  // found, no value: removed
  EXPECT_EQ(list.count(), 1u);
  EXPECT_TRUE(KaUserTagList::value(list, "take").isNull());
  // The free function KaUserTagValue gives the same lookup as the static value.
  EXPECT_EQ(KaUserTagValue(list, "scene"), "2");
}

TEST(KaFrame, CopyAndMergeUserTags) {
  KaFrame src(1, 0);
  src.setUserTag("x", "v");
  src.setTimecode("cam", packed(1, 0, 0, 0), 0.5f);

  KaFrame f(2, 0);
  f.setUserTag("old", "o");
  // Without its flag, copyUserTags replaces the existing tags and leaves out timecode tags; with
  // the flag it keeps them. A null source drops the list.
  f.copyUserTags(src.userTags(), false);
  EXPECT_EQ(tagList(f), std::vector<std::string>{"x=v"});
  f.copyUserTags(src.userTags(), true);
  EXPECT_EQ(tagList(f), (std::vector<std::string>{"x=v", "$$tc_cam=01:00:00:00.5000"}));
  f.copyUserTags(nullptr, true);
  EXPECT_EQ(f.userTags(), nullptr);

  // Only timecode tags to copy: the list stays, empty.
  KaFrame tcOnly(3, 0);
  tcOnly.setTimecode("cam", packed(1, 0, 0, 0), 0.5f);
  // Every tag is a timecode tag, so the list is kept but holds nothing.
  f.copyUserTags(tcOnly.userTags(), false);
  ASSERT_NE(f.userTags(), nullptr);
  EXPECT_EQ(f.userTagCount(), 0);

  KaFrame target(4, 0);
  target.setUserTag("x", "a");
  target.setUserTag("x2", "b");
  // The source's "x" clashes with the target's "x", and "x2" is taken too, so it arrives as "x3".
  // The timecode tag is added after it.
  target.mergeUserTags(src);
  EXPECT_EQ(tagList(target),
            (std::vector<std::string>{"x=a", "x2=b", "x3=v", "$$tc_cam=01:00:00:00.5000"}));
  std::set<KtStr> excluded{"x"};
  KaFrame other(5, 0);
  // An excluded name is skipped entirely, while the source's timecode tag still arrives.
  other.mergeUserTags(src, &excluded);
  EXPECT_EQ(tagList(other), std::vector<std::string>{"$$tc_cam=01:00:00:00.5000"});
}

TEST(KaFrame, TagTextFormAndSingleTokens) {
  std::ostringstream out;
  // A tag is written as a colon, the name, a space, then the value in quotes, with quotes and
  // backslashes escaped by a backslash.
  KaWriteUserTag(KaUserTag{"note", "a\"b"}, out);
  out << "|";
  KaWriteUserTag(KaUserTag{"path", "c:\\x\\"}, out);
  EXPECT_EQ(out.str(), ":note \"a\\\"b\"|:path \"c:\\\\x\\\\\"");

  struct Row {
    const char* text;
    bool single;
  } rows[] = {{"take", true}, {"", false}, {"a b", false}, {"a\tb", false},
              {"a\n", false}, {"\rb", false}, {"$$tc_cam", true}, {"\"q\"", true}};
  // A single token is non-empty and holds no space, tab, newline or carriage return. Quotes and
  // dollar signs are allowed.
  for (const Row& row : rows) EXPECT_EQ(KaIsSingleToken(row.text), row.single) << row.text;
  EXPECT_FALSE(KaIsSingleToken(KtStr()));
  EXPECT_EQ(takeMessages(), "");
}

TEST(KaFrame, ListingLayoutAndRoundTrip) {
  KaFrame f = frameOf(7, {0.5f, -2.0f});
  f.setTimecode("master", packed(1, 2, 3, 4, 25), 0.3f);
  f.setUserTag("take", "t 1");
  f.setUserTag("note", "a\"b\\");
  std::string text = listing(f);
  // The master timecode follows the id on the header line without its percentage. Tags share the
  // second line, separated by two spaces. Each value line gives the value, then its 1-based id.
  EXPECT_EQ(text,
            " Results for frame 7    01:02:03:04\n"
            ":take \"t 1\"  :note \"a\\\"b\\\\\"\n"
            "    0.5       1  \n"
            "    -2        2  \n");

  std::istringstream in(text);
  KaFrame back;
  // Reading two values back gives an equal frame with the same tags in the same order.
  ASSERT_TRUE(back.readText(in, 2)) << takeMessages();
  EXPECT_TRUE(back == f);
  EXPECT_EQ(tagList(back), tagList(f));
  // The listing keeps no frame rate and no percentage.
  EXPECT_EQ(*back.masterTimecode().constValue(), packed(1, 2, 3, 4));
  EXPECT_EQ(back.percentage(), 0.0f);

  KaFrame plain = frameOf(12, {1.0f});
  // A frame without tags gets a column-title line in place of the tag line.
  EXPECT_EQ(listing(plain), " Results for frame 12  \n    Value      #   Description\n    1         1  \n");

  // A list that copyUserTags left empty gives an empty second line, read as no tags.
  KaFrame tcOnly(3, 0);
  tcOnly.setTimecode("cam", 1, 0.5f);
  plain.copyUserTags(tcOnly.userTags(), false);
  text = listing(plain);
  // The empty list writes an empty second line, and reading it back gives no tag list at all.
  EXPECT_EQ(text, " Results for frame 12  \n\n    1         1  \n");
  std::istringstream in2(text);
  KaFrame fresh;
  ASSERT_TRUE(fresh.readText(in2, 1));
  EXPECT_EQ(fresh.userTags(), nullptr);
}

// Any second line that is not a tag line is accepted. Ids run from 1 to 10000000. A tag with no
// value, such as ":c", adds nothing. A tag set twice keeps its last value.
TEST(KaFrame, ReadTextAccepts) {
  struct Row {
    const char* name;
    const char* text;
    int numValues;
    int id;
    bool master;
    std::vector<std::string> tags;
  } rows[] = {
      {"lowest id", " Results for frame 1\n    Value\n    2 1\n", 1, 1, false, {}},
      {"highest id", " Results for frame 10000000\nx\n", 0, 10000000, false, {}},
      {"blanks after the id", " Results for frame 5    \t \nx\n", 0, 5, false, {}},
      {"timecode with percentage", " Results for frame 5 01:00:00:00.5\nx\n", 0, 5, true, {}},
      {"tag line", " Results for frame 5\n:a \"x y\"  :b z  :c\n", 0, 5, false, {"a=x y", "b=z"}},
      {"tag set twice", " Results for frame 5\n:a 1 :a \"2\"\n", 0, 5, false, {"a=2"}},
      {"last line without line end", " Results for frame 5\nx\n    3 1", 1, 5, false, {}},
  };
  for (const Row& row : rows) {
    std::istringstream in(row.text);
    KaFrame f;
    EXPECT_TRUE(f.readText(in, row.numValues)) << row.name << ": " << takeMessages();
    EXPECT_EQ(f.id(), row.id) << row.name;
    EXPECT_EQ(f.numValues(), row.numValues) << row.name;
    EXPECT_EQ(f.masterTimecode().isSet(), row.master) << row.name;
    EXPECT_EQ(tagList(f), row.tags) << row.name;
  }
  EXPECT_EQ(takeMessages(), "");
}

// Every row must fail with exactly the listed messages and leave the frame empty. Control
// characters in a quoted field are shown escaped. A field is quoted up to 200 characters followed
// by "...". A numeric field longer than 127 characters gets its own message, quoting 128 of its
// characters.
TEST(KaFrame, ReadTextRefuses) {
  struct Row {
    std::string text;
    int numValues;
    std::string messages;
  } rows[] = {
      {" Results for frame 0\nx\n", 0, "Invalid frame id 0."},
      {" Results for frame 10000001\nx\n", 0, "Invalid frame id 10000001."},
      {" Results for frame -4\nx\n", 0, "Invalid frame id -4."},
      {" Results for frame xx\nx\n", 0, "Error reading file."},
      {" Results for frame 3    xyz \nx\n", 0, "Unable to convert \"xyz\" to timecode."},
      {" Results for frame 3    \x1b[2J10:00\x7f\nx\n", 0, "Unable to convert \"\\x1b[2J10:00\\x7f\" to timecode."},
      {" Results for frame 3\n", 0, "Unexpected end of file encountered."},
      {" Results for frame 3\n:a \"x\" \n", 0, "Unable to read tag value pair. | Invalid tag."},
      {" Results for frame 3\n:a b c\n", 0, "Unable to read tag value pair. | Invalid tag."},
      {" Results for frame 3\n:\n", 0, "Unable to read tag value pair. | Unable to read tag. | Expecting token."},
      {" Results for frame 3\n:a \"x\n", 0,
       "Unable to read tag value pair. | Unable to read value for tag \"a\". | No closing '\"' found."},
      {" Results for frame 3\nx\n    1 1\n    2 3\n", 2,
       "Unable to the read system variable after system variable id 1. | Invalid id for system variable 2."},
      {" Results for frame 3\nx\n", 2,
       "Unable to read first system variable. | The file ends before the value of system variable 1 in frame 3."},
      // A value field that holds no finite number is named with its variable and frame.
      {" Results for frame 3\nx\n  1 1\n  nan 2\n", 2,
       "Unable to the read system variable after system variable id 1. | Value \"nan\" of system variable 2 in frame "
       "3 is not a number."},
      {" Results for frame 3\nx\n  -inf 1\n", 1,
       "Unable to read first system variable. | Value \"-inf\" of system variable 1 in frame 3 is not a number."},
      {" Results for frame 3\nx\n  Infinity 1\n", 1,
       "Unable to read first system variable. | Value \"Infinity\" of system variable 1 in frame 3 is not a number."},
      {" Results for frame 3\nx\n  0.5abc 1\n", 1,
       "Unable to read first system variable. | Value \"0.5abc\" of system variable 1 in frame 3 is not a number."},
      // An empty value: the line holds only the id, and the next line's value would be taken for it.
      {" Results for frame 3\nx\n  1 1\n           2\n  0.25 3\n", 3,
       "Unable to the read system variable after system variable id 1. | Value \"\" of system variable 2 in frame 3 "
       "is not a number."},
      {" Results for frame 3\nx\n  1 1\n           2\nFrame Number: 4\n", 2,
       "Unable to the read system variable after system variable id 1. | Value \"\" of system variable 2 in frame 3 "
       "is not a number."},
      {" Results for frame 3\nx\n  1 1\n           2", 2,
       "Unable to the read system variable after system variable id 1. | Value \"\" of system variable 2 in frame 3 "
       "is not a number."},
      // The field as the file has it, escaped and cut.
      {" Results for frame 3\nx\n  \x1b[2J\xc2\x9b\\ 1\n", 1,
       "Unable to read first system variable. | Value \"\\x1b[2J\\u009b\\\\\" of system variable 1 in frame 3 is not "
       "a number."},
      {" Results for frame 3\nx\n  " + std::string(300, 'x') + " 1\n", 1,
       "Unable to read first system variable. | Value \"" + std::string(200, 'x') +
           "...\" of system variable 1 in frame 3 is not a number."},
      {" Results for frame 3\nx\n  " + std::string(130, '1') + " 1\n", 1,
       "Unable to read first system variable. | Value \"" + std::string(128, '1') +
           "...\" of system variable 1 in frame 3 is longer than 127 characters."},
      // A lone value that is not the id keeps the id's message.
      {" Results for frame 3\nx\n  1 1\n  0.75\n  0.25 3\n", 3,
       "Unable to the read system variable after system variable id 1. | Invalid id for system variable 2."},
      {" Results for frame 3\nx\n  1e39 1\n", 1,
       "Unable to read first system variable. | Value 1e39 of system variable 1 in frame 3 is outside the float "
       "range."},
      {" Results for frame 3\nx\n  1 1\n  -3.5e38 2\n", 2,
       "Unable to the read system variable after system variable id 1. | Value -3.5e38 of system variable 2 in frame "
       "3 is outside the float range."},
      {" Results for frame 3\nx\n  1 1\n  1e400 2\n", 2,
       "Unable to the read system variable after system variable id 1. | Value 1e400 of system variable 2 in frame 3 "
       "is outside the float range."},
  };
  for (const Row& row : rows) {
    std::istringstream in(row.text);
    KaFrame f;
    EXPECT_FALSE(f.readText(in, row.numValues)) << row.text;
    EXPECT_EQ(takeMessages(), row.messages) << row.text;
    EXPECT_TRUE(f.isEmpty()) << row.text;
  }
}

// A save would cut a tag line at the NUL and lose the tags after it.
TEST(KaFrame, ReadTextRefusesANulInTheTagLine) {
  // The explicit length of 45 keeps the embedded NUL and everything after it in the stream; a
  // plain C-string would end at the NUL.
  std::istringstream in(std::string(" Results for frame 3\n:a x\0y  :b z\n    1.0  1\n", 45));
  KaFrame f;
  EXPECT_FALSE(f.readText(in, 1));
  EXPECT_EQ(takeMessages(), "Unable to read tag value pair. | A tag line holds a NUL character.");
  EXPECT_TRUE(f.isEmpty());
}

TEST(KaFrame, BinaryRecordLayout) {
  KaFrame f = frameOf(5, {1.0f, -2.5f});
  std::string values = floatBits(1.0f) + floatBits(-2.5f);
  std::string noTags = be16(1) + std::string(1, '\0');
  // The record is a big-endian id, the values, then a tag block of length 1 holding a single zero
  // byte: 4 + 8 + 3 = 15 bytes.
  EXPECT_EQ(record(f, 4 * 2 + 7, false), be32(5) + values + noTags);
  // With timecodes on but none set, a single zero byte stands for the timecode, and the record is
  // padded with five zero bytes to fill 21 bytes.
  EXPECT_EQ(record(f, 4 * 2 + 13, true), be32(5) + std::string(1, '\0') + values + noTags + std::string(5, '\0'));

  f.setTimecode("master", packed(1, 2, 3, 4, 25), 0.5f);
  // A set timecode takes six bytes: a presence byte of 1, then hours, minutes, seconds, frames and
  // a frame rate of 25.
  std::string tc("\x01\x01\x02\x03\x04\x19", 6);
  EXPECT_EQ(record(f, 4 * 2 + 13, true), be32(5) + tc + values + noTags);

  f.setUserTag("a", "xy");
  // With one tag, the block of length 6 holds a leading byte of 1, then the name and the value,
  // each ending in a zero byte. That gives 4 + 8 + 2 + 6 = 20 bytes, and one zero byte pads the
  // record to 21.
  std::string tags = be16(6) + std::string("\x01" "a\0xy\0", 6);
  EXPECT_EQ(record(f, 4 * 2 + 5 + 5 + 3, false), be32(5) + values + tags + std::string(1, '\0'));

  // A frame that does not fit its record writes nothing.
  std::ostringstream out;
  // 12 bytes cannot hold even the id and the two values.
  EXPECT_FALSE(f.writeBinary(out, 12, false));
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(takeMessages(), "Frame 5 does not fit a binary record of 12 bytes.");
}

TEST(KaFrame, BinaryRoundTripKeepsBitsTimecodeAndTags) {
  // Values are compared by their bytes, so -0.0, the largest float and the smallest denormal must
  // all survive unchanged.
  KaFrame f = frameOf(10000000, {0.1f, -0.0f, 3.4e38f, 1e-45f});
  f.setTimecode("master", packed(23, 59, 59, 29, 30), 0.0f);
  f.setUserTag("take", "a b\nc");
  f.setUserTag("", "");
  f.setTimecode("cam", packed(1, 0, 0, 0), 0.25f);
  // The size is computed from tagBytes, so the record holds the tags exactly, including the
  // empty-named tag and the "cam" timecode tag.
  int size = int(4 * 4 + 11 + f.tagBytes() + 3);
  std::string bytes = record(f, size, true);
  ASSERT_EQ(int(bytes.size()), size);
  std::istringstream in(bytes);
  KaFrame back;
  ASSERT_TRUE(back.readBinary(in, 4, true, size)) << takeMessages();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.values().data()), 16),
            std::string(reinterpret_cast<const char*>(f.values().data()), 16));
  EXPECT_EQ(*back.masterTimecode().constValue(), packed(23, 59, 59, 29, 30));
  EXPECT_EQ(tagList(back), tagList(f));
}

// The record size comes from the caller, separately from the bytes supplied. A tag block that
// claims more than the record holds is read with no tags and no error. A stream shorter than the
// record fails at once. Any nonzero presence byte counts as a timecode, and a frame rate of 0 is
// accepted.
TEST(KaFrame, ReadBinaryCases) {
  std::string v1 = floatBits(1.0f);
  struct Row {
    const char* name;
    std::string bytes;
    int numValues;
    bool timecodes;
    int size;
    bool ok;
    const char* messages;
    int tags;
  } rows[] = {
      {"tag block longer than the record", be32(5) + v1 + be16(50) + std::string("\x01" "a\0b\0", 5), 1, false, 15,
       true, "", 0},
      {"record without tag block", be32(5) + v1 + "\x01", 1, false, 9, true, "", 0},
      {"stream too short", be32(5) + v1, 1, false, 15, false, "Error reading 15 bytes.", 0},
      {"record shorter than an id", "abc", 0, false, 3, false, "Unable to read frame id.", 0},
      {"id 0", be32(0) + be16(1) + std::string(1, '\0'), 0, false, 7, false, "Invalid frame id 0.", 0},
      {"id above the range", be32(10000001), 0, false, 4, false, "Invalid frame id 10000001.", 0},
      {"no presence byte", be32(5), 0, true, 4, false, "Unable to read existence of timecode.", 0},
      {"timecode cut short", be32(5) + "\x01\x01", 0, true, 6, false, "Unable to read timecode (minute).", 0},
      {"rate cut short", be32(5) + "\x01\x01\x01\x01\x01", 0, true, 9, false, "Unable to read timecode (frame_rate).",
       0},
      {"hour 24", be32(5) + std::string("\x01\x18\x00\x00\x00\x19", 6), 0, true, 10, false,
       "Invalid timecode 24:00:00:00/25.", 0},
      {"values cut short", be32(5) + v1, 2, false, 8, false, "Unable to read sys var value.", 0},
      {"tag block length 0", be32(5) + be16(0), 0, false, 6, false, "Unable to read the number of user tag values.",
       0},
      {"name without end", be32(5) + be16(3) + "\x01" "ab", 0, false, 9, false, "Unable to read the user tag.", 0},
      {"value without end", be32(5) + be16(4) + std::string("\x01" "a\0b", 4), 0, false, 10, false,
       "Unable to read the user value.", 0},
      {"presence byte 7 counts as set", be32(5) + std::string("\x07\x01\x02\x03\x04\x00", 6) + be16(1) +
                                            std::string(1, '\0'),
       0, true, 13, true, "", 0},
  };
  for (const Row& row : rows) {
    std::istringstream in(row.bytes);
    KaFrame f;
    EXPECT_EQ(f.readBinary(in, row.numValues, row.timecodes, row.size), row.ok) << row.name;
    EXPECT_EQ(takeMessages(), row.messages) << row.name;
    EXPECT_EQ(f.userTagCount(), row.tags) << row.name;
  }
}

TEST(KaFrame, PredictionValuesRunToTheFirstOtherLine) {
  // The earlier warning must remain the only message after a successful read, which shows that
  // readPrediction leaves messages already on the stack alone.
  KtPushWarning("kept");
  // A leading blank line is skipped, and the values stop at "end", the first line that is not a
  // value line.
  std::istringstream in("\n Results for frame 3\n    Value      #   Description\n    0.5 1\n    0.25 2\nend\n");
  KaFrame f;
  ASSERT_TRUE(f.readPrediction(in));
  EXPECT_EQ(f.id(), 3);
  ASSERT_EQ(f.numValues(), 2);
  EXPECT_EQ(f.values()[1].value, 0.25f);
  EXPECT_EQ(takeMessages(), "kept");

  // A header with no values and no line end still reads, with zero values.
  std::istringstream none(" Results for frame 3\nheader");
  ASSERT_TRUE(f.readPrediction(none));
  EXPECT_EQ(f.numValues(), 0);
  EXPECT_EQ(takeMessages(), "");

  // A value field that holds no number is a line that is no value line.
  std::istringstream nan(" Results for frame 3\nx\n    0.5 1\n    nan 2\n    0.25 3\n");
  ASSERT_TRUE(f.readPrediction(nan));
  EXPECT_EQ(f.numValues(), 1);
  EXPECT_EQ(takeMessages(), "");

  struct Row {
    const char* text;
    const char* messages;
  } rows[] = {
      {" Results for frame 3\nx\n    0.5 1\n    0.25 3\n",
       "Unable to the read system variable after system variable id 1. | Invalid id for system variable 2."},
      {" Results for frame 3\nx\n    0.5 2\n", "Unable to read first system variable. | Invalid id for system variable 1."},
      {" Results for frame 0\nx\n", "Invalid frame id 0."},
      {" Results for frame 3", "Unexpected end of file encountered."},
      {"", "Error reading file."},
      // A value a float cannot hold is a value line that fails, not the end of the values.
      {" Results for frame 12\nx\n    0.5 1\n    1e39 2\n    0.5 3\n",
       "Unable to the read system variable after system variable id 1. | Value 1e39 of system variable 2 in frame 12 "
       "is outside the float range."},
      {" Results for frame 12\nx\n    -2e400 1\n",
       "Unable to read first system variable. | Value -2e400 of system variable 1 in frame 12 is outside the float "
       "range."},
  };
  for (const Row& row : rows) {
    std::istringstream bad(row.text);
    EXPECT_FALSE(f.readPrediction(bad)) << row.text;
    EXPECT_EQ(takeMessages(), row.messages) << row.text;
  }
}

TEST(KaVarArray, SlicesOfSharedBlocksBehaveAsOwnArrays) {
  KaVarArray a, b, big;
  {
    KaVarSlab slab;
    // Each give carves a slice for one array. A request larger than kKaSlabValues gets storage of
    // its own instead of a slice.
    slab.give(a, 3);
    slab.give(b, 2);
    slab.give(big, kKaSlabValues + 1);
    // Slices start at zero and do not overlap; the slab may go first.
    a[0] = 1.0f;
    a[2] = 3.0f;
    b[0] = 4.0f;
  }
  EXPECT_TRUE(a.isShared());
  EXPECT_FALSE(big.isShared());
  EXPECT_EQ(big.count(), kKaSlabValues + 1);
  EXPECT_EQ(a[1].value, 0.0f);
  EXPECT_EQ(b[0].value, 4.0f);

  // A copy has storage of its own; a move takes the slice along.
  KaVarArray copy(a);
  EXPECT_FALSE(copy.isShared());
  copy[0] = 9.0f;
  EXPECT_EQ(a[0].value, 1.0f);
  KaVarArray moved(std::move(b));
  EXPECT_TRUE(moved.isShared());
  EXPECT_EQ(b.count(), 0);

  // Shrinking keeps the slice, growing moves the values out of it.
  a.resize(2);
  EXPECT_TRUE(a.isShared());
  a.resize(5);
  EXPECT_FALSE(a.isShared());
  EXPECT_EQ(a[0].value, 1.0f);
  EXPECT_EQ(a[1].value, 0.0f);
  EXPECT_EQ(a[2].value, 0.0f);
  EXPECT_EQ(a[4].value, 0.0f);
  // Assigning from the unshared copy gives moved that copy's storage and values, so moved[2] is 3.
  moved = copy;
  EXPECT_FALSE(moved.isShared());
  EXPECT_EQ(moved[2].value, 3.0f);
  moved.resize(-1);
  EXPECT_TRUE(moved.isEmpty());
}

TEST(KaVarArray, FramesReadTogetherOutliveEachOther) {
  std::string text;
  // Each frame has an empty tag line and two values: its own id, then 0.5.
  for (int id = 1; id <= 300; ++id) text += " Results for frame " + std::to_string(id) + "\n\n    " +
                                            std::to_string(id) + " 1\n    0.5 2\n";
  std::istringstream in(text);
  std::vector<KaFrame*> frames;
  {
    KaVarSlab slab;
    // All frames are read through one reader and share one slab, which goes out of scope before
    // any frame is used.
    KaTextReader reader(in, false);
    for (int i = 0; i < 300; ++i) {
      frames.push_back(new KaFrame);
      ASSERT_TRUE(frames.back()->readText(reader, 2, &slab)) << takeMessages();
    }
  }
  // Copies, edits and deletions in any order leave the others whole.
  KaFrame copy(*frames[7]);
  for (int i = 0; i < 300; i += 2) delete frames[size_t(i)];
  // Growing frames[1] must keep its first value, 2, after its slice neighbours are deleted.
  frames[1]->setNumValues(3);
  EXPECT_EQ(frames[1]->values()[0].value, 2.0f);
  EXPECT_EQ(copy.values()[0].value, 8.0f);
  for (int i = 1; i < 300; i += 2) {
    EXPECT_EQ(frames[size_t(i)]->values()[0].value, float(i + 1));
    EXPECT_EQ(frames[size_t(i)]->values()[1].value, 0.5f);
    delete frames[size_t(i)];
  }
  EXPECT_EQ(copy.values()[1].value, 0.5f);
}

}  // namespace ZTCL_TEST_FILE_ID
