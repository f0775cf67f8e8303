// CIntSigFile: the base of the signal-file formats whose recording objects, record count, events and
// groups live in a status-file object (CIntStsFile) and whose records are moved by the format's own code.
//
// It implements the whole CSigFile interface once: recording objects, events and groups are forwarded to
// the status file; records go through a 32-entry write-back cache of stored bytes whose misses and
// write-backs call the format's Load and Save; the status file's codec converts between stored bytes and
// raw records, and the calibration between raw and formatted records.
//
// A deriving format opens its data file, sets the file name and installs the status file (SetStsFile). Its
// Load and Save return 1 on success and on failure latch the I/O error (SetIOError) and return 0; while it
// is latched every record read and write returns 0. GetIOError gives no code for these formats (0).
//
// One thread uses a handle at a time.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/file.h"
#include "wavestore/files/cachedwo.h"
#include "wavestore/files/sigfile.h"

class CIntStsFile;
class CSigFileCache;

class CIntSigFile : public CSigFile {
  DECLARE_DYNAMIC(CIntSigFile)

 public:
  static constexpr UINT kCacheSize = 32;

  // The summary read from the status file beside the path (CIntStsFile::GetFileQuickInfo).
  static CSigQuickInfo* GetFileQuickInfo(const char* path, LONG* error);

  int Close() override;
  int Flush() override;
  LONGLONG GetFileSize() override;
  const char* GetFileName() const override;
  int IsReadOnly() const override;
  void SetReadOnly() override;
  void ClearReadOnly() override;
  int IsChanged() const override;
  void SetChanged() override;
  void ClearChanged() override;
  int IsIOError() const override;
  void SetIOError() override;
  void ClearIOError() override;
  LONG GetIOError() const override;
  const CFileHeader* GetFileHeader() const override;
  const CPatientInfo* GetPatientInfo() const override;
  const CPhysicalMontage* GetPhysicalMontage() const override;
  const CCalibration* GetCalibration() const override;
  const CSigCoDec* GetSigCoDec() const override;
  void SetFileHeader(CFileHeader* header) override;
  void SetPatientInfo(CPatientInfo* patient) override;
  void SetPhysicalMontage(CPhysicalMontage* montage) override;
  void SetCalibration(CCalibration* calibration) override;
  double GetTrueFrequency() const override;
  CRawSigRec* CreateCompatibleRawCapturon() const override;
  CFmtSigRec* CreateCompatibleFmtCapturon() const override;
  UINT GetNumChannels() const override;
  UINT GetSamplesRecord() const override;
  UINT GetSamplesChannel(UINT channel) const override;
  LONG GetCurrentRecord() const override;
  LONG GetNumRecords() const override;
  int IsBOF() const override;
  int IsEOF() const override;
  void MoveTo(LONG record) override;
  void MoveFirst() override;
  void MoveLast() override;
  void MoveNext() override;
  void MovePrev() override;
  int Read(CFmtSigRec* record) override;
  int Read(CRawSigRec* record) override;
  int Read(CByteArray* bytes) override;
  int Write(CFmtSigRec* record) override;
  int Write(CRawSigRec* record) override;
  int ReadAsVolts(CFmtSigRec* record) override;
  int WriteAsVolts(CFmtSigRec* record) override;
  UINT GetNumStatusItems() const override;
  const CStatusItem* GetStatusItemAt(UINT index) const override;
  void AddStatusItem(CStatusItem* item) override;
  void UpdateStatusItemAt(UINT index, const CStatusItem* item) override;
  void DeleteStatusItemAt(UINT index) override;
  UINT GetNumGroups() const override;
  const CStatusGroup* GetGroupAt(UINT index) const override;
  void AddGroup(CStatusGroup* group) override;
  void UpdateGroupAt(UINT index, const CStatusGroup* group) override;
  void DeleteGroupAt(UINT index) override;

  // Hands the codec to the status file, which takes it.
  virtual void SetSigCoDec(CSigCoDec* codec);
  // The status file (the handle keeps it).
  virtual CIntStsFile* GetStsFile() const;
  // Closes the current status file (its Close) and takes the new one; sets changed. Refused (precondition
  // violation) on a read-only handle.
  virtual void SetStsFile(CIntStsFile* stsFile);
  // Fills bytes with the stored record (record size bytes); called by the cache on a read miss.
  virtual int Load(DWORD record, CByteArray* bytes) = 0;
  // Stores the bytes as that record; called by the cache when a changed entry is written back.
  virtual int Save(DWORD record, CByteArray* bytes) = 0;

 protected:
  CIntSigFile();
  // Drops the cache (unflushed records are lost), the scratch record and the status file, closes the data
  // file. Close flushes first; deleting a handle otherwise writes nothing.
  ~CIntSigFile() override;

  static BOOL FileExists(const char* path);
  static const char* GetFileRoot(const char* path, CString& root);
  static const char* GetFileExt(const char* path, CString& ext);
  static const char* GetFilePath(const char* path, CString& folder);

  CFile m_file;            // the format's own sample file, opened by the deriving format
  CString m_strFileName;   // reported by GetFileName
  BOOL m_bReadOnly = FALSE;
  BOOL m_bChanged = FALSE;
  BOOL m_bIOError = FALSE;
  LONG m_lCurrentRecord = 0;
  CSigFileCache* m_pCache = nullptr;
  CRawSigRec* m_pScratch = nullptr;
  CIntStsFile* m_pStsFile = nullptr;

 private:
  CByteArray* LookUpCurrent(int forWrite);
  CRawSigRec* Scratch();
  int ReadFormatted(CFmtSigRec* record, bool asVolts);
  int WriteFormatted(CFmtSigRec* record, bool asVolts);
};

// The record cache of a signal file over a status file: each entry holds one record's stored bytes (a
// CByteArray); misses and write-backs go to the file's Load and Save. The file is not owned.
class CSigFileCache : public CCacheDWordToOb {
 public:
  CSigFileCache(CIntSigFile* file, UINT size);
  ~CSigFileCache() override;

 protected:
  int Load(DWORD key, CObject* object) override;
  int Save(DWORD key, CObject* object) override;

 private:
  CIntSigFile* m_pFile;
};
