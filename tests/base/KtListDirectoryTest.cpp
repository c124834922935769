/*
 * Checks directory listing, key sorting, recursive finding and tree removal against real files in
 * temporary directories. KtListDirectory takes a kind (0 files, 1 both, 2 directories), a sort
 * order (0 unsorted, 1 by name, 2 newest first) and an optional pattern, and returns bare names.
 * KtFindFiles and KtFindFilesMatching return full paths, listing a directory's contents before the
 * directory itself. KtRemoveTree deletes a real directory tree without following links out of it.
 */
#include "base/KtListDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KtStrMatcher.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

// An mtime of 0 keeps the time of writing; otherwise the access and modification times are both
// set to that second.
void touchFile(const std::string& p, time_t mtime = 0) {
  std::ofstream(p) << "x";
  if (mtime) {
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  }
}

// Copies into a std::vector so gtest can compare and print it.
std::vector<std::string> strings(const KtDArray<KtStr>& a) {
  std::vector<std::string> out;
  for (const KtStr& s : a) out.emplace_back(s.chars());
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(KtListDirectory, KindsKeepFilesDirectoriesOrBoth) {
  TempDir t;
  touchFile(t / "b");
  touchFile(t / "a");
  ASSERT_EQ(mkdir((t / "d").c_str(), 0755), 0);
  struct Case {
    int kind;
    std::vector<std::string> names;
  } cases[] = {
      {0, {"a", "b"}},
      {1, {"a", "b", "d"}},
      {2, {"d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    EXPECT_EQ(strings(KtListDirectory(t.path().c_str(), c.kind, 1, nullptr)), c.names);
    // Order 0 leaves entries in whatever order the directory yields, so that result is sorted
    // before comparing.
    EXPECT_EQ(sorted(strings(KtListDirectory(t.path().c_str(), c.kind, 0, nullptr))), c.names);
    // A trailing slash and the pattern "*" change nothing.
    EXPECT_EQ(strings(KtListDirectory((t.path() + "/").c_str(), c.kind, 1, "*")), c.names);
  }
  EXPECT_TRUE(KtListDirectory((t / "missing").c_str(), 1, 1, nullptr).isEmpty());
  EXPECT_TRUE(KtListDirectory((t / "a").c_str(), 1, 0, nullptr).isEmpty());
  // A missing path, a plain file and null all give an empty list.
  EXPECT_TRUE(KtListDirectory(nullptr, 1, 0, nullptr).isEmpty());
}

TEST(KtListDirectory, SortByTimePutsTheNewestFirst) {
  TempDir t;
  touchFile(t / "old", 1000000000);
  touchFile(t / "newest", 1300000000);
  touchFile(t / "middle", 1200000000);
  ASSERT_EQ(mkdir((t / "dir").c_str(), 0755), 0);
  struct timespec times[2] = {{1100000000, 0}, {1100000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (t / "dir").c_str(), times, 0), 0);
  // The directory's time, 1100000000, falls between old and middle, so it sorts between them.
  EXPECT_EQ(strings(KtListDirectory(t.path().c_str(), 1, 2, nullptr)),
            (std::vector<std::string>{"newest", "middle", "dir", "old"}));
  // Kind 0 drops the directory, and "*e*" drops "old".
  EXPECT_EQ(strings(KtListDirectory(t.path().c_str(), 0, 2, "*e*")),
            (std::vector<std::string>{"newest", "middle"}));
}

TEST(KtListDirectory, PatternKeepsExistingMatchingEntries) {
  TempDir t;
  touchFile(t / "x.tcl");
  touchFile(t / "x.tcl.gz");
  touchFile(t / "z.TCL");
  ASSERT_EQ(symlink((t / "gone").c_str(), (t / "y.tcl").c_str()), 0);
  ASSERT_EQ(mkdir((t / "w.tcl").c_str(), 0755), 0);
  // Matching is case-sensitive, so z.TCL is left out; the dangling y.tcl is dropped, and the
  // directory w.tcl stays with kind 1.
  EXPECT_EQ(strings(KtListDirectory(t.path().c_str(), 1, 1, "*.tcl")), (std::vector<std::string>{"w.tcl", "x.tcl"}));
  // "|" separates alternatives, so x.tcl.gz matches through "*.gz".
  EXPECT_EQ(strings(KtListDirectory(t.path().c_str(), 0, 1, "*.tcl|*.gz")),
            (std::vector<std::string>{"x.tcl", "x.tcl.gz"}));
  EXPECT_EQ(strings(KtListDirectory(t.path().c_str(), 2, 1, "*.tcl")), (std::vector<std::string>{"w.tcl"}));
  // Without a pattern the dangling link is listed (stat fails: not a directory).
  EXPECT_EQ(strings(KtListDirectory(t.path().c_str(), 0, 1, nullptr)),
            (std::vector<std::string>{"x.tcl", "x.tcl.gz", "y.tcl", "z.TCL"}));
}

TEST(KtListDirectoryDeathTest, UnknownSortOrderAborts) {
  EXPECT_DEATH(KtListDirectory("/tmp", 1, 3, nullptr), "Unknown sort by type\\.");
}

// KtSortByKey sorts keys[left..right], ascending for order 0 and descending for 1, moving each
// name with its key.
TEST(KtListDirectory, SortByKeyMovesNamesWithKeys) {
  struct Case {
    std::vector<long> keys;
    int order, left, right;
    std::vector<long> sortedKeys;
  } cases[] = {
      {{3, 1, 2}, 0, 0, 2, {1, 2, 3}},
      {{3, 1, 2}, 1, 0, 2, {3, 2, 1}},
      {{5, 4, 3, 2, 1, 0}, 0, 0, 5, {0, 1, 2, 3, 4, 5}},
      {{2, 2, 1, 2, 1}, 0, 0, 4, {1, 1, 2, 2, 2}},
      {{3, 1, 2}, 7, 0, 2, {3, 1, 2}},     // unknown order: unchanged
      {{3, 1, 2}, 0, 1, 2, {3, 1, 2}},     // only [1, 2], already in order
      {{3, 2, 1}, 0, 1, 2, {3, 1, 2}},
      {{3, 1, 2}, 0, 2, 2, {3, 1, 2}},     // one element
      {{3, 1, 2}, 0, 0, -1, {3, 1, 2}},    // right negative
      {{3, 1, 2}, 0, 0, 10, {1, 2, 3}},    // right past the end is cut
      {{}, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case with order " + std::to_string(c.order) + ", " + std::to_string(c.keys.size()) + " keys, [" +
                 std::to_string(c.left) + ", " + std::to_string(c.right) + "]");
    KtArray<long> keys;
    KtDArray<KtStr> names;
    for (long k : c.keys) {
      keys.append(k);
      names.append(KtStr().sprintf("n%ld", k));
    }
    // Each name is "n" plus its key, so the loop below proves the names moved with their keys.
    KtSortByKey(keys, names, c.order, c.left, c.right);
    std::vector<long> got(keys.begin(), keys.end());
    EXPECT_EQ(got, c.sortedKeys);
    for (int i = 0; i < keys.count(); ++i) EXPECT_EQ(std::string(names[i].chars()), "n" + std::to_string(keys[i]));
  }
  std::vector<long> many;
  KtArray<long> keys;
  KtDArray<KtStr> names;
  for (long i = 0; i < 500; ++i) {
    // 503 is prime and 7919 is not a multiple of it, so the 500 keys are distinct values in
    // 0..502; for example, i = 1 gives 7919 % 503 = 374.
    long k = (i * 7919) % 503;
    many.push_back(k);
    keys.append(k);
    names.append(KtStr().sprintf("n%ld", k));
  }
  KtSortByKey(keys, names, 1, 0, keys.count() - 1);
  std::sort(many.rbegin(), many.rend());
  EXPECT_EQ(std::vector<long>(keys.begin(), keys.end()), many);
  for (int i = 0; i < keys.count(); ++i) EXPECT_EQ(std::string(names[i].chars()), "n" + std::to_string(keys[i]));
}

TEST(KtListDirectory, FindFilesListsContentsBeforeTheirDirectory) {
  TempDir t;
  touchFile(t / "a.tcl");
  ASSERT_EQ(mkdir((t / "d").c_str(), 0755), 0);
  touchFile(t / "d/e.tcl");
  touchFile(t / "d/f.txt");
  ASSERT_EQ(mkdir((t / "d/g").c_str(), 0755), 0);
  ASSERT_EQ(symlink("..", (t / "d/up").c_str()), 0);  // a way back up: not walked twice

  KtStrMatcher all;
  all.setPattern("*", true);
  KtDArray<KtStr> found;
  KtFindFiles(found, t.path().c_str(), all, 1);
  std::vector<std::string> paths = strings(found);
  // Answers the index of p in paths, or paths.size() when it is missing, so a missing path fails
  // the ordering checks.
  auto at = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
  // d/up is listed as an entry but not descended into, so nothing appears twice.
  EXPECT_EQ(sorted(paths), sorted({t / "a.tcl", t / "d", t / "d/e.tcl", t / "d/f.txt", t / "d/g", t / "d/up"}));
  // A directory's contents come before the directory itself.
  EXPECT_LT(at(t / "d/e.tcl"), at(t / "d"));
  EXPECT_LT(at(t / "d/g"), at(t / "d"));

  struct Case {
    const char* pattern;
    int kind;
    std::vector<std::string> paths;
  } cases[] = {
      {"*.tcl", 0, {t / "a.tcl", t / "d/e.tcl"}},
      {"*.tcl", 1, {t / "a.tcl", t / "d/e.tcl"}},
      {"*", 2, {t / "d", t / "d/g", t / "d/up"}},
      {"e.*|g", 1, {t / "d/e.tcl", t / "d/g"}},
      {"[", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " kind " + std::to_string(c.kind));
    EXPECT_EQ(sorted(strings(KtFindFilesMatching(t.path().c_str(), c.pattern, c.kind))), sorted(c.paths));
  }
  // With a trailing "/" no double separator appears.
  EXPECT_EQ(sorted(strings(KtFindFilesMatching((t.path() + "/").c_str(), "*.tcl", 0))),
            sorted({t / "a.tcl", t / "d/e.tcl"}));
  // A plain file or a missing path as the root gives nothing.
  EXPECT_TRUE(KtFindFilesMatching((t / "a.tcl").c_str(), "*", 1).isEmpty());
  EXPECT_TRUE(KtFindFilesMatching((t / "missing").c_str(), "*", 1).isEmpty());
}

TEST(KtListDirectory, RemoveTree) {
  TempDir t;
  touchFile(t / "plain");
  // A plain file is refused and left in place; a missing path and null are refused too.
  EXPECT_FALSE(KtRemoveTree((t / "plain").c_str()));
  EXPECT_TRUE(fs::exists(t / "plain"));
  EXPECT_FALSE(KtRemoveTree((t / "missing").c_str()));
  EXPECT_FALSE(KtRemoveTree(nullptr));

  // Something outside the tree that links inside it point at.
  ASSERT_EQ(mkdir((t / "keep").c_str(), 0755), 0);
  touchFile(t / "keep/precious");

  ASSERT_EQ(mkdir((t / "tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((t / "tree/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((t / "tree/sub/deeper").c_str(), 0755), 0);
  touchFile(t / "tree/f");
  touchFile(t / "tree/sub/g");
  touchFile(t / "tree/sub/deeper/h");
  ASSERT_EQ(symlink((t / "keep").c_str(), (t / "tree/sub/link").c_str()), 0);
  ASSERT_EQ(symlink((t / "gone").c_str(), (t / "tree/dangling").c_str()), 0);

  // A link to a directory is no tree to remove.
  ASSERT_EQ(symlink((t / "keep").c_str(), (t / "keeplink").c_str()), 0);
  // A link to a directory is refused, so keep stays untouched.
  EXPECT_FALSE(KtRemoveTree((t / "keeplink").c_str()));

  EXPECT_TRUE(KtRemoveTree((t / "tree").c_str()));
  EXPECT_FALSE(fs::exists(t / "tree"));
  // The link inside the tree is removed without touching the directory it points at.
  EXPECT_TRUE(fs::exists(t / "keep/precious"));

  // A failure stops the removal and answers false.
  ASSERT_EQ(mkdir((t / "locked").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((t / "locked/inner").c_str(), 0755), 0);
  touchFile(t / "locked/inner/f");
  ASSERT_EQ(chmod((t / "locked/inner").c_str(), 0555), 0);
  // The superuser ignores directory permissions, so this check runs only for other users.
  if (geteuid() != 0) {
    EXPECT_FALSE(KtRemoveTree((t / "locked").c_str()));
    // Mode 0555 on inner forbids deleting f, so the removal stops there with f still present.
    EXPECT_TRUE(fs::exists(t / "locked/inner/f"));
  }
  // Writable again so the temporary directory can be cleaned up.
  chmod((t / "locked/inner").c_str(), 0755);
}

}  // namespace ZTCL_TEST_FILE_ID
