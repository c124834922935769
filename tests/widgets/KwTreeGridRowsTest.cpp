/*
 * Checks KwTreeGridRows against a vector of ModelRow kept in display order. Each step edits both,
 * then check compares every query with what the vector implies; shownRows supplies the visibility
 * that collapsing produces. Insertion writes a handle per row into a caller's array. A handle
 * together with the row's data must find the row wherever it moves, and must find nothing after
 * the row is erased.
 */
#include "widgets/KwTreeGridRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ZTCL_TEST_FILE_ID {

namespace {

// What a row is in the model: a plain vector in display order.
struct ModelRow {
  // The level ranges from 0 to 4.
  int level;
  bool expands, expanded, selected;
  int width;
  intptr_t id;
  // The handle is -1 until insertion fills it.
  int handle;
};

// Ids never repeat, so each row's data pointer is unique and comparable.
void* dataOf(intptr_t id) { return reinterpret_cast<void*>(id); }

// The shown flags as the grid once worked them out, walking every row.
std::vector<bool> shownRows(const std::vector<ModelRow>& rows) {
  std::vector<bool> shown(rows.size(), false);
  // Holds the level of the collapsed expandable row that hides the rows below it, or -1. For
  // example, levels 0 (expands, collapsed), 1, 2, 0 give shown flags true, false, false, true.
  int hiddenBelow = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (hiddenBelow >= 0 && rows[i].level > hiddenBelow) continue;
    // Only a shown row sets or clears the hiding level. Collapsed rows inside a hidden run change
    // nothing, and a row that is expanded but does not expand hides nothing.
    hiddenBelow = rows[i].expands && !rows[i].expanded ? rows[i].level : -1;
    shown[i] = true;
  }
  return shown;
}

}  // namespace

