// The file set: saving the selections as a new recording, with their video, and registering it; the size
// such a save would take.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/patient.h"
#include "bedrock/assertion.h"
#include "bedrock/temprecreposit.h"
#include "bedrock/worktools/folders.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/vsigfile.h"
#include "videolink/record/dvarchiver.h"
#include "wavestore/files/progressdlg.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr const char kVSigSaveUnit[] = "VSIGFILE";
// Matched against the group ids without regard to case; the group found is the one whose last item
// from a skipped stretch is carried over to the start of the next run.
constexpr const char kTracesAsRecorded[] = "1A81FC5E-4022-44FF-9ABC-483925EF8D19";
// A target path containing this name, in exactly this case, stands for the edited state of the
// source: the source's own path is then entered in the repository, or its catalogue entry updated.
constexpr const char kEditedTarget[] = "TEMP_EDITED.SIG";
constexpr UINT kArchivingTitle = 5002;
constexpr UINT kCreateFailedText = 5004;
constexpr UINT kWriteFailedText = 5005;
constexpr UINT kNotRegisteredText = 5006;
constexpr UINT kVideoFailedText = 5024;
constexpr UINT kTooManyChannelsText = 5042;
constexpr UINT kLtmNotDisplayedText = 5043;
constexpr UINT kLegacyMaxChannels = 64;
// An edited recording gets status 5; the source it was made from gets 6, and only when
// fileCopyStatus is not 0.
constexpr UINT kEditedStatus = 5;
constexpr UINT kBackupEditedStatus = 6;

// The size of the file from its directory entry (high part * 2^32 + low part); 0 when there is none.
__int64 EntrySize(LPCSTR path) {
  // The high part is widened to 64 bits before the shift, as a 32-bit value cannot be shifted by
  // 32. High 1 and low 10 give 4294967306.
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(path, &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return static_cast<__int64>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) + data.nFileSizeLow);
}

// True for a folder as well as for a file, since only the presence of attributes is tested.
bool Exists(LPCSTR path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// The path without its extension, with the extension given.
CString WithExtension(LPCSTR path, LPCSTR extension) {
  char buffer[MAX_PATH];
  LPCSTR stem = ExtractDriveDirFName(path, buffer, sizeof buffer);
  return CString(stem ? stem : "") + extension;
}

CString SaveFolderOf(LPCSTR path) {
  char buffer[MAX_PATH];
  LPCSTR folder = ExtractDriveDir(path, buffer, sizeof buffer);
  return folder ? folder : "";
}

// The search is case-sensitive, and a null text counts as empty.
bool Contains(LPCSTR text, LPCSTR part) { return CString(text ? text : "").Find(part) >= 0; }

// The catalogue text: the message, the caller goes on or returns as the save says.
void ShowNotRegistered() { AfxMessageBox(KvtLoadString(kNotRegisteredText), MB_OK); }

}  // namespace

// ---- Saving ------------------------------------------------------------------------------------------------

