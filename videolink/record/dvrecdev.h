// The recording device: the driver library of the video capture hardware, reached through its one entry
// DvDrvProc, and the table of recording error codes with their texts, which the device, the recorders, the
// archivers and the multiplexer report through.
//
// Driver protocol. extern "C" int32_t DvDrvProc(uint32_t message, void* param1, void* param2); 0 is
// success, any other value a failure the library does not interpret. The driver is a library inside the
// process: window handles it receives are the platform's HWNDs, and it posts its data notices with the
// platform's PostMessage.
//
// Threads. The object is not locked: the device controller's thread sends 22, 24, 25 and 26, the recorder
// program's thread 20, 21, 23, 26 and 27, a worker of the recording chain may send 23, and 10, 12, 13 and
// 11 come from the threads that create and destroy the recorder. Whoever ends the capture with 23 first
// reads what the driver holds (24 and 25) while the controller's reads wait. A driver must take its
// messages from any thread.
//
// Copies share the loaded library with their source; exactly one of them is closed.
#pragma once

#include <cstdint>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

struct HWND__;
typedef HWND__* HWND;

#define DVDRV_LOAD 10
#define DVDRV_FREE 11
#define DVDRV_GETAPIVERSION 12
#define DVDRV_GETINFO 13
#define DVDRV_CONFIGURE 14
#define DVDRV_INIT 20
#define DVDRV_UNINIT 21
#define DVDRV_BEGINCAPTURE 22
#define DVDRV_ENDCAPTURE 23
#define DVDRV_GETREADBUFFER 24
#define DVDRV_RELEASEREADBUFFER 25
#define DVDRV_GETFRAMEINDEX 26
#define DVDRV_GETFRAMERATE 27

// The protocol version the library speaks.
#define DVDRV_API_VERSION 3

// Kinds of stream in the information record's flags.
#define DVDEV_MPEG1 0x0001
#define DVDEV_MPEG2 0x0002
#define DVDEV_MPEG4 0x0004

#define DVDRV_ENTRY_NAME "DvDrvProc"
extern "C" {
typedef int32_t (*DVDRVPROC)(uint32_t message, void* param1, void* param2);
}

#pragma pack(push, 1)
struct tagDVAPIVERSIONSTRUCT {
  WORD wSize;     // set to 6 by the library before the call
  WORD wVersion;  // must be 3
  WORD wReserved; // the driver's own; not read
};
struct DVDEVINFOSTRUCT {
  WORD wSize;                  // set to 140 by the library before the call
  WORD wFlags;                 // DVDEV_MPEG1, DVDEV_MPEG2, DVDEV_MPEG4
  BYTE DriverData[128];        // the driver's own; not read
  DWORD dwVideoBitRate;        // bits per second (MPEG-1/2 devices)
  DWORD dwAudioBitRate;        // bits per second (MPEG-1/2 devices)
};
#pragma pack(pop)
static_assert(sizeof(tagDVAPIVERSIONSTRUCT) == 6, "version record");
static_assert(sizeof(DVDEVINFOSTRUCT) == 140, "information record");
static_assert(offsetof(DVDEVINFOSTRUCT, wFlags) == 2, "information record");
static_assert(offsetof(DVDEVINFOSTRUCT, dwVideoBitRate) == 132, "information record");
static_assert(offsetof(DVDEVINFOSTRUCT, dwAudioBitRate) == 136, "information record");

// The recording error codes 1 to 42 (0 is none). The texts are the library's strings.
enum {
  DVERR_NO_DEVICE = 1,          // the driver library cannot be loaded
  DVERR_NO_ENTRY = 2,           // the library has no DvDrvProc
  DVERR_LOAD_REFUSED = 3,       // the driver refused message 10
  DVERR_NO_VERSION = 4,         // the version query failed
  DVERR_WRONG_VERSION = 5,      // a driver of another protocol version
  DVERR_NO_INFO = 6,            // the information record cannot be had (or is contradictory)
  DVERR_LAST = 42,
};

// The text of a recording error code (1 to 42); empty for every other code. The text of code 5 still holds
// its "%d" (CDvRecordingDevice::GetLastError fills it in).
void GetRecordingErrorText(int code, CString& text);

class CDvRecordingDevice {
 public:
  CDvRecordingDevice();
  CDvRecordingDevice(const CDvRecordingDevice& other);
  CDvRecordingDevice& operator=(const CDvRecordingDevice& other);
  // Reports an internal error when a library is still loaded (it stays loaded).
  virtual ~CDvRecordingDevice();

  // Loads the driver at the path (null: the one configured in "DvControl.Ini"), sends message 10 and checks
  // the protocol version. Errors: 1 the library cannot be loaded, 2 it has no DvDrvProc, 3 message 10
  // refused (no message 11 follows), 4 the version query failed and 5 another version (both after message
  // 11). A failed Open leaves nothing loaded.
  BOOL Open(const char* path);
  // Message 11 and the library freed; TRUE when message 11 succeeded, and TRUE at once when nothing is
  // loaded.
  BOOL Close();
  // Preconditions below are reported as internal errors; the operation then goes on.
  BOOL ApiVersion(tagDVAPIVERSIONSTRUCT* version);  // loaded; error 4 on failure
  // Loaded; error 6 on failure and for a record that claims all three kinds at once.
  BOOL Info(DVDEVINFOSTRUCT* info);
  BOOL Configure(HWND parent);                      // loaded
  BOOL Initialize();                                // loaded, not active
  BOOL Uninitialize();                              // loaded, active
  BOOL StartCapture(HWND window, UINT message);     // active
  BOOL StopCapture();                               // active
  // The next chunk of the captured stream; TRUE only when the driver succeeded with a length above 0 (only
  // then is length set; it is 0 otherwise). The bytes stay the driver's until ReleaseReadBuffer.
  BOOL GetReadBuffer(const BYTE** data, int& length);
  BOOL ReleaseReadBuffer();
  // The capture's current frame number (0 on failure).
  BOOL GetCurrentFrameIndex(int& frame);
  BOOL GetCaptureFrameRate(double& rate);           // loaded
  BOOL Opened() const { return m_library != nullptr; }
  BOOL Active() const { return m_active != 0; }
  // The text of the last error (empty for none); code 5's with the required version in place of "%d".
  void GetLastError(CString& text) const;
  int GetLastErrorCode() const { return m_lastError; }
  const CString& GetDriverPath() const { return m_driverPath; }

  // The keys of "DvControl.Ini" (section "DV Recording Device") in the user's settings folder, its version
  // section checked first.
  static void LoadDeviceName(CString& name);
  static void SaveDeviceName(const char* name);
  static void LoadDllName(CString& path);
  static void SaveDllName(const char* path);

 protected:
  // Code 0 to 42; any other is reported as an internal error and not stored.
  void SetLastError(int code);

 private:
  void FreeDvLibrary();
  int32_t Send(uint32_t message, void* param1 = nullptr, void* param2 = nullptr);

  DVDRVPROC m_entry = nullptr;
  HMODULE m_library = nullptr;
  WORD m_active = 0;
  int m_lastError = 0;
  CString m_driverPath;
};
