/*
 * Checks reading and writing of the body definition file. The file holds a versioned header,
 * camera and body counts, then each body's name and base matrix rows, with a length and direction
 * depending on the body's type in the problem definition, then counted real, fixed, double and
 * artificial marker lists and optional INCLUDE blocks. Every read and write goes against a
 * KhProbDef, which decides the fields each body carries and which names are known. The tests
 * compare exact text with the bodydef_four.bd fixture, round-trip values, loosen the layout, and
 * go through failures, cancellation, include merging and the body count check, reading failures
 * from the global message stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "DefsTestSupport.h"
#include "base/KtFileUtil.h"
#include "base/KtSStream.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Only entry (3,2) of the base matrix is set, and it appears as the third number of the last
// matrix row.
KhBDBody body(const char* name, float originZ) {
  KhBDBody b;
  b.name = name;
  b.baseMatrix(3, 2) = originZ;
  return b;
}

// The content of bodydef_four.bd.
KhBodyDef fourBodyDef() {
  KhBodyDef d;
  d.setCameraCount(2);
  d.addBody(body("Hips", 950.5f));
  KhBDBody chest = body("Chest", 120.25f);
  KtCoordSystem& m = chest.baseMatrix;
  // Chest's upper-left 2x2 becomes a quarter turn, so reading it back shows both the order and the
  // sign of the entries.
  m(0, 0) = 0;
  m(0, 1) = 1;
  m(1, 0) = -1;
  m(1, 1) = 0;
  chest.typeOneDirection = KtPoint(0, 0, 1);
  d.addBody(chest);
  KhBDBody neck = body("Neck", 80);
  neck.typeOneLength = 80.5f;
  neck.typeOneDirection = KtPoint(0, 1, 0);
  d.addBody(neck);
  KhBDBody head = body("Head", 30);
  head.typeOneLength = 0.25f;
  head.typeOneDirection = KtPoint(1, 0, 0);
  d.addBody(head);
  d.appendRealMarker(KhBDMarker(1, 10.5f, -2, 0.125f));
  d.appendRealMarker(KhBDMarker(2, 0, 3.25f, 100));
  KtDArray<KhBDMarker*> one;
  // The temporary array is reused: deleteAll frees its markers after each setter, and d is used
  // afterwards.
  one.append(new KhBDMarker(3, 1e-05f, 250000, -7));
  d.setFixedMarkers(one);
  one.deleteAll();
  one.append(new KhBDMarker(4, 1, 2, 3));
  d.setDoubleMarkers(one);
  one.deleteAll();
  // One artificial pair, made of markers 5 and 6.
  d.addArtificialPair(KhBDMarker(5, 0.5f, 0, 0), KhBDMarker(6, -0.5f, 0, 0));
  return d;
}

std::string fourText() { return readFile(fixturePath("bodydef_four.bd")); }

// The text write produces for d against p.
std::string written(const KhBodyDef& d, const KhProbDef* p) {
  std::ostringstream out;
  d.write(out, p);
  return out.str();
}

// Reads the text against p; the messages, newest first.
std::string readText(KhBodyDef& d, const std::string& text, const KhProbDef* p, const char* suffix = "") {
  // The suffix is added to body names when they are matched against p, as the suffix test shows.
  KtISStream in(text.c_str());
  d.read(in, p, suffix);
  return takeMessages();
}

// The header and counts of a file with the given bodies part and nothing else.
std::string withBodies(int count, const std::string& bodies) {
  // Cameras and every marker count are fixed at 0, so only the bodies part varies.
  return "Kem Model File\nv1.00\n0    ; # of cameras\n" + std::to_string(count) + "    ; # of bodies\n" + bodies +
         "0    ; # of real points\n0    ; # of fixed points \n0    ; # of double points\n"
         "0    ; # of artificial pairs\n";
}

// An identity for the first three matrix rows; callers add the fourth row.
const char* const kIdentity = "  1 0 0\n  0 1 0\n  0 0 1\n";

using testsupport::ScopedEnv;

// While an instance lives, every cancel check reports a cancel; the destructor removes the hook so
// later tests read normally.
struct CancelEveryTime {
  CancelEveryTime() {
    KtMessageStack::setCancelHook([](void*) { return true; }, nullptr);
  }
  ~CancelEveryTime() { KtMessageStack::setCancelHook(nullptr, nullptr); }
};

}  // namespace

TEST(KhBodyDefFile, WritesTheExactLayoutAndReadsItBack) {
  KhProbDef p = fourProbDef();
  KhBodyDef d = fourBodyDef();
  // The written text must match the fixture exactly.
  EXPECT_EQ(written(d, &p), fourText());

  TempDir dir;
  std::string path = dir / "four.bd";
  ASSERT_TRUE(d.save(path.c_str(), &p));
  EXPECT_EQ(readFile(path), fourText());
  KhBodyDef back;
  EXPECT_TRUE(back.loadFile(path.c_str(), &p, true));
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == d);
  EXPECT_EQ(back.cameraCount(), 2);
  // Type 0 and 2 read no length, type 0 no direction.
  EXPECT_EQ(back.findBody("Chest")->typeOneLength, 0.0f);
  EXPECT_EQ(back.findBody("Chest")->typeOneVector().z, 1.0f);
  EXPECT_EQ(back.findBody("Chest")->baseMatrix(1, 0), -1.0f);
  EXPECT_EQ(back.findBody("Hips")->typeOneVector().x, 0.0f);
  // The saved file is recognised by its header.
  EXPECT_TRUE(KhBodyDef::isBodyDefFile(path.c_str()));
}

TEST(KhBodyDefFile, NumbersNeedingMoreDigitsReadBackEqual) {
  KhProbDef p = fourProbDef();
  KhBodyDef d = fourBodyDef();
  // Matrix values are written with six decimals (1000.000061), which still reads back as the same
  // float. Marker coordinates get as many digits as the float needs, e.g. 1000.00006 and
  // 3.14159274.
  d.findBody("Hips")->baseMatrix(3, 2) = 1000.00006f;
  d.findBody("Neck")->typeOneLength = 1.23456789f;
  d.findBody("Head")->typeOneDirection = KtPoint(0.1f, 1e-7f, 0.99498744f);
  d.appendRealMarker(KhBDMarker(7, 1000.00006f, -0.0004f, 3.14159274f));
  std::string text = written(d, &p);
  EXPECT_NE(text.find("  0.000000    0.000000    1000.000061\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  7   1000.00006   -0.0004   3.14159274\n"), std::string::npos) << text;
  std::istringstream in(text);
  KhBodyDef back;
  EXPECT_TRUE(back.read(in, &p, ""));
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == d);
}

TEST(KhBodyDefFile, ReadsLooseLayout) {
  KhProbDef p = fourProbDef();
  KhBodyDef d;
  // Camera lines hold anything; numbers may sit anywhere on their line, comments
  // of any length follow them; the last line needs no line end.
  std::string text = fourText();
  // The two camera lines have the same text; the first becomes a word and the second is left
  // empty, and the read must still accept both.
  text = replaced(text, "       1         30      15.0", "whatever");
  text = replaced(text, "       1         30      15.0", "");
  // A 200-character comment follows the count.
  text = replaced(text, "4    ; # of bodies", "4 " + std::string(200, '#'));
  text = replaced(text, "  0.000000    0.000000    950.500000", "0\t0 950.5e0");
  // A tab before the name and spaces and a carriage return after it must be trimmed, since the
  // result equals fourBodyDef.
  text = replaced(text, " Head", "\t Head  \r");
  // Drops the final line end.
  text.pop_back();
  EXPECT_EQ(readText(d, text, &p), "");
  EXPECT_TRUE(d == fourBodyDef());
}

TEST(KhBodyDefFile, ChecksTheHeader) {
  struct Row {
    const char* header;
    std::string messages;  // empty: accepted
  } rows[] = {
      {"Kem Model File, body definition\nv1.00\n", ""},
      {"Kem Model File\nv1.99\n", ""},
      {"Kem Model File\nv2.0\n", "Unsupported datafile version 2.00. Application uses version 1.00."},
      {"Kem Model File\nv0.50\n", "Unsupported datafile version 0.50. Application uses version 1.00."},
      {"kem model file\nv1.00\n", "Invalid datafile header id."},
      {"Kem Model\nv1.00\n", "Invalid datafile header id."},
      {"\nKem Model File\nv1.00\n", "Unable to read Header Identification."},
      {"", "Unable to read Header Identification."},
      {"Kem Model File\nv\n", "Unable to read version number."},
      {"Kem Model File", "Unable to read version number."},
  };
  // The header line need only begin with the exact, case-sensitive tag. Any 1.x version passes,
  // while 2.0 and 0.50 are refused with the version shown to two decimals.
  for (const Row& r : rows) {
    KtISStream in(r.header);
    EXPECT_EQ(KhBodyDef::checkHeader(in), r.messages.empty()) << r.header;
    EXPECT_EQ(takeMessages(), r.messages) << r.header;
  }
  KhBodyDef d;
  // Through read, a header failure is reported under read's own message on top.
  EXPECT_EQ(readText(d, "Kem Model File\nv2.00\n0\n0\n", nullptr),
            "Not a valid Kem Model File. | Unsupported datafile version 2.00. Application uses version 1.00.");
}

TEST(KhBodyDefFile, ReadsWithASuffixAndStoresTheNameWithout) {
  KhProbDef p;
  // The problem definition knows only arm_R; the file names arm and is read with the suffix _R.
  p.addBodyMap("arm_R", kKhReferenceSystemZero, 1)->type = 1;
  std::string text = withBodies(1, std::string(" arm\n") + kIdentity + "  0 0 0\n  2.5\n  1 0 0\n");
  KhBodyDef d;
  EXPECT_EQ(readText(d, text, &p, "_R"), "");
  ASSERT_EQ(d.bodies().count(), 1);
  // The stored name is the one in the file, without the suffix.
  EXPECT_EQ(d.bodies()[0]->name, "arm");
  EXPECT_EQ(d.bodies()[0]->typeOneLength, 2.5f);

  // Without the suffix there is no such body; the body definition is left empty.
  d.appendRealMarker(KhBDMarker(1, 0, 0, 0));
  EXPECT_EQ(readText(d, text, &p),
            "The base matrix for body 'arm' is given, but there is no such body in the problem definition.");
  EXPECT_TRUE(d.isEmpty());
  KhBodyDef other;
  // The full name read with no suffix matches too.
  EXPECT_EQ(readText(other, replaced(text, " arm", " arm_R"), &p, ""), "");
  text = withBodies(1, std::string(" arm_R\n") + kIdentity + "  0 0 0\n");
  // Without a problem definition no body name can be matched.
  EXPECT_EQ(readText(other, text, nullptr),
            "The base matrix for body 'arm_R' is given, but there is no such body in the problem definition.");
}

TEST(KhBodyDefFile, NamesMatchingOnlyIgnoringCaseReadBackAsWritten) {
  KhProbDef p;
  p.addBodyMap("HIPS", kKhReferenceSystemZero, 1)->type = 1;
  KhBodyDef d;
  KhBDBody hips;
  hips.name = "hips";
  hips.typeOneLength = 3;
  hips.typeOneDirection = KtPoint(0, 0, 1);
  d.addBody(hips);
  std::string text = written(d, &p);
  // The name is matched to HIPS, ignoring case, whose type 1 makes the length 3 and the direction
  // be written.
  EXPECT_NE(text.find("  3.000000\n  0.000000  0.000000  1.000000\n"), std::string::npos) << text;
  KhBodyDef back;
  EXPECT_EQ(readText(back, text, &p), "");
  EXPECT_TRUE(back == d);

  // An exact match wins over one ignoring case, on both sides.
  p.addBodyMap("hips", kKhReferenceSystemZero, 2)->type = 0;
  text = written(d, &p);
  EXPECT_EQ(text.find("3.000000"), std::string::npos) << text;
  EXPECT_EQ(readText(back, text, &p), "");
  EXPECT_EQ(back.bodies()[0]->typeOneLength, 0.0f);
}

TEST(KhBodyDefFile, ReportsEachReadingFailureAndEndsEmpty) {
  KhProbDef p = fourProbDef();
  const std::string four = fourText();
  struct Row {
    std::string text;
    std::string messages;
  } rows[] = {
      {replaced(four, "2    ; # of cameras", "x"), "Unable to read number of bodies."},
      {replaced(four, "4    ; # of bodies", "four"), "Unable to read number of bodies."},
      {replaced(four, "4    ; # of bodies", "-4"),
       "Unable to read number of bodies. | The number of bodies (-4) is out of range: it goes from 0 to 1000000."},
      {"Kem Model File\nv1.00\n0\n2\n Hips\n" + std::string(kIdentity) + "  0 0 0\n",
       "Unable to read body name of body #2."},
      {replaced(four, "  0.000000    0.000000    1.000000\n  0.000000    0.000000    120.25",
                "  0.000000    0.000000    one\n  0.000000    0.000000    120.25"),
       "Unable to read transformation row 3 for 'Chest'."},
      {replaced(four, "  0.000000    0.000000    950.500000", "  0 0 1e39"),
       "Unable to read transformation row 4 for 'Hips'."},
      {replaced(four, "  80.500000", "  long"), "Unable to read vector length for 'Neck'."},
      {replaced(four, "  80.500000", "  0.0"), "Body 'Neck' has a zero type one vector length."},
      {replaced(four, "  0.000000  0.000000  1.000000", "  0.000000  x"),
       "Unable to read vector direction for 'Chest'."},
      {replaced(four, "2    ; # of real points", "1000001"),
       "Unable to read number of real points. | The number of real points (1000001) is out of range: it goes "
       "from 0 to 1000000."},
      {replaced(four, "2    ; # of real points", "1000000"), "Unable to read real position."},
      {replaced(four, "  1   10.5", "  5000000   10.5"),
       "Unable to read real marker number. | Real marker id 5000000 is out of range: ids go up to 1000000."},
      {replaced(four, "  1   10.5   -2", "  1   10.5   nan"), "Unable to read real position."},
      {replaced(four, "1    ; # of fixed points ", "none"), "Unable to read number of fixed markers."},
      {replaced(four, "  3   1e-05   250000   -7", "  3   1e-05   250000   z"),
       "Unable to read fixed marker position."},
      {replaced(four, "  4   1   2   3", "  4   1   2   x"), "Unable to read double marker position."},
      {replaced(four, "1    ; # of double points", "one"), "Unable to read number of double markers."},
      {replaced(four, "  4   1", "  four   1"), "Unable to read double marker number."},
      {replaced(four, "1    ; # of artificial pairs", "2"), "Unable to read artificial marker number."},
      {replaced(four, "1    ; # of artificial pairs", "-1    ; # of artificial pairs"),
       "Unable to read number of artificial markers. | The number of artificial markers (-1) is out of range: it "
       "goes from 0 to 1000000."},
  };
  // Each row starts from the full definition, so isEmpty shows that a failed read clears
  // everything, not only the part it was reading.
  for (const Row& r : rows) {
    KhBodyDef d = fourBodyDef();
    EXPECT_EQ(readText(d, r.text, &p), r.messages) << r.text;
    EXPECT_TRUE(d.isEmpty()) << r.messages;
  }
}

TEST(KhBodyDefFile, LoadNamesTheFileOnTopOfTheReason) {
  KhProbDef p = fourProbDef();
  TempDir dir;
  std::string path = dir / "bad.bd";
  writeFile(path, replaced(fourText(), "  80.500000", "  0.0"));
  KhBodyDef d;
  EXPECT_FALSE(d.loadFile(path.c_str(), &p, true));
  // loadFile puts the file name on top of the reason.
  EXPECT_EQ(takeMessages(), "Unable to read '" + path + "'. | Body 'Neck' has a zero type one vector length.");

  // A file that cannot be opened leaves the contents as they were.
  d = fourBodyDef();
  std::string missing = dir / "missing.bd";
  // An unopenable file makes loadFile return false and leaves the contents unchanged.
  EXPECT_FALSE(d.loadFile(missing.c_str(), &p, true));
  EXPECT_NE(takeMessages(), "");
  EXPECT_TRUE(d == fourBodyDef());

  std::string probDefFile = fixturePath("small.pd");
  // A problem definition file is rejected by its header, and the message names the file.
  EXPECT_FALSE(KhBodyDef::isBodyDefFile(probDefFile.c_str()));
  EXPECT_EQ(takeMessages(), "Error reading '" + probDefFile + "'. | Invalid datafile header id.");
}

TEST(KhBodyDefFile, ACancelledReadKeepsWhatItRead) {
  KhProbDef p = fourProbDef();
  std::string text = fourText();
  // The real marker count rises to 5 with three more marker lines, and an INCLUDE block is
  // appended, so more data follows the bodies.
  text = replaced(text, "2    ; # of real points", "5    ; # of real points");
  std::string extra;
  for (int id = 3; id <= 5; ++id) extra += "  " + std::to_string(id) + "   0   0   0\na\nb\n";
  text = replaced(text, "1    ; # of fixed points ", extra + "1    ; # of fixed points ");
  text += "INCLUDE {\n  FILE_NAME: nowhere.bd\n}\n";
  KhBodyDef d;
  {
    CancelEveryTime cancel;
    // With every cancel check answering yes, the read stops with a warning over "Canceled.", and
    // what it had read stays.
    EXPECT_EQ(readText(d, text, &p), "Warning: Read aborted. | Canceled.");
  }
  EXPECT_EQ(d.bodies().count(), 4);  // cancelled after the 4th body
  EXPECT_TRUE(d.realMarkers().isEmpty());
  EXPECT_TRUE(d.includes().isEmpty());

  KhProbDef small;
  small.addBodyMap("Hips", kKhReferenceSystemZero, 1);
  // Cut down to the Hips body alone, so the read gets past the bodies and stops inside the real
  // markers after 4 of the 5.
  std::string oneBody = replaced(text, "4    ; # of bodies", "1    ; # of bodies");
  size_t from = oneBody.find(" Chest");
  oneBody.erase(from, oneBody.find("5    ; # of real points") - from);
  {
    CancelEveryTime cancel;
    EXPECT_EQ(readText(d, oneBody, &small), "Warning: Read aborted. | Canceled.");
  }
  EXPECT_EQ(d.bodies().count(), 1);
  EXPECT_EQ(d.realMarkers().count(), 4);
  EXPECT_TRUE(d.fixedMarkers().isEmpty());
}

TEST(KhBodyDefFile, RefusesToWriteWhatCannotBeReadBack) {
  KhProbDef p = fourProbDef();
  TempDir dir;
  std::string path = dir / "kept.bd";
  writeFile(path, "old");
  struct Row {
    const char* what;
    void (*change)(KhBodyDef&);
    std::string message;
  } rows[] = {
      {"unknown body", [](KhBodyDef& d) { d.findBody("Hips")->name = "Pelvis"; },
       "Body 'Pelvis' is not in the problem definition."},
      {"padded name", [](KhBodyDef& d) { d.findBody("Hips")->name = "Hips "; },
       "The body name \"Hips \" holds a line end or white space at an end, so it cannot be read back."},
      {"two-line name", [](KhBodyDef& d) { d.findBody("Hips")->name = "Hi\nps"; },
       "The body name \"Hi\\nps\" holds a line end or white space at an end, so it cannot be read back."},
      {"zero length", [](KhBodyDef& d) { d.findBody("Neck")->typeOneLength = 4e-7f; },
       "Body 'Neck' has a zero type one vector length."},
      {"infinite matrix", [](KhBodyDef& d) { d.findBody("Hips")->baseMatrix(2, 1) = INFINITY; },
       "Body 'Hips' holds a value that is not a finite number."},
      {"NaN direction", [](KhBodyDef& d) { d.findBody("Chest")->typeOneDirection.y = NAN; },
       "Body 'Chest' holds a value that is not a finite number."},
      {"NaN position", [](KhBodyDef& d) { d.findMarker(4)->y = NAN; },
       "Marker 4 has a position that is not a finite number."},
      {"big id", [](KhBodyDef& d) { d.findMarker(4)->id = 2000000; },
       "Marker id 2000000 is out of range: ids go up to 1000000."},
      {"empty marker slot", [](KhBodyDef& d) { d.setArtificialMarkers(KtDArray<KhBDMarker*>(2)); },
       "The body def holds an empty marker entry."},
      {"negative cameras", [](KhBodyDef& d) { d.setCameraCount(-1); },
       "The number of cameras (-1) is out of range: it goes from 0 to 1000000."},
  };
  for (const Row& r : rows) {
    KhBodyDef d = fourBodyDef();
    r.change(d);
    // Each refused save names the file over the reason and leaves the old file content untouched.
    EXPECT_FALSE(d.save(path.c_str(), &p)) << r.what;
    EXPECT_EQ(takeMessages(), "Unable to write file \"" + path + "\". | " + r.message) << r.what;
    EXPECT_EQ(readFile(path), "old") << r.what;
    std::ostringstream out;
    d.write(out, &p);
    // write to a stream refuses too: it sets failbit and writes nothing, so the checks run before
    // the first byte.
    EXPECT_TRUE(out.fail()) << r.what;
    EXPECT_EQ(out.str(), "") << r.what;
    takeMessages();
  }
  KhBodyDef odd;
  KtDArray<KhBDMarker*> three;
  // Three artificial markers cannot form pairs.
  for (int id = 1; id <= 3; ++id) three.append(new KhBDMarker(id, 0, 0, 0));
  odd.setArtificialMarkers(three);
  three.deleteAll();
  EXPECT_FALSE(odd.save(path.c_str(), &p));
  EXPECT_EQ(takeMessages(), "Unable to write file \"" + path +
                                "\". | The body def holds 3 artificial marker entries; pairs need an even number.");
}

TEST(KhBodyDefFile, SaveReportsFailures) {
  KhProbDef p = fourProbDef();
  KhBodyDef d = fourBodyDef();
  TempDir dir;
  std::string noDir = dir / "none/x.bd";
  EXPECT_FALSE(d.save(noDir.c_str(), &p));
  // A missing directory fails the writable check.
  EXPECT_NE(takeMessages().find("is unwritable."), std::string::npos);
  // On a disk that takes no data every write fails once the data is flushed.
  std::string full = dir / "full.bd";
  {
    testsupport::FileSizeLimit noSpace(0);
    // With the file size limit at 0, the save fails with the system reason and leaves no file.
    EXPECT_FALSE(d.save(full.c_str(), &p));
  }
  EXPECT_EQ(takeMessages(), "Unable to write file \"" + full + "\". | File too large");
  EXPECT_FALSE(KtFileExists(full.c_str()));
}

TEST(KhBodyDefFile, ReadsIncludeBlocks) {
  KhProbDef p = fourProbDef();
  const std::string four = fourText();
  // Tags and keys match whatever their case, lines starting with # between blocks are skipped, and
  // a failing block's message quotes the tag as written, e.g. "Include".
  struct Row {
    const char* what;
    std::string blocks;
    std::string messages;
    int records;  // -1: the read fails
  } rows[] = {
      {"two blocks", "INCLUDE {\n  FILE_NAME: a.bd\n  BODY_NAME_SUFFIX: _L\n}\n# note\nINCLUDE {\nFILE_NAME: b.bd\n}\n",
       "", 2},
      {"lower-case tag, no line end", "include {\n  file_name: a.bd\n}", "", 1},
      {"no file name", "INCLUDE {\n  BODY_NAME_SUFFIX: _L\n}\n",
       "Unable to read INCLUDE section. | No FILE_NAME specified.", -1},
      {"other key", "Include {\n  FILE_NAME: a.bd\n  OFFSET: 3\n}\n",
       "Unable to read Include section. | Unexpected key word \"OFFSET\".", -1},
      {"trailing item", "INCLUDE {\n  FILE_NAME: a.bd\n}\nEXTRA: 1", "Unexpected key word \"EXTRA\".", -1},
      {"unclosed block", "INCLUDE {\n  FILE_NAME: a.bd\n", "Hit end of file without reading '}' for tag INCLUDE", -1},
  };
  for (const Row& r : rows) {
    KhBodyDef d;
    EXPECT_EQ(readText(d, four + r.blocks, &p), r.messages) << r.what;
    EXPECT_EQ(d.includes().count(), r.records < 0 ? 0 : r.records) << r.what;
    // Even when the blocks fail, the bodies and markers read before them stay, while no include
    // record is kept.
    EXPECT_EQ(d.bodies().count(), 4) << r.what;  // what came before the blocks stays
    EXPECT_EQ(d.artificialMarkers().count(), 2) << r.what;
  }
  KhBodyDef d;
  readText(d, four + rows[0].blocks, &p);
  EXPECT_EQ(d.includes().at(0).fileName, "a.bd");
  EXPECT_EQ(d.includes().at(0).suffix, "_L");
  // A block without BODY_NAME_SUFFIX gets an empty suffix.
  EXPECT_EQ(d.includes().at(1).suffix, "");
}

TEST(KhBodyDefFile, MergesIncludedFilesUnderTheirSuffix) {
  KhProbDef p;
  p.addBodyMap("Hips", kKhReferenceSystemZero, 1);
  p.addBodyMap("arm_R", "Hips", 2)->type = 1;
  std::string main = fixturePath("bodydef_main.bd");

  KhBodyDef d;
  // Merged, the include list is empty and the included arm appears as arm_R after Hips, with the
  // included markers added.
  EXPECT_TRUE(d.loadFile(main.c_str(), &p, true));
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(d.includes().isEmpty());
  EXPECT_EQ(d.cameraCount(), 0);
  ASSERT_EQ(d.bodies().count(), 2);
  EXPECT_EQ(d.bodies()[0]->name, "Hips");
  EXPECT_EQ(d.bodies()[1]->name, "arm_R");
  EXPECT_EQ(d.bodies()[1]->typeOneLength, 300.0f);
  ASSERT_EQ(d.realMarkers().count(), 2);
  EXPECT_EQ(d.realMarkers()[1]->id, 2);
  EXPECT_EQ(d.realMarkers()[1]->y, -20.0f);
  ASSERT_EQ(d.fixedMarkers().count(), 1);
  EXPECT_EQ(d.fixedMarkers()[0]->id, 3);

  // The merged body definition writes and reads back on its own.
  TempDir dir;
  std::string path = dir / "merged.bd";
  ASSERT_TRUE(d.save(path.c_str(), &p));
  KhBodyDef back;
  EXPECT_TRUE(back.loadFile(path.c_str(), &p, true));
  EXPECT_TRUE(back == d);

  // Without merging the records stay and are written back.
  KhBodyDef unmerged;
  EXPECT_TRUE(unmerged.loadFile(main.c_str(), &p, false));
  EXPECT_EQ(unmerged.cameraCount(), 1);
  EXPECT_EQ(unmerged.bodies().count(), 1);
  ASSERT_EQ(unmerged.includes().count(), 1);
  std::string armPath = fixturePath("bodydef_arm.bd");
  // The stored include name is the full fixture path.
  EXPECT_EQ(unmerged.includes().at(0).fileName, armPath.c_str());
  std::string text = written(unmerged, &p);
  EXPECT_NE(text.find("INCLUDE {\n  FILE_NAME: " + armPath + "\n  BODY_NAME_SUFFIX: _R\n}\n"), std::string::npos)
      << text;
  KhBodyDef again;
  EXPECT_EQ(readText(again, text, &p), "");
  EXPECT_TRUE(again == unmerged);
  // Merging the re-read definition gives the same result as merging while loading.
  EXPECT_TRUE(again.mergeIncludes(&p));
  EXPECT_TRUE(again == d);
}

TEST(KhBodyDefFile, WritesIncludedNamesUnderTheDataDirectoryVariable) {
  std::string dataDir = fixturePath("");
  // fixturePath("") ends with a separator, which is dropped so the variable names the directory
  // itself.
  dataDir.pop_back();
  ScopedEnv kem("KEM_DATA_DIR", dataDir);
  KhProbDef p;
  p.addBodyMap("Hips", kKhReferenceSystemZero, 1);
  KhBodyDef d;
  EXPECT_TRUE(d.loadFile(fixturePath("bodydef_main.bd").c_str(), &p, false));
  std::string text = written(d, &p);
  // A name under that directory is written with $KEM_DATA_DIR in front, and it reads back expanded
  // to the full path.
  EXPECT_NE(text.find("  FILE_NAME: $KEM_DATA_DIR/bodydef_arm.bd\n"), std::string::npos) << text;
  KhBodyDef back;
  EXPECT_EQ(readText(back, text, &p), "");
  EXPECT_EQ(back.includes().at(0).fileName, fixturePath("bodydef_arm.bd").c_str());
}

TEST(KhBodyDefFile, AFailingIncludeLeavesTheBodyDefAsItWas) {
  KhProbDef p;
  p.addBodyMap("Hips", kKhReferenceSystemZero, 1);  // no arm_R
  // The main file on its own reads; with its include merged it fails, and the
  // definition keeps what it held.
  KhBodyDef d;
  ASSERT_TRUE(d.loadFile(fixturePath("bodydef_main.bd").c_str(), &p, false)) << takeMessages();
  const KhBodyDef before(d);
  // Set after the snapshot, this stays 7 after the failed load while d still equals before, so the
  // comparison does not look at the camera count.
  d.setCameraCount(7);
  EXPECT_FALSE(d.loadFile(fixturePath("bodydef_main.bd").c_str(), &p, true));
  std::string messages = takeMessages();
  EXPECT_EQ(messages.find("Unable to include sub-body def data. | Unable to read '" + fixturePath("bodydef_arm.bd") +
                          "'. | The base matrix for body 'arm_R' is given"),
            0u)
      << messages;
  EXPECT_TRUE(d == before);
  EXPECT_EQ(d.bodies().count(), 1);
  EXPECT_EQ(d.includes().count(), 1);
  EXPECT_EQ(d.cameraCount(), 7);

  // A file that includes itself stops at the second visit.
  KhBodyDef cycle;
  std::string path = fixturePath("bodydef_cycle.bd");
  // The fixture includes itself, and the second visit of the same path is refused.
  EXPECT_FALSE(cycle.loadFile(path.c_str(), &p, true));
  EXPECT_EQ(takeMessages(),
            "Unable to include sub-body def data. | Circular INCLUDE: \"" + path + "\" is already being read.");
  EXPECT_EQ(cycle.includes().count(), 0);
}

TEST(KhBodyDefFile, ReadAndCheckComparesTheBodyCount) {
  KhProbDef p = fourProbDef();
  p.addBodyMap("Tail", "Hips", 5);
  KhBodyDef d;
  const std::string text = fourText();
  KtISStream in(text.c_str());
  // With five bodies in p, all four bodies in the text are read, then the mismatch is reported and
  // the bodies are kept.
  d.readAndCheck(in, &p, true);
  EXPECT_EQ(takeMessages(),
            "The body def does not match the previously loaded problem def. | The number of bodies in this body def "
            "(4) does not match the number of bodies in the given problem def (5).");
  EXPECT_EQ(d.bodies().count(), 4);

  KhProbDef four = fourProbDef();
  d.setProbDef(&four);
  KtISStream again(text.c_str());
  EXPECT_FALSE(d.readAndCheck(again, true));
  d.setProbDef(&p);
  KtISStream third(text.c_str());
  EXPECT_TRUE(d.readAndCheck(third, true));
  takeMessages();
}

}  // namespace ZTCL_TEST_FILE_ID
