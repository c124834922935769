/*
 * Keeps one record of glob ids per frame and camera, owned through a list of raw pointers that
 * stays sorted by frame, then camera. addRecord and insertSorted find a record's place by walking
 * the list with a cursor, with a shortcut when the record goes after the current last one. Copy
 * construction and assignment deep-copy every record, while clear and the destructor delete them.
 * The queries scan the whole list. The static helpers work instead on an array indexed by camera
 * id - 1, and maxGlobId and collectObservations skip its null entries.
 */
#include "defs/KhGlobData.h"

#include "base/KtMessageStack.h"

// ---- KhGlobRecord ----

bool KhGlobRecord::hasGlobs() const {
  // Ids of 0 or below mean an unlabelled observation.
  for (short id : globIds)
    if (id > 0) return true;
  return false;
}

// A linear search; when an id repeats, the first position is reported.
bool KhGlobRecord::indexOfGlob(int id, int* index) const {
  for (int k = 0; k < globIds.count(); ++k)
    if (globIds[k] == id) {
      if (index) *index = k;
      return true;
    }
  return false;
}

int KhGlobRecord::maxGlobId() const {
  // Starting at 0 means an empty record, or one with only negative ids, answers 0.
  int highest = 0;
  for (short id : globIds)
    if (id > highest) highest = id;
  return highest;
}

void KhGlobRecord::setGlobIds(const KtList<int>& ids) {
  // Values outside the range of short do not keep their value when converted.
  globIds.resize(int(ids.count()));
  int k = 0;
  for (KtListReadCursor<int> c(&ids); !c.atEnd(); c.next()) globIds[k++] = short(c.item());
}

// ---- KhGlobData ----

namespace {

// a comes after b in the sort order (frame, then camera).
bool after(const KhGlobRecord& a, const KhGlobRecord& b) {
  // The comparison is strict, so records with equal frame and camera are never "after" each other.
  return a.frameId > b.frameId || (a.frameId == b.frameId && a.cameraId > b.cameraId);
}

KhGlobRecord* lastRecord(const KtList<KhGlobRecord*>& list) {
  KtDLListNode* node = list.lastNode();
  // Each list node stores a pointer to the KhGlobRecord*, hence the cast and the double
  // dereference. An empty list gives null.
  return node ? *static_cast<KhGlobRecord**>(node->data) : nullptr;
}

}  // namespace

// Starts from an empty list, so the clear inside assignment has nothing to delete.
KhGlobData::KhGlobData(const KhGlobData& other) { *this = other; }

KhGlobData& KhGlobData::operator=(const KhGlobData& other) {
  // Without this guard, clear would delete the source's records before they were copied.
  if (this == &other) return *this;
  clear();
  for (KtListReadCursor<KhGlobRecord*> c(&other.records_); !c.atEnd(); c.next()) {
    const KhGlobRecord* r = c.item();
    KhGlobRecord* copy = new KhGlobRecord;
    copy->frameId = r->frameId;
    // The incomplete flag is not copied, so copies start at 0.
    copy->cameraId = r->cameraId;
    copy->globIds = r->globIds;
    records_.append(copy);
  }
  return *this;
}

KhGlobData::~KhGlobData() { clear(); }

void KhGlobData::clear() {
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next()) delete c.item();
  records_.clear();
}

bool KhGlobData::operator==(const KhGlobData& other) const {
  // Counts are compared first, so cursor b can never run past its end in the loop.
  if (records_.count() != other.records_.count()) return false;
  KtListReadCursor<KhGlobRecord*> b(&other.records_);
  for (KtListReadCursor<KhGlobRecord*> a(&records_); !a.atEnd(); a.next(), b.next()) {
    const KhGlobRecord* x = a.item();
    const KhGlobRecord* y = b.item();
    if (x->frameId != y->frameId || x->cameraId != y->cameraId || x->globIds.count() != y->globIds.count())
      return false;
    for (int k = 0; k < x->globIds.count(); ++k)
      if (x->globIds[k] != y->globIds[k]) return false;
  }
  return true;
}

KhGlobRecord* KhGlobData::addRecord(int frameId, int cameraId, int count) {
  KhGlobRecord* r = new KhGlobRecord;
  r->frameId = frameId;
  r->cameraId = cameraId;
  r->globIds.resize(count);
  KhGlobRecord* last = lastRecord(records_);
  // This shortcut appends in constant time when records arrive in order.
  if (last && after(*r, *last)) {
    records_.append(r);
    return r;
  }
  KtDLListCursor c(&records_);
  while (!c.atEnd() && !after(**static_cast<KhGlobRecord**>(c.data()), *r)) c.next();
  // The node's data is a heap-allocated pointer to the record, matching what lastRecord and the
  // cursors read.
  c.insertBefore(new KhGlobRecord*(r));
  return r;
}

