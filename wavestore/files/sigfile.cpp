#include "wavestore/files/sigfile.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/coll_ob.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/ui/dialog.h"
#include "wavestore/files/bitarray.h"
#include "wavestore/files/comsigfile.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/montageprune.h"
#include "wavestore/files/stdsigfi.h"
#include "wavestore/files/wavestoremodule.h"
#include "wavestore/formats/bmsi/bmsisigfile.h"
#include "wavestore/formats/dos/dossigfile.h"
#include "wavestore/formats/nihonkohden/nksigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CSigFile, CObject)

namespace {

// String ids of the failure box.
constexpr UINT IDS_UNKNOWN_FORMAT = 16;
constexpr UINT IDS_ERROR_CODE = 17;
constexpr UINT IDS_FILE_ERROR = 18;
constexpr UINT IDS_LONGER_THAN_24H = 21;

// Code of a recording longer than a day (a fixed number of the factory's interface).
constexpr LONG kLongerThan24h = 24;
// The longest recording that the duration test lets open, in seconds (a full day passes).
constexpr double kSecondsPerDay = 86400.0;

// The reason texts of the failure box are cut to this many bytes.
constexpr int kMaxReason = 512;

// Drive, folder and name of the path without its extension: the base of a status file's companions; empty
// when the path cannot be split.
CString CompanionBase(LPCSTR path) {
  CString base;
  CIntStsFile::GetFileRoot(path, base);
  return base;
}

}  // namespace

// ---- Format factory ---------------------------------------------------------------------------------------
//
// The factory knows the native, the legacy DOS, the Nihon Kohden, the BMSI and the outside-server format,
// and asks them in that order.

