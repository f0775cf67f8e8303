// CCsaFile: a compressed spectral array, the spectra of chosen channels of a recording epoch after epoch,
// stored beside the recording as a pair: a header file ".SPH" and a record file ".SPC" holding one spectrum
// record (CSpecRec) per epoch. The path of a pair is always that of its ".SPC" file.
//
// Header (object stream, from byte 0): WORD version 1 (0 refused, larger read like 1), recording name,
// recording id, the patient in place (no class tag), float FFT epoch (s), WORD preprocessing, WORD taper,
// WORD overlap (%), float CSA epoch (s), float restart interval (s), the reduced physical montage with its
// class tag, the discontinuities (count, then DWORD record indices), the annotations (count, then per entry
// DWORD record index and text, in the map's order), DWORD record count.
//
// Record file: record i at byte i x record size (64-bit offsets), record size = 8 + 4 x (sum of the channel
// counts): the time (8-byte double, the CSDateTime value), then the float values channel after channel.
// Channel c is channel c of the logical montage: the first recording montage of the stored montage, or its
// first reformatted montage when it has one; count(c) = trunc(f(c) / 2 x FFT epoch + 0.5).
//
// Records go through a write-back cache of 64 entries: they reach the disk on eviction and at Close. The
// header is written only by Close, into a new file renamed over the old one, so a failed or interrupted
// Close leaves the previous header whole. A pair created and never closed has an empty header and cannot
// be opened. Reading the header checks every count and length against the files: a header whose montage
// yields no channel or more than 128, counts beyond a spectrum record's limits, or more records than the
// record file holds is refused.
//
// Precondition violations are reported under the unit "Csafile". One thread at a time per object; the
// text of GetAnnotationAt is kept per thread.
#pragma once

#include <memory>
#include <vector>

#include "commons/mapdwstr.h"
#include "platform/base/file.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "wavestore/files/cachedwo.h"
#include "wavestore/files/powerrec.h"
#include "wavestore/model/ptntinfo.h"

class CCsaFile;
class CLogicalMontage;
class CPhysicalMontage;
class CProgressInfo;

// The 64 most recently used records of a CSA file, loaded and saved by the file.
class CCsaFileCache : public CCacheDWordToOb {
  DECLARE_DYNAMIC(CCsaFileCache)
 public:
  CCsaFileCache(CCsaFile* file, UINT size);

 protected:
  int Load(DWORD key, CObject* object) override;
  int Save(DWORD key, CObject* object) override;

 private:
  CCsaFile* m_pFile;
};

class CCsaFile : public CObject {
  DECLARE_DYNAMIC(CCsaFile)
  friend class CCsaFileCache;

 public:
  static constexpr WORD kVersion = 1;
  static constexpr UINT kCacheSize = 64;
  static constexpr UINT kMaxChannels = 128;

