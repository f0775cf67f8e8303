// CDosFileConverter: turns a legacy DOS recording (see doshdr.h) into the recording model and back.
//
// The legacy signal file makes one on its stack for each opening or creation and discards it afterwards.
// This file holds the converter itself, the opening of the legacy files and the reading of the header into
// the file header, the patient, the creation time and the sample layout (storage, header type, number of
// records).
//
// Paths: the base path is the recording path in upper case without ".EEG"; the platform finds existing
// files whatever case their names have, so a recording named in lower case opens as well.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "wavestore/formats/dos/doshdr.h"

class CCalibration;
class CDosCoDec;
class CObArray;
class CStatusItemArray;
class CFile;
class CPhysicalMontage;
class CRecordingMontage;
class CFileException;
class CFileHeader;
class CPatientInfo;

class CDosFileConverter : public CObject {
  DECLARE_DYNAMIC(CDosFileConverter)

 public:
  CDosFileConverter();
  // Closes and deletes the files that are open.
  ~CDosFileConverter() override;
  CDosFileConverter(const CDosFileConverter&) = delete;
  CDosFileConverter& operator=(const CDosFileConverter&) = delete;

  // Opens base path + ".EEG" for reading (others may read and write); 1, or 0 with `error` (when given)
  // filled by the failed open. The ".STA" beside it is opened the same way when it exists; a missing one
  // is only noted (GetStaFile gives null).
  int Create(LPCSTR path, CFileException* error);
  // 1; the files stay open until the converter goes.
  int Close();

  // A new file header, handed out at once (the caller owns it in every case): an empty description and
  // institution, file type 1 and the creation time. 0 when the legacy header cannot be read.
  int ReadFileHeader(CFileHeader** header);
  // A new patient from the header: id 1, last and first name, comment; the other texts empty. Also sets the
  // creation time, storage, header type and number of records. On failure (no legacy header, or a header of
  // type 1, 2 or 3 with 8-bit storage, which no reader can decode) the patient is deleted, *patient is null
  // and the result 0.
  int ReadPtntInfo(CPatientInfo** patient);
  // Splits a header patient name into the last and the first name: at the first comma ("Smith, John"),
  // else at the first blank ("John Smith", first name first), else all of it is the last name. 1.
  int BreakPatientName(LPCSTR name);
  // A new default codec, owned by the caller. 1.
  int ReadCodec(CDosCoDec** codec);

  // The physical montage "ra" with its recording montage (from the DOS products' montage file for header
  // type 1 when "doscfg.ini" names its folder and the file holds the header's montage, else the channels
  // "C01" to "Cnn" against "ref"), the trace types of "doscfg.ini", the reformatted montages of the montage
  // file and the calibration. Both objects are handed out at once and belong to the caller in every case
  // (the calibration is null until it is made). 0 when the header cannot be read, no letter is left for
  // numeric electrode names, or the calibration cannot be read.
  int ReadMontagesCalibration(CPhysicalMontage** montage, CCalibration** calibration);
  // The calibration for the montage's first recording montage: from the calibration labels of the ".LBL"
  // when a channel has valid ones (with their units), else from the header's calibration step and channel
  // deviations (12-bit storage) or the volt range (8-bit). Handed out at once; 0 when the header cannot be
  // read.
  int ReadCalibration(CCalibration** calibration, CPhysicalMontage* montage);

  // The events of a header type 1 recording: sections, detections and annotations of the ".STA" status
  // index (which also gives the begin and end times), the labels, the event tags and the stimuli. The item
  // array must be empty; groups are appended in the order they are made. 0 when there is no ".STA" or its
  // header copy is not a legacy header.
  int ReadStsItems(CStatusItemArray& items, CPhysicalMontage* montage, CObArray& groups);
  // The events of header types 0, 2 and 3: one sample section over the whole recording and the stimuli,
  // timed from the creation time. 0 when the header cannot be read.
  int CreateStsItems(CStatusItemArray& items, CObArray& groups);
  // The sleep stages of the ".STG", one event per scoring page that the recording holds whole (none for a
  // recording of several segments); with `movement` a page marked as movement is stage 6. 1.
  int ReadStages(CStatusItemArray& items, CObArray& groups, int movement);