BOOL CVSigFile::SaveAsRecording(CKorvantaDatabase* catalogue, LPCSTR name, LPCSTR target, UINT fileType,
                                LPCSTR folderId, LPCSTR createdBy, LPCSTR assignedTo, int fileCopyStatus,
                                BOOL edited) {
  // The save runs in three steps, each starting only when the one before succeeded: the signal and
  // status files, the video, then the registration. Without a catalogue the registration goes to
  // the temporary repository.
  CWaitCursor wait;
  const bool replaceInPlace = edited && fileCopyStatus == 0;
  // The channel limit of file type 2 is tested before anything is written, so a refusal leaves no
  // file behind.
  if (fileType == 2 && GetNumChannels() > kLegacyMaxChannels) {
    CString text;
    text.Format(KvtLoadString(kTooManyChannelsText), GetFileName(), kLegacyMaxChannels);
    AfxMessageBox(text, MB_ICONERROR);
    return 0;
  }
  __int64 signalSize = 0;
  CSDateTime created;
  if (!WriteRecording(name, target, fileType, &signalSize, &created)) return 0;
  // The size stays -1 when no selection asks for video or the user goes on without it. The
  // repository flag below therefore tests for more than 0, while the catalogue receives the -1
  // itself.
  __int64 videoSize = -1;
  if (!ArchiveVideo(target, &videoSize)) return 0;

  const CPatientInfo* patient = GetPatientInfo();
  if (catalogue == nullptr) {
    // The repository reports a failed entry in its status: the save says so instead of counting the new
    // recording as registered.
    CString folder = CString(KvtGetModuleDir()) + "TempRecRepository\\";
    auto repository = std::make_unique<CTempRecReposit>(folder);
    _TRRecordingFlags flags;
    BYTE* bytes = reinterpret_cast<BYTE*>(&flags);
    const BYTE values[12] = {10, 1, static_cast<BYTE>(videoSize > 0 ? 1 : 0), 0, 0, 0,
                             static_cast<BYTE>(edited & 0xFF), static_cast<BYTE>(fileCopyStatus & 0xFF), 0, 0, 0, 0};
    // The flags are filled as raw bytes, so the structure must hold at least the 12 bytes copied
    // here. Byte 2 tells whether there is video, byte 6 carries edited and byte 7 fileCopyStatus.
    for (size_t i = 0; i < sizeof values; ++i) bytes[i] = values[i];
    _TRRepositoryInfo* entry = repository->CreateRecording(
        flags, GetFileName(), patient->GetLastName(), patient->GetFirstName(), patient->GetPatientId1(),
        patient->GetPatientId2(), patient->GetBirthDate().GetValue(), patient->GetSex(), patient->GetAddress(),
        patient->GetCity(), patient->GetState(), patient->GetZip(), patient->GetCountry(), patient->GetPhoneHome(),
        patient->GetPhoneWork(), patient->GetComment(), patient->GetHeight(0), patient->GetWeight(0),
        patient->GetUserFieldP1(), patient->GetUserFieldP2(), patient->GetUserFieldP3(), patient->GetUserFieldP4(),
        patient->GetUserFieldP5(), "", createdBy, assignedTo);
    bool entered = entry != nullptr;
    if (entered) {
      const LPCSTR file = Contains(target, kEditedTarget) ? GetFileName() : target;
      entered = repository->AddFile(entry, file) == 0;
      // CloseRecording stands first in the condition so that the entry is closed even when AddFile
      // failed; the earlier failure still counts in the result.
      entered = repository->CloseRecording(entry) == 0 && entered;
    }
    if (!entered) {
      // With no system error set, a write fault is reported, so that the message cannot read as a
      // success.
      const DWORD error = GetLastError();
      AfxMessageBox(platform::SystemErrorText(error != 0 ? error : ERROR_WRITE_FAULT).c_str(), MB_ICONERROR);
      return 0;
    }
    return 1;
  }

  CString fileId;
  // The source must itself be in the catalogue: its entry supplies the patient, the study type and
  // the file instance for the new one.
  if (!catalogue->GetDbFileId(GetFileName(), fileId)) {
    ShowNotRegistered();
    return 0;
  }
  CString fileInstance, studyType, patientId;
  CFileInfo* info = nullptr;
  // Any lookup that finds nothing leaves patientId empty, and both registration branches below
  // refuse an empty patient. The records handed out by the catalogue are deleted here.
  if (catalogue->GetFileInfo(fileId, info) && info != nullptr) {
    fileInstance = info->GetFileInstance();
    studyType = info->GetDbStudyType();
    CPatient* owner = nullptr;
    if (catalogue->GetPatientInfo(info->GetDbOwnerId(), owner) && owner != nullptr) patientId = owner->GetPatientId1();
    delete owner;
    delete info;
  }
  // Only an edited recording keeps the file instance of its source; an ordinary save is registered
  // with an empty one.
  if (!edited) fileInstance.Empty();

  const bool intoEditedTarget = replaceInPlace && Contains(target, kEditedTarget);
  CString newFileId;
  // Writing into the edited target updates the sizes and status of the source's entry; every other
  // save makes a new entry.
  if (intoEditedTarget) {
    if (patientId.IsEmpty() || !catalogue->RegisterFileReplaceData(fileId, GetFileName(), signalSize, videoSize,
                                                                     kEditedStatus, createdBy, assignedTo)) {
      ShowNotRegistered();
      return 0;
    }
  } else {
    if (patientId.IsEmpty() || !catalogue->RegisterFile(patientId, createdBy, name, 1, signalSize, created, target,
                                                        newFileId, folderId, videoSize, fileInstance, assignedTo,
                                                        studyType)) {
      ShowNotRegistered();
      return 0;
    }
    // From here on the new recording is registered, so a status that cannot be set is only shown
    // and the save still returns 1.
    if (edited && !catalogue->SetStorageStatus(target, kEditedStatus)) ShowNotRegistered();
    catalogue->CopyFileReports(fileId, newFileId);
  }
  // An edited save with fileCopyStatus 1, for example, leaves the new entry with status 5 and the
  // source with 6. With fileCopyStatus 0 the source is not marked as a backup.
  if (edited && fileCopyStatus != 0 && !catalogue->SetStorageStatus(GetFileName(), kBackupEditedStatus))
    ShowNotRegistered();
  return 1;
}

