// Prints what selection by pattern costs in the two lists: a scrolled list
// (KwList) and a tree (KwHList2, 100 parents of n/100 leaves each) of n = 2,000
// and 20,000 items, one pattern applied through the pattern dialog as a user
// would, in browse selection (the next match is selected) and in multiple
// selection (all matches, every tenth item, are selected). Beside them the
// bare KtStrMatcher loop over the same texts, upper-cased beforehand, which is
// what matching alone costs. Best and median of five interleaved rounds. Runs
// on a private Xvfb.
#include <Xm/Form.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/KtStrMatcher.h"
#include "bench/BenchDisplay.h"
#include "shell/XtAppHolder.h"
#include "widgets/KwArgList.h"
#include "widgets/KwHList2.h"
#include "widgets/KwHListItem.h"
#include "widgets/KwList.h"
#include "widgets/KwPatternDialog.h"
#include "widgets/KwTextField.h"

namespace {

class BenchItem : public KwHListItem {
public:
  explicit BenchItem(const KtStr& text) : text_(text) {}
  KtStr text() const override { return text_; }
  KwHListItem* duplicate(const KwHListItem*) const override { return nullptr; }

private:
  KtStr text_;
};

// Every tenth text holds "marker".
std::vector<KtStr> texts(int n) {
  std::vector<KtStr> out;
  for (int i = 0; i < n; ++i) out.push_back(KtStr().sprintf(i % 10 == 3 ? "Take %05d marker" : "take %05d", i));
  return out;
}

const char* const kPattern = "MARKER";

double timed(const std::function<void()>& work) {
  auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Figures {
  std::vector<double> listBrowse, listMultiple, treeBrowse, treeMultiple, matcher;
};

void applyPattern(KwPatternDialog* dialog, const std::function<void()>& select) {
  KwTextFieldSetString(dialog->patternText(), kPattern);
  select();
}

double listRound(Widget form, const std::vector<KtStr>& names, int policy) {
  KwList list;
  list.setSelectionPolicy(policy);
  list.setWantTitleButtons(true);
  list.setWantPatternButton(true);
  list.create(form, "list");
  KtArray<KtStr> array;
  KtArray<void*> data;
  for (const KtStr& name : names) {
    array.append(name);
    data.append(nullptr);
  }
  list.appendItems(array, data);
  return timed([&] { applyPattern(list.patternDialog(), [&] { list.selectByPattern(); }); });
}

double treeRound(Widget form, const std::vector<KtStr>& names, int policy) {
  KwHList2 list;
  list.setSelectionPolicy(policy);
  list.setWantTitleButtons(true);
  list.setWantPatternButton(true);
  list.create(form, KtStr("tree"), KwArgList());
  size_t perParent = names.size() / 100;
  for (size_t p = 0; p < 100; ++p) {
    BenchItem* parent = new BenchItem(KtStr().sprintf("parent %d", int(p)));
    for (size_t i = 0; i < perParent; ++i) parent->appendChild(new BenchItem(names[p * perParent + i]));
    list.appendTopLevel(parent);
  }
  return timed([&] { applyPattern(list.patternDialog(), [&] { list.selectByPattern(); }); });
}

void round(Widget shell, int n, Figures& f) {
  std::vector<KtStr> names = texts(n);
  Widget form = XmCreateForm(shell, const_cast<char*>("round"), nullptr, 0);
  f.listBrowse.push_back(listRound(form, names, 1));
  f.listMultiple.push_back(listRound(form, names, 2));
  f.treeBrowse.push_back(treeRound(form, names, 1));
  f.treeMultiple.push_back(treeRound(form, names, 2));
  // The lists match upper-cased texts against the upper-cased pattern.
  std::vector<KtStr> upper = names;
  for (KtStr& name : upper) name.toUpper();
  KtStrMatcher matcher;
  int matches = 0;
  f.matcher.push_back(timed([&] {
    matcher.setPattern("*MARKER*", true);
    for (const KtStr& name : upper) matches += matcher.match(name.chars());
  }));
  if (matches != n / 10) std::printf("unexpected match count %d\n", matches);
  XtDestroyWidget(form);
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void print(const char* label, int n, std::vector<double> times, const std::vector<double>* beside) {
  std::sort(times.begin(), times.end());
  std::printf("%-34s n=%6d  best %9.4f s  median %9.4f s  %8.3f us/item", label, n, times.front(),
              median(times), times.front() * 1e6 / n);
  if (beside) std::printf("  (%.1fx the bare matcher)", median(times) / median(*beside));
  std::printf("\n");
}

}  // namespace

int main() {
  XvfbServer server;
  if (!useBenchDisplay(server)) return 1;
  char program[] = "list_pattern_bench";
  char* argv[] = {program, nullptr};
  XtAppHolder holder(1, argv, "ListPatternBench");
  if (!holder.initialize()) return 1;
  for (int n : {2000, 20000}) {
    Figures f;
    for (int r = 0; r < 5; ++r) round(holder.shell(), n, f);
    print("KtStrMatcher loop", n, f.matcher, nullptr);
    print("KwList, browse (next match)", n, f.listBrowse, &f.matcher);
    print("KwList, multiple (all matches)", n, f.listMultiple, &f.matcher);
    print("KwHList2, browse (next match)", n, f.treeBrowse, &f.matcher);
    print("KwHList2, multiple (all matches)", n, f.treeMultiple, &f.matcher);
  }
  return 0;
}
