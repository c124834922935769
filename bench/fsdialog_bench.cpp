// Prints the cost of reading a directory into the file selection dialog:
// directories of 2,000 and 20,000 files, 100 of them hidden through the
// directory configuration, are entered by the shown dialog (the scan with its
// stat calls, patterns and hidden names, the two lists filled, and the
// redraw), and beside that KtListDirectory of the same directory alone (the
// names sorted, no stat). Best and median of interleaved rounds; then how the
// dialog's time grows from the small directory to the large one, which should
// stay near the growth of the file count.
// Runs on a private Xvfb.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/KtDirConfig.h"
#include "base/KtListDirectory.h"
#include "bench/BenchDisplay.h"
#include "shell/XtAppHolder.h"
#include "widgets/KwFSDialog.h"
#include "widgets/KwUtil.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// n files named take_<i>.mot with a few bytes each, and 100 of them hidden.
std::string makeDirectory(const std::string& root, int n) {
  std::string dir = root + "/files" + std::to_string(n);
  std::filesystem::create_directories(dir);
  for (int i = 0; i < n; ++i) std::ofstream(dir + "/take_" + std::to_string(i) + ".mot") << i << "\n";
  KtList<KtStr> hidden;
  for (int i = 0; i < 100; ++i) KtSetHiddenFile(hidden, ("take_" + std::to_string(i * (n / 100)) + ".mot").c_str(), true);
  KtSaveDirConfig(hidden, dir.c_str());
  return dir;
}

struct Figures {
  std::vector<double> dialog, listing;
  double best(const std::vector<double>& t) const { return *std::min_element(t.begin(), t.end()); }
  double median(std::vector<double> t) const {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
  }
};

}  // namespace

int main() {
  XvfbServer server;
  if (!useBenchDisplay(server)) return 1;
  char program[] = "fsdialog_bench";
  char* argv[] = {program, nullptr};
  XtAppHolder holder(1, argv, "FSDialogBench");
  if (!holder.initialize()) return 1;

  char pattern[] = "/tmp/ztcl-fsdialog-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string root = pattern;
  std::string empty = root + "/empty";
  std::filesystem::create_directories(empty);
  const int sizes[] = {2000, 20000};
  std::vector<std::string> dirs;
  for (int n : sizes) dirs.push_back(makeDirectory(root, n));

  KwFSDialog dialog;
  dialog.setDirectory(empty.c_str(), false);
  dialog.create(holder.shell(), "fs");
  dialog.show();
  KwProcessPendingEvents(dialog.widget());

  const int rounds = 7;
  Figures figures[2];
  int listed[2] = {0, 0};
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      auto t0 = Clock::now();
      dialog.changeDirectory(dirs[size_t(k)].c_str());
      KwProcessPendingEvents(dialog.widget());
      figures[k].dialog.push_back(since(t0));
      dialog.changeDirectory(empty.c_str());
      KwProcessPendingEvents(dialog.widget());

      t0 = Clock::now();
      KtDArray<KtStr> names = KtListDirectory(dirs[size_t(k)].c_str(), 1, 1, nullptr);
      figures[k].listing.push_back(since(t0));
      listed[k] = names.count();
    }
  }
  dialog.changeDirectory(dirs[1].c_str());
  KtDArray<KtStr> texts;
  dialog.fileList().itemTexts(texts);
  int shown = texts.count();

  for (int k = 0; k < 2; ++k) {
    const Figures& f = figures[k];
    std::printf("%6d files  dialog scan best %8.4f s  median %8.4f s   KtListDirectory alone best %8.4f s  median "
                "%8.4f s  (%.1f x)\n",
                sizes[k], f.best(f.dialog), f.median(f.dialog), f.best(f.listing), f.median(f.listing),
                f.median(f.dialog) / f.median(f.listing));
  }
  std::printf("20,000 against 2,000 files: dialog %.1f x, KtListDirectory %.1f x (files 10 x); %d names listed, "
              "%d shown\n",
              figures[1].median(figures[1].dialog) / figures[0].median(figures[0].dialog),
              figures[1].median(figures[1].listing) / figures[0].median(figures[0].listing), listed[1], shown);

  dialog.hide();
  std::filesystem::remove_all(root);
  return 0;
}
