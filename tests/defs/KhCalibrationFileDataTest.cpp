/*
 * Tests the calibration file writer and reader: the exact text the writer lays out, round trips
 * through KhWriteCalibrationFile and KhReadCalibrationFile, the messages for malformed or unusual
 * input, and the load and save wrappers on real files. Small helpers build CAMERA blocks as text,
 * write data into a string, and read text after setting the expected camera count and clearing the
 * global message stack. That way each check sees only the messages of its own read. The tests call
 * takeMessages after every step that may report, so nothing carries over into the next
 * expectation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "DefsTestSupport.h"
#include "base/KtFileUtil.h"
#include "base/KtSStream.h"
#include "defs/KhCalibrationData.h"
#include "defs/KhCalibrationFileData.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// The two header lines every written file begins with. Tests put them before hand-built camera
// blocks so the reader gets past its header checks.
const std::string kCalibrationHeader = "Kem Camera Calibration File\nv1.00\n";

// Eleven DLT coefficients counting up by one from first. For example, sequence(1) gives 1 through
// 11 and sequence(0.5f) gives 0.5 through 10.5, matching the eleven lines of a written DLT block.
KtDArray<float> sequence(float first) {
  KtDArray<float> values(11);
  for (int k = 0; k < 11; ++k) values[k] = first + float(k);
  return values;
}

// Writes data into a string. If the writer reports failure, the current test is marked failed but
// keeps running.
std::string written(const KhCalibrationFileData& data) {
  std::ostringstream out;
  out.precision(2);  // the writer uses its own format whatever the stream says
  EXPECT_TRUE(KhWriteCalibrationFile(data, out));
  return out.str();
}

// Reads the text with the expected camera count; returns the messages.
std::string readText(KhCalibrationFileData& data, const std::string& text, int expected = 0) {
  // The reader compares the number of cameras it finds with this count. Passing 0 accepts whatever
  // the file holds.
  data.setNumCameras(expected);
  // Cleared first so messages left by earlier steps don't show up in the returned text.
  KtGlobalMessages().clear();
  std::istringstream in(text);
  KhReadCalibrationFile(data, in);
  return takeMessages();
}

// Wraps body in a CAMERA block. The body must end with its own line end, since the closing brace
// is appended directly.
std::string camera(const std::string& body) { return "CAMERA {\n" + body + "}\n"; }

// Coefficients 1 to 11 in the indented multi-line DLT form that the writer produces, so written
// and hand-built text can be compared.
const char* const kDLTBlock = "  DLT {\n    1\n    2\n    3\n    4\n    5\n    6\n    7\n    8\n    9\n    10\n    11\n  }\n";

}  // namespace

// The expected text fixes the order within a camera: DLT, then K, then IMAGE_REGION. Blocks are
// indented two spaces and their entries four.
TEST(KhCalibrationFile, WritesTheExactLayout) {
  KhCalibrationFileData data;
  data.setNumCameras(1);
  data.setCameraDLT(0, sequence(1));
  data.extra[0].K = 0.25f;
  data.extra[0].distortion.radial2 = 5;  // not written: K wins
  data.extra[0].region = KhImageRegion(0, 512, 0, 440);
  EXPECT_EQ(written(data), kCalibrationHeader +
                               camera(std::string(kDLTBlock) +
                                      "  K: 0.25\n"
                                      "  IMAGE_REGION {\n"
                                      "    LEFT_EDGE_X: 0\n"
                                      "    RIGHT_EDGE_X: 512\n"
                                      "    TOP_EDGE_Y: 0\n"
                                      "    BOTTOM_EDGE_Y: 440\n"
                                      "  }\n"));

  // Defaults write neither K, distortion nor region; six significant digits where
  // they read back as the same float, else the digits that do.
  KhCalibrationFileData plain;
  plain.setNumCameras(1);
  plain.dlt[0][0] = 0.123456789f;
  std::string text = written(plain);
  // 0.123456789f is held as the nearest float. Six digits, 0.123457, would read back as a
  // different float, so the writer gives the nine digits 0.123456791; the unset second coefficient
  // is written as a bare 0.
  EXPECT_NE(text.find("  DLT {\n    0.123456791\n    0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("K:"), std::string::npos);
  EXPECT_EQ(text.find("DISTORTION"), std::string::npos);
  EXPECT_EQ(text.find("IMAGE_REGION"), std::string::npos);

  KhCalibrationFileData distorted;
  distorted.setNumCameras(1);
  // Only the two fields changed from their defaults appear in the DISTORTION block. The block
  // follows the DLT block's closing brace and comes last in the camera.
  distorted.extra[0].distortion.radial1 = 1e-7f;
  distorted.extra[0].distortion.centerX = 300;
  EXPECT_NE(written(distorted).find("  }\n  DISTORTION {\n    RADIAL1: 1e-07\n    CENTER_X: 300\n  }\n}\n"),
            std::string::npos);
}

// Frames are written as FRAME blocks numbered from 1 in append order. Each nests its own DLT block
// one level deeper.
TEST(KhCalibrationFile, WritesFramesAndANonZeroDLTBesideThem) {
  KhCalibrationFileData data;
  data.setNumCameras(1);
  data.frames[0].append(sequence(1));
  data.frames[0].append(sequence(20));
  std::string text = written(data);
  // With frames and no coefficients of its own set, the camera block opens straight with FRAME and
  // writes no top-level DLT block.
  EXPECT_NE(text.find("CAMERA {\n  FRAME {\n    FRAME_ID: 1\n    DLT {\n      1\n      2\n"), std::string::npos);
  EXPECT_NE(text.find("      11\n    }\n  }\n  FRAME {\n    FRAME_ID: 2\n    DLT {\n      20\n"), std::string::npos);

  // Coefficients of its own, which a read gives a camera with frames, are kept.
  data.setCameraDLT(0, sequence(100));
  // Once the camera has its own coefficients, 100 through 110, their DLT block comes before the
  // first FRAME block.
  text = written(data);
  EXPECT_NE(text.find("CAMERA {\n  DLT {\n    100\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    110\n  }\n  FRAME {\n    FRAME_ID: 1\n"), std::string::npos) << text;
}

// The three cameras cover different writer paths: distortion terms with a half-pixel region;
// frames beside a camera DLT with a K that needs extra digits; and a region of (0, 0, 0, 1). Every
// field must read back bit for bit.
TEST(KhCalibrationFile, WhatIsWrittenReadsBack) {
  KhCalibrationFileData data;
  data.setNumCameras(3);
  data.setCameraDLT(0, sequence(0.001f));
  data.extra[0].distortion.radial1 = 1e-7f;
  data.extra[0].distortion.scaleY = 1.01f;
  data.extra[0].region = KhImageRegion(-0.5f, 511.5f, -0.5f, 439.5f);
  data.frames[1].append(sequence(3));
  data.frames[1].append(sequence(-4));
  data.setCameraDLT(1, sequence(0.5f));  // written beside the frames, not lost
  data.extra[1].K = -3.14159274e-7f;  // needs more than six digits
  data.extra[2].region = KhImageRegion(0, 0, 0, 1);

  KtOSStream out;
  ASSERT_TRUE(KhWriteCalibrationFile(data, out));
  KhCalibrationFileData back;
  KtISStream in(out.str());
  EXPECT_TRUE(KhReadCalibrationFile(back, in));
  EXPECT_EQ(takeMessages(), "");
  // A successful read clears isNew, while every failed read in ErrorsStopTheRead leaves it set.
  EXPECT_FALSE(back.isNew);
  ASSERT_EQ(back.numCameras, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // camera(i) returns a KhCameraCalibration holding camera i's dlt, extra fields and frames, so
    // both sides can be compared field by field.
    KhCameraCalibration a = data.camera(i), b = back.camera(i);
    // Exact float equality. The writer must print enough digits for every value to read back
    // unchanged.
    for (int k = 0; k < 11; ++k) EXPECT_EQ(a.dlt[k], b.dlt[k]);
    EXPECT_EQ(a.extra.K, b.extra.K);
    EXPECT_EQ(a.extra.distortion, b.extra.distortion);
    EXPECT_EQ(a.extra.region, b.extra.region);
    ASSERT_EQ(a.frames.count(), b.frames.count());
    for (int f = 0; f < a.frames.count(); ++f)
      for (int k = 0; k < 11; ++k) EXPECT_EQ(a.frames[f][k], b.frames[f][k]);
  }
}

TEST(KhCalibrationFile, ReadsTheHandWrittenGrammar) {
  KhCalibrationFileData data;
  EXPECT_TRUE(KhLoadCalibrationFile(data, fixturePath("two_cameras.cal").c_str()));
  EXPECT_EQ(takeMessages(), "");
  ASSERT_EQ(data.numCameras, 2);
  // dlt is indexed by coefficient and then camera: dlt[10][0] is camera 0's eleventh coefficient
  // and dlt[0][1] is camera 1's first.
  EXPECT_EQ(data.dlt[10][0], 11.5f);
  EXPECT_EQ(data.extra[0].distortion.radial1, 1e-7f);
  EXPECT_EQ(data.extra[0].distortion.centerX, 300.0f);
  EXPECT_EQ(data.extra[0].distortion.centerY, 256.0f);
  EXPECT_EQ(data.extra[0].region, KhImageRegion(0, 512, 0, 440));
  // The last line has no line end: its closing brace still ends the camera.
  EXPECT_EQ(data.extra[1].K, -2.5e-7f);
  EXPECT_TRUE(data.hasFrames());
  EXPECT_TRUE(data.isCameraCalibrated(1));
  EXPECT_EQ(data.dlt[0][1], 0.0f);

  KtDArray<float> out;
  // Each row pairs a frame id with the first coefficient dltForFrame yields for camera 1. Id 0
  // yields the same as frame 1, and id 99 the same as frame 2.
  struct Row {
    int frameId;
    float firstValue;
  } rows[] = {{0, 0.5f}, {1, 0.5f}, {2, 2.0f}, {99, 2.0f}};
  for (const Row& row : rows) {
    data.dltForFrame(out, 1, row.frameId);
    ASSERT_EQ(out.count(), 11);
    EXPECT_EQ(out[0], row.firstValue) << row.frameId;
  }
  data.dltForFrame(out, 0, 7);
  EXPECT_EQ(out[1], 2.0f);
}

// Each row gives the text, the expected camera count and the exact joined messages. When a failure
// is nested, the message naming the enclosing block comes first, joined with " | ".
TEST(KhCalibrationFile, ErrorsStopTheRead) {
  // Only two coefficients where a DLT block needs eleven, used by the short DLT row.
  const std::string bad = "    1\n    2\n";
  struct Row {
    const char* name;
    std::string text;
    int expected;
    std::string messages;
  } rows[] = {
      {"header letter", "kem Camera Calibration File\nv1.00\n", 0, "Invalid calibration file header."},
      {"header text", "Kem Camera Calibration Data\nv1.00\n", 0,
       "File is not a Kem Camera Calibration File | Invalid datafile header id."},
      {"version", "Kem Camera Calibration File\nv2.00\n", 0,
       "Unsupported datafile version 2.00. Application uses version 1.00."},
      {"K and distortion", kCalibrationHeader + camera("  K: 0.1\n  DISTORTION {\n    RADIAL2: 0.5\n  }\n"), 0,
       "A camera cannot have both K and DISTORTION values\n"},
      {"too few cameras", kCalibrationHeader + camera(kDLTBlock) + camera(kDLTBlock) + camera(kDLTBlock), 4,
       "The calibration file contains 3 cameras, but 4 cameras were expected."},
      {"distortion value", kCalibrationHeader + camera("  DISTORTION {\n    RADIAL1: x\n  }\n"), 0,
       "Error reading DISTORTION parameters in camera 1. | Invalid RADIAL1 value."},
      {"region value", kCalibrationHeader + camera(kDLTBlock) + camera("  IMAGE_REGION {\n    TOP_EDGE_Y: 1 2\n  }\n"), 0,
       "Error reading IMAGE_REGION parameters in camera 2. | Invalid TOP_EDGE_Y value."},
      {"short DLT", kCalibrationHeader + camera("  DLT {\n" + bad + "  }\n"), 0, "Error reading DLT parameters in camera 1."},
      {"K value", kCalibrationHeader + camera("  K: 0.1x\n"), 0, "Invalid K value in camera 1."},
      // Numbers outside the float range would be kept as infinity and saved as "inf".
      {"K beyond float", kCalibrationHeader + camera("  K: 1e39\n"), 0, "Invalid K value in camera 1."},
      {"DLT beyond float", kCalibrationHeader + camera("  DLT: 1 2 3 4 5 6 7 8 9 10 -1e39\n"), 0,
       "Error reading DLT parameters in camera 1."},
      {"distortion beyond float", kCalibrationHeader + camera("  DISTORTION {\n    RADIAL1: 1e39\n  }\n"), 0,
       "Error reading DISTORTION parameters in camera 1. | Invalid RADIAL1 value."},
      {"not a camera", kCalibrationHeader + "FRAME {\n  FRAME_ID: 1\n}\n", 0, "Invalid keyword \"FRAME\"."},
      {"frames out of order",
       kCalibrationHeader + camera("  FRAME {\n    FRAME_ID: 2\n    DLT: 1 2 3 4 5 6 7 8 9 10 11\n  }\n"
                        "  FRAME {\n    FRAME_ID: 1\n    DLT: 1 2 3 4 5 6 7 8 9 10 11\n  }\n"),
       0, "Error reading FRAME parameters in camera 1. | Camera frames must be consecutive starting at 1."},
      {"frame id text", kCalibrationHeader + camera("  FRAME {\n    FRAME_ID: one\n  }\n"), 0,
       "Error reading FRAME parameters in camera 1. | Error reading FRAME_ID. | Invalid integer value."},
      {"frame id zero", kCalibrationHeader + camera("  FRAME {\n    FRAME_ID: 0\n  }\n"), 0,
       "Error reading FRAME parameters in camera 1. | Invalid value for FRAME_ID."},
      {"frame id twice", kCalibrationHeader + camera("  FRAME {\n    FRAME_ID: 1\n    FRAME_ID: 1\n  }\n"), 0,
       "Error reading FRAME parameters in camera 1. | FRAME_ID specified multiple times."},
      {"frame DLT twice", kCalibrationHeader + camera("  FRAME {\n    DLT: 1 2 3 4 5 6 7 8 9 10 11\n    DLT: 1\n  }\n"), 0,
       "Error reading FRAME parameters in camera 1. | DLT specified multiple times."},
      {"frame DLT short", kCalibrationHeader + camera("  FRAME {\n    DLT: 1 2 3\n  }\n"), 0,
       "Error reading FRAME parameters in camera 1. | Error reading DLT parameters in camera 1."},
      {"frame without id", kCalibrationHeader + camera("  FRAME {\n    DLT: 1 2 3 4 5 6 7 8 9 10 11\n  }\n"), 0,
       "Error reading FRAME parameters in camera 1. | No FRAME_ID specified."},
      {"frame without DLT", kCalibrationHeader + camera("  FRAME {\n    FRAME_ID: 1\n  }\n"), 0,
       "Error reading FRAME parameters in camera 1. | No DLT specified."},
      {"frame unknown tag", kCalibrationHeader + camera("  FRAME {\n    FOO: 1\n  }\n"), 0,
       "Error reading FRAME parameters in camera 1. | Unknown keyword FOO."},
  };
  // Each row reads into fresh data, so no state from an earlier row can reach the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KhCalibrationFileData data;
    EXPECT_EQ(readText(data, row.text, row.expected), row.messages);
    // A failed read leaves isNew set, in contrast with the successful read in
    // WhatIsWrittenReadsBack.
    EXPECT_TRUE(data.isNew);
    // Whatever was read, every counted camera exists and the data can be written.
    EXPECT_GE(data.extra.count(), data.numCameras);
    EXPECT_GE(data.frames.count(), data.numCameras);
    // Writing the half-read data must succeed, as written() checks. This means no counted camera
    // lacks its extra or frames entry.
    written(data);
  }
}

TEST(KhCalibrationFile, WarningsAndAcceptedVariants) {
  KhCalibrationFileData data;
  // Unknown keywords: a warning in CAMERA and IMAGE_REGION, a line on standard error in DISTORTION.
  testing::internal::CaptureStderr();
  // Warnings don't stop the read: both cameras are read. The joined text lists the newer message
  // first, so camera 2's warning comes before camera 1's.
  EXPECT_EQ(readText(data, kCalibrationHeader + camera("  FOO: 1\n  DISTORTION {\n    BAR: 2\n    RADIAL1: 0.5\n  }\n") +
                               camera("  IMAGE_REGION {\n    BAZ: 3\n    LEFT_EDGE_X: 4\n  }\n")),
            "Warning: Unknown keyword BAZ. | Warning: Unknown keyword \"FOO\" in camera 1.");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown keyword BAR\n");
  EXPECT_EQ(data.numCameras, 2);
  EXPECT_EQ(data.extra[0].distortion.radial1, 0.5f);
  EXPECT_EQ(data.extra[1].region.leftEdgeX, 4.0f);

  // K with a distortion block that only repeats defaults.
  EXPECT_EQ(readText(data, kCalibrationHeader + camera("  K: 0.1\n  DISTORTION {\n    CENTER_X: 256\n  }\n")), "");
  // The same data object is reused. The new read replaces the earlier cameras, and K is kept
  // because the distortion block only repeats a default.
  EXPECT_EQ(data.extra[0].K, 0.1f);

  // More cameras than expected: the expected count stays.
  std::string three = kCalibrationHeader + camera(kDLTBlock) + camera(kDLTBlock) + camera(kDLTBlock);
  EXPECT_EQ(readText(data, three, 2), "");
  EXPECT_EQ(data.numCameras, 2);
  // With 0 expected, the count is taken from the file.
  EXPECT_EQ(readText(data, three, 0), "");
  EXPECT_EQ(data.numCameras, 3);
}

// KhCalibrationData::read applies a file that gives only warnings. If there is any error, it
// returns false and leaves the object as it was.
TEST(KhCalibrationFile, CalibrationDataReadAppliesOnlyCleanFiles) {
  KhCalibrationData calibration;
  std::istringstream ok(kCalibrationHeader + camera("  FOO: 1\n" + std::string(kDLTBlock)));
  EXPECT_TRUE(calibration.read(ok));
  EXPECT_EQ(takeMessages(), "Warning: Unknown keyword \"FOO\" in camera 1.");
  ASSERT_EQ(calibration.numCameras, 1);
  EXPECT_TRUE(calibration.isCameraValid(0));

  // The bad text's first camera is valid, so applying even part of the file would make the object
  // differ from this copy.
  KhCalibrationData before = calibration;
  std::istringstream bad(kCalibrationHeader + camera(kDLTBlock) + camera("  K: x\n"));
  EXPECT_FALSE(calibration.read(bad));
  EXPECT_EQ(takeMessages(), "Invalid K value in camera 2.");
  EXPECT_TRUE(calibration == before);
}

TEST(KhCalibrationFile, LoadAndSaveFiles) {
  TempDir dir;
  KhCalibrationFileData data;
  data.setNumCameras(2);
  data.setCameraDLT(0, sequence(1));
  data.setCameraDLT(1, sequence(-5));
  data.extra[1].K = 1e-6f;
  std::string name = dir / "rig.cal";
  EXPECT_TRUE(KhSaveCalibrationFile(data, name.c_str()));
  EXPECT_EQ(takeMessages(), "");
  // 34 is the header's length: 28 characters for the first line with its line end, and 6 for the
  // version line.
  EXPECT_EQ(readFile(name).substr(0, 34), kCalibrationHeader);

  KhCalibrationData calibration;
  EXPECT_TRUE(calibration.load(name.c_str()));
  EXPECT_EQ(calibration.numCameras, 2);
  // The K of 1e-6 written for camera 1 reads into KhCalibrationData as distortion.radial1.
  EXPECT_EQ(calibration.extra[1].distortion.radial1, 1e-6f);
  std::string copy = dir / "copy.cal";
  EXPECT_TRUE(calibration.save(copy.c_str()));
  // The copy has the same bytes as the first file, so the loaded radial1 is written back as K.
  EXPECT_EQ(readFile(copy), readFile(name));

  std::string missing = dir / "missing.cal";
  EXPECT_FALSE(KhLoadCalibrationFile(data, missing.c_str()));
  EXPECT_EQ(takeMessages(), "Cannot open calibration data file '" + missing + "'.");
  EXPECT_FALSE(calibration.load(missing.c_str()));
  // The two loaders word the missing-file message differently, "calibration data file" and
  // "calibration file".
  EXPECT_EQ(takeMessages(), "Cannot open calibration file '" + missing + "'.");
  // The failed load keeps the two cameras loaded earlier.
  EXPECT_EQ(calibration.numCameras, 2);

  std::string broken = dir / "broken.cal";
  // The temporary stream writes the text and closes at the end of the statement, before the load
  // opens the file.
  std::ofstream(broken) << "nonsense\n";
  EXPECT_FALSE(KhLoadCalibrationFile(data, broken.c_str()));
  EXPECT_EQ(takeMessages(),
            "Unable to read calibration file '" + broken + "'. | Invalid calibration file header.");

  std::string nowhere = dir / "no/such/dir.cal";
  EXPECT_FALSE(KhSaveCalibrationFile(data, nowhere.c_str()));
  // Only part of the message is fixed here; the match is on the word "unwritable".
  EXPECT_NE(takeMessages().find("unwritable"), std::string::npos);
  EXPECT_FALSE(calibration.save(nowhere.c_str()));
  EXPECT_NE(takeMessages().find("unwritable"), std::string::npos);

  // A disk that takes no data: the failed write is reported.
  std::string full = dir / "full.cal";
  // noSpace is held to the end of the test, so both saves below run under the zero size limit.
  testsupport::FileSizeLimit noSpace(0);
  EXPECT_FALSE(KhSaveCalibrationFile(data, full.c_str()));
  EXPECT_EQ(takeMessages(), "Unable to write calibration file '" + full + "'. | File too large");
  EXPECT_FALSE(calibration.save(full.c_str()));
  EXPECT_EQ(takeMessages(), "Unable to write calibration file '" + full + "'. | File too large");
  // Neither failed save leaves a partial file behind.
  EXPECT_FALSE(KtFileExists(full.c_str()));
}

}  // namespace ZTCL_TEST_FILE_ID
