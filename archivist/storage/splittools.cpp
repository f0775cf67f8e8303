// CTools: the split of a long recording into consecutive native recordings of at most a number of hours of
// clock time each (SplitFile), and the test whether a recording's name is taken in the catalogue or on disk
// (IsFileExistOnVolumes), which the split asks for every part's name.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/splitplan.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/ui/dialog.h"
#include "wavestore/files/progressdlg.h"
#include "wavestore/files/sigcodec.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/stdsigfi.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

constexpr char kSplitToolsUnit[] = "splittools";

constexpr UINT kInvalidName = 22271;
constexpr UINT kTooShort = 23680;
constexpr UINT kCannotCreate = 23681;
constexpr UINT kCannotWrite = 23682;
constexpr UINT kRecordsTitle = 23683;
constexpr UINT kEventsTitle = 23684;
// Records or events between two looks at the progress and the cancel request.
constexpr LONG kProgressStep = 32;
// Bytes of records that go over between two looks at the progress when they are copied byte for byte.
constexpr ULONGLONG kRunBytes = 4 << 20;
constexpr UINT kCatalogued = 23709;
constexpr UINT kExists = 23710;

constexpr UINT kSplitToolsNativeFormat = 1;
constexpr UINT kStartGroupType = 0;
constexpr UINT kRangeExtent = 1;

template <class... Args>
CString Text(UINT id, Args... args) {
  CString text;
  text.Format(ArchivistLoadString(id), args...);
  return text;
}

void ShowError(const CString& text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }

