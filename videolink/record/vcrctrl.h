// The VCR time-code generator: a video recorder or audio-video device bound through an outside driver
// library, and a worker that keeps telling the driver the acquisition device's time of day, so that the
// tape's time code carries the recording clock.
//
// Driver protocol. extern "C" int32_t AVDeviceDriverProc(int32_t message, void* parameter); 0 is success.
//   100 (null)               the library is loaded: the driver gets ready
//   110 (tagAVDEVINFO*)      fill the caller's information record
//   120 (tagAVDEVSTATUS*)    fill the caller's status record (only while time sync runs)
//   130 (HWND)               the driver's own configuration, over the platform's window
//   190 (null)               let go: the library is freed next
//   200 (tagAVDEVRECINFO*)   start time sync at the record's time of day
//   210 (tagAVDEVRECINFO*)   the time of day now (each pass of the worker; the answer is not looked at)
//   290 (1)                  end time sync
// The driver takes 210 on the worker's thread while 110, 120 and 130 may come from another.
//
// The profile "VcrControl.Ini" in the user folder names the driver: section "VCR Device Selection", keys
// "VCR Time Code Name" (for display, default "None") and "VCR Time Code DLL" (the library's full path).
//
// closed -> Open (100) -> open -> StartTimeSync (200 unless active, then 210 each pass) -> active ->
// StopTimeSync (290) -> open -> Close (190) -> closed.
#pragma once

#include <cstdint>

#include "platform/base/cstring.h"
#include "platform/base/module.h"
#include "platform/base/syncobjects.h"
#include "platform/base/types.h"

struct HWND__;
typedef HWND__* HWND;
class CAqcDev;
class CSDateTime;
class CWinThread;

#define AVDEV_OPEN 100
#define AVDEV_INFO 110
#define AVDEV_STATUS 120
#define AVDEV_CONFIGURE 130
#define AVDEV_CLOSE 190
#define AVDEV_START_TIMESYNC 200
#define AVDEV_SET_RECDATA 210
#define AVDEV_STOP_TIMESYNC 290
#define AVDEV_ENTRY_NAME "AVDeviceDriverProc"

typedef int32_t (*AVDEVICEDRIVERPROC)(int32_t message, void* parameter);

// Agreed between the recorder program and the driver; passed through unread.
struct tagAVDEVINFO;
struct tagAVDEVSTATUS;

// The record of time sync (messages 200 and 210).
struct tagAVDEVRECINFO {
  DWORD dwTimeOfDay;  // milliseconds since midnight of the device clock
  DWORD dwUserValue;  // the value given to StartTimeSync
  char szText1[12];   // empty at each StartTimeSync
  char szText2[12];   // empty at each StartTimeSync
  BYTE reserved[52];  // not written here
};
static_assert(sizeof(tagAVDEVRECINFO) == 84, "the driver reads an 84-byte record");

class CVcrBase {
 public:
  CVcrBase() = default;
  CVcrBase(const CVcrBase&) = default;
  CVcrBase& operator=(const CVcrBase&) = default;
  virtual ~CVcrBase();

  // Loads the library by its full path, finds its entry and sends 100; FALSE (nothing loaded) otherwise.
  BOOL Open(const char* library);
  // Sends 190 and frees the library; FALSE, with everything kept, when either fails. While a time-sync
  // worker still calls the driver, the call is reported and refused: the library stays loaded.
  BOOL Close();
  BOOL Info(tagAVDEVINFO* info);
  BOOL Status(tagAVDEVSTATUS* status);
  BOOL Configure(HWND parent);
  BOOL Opened() const { return m_hLibrary != nullptr; }
  BOOL Active() const { return m_bActive; }

  // The time of day in milliseconds: the form of a time in the tape's time-code user bits.
  static DWORD CodeUserBits(CSDateTime time);
  // The inverse: sets the time of day of `time` to the user bits, on the day after when they lie earlier
  // in the day than `time`.
  static void VcrToSdtTime(DWORD userBits, CSDateTime& time);

 protected:
  // Whether a worker of the derived class may still call into the library.
  virtual BOOL IsWorkerRunning() const { return FALSE; }
  static DWORD SdtTimeToMillisec(const CSDateTime& time);
  int32_t Send(int32_t message, void* parameter);

  AVDEVICEDRIVERPROC m_pEntry = nullptr;
  HMODULE m_hLibrary = nullptr;
  BOOL m_bActive = FALSE;
};

class CVcrTimeCodeGenerator : public CVcrBase {
 public:
  CVcrTimeCodeGenerator();
  ~CVcrTimeCodeGenerator() override;
  CVcrTimeCodeGenerator(const CVcrTimeCodeGenerator&) = delete;
  CVcrTimeCodeGenerator& operator=(const CVcrTimeCodeGenerator&) = delete;

  // With null, the library named in the profile.
  BOOL Open(const char* library);
  // Starts time sync in the driver (200) unless it runs already, then the worker. FALSE when the driver
  // refuses or the worker cannot start (time sync then stays started in the driver).
  BOOL StartTimeSync(CAqcDev* device, DWORD value);
  // Ends the worker, then time sync (290); FALSE, still active, when the driver refuses.
  BOOL StopTimeSync();

  static void LoadDeviceName(CString& name);
  static void LoadDllName(CString& name);
  static void SaveDeviceName(const char* name);
  static void SaveDllName(const char* name);

 protected:
  BOOL IsWorkerRunning() const override { return m_pThread != nullptr; }

 private:
  BOOL InitializeDevice();
  BOOL FreeDevice();
  void SetRecData();
  static UINT TimeSyncThread(void* parameter);

  CWinThread* m_pThread = nullptr;
  CEvent m_StopEvent{FALSE, FALSE};
  CAqcDev* m_pDevice = nullptr;
  tagAVDEVRECINFO m_RecInfo{};
};
