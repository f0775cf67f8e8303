/*
 * Builds the status data of a recording from whichever source there is: a ".STS" read by the base
 * class, a ".TAG", or the header of the ".EEG" with its protocol and ".PTR" files. Open settles
 * the source by extension and ReadStsFile passes it to its reader. ReadEegFile and ReadTagFile
 * both fill plain info structures, have them checked by Acceptable, collect the events and end in
 * CreateStatusData, where the model objects are made. The file operations at the end treat the
 * companions as a set whose members depend on the source found.
 */
#include "wavestore/formats/bmsi/bmsistsfile.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/systime.h"
#include "commons/extdirw.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/progressdlg.h"
#include "wavestore/files/stdcodec.h"
#include "wavestore/formats/bmsi/bmsieeg.h"
#include "wavestore/formats/bmsi/bmsimontage.h"
#include "wavestore/formats/bmsi/bmsiopen.h"
#include "wavestore/formats/bmsi/bmsitag.h"
#include "wavestore/formats/bmsi/bmsitext.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"

IMPLEMENT_DYNAMIC(CBmsiStsFile, CIntStsFile)

namespace {

// The side files (".TAG", ".PTR", ".PRO", "SYSTEM.DAT") are small; a larger one is not taken.
constexpr ULONGLONG kMaxSideFileBytes = 64ull << 20;
// The longest header of a ".EEG" file (types 7 and 8).
constexpr UINT kMaxHeaderBytes = 1405;

// Up to `maxBytes` bytes from the start of a file (read access, shared). A file exception propagates.
std::vector<BYTE> ReadStart(LPCSTR path, ULONGLONG maxBytes, ULONGLONG* length = nullptr) {
  CFile file(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
  const ULONGLONG size = file.GetLength();
  if (length) *length = size;
  // The smaller value is chosen in 64 bits before it is narrowed, so a very large file cannot wrap
  // to a small size.
  std::vector<BYTE> bytes(static_cast<size_t>(std::min(size, maxBytes)));
  // An empty file gives an empty vector without a read. Fewer bytes than the length promised are
  // an error, so callers need not handle a half-filled buffer.
  if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
    throw new CFileException(CFileException::endOfFile, -1, path);
  return bytes;
}

// A whole side file; false when it is missing, unreadable or larger than side files are.
bool ReadSideFile(LPCSTR path, std::vector<BYTE>& bytes) {
  try {
    ULONGLONG length = 0;
    bytes = ReadStart(path, kMaxSideFileBytes, &length);
    // ReadStart cuts at the limit, so the file's full length is what shows that it was larger. On
    // false, bytes may hold its first part and must not be used.
    return length <= kMaxSideFileBytes;
  } catch (CFileException* e) {
    e->Delete();
    return false;
  }
}

CString LimitedText(CString text, int n) {
  // LimitString works in place; the parameter is a copy, so the caller's text stays whole.
  bmsi::LimitString(text, n);
  return text;
}

}  // namespace

// ---- Opening ------------------------------------------------------------------------------------------------

CBmsiStsFile* CBmsiStsFile::Open(LPCSTR path, BOOL readOnly, LONG* error) {
  // When the lambda returns false, OpenHandle deletes the object, so a half-read one does not
  // reach the caller.
  return bmsi::OpenHandle(path, error, [] { return new CBmsiStsFile; }, [&](CBmsiStsFile& file) {
    CString ext;
    if (!GetFileNameExt(path, file.m_strBase, ext)) {
      file.m_strFailure = "Bad status file extension";
      return false;
    }
    // The type stored here later decides which reader ReadStsFile calls, so it must be set before
    // that call.
    if ((file.m_eFileType = static_cast<EFileType>(GetFileType(file.m_strBase + ext))) == eNone) {
      file.m_strFailure = "Unrecognized status file type";
      return false;
    }
    // The name is that of a ".STS" even when the data come from a ".TAG" or ".EEG" and no such
    // file exists. The readers of those two build their paths from m_strBase instead.
    file.m_strFileName = file.m_strBase + ".STS";
    // Set before reading, because CreateStatusData saves this flag and puts it back when it has
    // finished.
    file.m_bReadOnly = readOnly;
    if (file.ReadStsFile()) return true;
    // A reader that has recorded a more exact cause keeps it; this general text just fills the
    // gap.
    if (file.m_strFailure.IsEmpty()) file.m_strFailure = "Failure reading status file information";
    return false;
  });
}

CBmsiStsFile* CBmsiStsFile::Create(LPCSTR, const CFileHeader*, const CPatientInfo*, const CPhysicalMontage*,
                                   const CCalibration*, LONG* error) {
  SetLastError(ERROR_INVALID_FUNCTION);
  if (error) *error = ERROR_INVALID_FUNCTION;
  return nullptr;
}

int CBmsiStsFile::GetFileType(LPCSTR path) {
  CString ext;
  GetFileExt(path, ext);
  ext.MakeUpper();
  if (ext == ".STS") return FileExists(path) ? eStsFile : eNone;
  if (ext == ".TAG") return FileExists(path) ? eTagFile : eNone;
  if (ext != ".EEG") return eNone;
  try {
    // A missing file needs no test of its own: opening it throws, and the handler answers eNone.
    const std::vector<BYTE> bytes = ReadStart(path, bmsi::kEegHeaderBytes);
    // The type is byte 85 of the header. A file too short for a whole header counts as type 0,
    // which is not a known type.
    const int type = bytes.size() < bmsi::kEegHeaderBytes ? 0 : bytes[85];
    return bmsi::GetFileTypeInfo(type) ? eEegFile : eNone;
  } catch (CFileException* e) {
    e->Delete();
    return eNone;
  }
}

BOOL CBmsiStsFile::SplitFileName(LPCSTR path, std::initializer_list<LPCSTR> defaults, CString& base,
                                 CString& ext) {
  base.Empty();
  ext.Empty();
  if (!path || !*path) return FALSE;
  GetFileExt(path, ext);
  base = path;
  // The extension is cut off with its dot: "C:\data\a01.eeg" gives "C:\data\a01", and the two are
  // returned as "C:\DATA\A01" and ".EEG".
  base = base.Left(base.GetLength() - ext.GetLength());
  ext.MakeUpper();
  // The candidates are tried in order and the first existing file wins, so the order of the list
  // is a ranking. An extension the caller gave is kept without a look at whether the file exists.
  for (LPCSTR candidate : defaults) {
    if (!ext.IsEmpty()) break;
    if (FileExists(base + candidate)) ext = candidate;
  }
  base.MakeUpper();
  return !base.IsEmpty() && !ext.IsEmpty();
}

BOOL CBmsiStsFile::GetFileNameExt(LPCSTR path, CString& base, CString& ext) {
  // The order ranks the sources: a ".STS" goes before a ".TAG", and the bare ".EEG" comes last.
  return SplitFileName(path, {".STS", ".TAG", ".EEG"}, base, ext);
}

BOOL CBmsiStsFile::Fail(LPCSTR text) {
  // The first text stays, since it was set closest to the cause; later calls on the way out do not
  // replace it.
  if (m_strFailure.IsEmpty()) m_strFailure = text;
  SetIOError();
  return FALSE;
}

BOOL CBmsiStsFile::ReadStsFile() {
  switch (m_eFileType) {
    case eStsFile: return CIntStsFile::ReadStsFile();
    case eTagFile: return ReadTagFile();
    case eEegFile: return ReadEegFile();
    default: return FALSE;
  }
}

// ---- Protocol search ----------------------------------------------------------------------------------------

BOOL CBmsiStsFile::FindProFile(const CString& folder, const CString& code, CString& path) {
  // An empty code would look for a file named just ".PRO", and would match a protocol whose own
  // code is blank.
  if (code.IsEmpty()) return FALSE;
  CString prefix = folder;
  bmsi::AddBackslash(prefix);
  // A file named after the code is taken without a look inside. The slower search by content
  // follows only when there is none.
  if (FileExists(prefix + code + ".PRO")) {
    path = prefix + code + ".PRO";
    return TRUE;
  }
  CFileFind find;
  for (BOOL more = find.FindFile(prefix + "*.PRO"); more;) {
    // FindNextFile has to run before the details of a match can be asked for, and it returns false
    // on the last match, which still counts. That is why more is tested at the next round and not
    // here.
    more = find.FindNextFile();
    if (find.IsDots()) continue;
    // The search ends at the first folder among the matches.
    if (find.IsDirectory()) break;
    std::vector<BYTE> bytes;
    try {
      // 16 bytes reach the code in each version; the furthest, that of version 7, takes bytes 10
      // and 11.
      bytes = ReadStart(find.GetFilePath(), 16);
    } catch (CFileException* e) {
      e->Delete();
      // One file that cannot be read does not end the search.
      continue;
    }
    CString found;
    if (bmsi::PeekProFile(bmsi::CByteView(bytes), found) && found == code) {
      path = find.GetFilePath();
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CBmsiStsFile::FindProtocol(const CString& eegPath, const CString& code, CString& path) {
  CString folder;
  // The recording's own folder is searched first, so a protocol kept beside the samples wins over
  // an installed one with the same code.
  GetFilePath(eegPath, folder);
  if (FindProFile(folder, code, path)) return TRUE;
  bmsi::SBmsiSettings settings;
  // Without a settings file there are no further folders to try, and the protocol counts as not
  // found.
  if (!bmsi::ReadBmsiSettings(bmsi::GetBmsiSettingsPath(), settings)) return FALSE;
  for (const CString& protocols : settings.protocolFolders)
    if (FindProFile(protocols, code, path)) return TRUE;
  // In each installation the folder named by its "SYSTEM.DAT" is searched before the installation
  // folder itself. A missing or unsuitable "SYSTEM.DAT" skips just the first of these.
  for (const CString& install : settings.installFolders) {
    CString system = install;
    bmsi::AddBackslash(system);
    std::vector<BYTE> bytes;
    CString protocols;
    if (ReadSideFile(system + "SYSTEM.DAT", bytes) &&
        bmsi::ParseSystemDat(bmsi::CByteView(bytes), install, protocols) && FindProFile(protocols, code, path))
      return TRUE;
    if (FindProFile(install, code, path)) return TRUE;
  }
  return FALSE;
}

BOOL CBmsiStsFile::FileDateTime(LPCSTR path, CSDateTime& value) {
  CFileStatus status;
  SYSTEMTIME time;
  // On failure value is left as it was; the callers use this as a fallback and do not test the
  // result.
  if (!CFile::GetStatus(path, status) || !status.m_mtime.GetAsSystemTime(time)) return FALSE;
  value = CSDateTime(time);
  return TRUE;
}

// ---- Reading the sources ------------------------------------------------------------------------------------

namespace {

bool Acceptable(const CBmsiStsFile::SGeneralInfo& general, const CBmsiStsFile::SCalibrationInfo& calibration,
                const bmsi::CDataLayout& layout) {
  // These bounds protect the later arithmetic: InitCalibration shifts by nBits - 1 and stores the
  // limits as shorts, which holds up to 16 bits (-32768 to 32767). A recording with 0 records is
  // accepted here.
  return general.nChannels >= 1 && general.nChannels <= bmsi::kMaxChannels && general.nFrequency >= 1 &&
         general.nRecords >= 0 && calibration.nBits >= 1 && calibration.nBits <= 16 && calibration.nGain >= 1 &&
         calibration.fVoltRange > 0 && layout.IsValid();
}

const char kInvalidParameters[] = "Invalid data processing parameter(s)";

}  // namespace

// The protocol is taken by rank: a protocol file found by the search, then the structure inside
// the ".EEG", then a default made from the channel count. Montages come from the protocol file
// alone, so without one the list stays empty.
BOOL CBmsiStsFile::ReadEegFile() {
  SGeneralInfo general;
  SPatientInfo patient;
  SCalibrationInfo calibration;
  SStructInfo protocol;
  CStructInfoArray montages;
  general.strEegPath = m_strBase + ".EEG";
  ULONGLONG fileLength = 0;
  std::vector<BYTE> bytes;
  try {
    bytes = ReadStart(general.strEegPath, kMaxHeaderBytes, &fileLength);
  } catch (CFileException* e) {
    // The code must be taken from the exception before it is deleted.
    SetLastError(static_cast<DWORD>(e->m_lOsError > 0 ? e->m_lOsError : ERROR_READ_FAULT));
    e->Delete();
    return Fail("Failure reading the .EEG header");
  }
  bmsi::SEegHeader header;
  if (!bmsi::ParseEegHeader(bmsi::CByteView(bytes), header)) return Fail("The .EEG header is shorter than 256 bytes");
  bmsi::SplitNameString(header.strName, patient.strLastName, patient.strFirstName);
  patient.strLastName = LimitedText(patient.strLastName, 24);
  patient.strFirstName = LimitedText(patient.strFirstName, 24);
  patient.strId = LimitedText(header.strId, 25);
  patient.strComment = LimitedText(header.strComment, 64000);
  // When the header's date or time cannot be read, the file's modification time is used as the
  // start.
  if (!bmsi::StringToDateTime(header.strDate, header.strTime, general.dtStart))
    FileDateTime(general.strEegPath, general.dtStart);
  general.nFrequency = header.nFrequency;
  general.nChannels = header.nChannels;
  general.nFileType = header.nFileType;

  CString proPath;
  // Finding no protocol is no failure, but one that was found and cannot be read or parsed ends
  // the opening; there is no quiet return to the structure inside the ".EEG".
  if (FindProtocol(general.strEegPath, header.strProtocolCode, proPath)) {
    std::vector<BYTE> pro;
    if (!ReadSideFile(proPath, pro)) return Fail("Failure reading the protocol file");
    bmsi::SProFile file;
    CString error;
    if (!bmsi::ParseProFile(bmsi::CByteView(pro), file, error)) return Fail(error);
    protocol = file.protocol;
    montages = file.montages;
  }
  bmsi::SEegTypeInfo type;
  CString error;
  if (!bmsi::ParseEegTypeInfo(bmsi::CByteView(bytes), header.nFileType, type, error)) return Fail(error);
  if (protocol.IsEmpty()) protocol = type.protocol;
  calibration.nBits = type.nBits;
  calibration.nGain = type.nGain;
  calibration.fVoltRange = type.fVoltRange;

  // Computed with a sign, so a file shorter than its header gives a negative length and not a huge
  // one.
  const LONGLONG dataLength = static_cast<LONGLONG>(fileLength) - static_cast<LONGLONG>(type.pType->nHeaderSize);
  const bmsi::CDataLayout layout(type.pType->nCoding, general.nChannels, general.nFrequency);
  general.nRecords = layout.ComputeNumRecords(dataLength);
  // Checked before the collector is built, because it works with this layout and frequency.
  if (!Acceptable(general, calibration, layout)) return Fail(kInvalidParameters);

  bmsi::CEventCollector events(layout, dataLength, general.nFrequency);
  std::vector<BYTE> ptr;
  // A missing ".PTR" is normal, and the recording then goes on with the default section below.
  if (ReadSideFile(m_strBase + ".PTR", ptr)) {
    bool complete = false;
    const auto lines = bmsi::ParsePtrFile(bmsi::CByteView(ptr), complete);
    events.AddPtrSections(lines, complete, static_cast<LONGLONG>(type.pType->nHeaderSize), general.dtStart);
  }
  // Called whether or not there was a ".PTR", because CBmsiSigFile::Init refuses a recording
  // without a physical section.
  events.AddDefaultSection(general.dtStart);
  // Noted before the protocol is replaced: afterwards a made one looks like one that was read, and
  // InitMontages is told which it is.
  const bool made = protocol.IsEmpty();
  if (made) protocol = bmsi::MakeDefaultProtocol(general.nChannels);
  return CreateStatusData(general, patient, calibration, protocol, made, montages, events.GetEvents());
}

BOOL CBmsiStsFile::ReadTagFile() {
  std::vector<BYTE> bytes;
  if (!ReadSideFile(m_strBase + ".TAG", bytes)) return Fail("Failure reading the .TAG file");
  bmsi::STagFile tag;
  // No result is tested here, so Acceptable below is what refuses a ".TAG" with an unusable
  // channel count, frequency, bit count, gain or voltage range.
  bmsi::ParseTagFile(bmsi::CByteView(bytes), tag);
  SGeneralInfo general;
  SPatientInfo patient;
  SCalibrationInfo calibration;
  general.nFileType = 15;
  general.strEegPath = m_strBase + ".EEG";
  general.nChannels = tag.nChannels;
  general.nFrequency = tag.nFrequency;
  calibration.nBits = tag.nBits;
  calibration.nGain = tag.nGain;
  calibration.fVoltRange = tag.fVoltRange;
  bmsi::SplitNameString(tag.strName, patient.strLastName, patient.strFirstName);
  patient.strLastName = LimitedText(patient.strLastName, 24);
  patient.strFirstName = LimitedText(patient.strFirstName, 24);
  patient.strId = LimitedText(tag.strId, 25);
  patient.strComment = LimitedText(tag.strComment, 64000);
  patient.nSex = static_cast<UINT>(tag.nSex);
  // A birth date has no time of day, so midnight is supplied for the parser, which takes both.
  bmsi::StringToDateTime(tag.strBirthDate, "00:00:00", patient.dtBirth);

  CFileStatus status;
  if (!CFile::GetStatus(general.strEegPath, status)) return Fail("Failure reading the .EEG file");
  if (!bmsi::StringToDateTime(tag.strDate, tag.strTime, general.dtStart))
    FileDateTime(general.strEegPath, general.dtStart);
  // The whole file counts as samples: unlike in ReadEegFile, no header is subtracted, and the
  // coding is fixed at 2.
  const LONGLONG dataLength = static_cast<LONGLONG>(status.m_size);
  const bmsi::CDataLayout layout(2, general.nChannels, general.nFrequency);
  general.nRecords = layout.ComputeNumRecords(dataLength);
  if (!Acceptable(general, calibration, layout)) return Fail(kInvalidParameters);

  bmsi::CEventCollector events(layout, dataLength, general.nFrequency);
  events.AddTagMarks(tag.marks, tag.nDetectionMontage);
  events.AddDefaultSection(general.dtStart);
  const bool made = tag.protocol.IsEmpty();
  const SStructInfo protocol = made ? bmsi::MakeDefaultProtocol(general.nChannels) : tag.protocol;
  return CreateStatusData(general, patient, calibration, protocol, made, tag.montages, events.GetEvents());
}

// ---- Building the model -------------------------------------------------------------------------------------

BOOL CBmsiStsFile::InitCalibration(const SGeneralInfo& general, const SCalibrationInfo& calibration) {
  // For 12 bits half is 2048, so the AD range -2048 to 2047 stands for minus to plus fVoltRange.
  // CBmsiSigFile::Init works the bit count back out of the upper limit, so that limit must remain
  // a power of two less one.
  const LONG half = 1L << (calibration.nBits - 1);
  auto* result = new CCalibration(static_cast<UINT>(general.nChannels), static_cast<short>(-half),
                                  -calibration.fVoltRange, static_cast<short>(half - 1), calibration.fVoltRange,
                                  general.nFrequency);
  for (int c = 0; c < general.nChannels; ++c)
    result->SetCalibFromGain(static_cast<UINT>(c), calibration.nGain, 0.0, 1);
  SetCalibration(result);
  return TRUE;
}

BOOL CBmsiStsFile::CreateStatusData(SGeneralInfo& general, const SPatientInfo& patient,
                                    const SCalibrationInfo& calibration, const SStructInfo& protocol,
                                    bool defaultProtocol, const CStructInfoArray& montages,
                                    const bmsi::CEventInfoArray& events) {
  // The recording starts no later than its earliest event: with a start of 10:00:00 and an event
  // at 09:59:30, the latter becomes the start. This must come before the file header is made,
  // which stores the value.
  for (const SEventInfo& event : events)
    if (event.dtBegin < general.dtStart) general.dtStart = event.dtBegin;
  const BOOL readOnly = m_bReadOnly;
  // The flag is lifted while the model is filled and put back below on success and failure alike.
  // If an exception passes through, OpenHandle deletes the object, so the lifted flag does not
  // outlive it.
  m_bReadOnly = FALSE;
  ResetStatusData();
  SetNumRecords(general.nRecords);
  SetFileHeader(new CFileHeader("", "", 1, general.dtStart));
  SetPatientInfo(new CPatientInfo(patient.strId, "", patient.strLastName, patient.strFirstName, patient.dtBirth,
                                  patient.nSex, "", "", "", "", "", "", "", patient.strComment, 0.0, 0.0, 0));
  InitCalibration(general, calibration);
  CString error;
  // The montages come before the codec and the events, because the codec is built from the first
  // recording montage, which has to exist by then.
  bool done = bmsi::InitMontages(*this, {general.nChannels, general.nFrequency}, protocol, defaultProtocol, montages,
                                 error);
  if (done) {
    const CPhysicalMontage* physical = GetPhysicalMontage();
    if (!physical || physical->GetNumRecordingMontages() == 0) {
      error = "Expecting non-NULL recording montage";
      done = false;
    } else {
      // The codec's record size is later compared by CBmsiSigFile::Load with its own channel
      // count, so this montage must cover the same channels as the calibration.
      SetSigCoDec(new CStdCoDec(physical->GetRecordingMontageAt(0)));
      done = bmsi::InitStatusEvents(*this, events, error);
    }
  }
  m_bReadOnly = readOnly;
  if (!done) return Fail(error);
  return TRUE;
}

// ---- Companion files ----------------------------------------------------------------------------------------

namespace {

enum class ECompanionStep { eDelete, eCopy, eRename };

// The extension of a path, upper case; empty without one.
CString UpperExt(LPCSTR path) {
  char buffer[MAX_PATH];
  CString ext = ExtractExt(path, buffer, sizeof buffer) ? buffer : "";
  ext.MakeUpper();
  return ext;
}

// One file of the set: removed, copied or (the status file itself) renamed; a missing companion passes.
bool Step(ECompanionStep step, const CString& source, const CString& destination, bool companion,
          CProgressInfo* progress) {
  // Companions are optional, so a missing one counts as done. The status file itself is passed
  // with companion false, and its absence is an error.
  if (companion && !CIntStsFile::FileExists(source)) return true;
  try {
    switch (step) {
      case ECompanionStep::eDelete:
        CFile::Remove(source);
        return true;
      case ECompanionStep::eCopy:
        return KvtCopyFile(source, destination, progress, TRUE) != FALSE;
      case ECompanionStep::eRename:
        if (companion) {
          // CBmsiStsFile::Rename passes no progress object, so the copy gets one of its own here.
          // The companion's original stays in place; the status file alone is really moved.
          CProgressInfoSTD copying;
          return KvtCopyFile(source, destination, &copying, TRUE) != FALSE;
        }
        CFile::Rename(source, destination);
        return true;
    }
  } catch (CFileException* e) {
    // The system code is saved as last error for the caller, with access denied where the
    // exception carries none.
    SetLastError(static_cast<DWORD>(e->m_lOsError > 0 ? e->m_lOsError : ERROR_ACCESS_DENIED));
    e->Delete();
  }
  return false;
}

bool Companions(ECompanionStep step, LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  CString base, ext;
  if (!CBmsiStsFile::GetFileNameExt(source, base, ext)) return false;
  CString target, targetExt;
  // Delete passes no destination. The target then stays empty, which does no harm as that step
  // uses just the source.
  if (destination && *destination) {
    char buffer[MAX_PATH];
    target = ExtractDriveDirFName(destination, buffer, sizeof buffer) ? buffer : "";
    targetExt = UpperExt(destination);
    if (targetExt.IsEmpty()) targetExt = ext;
  }
  if (step != ECompanionStep::eDelete && target.IsEmpty()) return false;
  // The && stops at the first file that fails, and what was done before it is not undone here.
  auto eegCompanions = [&] {
    return Step(step, base + ".PRO", target + ".PRO", true, progress) &&
           Step(step, base + ".PTR", target + ".PTR", true, progress);
  };
  // The status file comes last. If a companion fails, the ".STS" is still under its old name, so a
  // second call finds the same set again.
  if (ext == ".STS")
    return Step(step, base + ".TAG", target + ".TAG", true, progress) && eegCompanions() &&
           Step(step, base + ext, target + targetExt, false, progress);
  // The sample file is left alone here; CBmsiSigFile deletes, copies or renames it after this
  // call.
  if (ext == ".EEG") return eegCompanions();
  // A ".TAG" goes alone, since ReadTagFile uses neither a ".PRO" nor a ".PTR".
  return Step(step, base + ext, target + targetExt, false, progress);
}

}  // namespace

BOOL CBmsiStsFile::Delete(LPCSTR path) { return Companions(ECompanionStep::eDelete, path, nullptr, nullptr); }

BOOL CBmsiStsFile::Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  return Companions(ECompanionStep::eCopy, source, destination, progress);
}

BOOL CBmsiStsFile::Rename(LPCSTR source, LPCSTR destination) {
  // Files already at the destination are not looked for here; CBmsiSigFile::Rename checks the
  // names before it calls this.
  return Companions(ECompanionStep::eRename, source, destination, nullptr);
}
