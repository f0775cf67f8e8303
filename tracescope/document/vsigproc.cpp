// The processors run over the recording: the reader chooses and sets up the processing plug-ins, the
// records of the selection list are fed to them, and the groups and events they return are added to the
// recording.
#include <memory>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/patient.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/processingprogressdlg.h"
#include "tracescope/shell/processingservices.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/processorsdlg.h"
#include "workbench/processing/procmgr.h"

namespace {

// The processing log's texts and its source for the run's own lines.
constexpr UINT kDeclaredTwice = 5045;
constexpr UINT kAlreadyDefined = 5046;
constexpr UINT kAbortedText = 5047;
constexpr UINT kReviewerSource = 61317;
constexpr char kProcessorsTitle[] = "Processors";

// What the processors are told of a record: 1 ordinary, 2 calibration, 3 electrode test, 4 release.
constexpr UINT kOrdinaryRecord = 1;
constexpr UINT kCalibrationRecord = 2;
constexpr UINT kElectrodeTestRecord = 3;
constexpr UINT kReleaseRecord = 4;

// The catalogue object id of the recording's patient: the owner of the recording's catalogue entry, by its
// first patient identifier. Empty without a catalogue or when any step finds nothing.
CString PatientObjectId(LPCSTR path) {
  CString id;
  CKorvantaDatabase catalogue;
  if (!catalogue.OpenDb(nullptr, 0, 1, 1)) return id;
  CString fileId;
  CFileInfo* file = nullptr;
  CPatient* patient = nullptr;
  if (catalogue.GetDbFileId(path, fileId) && catalogue.GetFileInfo(fileId, file) && file &&
      catalogue.GetPatientInfo(file->GetDbOwnerId(), patient) && patient &&
      !catalogue.GetPatientDbObjId(patient->GetPatientId1(), id))
    id.Empty();
  delete patient;
  delete file;
  return id;
}

// The review mode of the document's first trace view, else the suite's current mode.
UINT ReviewMode(CSigDoc* doc) {
  for (POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr; pos;) {
    if (const auto* view = dynamic_cast<const CTraceView*>(doc->GetNextView(pos)))
      return static_cast<UINT>(view->GetReviewMode());
  }
  return CQuilmaraModes::GetMode();
}

// Adds every event the processors hand out.
template <class Add>
void Drain(CProcessorManager& manager, Add add) {
  CStatusItem* item = nullptr;
  while (manager.PRetrieve(&item) && item) add(item);
}

// Releases the run's reference on the services at the end of the run, with the progress dialog detached.
struct ServicesReference {
  explicit ServicesReference(CProcessingServices* s) : services(s) { services->AddRef(); }
  ~ServicesReference() {
    services->SetProgressDlg(nullptr);
    services->Release();
  }
  ServicesReference(const ServicesReference&) = delete;
  ServicesReference& operator=(const ServicesReference&) = delete;
  CProcessingServices* services;
};

}  // namespace

void CVSigFile::RecordStateAt(LONG sample, UINT* kind, int* connected) const {
  *kind = kOrdinaryRecord;
  *connected = 1;
  const LONG fileSample = ToFileSample(sample);
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i) {
    const SECTIONINFO& section = m_sections[i];
    if (!section.bDisplayed || fileSample < section.nDisplayBegin || fileSample > section.nDisplayEnd) continue;
    const CStatusGroup* group = section.pItem ? section.pItem->GetGroup() : nullptr;
    if (group == nullptr) continue;
    const CString& id = group->GetGroupID();
    if (id.CompareNoCase(StsGroupId::kElectrodeTestSection) == 0) *kind = kElectrodeTestRecord;
    else if (id.CompareNoCase(StsGroupId::kCalibrationSection) == 0) *kind = kCalibrationRecord;
    else if (id.CompareNoCase(StsGroupId::kReleaseSection) == 0) *kind = kReleaseRecord;
    else if (id.CompareNoCase(StsGroupId::kPatientNotConnectedSection) == 0) *connected = 0;
  }
}