// ---- Writing the new recording ------------------------------------------------------------------------------

BOOL CVSigFile::WriteRecording(LPCSTR name, LPCSTR target, UINT fileType, __int64* size, CSDateTime* created) {
  // Writes the selected runs one after another without gaps. For each run the raw records are
  // copied first, then the status items that belong to it, moved to their new sample positions. n,
  // the samples in a record, converts between record and sample numbers throughout.
  const LONG n = static_cast<LONG>(GetSamplesRecord());
  if (n <= 0) return 0;

  CString upperTarget(target);
  upperTarget.MakeUpper();
  // File type 5 with one of these two extensions skips the LTM section checks and writes the
  // selections as they stand.
  const bool exported = fileType == 5 && (upperTarget.Right(4) == ".EDF" || upperTarget.Right(4) == ".REC");
  if (!exported) {
    // The LTM sections go into the new recording whole or the save is refused. The display is
    // tested first, then whether the sequence really holds the records.
    if (const CStatusGroup* ltm = GetLtmSectionGroup()) {
      if (!IsSectionGroupFullyDisplayed(ltm) || !IsSectionGroupInSequence(ltm)) {
        AfxMessageBox(ltm->GetGroupName() + " " + KvtLoadString(kLtmNotDisplayedText), MB_OK);
        return 0;
      }
      // The ranges are gathered before the first AddSelection, so the selections do not change
      // while the status items are being walked.
      std::vector<std::pair<LONG, LONG>> sections;
      for (int i = 0; i < GetNumStatusItems(); ++i) {
        const CStatusItem* item = GetStatusItemAt(i);
        if (item->GetGroup() == ltm) sections.emplace_back(item->GetBeginSample(), item->GetEndSample());
      }
      // The sections become selections of this recording, so this must come before the records are
      // counted; the writing loop and ArchiveVideo see them too.
      for (const auto& [first, last] : sections) AddSelection(first, last, 0);
    }
  }

  // Runs are counted in records with both ends included, unlike m_selections, whose bounds are
  // samples. A run from 10 to 12 adds 3. The position starts at 1 and becomes 0 after the last
  // run.
  LONG records = 0;
  for (int position = HasSelections() ? 1 : 0; position != 0;) {
    const SELECTION run = GetNextSelectionRun(&position);
    records += run.nLast - run.nFirst + 1;
  }

  // Copies of the recording's objects, as the new recording takes them.
  const CFileHeader* header = GetFileHeader();
  auto* patient = new CPatientInfo(*GetPatientInfo());
  // The new header takes the given name but keeps the institution and creation time of the source.
  auto* newHeader = new CFileHeader(name, header->GetInstitution(), 1, header->GetCreationDateTime());
  auto* montage = static_cast<CPhysicalMontage*>(RUNTIME_CLASS(CPhysicalMontage)->CreateObject());
  KVT_ASSERT(montage->IsKindOf(RUNTIME_CLASS(CPhysicalMontage)), kVSigSaveUnit);
  *montage = *GetPhysicalMontage();
  auto* calibration = new CCalibration(*GetCalibration());
  LONG error = 0;
  // The progress window comes before the target: making it lets waiting input through while the main window
  // is still enabled, and no command may reach the document once the writing has begun.
  CString title;
  title.Format(KvtLoadString(kArchivingTitle), target);
  CProgressDlg progress(title, 0, records, TRUE, nullptr);
  // The new recording takes the four objects, or has deleted them when it could not be made.
  CSigFile* file = CSigFile::Create(target, newHeader, patient, montage, calibration, fileType, &error);
  if (file == nullptr) {
    progress.DestroyWindow();
    AfxMessageBox(KvtLoadString(kCreateFailedText), MB_ICONERROR);
    return 0;
  }

  // The copy of each of the recording's groups. The new file keeps its groups in type order, so a copy's
  // index differs from its source's when the recording's groups are not in that order (the status reader
  // appends a missing sample-section group behind all others).
  std::map<const CStatusGroup*, CStatusGroup*> copies;
  const CStatusGroup* tracesAsRecorded = nullptr;
  for (UINT g = 0; g < GetNumGroups(); ++g) {
    const CStatusGroup* group = GetGroupAt(g);
    auto* copy = new CStatusGroup(*group);
    file->AddGroup(copy);
    // Items are later assigned to their new group through this map, by the source group's pointer
    // and not by index.
    copies[group] = copy;
    if (group->GetGroupID().CompareNoCase(kTracesAsRecorded) == 0) tracesAsRecorded = group;
  }

  std::unique_ptr<CRawSigRec> raw(CreateCompatibleRawCapturon());

  // Ends a write that cannot go on: no part of the target stays.
  auto abandon = [&](bool writeFailed) {
    // The file is closed before it is deleted, as an open file may refuse deletion. A cancel
    // passes false and ends without a message; the 0 returned becomes the result of the save.
    file->Close();
    CSigFile::Delete(target);
    progress.DestroyWindow();
    if (writeFailed) AfxMessageBox(KvtLoadString(kWriteFailedText), MB_ICONERROR);
    return 0;
  };

  const double frequency = GetTrueFrequency();
  // Each run in the new recording is to have an item of the first group at its first sample; one
  // is made below where the source has none.
  const CStatusGroup* startGroup = GetNumGroups() > 0 ? GetGroupAt(0) : nullptr;
  CStatusGroup* startCopy = startGroup ? copies[startGroup] : nullptr;
  // Starting at -1 lets an item at sample 0 count as lying before the first run.
  LONG previousEnd = -1;
  LONG written = 0;
  // The signal file raises what its writes meet (a full disk at the final status write); that ends the save
  // as a failed write does.
  try {
    for (int position = HasSelections() ? 1 : 0; position != 0;) {
      const SELECTION run = GetNextSelectionRun(&position);
      const LONG a = run.nFirst;
      const LONG b = run.nLast;
      // S and E are the first and last sample of the run, both included. With n = 200, records 10
      // to 12 give S = 2000 and E = 2599.
      const LONG S = a * n;
      const LONG E = (b + 1) * n - 1;
      // w keeps the target record at which this run starts, since written moves on with every
      // record while the items still need the run's start.
      const LONG w = written;
      const CSDateTime runTime = GetTimeAtSample(S);
      for (LONG r = a; r <= b; ++r) {
        if (progress.IsCanceled()) return abandon(false);
        MoveTo(r);
        // Source and target are positioned separately, because the target is filled without the
        // gaps between the runs.
        file->MoveTo(written);
        if (!ReadRawRecord(raw.get()) || !file->Write(raw.get())) return abandon(true);
        file->MoveNext();
        ++written;
        progress.SetPos(written);
      }

      const CStatusItem* noted = nullptr;
      bool startAtS = false;
      for (int i = 0; i < GetNumStatusItems(); ++i) {
        if (progress.IsCanceled()) return abandon(false);
        const CStatusItem* item = GetStatusItemAt(i);
        const CStatusGroup* group = item->GetGroup();
        const LONG begin = item->GetBeginSample();
        const LONG end = item->GetEndSample();
        // Looks for items lying wholly between the previous run and this one. Each match replaces
        // the one before, so the last in item order is kept.
        if (tracesAsRecorded && group == tracesAsRecorded && begin > previousEnd && end < S) noted = item;
        const bool overlaps = begin <= E && end >= S;
        const bool inside = begin >= S && end <= E;
        // Items wholly inside the run are copied. One that crosses an edge of the run is taken
        // only when its group has type 1, and is then cut to the run; others crossing an edge are
        // left out.
        if (!(inside || (overlaps && group && group->GetGroupType() == 1))) continue;
        // Only an item beginning exactly at S counts; one cut to begin there does not.
        if (group == startGroup && begin == S) startAtS = true;
        const auto copied = copies.find(group);
        KVT_ASSERT(copied != copies.end(), kVSigSaveUnit);
        if (copied == copies.end()) continue;
        auto* copy = new CStatusItem(*item);
        CSDateTime beginTime = item->GetBeginTime();
        CSDateTime endTime = item->GetEndTime();
        LONG newBegin = begin;
        LONG newEnd = end;
        // Times move with the samples that are cut. At 200 samples per second, an item from 1800
        // cut to S = 2000 begins one second later.
        if (newBegin < S) {
          beginTime = beginTime + CSTimeSpan((S - newBegin) / frequency);
          newBegin = S;
        }
        if (newEnd > E) {
          endTime = endTime - CSTimeSpan((newEnd - E) / frequency);
          newEnd = E;
        }
        // The distance between the run's place in the source and in the target. With a = 10, w = 3
        // and n = 200 it is 1400, so sample 2000 becomes 600, which is w * n.
        const LONG shift = (a - w) * n;
        copy->SetSampleRange(newBegin - shift, newEnd - shift);
        copy->SetTimeRange(beginTime, endTime);
        // The item must point to the new file's copy of the group, not to the group of the source
        // recording.
        copy->SetGroup(copied->second);
        file->AddStatusItem(copy);
      }
      if (!startAtS && startCopy != nullptr) {
        file->AddStatusItem(
            new CStatusItem(startCopy, w * n, runTime, w * n, runTime, "", "", "", startCopy->GetGroupColor(), 1));
      }
      // The item found in the skipped stretch is repeated at the run's first sample with no
      // length, so that what it noted before the run is still found in the new recording.
      if (noted != nullptr) {
        auto* copy = new CStatusItem(*noted);
        copy->SetSampleRange(w * n, w * n);
        copy->SetTimeRange(runTime, runTime);
        copy->SetGroup(copies[tracesAsRecorded]);
        file->AddStatusItem(copy);
      }
      previousEnd = E;
    }
    raw.reset();
    // Flushing before the close lets a failed write still be reported and the target removed.
    if (!file->Flush()) return abandon(true);
  } catch (CException* e) {
    // An MFC exception caught by pointer has to be released through its own Delete.
    e->Delete();
    return abandon(true);
  }

  progress.DestroyWindow();
  *created = file->GetFileHeader()->GetCreationDateTime();
  // The creation time is read while the file is open, the sizes after it is closed, because the
  // directory entry of an open file may lag behind what was written. A missing .STS file adds 0.
  file->Close();
  *size = EntrySize(target) + EntrySize(WithExtension(target, ".STS"));
  return 1;
}

