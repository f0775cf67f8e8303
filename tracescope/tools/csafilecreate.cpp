// The spectral file of a trace view's selections, and the spectral and coherence programs' commands.
#include "tracescope/tools/csafilecreate.h"

#include <algorithm>
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/records/staff.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "commons/extdirw.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/userfolders.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/powerrec.h"
#include "wavestore/files/progressdlg.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/csa/csafactory.h"
#include "workbench/csa/csasetupdlg.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/framework/linkinfo.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kCreatedNotRegistered = 5087;
constexpr UINT kCreatedAndRegistered = 5088;
constexpr UINT kNoSpectra = 5089;
constexpr UINT kNoCoherence = 5091;
constexpr UINT kMediaReadOnly = 5092;
constexpr UINT kTargetInUse = 5093;
constexpr UINT kCannotCreate = 5094;
constexpr UINT kInProgress = 5095;
constexpr UINT kStopCalculation = 5096;
constexpr UINT kNoDiskSpace = 5097;
constexpr UINT kTooShort = 5098;
constexpr UINT kCannotReplace = 5099;

constexpr char kAnnotationGroup[] = "99E65CBA-9E82-417A-90A7-B398116464A2";
constexpr UINT kSpectralFileKind = 2;

// The text's id also serves as the message's help id.
void Message(UINT id, UINT type) { AfxMessageBox(id, type, id); }

CString OutputFolderOf(LPCSTR path) {
  char buffer[MAX_PATH] = "";
  // The result is empty when the path cannot be split.
  return ExtractDriveDir(path, buffer, sizeof buffer) ? CString(buffer) : CString();
}

// The ".SPH" beside a ".SPC" path.
CString HeaderPath(LPCSTR path) {
  // A path "C:\EEG\A.SPC" gives "C:\EEG\A.SPH"; one that cannot be split gives an empty string.
  char buffer[MAX_PATH] = "";
  return ExtractDriveDirFName(path, buffer, sizeof buffer) ? CString(buffer) + ".SPH" : CString();
}

CString DefaultName(LPCSTR recording) {
  char buffer[MAX_PATH] = "";
  CString name;
  // The proposed file lies beside the recording and has its name, with the extension changed.
  name.Format("%s%s", ExtractDriveDirFName(recording, buffer, sizeof buffer) ? buffer : "", ".SPC");
  return name;
}

// A file removed, its read-only attribute cleared first; failures are of no account.
void RemoveFile(LPCSTR path) {
  // Windows does not delete a read-only file, so the attribute has to go first.
  const DWORD attributes = GetFileAttributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  DeleteFile(path);
}

void RemovePair(LPCSTR path) {
  RemoveFile(path);
  CString header = HeaderPath(path);
  header.MakeUpper();
  RemoveFile(header);
}

// A catalogue connection of this process, or null when none opens.
std::unique_ptr<CKorvantaDatabase> OpenCatalogue() {
  auto database = std::make_unique<CKorvantaDatabase>();
  if (!database->OpenDb(nullptr, 0, 1, 1)) return nullptr;
  return database;
}

// The recording's catalogue row: its file id and record; false when there is none.
bool FindRecording(CKorvantaDatabase& database, LPCSTR path, CString& fileId, std::unique_ptr<CFileInfo>& info) {
  if (!database.GetDbFileId(path, fileId)) return false;
  CFileInfo* found = nullptr;
  if (!database.GetFileInfo(fileId, found) || !found) return false;
  // The record found belongs to the caller from here on and is freed with info.
  info.reset(found);
  return true;
}

// Null when the view's document is of another class.
CSigDoc* DocumentOf(CTraceView& view) { return dynamic_cast<CSigDoc*>(view.GetDocument()); }

// Selections exist, or the reader agreed to select the whole recording.
bool EnsureSelections(CTraceView& view) {
  CDspFile* file = view.GetDspFile();
  if (!file) return false;
  if (file->HasSelections()) return true;
  CSigDoc* doc = DocumentOf(view);
  // The selections are asked for again, so a TRUE from SelectEntireFile alone is not enough.
  return doc && doc->SelectEntireFile() && file->HasSelections();
}