BOOL CVSigFile::RunProcessors() {
  auto wait = std::make_unique<CWaitCursor>();
  const CString patientId = PatientObjectId(GetFileName());

  CProcessorManager manager;
  CString error;
  if (!manager.LoadDLLs(1, error)) {
    AfxMessageBox(error, MB_OK);
    return 0;
  }
  ServicesReference reference(new CProcessingServices(this));
  CProcessingServices* services = reference.services;
  const CPhysicalMontage* montage = GetPhysicalMontage();
  if (!manager.InitSettings(montage ? montage->GetRecordingMontageAt(0) : nullptr, patientId, services, error)) {
    AfxMessageBox(error, MB_OK);
    return 0;
  }
  {
    CProcessorsDialog dialog(CAppCfg::ProgramIniPath(), kProcessorsTitle, ReviewMode(m_pDoc), nullptr, &manager,
                             montage);
    const INT_PTR answer = dialog.DoModal();
    wait.reset();
    if (answer != IDOK) return 0;
  }

  CProcessingProgressDlg progress(AfxGetMainWnd());
  services->SetProgressDlg(&progress);
  if (!manager.InitProcessing(m_pSigFile, error)) {
    AfxMessageBox(error, MB_OK);
    return 0;
  }

  // Every group of every active processor; a name declared twice or already in the recording refuses the run.
  std::vector<std::unique_ptr<CStatusGroup>> groups;
  for (UINT k = 0; k < manager.PGetNumActiveProcessors(); ++k)
    for (UINT j = 0; j < manager.PGetNumGroupsAt(k); ++j)
      if (CStatusGroup* group = manager.PGetGroupAt(k, j)) groups.emplace_back(group);
  const CString reviewer = KvtLoadString(kReviewerSource);
  bool refused = false;
  auto log = [&](UINT textId, LPCSTR name) {
    CString text;
    text.Format(KvtLoadString(textId), name);
    progress.AddMessage(nullptr, reviewer, text);
    refused = true;
  };
  for (size_t a = 0; a < groups.size(); ++a)
    for (size_t b = a + 1; b < groups.size(); ++b)
      if (groups[a]->GetGroupName().CompareNoCase(groups[b]->GetGroupName()) == 0)
        log(kDeclaredTwice, groups[a]->GetGroupName());
  for (const auto& group : groups)
    for (UINT g = 0; g < GetNumGroups(); ++g)
      if (GetGroupAt(g)->GetGroupName() == group->GetGroupName()) log(kAlreadyDefined, group->GetGroupName());
  if (refused) {
    progress.AddMessage(nullptr, reviewer, KvtLoadString(kAbortedText));
    services->SetProgressDlg(nullptr);
    progress.WaitForClose();
    return 0;
  }
  for (auto& group : groups) AddGroup(group.release());

  const LONG n = static_cast<LONG>(GetSamplesRecord());
  UINT total = 0;
  for (int position = HasSelections() ? 1 : 0; position != 0;) {
    const SELECTION run = GetNextSelectionRun(&position);
    total += static_cast<UINT>(run.nLast - run.nFirst + 1);
  }
  const std::unique_ptr<CFmtSigRec> record(CreateCompatibleFmtCapturon());
  auto add = [this](CStatusItem* item) { AddStatusItem(item); };
  BOOL whole = TRUE;
  UINT done = 0;
  for (int position = HasSelections() ? 1 : 0; position != 0 && whole && !progress.IsStopped();) {
    const SELECTION run = GetNextSelectionRun(&position);
    MoveTo(run.nFirst);
    manager.PStart(run.nFirst * n);
    for (LONG r = run.nFirst; r <= run.nLast && !progress.IsStopped(); ++r) {
      MoveTo(r);
      // A record that cannot be read ends the run: the processors would otherwise judge stale samples.
      if (!ReadFmtRecord(record.get())) {
        whole = FALSE;
        break;
      }
      if (!m_bSigExtension) record->SetTime(GetTimeAtSample(r * n));
      UINT kind = kOrdinaryRecord;
      int connected = 1;
      RecordStateAt(r * n, &kind, &connected);
      manager.PAppend(record.get(), kind, connected);
      Drain(manager, add);
      progress.SetProgress(done++, total);
    }
    manager.PStop();
    Drain(manager, add);
  }
  manager.PEndProcessing(nullptr);
  Drain(manager, add);
  services->SetProgressDlg(nullptr);
  progress.WaitForClose();
  return whole;
}