// Random insertions (in one place and scattered), deletions of ranges,
// expanding, collapsing, selecting and widths, checked against a plain
// vector after every step: the order, the shown rows and their places, the
// selected rows, the widest shown row, and every handle, live or deleted.
TEST(KwTreeGridRows, FollowsAPlainListThroughRandomEdits) {
  // The fixed seed makes every run take the same steps.
  std::mt19937 random(7151);
  KwTreeGridRows rows;
  std::vector<ModelRow> model;
  std::vector<std::pair<int, intptr_t>> deleted;  // handle, id
  intptr_t nextId = 1;
  auto newRows = [&](size_t n, std::vector<KwTreeGridRows::Row>& records, std::vector<ModelRow>& added) {
    for (size_t i = 0; i < n; ++i) {
      // Levels jump freely; half the rows expand, two thirds are expanded, and widths are below
      // 500.
      ModelRow m{int(random() % 5), random() % 2 == 0, random() % 3 != 0, false, int(random() % 500), nextId++, -1};
      KwTreeGridRows::Row r;
      r.level = m.level;
      r.expands = m.expands;
      r.expanded = m.expanded;
      r.width = m.width;
      r.data = dataOf(m.id);
      records.push_back(r);
      added.push_back(m);
    }
  };
  auto check = [&](int step) {
    // An assertion, because the per-row lookups below would run past the end on a count mismatch.
    ASSERT_EQ(rows.count(), int(model.size())) << "step " << step;
    std::vector<bool> shown = shownRows(model);
    int shownSoFar = 0, widest = 0;
    std::vector<int> selected;
    for (int i = 0; i < int(model.size()); ++i) {
      const ModelRow& m = model[size_t(i)];
      ASSERT_EQ(rows.at(i).data, dataOf(m.id)) << "step " << step << " row " << i;
      EXPECT_EQ(rows.at(i).level, m.level) << "step " << step;
      EXPECT_EQ(rows.handleOf(i), m.handle) << "step " << step;
      EXPECT_EQ(rows.rowOf(m.handle, dataOf(m.id)), i) << "step " << step;
      ASSERT_EQ(rows.isShown(i), bool(shown[size_t(i)])) << "step " << step << " row " << i;
      EXPECT_EQ(rows.shownBefore(i), shownSoFar) << "step " << step << " row " << i;
      if (shown[size_t(i)]) {
        EXPECT_EQ(rows.shownIndex(i), shownSoFar) << "step " << step;
        EXPECT_EQ(rows.rowAtShown(shownSoFar), i) << "step " << step;
        widest = std::max(widest, m.width);
        ++shownSoFar;
      } else {
        EXPECT_EQ(rows.shownIndex(i), -1) << "step " << step;
      }
      if (m.selected) selected.push_back(i);
    }
    EXPECT_EQ(rows.shownCount(), shownSoFar) << "step " << step;
    // One past the last shown place gives -1.
    EXPECT_EQ(rows.rowAtShown(shownSoFar), -1) << "step " << step;
    EXPECT_EQ(rows.widestShown(), widest) << "step " << step;
    EXPECT_EQ(rows.selectedCount(), int(selected.size())) << "step " << step;
    EXPECT_EQ(rows.selectedRowList(), selected) << "step " << step;
    std::vector<char> flags;
    for (const ModelRow& m : model) flags.push_back(m.selected ? 1 : 0);
    EXPECT_EQ(rows.selectedFlags(), flags) << "step " << step;
    if (!model.empty()) {
      EXPECT_TRUE(rows.isLast(model.back().handle, dataOf(model.back().id))) << "step " << step;
      // The first row may be last only when it is the only row.
      EXPECT_FALSE(rows.isLast(model.front().handle, dataOf(model.front().id)) && model.size() > 1) << "step " << step;
    }
    // Even if a handle is given out again, the old id's data differs, so no lookup may succeed.
    for (auto [handle, id] : deleted) EXPECT_EQ(rows.rowOf(handle, dataOf(id)), -1) << "step " << step;
  };
  for (int step = 0; step < 600; ++step) {
    int n = int(model.size());
    switch (random() % 10) {
      case 0:
      case 1: {  // a run in one place
        std::vector<KwTreeGridRows::Row> records;
        std::vector<ModelRow> added;
        newRows(1 + random() % 40, records, added);
        // Any gap from before the first row to after the last.
        int at = int(random() % (n + 1));
        std::vector<int> handles(records.size());
        rows.insert(at, records, handles.data());
        for (size_t i = 0; i < added.size(); ++i) added[i].handle = handles[i];
        model.insert(model.begin() + at, added.begin(), added.end());
        break;
      }
      case 2: {  // scattered, some in the same place
        std::vector<KwTreeGridRows::Row> records;
        std::vector<ModelRow> added;
        newRows(1 + random() % 12, records, added);
        std::vector<int> before;
        // Places refer to the rows before this insertion; equal places put several records in one
        // gap.
        for (size_t i = 0; i < records.size(); ++i) before.push_back(int(random() % (n + 1)));
        std::sort(before.begin(), before.end());
        std::vector<int> handles(records.size());
        rows.insertAt(records, before, handles.data());
        // Inserting from the back keeps the earlier places valid. At an equal place a lower index
        // goes in later, in front, so the records stay in their given order.
        for (size_t i = records.size(); i-- > 0;) {
          added[i].handle = handles[i];
          model.insert(model.begin() + before[i], added[i]);
        }
        break;
      }
      case 3:
      case 4: {
        if (n == 0) break;
        // From one to 30 rows, clipped at the end.
        int first = int(random() % n), last = std::min(n, first + 1 + int(random() % 30));
        int selected = 0;
        for (int i = first; i < last; ++i) {
          selected += model[size_t(i)].selected;
          deleted.emplace_back(model[size_t(i)].handle, model[size_t(i)].id);
        }
        // Erasing returns how many selected rows went with the range.
        EXPECT_EQ(rows.erase(first, last), selected) << "step " << step;
        model.erase(model.begin() + first, model.begin() + last);
        break;
      }
      case 5:
        if (n > 0) {
          int row = int(random() % n);
          model[size_t(row)].expanded = !model[size_t(row)].expanded;
          rows.setExpanded(row, model[size_t(row)].expanded);
        }
        break;
      case 6:
        if (n > 0) {
          int row = int(random() % n);
          model[size_t(row)].expands = !model[size_t(row)].expands;
          rows.setExpands(row, model[size_t(row)].expands);
        }
        break;
      case 7:
        if (n > 0) {
          int row = int(random() % n);
          model[size_t(row)].selected = !model[size_t(row)].selected;
          rows.setSelected(row, model[size_t(row)].selected);
        }
        break;
      case 8: {  // many rows at once (a few, one by one), some twice
        std::vector<int> chosen;
        bool on = random() % 2 == 0;
        // Either a third of the rows or three picks. Picks may repeat, which is harmless since all
        // take the same state.
        size_t many = n == 0 ? 0 : random() % 2 ? size_t(n) / 3 : 3;
        for (size_t i = 0; i < many; ++i) chosen.push_back(int(random() % n));
        for (int row : chosen) model[size_t(row)].selected = on;
        rows.setSelected(chosen, on);
        break;
      }
      default:
        if (n > 0) {
          int row = int(random() % n);
          model[size_t(row)].width = int(random() % 800);
          rows.setWidth(row, model[size_t(row)].width);
        }
        break;
    }
    check(step);
    // An assertion in check only leaves the lambda, so the loop must stop here.
    if (HasFatalFailure()) return;
  }
  rows.clear();
  EXPECT_EQ(rows.count(), 0);
  EXPECT_EQ(rows.shownCount(), 0);
  // After clear, a former handle finds nothing; with an empty model, handle 0 and null data are
  // tried.
  EXPECT_EQ(rows.rowOf(model.empty() ? 0 : model.front().handle, model.empty() ? nullptr : dataOf(model.front().id)),
            -1);
}

}  // namespace ZTCL_TEST_FILE_ID