// A group displayed whole in the section editor is so in the sequence only once its layout is applied: until
// then the sequence, which the save writes, may still lack some of the group's records.
bool CVSigFile::IsSectionGroupInSequence(const CStatusGroup* group) const {
  const LONG n = static_cast<LONG>(GetSamplesRecord());
  const LONG fileRecords = m_pSigFile->GetNumRecords();
  const LONG* table = m_pRecordTable;
  const LONG* tableEnd = table + m_nRecords;
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i) {
    const SECTIONINFO& section = m_sections[i];
    if (section.pItem->GetGroup() != group || n <= 0) continue;
    // The bounds are file samples, clipped to the file and turned into record numbers; a record
    // touched in part counts whole. With n = 200, samples 500 to 1399 give records 2 to 6.
    const LONG first = std::max<LONG>(section.nDisplayBegin, 0) / n;
    const LONG last = std::min<LONG>(section.nDisplayEnd / n, fileRecords - 1);
    if (first > last) continue;
    // The table is strictly ascending: every record of the range is in it when the range's records are
    // consecutive entries of it.
    const LONG* at = std::lower_bound(table, tableEnd, first);
    // For records 4 to 6, the entries 4, 5, 6 pass, while 4, 6, 7 fail because the third is not 6.
    // The remaining length is tested before at[last - first] is read, which keeps the access
    // inside the table.
    if (at == tableEnd || *at != first || tableEnd - at <= last - first || at[last - first] != last) return false;
  }
  return true;
}

