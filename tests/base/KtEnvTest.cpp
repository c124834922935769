/*
 * Runs the probe program in a child with a fully controlled environment and checks the directory
 * values it prints. The probe helper turns a list of "NAME=value" strings into the child's entire
 * environment, so nothing from the test runner leaks in. It then reads the child's standard output
 * through a pipe and parses each "name=value" line into a map. A key the probe never printed reads
 * as an empty string through the map's operator[].
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef KT_ENV_PROBE
#error "KT_ENV_PROBE must name the probe program"
#endif

namespace ZTCL_TEST_FILE_ID {

namespace {

// Runs the probe with exactly the given environment; returns its name=value lines.
std::map<std::string, std::string> probe(const std::vector<std::string>& env,
                                         const std::vector<std::string>& args = {}) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // In the child, standard output becomes the pipe's write end and the unused read end is closed.
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<char*> argv{const_cast<char*>(KT_ENV_PROBE)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, KT_ENV_PROBE, &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's copy of the write end must be closed, or read would never see end of file after
  // the probe exits.
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status;
  // The exit status is not checked; a probe that fails shows up only as missing or wrong keys.
  waitpid(pid, &status, 0);
  std::map<std::string, std::string> values;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    size_t eq = line.find('=');
    // In a line without '=', eq is npos, so the key is the whole line and eq + 1 wraps to 0,
    // making the value the whole line too.
    values[line.substr(0, eq)] = line.substr(eq + 1);
    pos = end + 1;
  }
  return values;
}

}  // namespace

TEST(KtEnv, DefaultsFromHomeOnly) {
  auto v = probe({"HOME=/home/user"});
  EXPECT_EQ(v["base"], "/home/user/Documents/torva");
  EXPECT_EQ(v["baseSlash"], "/home/user/Documents/torva/");
  EXPECT_EQ(v["data"], "/home/user/Documents/torva/workspace/default/");
  for (const char* var : {"TORVA_DATA_DIR", "KEM_DATA_DIR", "SV_DATA_DIR"})
    EXPECT_EQ(v[var], "/home/user/Documents/torva/workspace/default") << var;
  EXPECT_EQ(v["dataVar"], "KEM_DATA_DIR");
  EXPECT_EQ(v["config"], "/home/user/Documents/torva/workspace/default/default/");
  EXPECT_EQ(v["tcllib"], "/home/user/Documents/torva/tcllib/");
  EXPECT_EQ(v["TORVA_VEMBRIX_DIR"], "/var/tmp/vembrix");
  EXPECT_EQ(v["KEM_VEMBRIX_DIR"], "/var/tmp/vembrix");
  // With no HOME at all, the base is built from an empty home: "/Documents/torva".
  EXPECT_EQ(probe({})["base"], "/Documents/torva");
}

TEST(KtEnv, BaseDirectoryWithoutHomeIsHomeless) {
  struct Row {
    std::vector<std::string> env;
    const char* homeless;
  } rows[] = {
      {{}, "1"},
      {{"HOME="}, "1"},
      {{"HOME=/home/user"}, "0"},
      {{"TORVA_DIR=/t"}, "0"},
      {{"KEM_DIR=/k"}, "0"},
  };
  for (const Row& r : rows) EXPECT_EQ(probe(r.env)["homeless"], r.homeless) << (r.env.empty() ? "" : r.env[0]);
}

TEST(KtEnv, BaseDirectoryVariables) {
  auto v = probe({"TORVA_DIR=", "KEM_DIR=/k"});
  // An empty TORVA_DIR still takes precedence over KEM_DIR: the base is empty, so its slashed form
  // is just "/".
  EXPECT_EQ(v["baseSlash"], "/");
  auto w = probe({"TORVA_DIR=/t", "KEM_DIR=/k"});
  EXPECT_EQ(w["base"], "/t");
  // The base comes from TORVA_DIR, yet the reported variable name is KEM_DIR.
  EXPECT_EQ(w["baseVar"], "KEM_DIR");
  // SV_DIR is not consulted; the base falls back to HOME.
  EXPECT_EQ(probe({"SV_DIR=/s", "HOME=/h"})["base"], "/h/Documents/torva");
}

TEST(KtEnv, DataDirectoryCapturedAtStart) {
  auto v = probe({"TORVA_DATA_DIR=/d", "KEM_DATA_DIR=/e", "Z_CONFIG_DIR=/cfg", "KEM_VEMBRIX_DIR=/v/"},
                 {"setenv-after"});
  EXPECT_EQ(v["data"], "/d/");  // the later setenv does not count
  EXPECT_EQ(v["SV_DATA_DIR"], "(null)");  // nothing exported
  EXPECT_EQ(v["dataVar"], "KEM_DATA_DIR");
  EXPECT_EQ(v["camera"], "/d/camera/");
  EXPECT_EQ(v["history"], "/d/.workspace/dir_history");
  EXPECT_EQ(v["config"], "/cfg/");
  // The trailing slash of KEM_VEMBRIX_DIR is dropped when TORVA_VEMBRIX_DIR is exported.
  EXPECT_EQ(v["TORVA_VEMBRIX_DIR"], "/v");
}

// Only a variable with a value at the start counts, not the exported default
// nor a later setenv.
TEST(KtEnv, WorkspaceIsSetOnlyByTheVariablesAtStart) {
  struct Row {
    std::vector<std::string> env;
    std::vector<std::string> args;
    const char* set;
  } rows[] = {
      {{"HOME=/home/user"}, {}, "0"},
      {{"HOME=/home/user"}, {"setenv-after"}, "0"},
      {{"TORVA_DATA_DIR="}, {}, "0"},
      {{"TORVA_DATA_DIR=/d"}, {}, "1"},
      {{"KEM_DATA_DIR=/e"}, {}, "1"},
  };
  for (const Row& row : rows) {
    auto v = probe(row.env, row.args);
    // Every row has at least one variable, so env[0] always exists for the trace message.
    EXPECT_EQ(v["workspaceSet"], row.set) << row.env[0];
    EXPECT_EQ(v["workspaceSetAfter"], row.set) << row.env[0];
  }
}

TEST(KtEnv, WorkspaceHandlerNotifiesOnce) {
  auto v = probe({"TORVA_DATA_DIR=/d", "KEM_DATA_DIR=/e"}, {"workspace"});
  EXPECT_EQ(v["clients"], "1");
  EXPECT_EQ(v["changed-from"], "/d/");
  EXPECT_EQ(v["data"], "/new/");
  // Switching the workspace rewrites KEM_DATA_DIR but leaves TORVA_DATA_DIR at its starting value
  // "/d".
  EXPECT_EQ(v["KEM_DATA_DIR"], "/new");
  EXPECT_EQ(v["TORVA_DATA_DIR"], "/d");
}

}  // namespace ZTCL_TEST_FILE_ID
