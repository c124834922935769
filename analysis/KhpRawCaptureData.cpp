/*
 * Deletes the cameras a raw capture owns when the capture is destroyed.
 */
#include "analysis/KhpRawCaptureData.h"

#include "analysis/KhpCameraList.h"

KhpRawCaptureData::~KhpRawCaptureData() { KhpDeleteCameras(cameraOwners); }
