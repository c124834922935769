#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "base/KtIncludeGuard.h"
#include "base/KtMessageStack.h"

namespace {

std::string takeMessages() {
  std::string s;
  for (KtMessage* m = KtGlobalMessages().top(); m; m = m->next()) {
    if (!s.empty()) s += " | ";
    s += m->text().chars();
  }
  KtGlobalMessages().clear();
  return s;
}

class IncludeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktincXXXXXX";
    dir_ = mkdtemp(tmpl);
    for (const char* name : {"a.pd", "b.pd", "c.pd"}) std::ofstream(dir_ + "/" + name) << "x\n";
    std::ofstream(dir_ + "/m.pd.gz") << "x\n";
    symlink((dir_ + "/a.pd").c_str(), (dir_ + "/link.pd").c_str());
  }
  void TearDown() override {
    for (const char* name : {"a.pd", "b.pd", "c.pd", "m.pd.gz", "link.pd"}) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  KtStr path(const char* name) const { return KtStr((dir_ + "/" + name).c_str()); }
  std::string dir_;
};

}  // namespace

TEST_F(IncludeDir, CycleIsFoundByRealPath) {
  KtIncludeGuard guard;
  ASSERT_TRUE(guard.enter(path("a.pd")));
  ASSERT_TRUE(guard.enter(path("b.pd")));
  EXPECT_FALSE(guard.enter(path("link.pd")));
  EXPECT_EQ(takeMessages(), "Circular INCLUDE: \"" + dir_ + "/link.pd\" is already being read.");
  std::string dotted = dir_ + "/../" + dir_.substr(dir_.rfind('/') + 1) + "/./b.pd";
  EXPECT_FALSE(guard.enter(dotted.c_str()));
  EXPECT_EQ(takeMessages(), "Circular INCLUDE: \"" + dotted + "\" is already being read.");
  EXPECT_EQ(guard.depth(), 2);
  guard.leave();
  EXPECT_TRUE(guard.enter(path("c.pd")));
  EXPECT_EQ(guard.depth(), 2);
}

TEST_F(IncludeDir, CompressedFormIsTheSameFile) {
  KtIncludeGuard guard;
  ASSERT_TRUE(guard.enter(path("m.pd")));
  EXPECT_FALSE(guard.enter(path("m.pd.gz")));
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
    EXPECT_FALSE(third.entered());
    EXPECT_EQ(takeMessages(), "INCLUDE nested deeper than 2 files at \"" + dir_ + "/c.pd\".");
    EXPECT_EQ(guard.depth(), 2);
  }
  EXPECT_EQ(guard.depth(), 0);
  KtIncludeGuard::Scope again(guard, path("a.pd"));
  EXPECT_TRUE(again.entered());
}