// ---- The video ------------------------------------------------------------------------------------------------

BOOL CVSigFile::ArchiveVideo(LPCSTR target, __int64* videoSize) {
  // Returns 1 when the save may go on, with or without video, and 0 after the new recording has
  // been removed. Without a video selection *videoSize is left untouched.
  bool any = false;
  for (int i = 0; i < GetNumSelections(); ++i) any = any || m_selections[i].bVideo;
  if (!any) return 1;

  CString errorText;
  CDvArchiver* archiver = CDvArchiver::Create(GetFileName(), errorText);
  bool done = false;
  bool videoFolderMade = false;
  if (archiver != nullptr) {
    for (int i = 0; i < GetNumSelections(); ++i) {
      const SELECTION& selection = m_selections[i];
      // Selections are sample ranges; one with no extent in time gives the archiver nothing to cut
      // and is passed over.
      if (selection.nFirst >= selection.nLast || !selection.bVideo) continue;
      archiver->BeginSection(GetTimeAtSample(selection.nFirst));
      archiver->EndSection(GetTimeAtSample(selection.nLast));
    }
    const CString folder = SaveFolderOf(target) + "DV\\";
    // CreateDirectory also fails when the folder already exists. videoFolderMade is thus true only
    // for a folder made by this save, which the removal below relies on.
    videoFolderMade = CreateDirectory(folder, nullptr) != FALSE;
    if (videoFolderMade) {
      if (!archiver->Archive(target, nullptr, errorText, 120.0)) {
        DeleteDirTree(folder);
        AfxMessageBox(errorText, MB_OK);
      }
      archiver->Close(videoSize);
      // After Close the pointer is cleared, so the exits below handle the archiver only when
      // archiving was never reached.
      archiver = nullptr;
      done = *videoSize != -1;
    }
  }
  if (done) return 1;
  // Yes keeps the new recording without video, and the size stays -1 for the registration. Any
  // other answer gives up the whole recording.
  if (AfxMessageBox(KvtLoadString(kVideoFailedText), MB_YESNO) == IDYES) {
    if (archiver != nullptr) delete archiver;
    return 1;
  }
  if (archiver != nullptr) {
    __int64 ignored = -1;
    archiver->Close(&ignored);
  }
  // The recording's own folder goes with everything in it. A target without one (a format outside the
  // folder-based forms) lies among other files: only its own files and the video folder this save made go.
  if (IsFolderBasedStorage(target, nullptr, 0)) {
    DeleteDirTree(SaveFolderOf(target));
  } else {
    CSigFile::Delete(target);
    if (videoFolderMade) DeleteDirTree(SaveFolderOf(target) + "DV\\");
  }
  return 0;
}

