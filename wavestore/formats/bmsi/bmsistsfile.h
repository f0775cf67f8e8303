// CBmsiStsFile: the status file of a BMSI recording.
//
// From the BMSI files (".EEG" header or ".TAG", ".PTR", ".PRO", "SYSTEM.DAT", "bmsifile.ini") it builds in
// memory what a native status file holds and serves it through CIntStsFile. The status data counts as
// changed once built: a read-write status file writes it, on Flush or Close, as the native status file
// base + ".STS", which later openings read instead of the BMSI sources. Only Open makes one; Create
// refuses. Failure texts travel in GetFailure and are not shown.
#pragma once

#include <initializer_list>

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/formats/bmsi/bmsievents.h"
#include "wavestore/formats/bmsi/bmsiprotocol.h"

class CFileHeader;
class CPatientInfo;
class CPhysicalMontage;
class CCalibration;
class CProgressInfo;

class CBmsiStsFile : public CIntStsFile {
  DECLARE_DYNAMIC(CBmsiStsFile)
 public:
  // Where the status data comes from.
  enum EFileType { eNone = 0, eStsFile = 1, eTagFile = 2, eEegFile = 3 };

  struct SGeneralInfo {
    int nFileType = 0;  // ".EEG" file type; 15 for a ".TAG" recording
    int nChannels = 0;
    int nFrequency = 0;  // Hz
    LONG nRecords = 0;
    CSDateTime dtStart;
    CString strEegPath;
  };
  struct SPatientInfo {
    CString strId, strLastName, strFirstName;
    CSDateTime dtBirth;
    UINT nSex = 0;  // 0 unknown, 1 male, 2 female
    CString strComment;
  };
  struct SCalibrationInfo {
    LONG nBits = 0;
    LONG nGain = 0;
    float fVoltRange = 0.0f;
  };
  using SStructInfo = bmsi::SStructInfo;
  using SMontageInfo = bmsi::SMontageInfo;
  using CStructInfoArray = bmsi::CStructInfoArray;
  using SEventInfo = bmsi::SEventInfo;

  ~CBmsiStsFile() override = default;

  // The status file of the recording at `path` (".STS", ".TAG" or ".EEG", or the base without extension),
  // or null with the Win32-style code in *error and as last error: 87 empty path, 14 out of memory,
  // otherwise the last error of the failure or -1.
  static CBmsiStsFile* Open(LPCSTR path, BOOL readOnly, LONG* error);
  // Always null with error 1: BMSI recordings are not created by the suite.
  static CBmsiStsFile* Create(LPCSTR path, const CFileHeader* header, const CPatientInfo* patient,
                              const CPhysicalMontage* montage, const CCalibration* calibration, LONG* error);
  // 1 ".STS", 2 ".TAG", 3 a ".EEG" whose first 256 bytes hold file type 3, 5 to 12 or 15; else 0.
  static int GetFileType(LPCSTR path);
  // The path split into base and extension, both upper case; without extension the first of ".STS",
  // ".TAG", ".EEG" that exists for the base. False when either part is empty.
  static BOOL GetFileNameExt(LPCSTR path, CString& base, CString& ext);
  // The same split with the extensions tried, in order, for a path without one (the signal file's rule).
  static BOOL SplitFileName(LPCSTR path, std::initializer_list<LPCSTR> defaults, CString& base, CString& ext);

  // The companion files of a status file path (after GetFileNameExt): for ".STS" the base's ".TAG", then the
  // ".EEG" companions, then the ".STS" itself; for ".EEG" its companions ".PRO" and ".PTR" only (the ".EEG"
  // is the signal file's); for any other extension the file itself. Missing companions are passed over.
  // Copy names the destination base + the destination's extension, or the source's when it has none.
  // Rename moves the status file itself but copies its companions to the new base (the source files stay).
  // False when a step fails; the steps before it stand.
  static BOOL Delete(LPCSTR path);
  static BOOL Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static BOOL Rename(LPCSTR source, LPCSTR destination);

  static BOOL IsValidFileType(int type) { return type >= eStsFile && type <= eEegFile; }
  static BOOL IsValidProtocolType(int version) { return version == 4 || version == 6 || version == 7; }
  static BOOL IsValidMontageType(int version) { return version >= 5 && version <= 7; }
  static BOOL IsValidTraceType(int version) { return version == 6 || version == 7; }

  EFileType GetStatusFileType() const { return m_eFileType; }
  // The text of the last failure of the reading.
  const CString& GetFailure() const { return m_strFailure; }

  BOOL ReadStsFile() override;
  virtual BOOL ReadTagFile();
  virtual BOOL ReadEegFile();

 protected:
  CBmsiStsFile() = default;

  // The ".PRO" file for a protocol code: folder + code + ".PRO", else the first "*.PRO" of the folder of
  // version 5 to 7 whose protocol code is the code.
  static BOOL FindProFile(const CString& folder, const CString& code, CString& path);
  // The protocol search of a recording: the ".EEG" folder, the "ProtocolFilePath" folders, then each
  // installation's protocol folder and the installation folder itself.
  static BOOL FindProtocol(const CString& eegPath, const CString& code, CString& path);
  static BOOL FileDateTime(LPCSTR path, CSDateTime& value);

  BOOL CreateStatusData(SGeneralInfo& general, const SPatientInfo& patient, const SCalibrationInfo& calibration,
                        const SStructInfo& protocol, bool defaultProtocol, const CStructInfoArray& montages,
                        const bmsi::CEventInfoArray& events);
  BOOL InitCalibration(const SGeneralInfo& general, const SCalibrationInfo& calibration);
  BOOL Fail(LPCSTR text);

  EFileType m_eFileType = eNone;
  CString m_strBase;  // the recording's base path, upper-case extension stripped
  CString m_strFailure;
};
