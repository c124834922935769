#pragma once
// TclwKwHListWidget gives scripts the hierarchical list KwHList2 as the Tcl
// class "HList" (createkwhlist). Scripts add text items at the top level or
// under an item and name them by small integer ids: the index of the item's
// entry in the item table. Freed ids are handed out again, the last freed
// first; removeallitems starts the ids from 0 again. Rows are the grid's rows,
// counted from 0 (the rows under a closed item count too). The methods that
// take positions work on rows as the list's (KwList) work on positions;
// selecteditem and selectitem work on ids. selectitem and selectitemposition
// select the item alone under every policy, as a click on its row does, and
// move the anchor of a Shift+click to it.
//
// Ownership: the wrapper owns its KwHList2 and, through it, every item in the
// tree; an item whose parent id was refused is deleted at once and its id
// stays used up. Removing an item frees the ids of its whole subtree. Once
// the list's widgets are gone (TclwWidgetObject.h) the wrapper deletes the
// list with its items and the grid's rows, the item table and its script
// closures. When the wrapper goes it destroys the list's widgets if they
// still exist, then deletes what is left.

#include "base/KtArray.h"
#include "widgets/KwHListItem.h"
#include "widgets/TclwWidgetObject.h"

class KwHList2;

// Runs the closure's script (a TclwScriptClosure); a failure goes to standard error.
void TclwHListScriptCallback(KwHList2* list, void* closure);

class TclwKwHListWidget : public TclwWidgetObject {
public:
  // The items scripts add: a text and the item's id.
  class TextItem : public KwHListItem {
  public:
    TextItem(const KtStr& text, int id) : text_(text), id_(id) {}
    KtStr text() const override { return text_; }
    void setText(const KtStr& text) { text_ = text; }
    KwHListItem* duplicate(const KwHListItem*) const override { return nullptr; }
    int id() const { return id_; }

  private:
    KtStr text_;
    int id_;
  };

  // An entry of the item table: the item (null when free or used up) and the
  // next id of the free chain (-1 at its end).
  struct ItemEntry {
    TextItem* item = nullptr;
    int32_t nextFree = -1;
  };

  TclwKwHListWidget();
  ~TclwKwHListWidget() override;

  // Null path: "HList", "Widget", "Object"; otherwise as every wrapper.
  const KtDArray<KtStr>& classes(const KtStr& path) override;
  // The "HList" options, then those of every widget.
  int applyOptions(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv, int& i,
                   KwArgList& args, KtStr& name, Widget colourWidget) override;

  // The create command's work: options, then the list's widgets under parent's
  // widget. Result: the message on failure (the caller deletes the wrapper).
  int create(TclwWidgetObject* parent, TclHandler* handler, int argc, const char** argv);

  // Null once the widgets are gone and the parts released.
  KwHList2* list() const { return list_; }
  // The item of an id; null outside the table or for a free id.
  TextItem* itemAt(int id) const;

  static void registerCommands(TclHandler* handler);
  static int handleCommand(int argc, const char** argv, void* record);
  // Runs HList:<method>. Result: the method's value or the message;
  // "Widget has been destroyed" once the list's widgets are gone.
  // Side effects: selection scripts may run.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv);

protected:
  void releaseParts() override;

private:
  // Takes an id (the free head, or a new entry) and stores a new item in it.
  int newItem(const char* text);
  // Clears the entry, puts its id on the free chain, deletes the item.
  void freeItem(int id);
  // Deletes every item of the table and empties it.
  void clearItems();
  int addItem(TclInterp* interp, int argc, const char** argv);
  int removeItem(TclInterp* interp, const char* word);
  // Removes the item with its subtree from the tree and frees their ids.
  void removeItem(TextItem* item);
  // A row from 0 to the row count - 1, else "Invalid position".
  int readRow(TclInterp* interp, const char* word, int* row);
  int selectItemById(TclInterp* interp, const char* word);
  // What selectitem and selectitemposition do: the item alone, as a click.
  void selectAlone(KwHListItem* item);
  int selectRows(TclInterp* interp, const char* list);

  KwHList2* list_;
  KtArray<ItemEntry> items_;
  int32_t freeHead_ = -1;
  KtDArray<TclwScriptClosure*> listClosures_;
};