KhGlobRecord* KhGlobData::addCopy(const KhGlobRecord& record) {
  KhGlobRecord* r = addRecord(record.frameId, record.cameraId, record.globIds.count());
  // addRecord already sized globIds to the source's count, so this indexing fits.
  for (int k = 0; k < record.globIds.count(); ++k) r->globIds[k] = record.globIds[k];
  return r;
}

void KhGlobData::addCopies(const KtArray<KhGlobRecord*>& records) {
  for (const KhGlobRecord* r : records) addCopy(*r);
}

bool KhGlobData::insertSorted(KhGlobRecord* record) {
  KhGlobRecord* last = lastRecord(records_);
  // An empty list takes the record directly.
  if (!last || after(*record, *last)) {
    records_.append(record);
    return true;
  }
  KtDLListCursor c(&records_);
  for (; !c.atEnd(); c.next()) {
    const KhGlobRecord* r = *static_cast<KhGlobRecord**>(c.data());
    if (after(*r, *record)) break;
    // A record with an equal key met before any later one means a duplicate. It is refused and not
    // taken over.
    if (r->frameId == record->frameId && r->cameraId == record->cameraId) {
      KtPushError("Frame %d, camera %d is duplicated.", record->frameId, record->cameraId);
      return false;
    }
  }
  c.insertBefore(new KhGlobRecord*(record));
  return true;
}

std::unique_ptr<KtList<KhGlobRecord*> > KhGlobData::recordsOfFrame(int frameId) const {
  // The list holds the same pointers as records_; they stay valid only until clear deletes them.
  std::unique_ptr<KtList<KhGlobRecord*> > list(new KtList<KhGlobRecord*>);
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next())
    if (c.item()->frameId == frameId) list->append(c.item());
  return list;
}

KhGlobRecord* KhGlobData::findRecord(int frameId, int cameraId) {
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next())
    if (c.item()->frameId == frameId && c.item()->cameraId == cameraId) return c.item();
  return nullptr;
}

const KhGlobRecord* KhGlobData::findRecord(int frameId, int cameraId) const {
  // The const_cast only reuses the search; nothing is modified.
  return const_cast<KhGlobData*>(this)->findRecord(frameId, cameraId);
}

bool KhGlobData::hasFrame(int frameId) const {
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next())
    if (c.item()->frameId == frameId) return true;
  return false;
}

int KhGlobData::maxFrameId() const {
  int highest = 0;
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next())
    if (c.item()->frameId > highest) highest = c.item()->frameId;
  return highest;
}

int KhGlobData::maxCameraId() const {
  int highest = 0;
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next())
    if (c.item()->cameraId > highest) highest = c.item()->cameraId;
  return highest;
}

int KhGlobData::maxGlobId() const {
  int highest = 0;
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next()) {
    int id = c.item()->maxGlobId();
    if (id > highest) highest = id;
  }
  return highest;
}

bool KhGlobData::hasGlobs() const {
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next())
    if (c.item()->hasGlobs()) return true;
  return false;
}

void KhGlobData::clearIncompleteFlags() {
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next()) c.item()->incomplete = 0;
}

bool KhGlobData::anyIncomplete() const {
  for (KtListReadCursor<KhGlobRecord*> c(&records_); !c.atEnd(); c.next())
    if (c.item()->incomplete) return true;
  return false;
}

int KhGlobData::maxGlobId(const KtArray<KhGlobRecord*>& records) {
  int highest = 0;
  for (const KhGlobRecord* r : records)
    if (r && r->maxGlobId() > highest) highest = r->maxGlobId();
  return highest;
}

void KhGlobData::collectObservations(KtArray<KtDArray<int> >& indices, KtArray<KtDArray<int> >& cameras,
                                     KtArray<int>& counters, const KtArray<KhGlobRecord*>& records) {
  // Only the counters already present are reset; slots for higher ids are added as those ids are
  // met.
  for (int& n : counters) n = 0;
  for (const KhGlobRecord* r : records) {
    if (!r) continue;
    for (int k = 0; k < r->globIds.count(); ++k) {
      int g = r->globIds[k];
      if (g < 1) continue;
      if (g > counters.count()) counters.resize(g);
      if (g > indices.count()) indices.resize(g);
      if (g > cameras.count()) cameras.resize(g);
      // For a record of camera 2 with ids {3, 0, 1}: id 3 grows the arrays to 3 and stores
      // position 0 and camera 2 at slot 0 of entry 2; id 0 is skipped; id 1 stores position 2 and
      // camera 2 at slot 0 of entry 0.
      int slot = counters[g - 1];
      if (slot >= indices[g - 1].count()) indices[g - 1].resize(slot + 1);
      if (slot >= cameras[g - 1].count()) cameras[g - 1].resize(slot + 1);
      indices[g - 1][slot] = k;
      cameras[g - 1][slot] = r->cameraId;
      counters[g - 1] = slot + 1;
    }
  }
}
