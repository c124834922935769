/*
 * Tests KaWriteCombinedFile and KaSaveCombinedFile. They write a model's text, "END:\n", the
 * mapping, "END:\n" and the motion without its header and version lines. A further "END:\n" and
 * the scaling follow when the scaling has an include or a table entry. Each part that fails pushes
 * "Unable to write <part>." on top of that part's own messages. A part found unwritable writes
 * none of its text, and a failed save keeps the old file and leaves no temporary file.
 */
#include "motion/KaCombinedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "model/KaScaling.h"
#include "modelfile/KaModelText.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using mappingtest::addBody;
using mappingtest::bodyMap;
using mappingtest::motionOf;
using mappingtest::values;
using testsupport::takeMessages;

// A model of one body, its mapping and a motion of two frames.
struct Parts {
  KaModelText model;
  KaUnlockedMapping mapping;
  KaMotion motion = motionOf({{1, values({0.5f, -1})}, {2, values({0.25f, 2})}});
  KaScaling scaling;

  Parts() {
    KaModel m;
    m.addRootBody();
    addBody(m, 1, 0, "pelvis", KtPoint(0, 0, 1));
    model.fromModel(m, false);
    // Body 1's TX is on variable 1 and its RZ on variable 2, matching the two values per frame.
    mapping.addBodyMapCopy(bodyMap(1, {1, 0, 0, 0, 0, 2}));
  }

  std::string modelText() const {
    std::ostringstream s;
    EXPECT_TRUE(model.write(s));
    return s.str();
  }
  std::string mappingText() const {
    std::ostringstream s;
    EXPECT_TRUE(writeMapping(mapping, s));
    return s.str();
  }
  // What KaMotion::write writes after its header line and version line.
  std::string motionBody() const {
    std::ostringstream s;
    EXPECT_TRUE(motion.write(s));
    std::string text = s.str();
    // Skips past the second newline. For text "H\nV\n2\n..." it returns "2\n...".
    size_t afterHeader = text.find('\n', text.find('\n') + 1) + 1;
    return text.substr(afterHeader);
  }
  std::string scalingText() const {
    std::ostringstream s;
    EXPECT_TRUE(scaling.write(s));
    return s.str();
  }
  void save(const std::string& name) const { KaSaveCombinedFile(name.c_str(), model, mapping, motion, scaling); }
};

class KaCombinedFileTest : public testsupport::MessageStackTest {};

// The newest message; empties the stack.
std::string topMessage() {
  // The joined messages from takeMessages would include the parts' own messages; this returns only
  // the newest one.
  KtMessage* top = KtGlobalMessages().top();
  std::string text = top ? top->text().chars() : "";
  KtGlobalMessages().clear();
  return text;
}

TEST_F(KaCombinedFileTest, PartsFollowOneAnotherWithEndLines) {
  testsupport::TempDir dir;
  Parts parts;
  const std::string name = dir / "take.cmb";
  parts.save(name);
  EXPECT_EQ(takeMessages(), "");
  const std::string twoParts = parts.modelText() + "END:\n" + parts.mappingText() + "END:\n" + parts.motionBody();
  EXPECT_EQ(testsupport::readFile(name), twoParts);
  // The body opens with the frame count: this motion has 2 frames.
  EXPECT_EQ(parts.motionBody().substr(0, 2), "2\n") << "the body opens with the frame count";

  // A scaling of only an include record adds a third part.
  parts.scaling.addInclude("sub.scl", 0);
  parts.save(name);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(testsupport::readFile(name), twoParts + "END:\n" + parts.scalingText());

  // So does one whose table is not empty.
  parts.scaling.clearIncludes();
  KaBodyScaling s;
  s.bodyId = 1;
  ASSERT_TRUE(parts.scaling.addBodyScaling(s));
  parts.save(name);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(testsupport::readFile(name), twoParts + "END:\n" + parts.scalingText());
}

