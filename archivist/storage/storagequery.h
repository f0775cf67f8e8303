// CStorageDeviceQuery: which volumes are mounted on which storage devices now. A scan reads the volume file
// of every device of the storage device list (CStorageDevices) with one CDiskVolume each, all at once, in
// batches of 64 that are each waited for at most the list's time-out, and keeps the devices that match the
// query's option as rows of device path, volume name and volume identifier.
//
// The last scan of options 0 and 1 is saved in "VolList.Ini" in the user's folder as the media list, which
// most callers take instead of scanning again:
//   [Media List]      Option (a save always writes 1), Total Number, and for k from 1 the rows that have an
//                     identifier and a name: "Media ID #k", "Media Name #k", "Location Drive #k";
//   [OnLine Device]   Total Number, "Device Name#n" for every row of the scan (entries past the count may
//                     remain from an earlier, longer scan);
//   [Last Time Scan]  ScanTime (local time at the end of the scan), TimeOut (the age limit in seconds, 1200).
// What the file holds is checked when it is read: a media list longer than kMaxMediaRows is not taken, and a
// row whose location is no device root ("E:", "\\server\share") is dropped.
//
// The object is used by one thread, its owner. It is short-lived: built, read, destroyed.
#pragma once

#include <memory>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CDiskVolume;
class CKorvantaDatabase;
class CProfile;
class CStorageDevices;

class CStorageDeviceQuery : public CObject {
 public:
  // More rows than the storage device list may hold.
  static constexpr UINT kMaxMediaRows = 1024;

  // Options: 0 every device that answered; 1 devices carrying a volume the catalogue knows (any volume
  // without a catalogue); 2 devices that answered without a readable volume file.
  //
  // With useSaved, a query of the option of the last save (always 1) takes the saved media list; so does
  // byAge with age mode 0. Otherwise: without byAge it scans; with byAge, age mode 1 scans and age mode 2
  // scans only when the saved scan is older than the age limit ("Last Time Scan"/"TimeOut", seconds), or
  // its time cannot be read; any other age mode leaves the query empty. A query that scanned saves its
  // rows again when it is destroyed.
  explicit CStorageDeviceQuery(UINT option = 0, int useSaved = 1, CKorvantaDatabase* catalogue = nullptr,
                               int byAge = 0, UINT ageMode = 1);
  ~CStorageDeviceQuery() override;
  CStorageDeviceQuery(const CStorageDeviceQuery&) = delete;
  CStorageDeviceQuery& operator=(const CStorageDeviceQuery&) = delete;

  // "Media List"/"Option" of the saved list; 0 when there is none.
  static UINT GetLastQueryOption();
  // Stores an option below 3 and scans anew (1); another option is a failed precondition (0, nothing
  // changed).
  int Query(UINT option);
  // Scans every storage device with the stored option, replacing all rows, and saves the result.
  void Requery();

  UINT GetNumDevices() const;
  // An index past the end is a failed precondition (empty text, or 0). Rows taken from the saved media list
  // have no has-volume flag.
  CString GetDevicePathAt(UINT index) const;
  CString GetVolumeNameAt(UINT index) const;
  CString GetVolumeIDAt(UINT index) const;
  int IsDeviceHasVolume(UINT index) const;
  // Network devices that answered but whose volume file could not be read (a share that needs a log-on).
  UINT GetNumNoConnectNetWorkDevices() const;
  CString GetNoConnectNetWorkDevicePathAt(UINT index) const;
  // Removes the first row of the path (compared without regard to case), so that the media list saved by
  // the destructor no longer offers it.
  void DeleteStorageDevice(LPCSTR path);

  // The media list's reading of the profile's text: the identifiers, names and locations of its rows (the
  // arrays are emptied first). Also the reading check of "VolList.Ini".
  static void ReadMediaList(CProfile& profile, CStringArray& ids, CStringArray& names, CStringArray& drives);

 private:
  // Starts a scan of every device and waits for it, batch by batch.
  int BuildAvailVolList();
  void SaveScanResults();
  void Empty();
  // Takes the saved media list; 0 when "VolList.Ini" does not open.
  int TakeSavedList();
  // Whether the saved scan is older than the age limit (read from the file).
  int IsSavedScanOld();
  static int IsNetWorkPath(LPCSTR path);

  UINT m_nOption = 0;
  CStringArray m_arrDevicePaths;
  CStringArray m_arrNoConnectNetWork;
  CStringArray m_arrVolumeNames;
  CStringArray m_arrVolumeIds;
  std::vector<int> m_arrHasVolume;
  std::unique_ptr<CStorageDevices> m_pDevices;
  CKorvantaDatabase* m_pCatalogue = nullptr;
  // One per storage device of the last scan; null for a device entry without a path.
  std::vector<std::unique_ptr<CDiskVolume>> m_volumes;
  int m_bSave = 0;
  int m_nAgeLimit = 1200;
  CSDateTime m_scanTime;
};

// The path of "VolList.Ini".
CString KvtGetStorageDeviceQueryIniFilePath();
