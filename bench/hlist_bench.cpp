// Prints what the hierarchical list costs as it fills and empties: n items
// appended at the top level and all of them removed again, n appended under
// one parent and that parent removed with its n descendants, n inserted each
// as the first child of one parent, for n = 1,000 and
// 10,000, beside a plain Motif list filled with the same n texts one by one
// (the list a user would otherwise pick). Best and median of five interleaved
// rounds, each on a new list, created but not yet managed, as a script fills
// it before `manage`. A fill is timed up to the row count, which has the
// list put its pending rows into the grid. Runs on a private Xvfb.
#include <Xm/Form.h>
#include <Xm/List.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchDisplay.h"
#include "shell/XtAppHolder.h"
#include "widgets/KwArgList.h"
#include "widgets/KwHList2.h"
#include "widgets/KwHListItem.h"

namespace {

class BenchItem : public KwHListItem {
public:
  explicit BenchItem(const KtStr& text) : text_(text) {}
  KtStr text() const override { return text_; }
  KwHListItem* duplicate(const KwHListItem*) const override { return nullptr; }

private:
  KtStr text_;
};

std::vector<KtStr> texts(int n) {
  std::vector<KtStr> out;
  for (int i = 0; i < n; ++i) out.push_back(KtStr().sprintf("take %05d", i));
  return out;
}

double timed(const std::function<void()>& work) {
  auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Figures {
  std::vector<double> topLevel, removeAll, underParent, removeParent, firstChild, xmList;
};

void round(Widget shell, int n, Figures& f) {
  std::vector<KtStr> names = texts(n);
  Widget form = XmCreateForm(shell, const_cast<char*>("round"), nullptr, 0);
  {
    KwHList2 list;
    list.create(form, KtStr("top"), KwArgList());
    f.topLevel.push_back(timed([&] {
      for (const KtStr& name : names) list.appendTopLevel(new BenchItem(name));
      list.rowCount();
    }));
    std::vector<KwHListItem*> items;
    for (int i = 0; i < list.rootItem()->childCount(); ++i) items.push_back(list.rootItem()->childAt(i));
    f.removeAll.push_back(timed([&] { list.removeAllChildren(list.rootItem()); }));
    for (KwHListItem* item : items) delete item;
  }
  {
    KwHList2 list;
    list.create(form, KtStr("nested"), KwArgList());
    BenchItem* parent = new BenchItem(KtStr("parent"));
    list.appendTopLevel(parent);
    f.underParent.push_back(timed([&] {
      for (const KtStr& name : names) list.appendChild(parent, new BenchItem(name));
      list.rowCount();
    }));
    f.removeParent.push_back(timed([&] { list.removeTopLevel(parent); }));
    parent->deleteDescendants();
    delete parent;
  }
  {
    KwHList2 list;
    list.create(form, KtStr("first"), KwArgList());
    BenchItem* parent = new BenchItem(KtStr("parent"));
    list.appendTopLevel(parent);
    f.firstChild.push_back(timed([&] {
      for (const KtStr& name : names) list.insertFirstChild(parent, new BenchItem(name));
      list.rowCount();
    }));
  }
  Widget xmList = XmCreateList(form, const_cast<char*>("plain"), nullptr, 0);
  f.xmList.push_back(timed([&] {
    for (const KtStr& name : names) {
      XmString s = XmStringCreateLocalized(const_cast<char*>(name.chars()));
      XmListAddItemUnselected(xmList, s, 0);
      XmStringFree(s);
    }
  }));
  XtDestroyWidget(form);
}

void print(const char* label, int n, std::vector<double> times, const std::vector<double>* beside) {
  std::sort(times.begin(), times.end());
  double best = times.front(), median = times[times.size() / 2];
  std::printf("%-32s n=%6d  best %9.4f s  median %9.4f s  %8.2f us/item", label, n, best, median, best * 1e6 / n);
  if (beside) {
    std::vector<double> other = *beside;
    std::sort(other.begin(), other.end());
    std::printf("  (%.2fx the XmList)", median / other[other.size() / 2]);
  }
  std::printf("\n");
}

}  // namespace

int main() {
  XvfbServer server;
  if (!useBenchDisplay(server)) return 1;
  char program[] = "hlist_bench";
  char* argv[] = {program, nullptr};
  XtAppHolder holder(1, argv, "HListBench");
  if (!holder.initialize()) return 1;
  for (int n : {1000, 10000}) {
    Figures f;
    for (int r = 0; r < 5; ++r) round(holder.shell(), n, f);
    print("XmList, n texts one by one", n, f.xmList, nullptr);
    print("HList, n items at the top level", n, f.topLevel, &f.xmList);
    print("HList, remove all n top-level", n, f.removeAll, nullptr);
    print("HList, n items under one parent", n, f.underParent, &f.xmList);
    print("HList, remove a parent of n", n, f.removeParent, nullptr);
    print("HList, n items each first child", n, f.firstChild, &f.xmList);
  }
  return 0;
}
