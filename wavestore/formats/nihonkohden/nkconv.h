// CNkFileConverter: builds the recording model's file header, patient, codec and events from the file set
// of a Nihon Kohden recording (see nkfiles.h). The Nihon Kohden signal file makes one on its stack each
// time it opens a recording without a companion status archive and discards it afterwards.
//
// Every read operation reads the ".EEG" file's layout again into a legacy header record HDR (patient name,
// patient id, the signature as comment, the start date and time as texts, frequency at 200 and 202, stored
// channels at 230, data blocks at 232; header type 1) and the tables of block addresses and electrode codes.
// A layout that points past the end of the file, more than 79 stored channels or more than 43 data blocks
// make it fail, and with it the operation (0, nothing handed out).
//
// Events: one start event (group "6F80B696-...", a point at the block's first sample) and one section (group
// "3B105C44-...", the block's samples) per data block, and one annotation (group "99E65CBA-...") per ".LOG"
// event. A block starts at the recording start's year with its own month, day and time of day; a log event
// takes the century of the recording start. Two log events stamped with the same time in a row are kept
// apart by 0.32 s. A block or log time that is no valid date or time of day fails the events (the foreign
// files are checked, never trusted to build a valid time).
#pragma once

#include <array>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "wavestore/formats/dos/doshdr.h"
#include "wavestore/formats/nihonkohden/nkfiles.h"

class CFile;
class CCalibration;
class CFileHeader;
class CNkCoDec;
class CObArray;
class CPatientInfo;
class CPhysicalMontage;
class CStatusItemArray;

class CNkFileConverter : public CObject {
  DECLARE_DYNAMIC(CNkFileConverter)

 public:
  // With `settings` the montage reading consults "nkfile.ini".
  explicit CNkFileConverter(int settings = 1);
  // Closes the files it opened and releases the ".PNT" image.
  ~CNkFileConverter() override;
  CNkFileConverter(const CNkFileConverter&) = delete;
  CNkFileConverter& operator=(const CNkFileConverter&) = delete;

  // Opens the file set. When the upper-cased path holds ".EEG" after its first character, the base path is
  // the upper-cased path up to it and the ".EEG" file the path as given; otherwise the base path is the
  // upper-cased path and the ".EEG" file the path + ".EEG". ".LOG" and ".PNT" are base path + extension and
  // optional. 1 when the ".EEG" file opened, else 0.
  int Create(LPCSTR path);
  // 1; the files stay open until the converter goes.
  int Close();

  // A new file header (the caller owns it): empty description and institution, file type 1, the recording
  // start as creation time. 0 and null when the layout cannot be read.
  int ReadFileHeader(CFileHeader** header);
  // A new patient from the ".PNT" file's block 0 (ids, name, sex, birth date, comment), or the device
  // block's name without one; sets the creation time, the storage and the header type. 0 and null when the
  // layout cannot be read.
  int ReadPtntInfo(CPatientInfo** patient);
  // The physical montage "EEG-2100" (map type 1 unless no electrode has a known position) with the electrode
  // "ref" and one electrode per name, its recording montage "Referential" with one channel per stored
  // channel, perhaps a reformatted montage "Sleep", and the calibration (see nkmontage.cpp for the names,
  // "nkfile.ini" and the electrode name file). `eeg2100` chooses the EEG-2100 name table (1) or the calling
  // thread's EEG-1100 table (0) when no name file is given. Both objects are handed out before anything can
  // fail, so the caller owns and deletes them in every case. 0 when the layout cannot be read, a repeated
  // name of 4 to 8 characters cannot be made unique, or the recording montage refuses a stored channel
  // (an unnamed code, the same electrode pair twice): channel i must be stored channel i, as the codec fills
  // it and the calibration looks it up by index.
  int ReadMontagesCalibration(CPhysicalMontage** montage, CCalibration** calibration, int eeg2100);
  // Appends the event groups and inserts the events (the array must be empty); sets the creation and begin
  // time, the number of records (the sum of the data blocks' record counts) and the block table. 0, with
  // nothing appended, when the layout, the block table or the ".LOG" file cannot be read or a time is
  // invalid. The montage is not used.
  int ReadStsItems(CStatusItemArray& items, CPhysicalMontage* montage, CObArray& groups);
  // A new default codec, owned by the caller. 1.
  int ReadCodec(CNkCoDec** codec);
  // Nothing to do; 1.
  int CreateStsItems(CStatusItemArray& items, CObArray& groups);
  // A name of more than 22 characters is cut to its first 20; it is the last name, the first name is empty.
  // 1.
  int BreakPatientName(LPCSTR name);

