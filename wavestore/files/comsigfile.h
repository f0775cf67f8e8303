// Recordings served by an outside signal-file server (comsigserver.h): their signal-file handle, the
// conversions between the suite's times and the server's OLE dates, and the rule that turns a server's
// HRESULT into an error code.
//
// OLE dates count days since 1899-12-30 00:00; before that day the integer part is negative while the
// fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00). Calendar dates convert for the
// years 100 to 9999; a date part outside them converts as day 0 (from the suite) or leaves year, month and
// day 0 (from the server), and the time of day is kept.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/oleauto.h"
#include "wavestore/files/comsigserver.h"
#include "wavestore/files/intsigfile.h"

class CProgressInfo;

// The day of `time` (its time of day ignored) plus the time of day with its milliseconds. A day the
// calendar conversion refuses counts as day 0. Always 1.
int SystemTimeToVariantTimeMs(double* date, SYSTEMTIME time);
// The same for a suite time; the default (never set) time goes out as day 0 at its time of day. Always 1.
int CSDateTimeToVariantTime(double* date, CSDateTime time);
// The date rounded to whole milliseconds, as calendar parts. The time of day never carries into the next
// second or day: milliseconds are at most 999. A day the calendar conversion refuses leaves year, month
// and day 0. Always 1.
int VariantTimeToSystemTimeMs(SYSTEMTIME* time, double date);
// The date as a suite time; a date whose day the calendar conversion refuses gives the default time.
// Always 1.
int VariantTimeToCSDateTime(CSDateTime* time, double date);

// A Windows-1252 text handed to the server as a BSTR (raises CMemoryException when memory runs out); the
// BSTR is freed when the object goes.
class CSigServerText {
 public:
  explicit CSigServerText(LPCSTR text);
  CSigServerText(const CSigServerText&) = delete;
  CSigServerText& operator=(const CSigServerText&) = delete;
  ~CSigServerText();
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

// The error code a server's HRESULT carries: its low 16 bits when it is a failure of the Win32 facility,
// otherwise 0 (no code).
LONG SigServerErrorCode(HRESULT hr);

// ---- The signal-file handle -------------------------------------------------------------------------

// CComSigFile: the handle of a recording served by an outside signal-file server. Records move between
// the server and the record cache one at a time (Load, Save); the status data is a CComStsFile. A record
// found in the server holds doubles: loading truncates each toward zero and clips it to the 16-bit range.
//
// The section index holds one entry per break (a status item of a type 0 group) in order of start sample
// (equal starts in insertion order) and a terminal entry at the record count of the opening or creation
// times the samples per record. A record belongs to the last entry whose start is not above its first
// sample and which is followed by a greater start; a record at or after the terminal entry cannot be
// loaded. In a recording under creation the terminal entry stays at 0, so the records after the last break
// load only from the cache until the recording is opened again.
//
// Mode bit 0 set: the server file is read-only (record writes give 0 and reach no server). The statics
// set the last error and *error alike: 87 invalid arguments, 14 out of memory, the low 16 bits of a failing
// Win32-facility HRESULT, 2 a missing path (IsValidFormat), else the last error or -1 (110 for Open by
// path). COM must be initialised on the calling thread by the caller.
class CComSigFile : public CIntSigFile {
  DECLARE_DYNAMIC(CComSigFile)
 public:
  struct SSectionInfo {
    LONG m_lStartSample = -1;
    CSDateTime m_dtStartTime;
  };
  class CSectionInfoArray {
   public:
    // Before the first entry with a greater start sample; 0 (last error 14) when memory runs out.
    int Insert(const SSectionInfo& entry);
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_entries.size()); }
    const SSectionInfo& GetAt(INT_PTR i) const { return m_entries[static_cast<size_t>(i)]; }

   private:
    std::vector<SSectionInfo> m_entries;
  };

  // The four model objects pass to the handle also when the creation fails. The mode is the flags the
  // locator answers for a creation; one with bit 0 set is refused (87).
  static CComSigFile* Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                             CCalibration* calibration, LONG* error);
  static CComSigFile* Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                             CCalibration* calibration, const GUID& serverClass, LONG mode, LONG* error);
  // Read-write: mode 0 whatever the locator answers; read-only: the locator's flags with bit 0 set.
  static CComSigFile* Open(LPCSTR path, int readOnly, LONG* error);
  static CComSigFile* Open(LPCSTR path, const GUID& serverClass, LONG mode, int readOnly, LONG* error);
  static int Delete(LPCSTR path);
  static int Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static int Rename(LPCSTR oldPath, LPCSTR newPath);
  static int IsValidFormat(LPCSTR path);
  // A served recording has no video companion.
  static ULONGLONG GetDVSize(LPCSTR) { return 0; }
  static ULONGLONG GetDVIdxSize(LPCSTR) { return 0; }
  static int HasDV(LPCSTR) { return 0; }

  // Flush, the server's Close and the base Close all run; 1 only when all three succeeded.
  int Close() override;
  int Flush() override;
  LONGLONG GetFileSize() override;
  int Write(CFmtSigRec* record) override;
  int Write(CRawSigRec* record) override;
  int WriteAsVolts(CFmtSigRec* record) override;
  // A break enters the section index first; when it cannot, the item is not added (and is deleted).
  void AddStatusItem(CStatusItem* item) override;
  int Load(DWORD record, CByteArray* bytes) override;
  int Save(DWORD record, CByteArray* bytes) override;

  const CSectionInfoArray& GetSectionIndex() const { return m_sections; }
  LONG GetMode() const { return m_nMode; }

 protected:
  CComSigFile() = default;
  ~CComSigFile() override;

  static HRESULT FindServer(LPCSTR path, IIESignalFile** server, LONG* flags);
  // The frame of Delete, Copy and Rename: the server that knows the recording at `path` does its part, then
  // the companion status file follows; a server's failure leaves the companion alone.
  template <class ServerPart, class CompanionPart>
  static int PathOperation(LPCSTR path, bool argumentsGiven, ServerPart serverPart, CompanionPart companion);
  static CComSigFile* InternalCreate(LPCSTR path, CFileHeader* header, CPatientInfo* patient,
                                     CPhysicalMontage* montage, CCalibration* calibration, IIESignalFile* server,
                                     LONG mode, LONG* error);
  static CComSigFile* InternalOpen(LPCSTR path, IIESignalFile* server, LONG mode, int readOnly, LONG* error);

  CSectionInfoArray m_sections;
  IIESignalFile* m_pServer = nullptr;
  ISignalRecord* m_pRecord = nullptr;
  LONG m_nMode = 0;
  UINT m_nSamplesPerRecord = 0;
  UINT m_nSamplesInRecord = 0;
  double m_dTrueFrequency = 0;

 private:
  // Record object with its channels, the terminal entry, and the numbers kept from the status file.
  void Prepare(LONG& error);
};
