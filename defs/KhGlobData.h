#pragma once
// KhGlobData labels the 2D observations of the cameras: per frame and camera a
// KhGlobRecord lists, observation by observation, the glob id (the 3D point the
// observation belongs to); ids below 1 leave an observation unlabelled. The
// glob data owns its records and keeps them sorted by frame, then camera.
// Its text form is the glob id data file: whole files are read decompressing
// and written through the compressing stream; what the writer writes the
// reader reads back. A single frame can be read into a per-camera array of
// records (index camera id - 1) that the caller owns. Failures go to the global
// message stack; readers stop at the first one.

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "base/KtArray.h"
#include "base/KtList.h"

// One camera's labels in one frame. A plain record.
class KhGlobRecord {
public:
  // Some glob id is above 0.
  bool hasGlobs() const;
  // True when the record holds id; index (when given) is its first position.
  bool indexOfGlob(int id, int* index = nullptr) const;
  // The highest glob id; 0 for none (ids below 0 count as 0).
  int maxGlobId() const;
  // The ids become the list's values in order, each cut to 16 bits.
  void setGlobIds(const KtList<int>& ids);

  int frameId = -1;
  int cameraId = -1;
  // Set while a reader has not yet parsed the record's glob line to the end.
  uint8_t incomplete = 0;
  KtDArray<short> globIds;
};

class KhGlobData {
public:
  // Camera ids a single-frame read accepts; the per-camera array never grows beyond.
  static const int kMaxCameraId = 10000;

  KhGlobData() = default;
  KhGlobData(const KhGlobData& other);
  KhGlobData& operator=(const KhGlobData& other);
  ~KhGlobData();

  void clear();
  // Same records in the same order: frame, camera and ids.
  bool operator==(const KhGlobData& other) const;

  // A record of count zero ids in its sorted place (after equal ones); owned by the glob data.
  KhGlobRecord* addRecord(int frameId, int cameraId, int count);
  KhGlobRecord* addCopy(const KhGlobRecord& record);
  // Requires: no null entry.
  void addCopies(const KtArray<KhGlobRecord*>& records);
  // Takes the record into its sorted place. A record whose frame and camera are
  // already present is refused with an error and stays the caller's.
  bool insertSorted(KhGlobRecord* record);

  // The records of the frame, in order; the caller owns the list, not the records.
  std::unique_ptr<KtList<KhGlobRecord*> > recordsOfFrame(int frameId) const;
  KhGlobRecord* findRecord(int frameId, int cameraId);
  const KhGlobRecord* findRecord(int frameId, int cameraId) const;
  bool hasFrame(int frameId) const;
  // Highest values over all records; 0 when empty (values below 0 count as 0).
  int maxFrameId() const;
  int maxCameraId() const;
  int maxGlobId() const;
  bool hasGlobs() const;
  void clearIncompleteFlags();
  bool anyIncomplete() const;
  const KtList<KhGlobRecord*>& records() const { return records_; }

  // The per-camera form of one frame.
  static int maxGlobId(const KtArray<KhGlobRecord*>& records);
  // For every labelled observation (id g >= 1) of every record: position k goes
  // to indices[g - 1] and the record's camera id to cameras[g - 1], at slot
  // counters[g - 1], which then grows. Arrays too small for the data are grown.
  static void collectObservations(KtArray<KtDArray<int> >& indices, KtArray<KtDArray<int> >& cameras,
                                  KtArray<int>& counters, const KtArray<KhGlobRecord*>& records);

  // ---- the glob id data file ----
  // With the record's frame id set: the rest of its frame line and its glob line.
  static void readCameraLine(KhGlobRecord& record, std::istream& in);
  // Replaces the records by those of the stream; any error leaves none.
  void read(std::istream& in);
  // Through the decompressing stream, into fresh records that replace these
  // only when the whole file was read: a failed load leaves the data as it
  // was. True when no error tops the stack afterwards.
  bool load(const char* fileName);
  // The records of one frame into perCamera[camera id - 1] (grown as needed, not
  // emptied first); the caller owns the records stored there.
  static void readFrame(std::istream& in, int frameId, KtDArray<KhGlobRecord*>& perCamera);
  static bool loadFrame(const char* fileName, int frameId, KtDArray<KhGlobRecord*>& perCamera);
  // Number of frames, highest camera id, first and last frame id.
  static void scanFileStats(std::istream& in, int& numFrames, int& maxCamera, int& firstFrame, int& lastFrame);
  static bool scanFile(const char* fileName, int& numFrames, int& maxCamera, int& firstFrame, int& lastFrame);
  static void frameAndCameraCounts(std::istream& in, int& numFrames, int& maxCamera);
  // The outputs are set only when the scan succeeded.
  static bool frameAndCameraCounts(const char* fileName, int& numFrames, int& maxCamera);
  static void writeCameraLine(const KhGlobRecord& record, std::ostream& out);
  // Every record with a glob id above 0, in order.
  void write(std::ostream& out) const;
  // Through the compressing stream; true when every write, the close and the compressor succeeded.
  bool save(const char* fileName) const;

private:
  KtList<KhGlobRecord*> records_;
};
