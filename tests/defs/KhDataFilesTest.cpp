// Every data file of this folder, side by side: what the readers do with
// something that is not a file, what a failed save leaves behind, and how far
// INCLUDE blocks may fan out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DefsTestSupport.h"
#include "base/KtFileUtil.h"
#include "defs/Kh3DData.h"
#include "defs/KhBodyDef.h"
#include "defs/KhCalibrationData.h"
#include "defs/KhCalibrationFileData.h"
#include "defs/KhGlobData.h"
#include "defs/KhProbDef.h"
#include "defs/KhSysVarLimits.h"
#include "defs/KhTakeMetaData.h"
#include "defs/KtMetaDataTag.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Built once on first use and shared by every reader and writer below that needs a problem
// definition.
const KhProbDef& probDef() {
  static const KhProbDef p = fourProbDef();
  return p;
}

// Three records of glob data. Each has a frame and camera line, then a line of three-character
// columns; for example, "  3  4  5" holds ids 3, 4 and 5.
const char* const kGlobText = "    1   1\n  3  4  5\n    1   2\n  6  7\n    2   1\n  8\n";

// One reader: reads `file` and leaves its messages on the stack.
struct Reader {
  const char* name;
  std::function<void(const char* file)> read;
};

// Each lambda builds a fresh object for every call, and only the message left behind is checked.
// The glob frame reader hands back records, which its lambda deletes itself.
std::vector<Reader> readers() {
  return {
      {"problem definition", [](const char* f) { KhProbDef().load(f, true); }},
      {"body definition", [](const char* f) { KhBodyDef().loadFile(f, &probDef(), true); }},
      {"body definition check", [](const char* f) { KhBodyDef::isBodyDefFile(f); }},
      {"limits", [](const char* f) { KhSysVarLimits().load(f, true); }},
      {"limits check", [](const char* f) { KhSysVarLimits::checkFile(f); }},
      {"calibration file", [](const char* f) {
         KhCalibrationFileData data;
         KhLoadCalibrationFile(data, f);
       }},
      {"calibration", [](const char* f) { KhCalibrationData().load(f); }},
      {"glob data", [](const char* f) { KhGlobData().load(f); }},
      {"glob frame", [](const char* f) {
         KtDArray<KhGlobRecord*> perCamera;
         KhGlobData::loadFrame(f, 1, perCamera);
         perCamera.deleteAll();
       }},
      {"glob counts", [](const char* f) {
         // The counts are never read; only the message matters here.
         int frames, cameras;
         KhGlobData::frameAndCameraCounts(f, frames, cameras);
       }},
      {"3D data", [](const char* f) { Kh3DData().load(f); }},
      {"take meta data", [](const char* f) {
         KtMetaDataTag root;
         KhLoadTakeMetaData(root, f);
       }},
  };
}

// The text that makes a file of each INCLUDE format include `included`.
struct Includer {
  const char* name;
  std::string (*text)(const std::string& included);
  bool (*load)(const std::string& file);
};

// The text an empty problem definition writes. It is used as the start of an including file so the
// reader accepts the rest.
std::string emptyProbDefText() {
  std::ostringstream out;
  KhProbDef().write(out);
  return out.str();
}

std::string emptyBodyDefText() {
  KhProbDef none;
  std::ostringstream out;
  // The body definition writer takes a problem definition, so an empty one is passed.
  KhBodyDef().write(out, &none);
  return out.str();
}

// One INCLUDE block naming file. Tests append several of them to make a file include many others.
std::string includeBlock(const std::string& file) { return "INCLUDE {\n  FILE_NAME: " + file + "\n}\n"; }

const Includer kIncluders[] = {
    {"problem definition", [](const std::string& f) { return emptyProbDefText() + includeBlock(f); },
     [](const std::string& f) { return KhProbDef().load(f.c_str(), true); }},
    {"body definition", [](const std::string& f) { return emptyBodyDefText() + includeBlock(f); },
     [](const std::string& f) {
       KhProbDef none;
       return KhBodyDef().loadFile(f.c_str(), &none, true);
     }},
    {"limits",
     [](const std::string& f) { return std::string("Kem System Variable Limits File\nv2.00\n") + includeBlock(f); },
     [](const std::string& f) { return KhSysVarLimits().load(f.c_str(), true); }},
};

}  // namespace