// ---- The size estimate ------------------------------------------------------------------------------------------

int CVSigFile::EstimateSelectionSize(__int64* signalBytes, __int64* videoBytes, BOOL withVideo) {
  *signalBytes = 0;
  *videoBytes = 0;
  // Works on the marked selections, not on those used by the save. When no archiver can be made
  // the error text is dropped and the video size stays 0.
  if (withVideo && m_pDvArchiver == nullptr) {
    CString errorText;
    m_pDvArchiver = CDvArchiver::Create(GetFileName(), errorText);
  }
  // At least 1, because the sample bounds below are divided by it.
  const LONG n = std::max<LONG>(static_cast<LONG>(GetSamplesRecord()), 1);
  LONGLONG records = 0;
  LONGLONG itemsInRuns = 0;
  for (int i = 0; i < GetNumMarkedSelections();) {
    LONG first = m_markedSelections[i].nFirst / n;
    LONG last = m_markedSelections[i].nLast / n;
    LONG firstSample = m_markedSelections[i].nFirst;
    LONG lastSample = m_markedSelections[i].nLast;
    // A selection starting in the record where the last one ended is joined to it, so the shared
    // record counts once. With n = 200, samples 100 to 450 and 500 to 900 cover records 0 to 2 and
    // 2 to 4: 5 records, not 6. Only neighbours in the list are compared.
    for (++i; i < GetNumMarkedSelections() && m_markedSelections[i].nFirst / n == last; ++i) {
      last = m_markedSelections[i].nLast / n;
      lastSample = m_markedSelections[i].nLast;
    }
    records += last - first + 1;
    for (int k = 0; k < GetNumStatusItems(); ++k)
      if (GetStatusItemAt(k)->GetBeginSample() >= firstSample && GetStatusItemAt(k)->GetEndSample() <= lastSample) ++itemsInRuns;
  }
  if (m_pDvArchiver != nullptr) {
    for (int i = 0; i < GetNumMarkedSelections(); ++i) {
      const SELECTION& selection = m_markedSelections[i];
      if (selection.nFirst >= selection.nLast || !selection.bVideo) continue;
      m_pDvArchiver->BeginSection(GetTimeAtSample(selection.nFirst));
      m_pDvArchiver->EndSection(GetTimeAtSample(selection.nLast));
    }
  }
  // Each record takes 8 bytes plus 2 for every sample of every channel: 20 channels of 200 samples
  // give 8008.
  LONGLONG recordBytes = 8;
  for (UINT c = 0; c < GetNumChannels(); ++c) recordBytes += static_cast<LONGLONG>(GetSamplesChannel(c)) * 2;
  *signalBytes = records * recordBytes;
  const CString statusFile = WithExtension(GetFileName(), ".STS");
  if (*signalBytes != 0 && Exists(statusFile)) {
    const __int64 statusSize = EntrySize(statusFile);
    // The average size of an item stands for each item inside the runs, with a floor of 25000
    // bytes. A status file of 400000 bytes with 1000 items gives 400 each; 50 items make 20000,
    // which is raised to 25000.
    const __int64 perItem = GetNumStatusItems() > 0 ? statusSize / GetNumStatusItems() : statusSize;
    *signalBytes += std::max<__int64>(perItem * itemsInRuns, 25000);
  }
  if (m_pDvArchiver != nullptr) {
    *videoBytes = m_pDvArchiver->GetArchiveSize();
    if (*videoBytes != 0) {
      char folderName[MAX_PATH];
      // The index lies in the DV folder for folder-based recordings and beside the signal file
      // otherwise; its size is added only when there is video to archive.
      const CString index = IsFolderBasedStorage(GetFileName(), folderName, sizeof folderName)
                                ? SaveFolderOf(GetFileName()) + "DV\\DV.MPX"
                                : WithExtension(GetFileName(), ".MPX");
      if (Exists(index)) *videoBytes += EntrySize(index);
    }
    // The archiver is closed and cleared after each estimate, so the sections begun here do not
    // add to the next one.
    __int64 ignored = -1;
    m_pDvArchiver->Close(&ignored);
    m_pDvArchiver = nullptr;
  }
  return 1;
}