// A file (not a folder) of exactly this path: no wildcard of the name matches another file.
bool IsExistingFile(LPCSTR path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The flat name of part i: the base's drive and volume folder, its name and "_S<i>.SIG". It is also the folder
// of the part's folder-based form, so every part has a folder of its own named after it: a base inside a
// recording's folder ("D:\ZoroVoz\NIGHT.SIG\NIGHT", the source's path without its extension) gives
// "D:\ZoroVoz\NIGHT_S0.SIG" like "D:\ZoroVoz\NIGHT" does, never a part in that recording's folder, which the
// clean-up of a failed split would delete. A base without a volume folder keeps its path (it has no
// folder-based form).
CString PartName(LPCSTR base, int index) {
  char volume[MAX_PATH] = {};
  char name[MAX_PATH] = {};
  CString flat;
  if (ExtractDriveVolDir(base, volume, sizeof volume) && ExtractFNameExt(base, name, sizeof name))
    flat.Format("%s%s_S%d.SIG", volume, name, index);
  else
    flat.Format("%s_S%d.SIG", base, index);
  return flat;
}

// A folder without any entry (a plain file of its name is none).
bool IsEmptyFolder(const CString& folder) {
  const DWORD attributes = GetFileAttributes(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !DirHasEntries(folder);
}

// Part i in folder-based form ("D:\ZoroVoz\NIGHT_S0.SIG\NIGHT_S0.SIG"), its folder created; false, with the
// flat name in `flat`, when the base gives no such path.
bool PartPath(LPCSTR base, int index, CString& path, CString& flat) {
  flat = PartName(base, index);
  char folderBased[MAX_PATH] = {};
  if (!BuildFolderBasedPath(flat, folderBased, sizeof folderBased)) return false;
  path = folderBased;
  return true;
}

// One split from opening the source to deleting what a failure leaves. The parts it creates are its own
// list: a failure deletes exactly these, whatever the caller's list holds.
class RecordingSplit {
 public:
  RecordingSplit(LPCSTR source, LPCSTR base, CKorvantaDatabase* catalogue, int hours)
      : m_sourcePath(source), m_base(base), m_catalogue(catalogue), m_hours(hours) {}
  RecordingSplit(const RecordingSplit&) = delete;
  RecordingSplit& operator=(const RecordingSplit&) = delete;

  ~RecordingSplit() {
    m_parts.clear();
    if (m_progress) m_progress->Completed();
    m_progress.reset();
    m_record.reset();
    if (m_part) m_part->Close();
    if (m_source) m_source->Close();
    // A part's folder goes with it only when this split made it; in a folder that was there (empty) only the
    // part's own files go.
    if (m_succeeded) return;
    for (size_t i = 0; i < m_created.size(); ++i) {
      if (m_madeFolder[i])
        CTools::SigFileDelete(m_created[i], 0);
      else
        CSigFile::Delete(m_created[i]);
    }
  }

  // 1 with the parts' paths appended to the list; 0 after the message of the failure.
  int Run(CStringArray& partPaths) {
    m_source = CSigFile::Open(m_sourcePath, 1, nullptr, 0);
    if (!m_source) return 0;
    if (!Plan() || !CheckParts()) return 0;
    m_record.reset(m_source->CreateCompatibleRawCapturon());
    m_progress = std::make_unique<CProgressInfoSTD>(nullptr);
    for (size_t i = 0; i < m_parts.size(); ++i)
      if (!WritePart(i)) return 0;
    if (!ClosePart()) return 0;
    m_succeeded = true;
    for (const CString& path : m_created) partPaths.Add(path);
    return 1;
  }

 private:
  int Count() const { return static_cast<int>(m_parts.size()); }

  bool Plan() {
    switch (PlanFileSections(*m_source, m_hours, m_parts)) {
      case SplitPlanResult::kParts:
        break;
      case SplitPlanResult::kTooShort:
        ShowError(Text(kTooShort, static_cast<LPCSTR>(m_sourcePath), m_hours));
        return false;
      case SplitPlanResult::kDamaged:
        CSigFile::ErrorMessageBox(m_sourcePath, ERROR_BAD_FORMAT);
        return false;
    }
    // Every part holds whole records of the source, and they are there to be read.
    const LONG perRecord = static_cast<LONG>(m_source->GetSamplesRecord());
    const LONGLONG recorded = static_cast<LONGLONG>(m_source->GetNumRecords()) * perRecord;
    for (const tagFILESECTION& part : m_parts) {
      if (part.firstSample < 0) continue;
      const LONGLONG samples = static_cast<LONGLONG>(part.lastSample) - part.firstSample + 1;
      const bool whole = part.firstSample % perRecord == 0 && samples % perRecord == 0;
      KVT_ASSERT(whole, kSplitToolsUnit);
      if (!whole) return false;
      if (part.lastSample >= recorded) {
        CSigFile::ErrorMessageBox(m_sourcePath, ERROR_BAD_FORMAT);
        return false;
      }
    }
    return true;
  }

  // Every part's name must be free, in the catalogue (when there is one) and on disk, and its folder new or
  // empty, before anything is written. The folders made for the names here stay.
  bool CheckParts() {
    for (int i = 0; i < Count(); ++i) {
      const CString folder = PartName(m_base, i);
      const bool made = !IsPathExist(folder);
      CString path, flat;
      if (!PartPath(m_base, i, path, flat)) {
        ShowError(Text(kInvalidName, static_cast<LPCSTR>(flat)));
        return false;
      }
      int onDisk = 0;
      if (m_catalogue && CTools::IsFileExistOnVolumes(m_catalogue, path, &onDisk) && !onDisk) {
        char name[MAX_PATH] = {};
        ExtractLogicalFNameExt(path, name, sizeof name);
        ShowError(Text(kCatalogued, name));
        return false;
      }
      if (IsExistingFile(path)) {
        ShowError(Text(kExists, static_cast<LPCSTR>(path)));
        return false;
      }
      // A folder that holds anything (another recording's, the source's own among them) is not the part's.
      if (!made && !IsEmptyFolder(folder)) {
        ShowError(Text(kExists, static_cast<LPCSTR>(folder)));
        return false;
      }
      m_madeFolder.push_back(made);
    }
    return true;
  }

  // Closes the part being written, which writes what it still holds; false after the message when that
  // fails (the part would be incomplete).
  bool ClosePart() {
    if (!m_part) return true;
    CSigFile* part = m_part;
    m_part = nullptr;
    if (part->Close()) return true;
    ShowError(Text(kCannotWrite, static_cast<LPCSTR>(m_partPath)));
    return false;
  }

  bool WritePart(size_t index) {
    if (!ClosePart()) return false;
    const int i = static_cast<int>(index);
    CString flat;
    if (!PartPath(m_base, i, m_partPath, flat)) {
      ShowError(Text(kInvalidName, static_cast<LPCSTR>(flat)));
      return false;
    }
    const tagFILESECTION& section = m_parts[index];
    if (!CreatePart(section)) return false;
    m_created.push_back(m_partPath);
    if (section.firstSample < 0) return true;  // an empty part: header objects and groups only
    return CopyRecords(i, section) && CopyEvents(i, section);
  }

  // The part with copies of the source's objects (its header with the window start as creation time) and
  // of every event group, in the source's order.
  bool CreatePart(const tagFILESECTION& section) {
    const CPatientInfo* sourcePatient = m_source->GetPatientInfo();
    const CFileHeader* sourceHeader = m_source->GetFileHeader();
    CPatientInfo* patient = nullptr;
    if (sourcePatient) {
      CObject* made = sourcePatient->GetRuntimeClass()->CreateObject();
      patient = made && made->IsKindOf(RUNTIME_CLASS(CPatientInfo)) ? static_cast<CPatientInfo*>(made) : nullptr;
      if (!patient) {
        delete made;
        patient = new CPatientInfo;
      }
      *patient = *sourcePatient;
    } else {
      patient = new CPatientInfo;
    }
    auto* header = sourceHeader ? new CFileHeader(sourceHeader->GetFileDesc(), sourceHeader->GetInstitution(),
                                                  sourceHeader->GetFileType(), section.windowStart)
                                : new CFileHeader;
    if (!sourceHeader) header->SetCreationDateTime(section.windowStart);
    auto* calibration = m_source->GetCalibration() ? new CCalibration(*m_source->GetCalibration()) : nullptr;
    CPhysicalMontage* montage = nullptr;
    if (m_source->GetPhysicalMontage()) {
      montage = new CPhysicalMontage;
      *montage = *m_source->GetPhysicalMontage();
    }
    // Create takes the four objects whatever it returns.
    m_part = CSigFile::Create(m_partPath, header, patient, montage, calibration, kSplitToolsNativeFormat, nullptr);
    if (!m_part) {
      ShowError(Text(kCannotCreate, static_cast<LPCSTR>(m_partPath)));
      return false;
    }
    m_groups.clear();
    for (UINT g = 0; g < m_source->GetNumGroups(); ++g) {
      const CStatusGroup* group = m_source->GetGroupAt(g);
      if (!group) continue;
      auto* copy = new CStatusGroup(*group);
      m_part->AddGroup(copy);
      m_groups[group] = copy;
    }
    return true;
  }

  // The position and the cancel request, at every 32nd step and the last: each look handles the waiting
  // messages, which would cost more than the record it follows.
  bool Canceled(LONGLONG position, LONGLONG count) {
    if (position % kProgressStep != 0 && position != count - 1) return false;
    m_progress->SetPos(position);
    return m_progress->IsCanceled() != FALSE;
  }

  void StartProgress(UINT title, int i, LONGLONG count) {
    m_progress->SetTitle(Text(title, i + 1, Count()));
    m_progress->SetRange(0, count - 1);
    m_progress->SetPos(0);
    m_progress->Started();
  }

  // The part's records. Between two native files that store records alike they go over in runs, byte for
  // byte, as many at a time as the progress steps by; otherwise they are read and written raw, one at a
  // time.
  bool CopyRecords(int i, const tagFILESECTION& section) {
    const LONG perRecord = static_cast<LONG>(m_source->GetSamplesRecord());
    const LONGLONG samples = static_cast<LONGLONG>(section.lastSample) - section.firstSample + 1;
    const LONG count = static_cast<LONG>(samples / perRecord);
    const LONG first = section.firstSample / perRecord;
    m_source->MoveTo(first);
    m_part->MoveTo(0);
    StartProgress(kRecordsTitle, i, count);
    auto* source = DYNAMIC_DOWNCAST(CStdSigFile, m_source);
    auto* part = DYNAMIC_DOWNCAST(CStdSigFile, m_part);
    if (source && part && part->StoresRecordsAs(*source)) {
      // Whole progress steps of about kRunBytes, so that the looks at the progress cost little beside
      // the copy.
      const ULONGLONG stepBytes = static_cast<ULONGLONG>(kProgressStep) * source->GetSigCoDec()->GetCompRecSize();
      const LONG steps = static_cast<LONG>(std::max<ULONGLONG>(1, kRunBytes / std::max<ULONGLONG>(1, stepBytes)));
      const LONG stride = kProgressStep * steps;
      for (LONG r = 0; r < count; r += stride) {
        const LONG run = std::min(stride, count - r);
        if (!part->CopyRecordsFrom(*source, first + r, run))
          return source->IsIOError() ? ReadError() : WriteError();
        if (Canceled(r + run == count ? count - 1 : r, count)) return false;
      }
      return true;
    }
    for (LONG r = 0; r < count; ++r) {
      if (!m_source->Read(m_record.get())) return ReadError();
      if (!m_part->Write(m_record.get())) return WriteError();
      m_source->MoveNext();
      m_part->MoveNext();
      if (Canceled(r, count)) return false;
    }
    return true;
  }

  bool ReadError() {
    const LONG code = m_source->GetIOError();
    CSigFile::ErrorMessageBox(m_sourcePath, code > 0 ? code : ERROR_READ_FAULT);
    return false;
  }

  bool WriteError() {
    ShowError(Text(kCannotWrite, static_cast<LPCSTR>(m_partPath)));
    return false;
  }

  // The source's events that fall into the part, their samples made relative to its first sample; then a
  // recording start at its first sample unless an event of a group of type 0 already begins there.
  bool CopyEvents(int i, const tagFILESECTION& section) {
    const UINT count = m_source->GetNumStatusItems();
    StartProgress(kEventsTitle, i, count);
    bool started = false;
    for (UINT k = 0; k < count; ++k) {
      const CStatusItem* item = m_source->GetStatusItemAt(k);
      const auto found = item ? m_groups.find(item->GetGroup()) : m_groups.end();
      KVT_ASSERT(found != m_groups.end(), kSplitToolsUnit);
      if (found != m_groups.end()) {
        CStatusItem* copy = CopyEvent(*item, found->second, section);
        if (copy) {
          if (copy->GetBeginSample() == 0 && found->second->GetGroupType() == kStartGroupType) started = true;
          m_part->AddStatusItem(copy);
        }
      }
      if (Canceled(k, count)) return false;
    }
    if (!started) AddRecordingStart(section);
    return true;
  }

  // The event's copy in the part, or null when it does not fall into the part. An event with a duration
  // belongs to every part it touches (both ends inclusive, so one that begins or ends on a part's first
  // or last sample is not lost between two parts) and is clipped to each; any other event belongs to the
  // part that holds its begin sample.
  static CStatusItem* CopyEvent(const CStatusItem& item, CStatusGroup* group, const tagFILESECTION& section) {
    LONG begin, end;
    CSDateTime beginTime, endTime;
    if (item.GetGroup()->GetGroupExtent() == kRangeExtent) {
      if (item.GetBeginSample() > section.lastSample || item.GetEndSample() < section.firstSample) return nullptr;
      const bool before = item.GetBeginSample() < section.firstSample;
      begin = before ? 0 : item.GetBeginSample() - section.firstSample;
      beginTime = before ? section.firstTime : item.GetBeginTime();
      const bool after = item.GetEndSample() > section.lastSample;
      end = (after ? section.lastSample : item.GetEndSample()) - section.firstSample;
      endTime = after ? section.lastTime : item.GetEndTime();
    } else {
      if (item.GetBeginSample() < section.firstSample || item.GetBeginSample() > section.lastSample) return nullptr;
      begin = item.GetBeginSample() - section.firstSample;
      end = item.GetEndSample() - section.firstSample;
      beginTime = item.GetBeginTime();
      endTime = item.GetEndTime();
    }
    auto* copy = new CStatusItem(group, begin, beginTime, end, endTime, item.GetChannel(), item.GetName(),
                                 item.GetComments(), item.GetColor(), 1);
    for (int p = 0; p < item.GetNumProperties(); ++p)
      copy->SetPropertyValueAt(item.GetPropertyKeyAt(p), item.GetPropertyValueAt(p));
    return copy;
  }

  void AddRecordingStart(const tagFILESECTION& section) {
    // The part's copy of the source's first recording-start group.
    CStatusGroup* start = nullptr;
    for (UINT g = 0; g < m_source->GetNumGroups() && !start; ++g) {
      const auto copy = m_groups.find(m_source->GetGroupAt(g));
      if (copy != m_groups.end() && copy->second->GetGroupID().CompareNoCase(StsGroupId::kRecordingStart) == 0)
        start = copy->second;
    }
    KVT_ASSERT(start != nullptr, kSplitToolsUnit);
    if (!start) return;
    m_part->AddStatusItem(new CStatusItem(start, 0, section.firstTime, 0, section.firstTime, "", "", "",
                                          start->GetGroupColor(), 1));
  }

  const CString m_sourcePath;
  const CString m_base;
  CKorvantaDatabase* const m_catalogue;
  const int m_hours;

  CSigFile* m_source = nullptr;
  CSigFile* m_part = nullptr;
  CString m_partPath;
  std::vector<tagFILESECTION> m_parts;
  std::vector<CString> m_created;
  // For each part, by index: whether CheckParts made its folder.
  std::vector<bool> m_madeFolder;
  // The part's copy of each group of the source.
  std::unordered_map<const CStatusGroup*, CStatusGroup*> m_groups;
  std::unique_ptr<CRawSigRec> m_record;
  std::unique_ptr<CProgressInfoSTD> m_progress;
  bool m_succeeded = false;
};

}  // namespace

int CTools::SplitFile(const char* source, const char* destinationBase, CStringArray* partPaths,
                      CKorvantaDatabase* catalogue, int hours) {
  const bool usable =
      hours >= 1 && hours <= 24 && source && *source && destinationBase && *destinationBase && partPaths;
  KVT_ASSERT(usable, kSplitToolsUnit);
  if (!usable) return 0;
  RecordingSplit split(source, destinationBase, catalogue, hours);
  return split.Run(*partPaths);
}

int CTools::IsFileExistOnVolumes(CKorvantaDatabase* catalogue, LPCSTR path, int* existsOnDisk) {
  if (existsOnDisk) *existsOnDisk = 0;
  if (!path || !*path) return 0;
  char name[MAX_PATH] = {};
  if (catalogue && ExtractLogicalFName(path, name, sizeof name) && *name) {
    // The name itself, or the name followed by "_" and anything (the descriptions of split parts), without
    // regard to case. A prefix comparison rather than a pattern: no character of the name is a wildcard.
    const CString column = CFileInfoSet::GetFieldNameFileDescription();
    CString filter;
    filter.Format("UPPER([%s]) = UPPER(?) OR UPPER(SUBSTR([%s], 1, ?)) = UPPER(?)", static_cast<LPCSTR>(column),
                  static_cast<LPCSTR>(column));
    const CString prefix = CString(name) + "_";
    CFileInfoSet set(catalogue);
    set.SetFilter(filter, {Ado::Value(name), Ado::Value(prefix.GetLength()), Ado::Value(prefix)});
    const bool found = set.OpenSet() && !set.IsEOF();
    set.Close();
    if (found) return 1;
  }
  const int onDisk = IsExistingFile(path) ? 1 : 0;
  if (existsOnDisk) *existsOnDisk = onDisk;
  return onDisk;
}
