/*
 * Checks the guard that tracks nested INCLUDE reads. enter refuses a file already being read,
 * compared by resolved path, so a link, dot segments or the compressed form name the same file. It
 * also refuses past a nesting depth, and past a total number of included files. Scope pairs enter
 * with leave. Each fixture gets small files and a link in a fresh temporary directory, and every
 * refusal leaves a message for takeMessages.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/KtIncludeGuard.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::takeMessages;

// Three plain files, a compressed one and a link to the first, in a fresh
// temporary directory.
class IncludeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.pd", "b.pd", "c.pd", "m.pd.gz"}) testsupport::writeFile(dir_ + "/" + name, "x\n");
    // link.pd points at a.pd, so entering it while a.pd is open counts as a cycle.
    symlink((dir_ + "/a.pd").c_str(), (dir_ + "/link.pd").c_str());
  }
  KtStr path(const char* name) const { return KtStr((dir_ + "/" + name).c_str()); }
  testsupport::TempDir tmp_;
  // tmp_ is declared before dir_, so the directory exists before its path is copied here;
  // reordering the two fields would read an unbuilt TempDir.
  std::string dir_ = tmp_.path();
};

}  // namespace

TEST_F(IncludeDir, CycleIsFoundByRealPath) {
  KtIncludeGuard guard;
  ASSERT_TRUE(guard.enter(path("a.pd")));
  ASSERT_TRUE(guard.enter(path("b.pd")));
  EXPECT_FALSE(guard.enter(path("link.pd")));
  EXPECT_EQ(takeMessages(), "Circular INCLUDE: \"" + dir_ + "/link.pd\" is already being read.");
  // Goes up one level and back into the same directory by its last component, then through ".",
  // naming b.pd again.
  std::string dotted = dir_ + "/../" + dir_.substr(dir_.rfind('/') + 1) + "/./b.pd";
  EXPECT_FALSE(guard.enter(dotted.c_str()));
  EXPECT_EQ(takeMessages(), "Circular INCLUDE: \"" + dotted + "\" is already being read.");
  EXPECT_EQ(guard.depth(), 2);
  // leave pops b.pd, so c.pd enters at the same depth of 2.
  guard.leave();
  EXPECT_TRUE(guard.enter(path("c.pd")));
  EXPECT_EQ(guard.depth(), 2);
}

TEST_F(IncludeDir, CompressedFormIsTheSameFile) {
  KtIncludeGuard guard;
  ASSERT_TRUE(guard.enter(path("m.pd")));
  // m.pd entered although only m.pd.gz exists, and the .gz name is refused as the same file.
  EXPECT_FALSE(guard.enter(path("m.pd.gz")));
  // Drains the refusal message so it cannot show up in a later check.
  takeMessages();
}

TEST_F(IncludeDir, DepthLimitAndScope) {
  KtIncludeGuard guard(2);
  {
    KtIncludeGuard::Scope outer(guard, path("a.pd"));
    ASSERT_TRUE(outer.entered());
    KtIncludeGuard::Scope inner(guard, path("b.pd"));
    ASSERT_TRUE(inner.entered());
    KtIncludeGuard::Scope third(guard, path("c.pd"));
    // The limit of 2 refuses the third file, and the depth stays 2.
    EXPECT_FALSE(third.entered());
    EXPECT_EQ(takeMessages(), "INCLUDE nested deeper than 2 files at \"" + dir_ + "/c.pd\".");
    EXPECT_EQ(guard.depth(), 2);
  }
  // The scopes leave in reverse order; the refused third scope left nothing to undo.
  EXPECT_EQ(guard.depth(), 0);
  KtIncludeGuard::Scope again(guard, path("a.pd"));
  EXPECT_TRUE(again.entered());
}

TEST_F(IncludeDir, IncludedFilesAreCountedTheLoadsOwnFileIsNot) {
  // A load of a file enters that file first; a load of text read already
  // enters only INCLUDE'd files. Either reads 3 of them under a limit of 3,
  // a file included over and over (a diamond) counting each time.
  struct Row {
    const char* label;
    KtIncludeGuard guard;
    const char* own;
  } rows[] = {
      {"a file", KtIncludeGuard::forFile(KtIncludeGuard::kDefaultMaxDepth, 3), "a.pd"},
      {"text", KtIncludeGuard(KtIncludeGuard::kDefaultMaxDepth, 3), nullptr},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.label);
    KtIncludeGuard& guard = row.guard;
    if (row.own) {
      ASSERT_TRUE(guard.enter(path(row.own)));
    }
    // The load's own file is entered but not counted, so the count starts at 0 for both rows.
    EXPECT_EQ(guard.includedFiles(), 0);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(guard.enter(path("b.pd")));
      guard.leave();
    }
    ASSERT_TRUE(guard.enter(path("c.pd")));
    guard.leave();
    EXPECT_EQ(guard.includedFiles(), 3);
    // The fourth entry exceeds the limit of 3 even though c.pd is no longer open.
    EXPECT_FALSE(guard.enter(path("c.pd")));
    EXPECT_EQ(takeMessages(), "Too many INCLUDE files (more than 3).");
    EXPECT_EQ(guard.depth(), row.own ? 1 : 0);
  }
  EXPECT_EQ(KtIncludeGuard::kDefaultMaxFiles, 1000);
}

}  // namespace ZTCL_TEST_FILE_ID