namespace {

// Format numbers of GetSigFileFormat.
constexpr UINT kNotARecording = 0;
constexpr UINT kNative = 1;
constexpr UINT kDos = 2;
constexpr UINT kNihonKohden = 3;
constexpr UINT kBmsi = 4;
constexpr UINT kServed = 5;

// The code of a failed create of a format that cannot be created.
constexpr LONG kCannotCreate = ERROR_INVALID_FUNCTION;

// The code of a factory operation: into the caller's variable, or shown when the caller gave none.
void ReportCode(LPCSTR path, LONG code, LONG* error) {
  if (error)
    *error = code;
  else if (code != 0 && code != -1)
    CSigFile::ErrorMessageBox(path, code);
}

// A ".SIG" file whose first 8 bytes are the outside server's mark.
bool HasServedMark(LPCSTR path) {
  CString ext;
  CIntStsFile::GetFileExt(path, ext);
  if (ext.CompareNoCase(".SIG") != 0) return false;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  char mark[8] = {};
  try {
    return file.Read(mark, sizeof mark) == sizeof mark && std::memcmp(mark, "SSTARSIG", sizeof mark) == 0;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

}  // namespace

UINT GetSigFileFormat(LPCSTR path) {
  if (!path || !*path) return kNotARecording;
  if (HasServedMark(path)) return kServed;
  if (CStdSigFile::IsValidFormat(path)) return kNative;
  if (CDosSigFile::IsValidFormat(path)) return kDos;
  if (CNkSigFile::IsValidFormat(path)) return kNihonKohden;
  if (CBmsiSigFile::IsValidFormat(path)) return kBmsi;
  if (CComSigFile::IsValidFormat(path)) return kServed;
  return kNotARecording;
}

int CSigFile::CanReadChannels(const UINT*, const UINT*, size_t) const { return 0; }
int CSigFile::ReadChannels(const UINT*, const UINT*, float* const*, size_t, CSDateTime&) { return 0; }
int CSigFile::ReadChannelsOfBytes(const CByteArray&, const UINT*, const UINT*, float* const*, size_t, CSDateTime&) const {
  return 0;
}

int CSigFile::IsValidFormat(LPCSTR path) { return GetSigFileFormat(path) != kNotARecording ? 1 : 0; }

CSigFile* CSigFile::Open(LPCSTR path, int readOnly, LONG* error, int within24h) {
  LONG code = 0;
  CSigFile* file = nullptr;
  int asReadOnly = readOnly;
  for (;;) {
    code = 0;
    const UINT format = GetSigFileFormat(path);
    if (format == kNative)
      file = CStdSigFile::Open(path, asReadOnly, &code);
    else if (format == kDos)
      file = CDosSigFile::Open(path, asReadOnly, &code);
    else if (format == kNihonKohden)
      file = CNkSigFile::Open(path, asReadOnly, &code, 1, 1, 0, 1);
    else if (format == kBmsi)
      file = CBmsiSigFile::Open(path, asReadOnly, &code);
    else if (format == kServed)
      file = CComSigFile::Open(path, asReadOnly, &code);
    else
      code = ERROR_BAD_FORMAT;
    if (file && code == 0 && within24h && !IsDurationWithin24hrs(file)) {
      file->Close();
      file = nullptr;
      code = kLongerThan24h;
    }
    // A recording that cannot be opened for writing (write-protected, or being written by another
    // program) is opened for reading; the caller sees it by IsReadOnly. One too long is not tried again.
    if (file || asReadOnly || code == kLongerThan24h) break;
    asReadOnly = TRUE;
  }
  ReportCode(path, code, error);
  return file;
}

CSigFile* CSigFile::Create(LPCSTR path, CFileHeader* header, CPatientInfo* patient, CPhysicalMontage* montage,
                           CCalibration* calibration, UINT format, LONG* error) {
  LONG code = 0;
  CSigFile* file = nullptr;
  switch (format) {
    case kNative:
      file = CStdSigFile::Create(path, header, patient, montage, calibration, &code);
      break;
    case kDos:
      file = CDosSigFile::Create(path, header, patient, montage, calibration, &code);
      break;
    case kServed:
      file = CComSigFile::Create(path, header, patient, montage, calibration, &code);
      break;
    case kBmsi:
      SetLastError(static_cast<DWORD>(kCannotCreate));
      code = kCannotCreate;
      break;
    default:
      KVT_ASSERT(FALSE, "SIGFILE");
      code = ERROR_BAD_FORMAT;
      break;
  }
  // A format that created nothing still took the objects (the native and the served ones delete or keep
  // them themselves).
  if (format != kNative && format != kServed && file == nullptr) {
    delete header;
    delete patient;
    delete montage;
    delete calibration;
  }
  if (error)
    *error = code;
  else if (!file)
    ReportCode(path, code, nullptr);
  return file;
}

int CSigFile::Delete(LPCSTR path) {
  switch (GetSigFileFormat(path)) {
    case kNative:
      return CStdSigFile::Delete(path);
    case kDos:
      return CDosSigFile::Delete(path);
    case kNihonKohden:
      return CNkSigFile::Delete(path);
    case kBmsi:
      return CBmsiSigFile::Delete(path);
    case kServed:
      return CComSigFile::Delete(path);
    default:
      return 0;
  }
}

int CSigFile::Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  if (!source || !destination || CString(source).CompareNoCase(destination) == 0) return 0;
  // Another spelling of the source's own path (a second drive letter, "." or ".." in it, doubled or other
  // separators) names the same files too: a copy onto them fails, and the clean-up of a failed copy would
  // delete the destination's files, which are the source's.
  if (platform::IsSameFileObject(source, destination)) return 0;
  switch (GetSigFileFormat(source)) {
    case kNative:
      return CStdSigFile::Copy(source, destination, progress);
    case kDos:
      return CDosSigFile::Copy(source, destination, progress);
    case kNihonKohden:
      return CNkSigFile::Copy(source, destination, progress);
    case kBmsi:
      return CBmsiSigFile::Copy(source, destination, progress);
    case kServed:
      return CComSigFile::Copy(source, destination, progress);
    default:
      return 0;
  }
}

int CSigFile::Rename(LPCSTR oldPath, LPCSTR newPath) {
  switch (GetSigFileFormat(oldPath)) {
    case kNative:
      return CStdSigFile::Rename(oldPath, newPath);
    case kDos:
      return CDosSigFile::Rename(oldPath, newPath);
    case kNihonKohden:
      return CNkSigFile::Rename(oldPath, newPath);
    case kBmsi:
      return CBmsiSigFile::Rename(oldPath, newPath);
    case kServed:
      return CComSigFile::Rename(oldPath, newPath);
    default:
      return 0;
  }
}

ULONGLONG CSigFile::GetDVSize(LPCSTR path) {
  return GetSigFileFormat(path) == kNative ? CStdSigFile::GetDVSize(path) : 0;
}

ULONGLONG CSigFile::GetDVIdxSize(LPCSTR path) {
  return GetSigFileFormat(path) == kNative ? CStdSigFile::GetDVIdxSize(path) : 0;
}

int CSigFile::HasDV(LPCSTR path) { return GetSigFileFormat(path) == kNative ? CStdSigFile::HasDV(path) : 0; }

CSigQuickInfo* CSigFile::GetFileQuickInfo(LPCSTR path, LONG* error) {
  switch (GetSigFileFormat(path)) {
    case kNative:
      return CStdSigFile::GetFileQuickInfo(path, error);
    case kDos:
      return CDosSigFile::GetFileQuickInfo(path, error);
    case kNihonKohden:
      return CNkSigFile::GetFileQuickInfo(path, error);
    case kBmsi:
    case kServed:
      // The summary of the status file that the suite keeps beside the BMSI and served recordings.
      return CIntSigFile::GetFileQuickInfo(path, error);
    default:
      return nullptr;
  }
}

// ---- Status-file companions -------------------------------------------------------------------------------

void CSigFile::GetStsExtensions(LPCSTR path, CStringArray* extensions) {
  extensions->RemoveAll();
  if (!path || !*path) return;
  // One listing of the folder for every companion instead of a look-up per possible number; the numbers
  // are then given in ascending order, as the companions were made.
  bool present[1000] = {};
  // "NAME.*" also lists the companions of a recording "NAME.OTHER": a companion's name is the base's file
  // name, the point and the three digits, no more.
  char name[MAX_PATH];
  const CString base = CompanionBase(path);
  if (!ExtractFName(path, name, sizeof name) || base.IsEmpty()) return;
  const size_t nameLength = strlen(name);
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile(base + ".*", &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (strlen(found.cFileName) != nameLength + 4) continue;
    LPCSTR dot = strrchr(found.cFileName, '.');
    if (!dot || strlen(dot) != 4) continue;
    if (!isdigit(static_cast<unsigned char>(dot[1])) || !isdigit(static_cast<unsigned char>(dot[2])) ||
        !isdigit(static_cast<unsigned char>(dot[3])))
      continue;
    present[(dot[1] - '0') * 100 + (dot[2] - '0') * 10 + (dot[3] - '0')] = true;
  } while (FindNextFile(find, &found));
  FindClose(find);
  CString extension;
  for (int i = 0; i <= 999; ++i) {
    if (!present[i]) continue;
    extension.Format(".%.3d", i);
    extensions->Add(extension);
  }
}

int CSigFile::CopyStsFile(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  if (!KvtCopyFile(source, destination, progress, TRUE)) return 0;
  CStringArray extensions;
  GetStsExtensions(source, &extensions);
  const CString sourceBase = CompanionBase(source);
  const CString destinationBase = CompanionBase(destination);
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i)
    if (!KvtCopyFile(sourceBase + extensions[i], destinationBase + extensions[i], progress, TRUE)) return 0;
  return 1;
}

