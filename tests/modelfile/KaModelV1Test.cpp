/*
 * Tests reading and writing of version-1 model text through KaModel: readFile with a header,
 * readV1 on a bare record stream, and writeV1. Small helpers build the header, body records and
 * fixed material and triangle records as text, and readText feeds them through readFile and
 * collects the messages the read left on the shared message stack. BrokenBuf makes a stream fail
 * partway through a read, and CancelAt is a counting cancel hook. The checks cover record letters,
 * the rules that reject records and empty the model, the last-record echo in error reports, cancel
 * polling, write order and exact round trips.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaModelV1Test = testsupport::MessageStackTest;
using modeltest::materialOf;
using modeltest::written;

using testsupport::takeMessages;

// The default "1.30" is the version every test uses unless a row names an older one; the first
// test expects it parsed as 1.3f.
std::string header(const char* version = "1.30") { return std::string("Kem Graphic Model File\nv") + version + "\n"; }

// A body record: name, id, parent id, identity matrix.
std::string bodyRecord(const std::string& name, int id, int parent) {
  // The record is its letter on one line, then name, id, the literal line "parent", the parent id,
  // and four rows of three numbers: an identity 3x3 block and a zero row.
  return "X\n" + name + "\n" + std::to_string(id) + "\nparent\n" + std::to_string(parent) +
         "\n1 0 0\n0 1 0\n0 0 1\n0 0 0\n";
}

// Material id 1 named "skin"; a polygon that names material 1 before this record is read is
// rejected.
const std::string kV1Material = "M 1 skin\n3 0.5 0.5 0.5\n0\n";
// Body 1, material 1, three vertices; each vertex row ends in -1, which closes its effect list, as
// the written flex lines in the grid tests show.
const std::string kTriangle = "F 1 1 3\n0 0 0 -1\n1 0 0 -1\n0 1 0 -1\n";

// Reads header and records into the model through readFile.
std::string readText(KaModel& m, const std::string& text) {
  std::istringstream in(text);
  // The "." directory argument is passed through as is; any error text is left on the message
  // stack for takeMessages.
  m.readFile(in, ".");
  return takeMessages();
}

std::string v1ChildIds(const KaBodyObj* b) {
  std::string s;
  // Ids are joined by single blanks with no leading blank, so the root's children read "2 5 6 9".
  for (int i = 0; i < b->childCount(); ++i) s += (i ? " " : "") + std::to_string(b->child(i)->id());
  return s;
}

// Serves its text, then fails the stream the way a broken device does.
class BrokenBuf : public std::streambuf {
public:
  explicit BrokenBuf(const std::string& text) : text_(text) {
    // The whole text goes into the get area at once, so reads succeed until it is used up; only
    // then is underflow called.
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

protected:
  // Standard istream reads catch a throw from the buffer and set badbit, so the reader sees a
  // failed stream once the text runs out.
  int_type underflow() override { throw std::ios_base::failure("device error"); }

private:
  std::string text_;
};

// With yesAt 0 the hook never answers yes, since calls is at least 1 after each increment; with
// yesAt 1 the first poll cancels.
struct CancelAt {
  int calls = 0;
  int yesAt = 0;
  static bool ask(void* self) {
    CancelAt* c = static_cast<CancelAt*>(self);
    // Counts every poll and answers yes only on the poll numbered yesAt.
    return ++c->calls == c->yesAt;
  }
};

}  // namespace

TEST_F(KaModelV1Test, AHeaderAloneGivesTheRootBody) {
  KaModel m;
  EXPECT_EQ(readText(m, header()), "");
  // One entry: the root, id 0, with parent -1.
  ASSERT_EQ(m.bodies.count(), 1);
  EXPECT_STREQ(m.bodies[0]->name().chars(), "ReferenceSystemZero");
  EXPECT_EQ(m.bodies[0]->parentId(), -1);
  EXPECT_EQ(m.version, 1.3f);
}

TEST_F(KaModelV1Test, BodiesLinkInIdOrderWithUnderscoresForBlanks) {
  KaModel m;
  // The records come in id order 5, 2, 9, 3, 6; body 3 is a child of body 2.
  std::string text = header() + bodyRecord("five", 5, 0) + bodyRecord("left arm", 2, 0) + bodyRecord("nine", 9, 0) +
                     bodyRecord("  hand  ", 3, 2) + bodyRecord("six", 6, 0);
  EXPECT_EQ(readText(m, text), "");
  // The table is indexed by id, so the highest id 9 makes 10 slots and slot 4 stays null.
  ASSERT_EQ(m.bodies.count(), 10);
  // The root's children are ordered by id, not by the order of the records.
  EXPECT_EQ(v1ChildIds(m.bodies[0]), "2 5 6 9");
  // A blank inside a body name becomes an underscore, and blanks at either end are dropped.
  EXPECT_STREQ(m.bodies[2]->name().chars(), "left_arm");
  EXPECT_STREQ(m.bodies[3]->name().chars(), "hand");
  EXPECT_EQ(m.bodies[3]->parent(), m.bodies[2]);
  EXPECT_EQ(v1ChildIds(m.bodies[2]), "3");
  EXPECT_EQ(m.bodies[4], nullptr);
  // numBodies is 5 for the five records read, while the root also sits in slot 0.
  EXPECT_EQ(m.numBodies(), 5);
}

TEST_F(KaModelV1Test, RecordsLettersPrefixesAndComments) {
  KaModel m;
  // The " F" after the 120 characters belongs to the comment and starts no polygon.
  std::string longComment = "#" + std::string(120, 'c') + " F\n";
  // "SF" and an "S" line followed by " F" both flag the next polygon; the plain kTriangle stays
  // unflagged, and the last record has no final newline.
  std::string text = header() + longComment + bodyRecord("b", 1, 0) + kV1Material +
                     "SF 1 1 3 0 0 0 -1 1 0 0 -1 0 1 0 -1\n" + "S \n F 1 1 3 0 0 0 -1 1 0 0 -1 0 1 0 -1\n" +
                     kTriangle + "SS\n" +
                     "I 1 1\n0\nG 1 1\n0\nm 1 muscle one\n1 1\nB 1 1 0 0 0 0 0 1\n" +
                     "P 1 1 3 0 0 0 0 0 -1 1 0 1 0 0 -1 0 1 0 1 0 -1\n" +
                     "f 1 1 3 0\n0 0 0 0 -1\n0 1 0 0 -1\n0 0 1 0 -1\n" +
                     "T 1 1 3 0 0 0 0 -1 0 1 0 0 -1 0 0 1 0 -1\n" +
                     "t 1 1 3  0 0 0 0 0 0 -1  0 1 0 0 1 0 -1  1 0 0 1 0 0 -1";
  EXPECT_EQ(readText(m, text), "");
  // Polygons keep file order, so the flags read 1, 1, 0.
  ASSERT_EQ(m.polygons.count(), 3);
  EXPECT_EQ(m.polygons[0]->sFlag, 1);
  EXPECT_EQ(m.polygons[1]->sFlag, 1);
  EXPECT_EQ(m.polygons[2]->sFlag, 0);
  EXPECT_EQ(m.texturedPolygons.count(), 1);
  EXPECT_EQ(m.flexiblePolygons.count(), 1);
  EXPECT_EQ(m.tMeshes.count(), 1);
  EXPECT_EQ(m.texturedTMeshes.count(), 1);
  EXPECT_EQ(m.bones.count(), 1);
  EXPECT_EQ(m.lights.count(), 1u);
  EXPECT_EQ(m.lightingModels.count(), 1u);
  EXPECT_EQ(m.muscles.count(), 1u);
  const KaBody* b = m.bodies[1];
  EXPECT_EQ(b->polygons.size(), 3);
  EXPECT_EQ(b->texturedPolygons.size(), 1);
  EXPECT_EQ(b->flexiblePolygons.size(), 1);
  EXPECT_EQ(b->tMeshes.size(), 1);
  EXPECT_EQ(b->texturedTMeshes.size(), 1);
  EXPECT_EQ(b->bones.size(), 1);
  // Every element names body 1, so the root's lists stay empty.
  EXPECT_EQ(m.bodies[0]->polygons.size(), 0);
}

TEST_F(KaModelV1Test, RejectedRecordsEmptyTheModel) {
  const std::string one = bodyRecord("b", 1, 0);
  // A one-line polygon whose first vertex carries effect 3 with weight 0.5 naming body 7.
  const std::string flex2 = "F 1 1 3 0 0 0 3 0.5 7 -1 1 0 0 -1 0 1 0 -1\n";
  struct Row {
    const char* version;
    std::string records;
    std::string message;
  } rows[] = {
      {"1.00", one + kV1Material + "P 1 1 0\n",
       "The datafile version (1.00) does not supporttextured polygons.  Support for textured polygons beganwith "
       "version 1.10."},
      {"1.10", one + kV1Material + "T 1 1 0\n",
       "The datafile version (1.10) does not supporttriangle meshes.  Support for triangle meshes beganwith "
       "version 1.20."},
      {"1.10", one + kV1Material + "t 1 1 0\n",
       "The datafile version (1.10) does not supporttextured triangle meshes.  Support for triangle meshes "
       "beganwith version 1.20."},
      {"1.30", one + bodyRecord("c", 1, 0), "Duplicate body id 1."},
      {"1.30", one + bodyRecord("c", 0, 0), "Duplicate body id 0."},
      {"1.30", one + bodyRecord("c", 2000000000, 0), "Invalid body id 2000000000."},
      {"1.30", one + bodyRecord("c", -3, 0), "Invalid body id -3."},
      {"1.30", one + kV1Material + kV1Material, "Duplicate material id 1."},
      {"1.30", one + kTriangle + kV1Material, "Polygon has an undefined material id (1)."},
      {"1.30", one + kV1Material + "F -1 1 0\n", "Polygon has an undefined body id (-1)."},
      {"1.30", one + kV1Material + "F 4 1 0\n", "Polygon has an undefined body id (4)."},
      {"1.30", one + kV1Material + "F 1 -1 0\n", "Polygon has an undefined material id (-1)."},
      {"1.30", one + kV1Material + "P 2 1 0\n", "Textured Polygon has an undefined body id (2)."},
      {"1.30", one + kV1Material + "P 1 2 0\n", "Textured Polygon has an undefined material id (2)."},
      {"1.30", one + kV1Material + "f 2 1 0 0\n", "Flexible Polygon has an undefined body id (2)."},
      {"1.30", one + kV1Material + "f 1 2 0 0\n", "Flexible Polygon has an undefined material id (2)."},
      {"1.30", one + kV1Material + "T 2 1 0\n", "Triangle mesh has an undefined body id (2)."},
      {"1.30", one + kV1Material + "T 1 2 0\n", "Triangle mesh has an undefined material id (2)."},
      {"1.30", one + kV1Material + "t 2 1 0\n", "Textured triangle mesh has an undefined body id (2)."},
      {"1.30", one + kV1Material + "t 1 2 0\n", "Textured triangle mesh has an undefined material id (2)."},
      {"1.30", one + kV1Material + "B 2 1 0 0 0 0 0 1\n", "Bone has an unspecified body id (2)."},
      {"1.30", one + kV1Material + "B 1 2 0 0 0 0 0 1\n", "Bone of body id (1) uses an unspecified material id (2)."},
      {"1.30", one + kV1Material + flex2 + bodyRecord("seven", 7, 0),
       "Polygon has a flex2 vertex effect that references an undefined body. (7)"},
      {"1.30", one + "Q", "Unknown object type 'Q'."},
      {"1.30", one + "F 1 1 x\n", "Unable to read polygon data."},
      {"1.30", one + "X\nname\n", "Unable to read body data."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.records);
    KaModel m;
    std::string messages = readText(m, header(r.version) + r.records);
    // Only the first line is compared, since an echo of the last good record may follow it.
    EXPECT_EQ(messages.substr(0, messages.find('\n')), r.message);
    // Each rejection leaves no bodies, polygons or materials behind.
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.polygons.count(), 0);
    EXPECT_EQ(m.materials.count(), 0u);
  }
}

TEST_F(KaModelV1Test, ANulOrACarriageReturnInANameIsRefused) {
  // Written, the name would end at the NUL, or hold a blank where the carriage return was.
  const std::string nul = "A name field holds a NUL character.";
  const std::string cr = "A name field holds a carriage return.";
  struct Row {
    std::string records;
    std::string message;
    std::string reason;
  } rows[] = {
      {bodyRecord(std::string("a\0b", 3), 2, 0),
       "Unable to read first object from file. | Unable to read body data. | " + nul, nul},
      {bodyRecord("six\rth", 6, 0), "Unable to read first object from file. | Unable to read body data. | " + cr, cr},
      // The report quoting the last good record follows the first message.
      {bodyRecord("b", 1, 0) + kV1Material + std::string("m 1 calf\0left\n1 1\n", 18), "Unable to read muscle data.",
       nul},
      {bodyRecord("b", 1, 0) + kV1Material + "m 1 calf\rleft\n1 1\n", "Unable to read muscle data.", cr},
      {bodyRecord("b", 1, 0) + "M 1 ski\rn\n3 0.5 0.5 0.5\n0\n", "Unable to read material data.", cr},
      {bodyRecord("b", 1, 0) + std::string("M 1 ski\0n\n3 0.5 0.5 0.5\n0\n", 26), "Unable to read material data.",
       nul},
      {bodyRecord("b", 1, 0) + std::string("M 1 skin\n100 1 'a\0b' -1\n0\n", 26), "Unable to read material data.", nul},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.records);
    KaModel m;
    std::string messages = readText(m, header() + r.records);
    EXPECT_EQ(messages.substr(0, messages.find('\n')), r.message);
    EXPECT_NE(messages.find(r.reason), std::string::npos);
    EXPECT_TRUE(m.isEmpty());
  }
}

TEST_F(KaModelV1Test, NamesOfACrlfFileReadWhole) {
  std::string records = bodyRecord("pelvis", 1, 0) + "M 1 skin\n3 0.5 0.5 0.5\n0\nm 1 calf left\n1\n";
  std::string crlf = header();
  // The header keeps plain newlines; every newline in the records becomes CR LF.
  for (char c : records) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  KaModel m;
  EXPECT_EQ(readText(m, crlf), "");
  ASSERT_EQ(m.bodies.count(), 2);
  EXPECT_STREQ(m.bodies[1]->name().chars(), "pelvis");
  EXPECT_STREQ(m.materials.at(0)->name.chars(), "skin");
  // The muscle name keeps its inner blank, while body names turn blanks into underscores.
  EXPECT_STREQ(m.muscles.at(0)->name.chars(), "calf left");
}

TEST_F(KaModelV1Test, ParentsMustLeadToTheRoot) {
  struct Row {
    std::string records;
    const char* message;
  } rows[] = {
      {bodyRecord("a", 4, -2), "Body 4 has an invalid parent id."},
      {bodyRecord("a", 4, 8), "Could not find parent body 8 for child body 4."},
      {bodyRecord("a", 4, 0) + bodyRecord("b", 6, 30), "Could not find parent body 30 for child body 6."},
      {bodyRecord("a", 4, 3) + bodyRecord("b", 3, 4) + bodyRecord("c", 2, 4), "Body 2 has an invalid parent id."},
      {bodyRecord("a", 5, 5), "Body 5 has an invalid parent id."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.records);
    KaModel m;
    // Here the whole message text is compared: no last-record echo follows these errors.
    EXPECT_EQ(readText(m, header() + r.records), r.message);
    EXPECT_TRUE(m.isEmpty());
  }
}

TEST_F(KaModelV1Test, ADirectReadKeepsWhatCameBeforeAnErrorUnlessTheModelMustBeEmptied) {
  const std::string start = bodyRecord("b", 1, 0) + kV1Material + kTriangle;
  KaModel m;
  // readV1 reads no header, so the version is set by hand first.
  m.version = 1.3f;
  std::istringstream bad(start + "F 9 1 0\n");
  m.readV1(bad);
  // 38 characters are the first message line and its newline.
  EXPECT_EQ(takeMessages().substr(0, 38), "Polygon has an undefined body id (9).\n");
  // The root, body 1 and the first triangle stay, and body 1 is linked under the root.
  ASSERT_EQ(m.bodies.count(), 2);
  EXPECT_EQ(m.polygons.count(), 1);
  EXPECT_EQ(m.bodies[0]->child(0), m.bodies[1]);

  // A single-vertex polygon carries a flex2 effect naming body 4, which is not defined.
  std::istringstream flex(start + "F 1 1 1 0 0 0 3 1 4 -1\n");
  m.readV1(flex);
  // This time the error empties the model instead of keeping the earlier records.
  EXPECT_NE(takeMessages().find("(4)"), std::string::npos);
  EXPECT_TRUE(m.isEmpty());
  EXPECT_EQ(m.polygons.count(), 0);
}

TEST_F(KaModelV1Test, TheErrorReportQuotesTheLastGoodRecord) {
  struct Row {
    std::string records;
    std::string message;
  } rows[] = {
      {"Q", "Unable to read first object from file. | Unknown object type 'Q'."},
      {"X\nname\n", "Unable to read first object from file. | Unable to read body data. | Unable to read id."},
      {bodyRecord("pelvis", 1, 0) + "Q",
       "Unknown object type 'Q'.\n\nThe last successfully read object was:\n   X\n pelvis\n 1\n <NOT_YET_ASSIGNED>\n"
       " 0\n(subsequent lines omitted)\n"},
      // The bone writer sets no number format: the echo shows the stream's default.
      {bodyRecord("b", 1, 0) + kV1Material + "B 1 1 0 0 0 0 0 1.5\nQ",
       "Unknown object type 'Q'.\n\nThe last successfully read object was:\nB  1  1\n0  0  0  0  0  1.5\n"},
      {bodyRecord("b", 1, 0) + kV1Material + "G 1 1\n0\nI 1 0\n0\nQ",
       "Unknown object type 'Q'.\n\nThe last successfully read object was:\nI   1   0\n0\n"},
      {"# a comment\nQ", "Unknown object type 'Q'.\n\nThe last successfully read object was:\n"},
      // A polygon dropped as degenerate after losing a duplicate vertex is still
      // the last record read, echoed as read; a later good record takes its place.
      {bodyRecord("b", 1, 0) + kV1Material + kTriangle + "F 1 1 3\n0 0 0 -1\n0 0 0 -1\n1 0 0 -1\nQ",
       "Unknown object type 'Q'.\n\nThe last successfully read object was:\nF   1   1   2\n"
       "0.000000   0.000000   0.000000   -1\n1.000000   0.000000   0.000000   -1\n | Degenerate polygon removed. | "
       "Degnerate polygon in model. | Duplicate vertex removed in polygon."},
      {bodyRecord("b", 1, 0) + kV1Material + "F 1 1 3\n0 0 0 -1\n0 0 0 -1\n1 0 0 -1\nG 1 1\n0\nQ",
       "Unknown object type 'Q'.\n\nThe last successfully read object was:\nG   1   1\n0\n | Degenerate polygon removed. | "
       "Degnerate polygon in model. | Duplicate vertex removed in polygon."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.records);
    KaModel m;
    EXPECT_EQ(readText(m, header() + r.records), r.message);
  }
}

TEST_F(KaModelV1Test, AVRecordIsNotedOnStandardErrorAndSkipped) {
  std::stringstream err;
  // std::cerr is pointed at a string buffer so the note can be checked, and it is put back right
  // after the read.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  KaModel m;
  // The "V" is followed directly by the body's "X" line, and that body is still read.
  std::string messages = readText(m, header() + "V" + bodyRecord("b", 1, 0));
  std::cerr.rdbuf(old);
  EXPECT_EQ(messages, "");
  EXPECT_EQ(err.str(), "Unsupported Obj type 'V'\n");
  EXPECT_EQ(m.numBodies(), 1);
}

TEST_F(KaModelV1Test, CancelIsPolledEveryFortyRecords) {
  std::string comments;
  // There are 45 records, so the hook is polled once, at the 40th.
  for (int i = 0; i < 45; ++i) comments += "# record\n";
  CancelAt never;
  KtMessageStack::setCancelHook(&CancelAt::ask, &never);
  KaModel m;
  EXPECT_EQ(readText(m, header() + comments), "");
  EXPECT_EQ(never.calls, 1);
  EXPECT_EQ(m.bodies.count(), 1);

  CancelAt yes;
  yes.yesAt = 1;
  KtMessageStack::setCancelHook(&CancelAt::ask, &yes);
  std::string records = bodyRecord("b", 1, 0);
  // Body b, 38 comments and body c make 40 records, so the single poll comes before body d.
  for (int i = 0; i < 38; ++i) records += "# record\n";
  records += bodyRecord("c", 2, 0) + bodyRecord("d", 3, 0);
  m.version = 1.3f;
  std::istringstream in(records);
  m.readV1(in);
  // The hook is global, so it is cleared before any check can end the test early.
  KtMessageStack::setCancelHook(nullptr, nullptr);
  EXPECT_EQ(takeMessages(), "Canceled.");
  EXPECT_EQ(yes.calls, 1);
  // A cancel empties the model, so body c is gone too.
  EXPECT_TRUE(m.isEmpty());
}

TEST_F(KaModelV1Test, ABrokenStreamStopsTheReadUnlinked) {
  // The table grows to 170 entries for id 120; the failure leaves it as it is.
  BrokenBuf buf(bodyRecord("far", 120, 0));
  std::istream in(&buf);
  KaModel m;
  m.version = 1.3f;
  m.readV1(in);
  // The body record was served whole; reading the next record letter hits the throwing underflow.
  EXPECT_EQ(takeMessages(), "Error reading file.");
  EXPECT_EQ(m.bodies.count(), 170);
  ASSERT_NE(m.bodies[120], nullptr);
  // The body read before the failure stays in its slot, but its parent is never linked.
  EXPECT_EQ(m.bodies[120]->parent(), nullptr);
}

TEST_F(KaModelV1Test, WritesTheModelInRecordOrder) {
  KaModel m;
  m.addRootBody();
  // Body 3 is a child of body 1 and body 2 of the root, so the creation order differs from both
  // the id order and the tree order.
  m.createBody(1, 0, "pelvis", KtCoordSystem::identity);
  m.createBody(3, 1, "leg", KtCoordSystem::identity);
  m.createBody(2, 0, "spine", KtCoordSystem::identity);
  m.addMaterial(materialOf(1, "skin"));
  KaBone bone;
  bone.bodyId = 3;
  bone.materialId = 1;
  m.addBone(bone);
  KaMuscle muscle;
  muscle.materialId = 1;
  muscle.name = "calf";
  muscle.bodyIds.append(3);
  m.muscles.append(new KaMuscle(muscle));
  std::string text = written(m);
  EXPECT_EQ(takeMessages(), "");
  // 29 characters are the header line and the "v1.30" line.
  EXPECT_EQ(text.substr(0, 29), "Kem Graphic Model File\nv1.30\n");
  size_t pelvis = text.find(" pelvis\n"), leg = text.find(" leg\n"), spine = text.find(" spine\n");
  size_t material = text.find("M   1"), boneAt = text.find("B  3"), muscleAt = text.find("m 1 calf");
  // Bodies are written depth first, pelvis then its child leg then spine, followed by materials,
  // bones and muscles.
  EXPECT_LT(pelvis, leg);
  EXPECT_LT(leg, spine);
  EXPECT_LT(spine, material);
  EXPECT_LT(material, boneAt);
  EXPECT_LT(boneAt, muscleAt);
  // The parent line of a written body holds the parent's name, here "pelvis", before the parent id
  // 1.
  EXPECT_NE(text.find(" leg\n 3\n pelvis\n 1\n"), std::string::npos);

  // What it writes reads back into the same text.
  KaModel back;
  EXPECT_EQ(readText(back, text), "");
  // Rewriting the read-back model gives the same bytes, so nothing changes on a round trip.
  EXPECT_EQ(written(back), text);
}

TEST_F(KaModelV1Test, WrittenValuesReadBackEqual) {
  KaModel m;
  m.addRootBody();
  KtCoordSystem matrix;
  // The values need many significant digits, so a writer that rounds them would fail the exact
  // checks below.
  matrix(3, 0) = 0.1234567f;
  matrix(0, 1) = 1e-7f;
  m.createBody(1, 0, "b", matrix);
  m.addMaterial(materialOf(1, "skin"));
  KaPolygon p;
  p.bodyId = 1;
  p.materialId = 1;
  p.sFlag = 1;
  KtDArray<KaVertex> v;
  v.append(KaVertex(0.1f, 123456.79f, -3.3333333f));
  v.append(KaVertex(1, 0, 0));
  v.append(KaVertex(0, 1, 0));
  // 0.33333334f is the float nearest one third.
  v[1].addEffect(new KaVertexFlex2Effect(0.33333334f, 1));
  p.setVertices(v);
  m.addPolygon(1, p);

  KaModel back;
  EXPECT_EQ(readText(back, written(m)), "");
  // Matrices compare exactly, so every entry must survive the text round trip.
  EXPECT_EQ(back.bodies[1]->matrix(), matrix);
  ASSERT_EQ(back.polygons.count(), 1);
  const KaPolygon* q = back.polygons[0];
  EXPECT_EQ(q->sFlag, 1);
  EXPECT_EQ(q->vertices[0].x, 0.1f);
  EXPECT_EQ(q->vertices[0].y, 123456.79f);
  EXPECT_EQ(q->vertices[0].z, -3.3333333f);
  EXPECT_EQ(static_cast<const KaVertexFlex2Effect*>(q->vertices[1].effects[0])->weight, 0.33333334f);
}

TEST_F(KaModelV1Test, WriteFailuresStopTheWriter) {
  KaModel m;
  modeltest::fillModel(m);
  struct Row {
    size_t limit;
    const char* top;
  } rows[] = {
      {0, "Unable to write header id."},
      {25, "Unable to write header version."},
      {40, "Unable to write body."},
      {200, "Unable to write material."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.limit);
    testsupport::LimitedBuffer buf(r.limit);
    std::ostream out(&buf);
    m.writeV1(out);
    std::string messages = takeMessages();
    // Only the top message, before the first " | ", is checked.
    EXPECT_EQ(messages.substr(0, messages.find(" | ")), r.top);
  }
  // A null body name fails the body's record and nothing follows it.
  m.bodies[1]->setName(KtStr());
  std::ostringstream out;
  m.writeV1(out);
  EXPECT_EQ(takeMessages(), "Unable to write body. | Unable to write name and id.");
  // No material record follows the failed body.
  EXPECT_EQ(out.str().find("M "), std::string::npos);
}

}  // namespace ZTCL_TEST_FILE_ID