TEST(KhDataFiles, ReadersRefuseWhatIsNotARegularFile) {
  TempDir dir;
  std::string fifo = dir / "fifo";
  // A named pipe with no writer, so opening it for reading would block.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Three kinds of non-regular file: a pipe, a character device that never reaches its end, and a
  // directory.
  const std::string specials[] = {fifo, "/dev/zero", dir.path()};
  // A reader that waits for a writer or reads without end never returns: the alarm ends the test.
  alarm(60);
  for (const Reader& reader : readers()) {
    for (const std::string& special : specials) {
      SCOPED_TRACE(std::string(reader.name) + " of " + special);
      reader.read(special.c_str());
      // takeOldestMessage takes the first message pushed, so the refusal must be the first thing
      // each reader reports.
      EXPECT_EQ(testsupport::takeOldestMessage(), "\"" + special + "\" is not a regular file.");
    }
  }
  for (const Includer& includer : kIncluders) {
    for (const std::string& special : specials) {
      SCOPED_TRACE(std::string(includer.name) + " including " + special);
      // main is rewritten for each special file, so only the include target changes and the
      // including file itself stays regular.
      std::string main = dir / "main";
      writeFile(main, includer.text(special));
      EXPECT_FALSE(includer.load(main));
      EXPECT_EQ(testsupport::takeOldestMessage(), "\"" + special + "\" is not a regular file.");
    }
  }
  // Cancelled so the alarm can't fire during a later test.
  alarm(0);
}

TEST(KhDataFiles, FailedSavesKeepTheOldFile) {
  KhProbDef small;
  ASSERT_TRUE(small.load(fixturePath("small.pd").c_str(), false)) << takeMessages();
  KhBodyDef four;
  ASSERT_TRUE(four.loadFile(fixturePath("bodydef_four.bd").c_str(), &probDef(), false)) << takeMessages();
  KhSysVarLimits limits;
  ASSERT_TRUE(limits.load(fixturePath("limits_keyword.lim").c_str(), false)) << takeMessages();
  KhCalibrationFileData calibrationFile;
  ASSERT_TRUE(KhLoadCalibrationFile(calibrationFile, fixturePath("two_cameras.cal").c_str())) << takeMessages();
  KhCalibrationData calibration;
  ASSERT_TRUE(calibration.load(fixturePath("two_cameras.cal").c_str())) << takeMessages();
  KhGlobData globs;
  std::istringstream globText(kGlobText);
  // The glob data come from the text above, not from a file.
  globs.read(globText);
  Kh3DData points;
  points.load(fixturePath("3d_frame7.txt").c_str());
  KtMetaDataTag tags;
  KhLoadTakeMetaData(tags, fixturePath("tmf_take.tmf").c_str());
  // All loads must be silent, so any later message belongs to the saves alone.
  ASSERT_EQ(takeMessages(), "");

  struct Writer {
    std::string file;
    std::function<bool(const char* file)> save;
  };
  std::vector<Writer> writers = {
      {"small.pd", [&](const char* f) { return small.save(f); }},
      {"small.pd.gz", [&](const char* f) { return small.save(f); }},
      {"four.bd", [&](const char* f) { return four.save(f, &probDef()); }},
      {"keyword.lim", [&](const char* f) { return limits.save(f); }},
      {"file.cal", [&](const char* f) { return KhSaveCalibrationFile(calibrationFile, f); }},
      {"cameras.cal", [&](const char* f) { return calibration.save(f); }},
      {"take.gid", [&](const char* f) { return globs.save(f); }},
      {"take.gid.gz", [&](const char* f) { return globs.save(f); }},
      {"points.txt", [&](const char* f) {
         // These two savers give no result here, so success is read from the message stack
         // instead.
         points.save(f);
         return !KtGlobalMessages().hasError();
       }},
      {"take.tmf", [&](const char* f) {
         KhSaveTakeMetaData(tags, f);
         return !KtGlobalMessages().hasError();
       }},
  };
  // The .Z names need the compress command, so they are added only when it is on the path.
  if (KtCommandOnPath("compress")) {
    writers.push_back({"small.pd.Z", [&](const char* f) { return small.save(f); }});
    writers.push_back({"take.gid.Z", [&](const char* f) { return globs.save(f); }});
  }

  TempDir dir;
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.file);
    // Every path says why, the compressor's as well as the plain file's.
    EXPECT_NE(testsupport::saveTwiceOnAFullDisk(dir / w.file, w.save).find("File too large"), std::string::npos);
  }
  // Nothing but the saved files: no temporary file stayed behind.
  std::vector<std::string> expected;
  for (const Writer& w : writers) expected.push_back(w.file);
  // Sorted to compare against dir.names() as a sorted list.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.names(), expected);
}