int CSigFile::RenameStsFile(LPCSTR oldPath, LPCSTR newPath) {
  if (!MoveFile(oldPath, newPath)) return 0;
  CStringArray extensions;
  GetStsExtensions(oldPath, &extensions);
  const CString oldBase = CompanionBase(oldPath);
  const CString newBase = CompanionBase(newPath);
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i)
    if (!MoveFile(oldBase + extensions[i], newBase + extensions[i])) return 0;
  return 1;
}

int CSigFile::DeleteStsFile(LPCSTR path) {
  if (!DeleteFile(path)) return 0;
  CStringArray extensions;
  GetStsExtensions(path, &extensions);
  const CString base = CompanionBase(path);
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i)
    if (!DeleteFile(base + extensions[i])) return 0;
  return 1;
}

// ---- Failure box ------------------------------------------------------------------------------------------

void CSigFile::ErrorMessageBox(LPCSTR path, LONG code) {
  if (!path || !*path) return;
  CString reason;
  if (code == ERROR_BAD_FORMAT) {
    reason = WavestoreLoadString(IDS_UNKNOWN_FORMAT);
  } else if (code == kLongerThan24h) {
    reason = WavestoreLoadString(IDS_LONGER_THAN_24H);
  } else {
    char text[kMaxReason];
    if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                      static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text,
                      nullptr) != 0)
      reason = text;
    else
      reason.Format(WavestoreLoadString(IDS_ERROR_CODE), static_cast<long>(code));
  }
  if (reason.GetLength() > kMaxReason - 1) reason = reason.Left(kMaxReason - 1);
  CString message;
  message.Format(WavestoreLoadString(IDS_FILE_ERROR), path, reason.GetString());
  AfxMessageBox(message, MB_OK);
}

