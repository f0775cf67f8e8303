/*
 * Chooses the recorder class by the stream kinds the opened driver claims and hands the device to
 * it, or returns null with an error text.
 */
#include "videolink/record/dvrecorder.h"

#include "videolink/record/dvrecdev.h"
#include "videolink/record/mpeg4rec.h"
#include "videolink/record/mpgrec.h"

namespace {

constexpr int kUnsupportedFormat = 7;  // "Nicht unterst\xFCtztes DV-Format."

// Closes and frees the device; null for the factory's result.
CDvRecorder* Discard(CDvRecordingDevice* device) {
  // Close comes before delete because the device's destructor asserts that no library is loaded.
  device->Close();
  delete device;
  return nullptr;
}

}  // namespace

CDvRecorder::CDvRecorder() = default;

CDvRecorder::~CDvRecorder() = default;

BOOL CDvRecorder::ShowPreview(BOOL, const char*) { return FALSE; }

CDvRecorder* CDvRecorder::Create(CString& errorText, const char* driverPath) {
  auto* device = new CDvRecordingDevice;
  if (!device->Open(driverPath)) {
    device->GetLastError(errorText);
    delete device;  // a failed Open leaves nothing loaded
    return nullptr;
  }
  DVDEVINFOSTRUCT info{};
  if (!device->Info(&info)) {
    device->GetLastError(errorText);
    return Discard(device);
  }
  // Flags 0x0006 (MPEG-2 and MPEG-4) end here and never reach the MPEG-4 test.
  if (info.wFlags & (DVDEV_MPEG1 | DVDEV_MPEG2)) return new CMpgRecorder(device);
  if (info.wFlags & DVDEV_MPEG4) {
    CDvRecorder* recorder = CMpeg4Recorder::Create(device, driverPath, errorText);
    // On null the device still belongs to this function, which must close and free it.
    return recorder ? recorder : Discard(device);
  }
  GetRecordingErrorText(kUnsupportedFormat, errorText);
  return Discard(device);
}