  // A new, empty pair (both files created exclusively, header first), or null: bad extension, storage
  // folder or file not creatable; the files and the folder this call made are removed again then.
  // channels[0 .. n-1] index the logical montage, a copy of whose physical montage is reduced to it and to
  // the channels, chosen by label: another channel with a chosen label stays too.
  static CCsaFile* Create(LPCSTR path, LPCSTR sigFilePath, LPCSTR sigFileId, const CPatientInfo& patient,
                          float fftEpoch, UINT preprocessing, UINT tapering, UINT overlap, float csaEpoch,
                          float restartInterval, const CLogicalMontage* montage, UINT n, const UINT* channels);
  // The pair opened for reading (any sharing) or for writing (others may not write); null when a file
  // cannot be opened or the header is refused.
  static CCsaFile* Open(LPCSTR path, BOOL readOnly);
  // FALSE at once for a path not ending in ".SPC" (any case). A failed Copy removes the files it wrote, and
  // the destination storage folder only when it made it.
  static BOOL Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress);
  static BOOL Rename(LPCSTR source, LPCSTR destination);
  static BOOL Delete(LPCSTR path);

  // Writable: flushes the records and rewrites the header, then closes and deletes this object, TRUE. A
  // failed flush gives FALSE with the object open and alive; a failed header write closes and deletes it,
  // FALSE, the previous header kept. Read-only: closes and deletes it, TRUE.
  BOOL Close();
  // Frees everything without writing records or header.
  ~CCsaFile() override;
  CCsaFile(const CCsaFile&) = delete;
  CCsaFile& operator=(const CCsaFile&) = delete;

  BOOL IsReadOnly() const { return m_bReadOnly; }
  LPCSTR GetSigFileName() const { return m_strSigFileName; }
  LPCSTR GetSigFileId() const { return m_strSigFileId; }
  const CPatientInfo& GetPatientInfo() const { return m_patient; }
  void SetPatientInfo(const CPatientInfo& patient);
  void SetChanged() { m_bChanged = TRUE; }
  float GetFftEpochLength() const { return m_fFftEpoch; }
  UINT GetFftPreprocessing() const { return m_nPreprocessing; }
  UINT GetFftTapering() const { return m_nTapering; }
  UINT GetPcOverlap() const { return m_nOverlap; }
  float GetCsaEpochLength() const { return m_fCsaEpoch; }
  float GetCsaRestartInterval() const { return m_fRestartInterval; }
  const CLogicalMontage* GetLogicalMontage() const { return m_pLogical; }

  UINT GetNumChannels() const { return static_cast<UINT>(m_counts.size()); }
  LPCSTR GetChannelLabel(UINT channel) const;
  float GetChannelSourceFreq(UINT channel) const;
  UINT GetChannelUnit(UINT channel) const;
  UINT GetChannelType(UINT channel) const;
  float GetChannelMaxFreq(UINT channel) const;
  UINT GetChannelNumFreq(UINT channel) const;
  float GetFreqRes() const { return 1.0f / m_fFftEpoch; }
  float GetMaxFreq() const;
  DWORD GetRecordSize() const { return m_dwRecordSize; }

  DWORD GetNumRecords() const { return m_dwNumRecords; }
  DWORD GetCurrentRecord() const { return m_dwCurrent; }
  void MoveFirst() { m_dwCurrent = 0; }
  void MoveLast() { m_dwCurrent = m_dwNumRecords ? m_dwNumRecords - 1 : 0; }
  void MoveNext();
  void MovePrev();
  void MoveTo(DWORD record);
  // The current record into rec (which takes the file's layout); FALSE when the file fails.
  BOOL Read(CSpecRec& rec);
  // Appends rec (of the file's layout) at the current record, which must be the end; the caller then
  // calls MoveNext. A record 1.5 restart intervals or more after the previous one is a discontinuity.
  BOOL Write(const CSpecRec& rec);
  // A new record of the file's layout, the caller's.
  CSpecRec* CreateCompatibleSpecRec() const;

  BOOL IsDiscontinuityAt(DWORD record) const;
  UINT GetNumDiscontinuities() const { return static_cast<UINT>(m_discontinuities.size()); }
  DWORD GetDiscontinuityAt(UINT index) const;

  // Appends ", " and the text to the record's annotation, or sets it.
  void AddAnnotationAt(DWORD record, LPCSTR text);
  BOOL DeleteAnnotationAt(DWORD record);
  BOOL IsAnnotationAt(DWORD record) const;
  // The text ("" when none) in a buffer of the calling thread, valid until its next call.
  LPCSTR GetAnnotationAt(DWORD record) const;
  UINT GetNumPairsAnnotRecIx() const { return static_cast<UINT>(m_annotations.GetCount()); }
  void GetPairAnnotRecIxAt(UINT index, DWORD& record, CString& text) const;

 private:
  CCsaFile();
  int Load(DWORD record, CSpecRec* rec);
  int Save(DWORD record, CSpecRec* rec);
  // The logical montage, channel counts, layout and record size from the stored montage; FALSE when the
  // montage yields no channel, more than 128 or a layout a spectrum record cannot hold.
  BOOL SetUpLayout();
  void ReadHeader(CArchive& ar);
  void WriteHeader(CArchive& ar);
  void CloseFiles();
  CSpecRec* LookUp(DWORD record, BOOL forWrite);

  CFile m_headerFile;
  CFile m_recordFile;
  CString m_strHeaderPath;
  DWORD m_dwCurrent = 0;
  DWORD m_dwRecordSize = 0;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bChanged = FALSE;
  CString m_strSigFileName;
  CString m_strSigFileId;
  CPatientInfo m_patient;
  float m_fFftEpoch = 0;
  WORD m_nPreprocessing = 0;
  WORD m_nTapering = 0;
  WORD m_nOverlap = 0;
  float m_fCsaEpoch = 0;
  float m_fRestartInterval = 0;
  DWORD m_dwNumRecords = 0;
  std::vector<DWORD> m_discontinuities;
  CMapDWordToString m_annotations;
  std::unique_ptr<CPhysicalMontage> m_pMontage;
  const CLogicalMontage* m_pLogical = nullptr;  // inside m_pMontage
  std::vector<WORD> m_counts;
  CSpecRec m_layout;  // the file's layout, values unused
  std::unique_ptr<CCsaFileCache> m_pCache;
};
