// CBmsiSigFile: the recording handle of a BMSI recording.
//
// It serves the samples of the ".EEG" file as the suite's raw records of 64 samples per channel, each
// stamped with its clock time from the physical sections of the status data, and leaves all status
// information to a CBmsiStsFile. It is read-only: records written are accepted and dropped, and BMSI
// files are never created. One handle serves one caller; its block buffer is shared by all its reads.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "wavestore/files/intsigfile.h"
#include "wavestore/formats/bmsi/bmsieeg.h"

class CFileHeader;
class CPatientInfo;
class CPhysicalMontage;
class CCalibration;
class CProgressInfo;

class CBmsiSigFile : public CIntSigFile {
  DECLARE_DYNAMIC(CBmsiSigFile)
 public:
  struct SSectionInfo {
    LONG nBeginSample;
    CSDateTime dtBegin;
  };

  ~CBmsiSigFile() override = default;

  // The recording at `path` (its ".EEG", or the base without extension), or null with the Win32-style code
  // in *error and as last error: 87 empty path, 14 out of memory, a file error's code, else the last error
  // of the failure or -1.
  static CBmsiSigFile* Open(LPCSTR path, BOOL readOnly, LONG* error);
  // Always null with error 1.
  static CBmsiSigFile* Create(LPCSTR path, const CFileHeader* header, const CPatientInfo* patient,
                              const CPhysicalMontage* montage, const CCalibration* calibration, LONG* error);
  // The whole file set: the status companions (CBmsiStsFile of the base) and the ".EEG". A Copy whose
  // ".EEG" copy fails deletes the copied companions and what it wrote of the ".EEG" again; a Rename whose
  // ".EEG" rename fails renames the companions back. A Rename onto a name that any file of the set already
  // has is refused untouched. False on any failure.
  static BOOL Delete(LPCSTR path);
  static BOOL Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static BOOL Rename(LPCSTR source, LPCSTR destination);
  static BOOL IsValidFormat(LPCSTR path);
  // The ".EEG" file type (3, 5 to 12, 15) of a recording or 0; 15 when the base's ".TAG" exists.
  static int GetFileType(LPCSTR path);
  // The path split into base and extension, both upper case; no extension means ".EEG" when it exists.
  static BOOL GetFileNameExt(LPCSTR path, CString& base, CString& ext);
  static BOOL IsValidFileType(int type) { return bmsi::GetFileTypeInfo(type) != nullptr; }
  static BOOL IsValidDataType(int coding) { return coding == 1 || coding == 2; }
  static LONG GetDVSize(LPCSTR) { return 0; }
  static LONG GetDVIdxSize(LPCSTR) { return 0; }
  static BOOL HasDV(LPCSTR) { return FALSE; }

  // Records are never written: 1, nothing changes.
  int Write(CRawSigRec* record) override;
  int Load(DWORD record, CByteArray* bytes) override;
  int Save(DWORD record, CByteArray* bytes) override;

  const CString& GetFailure() const { return m_strFailure; }

 protected:
  CBmsiSigFile() = default;

 private:
  bool Init(LPCSTR path, BOOL readOnly);

  int m_nCoding = 0;
  int m_nFileType = 0;
  ULONGLONG m_nHeaderSize = 0;
  int m_nChannels = 0;
  int m_nFrequency = 0;
  int m_nBits = 0;
  LONG m_nNumRecords = 0;
  bmsi::CDataLayout m_layout{0, 0, 0};
  std::vector<BYTE> m_block;    // one coded block
  std::vector<short> m_values;  // its decoded samples
  std::vector<SSectionInfo> m_sections;  // physical sections in item order, closed by an end mark
  CString m_strFailure;
};
