// CDiskVolume: the storage volume behind a path, named by the volume file "\ZoroVoz\Volume.Inf" at the root
// of the path's drive (a letter such as E:, or a share such as \\server\share).
//
// The volume file is read on a worker thread of its own, so that a device that hangs (a jukebox loading a
// medium, an unreachable share, a drive without medium) never holds the caller longer than the time-out of
// "DiskVol.ini" ("Media Scan Setting"/"Timeout", milliseconds, 4000 by default). A scan that has not ended
// within the time-out is abandoned, never killed: the thread works on a block of its own that the object
// shares with it, and an abandoned object drops its share and reads as off line and not read. A thread
// blocked inside the file system lives until that call returns; it then writes only into its block and frees
// it, so a late thread never touches an object that its owner has abandoned or destroyed.
//
// The owner uses an object from one thread. The results of a scan that was not waited for (wait 0) are seen
// once the thread has ended: after a wait on the handle that GetThreadHandle gives, or after StopThread.
#pragma once

#include <memory>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CProfile;

class CDiskVolume {
 public:
  // Starts the scan of the volume behind the path. With wait non-zero, returns after the scan ended or after
  // the time-out; with wait 0, at once. A null or empty path is a failed precondition; such a path, and one
  // without a drive (a local path of this computer), has no volume: no scan is started.
  CDiskVolume(LPCSTR path, int wait);
  virtual ~CDiskVolume();
  CDiskVolume(const CDiskVolume&) = delete;
  CDiskVolume& operator=(const CDiskVolume&) = delete;

  // Non-zero when the scan completed: the device answered, whether or not it holds a volume file.
  int IsOnLine();
  // The identifier read (possibly empty, or read without the name); non-zero when both keys were read.
  int GetVolumeId(CString& id);
  // Replaces "[" by "(" and "]" by ")" in the stored name itself, then gives it; non-zero when both keys were
  // read.
  int GetVolumeName(CString& name);
  // Writes both keys into the volume file (created when missing; its "\ZoroVoz" folder must exist) and keeps
  // them as this object's identity; 0, the previous identity kept, when the file cannot be written.
  int Set(LPCSTR id, LPCSTR name);
  // Abandons a scan that is still running; takes the results of one that has ended. Once per object: after
  // the first call (or after a waiting constructor) it does nothing.
  void StopThread();

  // The path of the volume file; empty for a path on no volume.
  const CString& GetVolumeFilePath() const { return m_strVolumeFilePath; }
  // The scan thread's handle, signalled when the scan ends; null when no scan runs for this object any more.
  HANDLE GetThreadHandle() const { return m_hThread; }

  // The scan's reading of a volume file's text: identifier, then name. Non-zero when both keys are there.
  static int ReadVolumeInfo(CProfile& profile, CString& id, CString& name);

 private:
  struct CScan;

  static DWORD OpenFileThread(LPVOID parameter);
  // Takes the results of an ended scan into the object and drops the share of its block.
  void Collect();
  // Stops looking at a scan that has not ended: the object reads as off line and not read.
  void Abandon();

  HANDLE m_hThread = nullptr;
  int m_bNotRead = 1;
  CString m_strDrive;
  CString m_strVolumeFilePath;
  CString m_strVolumeId;
  CString m_strVolumeName;
  int m_bThreadDone = 0;
  // The block the scan thread writes into; null when no scan was started or its results were taken.
  std::shared_ptr<CScan> m_pScan;
  int m_bOnLine = 0;
  // Set has written an identity that a scan ending later must not replace.
  int m_bIdentitySet = 0;
};
