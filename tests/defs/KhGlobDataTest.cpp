/*
 * Tests KhGlobRecord queries, KhGlobData's sorted record list, copying and observation collection,
 * and the glob id file format. In that format, each record is a frame and camera line followed by
 * its glob ids, either in three-character columns or, after "!", as a blank-separated list.
 * Helpers add records with given ids, list the records as frame/camera pairs in stored order, and
 * write one record's lines alone. A read replaces the records already held and reports failures on
 * the global message stack, which takeMessages drains. A failed file load leaves the data as they
 * were.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DefsTestSupport.h"
#include "base/KtFileUtil.h"
#include "defs/KhGlobData.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// The message that follows an invalid formatting error. Several expected message strings end with
// it verbatim.
const char* const kLongMessage =
    "This line must contain sets of three characters that indicate glob ids.  For example '  1 54128' means glob "
    "1,54, and 128.  The number of characters in this line is not divisible by three, which indicates that "
    "possibly a glob id greater than 999 has been saved in the glob id data file which is invalid.";

// Each int id is narrowed to short, the element type of globIds.
KhGlobRecord* add(KhGlobData& data, int frame, int camera, std::vector<int> ids) {
  KhGlobRecord* r = data.addRecord(frame, camera, int(ids.size()));
  for (size_t k = 0; k < ids.size(); ++k) r->globIds[int(k)] = short(ids[k]);
  return r;
}

// "frame/camera" of every record in order, joined by blanks.
std::string order(const KhGlobData& data) {
  std::string s;
  for (KtListReadCursor<KhGlobRecord*> c(&data.records()); !c.atEnd(); c.next())
    s += (s.empty() ? "" : " ") + std::to_string(c.item()->frameId) + "/" + std::to_string(c.item()->cameraId);
  return s;
}

// The record's glob ids joined by commas, for example "5,1200".
std::string ids(const KhGlobRecord* r) {
  std::string s;
  for (short id : r->globIds) s += (s.empty() ? "" : ",") + std::to_string(id);
  return s;
}

// Writes only the two lines of one record through writeCameraLine. The temporary data holds the
// record for the call.
std::string writeRecord(int frame, int camera, std::vector<int> globIds) {
  KhGlobData data;
  std::ostringstream out;
  KhGlobData::writeCameraLine(*add(data, frame, camera, globIds), out);
  return out.str();
}

}  // namespace

TEST(KhGlobRecord, Queries) {
  KhGlobData data;
  // Ids of 0 or below don't count as globs, so hasGlobs is false and maxGlobId is 0.
  KhGlobRecord* none = add(data, 1, 1, {0, 0, -2});
  EXPECT_FALSE(none->hasGlobs());
  EXPECT_EQ(none->maxGlobId(), 0);

  KhGlobRecord* r = add(data, 1, 2, {0, 4, 9, 0, 2, 9});
  EXPECT_TRUE(r->hasGlobs());
  EXPECT_EQ(r->maxGlobId(), 9);
  int index = -1;
  // indexOfGlob gives the first position of a repeated id: 9 sits at positions 2 and 5, and 2 is
  // reported.
  EXPECT_TRUE(r->indexOfGlob(9, &index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(r->indexOfGlob(4));
  // A failed lookup leaves index unchanged.
  EXPECT_FALSE(r->indexOfGlob(5, &index));
  EXPECT_EQ(index, 2);

  KtList<int> list;
  for (int v : {3, 70000, -1}) list.append(v);
  r->setGlobIds(list);
  // setGlobIds narrows each int to short, so 70000 wraps to 70000 - 65536 = 4464.
  EXPECT_EQ(ids(r), "3,4464,-1");
}

TEST(KhGlobData, RecordsStaySorted) {
  KhGlobData data;
  KhGlobRecord* first21 = add(data, 2, 1, {});
  add(data, 1, 3, {});
  add(data, 1, 1, {});
  KhGlobRecord* second21 = add(data, 2, 1, {});
  // addRecord keeps the list ordered by frame and then camera. A second 2/1 is kept, after the
  // first one.
  EXPECT_EQ(order(data), "1/1 1/3 2/1 2/1");
  // findRecord returns the first of equal records.
  EXPECT_EQ(data.findRecord(2, 1), first21);
  EXPECT_NE(second21, first21);

  KhGlobData sorted;
  add(sorted, 1, 1, {1});
  add(sorted, 1, 3, {2});
  add(sorted, 2, 1, {3});
  KhGlobRecord* r = new KhGlobRecord;
  r->frameId = 1, r->cameraId = 2;
  // insertSorted places 1/2 between 1/1 and 1/3.
  EXPECT_TRUE(sorted.insertSorted(r));
  EXPECT_EQ(order(sorted), "1/1 1/2 1/3 2/1");
  KhGlobRecord duplicate;
  duplicate.frameId = 1, duplicate.cameraId = 3;
  // A record with an existing frame and camera is refused with a message, and the list stays as it
  // was.
  EXPECT_FALSE(sorted.insertSorted(&duplicate));
  EXPECT_EQ(takeMessages(), "Frame 1, camera 3 is duplicated.");
  EXPECT_EQ(order(sorted), "1/1 1/2 1/3 2/1");

  EXPECT_TRUE(sorted.hasFrame(2));
  EXPECT_FALSE(sorted.hasFrame(3));
  EXPECT_EQ(sorted.maxFrameId(), 2);
  EXPECT_EQ(sorted.maxCameraId(), 3);
  EXPECT_EQ(sorted.maxGlobId(), 3);
  // A new list of frame 1's records in camera order, handed to the caller through unique_ptr.
  std::unique_ptr<KtList<KhGlobRecord*> > frame1 = sorted.recordsOfFrame(1);
  EXPECT_EQ(frame1->count(), 3u);
  EXPECT_EQ(frame1->at(2)->cameraId, 3);
  EXPECT_EQ(KhGlobData().maxGlobId(), 0);
}

TEST(KhGlobData, CopiesAreDeepAndIgnoreIncompleteFlags) {
  KhGlobData data;
  // The incomplete flag is set on one record. Copies don't carry it, and == ignores it.
  add(data, 3, 2, {5, 0, 7})->incomplete = 1;
  add(data, 1, 1, {1});
  KhGlobData copy(data);
  EXPECT_TRUE(copy == data);
  EXPECT_TRUE(data.anyIncomplete());
  EXPECT_FALSE(copy.anyIncomplete());
  // Changing an id in the copy leaves data untouched, so the records were copied, not shared.
  copy.findRecord(3, 2)->globIds[2] = 8;
  EXPECT_FALSE(copy == data);
  copy = data;
  EXPECT_TRUE(copy == data);
  data.clearIncompleteFlags();
  EXPECT_FALSE(data.anyIncomplete());

  KhGlobData more;
  KtDArray<KhGlobRecord*> perCamera(2);
  perCamera[0] = data.findRecord(1, 1);
  perCamera[1] = data.findRecord(3, 2);
  // addCopies copies the records the array points to. The result equals data even though data's
  // records were added in another order.
  more.addCopies(perCamera);
  EXPECT_TRUE(more == data);
  data.clear();
  EXPECT_EQ(order(data), "");
}

TEST(KhGlobData, CollectObservations) {
  KhGlobData data;
  KtDArray<KhGlobRecord*> perCamera(3);
  perCamera[0] = add(data, 1, 1, {2, 0, 1});
  perCamera[2] = add(data, 1, 3, {-4, 1, 2, 2});  // a negative id is unlabelled; 2 twice
  // The static maxGlobId skips the unset slot for camera 2 and the negative id.
  EXPECT_EQ(KhGlobData::maxGlobId(perCamera), 2);

  // Sized for one camera per glob: the second sighting of glob 2 grows the arrays.
  KtArray<KtDArray<int> > indices(2), cameras(2);
  for (int g = 0; g < 2; ++g) indices[g].resize(1), cameras[g].resize(1);
  // The counters start at 99 and end at the true counts, so they are set, not added to.
  KtArray<int> counters(2, 99);
  KhGlobData::collectObservations(indices, cameras, counters, perCamera);
  // Glob g is stored at index g - 1 with positions and camera ids. Glob 1 is at position 2 of
  // camera 1 and position 1 of camera 3; glob 2 is at position 0 of camera 1 and positions 2 and 3
  // of camera 3, giving three entries.
  EXPECT_EQ(counters[0], 2);
  EXPECT_EQ(counters[1], 3);
  EXPECT_EQ(indices[0][0], 2);
  EXPECT_EQ(cameras[0][0], 1);
  EXPECT_EQ(indices[0][1], 1);
  EXPECT_EQ(cameras[0][1], 3);
  ASSERT_EQ(indices[1].count(), 3);
  EXPECT_EQ(indices[1][2], 3);
  EXPECT_EQ(cameras[1][2], 3);
}

TEST(KhGlobDataFile, WritesBothGlobLineForms) {
  struct Row {
    std::vector<int> ids;
    std::string text;
  } rows[] = {
      {{1, 54, 128}, "    1   2\n  1 54128\n"},
      {{5, 1200}, "    1   2\n!5 1200\n"},
      {{0, 7}, "    1   2\n  0  7\n"},
      {{-1, 3}, "    1   2\n!-1 3\n"},
      {{999}, "    1   2\n999\n"},
      {{}, "    1   2\n\n"},
  };
  // Ids 0 to 999 go in right-aligned three-character columns. Any id above 999 or below 0 switches
  // the whole line to "!" and a blank-separated list; an empty record gives an empty line.
  for (const Row& row : rows) EXPECT_EQ(writeRecord(1, 2, row.ids), row.text);
  // A frame id wider than its field widens the line instead of being cut, so 12345 appears whole.
  EXPECT_EQ(writeRecord(12345, 7, {1}), "  12345   7\n  1\n");

  // Records without a glob id above 0 are left out.
  KhGlobData data;
  add(data, 1, 1, {0, 0});
  add(data, 1, 2, {});
  add(data, 2, 1, {0, 3});
  std::ostringstream out;
  data.write(out);
  // Only 2/1 is written, and its 0 column is kept because the record also has a 3.
  EXPECT_EQ(out.str(), "    2   1\n  0  3\n");
}

TEST(KhGlobDataFile, WhatIsWrittenReadsBack) {
  KhGlobData data;
  add(data, 1, 1, {1, 54, 128});
  add(data, 1, 2, {5, 1200, 0});
  add(data, 2, 1, {-1, 7});
  // The extremes of short survive the round trip in list form.
  add(data, 100, 12, {32767, -32768, 3});
  std::ostringstream out;
  data.write(out);
  KhGlobData back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == data);
  EXPECT_FALSE(back.anyIncomplete());
}

TEST(KhGlobDataFile, ReadsWholeFiles) {
  struct Row {
    const char* name;
    std::string text;
    std::string order;
    std::string messages;
  } rows[] = {
      {"unsorted", "  2 1\n  1\n  1 3\n  2\n  1 1\n  3\n", "1/1 1/3 2/1", ""},
      {"empty glob line", "  1 1\n\n  1 2\n  4\n", "1/1 1/2", ""},
      {"no final line end", "  1 1\n  1 54128", "1/1", ""},
      {"list with trailing blank", "  1 1\n!5 1200 \n  1 2\n!6\n", "1/1 1/2", ""},
      {"list at the end", "  1 1\n!5 7", "1/1", ""},
      {"blank lines at the end", "  1 1\n  1\n\n\n", "1/1", ""},
      {"seven characters", "  1 2\n1 54128\n", "",
       std::string("Unable to read frame. | Frame 1, Camera 2: Invalid data file formatting. | ") + kLongMessage},
      {"letter", "  1 2\n  1 5x\n", "", "Unable to read frame. | Invalid glob id."},
      {"carriage return", "  1 2\n  1 54\r\n", "",
       std::string("Unable to read frame. | Frame 1, Camera 2: Invalid data file formatting. | ") + kLongMessage},
      {"carriage return in a group", "  1 2\n  1 5\r\n", "", "Unable to read frame. | Invalid glob id."},
      {"negative in columns", "  1 2\n -1  3\n", "", "Unable to read frame. | Invalid glob id."},
      {"no camera", "  1\n", "", "Unable to read frame. | Frame 1:  Error reading camera id."},
      {"no glob line", "  1 1\n  1\n  2 1\n", "", "Unable to read frame. | Frame 2, Camera 1:  Error reading glob ids."},
      {"bad list", "  1 1\n!5 x\n", "", "Unable to read frame."},
      {"list id beyond 16 bits", "  1 1\n!5 70000\n", "",
       "Unable to read frame. | Frame 1, Camera 1: Glob id 70000 is out of range (-32768 to 32767)."},
      {"duplicate out of order", "  2 1\n  1\n  1 1\n  1\n  2 1\n  2\n", "", "Frame 2, camera 1 is duplicated."},
      {"duplicate", "  1 1\n  1\n  1 1\n  2\n", "", "Frame 1, camera 1 is duplicated."},
      {"junk frame id", "  1 1\n  1\nxyz\n", "", "Unable to read frame. | Error reading frame id."},
  };
  // Column lines are checked by length first. "  1 54" plus a carriage return has seven characters
  // and fails as formatting, while "  1 5" plus one has six and fails on the last group.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KhGlobData data;
    add(data, 9, 9, {9});  // replaced by the read
    std::istringstream in(row.text);
    data.read(in);
    EXPECT_EQ(takeMessages(), row.messages);
    // On any error the order is empty: no records remain, not even the preset one.
    EXPECT_EQ(order(data), row.order);
  }

  // Records in falling order are sorted once (not one insertion each).
  std::string falling;
  // Record k holds the single id k in list form, so the ids also show that each record kept its
  // own line through the sort.
  for (int frame = 3000; frame >= 1; --frame) falling += "  " + std::to_string(frame) + " 1\n!" + std::to_string(frame) + "\n";
  KhGlobData sorted;
  std::istringstream fallingIn(falling);
  sorted.read(fallingIn);
  EXPECT_EQ(takeMessages(), "");
  ASSERT_EQ(sorted.records().count(), 3000u);
  int expected = 1;
  for (KtListReadCursor<KhGlobRecord*> c(&sorted.records()); !c.atEnd(); c.next(), ++expected) {
    EXPECT_EQ(c.item()->frameId, expected);
    EXPECT_EQ(c.item()->globIds[0], expected);
  }

  KhGlobData data;
  // A list line with a trailing blank is followed by a column line, and each is parsed in its own
  // form.
  std::istringstream in("  1 1\n!5 1200 \n  1 2\n  1 54128\n");
  data.read(in);
  EXPECT_EQ(ids(data.findRecord(1, 1)), "5,1200");
  EXPECT_EQ(ids(data.findRecord(1, 2)), "1,54,128");
}

TEST(KhGlobDataFile, ReadsOneFrame) {
  const std::string text =
      "  1 1\n  1\n"
      "  2 3\n  4  5\n"
      "  2 1\n!6\n"
      "  3 1\n  7\n"
      "  2 2\n  8\n";
  KtDArray<KhGlobRecord*> perCamera;
  std::istringstream in(text);
  // readFrame collects frame 2's records into an array indexed by camera id - 1, sized by the
  // highest camera id seen (3 here). Reading stops at the first record of a later frame, so the
  // 2/2 after 3/1 is never seen.
  KhGlobData::readFrame(in, 2, perCamera);
  EXPECT_EQ(takeMessages(), "");
  ASSERT_EQ(perCamera.count(), 3);
  EXPECT_EQ(ids(perCamera[0]), "6");
  EXPECT_EQ(perCamera[1], nullptr);  // frame 2 ends at frame 3
  EXPECT_EQ(ids(perCamera[2]), "4,5");
  // The records belong to the caller and are deleted here.
  for (KhGlobRecord* r : perCamera) delete r;

  struct Row {
    const char* name;
    std::string text;
    int stored;
    std::string messages;
  } rows[] = {
      {"duplicate", "  2 1\n  1\n  2 1\n  2\n", 1, "Duplicate data for camera 1, frame 2."},
      {"camera 0", "  2 0\n  1\n", 0, "Invalid camera id (0)"},
      {"huge camera id", "  2 2000000000\n  1\n", 0, "Camera id 2000000000 is above the highest camera id 10000."},
      {"bad glob line", "  2 1\n  1\n  2 2\n 1x\n", 1, "Unable to read frame. | Invalid glob id."},
      {"long line before", "  1 1\n" + std::string(3000, '1') + "\n  2 1\n  5\n", 1, ""},
  };
  // stored counts the slots left filled after each read. The duplicate keeps the first record, and
  // the bad glob line keeps the record read before it. The 3000-character line of frame 1 is
  // skipped without a message.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KtDArray<KhGlobRecord*> cameras;
    std::istringstream rowIn(row.text);
    KhGlobData::readFrame(rowIn, 2, cameras);
    EXPECT_EQ(takeMessages(), row.messages);
    int stored = 0;
    for (KhGlobRecord* r : cameras) stored += r != nullptr;
    EXPECT_EQ(stored, row.stored);
    for (KhGlobRecord* r : cameras) delete r;
  }
}

TEST(KhGlobDataFile, ScansFrameCounts) {
  std::istringstream in("  1 1\n  1\n  1 4\n  2\n  2 2\n  3\n  1 3\n  4\n");
  int frames, cameras, first, last;
  // The frame ids run 1, 1, 2, 1, and frames is 3: the return to frame 1 after frame 2 counts
  // again. cameras is the highest camera id, and first and last are both 1.
  KhGlobData::scanFileStats(in, frames, cameras, first, last);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(cameras, 4);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KhGlobDataFile, FilesPlainAndCompressed) {
  TempDir dir;
  KhGlobData data;
  add(data, 1, 1, {1, 54, 128});
  add(data, 2, 3, {5, 1200});
  // Compressed names are tried only when both gzip and gunzip are on the path.
  const bool haveGzip = KtCommandOnPath("gzip") && KtCommandOnPath("gunzip");
  for (std::string name : {"take.gid", "take.gid.gz"}) {
    if (name.find(".gz") != std::string::npos && !haveGzip) continue;
    SCOPED_TRACE(name);
    std::string path = dir / name;
    EXPECT_TRUE(data.save(path.c_str()));
    EXPECT_EQ(takeMessages(), "");
    KhGlobData back;
    EXPECT_TRUE(back.load(path.c_str()));
    EXPECT_EQ(takeMessages(), "");
    EXPECT_TRUE(back == data);
  }
  if (haveGzip) {
    // The name without extension finds the compressed file.
    std::string only = dir / "only.gid";
    EXPECT_TRUE(data.save((only + ".gz").c_str()));
    EXPECT_FALSE(KtFileExists(only.c_str()));
    KhGlobData back;
    EXPECT_TRUE(back.load(only.c_str()));
    EXPECT_EQ(takeMessages(), "");
    EXPECT_TRUE(back == data);
  }

  std::string plain = dir / "take.gid";
  // The plain file shows both line forms: columns for 1, 54 and 128, and a list for the record
  // with 1200.
  EXPECT_EQ(readFile(plain), "    1   1\n  1 54128\n    2   3\n!5 1200\n");
  KtDArray<KhGlobRecord*> perCamera;
  // Frame 2 holds only camera 3, so the array has three slots and only the last is filled. That
  // record is deleted by hand.
  EXPECT_TRUE(KhGlobData::loadFrame(plain.c_str(), 2, perCamera));
  ASSERT_EQ(perCamera.count(), 3);
  EXPECT_EQ(ids(perCamera[2]), "5,1200");
  delete perCamera[2];
  int frames = -1, cameras = -1;
  // Two frames and a highest camera id of 3.
  EXPECT_TRUE(KhGlobData::frameAndCameraCounts(plain.c_str(), frames, cameras));
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(cameras, 3);

  std::string bad = dir / "bad.gid";
  std::ofstream(bad) << "  1 2\n1 54128\n";
  KhGlobData none;
  EXPECT_FALSE(none.load(bad.c_str()));
  EXPECT_EQ(takeMessages(), "Unable to read \"" + bad + "\". | Unable to read frame. | Frame 1, Camera 2: Invalid data "
                            "file formatting. | " + kLongMessage);
  // A failed load leaves the data as they were.
  KhGlobData kept(data);
  EXPECT_FALSE(kept.load(bad.c_str()));
  takeMessages();
  EXPECT_TRUE(kept == data);
  // perCamera is reused, and the failed frame load gives the same nested message as the failed
  // whole-file load.
  EXPECT_FALSE(KhGlobData::loadFrame(bad.c_str(), 1, perCamera));
  EXPECT_EQ(takeMessages().find("Unable to read \"" + bad + "\". | Unable to read frame. | "), 0u);

  std::string missing = dir / "missing.gid";
  EXPECT_FALSE(none.load(missing.c_str()));
  EXPECT_EQ(takeMessages(), "Unable to open \"" + missing + "\". | File does not exist.");
  frames = cameras = -1;
  // A failed count leaves its outputs at -1.
  EXPECT_FALSE(KhGlobData::frameAndCameraCounts(missing.c_str(), frames, cameras));
  EXPECT_EQ(frames, -1);
  takeMessages();

  EXPECT_FALSE(data.save((dir / "no/dir/take.gid").c_str()));
  // Only part of the message is fixed; the match is on "unwritable".
  EXPECT_NE(takeMessages().find("unwritable"), std::string::npos);
  std::string full = dir / "full.gid";
  {
    // The limit is scoped to this save, so the message and file checks below run without it.
    testsupport::FileSizeLimit noSpace(0);
    EXPECT_FALSE(data.save(full.c_str()));
  }
  EXPECT_EQ(takeMessages(), "Unable to save \"" + full + "\". | File too large");
  // No file remains from the failed save.
  EXPECT_FALSE(KtFileExists(full.c_str()));
}

}  // namespace ZTCL_TEST_FILE_ID