TEST_F(KaCombinedFileTest, EachPartThatFailsSaysSo) {
  Parts parts;
  parts.scaling.addInclude("sub.scl", 0);
  const size_t model = parts.modelText().size(), mapping = parts.mappingText().size();
  const size_t motion = parts.motionBody().size(), scaling = parts.scalingText().size();
  struct Row {
    size_t room;
    const char* top;
  } rows[] = {
      {0, "Unable to write model."},
      {model, "Unable to write mapping."},
      {model + 5 + mapping / 2, "Unable to write mapping."},
      {model + 5 + mapping + 2, "Unable to write motion."},
      {model + 10 + mapping + motion, "Unable to write scaling."},
      {model + 15 + mapping + motion + scaling - 1, "Unable to write scaling."},
  };
  for (const Row& r : rows) {
    testsupport::LimitedBuffer buffer(r.room);
    std::ostream out(&buffer);
    EXPECT_FALSE(KaWriteCombinedFile(out, parts.model, parts.mapping, parts.motion, parts.scaling)) << r.room;
    EXPECT_EQ(topMessage(), r.top) << r.room;
  }
  // The exact total, the four parts plus three separators, is enough for the write to succeed.
  testsupport::LimitedBuffer buffer(model + 15 + mapping + motion + scaling);
  std::ostream out(&buffer);
  EXPECT_TRUE(KaWriteCombinedFile(out, parts.model, parts.mapping, parts.motion, parts.scaling));
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KaCombinedFileTest, UnwritablePartsStopBeforeTheirText) {
  struct Row {
    const char* what;
    void (*spoil)(Parts&);
    const char* top;
    std::string (*before)(const Parts&);  // the parts written ahead of it
  } rows[] = {
      {"model", [](Parts& p) { p.model.bodies.at(0)->name = KtStr(); }, "Unable to write model.",
       [](const Parts&) { return std::string(); }},
      {"mapping", [](Parts& p) { p.mapping.addBodyMap(new KaUnlockedBodyMap(2)); }, "Unable to write mapping.",
       [](const Parts& p) { return p.modelText() + "END:\n"; }},
      {"motion",
       [](Parts& p) { p.motion.frame(0)->values()[0] = std::numeric_limits<float>::quiet_NaN(); },
       "Unable to write motion.",
       [](const Parts& p) { return p.modelText() + "END:\n" + p.mappingText() + "END:\n"; }},
  };
  for (const Row& r : rows) {
    Parts parts;
    r.spoil(parts);
    std::ostringstream out;
    EXPECT_FALSE(KaWriteCombinedFile(out, parts.model, parts.mapping, parts.motion, parts.scaling)) << r.what;
    std::string messages = takeMessages();
    EXPECT_EQ(messages.substr(0, std::string(r.top).size()), r.top) << r.what << ": " << messages;
    // The message text must go beyond the top line, because the part's own message precedes it.
    EXPECT_NE(messages, r.top) << r.what << ": the part's own message comes first";
    // Only the parts ahead of the spoilt one reach the stream.
    EXPECT_EQ(out.str(), r.before(parts)) << r.what << ": nothing of the part is written";
  }
}

TEST_F(KaCombinedFileTest, FailedSavesKeepTheOldFileAndReportIt) {
  testsupport::TempDir dir;
  Parts parts;
  const std::string missing = dir / "no/such/dir/take.cmb";
  parts.save(missing);
  // A missing parent directory is reported on top of the unwritable file, and no file is created.
  EXPECT_EQ(takeMessages(), "File \"" + missing + "\" is unwritable. | Parent directory \"" + dir.path() +
                                "/no/such/dir\" does not exist.");
  EXPECT_FALSE(std::filesystem::exists(missing));

  // A device is never written through: the save is refused at the start.
  parts.save("/dev/full");
  EXPECT_EQ(topMessage(), "Unable to create \"/dev/full\".");

  const std::string name = dir / "take.cmb";
  // A part found unwritable half-way leaves the file as it was.
  parts.save(name);
  ASSERT_EQ(takeMessages(), "");
  const std::string before = testsupport::readFile(name);
  Parts spoilt;
  // The second frame is spoilt, so the save fails midway through the motion.
  spoilt.motion.frame(1)->values()[0] = std::numeric_limits<float>::quiet_NaN();
  spoilt.save(name);
  EXPECT_EQ(topMessage(), "Unable to write motion.");
  // The earlier contents survive the failed save.
  EXPECT_EQ(testsupport::readFile(name), before);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"take.cmb"}) << "no temporary file is left";

  std::string messages = testsupport::saveTwiceOnAFullDisk(name, [&parts](const char* path) {
    parts.save(path);
    return KtGlobalMessages().top() == nullptr;
  });
  // saveTwiceOnAFullDisk gathers messages starting with "File too large | Unable to write".
  EXPECT_TRUE(messages.rfind("File too large | Unable to write", 0) == 0) << messages;
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