// ---- One creation run --------------------------------------------------------------------------------------

class SpectralRun {
 public:
  // An object serves one call of Run. View and setup are kept by reference and must outlive it.
  SpectralRun(CTraceView& view, const SpectralFileSetup& setup) : m_view(view), m_setup(setup) {}
  ~SpectralRun() {
    delete m_file;  // a file still open here is one that failed; nothing of it is written
    if (m_progress.GetSafeHwnd()) m_progress.DestroyWindow();
  }
  BOOL Run(BOOL& registered);

 private:
  // Refused means that the factory did not take a record. It ends the run without a message, as
  // Canceled does, while WriteFailed is reported as a lack of disk space.
  enum class Outcome { Completed, Refused, Canceled, WriteFailed };
  Outcome Compute();
  Outcome ComputeSelection(const SampleRange& selection, std::vector<CString>& pending);
  // Removes what the run wrote: the temporary pair of a replacement, else the pair's own folder (or the pair
  // when it has none).
  void DiscardOutput(bool wholeFolder);
  BOOL Replace();
  BOOL Register(BOOL& registered);

  CTraceView& m_view;
  const SpectralFileSetup& m_setup;
  // Belongs to the document and is not freed here.
  CVSigFile* m_set = nullptr;
  CString m_recording;
  // Set when the target existed at the start; it decides where the run writes and what
  // DiscardOutput may remove.
  bool m_replacing = false;
  // Holds the old target open for exclusive use during the whole computation, so that no other
  // program opens it before Replace moves it.
  CFile m_probe;
  // The file being written: the target itself, or a new name beside it for a replacement.
  CString m_output;
  std::unique_ptr<CCsaFactory> m_factory;
  std::unique_ptr<CSpecRec> m_spectrum;
  std::unique_ptr<CFmtSigRec> m_record;
  // A plain pointer, because Close may delete the object itself; Run clears it before closing.
  CCsaFile* m_file = nullptr;
  CProgressDlg m_progress;
  // Records handled so far over all selections, for the progress window.
  LONGLONG m_done = 0;
  bool m_native = false;
  const CStatusGroup* m_annotations = nullptr;
  int m_annotationIndex = 0;
  BOOL m_annotationsDone = FALSE;
};

