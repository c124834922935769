#pragma once
// Marker positions from blobs: the rays of the blobs assigned to a marker in a
// frame (KtBlobFrameSet.h) go into the marker's analysis record
// (KtMarkerRecord.h) with their weights, and the closest point of two or more
// rays becomes the record's measured position. The frame forms also take
// records into the fit's variable set, or out of it, as their markers are
// seen or lost. A marker is made of the rays of the first
// KtMarkerRecord::kMaxRays cameras that see it; further ones are ignored.
// Nothing here allocates or reports.

#include <cstdint>

#include "analysis/KtBlobFrameSet.h"
#include "analysis_kit/KtVector3d.h"

class KtActiveSet;
class KtBlob;
class KtMarkerRecord;

// The blobs of the record's marker (its id) in the frame: rayCount becomes
// their number and the record's rays their rays, with ray weights of the
// record's weight shared among them when weighted is set. With two or more the
// measured position becomes their closest point; with one it stays. With
// variables and enter set, a seen record that does not take part is attached;
// an unseen record without a pair that takes part is detached, and an unseen
// record with a pair that does not take part is attached. A record id outside
// the frame's markers counts as unseen.
void KtReconstructMarker(const KtBlobFrame& frame, KtMarkerRecord& record, KtActiveSet* variables, bool weighted,
                         bool enter);

// KtReconstructMarker with enter set for records[0 .. markerCount − 1] of
// frame f (null entries are skipped). Requires: records holds the frame's
// markerCount entries.
void KtReconstructFrame(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records, KtActiveSet* variables,
                        bool weighted);
// The short forms: with a variable set or without, weighted or not.
void KtReconstructFrame(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records,
                        KtActiveSet& variables);
void KtReconstructFrameUnweighted(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records,
                                  KtActiveSet& variables);
void KtReconstructFrame(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records);
void KtReconstructFrameUnweighted(const KtBlobFrameSet& set, uint32_t f, KtMarkerRecord* const* records);

// Attaches every one of the n records that does not take part.
void KtEnterMarkers(int n, KtMarkerRecord* const* records, KtActiveSet& variables);

// The point of two, three or four blobs weighted by reprojection: candidate
// points on the blobs' rays (the mutual closest points of two rays; for three
// and four the points nearest their common centroid), each weighted by the
// squared image distance between its blob and the reprojection in the blob's
// camera; a blob without a camera adds a distance of 0. When every distance
// is 0 the result is the mean of the candidates; rays too close to parallel
// for the centroid give the closest point of the rays.
void KtBlobPoint(KtVector3d& out, const KtBlob& b1, const KtBlob& b2);
void KtBlobPoint(KtVector3d& out, const KtBlob& b1, const KtBlob& b2, const KtBlob& b3);
void KtBlobPoint(KtVector3d& out, const KtBlob& b1, const KtBlob& b2, const KtBlob& b3, const KtBlob& b4);