// ---- Duration test ----------------------------------------------------------------------------------------

int CSigFile::IsDurationWithin24hrs(const CSigFile* file) {
  if (!file) return 0;
  // The latest end among the events that have a range; the first one found wins on equal ends.
  const CStatusItem* latest = nullptr;
  const UINT count = file->GetNumStatusItems();
  for (UINT i = 0; i < count; ++i) {
    const CStatusItem* item = file->GetStatusItemAt(i);
    const CStatusGroup* group = item->GetGroup();
    if (!group || group->GetGroupExtent() != 1) continue;
    if (!latest || latest->GetEndTime() < item->GetEndTime()) latest = item;
  }
  // Without a header there is no creation time to measure from.
  const CFileHeader* header = file->GetFileHeader();
  if (!latest || !header) return 1;
  const double seconds = latest->GetEndTime() - header->GetCreationDateTime();
  return seconds < kSecondsPerDay + 1.0 ? 1 : 0;
}

// ---- Pruning by montage ----------------------------------------------------------------------------------

void CSigFile::UpdateNewPhyMtgToStsGrpsItms(CPhysicalMontage* newMontage) {
  wavestore::PruneForNewMontage(*this, newMontage);
}

// ---- Consistency of the events ----------------------------------------------------------------------------

namespace {

// Group types that the checks look at.
constexpr UINT kStartsAndBreaks = 0;
constexpr UINT kSections = 1;

bool HasGroupType(const CStatusItem* item, UINT type) {
  return item->GetGroup() && item->GetGroup()->GetGroupType() == type;
}

bool Within(LONG sample, LONG begin, LONG end) { return begin <= sample && sample <= end; }

}  // namespace

