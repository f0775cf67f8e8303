// CStorageDevices: the workstation's list of storage devices (the "Quilmara paths"): the drive roots and
// shares on which volumes are made and looked for, each with a flag for a jukebox or RAID device (one that
// holds more than one volume), and the time-out of a scan of the devices.
//
// The list lives in "Storage.Ini" in the user's folder. It is read once, when the object is made, and written
// once, when an object that was changed is destroyed; two objects alive together do not see each other's
// changes, and the last one destroyed decides the file. The older section "Storage Devices" is read in place
// of "Quilmara Paths" key by key; every write goes to "Quilmara Paths" and removes the older section.
//
// What the file holds is checked: a list longer than kMaxStorageDevices is refused whole (the list stays
// empty), and an entry that is neither a drive ("E:") nor a share ("\\server\share") is kept as an empty path,
// as a missing one is, so that positions and jukebox flags stay aligned.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CProfile;

class CStorageDevices : public CObject {
 public:
  // More devices than any workstation mounts (26 letters and a few hundred shares).
  static constexpr UINT kMaxStorageDevices = 1024;

  CStorageDevices();
  ~CStorageDevices() override;
  CStorageDevices(const CStorageDevices&) = delete;
  CStorageDevices& operator=(const CStorageDevices&) = delete;

  UINT GetNumStorageDevices() const;
  // An index at or past the end is a failed precondition: the empty path, or 0.
  CString GetStorageDevicePathAt(UINT index) const;
  int GetStorageDeviceIsJukeboxAt(UINT index) const;
  void SetStorageDeviceIsJukeboxAt(UINT index, int jukebox);
  // Appends the path as it is given (duplicates are the caller's concern), not a jukebox.
  void AddStorageDevice(LPCSTR path);
  // Removes the first device whose path equals the given one without regard to case; nothing changes (and
  // nothing is written) when none does.
  void DeleteStorageDevice(LPCSTR path);
  void DeleteAll();
  // Milliseconds the storage device query waits for the scans of one batch.
  DWORD GetTimeoutDuration() const;

  // The list's reading of the profile's text, into the two arrays (emptied first); also the reading check
  // of "Storage.Ini".
  static void ReadDevices(CProfile& profile, CStringArray& paths, CByteArray& jukebox);
  // 1 for a drive ("E:") or a share ("\\server\share") without further components.
  static int IsStorageDevicePath(LPCSTR path);

 private:
  void RetrieveIniFile();
  void UpdateIniFile();

  CStringArray m_arrPaths;
  CByteArray m_arrJukebox;
  DWORD m_dwTimeout = 0;
  int m_bModified = 0;
};
