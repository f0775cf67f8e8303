// CAddDev: the binding of one device driver library, the base of every Auxio device class.
//
// It loads the library by its full path, keeps its one entry (KvDrvProc, kvtadd.h), sends the commands
// common to every device kind and turns the driver's result codes into the object's last error with its
// French text. Results are 1 on success and 0 on failure; nothing throws and nothing is shown unless
// GetShowLastError is asked to. The object is used on the thread that owns it.
//
// The last error may be recorded from an acquisition device's thread as well as the owner's; it is
// guarded.
//
// The library is loaded without switching the process's current folder (the folder is shared by every
// thread, and switching it would race them): a driver finds its companion libraries through its own run
// path and its data beside its own path.
//
// Copies share the loaded library and the driver's state with their source; only one of them is ever
// closed. A derived class closes its device in its own destructor: the base asserts that no library is
// loaded any more when it is destroyed.
#pragma once

#include <mutex>

#include "auxio/kvtadd.h"
#include "platform/base/cstring.h"
#include "platform/base/sync.h"
#include "platform/base/types.h"

struct HWND__;
typedef HWND__* HWND;

class CAddDev {
 public:
  CAddDev();
  CAddDev(const CAddDev&) = default;
  CAddDev& operator=(const CAddDev&) = default;
  virtual ~CAddDev();

  // Loads the library at the path and opens the driver (command 18), then checks its interface version
  // (command 22, major 4). Errors: 784 the library cannot be loaded, 787 it has no KvDrvProc (it is
  // unloaded), the driver's code of a failed open (unloaded), 3 another interface version (unloaded
  // without command 19); a failed version query leaves the driver loaded and open with its code.
  virtual int Open(LPCSTR path);
  // Sends command 19 and unloads the library whatever the driver answered; 0 with the driver's code when
  // the command failed. Succeeds at once when nothing is loaded. The derived classes' flags are theirs.
  virtual int Close();
  // Commands 16 and 17 with the window's 32-bit number and the value; the library must be loaded.
  virtual int Install(HWND window, DWORD value);
  virtual int Uninstall(HWND window, DWORD value);
  // The driver's own set-up dialog (command 20, the owner window itself as parameter).
  virtual int Configure(HWND window);
  virtual int GetDeviceInfo(_KVADD_Device_Info* info);
  virtual int GetApiVersion(_KVTADD_Version_Info* info);
  virtual int GetDriverVersion(_KVTADD_Version_Info* info);
  virtual int IsOpened() const { return m_hLibrary != nullptr; }
  virtual int IsInitialized() const { return m_bInitialized; }
  virtual int IsActive() const { return InterlockedCompareExchange(&m_bActive, 0, 0); }

  // The same commands on a library loaded for this one call only (no open, no close); 1 when loading, the
  // entry and the command succeeded. No error is recorded: there is no object.
  static int Install(LPCSTR path, HWND window, DWORD value);
  static int Uninstall(LPCSTR path, HWND window, DWORD value);
  static int GetDeviceInfo(LPCSTR path, _KVADD_Device_Info* info);

  // Shows the last error's text in a message box with the error icon and an OK button when `show` is
  // non-zero and there is an error; copies the text into `text` when given. Returns the last error code.
  DWORD GetShowLastError(int show, CString* text);

 protected:
  // Records the code and its text: Auxio's text for the code (768 to 807; the general failure text for
  // every other code, 3 included), none for 0, and for 1023 the driver's own text (command 146) when its
  // capability flags offer one.
  void SetError(DWORD code);
  // Sends a command to the loaded driver and returns its result code.
  int32_t Command(int32_t command, intptr_t parameter);
  // Sends a command to the driver, which must be loaded (assertion): 1 on success, 0 with the driver's code
  // recorded otherwise.
  int Send(int32_t command, intptr_t parameter);
  // The steps of the simple device kinds (iodevices.h). InitDevice: the library must be loaded (assertion);
  // sends the command and sets the initialised and active flags on success. ReleaseDevice: on a running
  // device (opened, initialised and active) clears the flags, then sends the command; succeeds at once
  // otherwise. SendRunning: the device must be running (assertion), then as Send.
  int InitDevice(int32_t command, intptr_t parameter);
  int ReleaseDevice(int32_t command, intptr_t parameter);
  int SendRunning(int32_t command, intptr_t parameter);
  int IsRunning() const { return IsOpened() && IsInitialized() && IsActive(); }
  // Loads a library by path and finds its entry; null when either fails (the library is unloaded again).
  // `missingEntry` tells which failed.
  static HMODULE LoadDriver(LPCSTR path, KVDRVPROC* entry, bool* missingEntry = nullptr);

  KVDRVPROC m_pDrvProc = nullptr;
  HMODULE m_hLibrary = nullptr;
  int m_bInitialized = 0;
  // Read by an acquisition's drain thread while the owner stops it: set with SetActive.
  mutable volatile LONG m_bActive = 0;
  void SetActive(int active) { InterlockedExchange(&m_bActive, active); }
  DWORD m_dwLastError = 0;
  CString m_strLastError;

 private:
  // Guards the last error: an acquisition device's thread records read failures while the owner works.
  // Recursive, as recording a driver's own text asks the driver, which may record its failure. A copy gets
  // a lock of its own.
  struct ErrorLock {
    ErrorLock() = default;
    ErrorLock(const ErrorLock&) {}
    ErrorLock& operator=(const ErrorLock&) { return *this; }
    std::recursive_mutex mutex;
  };
  mutable ErrorLock m_errorLock;

  int SendInstall(int32_t command, HWND window, DWORD value);
  static int SendInstall(LPCSTR path, int32_t command, HWND window, DWORD value);
};
