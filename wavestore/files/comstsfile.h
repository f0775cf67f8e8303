// CComStsFile: the status data of a recording served by an outside signal-file server (comsigserver.h).
//
// It holds the recording model in memory like CIntStsFile and keeps a local companion ".STS" beside the
// recording (the recording's drive, folder and name, upper-cased, with ".STS"), written and read by the
// base class. What it adds is the translation between the model and the server's signal-information
// object: an opened recording without a companion is imported from the server; a created recording is
// exported to the server (and committed) at each flush before its companion is written. Once a companion
// exists it is the reference for the status data: later openings read it and do not ask the server.
//
// Mode bits (given at creation or opening): bit 0 set, never export to the server; bit 1 belongs to the
// server and must be clear for an import. The server objects are called on the thread that uses this
// object; COM must be initialised there by the caller.
//
// Results follow the suite's convention (1 done, 0 refused or failed). Every static clears the last error
// on entry and leaves a code there on failure: 87 invalid arguments, 14 out of memory, the low 16 bits of
// a failing server HRESULT of the Win32 facility, a file error's cause, else the last error or -1.
// Broken contracts (a server object reported but missing, an out-of-range calibration, a status item
// without a group, a negative record count) are reported under the unit "ComStsFile".
//
// Translation from the server, where its values do not fit the model: an event whose group matches no
// model group is skipped; an electrode group with more than 18 rows or 8 columns (or fewer than 1), a
// true sampling frequency of 0 or below, a negative count, or a sample range that does not fit a LONG ends
// the translation with 0; a server date outside the calendar's years gives the default time.
#pragma once

#include "wavestore/files/comsigserver.h"
#include "wavestore/files/intstsfile.h"

class CLogicalMontage;
class CProgressInfo;

class CComStsFile : public CIntStsFile {
  DECLARE_DYNAMIC(CComStsFile)
 public:
  // Releases the signal-information object and the server; the base frees the model.
  ~CComStsFile() override;

  // Exports to the server and commits when mode bit 0 is clear, then writes the companion; 1 at once
  // when read-only or unchanged. 0 when the export or the commit fails: the companion is then not
  // written and the file stays changed.
  BOOL Flush() override;
  // The base upgrade, then file type 1.
  BOOL PatchStsInfo(WORD version) override;

  // The status file of a new recording. The four model objects pass to the status file on success (the
  // caller keeps them on failure); the physical montage must have recording montage 0.
  static CComStsFile* Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                             CCalibration* calibration, IIESignalFile* server, LONG mode, LONG* error);
  // The status file of an existing recording: read from the companion when it exists, otherwise imported
  // from the server.
  static CComStsFile* Open(LPCSTR path, IIESignalFile* server, LONG mode, int readOnly, LONG* error);
  // On the companion only: the path's extension must be empty or ".STS"; a missing companion is success.
  static int Delete(LPCSTR path);
  static int Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static int Rename(LPCSTR oldPath, LPCSTR newPath);

  // Builds the model from the signal-information object: the objects are reset first, groups go in
  // through the status file's AddGroup (its read-only flag lifted meanwhile), events into `items` in
  // order; breaks and sections are then snapped to 64 samples and instants outside every section dropped.
  // A failure leaves a partly filled model.
  static int ComToSts(ISignalInfo* info, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                      CCalibration* calibration, CObArray* groups, CStatusItemArray* items, CComStsFile* stsFile);
  // Empties the signal-information object and fills it from the model.
  static int StsToCom(ISignalInfo* info, const CFileHeader* header, const CPatientInfo* patient,
                      const CPhysicalMontage* montage, const CCalibration* calibration, const CObArray* groups,
                      const CStatusItemArray* items);

  // The object that crosses to and from the server (held by this file) and the mode.
  ISignalInfo* GetSignalInfo() const { return m_pSignalInfo; }
  LONG GetMode() const { return m_nMode; }

 protected:
  CComStsFile() = default;

  // The whole model from and to the server.
  int Import();
  int Export();
  int ComToSts();
  int StsToCom();

  // The model group of a server group (same id ignoring case, same name) and the server group of a model
  // group (by position; the caller releases it); null when none pairs, or the counts differ.
  static CStatusGroup* ResolveEventGroup(ISignalInfo* info, IEventGroup* group, const CObArray* groups);
  static IEventGroup* ResolveEventGroup(ISignalInfo* info, const CStatusGroup* group, const CObArray* groups);
  // The other member of a pair of montages at the same position (recording montages first, then the
  // reformatted montages of each pair of recording montages); the server object returned has a reference
  // for the caller. Null when none pairs.
  static CLogicalMontage* ResolveLogicalMontage(ISignalInfo* info, ILogicalMontage* montage,
                                                const CPhysicalMontage* physical);
  static ILogicalMontage* ResolveLogicalMontage(ISignalInfo* info, const CLogicalMontage* montage,
                                                const CPhysicalMontage* physical);

  ISignalInfo* m_pSignalInfo = nullptr;
  IIESignalFile* m_pServer = nullptr;
  LONG m_nMode = 0;

 private:
  // File name by the companion rule and a new signal-information object; raises on failure.
  void Prepare(LPCSTR path, LONG& error);
};