TEST(KhDataFiles, OneLoadReadsAThousandIncludedFiles) {
  // The loaded file names one small file in each of its INCLUDE blocks; the
  // loaded file itself is no INCLUDE'd file.
  TempDir dir;
  for (const Includer& includer : kIncluders) {
    SCOPED_TRACE(includer.name);
    std::string leaf = dir / (std::string(includer.name) + " leaf");
    std::string leafText = includer.text(leaf);
    // The leaf keeps only the text before its INCLUDE block, so it includes nothing itself.
    leafText.erase(leafText.find("INCLUDE {"));
    writeFile(leaf, leafText);
    for (int count : {1000, 1001}) {
      SCOPED_TRACE(count);
      std::string top = dir / includer.name;
      std::string text = includer.text(leaf);
      // The text already holds one INCLUDE block, so count - 1 more give count in all: 1000 for
      // the accepted case and 1001 for the refused one.
      for (int i = 1; i < count; ++i) text += includeBlock(leaf);
      writeFile(top, text);
      EXPECT_EQ(includer.load(top), count == 1000);
      // The limit counts inclusions, not distinct files: the same leaf named 1001 times is
      // refused.
      EXPECT_EQ(testsupport::takeOldestMessage(), count == 1000 ? "" : "Too many INCLUDE files (more than 1000).");
    }
  }
}

TEST(KhDataFiles, IncludeDiamondStopsAtTheFileLimit) {
  // 31 files, each including the next one twice: read in full, 2^31 - 1 loads.
  TempDir dir;
  // Bounds the run time in case the include limit did not end the fan-out.
  alarm(120);
  for (const Includer& includer : kIncluders) {
    SCOPED_TRACE(includer.name);
    const int kFiles = 31;
    auto name = [&](int k) { return dir / (std::string(includer.name) + std::to_string(k)); };
    for (int k = 0; k < kFiles; ++k) {
      // File k names file k + 1 twice, once in includer.text and once in the appended block. The
      // last file keeps only the text before its INCLUDE block.
      std::string text = includer.text(name(k + 1));
      if (k + 1 < kFiles)
        text += includeBlock(name(k + 1));
      else
        text = includer.text(name(k)).substr(0, includer.text(name(k)).find("INCLUDE {"));
      writeFile(name(k), text);
    }
    // Read in full, this would take 2^31 - 1 loads; the include count passes 1000 long before that
    // and ends the load.
    EXPECT_FALSE(includer.load(name(0)));
    EXPECT_EQ(testsupport::takeOldestMessage(), "Too many INCLUDE files (more than 1000).");
  }
  alarm(0);

  // A failed INCLUDE merge leaves a limits set as it was.
  KhSysVarLimits set;
  ASSERT_TRUE(set.load(fixturePath("limits_keyword.lim").c_str(), true)) << takeMessages();
  KhSysVarLimits before = set;
  // limits0 is the top of the diamond written above, so this load fails on the include limit.
  EXPECT_FALSE(set.load((dir / "limits0").c_str(), true));
  takeMessages();
  EXPECT_TRUE(set == before);
  // And so does a problem definition.
  KhProbDef d;
  d.addBodyMap("Hips", kKhReferenceSystemZero, 1);
  const KhProbDef kept(d);
  EXPECT_FALSE(d.load((dir / "problem definition0").c_str(), true));
  takeMessages();
  EXPECT_TRUE(d == kept);
  // The failed load also leaves no include recorded on d.
  EXPECT_EQ(d.includes().count(), 0u);
}

}  // namespace ZTCL_TEST_FILE_ID