  CSDateTime GetCreationDateTime() const { return m_dtCreation; }
  CSDateTime GetBeginDateTime() const { return m_dtBegin; }
  CSDateTime GetEndDateTime() const { return m_dtEnd; }
  void SetNumRecords(LONG records) { m_nRecords = records; }
  LONG GetNumRecords() const { return m_nRecords; }
  // Always 2 whatever the argument; 1.
  int SetStorage(WORD storage);
  // Asserts that it is 2.
  WORD GetStorage() const;
  void SetTypeEegFile(WORD type) { m_nTypeEegFile = type; }
  WORD GetTypeEegFile() const { return m_nTypeEegFile; }

  const CString& GetBasePath() const { return m_strBasePath; }
  const CString& GetLastName() const { return m_strLastName; }
  const CString& GetFirstName() const { return m_strFirstName; }
  int GetSettingsFlag() const { return m_bSettings; }
  // The header record and layout of the last successful read.
  const HDR& GetHeader() const { return m_hdr; }
  const nkfmt::NKLAYOUT& GetLayout() const { return m_layout; }
  // Why the last read of the layout or block table failed (kLayoutOk after a success).
  nkfmt::LayoutError GetLayoutError() const { return m_nLayoutError; }
  // The naming the ".EEG" file's signature selects (after a successful read).
  nkfmt::Naming GetNaming() const;
  int GetNumDataBlocks() const { return m_nDataBlocks; }
  int GetNumStoredChannels() const { return m_nStoredChannels; }
  // The electrode code of stored channel c (0 outside the stored channels).
  int GetElectrodeCode(int channel) const;
  // The block table as ReadStsItems left it: entries beyond the number of data blocks are zero.
  DWORD GetBlockAddress(int block) const { return InTable(block) ? m_blockAddress[block] : 0; }
  LONG GetBlockFirstRecord(int block) const { return InTable(block) ? m_blockFirstRecord[block] : 0; }
  LONG GetBlockRecords(int block) const { return InTable(block) ? m_blockRecords[block] : 0; }
  // A data block's start: date (two-digit year, month, day, 0) and time of day (hour, minute, second, 0).
  const BYTE* GetBlockDate(int block) const;
  const BYTE* GetBlockTime(int block) const;
  // The open ".EEG" file; null when not open.
  CFile* GetEegFile() const { return m_bEegOpen ? m_pEegFile : nullptr; }

 private:
  static bool InTable(int block) { return block >= 0 && block < nkfmt::kBlockTableEntries; }
  // Reads the layout into m_hdr, m_layout and the tables; 0 on failure (m_nLayoutError tells why).
  int ReadHeader();
  // The calibration of the stored channels against the recording montage of `montage` (see nkmontage.cpp);
  // handed out first. 0 when the layout cannot be read.
  int ReadCalibration(CCalibration** calibration, CPhysicalMontage* montage);
  // The recording start from the header's date and time texts.
  CSDateTime ReadStartTime() const;

  CString m_strBasePath;
  CFile* m_pEegFile = nullptr;
  BOOL m_bEegOpen = FALSE;
  CFile* m_pLogFile = nullptr;
  BOOL m_bLogOpen = FALSE;
  NKPNTFILE* m_pPnt = nullptr;
  BOOL m_bPntRead = FALSE;
  WORD m_nStorage = 2;
  WORD m_nTypeEegFile = 1;
  LONG m_nRecords = 0;
  CSDateTime m_dtCreation;
  CSDateTime m_dtBegin;
  CSDateTime m_dtEnd;
  std::array<DWORD, nkfmt::kBlockTableEntries> m_blockAddress{};
  std::array<LONG, nkfmt::kMaxStoredChannels> m_electrodeCodes{};
  std::array<LONG, nkfmt::kBlockTableEntries> m_blockFirstRecord{};
  std::array<LONG, nkfmt::kBlockTableEntries> m_blockRecords{};
  std::array<std::array<BYTE, 4>, nkfmt::kMaxDataBlocks> m_blockDate{};
  std::array<std::array<BYTE, 4>, nkfmt::kMaxDataBlocks> m_blockTime{};
  int m_nDataBlocks = 0;
  int m_nStoredChannels = 0;
  CString m_strLastName;
  CString m_strFirstName;
  int m_bSettings = 1;
  HDR m_hdr{};
  nkfmt::NKLAYOUT m_layout{};
  nkfmt::LayoutError m_nLayoutError = nkfmt::kLayoutOk;
};
