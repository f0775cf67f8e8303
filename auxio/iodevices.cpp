/*
 * Turns each operation of three auxiliary devices into one driver command sent through CAddDev.
 * Close releases the device before closing it, whatever the release returned. Each destructor
 * calls its own class's Close, because the base destructor can no longer reach a derived override.
 */
#include "auxio/iodevices.h"

namespace {

// The photic stimulator's initialisation and release take the value 1; the digital devices' take 0.
const intptr_t kPhoticParameter = 1;

}  // namespace

CDinDev::~CDinDev() { Close(); }

int CDinDev::Close() {
  Release();
  return CAddDev::Close();
}

int CDinDev::Init() { return InitDevice(KVDRV_DIN_INIT, 0); }

int CDinDev::Release() { return ReleaseDevice(KVDRV_DIN_RELEASE, 0); }

WORD CDinDev::Read() {
  WORD value = 0;
  // The command takes the address of the result. A failure gives 0, which the value alone does not
  // tell from an input word of 0.
  if (!SendRunning(KVDRV_DIN_READ, reinterpret_cast<intptr_t>(&value))) return 0;
  return value;
}

CDoutDev::~CDoutDev() { Close(); }

int CDoutDev::Close() {
  Release();
  return CAddDev::Close();
}

int CDoutDev::Init() { return InitDevice(KVDRV_DOUT_INIT, 0); }

int CDoutDev::Release() { return ReleaseDevice(KVDRV_DOUT_RELEASE, 0); }

int CDoutDev::Write(DWORD value) { return SendRunning(KVDRV_DOUT_WRITE, static_cast<intptr_t>(value)); }

CPhoticDev::~CPhoticDev() { Close(); }

int CPhoticDev::Close() {
  Release();
  return CAddDev::Close();
}

int CPhoticDev::Init() { return InitDevice(KVDRV_PHOTIC_INIT, kPhoticParameter); }

int CPhoticDev::Release() { return ReleaseDevice(KVDRV_PHOTIC_RELEASE, kPhoticParameter); }

int CPhoticDev::Play(WORD frequency, WORD second) {
  // The record lives on the stack, so its address is valid only during this call.
  _KVTADD_Photic_Play play{1, frequency, second};
  return SendRunning(KVDRV_PHOTIC_PLAY, reinterpret_cast<intptr_t>(&play));
}
