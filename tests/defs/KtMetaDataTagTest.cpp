/*
 * Tests the metadata tag tree and its text format. Paths are dot-separated names in which a
 * trailing number picks an instance: name2 is the second sibling called name, and name or name1
 * the first. Many tests write a tree, parse the text back and require equality. checkWritable,
 * checkPathNames and valueUncarried are held to refusing exactly what would not read back. Limits
 * on depth (kMaxDepth), on instance numbers and on the count of empty instances a path may create
 * are exercised at and just past their edges. Helpers render to text, parse into a fresh root and
 * mark null strings, blocks and missing tags.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "DefsTestSupport.h"
#include "base/KtEnv.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "base/KtTimecode.h"
#include "defs/KtMetaDataTag.h"
#include "math/KtPoint.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Writes the tag's children, not the tag's own line, at the given indent.
std::string written(const KtMetaDataTag& tag, const KtStr& indent = KtStr()) {
  std::ostringstream out;
  tag.write(out, indent);
  return out.str();
}

// Reads the text into a new root; the messages stay on the stack.
KtMetaDataTag parsed(const std::string& text, bool* ok = nullptr) {
  KtMetaDataTag root;
  std::istringstream in(text);
  // read returns false on an error; the optional ok lets cases check that result while still
  // getting the partial tree.
  bool done = root.read(in);
  if (ok) *ok = done;
  return root;
}

std::string tagValue(const KtMetaDataTag& root, const char* path) {
  const KtMetaDataTag* t = root.findTag(path);
  if (!t) return "<none>";
  return t->isBlock() ? "<block>" : t->value().chars();
}

// Shows a null KtStr as "<null>" so it is told apart from an empty one.
std::string str(const KtStr& s) { return s.isNull() ? "<null>" : s.chars(); }

}  // namespace

TEST(KtMetaDataTag, SplitsInstanceNumbersOffComponents) {
  struct Case {
    const char* component;
    const char* base;
    unsigned index;
  };
  // A trailing number n gives index n - 1 and strips it from the base, and leading zeros are fine
  // when n is nonzero. A number 0 or all zeros stays part of the name, and so does a name made
  // only of digits. An oversized number clamps the index to UINT32_MAX - 1.
  const Case cases[] = {
      {"camera2", "camera", 1},  {"camera1", "camera", 0}, {"camera", "camera", 0},
      {"camera0", "camera0", 0}, {"2", "2", 0},            {"cam10", "cam", 9},
      {"cam007", "cam", 6},      {"take00", "take00", 0},  {"x99999999999999", "x", UINT32_MAX - 1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    KtStr base;
    unsigned index = 99;
    // index is overwritten even when there is no number, so the 99 must become 0.
    KtMetaDataTag::splitInstance(c.component, base, index);
    EXPECT_EQ(str(base), c.base);
    EXPECT_EQ(index, c.index);
  }
}

TEST(KtMetaDataTag, ParentPaths) {
  // Only the last component is dropped: ".a.b" keeps its leading dot as ".a", and "a." drops just
  // the empty last component.
  const char* const cases[][2] = {
      {"a.b.c", "a.b"}, {"a", ""}, {".a", ""}, {".a.b", ".a"}, {"a.", "a"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(str(KtMetaDataTag::parentPath(c[0])), c[1]) << c[0];
  // A null path gives an empty parent, not a null one.
  EXPECT_EQ(str(KtMetaDataTag::parentPath(KtStr())), "");
}

TEST(KtMetaDataTag, PathsAddressInstances) {
  KtMetaDataTag root;
  // Asking for instance 2 first creates an empty instance 1.
  EXPECT_TRUE(root.setValue("camera2.lens", "50"));
  EXPECT_EQ(written(root), "camera {\n}\ncamera {\n  lens: 50\n}\n");
  EXPECT_EQ(root.numTagInstances("camera"), 2u);
  EXPECT_EQ(tagValue(root, "camera2.lens"), "50");
  // Empty components from extra dots are skipped.
  EXPECT_EQ(tagValue(root, ".camera2..lens."), "50");
  EXPECT_EQ(tagValue(root, "camera.lens"), "<none>");
  EXPECT_EQ(root.findTag("camera1"), root.findTag("camera"));
  EXPECT_NE(root.findTag("camera2"), root.findTag("camera"));
  EXPECT_EQ(root.findTag(""), nullptr);
  // An instance number too large for the index finds nothing.
  EXPECT_EQ(root.findTag("camera99999999999999999999"), nullptr);

  // The last component of a count is a plain name; a missing leading instance counts 0.
  EXPECT_EQ(root.numTagInstances("camera2.lens"), 1u);
  // Here camera2 is the last component and is counted as a literal name, and no tag is named
  // camera2.
  EXPECT_EQ(root.numTagInstances("camera2"), 0u);
  EXPECT_EQ(root.numTagInstances("camera3.lens"), 0u);
  EXPECT_EQ(root.numTagInstances("camera.lens"), 0u);
  EXPECT_EQ(root.numTagInstances(""), 0u);
  EXPECT_EQ(root.numTagInstances(".."), 0u);

  // camera4 with two present appends two more; the walk goes on in the last.
  KtMetaDataTag* made = root.findOrCreateTag("camera4.body.marker");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(root.numTagInstances("camera"), 4u);
  EXPECT_EQ(root.findTag("camera4.body.marker"), made);
  EXPECT_EQ(root.findOrCreateTag("camera4.body.marker"), made);
  // A path of dots alone names nothing to create.
  EXPECT_EQ(root.findOrCreateTag("..."), nullptr);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtMetaDataTag, SetValueStoresReplacesAndRemoves) {
  KtMetaDataTag root;
  root.setValue("camera.lens", "35");
  root.setValue("camera.iso", "800");
  EXPECT_EQ(written(root), "camera {\n  lens: 35\n  iso: 800\n}\n");

  // The same path twice keeps one tag.
  root.setValue("camera.lens", "50");
  EXPECT_EQ(written(root), "camera {\n  lens: 50\n  iso: 800\n}\n");

  // An empty value removes the tag; the parent goes when it has no children left.
  root.setValue("camera.lens", "");
  EXPECT_EQ(written(root), "camera {\n  iso: 800\n}\n");
  root.setValue("camera.iso", "");
  EXPECT_EQ(written(root), "");
  EXPECT_EQ(root.numTagInstances("camera"), 0u);

  // A value replaces a block's children; an empty value removes a whole block.
  root.setValue("camera.lens", "35");
  root.setValue("camera", "x");
  EXPECT_EQ(written(root), "camera: x\n");
  EXPECT_EQ(tagValue(root, "camera.lens"), "<none>");
  root.setValue("a.b.c", "1");
  // Removing the whole block a leaves only camera.
  root.setValue("a", "");
  EXPECT_EQ(written(root), "camera: x\n");

  // A child given to a value tag makes it a block again, so nothing is hidden.
  root.setValue("camera.lens", "28");
  EXPECT_EQ(written(root), "camera {\n  lens: 28\n}\n");

  // Removing the second instance keeps the first.
  root.setValue("camera2.lens", "50");
  root.setValue("camera2.lens", "");
  EXPECT_EQ(written(root), "camera {\n  lens: 28\n}\n");

  // Empty paths name nothing.
  EXPECT_TRUE(root.setValue("", "1"));
  // An empty path is accepted but changes nothing, not even the root's value.
  EXPECT_TRUE(root.setValue("..", "1"));
  EXPECT_EQ(root.value().isNull(), true);
  // The arguments are formatted with printf rules, and the "%s" passed in as an argument is not
  // expanded a second time.
  EXPECT_TRUE(root.setValueF("take.frames", "%d-%d %s", 10, 20, "%s"));
  EXPECT_EQ(tagValue(root, "take.frames"), "10-20 %s");
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtMetaDataTag, RefusesPathsThatWouldGrowWithoutBound) {
  KtMetaDataTag root;
  root.setValue("camera.lens", "35");
  KtMetaDataTag before(root);

  // Instance numbers past 10000 are refused before any empty instances are made.
  EXPECT_FALSE(root.setValue("camera1000000000.lens", "1"));
  EXPECT_EQ(takeMessages(), "Instance number of tag 'camera1000000000' exceeds the limit of 10000.");
  EXPECT_FALSE(root.setValue("new.camera10001", "1"));
  EXPECT_EQ(takeMessages(), "Instance number of tag 'camera10001' exceeds the limit of 10000.");
  // An overflowing number is refused too; the message is drained without checking it.
  EXPECT_FALSE(root.setValue("x99999999999999999999", "1"));
  takeMessages();
  // addTag applies the same instance limit.
  EXPECT_EQ(root.addTag("new.take20000.x"), nullptr);
  takeMessages();

  std::string deep = "a";
  // deep has exactly kMaxDepth components, so adding ".a" makes one too many.
  for (int i = 1; i < KtMetaDataTag::kMaxDepth; ++i) deep += ".a";
  EXPECT_FALSE(root.setValue(KtStr((deep + ".a").c_str()), "1"));
  // Messages quote the first 200 characters of a path.
  EXPECT_EQ(takeMessages(), "Tag path '" + (deep + ".a").substr(0, 200) + "...' has more than 100 components.");
  // None of the refused calls changed the tree.
  EXPECT_TRUE(root == before);

  EXPECT_TRUE(root.setValue(deep.c_str(), "1"));
  // camera already has one instance, so camera10000 adds 9999 more, reaching exactly the limit.
  EXPECT_TRUE(root.setValue("camera10000", "1"));
  EXPECT_EQ(root.numTagInstances("camera"), 10000u);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtMetaDataTag, SetTagAddTagAndRemoveChild) {
  KtMetaDataTag root;
  root.setValue("src.a", "1");
  root.setValue("src.b.c", "2");
  root.setValue("dst", "old");

  // A block source: its children are copied and the target becomes a block.
  EXPECT_TRUE(root.setTag("dst", *root.findTag("src")));
  EXPECT_EQ(written(*root.findTag("dst")), "a: 1\nb {\n  c: 2\n}\n");
  // A source inside the target's own subtree is copied first.
  EXPECT_TRUE(root.setTag("src", *root.findTag("src.b")));
  EXPECT_EQ(written(*root.findTag("src")), "c: 2\n");
  // Here the source is an ancestor of the target; the copy of src ("c: 2") is taken before the
  // value c turns into a block holding deeper.
  EXPECT_TRUE(root.setTag("src.c.deeper", *root.findTag("src")));
  EXPECT_EQ(written(*root.findTag("src")), "c {\n  deeper {\n    c: 2\n  }\n}\n");

  // A value source sets the value and drops the target's children.
  KtMetaDataTag valueTag;
  valueTag.setValue("v", "7");
  EXPECT_TRUE(root.setTag("dst", *valueTag.findTag("v")));
  EXPECT_EQ(tagValue(root, "dst"), "7");
  // setTag paths obey the instance limit.
  EXPECT_FALSE(root.setTag("dst.cam20000", *valueTag.findTag("v")));
  EXPECT_EQ(takeMessages(), "Instance number of tag 'cam20000' exceeds the limit of 10000.");

  // addTag appends one more tag, named as the path says.
  KtMetaDataTag* first = root.addTag("list.item2");
  // The last component is taken as a literal name, so both tags are named item2 rather than being
  // instances of item.
  KtMetaDataTag* second = root.addTag("list.item2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(root.numTagInstances("list.item2"), 2u);
  EXPECT_EQ(str(root.addTag("top")->name()), "top");
  EXPECT_EQ(root.addTag(""), nullptr);

  // removeChild deletes direct children only.
  KtMetaDataTag* list = root.findTag("list");
  KtMetaDataTag* stranger = first;
  // root is not first's parent, so nothing is removed and the pointer is left alone.
  root.removeChild(stranger);
  EXPECT_EQ(stranger, first);
  // Removal from the real parent deletes the tag and sets the caller's pointer to null.
  list->removeChild(first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(list->numChildren(), 1u);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtMetaDataTag, EqualityCopiesAndClear) {
  KtMetaDataTag a;
  a.setValue("x.y", "1");
  a.setValue("z", "2");
  KtMetaDataTag b(a);
  EXPECT_TRUE(a == b);
  b.setValue("x.y", "3");
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);

  // Order counts; so does null against empty.
  KtMetaDataTag c;
  c.setValue("z", "2");
  c.setValue("x.y", "1");
  EXPECT_FALSE(a == c);
  KtMetaDataTag named("");
  // A tag named with an empty string differs from a default tag, whose name is null.
  EXPECT_FALSE(named == KtMetaDataTag());

  // Assigning a tag its own descendant.
  a = *a.findTag("x");
  EXPECT_EQ(str(a.name()), "x");
  EXPECT_EQ(written(a), "y: 1\n");

  // clear keeps the name, drops the children and leaves a block.
  a.clear();
  EXPECT_EQ(str(a.name()), "x");
  EXPECT_TRUE(a.isBlock());
  EXPECT_EQ(a.numChildren(), 0u);
}

TEST(KtMetaDataTag, ValueLinesThatReadBack) {
  struct Case {
    const char* value;
    const char* line;
  };
  // Leading and trailing line ends are dropped, while inner empty lines become lines holding only
  // a backslash. A backslash at the very end gets a trailing space. A first line that ends in '{',
  // with or without a '#' remark after it, is moved to a continuation line so that the written
  // line cannot open a block.
  const Case cases[] = {
      {"1", "n: 1\n"},
      {"a\nb", "n: a\\\nb\n"},
      {"\n\na\n\n\nb\n\n", "n: a\\\n\\\n\\\nb\n"},
      {"\n\n", "n: \n"},
      {"ends\\", "n: ends\\ \n"},
      {"a\\\nb", "n: a\\\\\nb\n"},
      {"x {", "n: \\\nx {\n"},
      {"x {  # note", "n: \\\nx {  # note\n"},
      {"{x", "n: {x\n"},
      {"a\nb {", "n: a\\\nb {\n"},
      {"x { # c\ny", "n: \\\nx { # c\\\ny\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::ostringstream out;
    // With no depth given, the writer does not indent, as the expected lines show.
    KtMetaDataTagWriter w(out);
    KtMetaDataTag::writeValue(w, "n", c.value);
    EXPECT_EQ(out.str(), c.line);
  }

  // Each value survives a write and a read, at the top and inside blocks.
  const char* const values[] = {"1",          "two\nlines", "ends with \\", "a\\\nb\\",         "opens {",
                                "x { # not a comment",      "brace {\nlast", "a\n  indented b", "tab\tin it",
                                "}",          "# hash",     "key: value",    "c:\\dir\\"};
  for (const char* v : values) {
    SCOPED_TRACE(v);
    KtMetaDataTag root;
    root.setValue("top", v);
    root.setValue("block.inner.v", v);
    root.setValue("block.after", "kept");
    bool ok = false;
    KtMetaDataTag back = parsed(written(root), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(takeMessages(), "");
    EXPECT_TRUE(back == root) << written(root) << "--\n" << written(back);
  }
}

TEST(KtMetaDataTag, WritesAtTheGivenDepth) {
  KtMetaDataTag root;
  root.setValue("a.b", "1");
  root.setValue("empty", "x");
  // clear turns the value tag into an empty block, written as an opening line and a closing line.
  root.findTag("empty")->clear();
  EXPECT_EQ(written(root), "a {\n  b: 1\n}\nempty {\n}\n");
  EXPECT_EQ(written(root, "    "), "    a {\n      b: 1\n    }\n    empty {\n    }\n");
  // The three-space indent comes out as two, so indentation is written in whole steps of two
  // spaces.
  EXPECT_EQ(written(root, "   "), "  a {\n    b: 1\n  }\n  empty {\n  }\n");

  std::ostringstream self;
  // writeSelf writes the tag's own line as well: the block header for a, and the value line for b.
  root.findTag("a")->writeSelf(self, "  ");
  root.findTag("a.b")->writeSelf(self);
  EXPECT_EQ(self.str(), "  a {\n    b: 1\n  }\nb: 1\n");
}

TEST(KtMetaDataTag, TextItems) {
  std::ostringstream out;
  // Depth 1 indents each item by two spaces.
  KtMetaDataTagWriter w(out, 1);
  // Each text line goes one level deeper, keeps its own leading blanks, and empty lines are
  // dropped.
  KtMetaDataTag::writeTextBlock(w, "notes", "one\n\n  two\n");
  KtMetaDataTag::writeTextBlock(w, "none", "\n");
  KtMetaDataTag::writeHexValue(w, "id", 0xABCDEF0123ull, true);
  KtMetaDataTag::writeHexValue(w, "raw", 255, false);
  // Printing 10 after the hex value shows that the stream is left writing decimal.
  out << 10 << "\n";
  // Coordinates use the default float format with six significant digits, hence 1.23457e+06.
  KtMetaDataTag::writePointValue(w, "p", KtPoint(1.5f, -2, 1234567));
  out << 0.125 << "\n";
  KtMetaDataTag::writeTimecodeValue(w, "tc", KtTimecodePackFields(1, 2, 3, 4, 30), true);
  KtMetaDataTag::writeTimecodeValue(w, "tc", KtTimecodePackFields(1, 2, 3, 4, 30), false);
  EXPECT_EQ(out.str(),
            "  notes {\n    one\n      two\n  }\n"
            "  none {\n  }\n"
            "  id: 0xabcdef0123\n"
            "  raw: ff\n"
            "10\n"
            "  p: 1.5 -2 1.23457e+06\n"
            "0.125\n"
            "  tc: 01:02:03:04/30\n"
            "  tc: 01:02:03:04\n");

  // The data directory variable is saved and restored around the writes so that other tests see it
  // unchanged.
  KtStr var = KtDataDirVarName();
  const char* old = getenv(var.chars());
  std::string saved = old ? old : "";
  setenv(var.chars(), "/data/ws", 1);
  std::ostringstream paths;
  KtMetaDataTagWriter pw(paths);
  KtMetaDataTag::writePathValue(pw, "file", "/data/ws/takes/t1.mot");
  KtMetaDataTag::writePathValue(pw, "other", "/data/ws2/t1.mot");
  if (old)
    setenv(var.chars(), saved.c_str(), 1);
  else
    unsetenv(var.chars());
  // A path under the variable's value is written with $VAR in place of the prefix; /data/ws2 does
  // not match /data/ws and is written whole.
  EXPECT_EQ(paths.str(), "file: $" + std::string(var.chars()) + "/takes/t1.mot\nother: /data/ws2/t1.mot\n");
}

TEST(KtMetaDataTag, ReadsValueLinesAsPathsAndBlocksAsTags) {
  bool ok = false;
  KtMetaDataTag root = parsed(
      "# comment\n"
      "a.b: 1\n"
      "x: 1\n"
      "x: 2\n"
      "x2: 3\n"
      "empty:\n"
      "blk {\n"
      "  v: 1\n"
      "}\n"
      "blk {\n"
      "}\n"
      "blk {\n"
      "  inner {\n"
      "    w: 2\n"
      "  }\n"
      "}\n",
      &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(takeMessages(), "");
  // A dotted name on a value line builds blocks along its path. The second x replaces the first,
  // x2 is the second instance, the empty value is not stored, and each blk block is a new
  // instance.
  EXPECT_EQ(written(root),
            "a {\n  b: 1\n}\n"
            "x: 2\n"
            "x2: 3\n"
            "blk {\n  v: 1\n}\n"
            "blk {\n}\n"
            "blk {\n  inner {\n    w: 2\n  }\n}\n");

  // Reading adds to what is there.
  std::istringstream more("x: 9\nnew: 1");
  // Input without a final line end reads fine, and new lines update the tree that is already
  // there.
  EXPECT_TRUE(root.read(more));
  EXPECT_EQ(tagValue(root, "x"), "9");
  EXPECT_EQ(tagValue(root, "new"), "1");
}

TEST(KtMetaDataTag, ReadErrorsKeepWhatWasRead) {
  struct Case {
    const char* name;
    std::string text;
    std::string messages;
    std::string kept;
  };
  std::string nested;
  // kMaxDepth + 1 nested blocks is one level too many.
  for (int i = 0; i <= KtMetaDataTag::kMaxDepth; ++i) nested += "a {\n";
  nested += "v: 1\n";
  for (int i = 0; i <= KtMetaDataTag::kMaxDepth; ++i) nested += "}\n";
  const Case cases[] = {
      {"missing brace", "first: 1\nblock {\n  inner: 2\n", "Hit end of file without reading '}' for tag block",
       "first: 1\n"},
      {"no separator", "first: 1\njust words\nlast: 2\n", "No ':' or '{' following tag 'just words'.", "first: 1\n"},
      // Control characters of the file show escaped.
      {"carriage return in a tag", "first: 1\na\rb\nlast: 2\n", "No ':' or '{' following tag 'a\\rb'.", "first: 1\n"},
      {"escape sequence in a tag", "first: 1\n\x1b[2Jx\x7f {\n",
       "Hit end of file without reading '}' for tag \\x1b[2Jx\\x7f", "first: 1\n"},
      {"huge instance", "first: 1\ncam5000000: 1\nlast: 2\n",
       "Instance number of tag 'cam5000000' exceeds the limit of 10000.", "first: 1\n"},
      {"error inside a block", "b {\n  ok: 1\n  bad\n}\nlast: 2\n", "No ':' or '{' following tag 'bad'.",
       "b {\n  ok: 1\n}\n"},
      {"blocks nested too deep", nested, "Tag 'a' is nested more than 100 blocks deep.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    KtMetaDataTag root = parsed(c.text, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(takeMessages(), c.messages);
    // Tags read before the error stay in the tree, and a block that held the error keeps its
    // earlier items.
    EXPECT_EQ(written(root), c.kept);
  }

  // One level less is read.
  std::string fits;
  for (int i = 0; i < KtMetaDataTag::kMaxDepth; ++i) fits += "a {\n";
  fits += "v: 1\n";
  for (int i = 0; i < KtMetaDataTag::kMaxDepth; ++i) fits += "}\n";
  bool ok = false;
  KtMetaDataTag root = parsed(fits, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(takeMessages(), "");
  std::string path = "a";
  // The value sits kMaxDepth blocks deep.
  for (int i = 1; i < KtMetaDataTag::kMaxDepth; ++i) path += ".a";
  EXPECT_EQ(tagValue(root, (path + ".v").c_str()), "1");
}

TEST(KtMetaDataTag, EveryAcceptedNameSavesAndReadsBack) {
  struct Case {
    const char* path;
    const char* value;
  };
  // cam0, cam00, 007 and 2 are plain names and not instance numbers; '#' counts only at the start
  // of a name.
  const Case cases[] = {
      {"cam0", "zero is part of the name"},
      {"cam00", "so are two zeros"},
      {"007", "all digits"},
      {"2", "one digit"},
      {"cam01", "the first cam"},
      {"a-b_c/d=e,f;g", "punctuation"},
      {"a#b", "hash inside"},
      {"a\\b", "backslash inside"},
      {"\xc3\xbcn\xc3\xaf", "bytes above 127"},
      {"x]y[z)", "brackets"},
      {"cam3.lens", "two empty cam blocks before"},
      {"take.note2", "second note, first one missing"},
      {"note", "a\n\nb {\n#"},
      {"last", "line ends in {\nand #"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(KtMetaDataTag::checkPathNames(c.path));
    KtMetaDataTag root;
    root.setValue("before", "1");
    ASSERT_TRUE(root.setValue(c.path, c.value));
    ASSERT_TRUE(root.setValue(KtStr("blk.") + c.path, c.value));
    root.setValue("after", "2");
    // Each accepted path also passes checkWritable, appears among siblings before and after, and
    // is read back unchanged both at the top and under blk.
    EXPECT_TRUE(root.checkWritable());
    bool ok = false;
    KtMetaDataTag back = parsed(written(root), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(takeMessages(), "");
    EXPECT_TRUE(back == root) << written(root) << "--\n" << written(back);
    EXPECT_EQ(tagValue(back, c.path), c.value);
    EXPECT_EQ(tagValue(back, (std::string("blk.") + c.path).c_str()), c.value);
  }
}

TEST(KtMetaDataTag, InstancesKeepTheirNumbersThroughTheFile) {
  KtMetaDataTag root;
  root.setValue("note1", "first");
  root.setValue("note2", "second");
  root.setValue("x.a", "1");  // a block, then a value of the same name
  root.setValue("x2", "v");
  root.setValue("y", "v");  // a value, then a block
  root.setValue("y2.a", "1");
  root.setValue("cam2.lens", "50");
  // Value lines carry their instance number (note2, x2), while a block without a number reads as
  // the next instance, so y's block needs none. The empty first cam is written to hold its place.
  EXPECT_EQ(written(root),
            "note: first\nnote2: second\n"
            "x {\n  a: 1\n}\nx2: v\n"
            "y: v\ny {\n  a: 1\n}\n"
            "cam {\n}\ncam {\n  lens: 50\n}\n");
  KtMetaDataTag back = parsed(written(root));
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == root) << written(back);
  EXPECT_EQ(tagValue(back, "note"), "first");
  EXPECT_EQ(tagValue(back, "note2"), "second");
  EXPECT_EQ(tagValue(back, "cam2.lens"), "50");
  // Instance 1 of cam is the empty block, so it has no lens.
  EXPECT_EQ(tagValue(back, "cam1.lens"), "<none>");
}

TEST(KtMetaDataTag, NumberedBlocksAreTheInstancesTheyName) {
  // A block whose name ends in an instance number is that instance, as in a
  // value line: made with the instances before it, and given the items of
  // every block that names it. What is read saves and reads back equal.
  struct Case {
    const char* text;
    const char* tree;  // as written back
    const char* path;
    const char* value;
    const char* name;
    unsigned instances;
  };
  // cam01 is instance 1 just like cam1, so both blocks fill the same cam.
  const Case cases[] = {
      {"cam2 {\n  lens: wide\n}\n", "cam {\n}\ncam {\n  lens: wide\n}\n", "cam2.lens", "wide", "cam", 2},
      {"cam {\n  lens: a\n}\ncam2 {\n  iris: 2\n}\n", "cam {\n  lens: a\n}\ncam {\n  iris: 2\n}\n", "cam2.iris", "2",
       "cam", 2},
      // Blocks of one number are one instance; a value line in the later one replaces.
      {"cam2 {\n  a: 1\n  b: 1\n}\ncam2 {\n  b: 2\n  sub {\n  }\n}\n",
       "cam {\n}\ncam {\n  a: 1\n  b: 2\n  sub {\n  }\n}\n", "cam2.b", "2", "cam", 2},
      // A block without a number is the next instance.
      {"cam2 {\n  lens: x\n}\ncam {\n  lens: y\n}\n", "cam {\n}\ncam {\n  lens: x\n}\ncam {\n  lens: y\n}\n",
       "cam3.lens", "y", "cam", 3},
      {"cam1 {\n  a: 1\n}\ncam01 {\n  b: 2\n}\n", "cam {\n  a: 1\n  b: 2\n}\n", "cam.b", "2", "cam", 1},
      {"take2 {\n  cam3 {\n    lens: x\n  }\n}\n",
       "take {\n}\ntake {\n  cam {\n  }\n  cam {\n  }\n  cam {\n    lens: x\n  }\n}\n", "take2.cam3.lens", "x",
       "take2.cam", 3},
      // A value instance that a block names becomes a block.
      {"note2: v\nnote2 {\n  a: 1\n}\n", "note {\n}\nnote {\n  a: 1\n}\n", "note2.a", "1", "note", 2},
      // Names as they stand: a number 0, all digits, a name the file cannot
      // carry before the number.
      {"cam0 {\n  a: 1\n}\ncam0 {\n  a: 2\n}\n", "cam0 {\n  a: 1\n}\ncam0 {\n  a: 2\n}\n", "cam0.a", "1", "cam0",
       2},
      {"007 {\n  a: 3\n}\n", "007 {\n  a: 3\n}\n", "007.a", "3", "007", 1},
      {"Camera 2 {\n  a: 1\n}\n", "Camera 2 {\n  a: 1\n}\n", "Camera 2.a", "<none>", "Camera 2", 1},
      {"cam10000 {\n}\n", nullptr, "cam10000", "<block>", "cam", 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool ok = false;
    KtMetaDataTag root = parsed(c.text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(takeMessages(), "");
    // Only the cam10000 case leaves tree null, so its 9999 empty blocks are not spelled out.
    if (c.tree) {
      EXPECT_EQ(written(root), c.tree);
    }
    EXPECT_EQ(tagValue(root, c.path), c.value);
    EXPECT_EQ(root.numTagInstances(c.name), c.instances);
    // Whatever the reader accepted passes checkWritable and reads back equal.
    EXPECT_TRUE(root.checkWritable());
    KtMetaDataTag back = parsed(written(root), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back == root) << written(back);
  }

  // The instance limits of value lines hold for blocks.
  std::string manyInstances;
  // Each block adds 9998 empty instances in front of its own, so ten blocks make 99980 and the
  // eleventh, a10x9999, goes past 100000.
  for (int i = 0; i < 11; ++i) manyInstances += "a" + std::to_string(i) + "x9999 {\n  v: 1\n}\n";
  const std::pair<std::string, std::string> refused[] = {
      {"first: 1\ncam10001 {\n  a: 1\n}\n", "Instance number of tag 'cam10001' exceeds the limit of 10000."},
      {manyInstances, "Instance numbers create more than 100000 empty tags, the last at tag 'a10x9999'."},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.second);
    bool ok = true;
    parsed(r.first, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(takeMessages(), r.second);
  }
}

TEST(KtMetaDataTag, SetKeepsValuesAsGivenAndReadAsTheFileCarriesThem) {
  // Leading and trailing white space and line ends are trimmed, CR LF and a lone CR become LF, and
  // inner trailing blanks such as "a " are kept.
  EXPECT_EQ(str(KtMetaDataTag::canonicalValue("  a \r\nb\rc\r")), "a \nb\nc");
  EXPECT_EQ(str(KtMetaDataTag::canonicalValue("\r\n \t")), "");
  // A null value stays null.
  EXPECT_EQ(str(KtMetaDataTag::canonicalValue(KtStr())), "<null>");

  KtMetaDataTag root;
  // setValue stores the value as given, without making it canonical.
  root.setValue("v", "  padded\r\n");
  EXPECT_EQ(tagValue(root, "v"), "  padded\r\n");
  root.setValue("v", " \n ");  // only the empty value removes
  EXPECT_EQ(tagValue(root, "v"), " \n ");

  // A carriage return in a value line of a file is a line end, at the top
  // and inside a block.
  bool ok = false;
  KtMetaDataTag back = parsed("a: x\ry\nb {\n  c: x\ry\\\r\nz\r\n}\n", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(tagValue(back, "a"), "x\ny");
  // A lone CR inside a value line is read as a line end, and a backslash before CR LF continues
  // the value.
  EXPECT_EQ(tagValue(back, "b.c"), "x\ny\nz");
}

// Every short value over the characters that the reader treats apart is
// refused by valueUncarried exactly when it does not read back, at the top
// and one and two blocks deep.
TEST(KtMetaDataTag, ValueUncarriedIsExactlyWhatDoesNotReadBack) {
  // The characters the reader treats apart, plus 'a' and a vertical tab.
  const char alphabet[] = {'a', ' ', '\t', '\n', '\r', '\\', '{', '}', '#', '\v'};
  const char* const paths[] = {"v", "b.v", "b.c2.v"};
  std::string value;
  std::vector<size_t> digits;
  int refused = 0;
  int carried = 0;
  for (;;) {
    // The next value: count up in base |alphabet|, one character longer on overflow.
    size_t i = 0;
    while (i < digits.size() && ++digits[i] == sizeof alphabet) digits[i++] = 0;
    if (i == digits.size()) digits.push_back(0);
    if (digits.size() > 4) break;
    value.clear();
    for (size_t d : digits) value += alphabet[d];

    // valueUncarried is the prediction that the write-then-read loop must confirm or refute.
    bool expectCarried = KtMetaDataTag::valueUncarried(value.c_str()) == nullptr;
    (expectCarried ? carried : refused)++;
    for (const char* path : paths) {
      KtMetaDataTag root;
      root.setValue(path, value.c_str());
      // The sibling "vx" after the value catches a value that spills into the next line.
      root.setValue(KtStr(path) + "x", "after");
      bool ok = false;
      KtMetaDataTag back = parsed(written(root), &ok);
      // Failed reads push messages; they are drained so the stack stays clean.
      takeMessages();
      // A mismatch in either direction fails the test, and the return stops at the first one to
      // keep the output short.
      if ((ok && back == root) != expectCarried) {
        ADD_FAILURE() << "value '" << KtEscapeForMessage(value.c_str()).chars() << "' at " << path << ":\n"
                      << written(root) << "--\n" << written(back);
        return;
      }
    }
  }
  // Both counts must exceed 1000, so neither the prediction nor the round trip can pass by always
  // giving the same answer.
  EXPECT_GT(carried, 1000);
  EXPECT_GT(refused, 1000);

  EXPECT_STREQ(KtMetaDataTag::valueUncarried(""), "is empty");
  EXPECT_STREQ(KtMetaDataTag::valueUncarried(KtStr("a\0b", 3)), "holds a NUL character");
}

TEST(KtMetaDataTag, LinesPastTheReadersLimitAreRefused) {
  // The longest value taken two blocks deep reads back.
  std::string text(kKtTaggedMaxLineLength - 2 * 2 - 1 - 16, 'x');
  KtMetaDataTag root;
  root.setValue("a.b.v", KtStr(text.c_str(), unsigned(text.size())));
  EXPECT_TRUE(root.checkWritable());
  bool ok = false;
  KtMetaDataTag back = parsed(written(root), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == root);

  // A value as long as the reader's limit would not read.
  text.resize(kKtTaggedMaxLineLength, 'x');
  root.setValue("a.b.v", KtStr(text.c_str(), unsigned(text.size())));
  // At the reader's full limit the line would be too long, and checkWritable refuses it.
  EXPECT_FALSE(root.checkWritable());
  EXPECT_EQ(takeMessages(),
            "Tag 'a.b.v' cannot be saved so that it reads back. | The tag's line would be longer than 16777216 "
            "characters, which the file cannot carry.");

  // So would a block's name.
  KtMetaDataTag named;
  // A name that long puts the block's opening line over the limit too.
  named.addTag(KtStr(text.c_str(), unsigned(text.size())))->setValue("v", "1");
  EXPECT_FALSE(named.checkWritable());
  EXPECT_NE(takeMessages().find("The tag's line would be longer than 16777216 characters"), std::string::npos);
}

TEST(KtMetaDataTag, PathNamesTheFileCannotCarryAreRefused) {
  // The message shows control characters escaped.
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {{"", ""},         {"a..b", "a..b"}, {".a", ".a"},     {"a.", "a."},     {"a b", "a b"},
               {"a\tb", "a\\tb"}, {"a\nb", "a\\nb"}, {"a:b", "a:b"},   {"a{b", "a{b"},   {"a}b", "a}b"},
               {"#a", "#a"},     {"a.#b", "a.#b"}, {"a\rb", "a\\rb"}, {" a", " a"},     {"}", "}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_FALSE(KtMetaDataTag::checkPathNames(c.path));
    // Every refused path gets the same message, differing only in the path it shows.
    EXPECT_EQ(takeMessages(), std::string("Invalid tag path '") + c.shown +
                                  "': a name is empty, holds white space, ':', '{' or '}', or starts with '#'.");
  }
}

TEST(KtMetaDataTag, CheckWritableNamesTheTagThatWouldNotReadBack) {
  struct Case {
    const char* name;
    bool block;
    const char* messages;
  };
  const Case cases[] = {
      {"a:b", true, "Tag 'blk.a:b' cannot be saved so that it reads back. | Tag name 'a:b' holds ':', '{', a line "
                    "end, a leading '#' or '}' or white space at an end, which the file cannot carry."},
      {" lead", false, nullptr},
      {"#x", true, nullptr},
      {"}x", false, nullptr},
      {"a{", false, nullptr},
      {"a.b", false, "Tag 'blk.a.b' cannot be saved so that it reads back. | No value line can name instance 1 of tag "
                     "'a.b'."},
      {"cam2", false, nullptr},
      {"cam2", true, "Tag 'blk.cam2' cannot be saved so that it reads back. | A block named 'cam2' reads back as "
                     "instance 2 of 'cam'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KtMetaDataTag root;
    root.setValue("blk.v", "1");
    KtMetaDataTag* tag = root.findTag("blk.v");
    // For the block cases the value tag is cleared into an empty block before it is renamed.
    if (c.block) tag->clear();
    tag->setName(c.name);
    // Every case is refused; the cases without message text only require that some message is
    // given.
    EXPECT_FALSE(root.checkWritable());
    std::string messages = takeMessages();
    if (c.messages) {
      EXPECT_EQ(messages, c.messages);
    }
    EXPECT_NE(messages, "");
  }

  // Blocks nested deeper than a read accepts.
  KtMetaDataTag root;
  KtMetaDataTag* tag = &root;
  // A chain of kMaxDepth nested blocks still passes, and one more child goes past it.
  for (int i = 0; i < KtMetaDataTag::kMaxDepth; ++i) tag = tag->addTag("a");
  EXPECT_TRUE(root.checkWritable());
  tag->addTag("b");
  EXPECT_FALSE(root.checkWritable());
  EXPECT_NE(takeMessages().find("Tag 'b' is nested more than 100 blocks deep."), std::string::npos);
}

TEST(KtMetaDataTag, ReadRefusesWhatASaveCouldNotGiveBack) {
  std::string nested;
  for (int i = 0; i < KtMetaDataTag::kMaxDepth; ++i) nested += "a {\n";
  // The dotted path adds a block b below the deepest allowed level.
  nested += "b.c: 1\n";
  for (int i = 0; i < KtMetaDataTag::kMaxDepth; ++i) nested += "}\n";
  std::string manyInstances;
  // As with blocks, each line adds 9998 empty instances, and the eleventh pushes the total past
  // 100000.
  for (int i = 0; i < 11; ++i) manyInstances += "a" + std::to_string(i) + "x9999: v\n";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"leading brace", "}x: 1\n", "Tag name '}x' holds ':', '{', a line end, a leading '#' or '}' or white space at "
                                   "an end, which the file cannot carry."},
      {"blank in a path", "a. b: 1\n", "Tag name ' b' holds ':', '{', a line end, a leading '#' or '}' or white "
                                       "space at an end, which the file cannot carry."},
      {"path below the deepest block", nested, "Tag 'b.c' is nested more than 100 blocks deep."},
      {"NUL in a value", std::string("first: \0x\n", 10), "Tagged text holds a NUL character."},
      {"instance numbers past the limit", manyInstances,
       "Instance numbers create more than 100000 empty tags, the last at tag 'a10x9999'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    parsed(c.text, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(takeMessages(), c.message);
  }

  // Below the limit the empty instances are kept and saved, and read back equal.
  bool ok = false;
  // 9998 empty instances plus the named one gives 9999, which is under the limit.
  KtMetaDataTag root = parsed("aa9999: x\n", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(root.numTagInstances("aa"), 9999u);
  KtMetaDataTag back = parsed(written(root), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == root);
  EXPECT_EQ(tagValue(back, "aa9999"), "x");
}

TEST(KtMetaDataTag, LookupsAmongManySiblingsFollowEveryChange) {
  // Enough siblings that lookups go through the name index.
  KtMetaDataTag root;
  for (int i = 1; i <= 20; ++i) {
    root.setValueF(KtStr().sprintf("a%d", i), "a%d", i);
    root.setValueF(KtStr().sprintf("b%d", i), "b%d", i);
  }
  EXPECT_EQ(root.numTagInstances("a"), 20u);
  EXPECT_EQ(tagValue(root, "a20"), "a20");
  EXPECT_EQ(tagValue(root, "b7"), "b7");

  // Renamed: the tag counts under its new name.
  KtMetaDataTag* renamed = root.findTag("a3");
  // The index follows renames: the remaining a tags are a1, a2 and a4, so "a3" now finds a4.
  renamed->setName("c");
  EXPECT_EQ(root.numTagInstances("a"), 19u);
  EXPECT_EQ(tagValue(root, "a3"), "a4");
  EXPECT_EQ(tagValue(root, "c"), "a3");

  // Removed, appended and replaced as a whole.
  root.removeTag("a1");
  EXPECT_EQ(tagValue(root, "a"), "a2");
  // The new block becomes the 21st b.
  ASSERT_NE(root.addTag("b"), nullptr);
  EXPECT_EQ(root.numTagInstances("b"), 21u);
  EXPECT_EQ(tagValue(root, "b21"), "<block>");
  KtMetaDataTag* child = root.findTag("b2");
  *child = KtMetaDataTag("d");
  // Whole-tag assignment replaces the name too, so the b tags are now b1, b3, b4 and so on, and
  // "b2" finds b3.
  EXPECT_EQ(tagValue(root, "b2"), "b3");
  EXPECT_EQ(tagValue(root, "d"), "<block>");

  // A copy has an index of its own.
  KtMetaDataTag copy(root);
  // Here the fifth b holds b6 because b2 became d; renaming it in the copy leaves root untouched.
  copy.findTag("b5")->setName("e");
  EXPECT_EQ(tagValue(copy, "e"), "b6");
  EXPECT_EQ(tagValue(root, "b5"), "b6");
  EXPECT_EQ(root.numTagInstances("e"), 0u);
  // Assignment brings over the copy's tags, and lookups in root then find the renamed tag.
  root = copy;
  EXPECT_EQ(tagValue(root, "e"), "b6");
  // The empty value removes the first b (b1), so "b" finds b3.
  root.setValue("b", "");
  EXPECT_EQ(tagValue(root, "b"), "b3");
}

}  // namespace ZTCL_TEST_FILE_ID
