// CDosSigFile: the recording handle of a legacy DOS recording (see doshdr.h), served to the suite through
// CSigFile like a native one.
//
// The samples are read from and written to the ".EEG" file through the 32-entry record cache of
// CIntSigFile; a cached record holds what CDosCoDec decodes (header type 0: an 8-byte time and the stored
// record; types 2 and 3: the stored record and the time; type 1: the stored record alone). The header,
// patient, montage, calibration, codec, groups and events live in memory and are written back in one of two
// ways, the write-back mode:
//   0  recordings of the DOS products: the whole status data goes into the companion ".STS", a native
//      status archive with a CDosCoDec (version 1), written at the first flush (which Open makes at once
//      for a recording opened for writing) and rewritten safely after each change; later openings read it
//      instead of converting the legacy files again. The legacy files are never changed.
//   1  recordings made by Create: the events are written once into the ".STA" status index, in the form
//      the DOS products read (sections, detections, annotations with their ten labels).
//
// Files: the ".EEG" of a read-only handle is shared with everyone; a writer's is readable but not writable
// by others; the ".STS" likewise. Paths are upper-cased; the platform finds the files whatever case their
// names have.
//
// Codes of the static operations (through the out-parameter and the last error): 87 missing argument,
// 14 out of memory, 11 a damaged or too new ".STS", the system code of a failed file open, else the last
// error or -1. One thread uses a handle at a time.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "wavestore/files/intsigfile.h"
#include "wavestore/formats/dos/doshdr.h"

class CDosCoDec;
class CDosStsFile;
class CFileHeader;
class CPatientInfo;
class CPhysicalMontage;
class CCalibration;
class CProgressInfo;

class CDosSigFile : public CIntSigFile {
  DECLARE_DYNAMIC(CDosSigFile)

 public:
  // Deleting a handle without Close releases it without writing anything.
  ~CDosSigFile() override;

  // ---- Opening and creating ----------------------------------------------------------------------------
  // The recording at `path`, which must contain ".EEG" (any case): through its ".STS" when that exists
  // (OpenEegWithSts), else converted from the legacy files (a header type 1 recording needs its ".STA").
  // A writable handle writes its ".STS" before it is returned.
  static CDosSigFile* Open(LPCSTR path, BOOL readOnly, LONG* error);
  static CDosSigFile* OpenEegWithSts(LPCSTR path, BOOL readOnly, LONG* error);
  // A new header type 1 recording with 12-bit samples. The four objects pass to the handle on success and
  // stay the caller's on failure. The header is checked and its montage entered into the DOS products'
  // montage file before the ".EEG" is written (an existing one is replaced, and the ".STS" of an earlier
  // recording of that name removed).
  static CDosSigFile* Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                             CCalibration* calibration, LONG* error);

  // ---- The recording as a set of files: ".EEG", ".STS" and ".STA" (the side files are not part of it) --
  // base = drive, folder and file name; ext = the extension in upper case; for ".EEG" ext2 = ".STS" and
  // ext3 = ".STA" and 1, else both empty and 0.
  static int GetFileNameExtension(LPCSTR path, CString& base, CString& ext, CString& ext2, CString& ext3);
  // 1 for a ".EEG" path (any case) whose file opens and holds a legacy header.
  static int IsValidFormat(LPCSTR path);
  // The summary from the ".STS" (header and patient) or null with the code (2 when there is none).
  static CSigQuickInfo* GetFileQuickInfo(LPCSTR path, LONG* error);
  // 1 when every file of the set was removed, copied or renamed. A copy removes the destination's companions
  // that the source has not, and a failed one what it copied; a failed rename puts the old names back.
  static int Delete(LPCSTR path);
  static int Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static int Rename(LPCSTR oldPath, LPCSTR newPath);
  static ULONGLONG GetDVSize(LPCSTR) { return 0; }
  static ULONGLONG GetDVIdxSize(LPCSTR) { return 0; }
  static int HasDV(LPCSTR) { return 0; }

  // ---- CSigFile ----------------------------------------------------------------------------------------
  // Read-only: 1. Mode 0 with the ".STS" written and nothing changed: 1. Otherwise the cached records are
  // written back, then the status data (see above). 0 when a record, the ".STS" or the ".STA" cannot be
  // written; what failed is tried again by the next flush.
  int Flush() override;
  // Records x record size (the header is not counted).
  LONGLONG GetFileSize() override;
  // The current record is set without a check (MoveLast of an empty recording gives -1).
  void MoveTo(LONG record) override;
  // The new montage's first recording montage must have as many channels as the current one (reported
  // otherwise): the codec and the ".EEG" keep their channel count.
  void SetPhysicalMontage(CPhysicalMontage* montage) override;

  // ---- The legacy layout -------------------------------------------------------------------------------
  short GetTbqFmt() const { return m_nTbqFmt; }
  short GetStorage() const { return m_nStorage; }
  int GetWriteMode() const { return m_nWriteMode; }
  CSDateTime GetBeginDateTime() const { return m_dtBegin; }
  CSDateTime GetEndDateTime() const { return m_dtEnd; }
  // Held for the caller, 0 to 23.
  void SetHour(int hour);
  int GetHour() const { return m_nHour; }

 protected:
  CDosSigFile();

  int Load(DWORD record, CByteArray* bytes) override;
  int Save(DWORD record, CByteArray* bytes) override;

 private:
  CDosStsFile* DosSts() const;
  // Builds the codec from the first recording montage with the handle's layout and times.
  void SetDosCoDec();
  bool InitFromConversion(LPCSTR path, BOOL readOnly);
  bool InitFromSts(LPCSTR path, BOOL readOnly);
  bool OpenEeg(BOOL readOnly);
  // The ".STA" of a created recording; false when it cannot be created or written.
  bool WriteStatusIndex();

  CString m_strBasePath;
  short m_nTbqFmt = 0;
  short m_nStorage = 0;
  int m_nHour = 0;
  int m_nWriteMode = 0;
  BOOL m_bStaWritten = FALSE;
  CSDateTime m_dtBegin;
  CSDateTime m_dtEnd;
  HDR m_hdrCopy{};  // the header as Create wrote it: the ".STA" starts with it
};