  // ---- The header of a new legacy recording (written in this order by the legacy signal file's Create) --
  // Recording date and time of the creation time; header type 1. 1.
  static int WtoDFileHeader(const CFileHeader* header, HDR* hdr);
  // "last, first" into the 18-character name field, patient id 1 and comment; a text longer than its field
  // ends in "~". 1.
  static int WtoDPtntInfo(const CPatientInfo* patient, HDR* hdr);
  // Frequency, channels, storage, calibration step, channel deviations and volt range. 0 after an error
  // message when the AD range is neither 12 nor 8 bits (13), a channel has another frequency than the base
  // (15), or no common step with deviations below 100 percent exists (12).
  static int WtoDCalibration(const CCalibration* calibration, HDR* hdr, const CRecordingMontage* montage);
  // The montage name and montage file name: the first recording montage is entered into the montage file
  // "CVT.MTG" of the converter's montage folder under the first free or equal name "a." ... 0 after message
  // 14 when the file is full, or when the short electrode names run out.
  static int WtoDMontages(const CPhysicalMontage* montage, HDR* hdr);
  // The fixed fields of the DOS products' header. 1.
  static int WtoDSetHdrParm(HDR* hdr);
  // The montage file of the converter's montage folder ("KvCoPath" of "doscfg.ini", else the user's
  // template folder): `name` + ".MTG".
  static CString ConverterMontageFilePath(const CString& name);

  // 8 bits give 1 byte per sample, any other value 2. 1.
  int SetStorage(WORD storageBits);
  short GetStorage() const { return m_nStorage; }
  void SetTypeEegFile(short type) { m_nTbqFmt = type; }
  short GetTypeEegFile() const { return m_nTbqFmt; }
  void SetNumRecords(LONG records) { m_nRecords = records; }
  LONG GetNumRecords() const { return m_nRecords; }
  CSDateTime GetCreationDateTime() const { return m_dtCreation; }
  CSDateTime GetBeginDateTime() const { return m_dtBegin; }
  CSDateTime GetEndDateTime() const { return m_dtEnd; }
  const CString& GetLastName() const { return m_strLastName; }
  const CString& GetFirstName() const { return m_strFirstName; }
  const CString& GetBasePath() const { return m_strBasePath; }
  // The open files; null when not open.
  CFile* GetEegFile() const { return m_bEegClosed ? nullptr : m_pEegFile; }
  CFile* GetStaFile() const { return m_bStaClosed ? nullptr : m_pStaFile; }
  // The header of the last successful read.
  const HDR& GetHeader() const { return m_hdr; }

 private:
  // Reads the legacy header from the ".EEG" file into m_hdr; 0 when there is no file or no legacy header.
  int ReadHeader();
  // The recording date and time of the header when they are valid, else the ".EEG" file's modification
  // time, else the zero time.
  CSDateTime ReadCreationTime(const HDR& hdr) const;
  CSDateTime ReadCreationTime() const { return ReadCreationTime(m_hdr); }

  CString m_strBasePath;
  CFile* m_pEegFile = nullptr;
  BOOL m_bEegClosed = TRUE;
  CFile* m_pStaFile = nullptr;
  BOOL m_bStaClosed = TRUE;
  short m_nStorage = 0;   // bytes per sample
  short m_nTbqFmt = 0;    // header type
  LONG m_nRecords = 0;
  CSDateTime m_dtCreation;
  CSDateTime m_dtBegin;
  CSDateTime m_dtEnd;
  CString m_strLastName;
  CString m_strFirstName;
  HDR m_hdr{};
};
