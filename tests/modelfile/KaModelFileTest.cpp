/*
 * Exercises reading, checking, saving and loading model files through KaModel. Failures are read
 * back from the message stack with takeMessages, where messages join with " | " and the outer
 * message comes first. Header checks run on in-memory streams. Load and save run on files in a
 * temporary directory, including gzip-compressed ones, a fixture that must round-trip byte for
 * byte, and values the writer must refuse. After any failed load the model is expected to be
 * empty. A failed or refused save must leave an existing file as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "modelfile/KaModel.h"
#include "tests/modelfile/ModelTestSupport.h"
#include "tests/modelfile/ModelFileTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using KaModelFileTest = testsupport::MessageStackTest;
using testsupport::readFile;
using testsupport::writeFile;
using modeltest::fillModel;
using modeltest::written;

using testsupport::takeMessages;

using modelfiletest::fixture;

}  // namespace

TEST_F(KaModelFileTest, HeaderCheck) {
  const float unset = -1;
  // Each row holds the input text, the messages expected, and the version expected back. The value
  // unset means checkHeader returns false and leaves the caller's version at unset. An empty or
  // shortened first line such as "Kem Graphic" is accepted, but any extra character is rejected,
  // including a \r before the newline.
  struct Row {
    std::string text;
    const char* messages;
    float version;
  } rows[] = {
      {"Kem Graphic Model File\nv1.30\n", "", 1.3f},
      {"Kem Graphic Model File\nv2.00", "", 2.0f},
      {"Kem Graphic Model File\nv 1.5", "", 1.5f},
      {"Kem Graphic\nv1.00", "", 1.0f},
      {"\nv1.00", "", 1.0f},
      {"Kem Graphic Model File\nv1.99999999", "", 2.0f},
      {"", "Unable to read from file.", unset},
      {std::string(80, 'K') + "\nv1.00", "Unable to read from file.", unset},
      {std::string(79, 'K') + "\nv1.00", "Invalid datafile type.", unset},
      {"Kem Graphic Model File\r\nv1.30", "Invalid datafile type.", unset},
      {"Kem Graphic Model Files\nv1.30", "Invalid datafile type.", unset},
      {"Kem Graphic Model File\n", "Unable to read version identifier.", unset},
      {"Kem Graphic Model File\nV1.30", "Version identifier not found.", unset},
      {"Kem Graphic Model File\nvx", "Unable to read datafile version number.", unset},
      {"Kem Graphic Model File\nv2.50",
       "Unsupported datafile version 2.50. Application supports versions 1.00 through 2.00.", unset},
      {"Kem Graphic Model File\nv2.01",
       "Unsupported datafile version 2.01. Application supports versions 1.00 through 2.00.", unset},
      {"Kem Graphic Model File\nv0.99",
       "Unsupported datafile version 0.99. Application supports versions 1.00 through 2.00.", unset},
  };
  // A first line of 80 characters cannot be read at all, while one of 79 is read and then rejected
  // as the wrong type. The v must be lowercase, and a space after it is skipped. The text
  // 1.99999999 rounds to the float 2.0 and so passes the upper bound, while 2.01 does not.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::istringstream in(r.text);
    float version = unset;
    EXPECT_EQ(KaModel::checkHeader(in, &version), r.version != unset);
    EXPECT_EQ(takeMessages(), r.messages);
    EXPECT_EQ(version, r.version);
  }
  // The stream is left right after the number.
  std::istringstream in("Kem Graphic Model File\nv1.10 rest");
  // A null version pointer is accepted.
  EXPECT_TRUE(KaModel::headerVersion(in, nullptr));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "rest");
}

TEST_F(KaModelFileTest, ReadFileNamesTheFileKindAndReadsVersionTwo) {
  KaModel m;
  fillModel(m);
  std::istringstream bad("Kem Graphic Model File\nV1.30\n");
  // The model was filled first, so the failed read visibly empties it. The file-kind message
  // stands above the cause.
  m.readFile(bad, ".");
  EXPECT_EQ(takeMessages(), "File is not a valid Kem Graphic Model File. | Version identifier not found.");
  EXPECT_TRUE(m.isEmpty());

  fillModel(m);
  std::istringstream two("Kem Graphic Model File\nv2.00\nUNITS {\n  LENGTH: 2 METERS\n}\n");
  m.readFile(two, ".");
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(m.numBodies(), 0);
  // numBodies does not count the root, yet the root body 0 exists after reading.
  ASSERT_TRUE(m.body(0));
  EXPECT_EQ(m.version, 2.0f);
  EXPECT_EQ(m.lengthUnit, "METERS");
  EXPECT_EQ(m.lengthScale, 2.0f);

  // A version-2 error empties the model.
  fillModel(m);
  // The parent name matches no body, which is an error in version 2.
  std::istringstream bad2("Kem Graphic Model File\nv2.00\nBODY {\n  NAME: a\n  PARENT_NAME: nobody\n}\n");
  m.readFile(bad2, ".");
  EXPECT_NE(takeMessages(), "");
  EXPECT_TRUE(m.isEmpty());
}

TEST_F(KaModelFileTest, SavesTheExampleByteForByte) {
  KaModel m;
  // Loading the input fixture and saving it must give exactly the expected fixture bytes.
  m.load(fixture("pelvis_in.mdl").c_str());
  ASSERT_EQ(takeMessages(), "");
  testsupport::TempDir dir;
  m.save((dir / "pelvis.mdl").c_str());
  ASSERT_EQ(takeMessages(), "");
  std::string expected = readFile(fixture("pelvis.mdl"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(readFile(dir / "pelvis.mdl"), expected);

  // Saving what was loaded gives the same bytes.
  KaModel again;
  // Loading the saved output and saving it again gives the same bytes, so the writer's output is
  // stable under a round trip.
  again.load((dir / "pelvis.mdl").c_str());
  again.save((dir / "again.mdl").c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(readFile(dir / "again.mdl"), expected);
}

TEST_F(KaModelFileTest, CompressedFilesLoadUnderThePlainName) {
  testsupport::TempDir dir;
  KaModel m;
  fillModel(m);
  // Saving under a .gz name writes only the compressed file.
  m.save((dir / "m.mdl.gz").c_str());
  ASSERT_EQ(takeMessages(), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "m.mdl"));
  float version = 0;
  // Asking for the plain name finds the compressed file, and 1.3 is the version the save wrote.
  EXPECT_TRUE(KaModel::checkFileHeader((dir / "m.mdl").c_str(), &version));
  EXPECT_EQ(version, 1.3f);
  KaModel back;
  back.load((dir / "m.mdl").c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(written(back), written(m));
}

TEST_F(KaModelFileTest, ATruncatedCompressedFileFailsAndLeavesTheModelEmpty) {
  testsupport::TempDir dir;
  KaModel m;
  fillModel(m);
  // Enough records that the cut falls inside the compressed data.
  for (int i = 0; i < 2000; ++i) m.addPolygon(1, *m.polygons[0]);
  m.save((dir / "whole.mdl.gz").c_str());
  ASSERT_EQ(takeMessages(), "");
  std::string bytes = readFile(dir / "whole.mdl.gz");
  // The half-size cut stops inside the deflate data. Cutting 12 bytes drops the 8-byte gzip
  // trailer and 4 bytes of data before it.
  for (size_t cut : {bytes.size() / 2, bytes.size() - 12}) {
    SCOPED_TRACE(cut);
    writeFile(dir / "cut.mdl.gz", bytes.substr(0, cut));
    KaModel back;
    // The model is filled first, so emptying it on failure shows.
    fillModel(back);
    back.load((dir / "cut.mdl.gz").c_str());
    std::string messages = takeMessages();
    // Only the first message is compared exactly: it names the file. The decompression failure
    // appears further down the chain.
    EXPECT_EQ(messages.substr(0, messages.find(" | ")), "Unable to read '" + (dir / "cut.mdl.gz") + "'.");
    EXPECT_NE(messages.find("Unable to decompress file."), std::string::npos) << messages;
    EXPECT_TRUE(back.isEmpty());
    EXPECT_EQ(back.polygons.count(), 0);
  }
}

TEST_F(KaModelFileTest, LoadFailures) {
  testsupport::TempDir dir;
  KaModel m;
  fillModel(m);
  // A missing file: the open's message stands and the model is untouched.
  m.load((dir / "missing.mdl").c_str());
  EXPECT_NE(takeMessages(), "");
  // The single body from fillModel is still there.
  EXPECT_EQ(m.numBodies(), 1);
  EXPECT_FALSE(KaModel::checkFileHeader((dir / "missing.mdl").c_str(), nullptr));
  EXPECT_NE(takeMessages().find("Unable to open '" + (dir / "missing.mdl") + "'."), std::string::npos);

  // A bad file: its messages, then the file name on top; the model is empty.
  writeFile(dir / "bad.mdl", "Kem Graphic Model File\nv1.30\nQ");
  m.load((dir / "bad.mdl").c_str());
  EXPECT_EQ(takeMessages(), "Unable to read '" + (dir / "bad.mdl") + "'. | Unable to read first object from file. | "
                                "Unknown object type 'Q'.");
  EXPECT_TRUE(m.isEmpty());
  // Only the header is checked, so the unknown object after it goes unnoticed.
  EXPECT_TRUE(KaModel::checkFileHeader((dir / "bad.mdl").c_str(), nullptr));
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KaModelFileTest, SaveRefusesValuesItsReaderCannotReadBack) {
  testsupport::TempDir dir;
  const std::string name = dir / "m.mdl";
  writeFile(name, "old contents");
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // spoil writes the bad value into one part of a filled model. message is the cause expected
  // under the file-name message.
  struct Row {
    void (*spoil)(KaModel&, float);
    const char* message;
  } rows[] = {
      {[](KaModel& m, float v) {
         KtCoordSystem c;
         c(3, 1) = v;
         m.bodies[1]->setMatrix(c);
       },
       "Body 1 (pelvis) has a matrix value that is not a finite number."},
      {[](KaModel& m, float v) { m.polygons[0]->vertices[2].z = v; },
       "A polygon of body 1 has a value that is not a finite number."},
      {[](KaModel& m, float v) { m.polygons[0]->vertices[1].addEffect(new KaVertexFlexEffect(v)); },
       "A polygon of body 1 has a value that is not a finite number."},
      {[](KaModel& m, float v) {
         KaBone b;
         b.bodyId = 1;
         b.end.y = v;
         m.addBone(b);
       },
       "A bone of body 1 has a value that is not a finite number."},
      {[](KaModel& m, float v) { m.materialById(1)->addAlphaAttr()->value = v; },
       "Material 1 has an attribute value that is not a finite number."},
      {[](KaModel& m, float v) {
         KaLight light;
         light.id = 4;
         light.attributes.append(new KaLightPosAttr(0, 0, v, 1));
         m.addLight(light);
       },
       "Light 4 has an attribute value that is not a finite number."},
  };
  for (const Row& r : rows) {
    // Each spoil is tried with both infinity and NaN. The file must still hold "old contents"
    // afterwards, so a refused save does not replace or truncate it.
    for (float bad : {inf, nan}) {
      SCOPED_TRACE(r.message);
      KaModel m;
      fillModel(m);
      r.spoil(m, bad);
      m.save(name.c_str());
      EXPECT_EQ(takeMessages(), "Unable to write '" + name + "'. | " + r.message);
      EXPECT_EQ(readFile(name), "old contents");
    }
  }
  // A blend effect has no version-1 form, so its values do not matter.
  KaModel m;
  fillModel(m);
  KaVertexBlendEffect* blend = new KaVertexBlendEffect;
  blend->offset.x = nan;
  m.polygons[0]->vertices[0].addEffect(blend);
  m.save(name.c_str());
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KaModelFileTest, SaveReportsFilesItCannotCreate) {
  testsupport::TempDir dir;
  KaModel m;
  fillModel(m);
  // None of these directories exist, and save does not create them.
  const std::string name = dir / "no/such/dir/m.mdl";
  m.save(name.c_str());
  std::string messages = takeMessages();
  EXPECT_EQ(messages.substr(0, messages.find(" | ")), "Unable to open '" + name + "'.");
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace ZTCL_TEST_FILE_ID
