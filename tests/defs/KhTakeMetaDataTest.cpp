/*
 * Tests the take meta data file layer over the tag tree. Saving writes a fixed two-line header
 * followed by the tags, and loading checks that header and its version before reading tags. Every
 * failure goes onto the message stack, which takeMessages drains and compares. A save refuses any
 * tree that would not read back, and it leaves an earlier file on disk byte for byte. The stream
 * reader clears the tree and keeps the tags read before an error, while a failed file load leaves
 * the tree as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "DefsTestSupport.h"
#include "base/KtFileUtil.h"
#include "defs/KhTakeMetaData.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Both save paths write exactly this ahead of the tags, so an empty tree saves as the header
// alone.
const std::string kHeader = "Torva Studios Take Meta Data File\nv1.00\n";

// Renders through the stream writer, header included, without touching the file system.
std::string saved(const KtMetaDataTag& root) {
  std::ostringstream out;
  KhWriteTakeMetaData(root, out);
  return out.str();
}

std::string valueOf(const KtMetaDataTag& root, const char* path) {
  const KtMetaDataTag* t = root.findTag(path);
  if (!t) return "<none>";
  return t->isBlock() ? "<block>" : t->value().chars();
}

}  // namespace

TEST(KhTakeMetaData, SavesTheHeaderAndTheTags) {
  TempDir dir;
  KhTakeMetaData root;
  root.setValue("a.b", "1");
  KhSaveTakeMetaData(root, (dir / "take.tmf").c_str());
  // An empty message stack is how the save shows success.
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(readFile(dir / "take.tmf"), "Torva Studios Take Meta Data File\nv1.00\na {\n  b: 1\n}\n");

  // The empty value removes b, and a then goes too because it has no children left.
  root.setValue("a.b", "");
  EXPECT_EQ(root.numChildren(), 0u);
  EXPECT_EQ(saved(root), kHeader);

  std::ostringstream out;
  root.setValue("x", "1");
  // write on the tree emits the tags only, with no header.
  root.write(out);
  EXPECT_EQ(out.str(), "x: 1\n");
}

TEST(KhTakeMetaData, EmptyInstancesKeepTheirPlaceOnReading) {
  KhTakeMetaData root;
  // Naming instance 3 creates two empty take blocks in front of it.
  root.setValue("take3.note", "x");
  EXPECT_EQ(root.numTagInstances("take"), 3u);
  std::string text = saved(root);
  // The empty instances are written as empty blocks so that, on reading, the note falls into the
  // third take again.
  EXPECT_EQ(text, kHeader + "take {\n}\ntake {\n}\ntake {\n  note: x\n}\n");

  KhTakeMetaData back;
  std::istringstream in(text);
  KhReadTakeMetaData(back, in);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == root);
  EXPECT_EQ(back.numTagInstances("take"), 3u);
  EXPECT_EQ(valueOf(back, "take3.note"), "x");
  // An unnumbered component means instance 1, which holds no note.
  EXPECT_EQ(valueOf(back, "take.note"), "<none>");
}

TEST(KhTakeMetaData, SaveWritesNothingWhenATagWouldNotReadBack) {
  TempDir dir;
  std::string file = dir / "take.tmf";
  KhTakeMetaData root;
  root.setValue("camera.lens", "35");
  KhSaveTakeMetaData(root, file.c_str());
  ASSERT_EQ(takeMessages(), "");
  // The good file is kept so that each refused save below can be shown to leave it unchanged.
  std::string before = readFile(file);

  // A value tag whose name reads back as the second "camera".
  root.setValue("other", "1");
  KtMetaDataTag* other = root.findTag("other");
  // A value line named camera2 would read back as the second camera, not as a tag named camera2.
  other->setName("camera2");
  KhSaveTakeMetaData(root, file.c_str());
  EXPECT_EQ(takeMessages(),
            "Unable to save file \"" + file +
                "\". | Tag 'camera2' cannot be saved so that it reads back. | "
                "No value line can name instance 1 of tag 'camera2'.");
  // The refused save does not truncate or replace the existing file.
  EXPECT_EQ(readFile(file), before);

  // A ':' in a name would split the value line at the wrong place.
  other->setName("lens: 50");
  KhSaveTakeMetaData(root, file.c_str());
  EXPECT_NE(takeMessages().find("Tag name 'lens: 50' holds ':'"), std::string::npos);
  EXPECT_EQ(readFile(file), before);
  // The bad tag is dropped so that only the value cases below make the saves fail.
  root.removeChild(other);

  // Values the file cannot carry: the message names the tag by its path.
  const std::pair<std::string, const char*> values[] = {
      {"late\n", "starts or ends with white space or a line end"},
      {"\tearly", "starts or ends with white space or a line end"},
      {"a\r\nb", "holds a carriage return"},
      {std::string("a\0", 2), "holds a NUL character"},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.first);
    // The length is passed explicitly so the embedded NUL survives into the KtStr.
    root.setValue("take2.note", KtStr(v.first.data(), unsigned(v.first.size())));
    // Each loop pass overwrites the same take2.note, so only the current value makes the save
    // fail.
    KhSaveTakeMetaData(root, file.c_str());
    EXPECT_EQ(takeMessages(), "Unable to save file \"" + file +
                                  "\". | Tag 'take2.note' cannot be saved so that it reads back. | The value " +
                                  v.second + ", which the file cannot carry.");
    EXPECT_EQ(readFile(file), before);
  }
}

TEST(KhTakeMetaData, MultiLineValuesRoundTrip) {
  TempDir dir;
  KhTakeMetaData root;
  root.setValue("note", "first line\nsecond line");
  // A value ending in a backslash is written with a trailing space, as the expected text shows, so
  // that the backslash is not read as a line continuation.
  root.setValue("take.path", "C:\\takes\\");
  root.setValue("take.after", "kept");
  std::string text = saved(root);
  EXPECT_EQ(text, kHeader +
                      "note: first line\\\nsecond line\n"
                      "take {\n  path: C:\\takes\\ \n  after: kept\n}\n");
  KhSaveTakeMetaData(root, (dir / "t.tmf").c_str());

  KhTakeMetaData back;
  // The stale tag must be gone after the load, so a successful load replaces the whole tree.
  back.setValue("stale", "1");
  KhLoadTakeMetaData(back, (dir / "t.tmf").c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == root);
  EXPECT_EQ(valueOf(back, "note"), "first line\nsecond line");
}

// Lines of a value that end in backslashes, with blanks at the start of the
// next, read back the same inside a block as at the top.
TEST(KhTakeMetaData, ContinuedLinesInABlockRoundTrip) {
  TempDir dir;
  KhTakeMetaData root;
  root.setValue("take.path", "\\\n\\\n a");
  // The doubled backslash before a line end and the blanks that open the next lines must come back
  // unchanged, under the block's indentation.
  root.setValue("take.note", "x\\\\\n  y\\\nz");
  KhSaveTakeMetaData(root, (dir / "t.tmf").c_str());
  EXPECT_EQ(takeMessages(), "");
  KhTakeMetaData back;
  KhLoadTakeMetaData(back, (dir / "t.tmf").c_str());
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(valueOf(back, "take.path"), "\\\n\\\n a");
  EXPECT_EQ(valueOf(back, "take.note"), "x\\\\\n  y\\\nz");
  EXPECT_TRUE(back == root);
}

TEST(KhTakeMetaData, ReadsAHandWrittenFile) {
  KhTakeMetaData root;
  root.setName("leftover");
  KhLoadTakeMetaData(root, fixturePath("tmf_take.tmf").c_str());
  EXPECT_EQ(takeMessages(), "");
  // The root's name is cleared by loading; the tags come only from the file.
  EXPECT_TRUE(root.name().isNull());
  EXPECT_EQ(valueOf(root, "session"), "Monday");
  EXPECT_EQ(root.numTagInstances("camera"), 2u);
  EXPECT_EQ(valueOf(root, "camera2.lens"), "50");
  EXPECT_EQ(valueOf(root, "camera.position"), "1 2 3");
  // The empty block in the file is kept as a block and not dropped.
  EXPECT_EQ(valueOf(root, "empty"), "<block>");  // an empty block holds its place
  EXPECT_EQ(valueOf(root, "note"), "first line\nsecond line");
  EXPECT_EQ(valueOf(root, "take.actor.name"), "Ada");

  // A last line without a line end, and blanks after the header text.
  KhLoadTakeMetaData(root, fixturePath("tmf_no_eol.tmf").c_str());
  EXPECT_EQ(takeMessages(), "");
  // The second load replaces every tag of the first.
  EXPECT_EQ(saved(root), kHeader + "last: no line end\n");
}

TEST(KhTakeMetaData, HeaderChecks) {
  struct Case {
    const char* name;
    std::string text;
    std::string messages;  // empty: accepted
    float version;
  };
  // Accepted headers include "v1", a blank between v and the number, blanks after the first line,
  // and blank lines.
  const std::string id = "Torva Studios Take Meta Data File";
  const Case cases[] = {
      {"version 1.00", id + "\nv1.00\n", "", 1.0f},
      {"version 1", id + "\n  v1\n", "", 1.0f},
      {"version 1.0 after blanks", id + "   \n\n v 1.0\n", "", 1.0f},
      {"version 1.5", id + "\nv1.5\n", "Unsupported datafile version 1.50. Application supports version 1.00.", 0},
      {"version 0.9", id + "\nv0.9\n", "Unsupported datafile version 0.90. Application supports version 1.00.", 0},
      {"version 2", id + "\nv2.00\n", "Unsupported datafile version 2.00. Application supports version 1.00.", 0},
      {"empty file", "", "Unable to read from file.", 0},
      {"long first line", id + std::string(60, ' ') + "\nv1.00\n", "Unable to read from file.", 0},
      {"other file kind", "Torva Studios Take Meta Data\nv1.00\n", "Invalid datafile type.", 0},
      {"no version line", id + "\n", "Unable to read version identifier.", 0},
      {"no v", id + "\nx1.00\n", "Version identifier not found.", 0},
      {"no number", id + "\nvx\n", "Unable to read datafile version number.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    float version = -1;
    // The return value is true exactly when no message was pushed; the version is compared only
    // for accepted headers.
    EXPECT_EQ(KhCheckTakeMetaDataHeader(in, &version), c.messages.empty());
    EXPECT_EQ(takeMessages(), c.messages);
    if (c.messages.empty()) {
      EXPECT_EQ(version, c.version);
    }

    KhTakeMetaData root;
    root.setValue("old", "1");
    // For accepted headers a tag line follows, to show that reading goes on after the header.
    std::istringstream again(c.messages.empty() ? c.text + "new: 1\n" : c.text);
    KhReadTakeMetaData(root, again);
    if (c.messages.empty()) {
      EXPECT_EQ(takeMessages(), "");
      // The old tag is gone, so the stream reader starts from an emptied tree.
      EXPECT_EQ(saved(root), kHeader + "new: 1\n");
    } else {
      EXPECT_EQ(takeMessages(), "File is not a valid take meta data file. | " + c.messages);
      // A refused header also leaves the tree empty, with the old tag removed.
      EXPECT_EQ(root.numChildren(), 0u);
    }
  }

  KhTakeMetaData root;
  // The file loader gives the same messages as the stream reader for a bad version.
  KhLoadTakeMetaData(root, fixturePath("tmf_v15.tmf").c_str());
  EXPECT_EQ(takeMessages(),
            "File is not a valid take meta data file. | Unsupported datafile version 1.50. Application supports "
            "version 1.00.");
}

TEST(KhTakeMetaData, FileFailures) {
  TempDir dir;
  KhTakeMetaData root;
  root.setValue("keep", "1");

  // A file that cannot be read leaves the tree as it was.
  KhLoadTakeMetaData(root, (dir / "missing.tmf").c_str());
  // The chain separates the failing step from its cause with " | ".
  EXPECT_EQ(takeMessages(), "Unable to open \"" + (dir / "missing.tmf") + "\". | File does not exist.");
  EXPECT_EQ(valueOf(root, "keep"), "1");

  // Nor does a file that fails part way, although the stream reader keeps the
  // tags read before the error.
  KhLoadTakeMetaData(root, fixturePath("tmf_missing_brace.tmf").c_str());
  EXPECT_EQ(takeMessages(), "Hit end of file without reading '}' for tag block");
  // The load fails part way, but root keeps only its earlier tag and takes none of the file's.
  EXPECT_EQ(saved(root), kHeader + "keep: 1\n");
  KhTakeMetaData partial;
  std::ifstream in(fixturePath("tmf_missing_brace.tmf"));
  // Read directly from the stream, the same file keeps the tag that came before the broken block.
  KhReadTakeMetaData(partial, in);
  EXPECT_EQ(takeMessages(), "Hit end of file without reading '}' for tag block");
  EXPECT_EQ(saved(partial), kHeader + "first: 1\n");

  std::string lost = dir / "no/such/t.tmf";
  KhSaveTakeMetaData(root, lost.c_str());
  std::string messages = takeMessages();
  // Only the start of the message is checked, so the text after it is left open.
  EXPECT_EQ(messages.rfind("File \"" + lost + "\" is unwritable.", 0), 0u) << messages;
  EXPECT_FALSE(KtFileExists(lost.c_str()));

  // A disk that takes no data: the failed write is reported.
  std::string full = dir / "full.tmf";
  {
    // The limit lives in its own scope so it is lifted before the checks; a zero size makes the
    // first write fail.
    testsupport::FileSizeLimit noSpace(0);
    KhSaveTakeMetaData(root, full.c_str());
  }
  EXPECT_EQ(takeMessages(), "Unable to save file \"" + full + "\". | Error writing take meta data. | File too large");
  // A failed write leaves no partial file behind.
  EXPECT_FALSE(KtFileExists(full.c_str()));
}

}  // namespace ZTCL_TEST_FILE_ID