int ValidateStatusItems(CSigFile* file) {
  if (!file) return 0;
  const LONG samplesRecord = static_cast<LONG>(file->GetSamplesRecord());
  const LONG records = file->GetNumRecords();
  const LONGLONG samples = static_cast<LONGLONG>(records) * samplesRecord;
  const double frequency = file->GetTrueFrequency();
  const double period = 1.0 / frequency;
  const UINT count = file->GetNumStatusItems();
  // Legacy recordings compute most record times rather than store them: their events are not held to them.
  const bool compareTimes = !file->IsKindOf(CDosSigFile::GetThisClass());
  int violations = 0;

  // 1. Each event on its own: ordered ends, within the recording, times that match the samples, and
  //    recording starts and breaks on record boundaries. The first broken rule counts.
  std::vector<bool> passed(count, false);
  for (UINT i = 0; i < count; ++i) {
    const CStatusItem* e = file->GetStatusItemAt(i);
    const LONG b = e->GetBeginSample();
    const LONG x = e->GetEndSample();
    const double duration = e->GetEndTime() - e->GetBeginTime();
    if (b > x || x >= samples || (compareTimes && std::fabs(duration - (x - b) / frequency) >= period) ||
        (HasGroupType(e, kStartsAndBreaks) && b % samplesRecord != 0)) {
      ++violations;
      continue;
    }
    passed[i] = true;
  }

  // 2. Events against each other: no start or break inside a range, sections on whole records, and no
  //    overlapping sections of one group.
  for (UINT i = 0; i < count; ++i) {
    if (!passed[i]) continue;
    const CStatusItem* e = file->GetStatusItemAt(i);
    const LONG b = e->GetBeginSample();
    const LONG x = e->GetEndSample();
    if (b != x) {
      for (UINT j = 0; j < count; ++j) {
        const CStatusItem* other = file->GetStatusItemAt(j);
        if (HasGroupType(other, kStartsAndBreaks) && other->GetBeginSample() > b && other->GetEndSample() <= x)
          ++violations;
      }
    }
    if (!HasGroupType(e, kSections)) continue;
    if (e->GetGroup()->GetGroupID().CompareNoCase(StsGroupId::kDigitalVideoSection) != 0) {
      if (b % samplesRecord != 0) ++violations;
      if (x % samplesRecord != samplesRecord - 1) ++violations;
    }
    for (UINT j = i + 1; j < count; ++j) {
      const CStatusItem* other = file->GetStatusItemAt(j);
      if (other->GetGroup() != e->GetGroup()) continue;
      const LONG ob = other->GetBeginSample();
      const LONG ox = other->GetEndSample();
      if (Within(ob, b, x) || Within(ox, b, x) || Within(b, ob, ox) || Within(x, ob, ox)) ++violations;
    }
  }

  // 3. Sections cover the recording: every gap of records without a section before a record with one.
  if (records > 0) {
    CBitArray covered(static_cast<DWORD>(records));
    for (UINT i = 0; i < count; ++i) {
      const CStatusItem* e = file->GetStatusItemAt(i);
      if (!HasGroupType(e, kSections)) continue;
      const LONG first = std::max<LONG>(e->GetBeginSample() / samplesRecord, 0);
      const LONG last = std::min<LONG>(e->GetEndSample() / samplesRecord, records - 1);
      for (LONG r = first; r <= last; ++r) covered.SetAt(static_cast<DWORD>(r));
    }
    bool inGap = false;
    for (LONG r = 0; r < records; ++r) {
      if (!covered[static_cast<DWORD>(r)]) {
        inGap = true;
      } else if (inGap) {
        ++violations;
        inGap = false;
      }
    }
  }

  // 4. The events' times against the time stamps of their records. A record inside the recording that
  //    cannot be read counts: its times cannot be confirmed. A record at or past the record count is not
  //    read (on a writer such a read would latch the I/O error and stop the recording): a sample there
  //    already counted under rule 1a or 1b. A record before the first cannot be read either and counts.
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  if (!record) return 0;
  LONG current = -1;  // the record last read, -1 for none (or a failed read)
  auto timeMatches = [&](LONG sample, CSDateTime time) {
    const LONG r = sample / samplesRecord;
    if (r >= records) return true;
    if (r < 0) return false;
    if (r != current) {
      file->MoveTo(r);
      current = file->Read(record.get()) != 0 ? r : -1;
      if (current < 0) return false;
    }
    const CSDateTime expected = record->GetTime() + CSTimeSpan((sample % samplesRecord) / frequency);
    return std::fabs(static_cast<double>(expected - time)) < period;
  };
  for (UINT i = 0; i < count && compareTimes; ++i) {
    const CStatusItem* e = file->GetStatusItemAt(i);
    if (!timeMatches(e->GetBeginSample(), e->GetBeginTime())) ++violations;
    if (e->GetEndTime() != e->GetBeginTime() && !timeMatches(e->GetEndSample(), e->GetEndTime())) ++violations;
  }
  return violations == 0 ? 1 : 0;
}