// The order matters: target and channels are checked before anything is created, the file is
// closed before it is moved, and it is registered only in its final place. FALSE mostly follows a
// message, but a refused or cancelled run ends quietly. Whether the catalogue took the file is
// told by registered and not by the result.
BOOL SpectralRun::Run(BOOL& registered) {
  CDspFile* dsp = m_view.GetDspFile();
  CSigDoc* doc = DocumentOf(m_view);
  m_set = doc ? doc->GetVSigFile() : nullptr;
  if (!dsp || !m_set) return FALSE;
  m_recording = doc->GetPathName();
  const CString& target = m_setup.target;

  if (IsMediaReadOnly(target)) {
    Message(kMediaReadOnly, MB_OK);
    return FALSE;
  }
  if (KvtCheckFileExist(target)) {
    m_replacing = true;
    bool opened = false;
    // A failed open may come as FALSE or as an exception; both mean that the target cannot be had
    // now.
    try {
      opened = m_probe.Open(target, CFile::modeRead | CFile::shareExclusive) != FALSE;
    } catch (CException* e) {
      e->Delete();
    }
    if (!opened) {
      Message(kTargetInUse, MB_OK);
      return FALSE;
    }
  }
  // Checked before the factory and the file get the bare channel array and its count.
  if (m_setup.channels.empty() || m_setup.channels.size() > CCsaFile::kMaxChannels) {
    Message(kCannotCreate, MB_OK);
    return FALSE;
  }
  const UINT count = static_cast<UINT>(m_setup.channels.size());
  m_factory = std::make_unique<CCsaFactory>(m_setup.fftEpoch, m_setup.fftRestart, m_setup.preprocessing,
                                            m_setup.tapering, m_setup.csaEpoch, m_setup.csaRestart, m_setup.montage,
                                            count, m_setup.channels.data());
  // A replacement is written beside the old pair under a new name of its own, made here: a name fixed in
  // advance could be taken by another user of the folder, with a link to somebody's file.
  if (m_replacing) {
    CString stem;
    // Both files exist after this call, so from here on a failure has to remove them.
    if (!platform::CreateUniqueFiles(OutputFolderOf(target), {".SPC", ".SPH"}, &stem)) {
      Message(kCannotCreate, MB_OK);
      return FALSE;
    }
    m_output = stem + ".SPC";
  } else {
    m_output = target;
  }
  const CString instance = GetCatalogueFileInstance(m_recording);
  const CPatientInfo* patient = m_set->GetPatientInfo();
  m_file = CCsaFile::Create(m_output, m_recording, instance, patient ? *patient : CPatientInfo(),
                            static_cast<float>(m_setup.fftEpoch), m_setup.preprocessing, m_setup.tapering,
                            m_setup.overlap, static_cast<float>(m_setup.csaEpoch),
                            static_cast<float>(m_setup.csaRestart), m_setup.montage, count, m_setup.channels.data());
  if (!m_file) {
    // Only a replacement has files on disk already, made to reserve the names.
    if (m_replacing) RemovePair(m_output);
    Message(kCannotCreate, MB_OK);
    return FALSE;
  }

  switch (Compute()) {
    case Outcome::Completed:
      break;
    case Outcome::Refused:
    case Outcome::Canceled:
      // Only the pair is removed here; a folder that holds it stays.
      DiscardOutput(false);
      return FALSE;
    case Outcome::WriteFailed:
      DiscardOutput(true);
      Message(kNoDiskSpace, MB_OK | MB_ICONERROR);
      return FALSE;
  }
  // The window goes before the messages below, so it does not stand beside them.
  if (m_progress.GetSafeHwnd()) m_progress.DestroyWindow();
  m_spectrum.reset();
  m_record.reset();

  CWaitCursor wait;
  // Read before Close, after which the object may be gone.
  const bool empty = m_file->GetNumRecords() == 0;
  CCsaFile* file = m_file;
  // Cleared before Close, so that neither DiscardOutput nor the destructor deletes an object that
  // Close has deleted.
  m_file = nullptr;
  // A close that fails after its flush keeps the object alive, one that fails writing the header deletes it;
  // the caller cannot tell the two apart, so the object is left alone either way.
  const BOOL closed = file->Close();
  m_factory.reset();
  // A file without records means that the selections gave no complete spectrum; it is discarded
  // like one that failed to close, only with another message.
  if (empty || !closed) {
    DiscardOutput(true);
    Message(closed ? kTooShort : kNoDiskSpace, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  if (m_replacing && !Replace()) {
    Message(kCannotReplace, MB_OK);
    return FALSE;
  }
  return Register(registered);
}

void SpectralRun::DiscardOutput(bool wholeFolder) {
  // The file object goes first, so that its file is no longer open when it is deleted from disk.
  // After Close the pointer is null and this does nothing.
  delete m_file;
  m_file = nullptr;
  // This only lets go of the old target, which stays on disk unchanged.
  if (m_probe.IsOpen()) m_probe.Close();
  char name[MAX_PATH] = "";
  // Only a new file takes its folder along. A replacement shares the folder with the old pair,
  // which must remain.
  if (!m_replacing && wholeFolder && IsFolderBasedStorage(m_output, name, sizeof name)) {
    CString folder = OutputFolderOf(m_output);
    folder.TrimRight("\\");
    DeleteDirTree(folder);
  } else {
    RemovePair(m_output);
  }
}

// The old pair is set aside, the new one put in its place under the target's name in upper case, and the old
// one deleted; when a move fails, the old pair goes back and the new one is removed. The old pair is set
// aside under new names of its own, made for it first and then moved over.
BOOL SpectralRun::Replace() {
  // The exclusive hold would block the move of the target.
  m_probe.Close();
  const CString& target = m_setup.target;
  CString upper = target;
  upper.MakeUpper();
  CString aside;
  if (!platform::CreateUniqueFiles(OutputFolderOf(target), {".OSC", ".OSH"}, &aside)) {
    RemovePair(m_output);
    return FALSE;
  }
  const CString oldSpc = aside + ".OSC", oldSph = aside + ".OSH";
  const CString targetHeader = HeaderPath(target);
  const bool headerExisted = KvtCheckFileExist(targetHeader) != 0;
  // Without an old header the name reserved for it is not needed.
  if (!headerExisted) RemoveFile(oldSph);
  // CreateUniqueFiles has already made a file under the new name, so the move must be allowed to
  // replace it.
  bool ok = MoveFileEx(target, oldSpc, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
  if (ok && headerExisted && !MoveFileEx(targetHeader, oldSph, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    // The old header has not moved, so putting back the ".SPC" restores the pair.
    MoveFile(oldSpc, target);
    ok = false;
  }
  bool spcMoved = false;
  if (ok) {
    CString outputHeader = HeaderPath(m_output);
    outputHeader.MakeUpper();
    // MoveFile does not overwrite, so this works only once the old file has left the name.
    // spcMoved tells the way back whether the file under that name is the new one.
    spcMoved = MoveFile(m_output, upper) != FALSE;
    ok = spcMoved && MoveFile(outputHeader, HeaderPath(upper)) != FALSE;
  }
  if (!ok) {
    // If the ".SPC" moved and the ".SPH" did not, the new ".SPC" is removed from the target's name
    // first; otherwise the old one could not return to it.
    if (spcMoved) RemoveFile(upper);
    RemovePair(m_output);
    // When the very first move failed, the target is still in place and nothing needs to go back.
    if (!KvtCheckFileExist(target)) MoveFile(oldSpc, target);
    if (headerExisted && !KvtCheckFileExist(targetHeader)) MoveFile(oldSph, targetHeader);
    // With the old pair back, what is left under the names set aside is only what was made for them.
    if (KvtCheckFileExist(target)) RemoveFile(oldSpc);
    // The old header set aside is deleted only when its own name is filled again; if it could not
    // go back, this copy stays.
    if (!headerExisted || KvtCheckFileExist(targetHeader)) RemoveFile(oldSph);
    return FALSE;
  }
  // Both new files are in place now, so the old pair is no longer needed for a way back.
  RemoveFile(oldSpc);
  RemoveFile(oldSph);
  return TRUE;
}

// A missing catalogue, recording or patient record gives TRUE with registered FALSE, since the
// file itself exists. FALSE is returned only when the patient set opens and has no row for the id.
BOOL SpectralRun::Register(BOOL& registered) {
  registered = FALSE;
  CWaitCursor wait;
  std::unique_ptr<CKorvantaDatabase> database = OpenCatalogue();
  if (!database) return TRUE;
  CString fileId;
  std::unique_ptr<CFileInfo> info;
  if (!FindRecording(*database, m_recording, fileId, info)) return TRUE;
  CString technician;
  CStaff* staff = nullptr;
  // The staff record is the caller's to delete. Without one the technician stays empty and the
  // registration goes on.
  if (database->GetStaffInfo(info->GetDbTechnicianId(), staff) && staff) {
    technician = staff->GetStaffId();
    delete staff;
  }
  const CString folderId = info->GetDbFolderId();
  // The target is closed and in its final place by now, so this is its full size.
  const __int64 size = static_cast<__int64>(KvtGetFileSize(m_setup.target));
  CString patientId;
  if (!GetFilePatientId(database.get(), fileId, patientId)) return TRUE;
  {
    // The braces end the patient set before the same database registers the file.
    CPatientSet patients(database.get());
    CString filter;
    filter.Format("[%s] = ?", CPatientSet::GetFieldNamePatientId1());
    // The id goes in as the value for the question mark, so characters in it need no quoting in
    // the filter.
    patients.SetFilter(filter, {Ado::Value(patientId.GetString())});
    if (patients.OpenSet()) {
      const bool found = patients.IsCurSelValid(0) != 0;
      patients.Close();
      if (!found) return FALSE;
    }
  }
  char name[MAX_PATH] = "";
  const CString logicalName = ExtractLogicalFName(m_setup.target, name, sizeof name) ? name : "";
  CString newId;
  registered = database->RegisterFile(patientId, technician, logicalName, kSpectralFileKind, size,
                                      CSDateTime::GetTickCount(), m_setup.target, newId, folderId, -1, CString(), "",
                                      "") != 0;
  return TRUE;
}

// ---- The computation over the selections ------------------------------------------------------------------

SpectralRun::Outcome SpectralRun::Compute() {
  const CDspFile& dsp = *m_view.GetDspFile();
  const std::vector<SampleRange> selections = SelectedSamples(dsp);
  const LONG perRecord = static_cast<LONG>(m_set->GetSamplesRecord());
  LONGLONG total = 0;
  // Counts the records a selection touches, both ends included. With 256 samples a record, samples
  // 500 to 1100 lie in records 1 to 4, which makes 4.
  for (const SampleRange& s : selections) total += s.last / perRecord - s.first / perRecord + 1;
  m_progress.Create(KvtLoadString(kInProgress), 0, total + 2, TRUE, nullptr);

  CString upper = m_recording;
  upper.MakeUpper();
  // The test looks for ".SIG" anywhere after the path's first character, not only at its end. For
  // other recordings ComputeSelection sets each record's time itself.
  m_native = upper.Find(".SIG") > 0;
  m_spectrum.reset(m_factory->CreateCompatibleSpecRec());
  m_record.reset(m_set->CreateCompatibleFmtCapturon());

  for (UINT g = 0; g < m_set->GetNumGroups() && !m_annotations; ++g)
    if (m_set->GetGroupAt(g)->GetGroupID().CompareNoCase(kAnnotationGroup) == 0) m_annotations = m_set->GetGroupAt(g);
  if (m_annotations) {
    // Taken as done until an item of the group turns up, so a recording without such items skips
    // the collecting. The search starts at the first item found.
    m_annotationsDone = TRUE;
    for (int i = 0; i < m_set->GetNumStatusItems(); ++i) {
      if (m_set->GetStatusItemAt(i)->GetGroup() == m_annotations) {
        m_annotationIndex = i;
        m_annotationsDone = FALSE;
        break;
      }
    }
  }

  std::vector<CString> pending;
  for (const SampleRange& selection : selections) {
    const Outcome outcome = ComputeSelection(selection, pending);
    // The first outcome other than Completed ends the run; later selections are not begun.
    if (outcome != Outcome::Completed) return outcome;
  }
  return Outcome::Completed;
}

// Cuts the selection where the recording's time jumps and gives each stretch to the factory as a
// section of its own. Within a stretch the records are read one by one, and each spectrum that
// becomes ready is written together with the annotations gathered since the last one.
SpectralRun::Outcome SpectralRun::ComputeSelection(const SampleRange& selection, std::vector<CString>& pending) {
  const LONG perRecord = static_cast<LONG>(m_set->GetSamplesRecord());
  const double frequency = m_set->GetTrueFrequency();
  const int firstRecord = static_cast<int>(selection.first / perRecord);
  const int lastRecord = static_cast<int>(selection.last / perRecord);
  const std::vector<int> starts = FindStretchStarts(*m_set, firstRecord, lastRecord);
  for (size_t k = 0; k < starts.size(); ++k) {
    const bool lastStretch = k + 1 == starts.size();
    // With 256 samples a record, a selection from 300 to 2000 and starts at records 1 and 4, the
    // stretches are 300 to 1023 and 1024 to 2000.
    const LONG first = k == 0 ? selection.first : static_cast<LONG>(starts[k]) * perRecord;
    const LONG last = lastStretch ? selection.last : static_cast<LONG>(starts[k + 1]) * perRecord - 1;
    KVT_ASSERT(last >= first, "CsaFileCreate");
    // Whole records are handed over, so the factory is told how far into the first one the
    // selection begins: sample 300 lies 44 samples in, which is about 0.17 s at 256 Hz. Later
    // stretches start on a record's edge.
    const double offset = k == 0 ? (selection.first % perRecord) / frequency : 0.0;
    // Both end samples belong to the stretch, hence the added one.
    m_factory->NewSection(offset, (last - first + 1) / frequency);
    const int stretchFirst = starts[k];
    const int stretchLast = lastStretch ? lastRecord : starts[k + 1] - 1;
    const int records = m_set->GetNumRecords();
    const CSDateTime limit = m_set->GetTimeAtSample(last);
    // Annotations still waiting from an earlier stretch are dropped, so they do not land on a
    // spectrum behind the gap.
    pending.clear();
    // The second test stops a selection that reaches past the last record.
    for (int r = stretchFirst; r <= stretchLast && r < records; ++r) {
      m_set->MoveTo(r);
      m_set->ReadFmtRecord(m_record.get());
      if (!m_native) m_record->SetTime(m_set->GetTimeAtSample(static_cast<LONG>(r) * perRecord));
      if (!m_factory->Append(m_record.get())) return Outcome::Refused;

      if (m_annotations && !m_annotationsDone) {
        // In the first and last record only the selected samples count: with a selection from 300
        // and 256 samples a record, record 1 is searched from 300 to 511.
        const LONG from = r == stretchFirst ? first : static_cast<LONG>(r) * perRecord;
        const LONG to = r == stretchLast ? last : static_cast<LONG>(r + 1) * perRecord - 1;
        CStringArray names;
        m_view.CollectItemNames(from, to, m_annotations, m_annotationIndex, names, m_annotationsDone);
        // The names wait here, as several records may pass before a spectrum is ready to carry
        // them.
        for (INT_PTR i = 0; i < names.GetSize(); ++i) pending.push_back(names[i]);
      }
      if (m_progress.IsCanceled() &&
          AfxMessageBox(kStopCalculation, MB_YESNO | MB_ICONQUESTION, kStopCalculation) == IDYES)
        return Outcome::Canceled;
      m_progress.SetPos(++m_done);

      if (m_factory->Retrieve(m_spectrum.get())) {
        // At the last record a spectrum whose epoch would end after the stretch's last sample is
        // left out. With an epoch of 2 s, one that starts 1 s before the limit is not written.
        const bool late =
            r == stretchLast && m_spectrum->GetTime() + CSTimeSpan(m_factory->GetFftEpochLength()) > limit;
        if (!late) {
          if (!m_file->Write(*m_spectrum)) return Outcome::WriteFailed;
          // The record just written is the last one, so its index is the count less one.
          const DWORD written = m_file->GetNumRecords() - 1;
          for (const CString& text : pending) m_file->AddAnnotationAt(written, text);
          // Cleared so that the next spectrum does not get the same annotations again.
          pending.clear();
          m_file->MoveNext();
        }
      }
      // The loop runs on the window's thread; handling messages between records lets windows
      // repaint and take clicks meanwhile.
      PumpWaitingMessages();
    }
    m_factory->EndSection();
  }
  pending.clear();
  return Outcome::Completed;
}

// The selections' stretches as the coherence program takes them: samples of the signal file.
void AddStretchSections(const CVSigFile& set, const SampleRange& selection, CLinkInfo& link) {
  // Cuts a selection in the same way as ComputeSelection, so a change to the cutting there has to
  // be made here too.
  const LONG perRecord = static_cast<LONG>(set.GetSamplesRecord());
  const std::vector<int> starts =
      FindStretchStarts(set, static_cast<int>(selection.first / perRecord), static_cast<int>(selection.last / perRecord));
  for (size_t k = 0; k < starts.size(); ++k) {
    const LONG first = k == 0 ? selection.first : static_cast<LONG>(starts[k]) * perRecord;
    const LONG last = k + 1 == starts.size() ? selection.last : static_cast<LONG>(starts[k + 1]) * perRecord - 1;
    // Both ends are inclusive and are converted from samples of the file set to samples of the
    // file.
    link.AddSection(set.GetFileSample(static_cast<UINT>(first)), set.GetFileSample(static_cast<UINT>(last)));
  }
}

// A path the spectral program's command can carry: a quotation mark would end the quoted path, a closing
// bracket the command.
bool FitsCommand(const CString& path) { return path.FindOneOf("\"]") < 0; }

}  // namespace

// ---- Operations -------------------------------------------------------------------------------------------------

BOOL IsMediaReadOnly(LPCSTR path) { return platform::CanAccess(OutputFolderOf(path), true) ? FALSE : TRUE; }

// Goes from the file's record to its owner's record and takes the first identifier there. On FALSE
// patientId is left untouched.
BOOL GetFilePatientId(CKorvantaDatabase* database, LPCSTR fileId, CString& patientId) {
  KVT_ASSERT(database && database->IsOpen(), "CsaFileCreate");
  if (!database || !database->IsOpen()) return FALSE;
  CFileInfo* file = nullptr;
  if (!database->GetFileInfo(fileId, file) || !file) return FALSE;
  // The record comes as a bare pointer; holding it here frees it on the early return as well.
  const std::unique_ptr<CFileInfo> fileOwned(file);
  CPatient* patient = nullptr;
  if (!database->GetPatientInfo(file->GetDbOwnerId(), patient) || !patient) return FALSE;
  patientId = patient->GetPatientId1();
  delete patient;
  return TRUE;
}

// Opens a connection of its own for each call. An empty result means that no catalogue opened or
// that it has no row for the recording.
CString GetCatalogueFileInstance(LPCSTR path) {
  std::unique_ptr<CKorvantaDatabase> database = OpenCatalogue();
  CString fileId;
  std::unique_ptr<CFileInfo> info;
  if (!database || !FindRecording(*database, path, fileId, info)) return CString();
  return info->GetFileInstance();
}

// Returns the records at which a stretch without a time jump begins, in rising order. The first
// record is in the list even when there is no jump, so callers may rely on at least one entry.
std::vector<int> FindStretchStarts(const CVSigFile& fileSet, int first, int last) {
  std::vector<int> starts{first};
  const LONG perRecord = static_cast<LONG>(fileSet.GetSamplesRecord());
  // Neighbouring samples lie one interval apart, and half an interval more is allowed for
  // rounding. At 200 Hz the step is 0.005 s and the limit 0.0075 s, so a step of 0.010 s starts a
  // new stretch.
  const double gap = 1.5 / fileSet.GetTrueFrequency();
  const int end = std::min(last, fileSet.GetNumRecords() - 1);
  for (int r = first + 1; r <= end; ++r) {
    const LONG sample = static_cast<LONG>(r) * perRecord;
    // Compares the first sample of this record with the last of the one before; a jump inside a
    // record would not be noticed.
    if (static_cast<double>(fileSet.GetTimeAtSample(sample) - fileSet.GetTimeAtSample(sample - 1)) > gap)
      starts.push_back(r);
  }
  return starts;
}

std::vector<SampleRange> SelectedSamples(const CDspFile& file) {
  std::vector<SampleRange> ranges;
  // The value is both the answer whether there are selections and the position of the first;
  // GetSelectionAt moves it on, and zero ends the loop.
  int position = file.HasSelections();
  while (position) {
    SELECTION selection;
    file.GetSelectionAt(&selection, &position);
    ranges.push_back({file.DisplayPointToSample(selection.nFirst), file.DisplayPointToSample(selection.nLast)});
  }
  return ranges;
}

BOOL WriteSpectralFile(CTraceView& view, const SpectralFileSetup& setup, BOOL& registered) {
  registered = FALSE;
  // Leaving the function destroys the run, which closes its progress window and frees a file left
  // unfinished.
  SpectralRun run(view, setup);
  return run.Run(registered);
}

BOOL CreateSpectralFile(CTraceView& view, CString& fileName, BOOL& registered) {
  if (!EnsureSelections(view)) return FALSE;
  CSigDoc* doc = DocumentOf(view);
  const CString recording = doc->GetPathName();
  CString profile;
  profile.Format("%s%s", KvtGetUserPath(), KvtGetAppIniFileName());

  // The dialog is shown with the recording's folder as the current one. That setting holds for the
  // whole process, so the old folder is put back before the answer is looked at.
  char saved[MAX_PATH + 1] = "";
  const DWORD length = GetCurrentDirectory(sizeof saved, saved);
  SetCurrentDirectory(OutputFolderOf(recording));
  CCsaSetupDlg dialog(1, view.GetDspFile()->GetMontage(), DefaultName(recording), profile, "SPC", nullptr, 0.0);
  const INT_PTR answer = dialog.DoModal();
  // GetCurrentDirectory returns 0 on failure and the size needed when the buffer is too small; in
  // both cases there is no usable path to go back to.
  if (length > 0 && length < sizeof saved) SetCurrentDirectory(saved);
  if (answer != IDOK) return FALSE;

  SpectralFileSetup setup;
  setup.target = dialog.GetFileName();
  // Set before the file is written, so the caller has the name even when writing fails.
  fileName = setup.target;
  setup.montage = dialog.GetLogicalMontage();
  for (UINT i = 0; i < dialog.GetNumCsaChannels(); ++i) setup.channels.push_back(dialog.GetCsaChannelAt(i));
  setup.fftEpoch = dialog.GetFftEpochLength();
  setup.fftRestart = dialog.GetFftRestartTime();
  setup.overlap = dialog.GetFftOverlapPerCent();
  setup.preprocessing = dialog.GetFftPreprocessing();
  setup.tapering = dialog.GetFftTapering();
  setup.csaEpoch = dialog.GetCsaEpochLength();
  setup.csaRestart = dialog.GetCsaRestartInterval();
  return WriteSpectralFile(view, setup, registered);
}

// ---- Commands ----------------------------------------------------------------------------------------------------

void CreateSpectralFileCommand(CTraceView& view) {
  CString path;
  BOOL registered = FALSE;
  if (!CreateSpectralFile(view, path, registered)) return;
  if (registered) {
    Message(kCreatedAndRegistered, MB_OK);
    // Only a registered file has changed the catalogue, so only then is the broadcast needed.
    CKorvantaDatabase::BroadcastForceRead();
  } else {
    Message(kCreatedNotRegistered, MB_OK);
  }
}

void HandOverSpectralFile(const CString& path, BOOL registered, LPCSTR programFile, LPCSTR service, UINT message) {
  if (registered) CKorvantaDatabase::BroadcastForceRead();
  CString command;
  command.Format("[open(\"%s\")]", path.GetString());
  // The quotation marks keep a folder name with blanks in one piece. The program's name is joined
  // on directly, so the module folder has to end in a separator.
  const CString program = "\"" + CString(KvtGetModuleDir()) + programFile + "\"";
  // A path that does not fit the command is not sent at all; the reader gets the same message as
  // when the program does not answer.
  if (!FitsCommand(path) || !DdeExec(program, service, command, SW_SHOWNORMAL)) Message(message, MB_OK);
}

void SpectraCommand(CTraceView& view) {
  CString path;
  BOOL registered = FALSE;
  // On failure nothing is handed over, and WriteSpectralFile has already given any message there
  // is.
  if (CreateSpectralFile(view, path, registered)) HandOverSpectralFile(path, registered, "spectra.exe", "spectra", kNoSpectra);
}

void CoherenceCommand(CTraceView& view) {
  // No file is created for this command: the program gets the recording's path and the selected
  // sections, and at least one selection must exist.
  if (!EnsureSelections(view)) return;
  CDspFile* dsp = view.GetDspFile();
  CVSigFile* set = dsp->GetVSigFile();
  CSigDoc* doc = DocumentOf(view);
  if (!set || !doc) return;
  // The other program opens the recording by its path, so changes still held here are written out
  // first.
  set->Flush();
  const CString recording = doc->GetPathName();
  CLinkInfo link;
  const CLogicalMontage* montage = dsp->GetMontage();
  link.Create(recording, montage ? montage->GetMontageName() : "", GetCatalogueFileInstance(recording));
  for (const SampleRange& selection : SelectedSamples(*dsp)) AddStretchSections(*set, selection, link);
  if (!link.Run("coherenc")) Message(kNoCoherence, MB_OK);
}
