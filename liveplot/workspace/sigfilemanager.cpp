#include "liveplot/workspace/sigfilemanager.h"

#include <algorithm>
#include <cstdlib>

#include "archivist/storage/diskvolume.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/waitdlg.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "platform/base/systime.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The program's texts of the patient line and of the note shown while a stored recording opens.
constexpr UINT kPatientNameText = 166;
constexpr UINT kPatientIdText = 167;
constexpr UINT kDateText = 168;
constexpr UINT kOpeningText = 61414;
// Workbench's names of the five body positions, in slot order (slot 0 upright ... slot 4 supine).
constexpr UINT kPositionNameTexts[CSigFileManager::kBodyPositionSlots] = {22201, 22200, 22199, 22197, 22196};
// The longest epoch a staging group may give, in seconds: a day.
constexpr double kLongestEpoch = 86400.0;
constexpr size_t kManagerPathBuffer = 1024;
// A live open's attempts and the wait between two of them (ms).
constexpr int kLiveAttempts = 12;
constexpr DWORD kLiveRetryWait = 100;

// The groups never offered to the modules, compared exactly (three hold lower-case letters): the recording
// start, the sample, calibration, push-button, E-test, release, patient-not-connected, scheduled and
// detection sections, the calibration label, annotation, bio-calibration, message, body-position,
// traces-as-observed, hyperventilation, post-hyperventilation, bookmark, PAP and digital video groups and
// further fixed groups.
const char* const kExcludedGroups[] = {
    "6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "3B105C44-0417-4B59-9B0A-5E6AC9291806",
    "566C42BA-7D61-4E14-B164-A6C0E292EA63", "AA5870D6-55DC-41AA-BDDA-3A896B5A18CE",
    "A230494C-F4D3-41A1-857C-B6D9BD4FF7DF", "E5EE3953-267C-4C38-A21B-C2E597618853",
    "5011AABC-94EA-46CE-B8CD-7BED11356389", "8115D6F8-FD9B-4673-AA6D-59B7369F162F",
    "99E65CBA-9E82-417A-90A7-B398116464A2", "10E17576-AF6F-4005-8FD9-9868D3D2B3FF",
    "39C0AF6C-042E-4677-81F6-189785DDAD6D", "F6F7A589-F98B-4976-9509-B9764F8DF3B6",
    "1A81FC5E-4022-44FF-9ABC-483925EF8D19", "725824B1-4822-40CA-A017-F4B7E4D06D28",
    "20E29563-73B4-4B07-BD29-1E7B724DE98D", "8D1996CC-55A2-41B7-9477-839A46DE2ABE",
    "7BC1900E-1F1A-493E-9A39-EA6E7A59EC8D", "F1D58108-9C73-45F7-8187-A11C040819DA",
    "CB0077A2-C701-4514-92BD-0A3EE4D893A6", "63544DA0-06A1-41FF-83D1-F29FC461A626",
    "CA3503F6-A310-428B-8EC1-BC9CE237A45C", "D6B6E847-9C5D-4431-AE2F-CAB75A0038D7",
    "F902F02B-C627-4CD4-8EA4-5FCA871CC3E0", "232B1F0E-D9CB-4307-A22D-DA11A500A484",
    "C2B5B91E-AFCD-4FE5-BFF5-84CF2B74B42F", "96AE9B24-8B8C-40ff-8A8B-74A704459AE8",
    "412A523B-F05D-4848-B5F8-05E577A2BDEB", "68CAE007-8464-4ff4-B33D-2BB8B13B5A68",
    "5D9F7244-502D-494c-8288-E5275C75AA4C"};

}  // namespace

void CSigFileManager::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, "SigFileManager", line);
}

CSigFileManager::CSigFileManager() = default;

// The accessor owns its file: one still open when the accessor goes is closed, so that neither the handle
// nor the file's locks outlive it.
CSigFileManager::~CSigFileManager() { Close(); }

// ---- Opening and closing ------------------------------------------------------------------------------------

int CSigFileManager::Open(BOOL live, CString path, BOOL force) {
  if (!force && m_pFile) {
    if (path == m_strPath) return 1;
    Close();
  }
  if (m_openHook) m_openHook(TRUE);
  const int opened = live ? OpenLive(path) : OpenStored(path);
  if (m_openHook) m_openHook(FALSE);
  return opened;
}

// The recorder may hold the files for a moment while it writes: twelve attempts, 100 ms apart. Every path
// ends in state 1 or 0, so that the document's next tick opens again and a close never waits for a state 2
// that nobody ends.
int CSigFileManager::OpenLive(const CString& path) {
  if (m_pFile) Close();
  m_nState.store(2);
  CSigFile* file = nullptr;
  for (int attempt = 1;; ++attempt) {
    LONG error = 0;
    file = CSigFile::Open(path, TRUE, &error, TRUE);
    if (file != nullptr) break;
    if (attempt == kLiveAttempts) {
      m_nState.store(0);
      return 0;
    }
    Sleep(kLiveRetryWait);
  }
  m_pFile = file;
  ++m_nOpenCount;
  m_strPath = path;
  if (!Scan()) {
    // A scan that failed leaves nothing open: the next open starts afresh.
    Close();
    return 0;
  }
  if (!m_pFile) Report(__LINE__);
  m_nState.store(1);
  return 1;
}

int CSigFileManager::OpenStored(const CString& path) {
  CSigFile* file = nullptr;
  {
    // The note shows only when the open takes longer than a second.
    CDelayedWaitDlg wait(KvtLoadString(kOpeningText), nullptr, 1000);
    LONG error = 0;
    file = CSigFile::Open(path, TRUE, &error, TRUE);
  }
  if (file == nullptr) return 0;
  Close();
  m_pFile = file;
  ++m_nOpenCount;
  KeepLastWriteTimes(path);
  m_strPath = path;
  if (!Scan()) {
    m_nState.store(0);
    return 0;
  }
  m_nState.store(1);
  return 1;
}

bool CSigFileManager::Scan() {
  try {
    if (m_scanHook) m_scanHook();
    ScanHeader();
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return true;
}

// The recording montage and the calibration belong to the file and go with it: the montage queries then
// answer with nothing until the next scan.
int CSigFileManager::Close() {
  if (m_pFile) {
    m_pFile->Close();
    m_pFile = nullptr;
    ++m_nOpenCount;
    m_strPath.Empty();
    ClearItemCache();
  }
  m_pRecordingMontage = nullptr;
  m_pCalibration = nullptr;
  m_nState = 0;
  return 1;
}

namespace {

// The last-write time of the file (found whatever the letter case of its name), or false.
bool FindLastWrite(LPCSTR name, FILETIME* time) {
  WIN32_FIND_DATA found{};
  HANDLE search = FindFirstFile(name, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  *time = found.ftLastWriteTime;
  FindClose(search);
  return true;
}

}  // namespace

bool CSigFileManager::StatusFilePath(const CString& path, CString* status) {
  char stem[kManagerPathBuffer];
  if (!ExtractDriveDirFName(path, stem, sizeof stem)) return false;
  status->Format("%s%s", stem, ".STS");
  return true;
}

// The last-write times of the signal file and of its status file, for the check whether the stored files
// changed; a file that is not found keeps its time.
void CSigFileManager::KeepLastWriteTimes(const CString& path) {
  FindLastWrite(path, &m_ftSigLastWrite);
  CString status;
  if (StatusFilePath(path, &status)) FindLastWrite(status, &m_ftStsLastWrite);
}

int CSigFileManager::CheckFilesChanged() const {
  const auto changed = [](const CString& name, const FILETIME& kept) {
    FILETIME found{};
    if (name.IsEmpty() || !FindLastWrite(name, &found)) found = FILETIME{};
    return CompareFileTime(&kept, &found) != 0;
  };
  CString status;
  StatusFilePath(m_strPath, &status);
  int result = 0;
  if (changed(status, m_ftStsLastWrite)) result += 1;
  if (changed(m_strPath, m_ftSigLastWrite)) result += 2;
  return result;
}

// ---- The header scan ------------------------------------------------------------------------------------------

void CSigFileManager::ScanHeader() {
  CString first, last, id, date;
  if (const CPatientInfo* patient = m_pFile->GetPatientInfo()) {
    first = patient->GetFirstName();
    last = patient->GetLastName();
    id = patient->GetPatientId1();
  }
  if (const CFileHeader* header = m_pFile->GetFileHeader()) date = header->GetCreationDateTime().AsString(0x10);
  m_strPatientText = CString(KvtLoadString(kPatientNameText)) + first + " " + last + KvtLoadString(kPatientIdText) +
                     id + KvtLoadString(kDateText) + date;

  ClassifyChannels();
  m_dTrueFrequency = m_pFile->GetTrueFrequency();
  m_nSamplesRecord = m_pFile->GetSamplesRecord();
  m_nTotalSamples = static_cast<long long>(m_nSamplesRecord) * std::max<LONG>(m_pFile->GetNumRecords(), 0);
  ClassifyGroups();

  m_defaultPositionNames.clear();
  for (UINT id : kPositionNameTexts) m_defaultPositionNames.emplace_back(KvtLoadString(id));

  m_pCalibration = m_pFile->GetCalibration();
  m_nBodyPositions = m_pCalibration ? m_pCalibration->GetNumBpos() : 0;
  m_bBodyPositionTrace = m_bBodyPositionTrace && m_nBodyPositions != 0 ? 1 : 0;
  BuildBodyPositionSlots();

  CollectSectionEvents();
  // The evaluators come before the first sections, whose open end may read a record.
  MakeEvaluators();
  UpdateSections(GetNumRecordsAvailable());
  m_nDurationAtOpen = m_nDuration;
  m_nDuration = 0;
}

// The recording montage and what its channels' trace types say. Every scan sets the flags anew, so that a
// recording opened after another answers for its own channels only; here the body-position trace flag only
// notes a "POS" channel (the scan adds the calibration's part).
void CSigFileManager::ClassifyChannels() {
  m_bEcgTrace = m_bPressureTrace = m_bBodyPositionTrace = 0;
  m_nBaseFrequency = 0;
  const CPhysicalMontage* physical = m_pFile->GetPhysicalMontage();
  m_pRecordingMontage =
      physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  if (!m_pRecordingMontage) return;
  m_nBaseFrequency = m_pRecordingMontage->GetBaseFrequency();
  for (UINT c = 0; c < m_pRecordingMontage->GetNumChannels(); ++c) {
    const CString name = KvtGetTraceTypeName(m_pRecordingMontage->GetType(c));
    if (name == "EKG") m_bEcgTrace = 1;
    if (name == "PRES") m_bPressureTrace = 1;
    if (name == "POS") m_bBodyPositionTrace = 1;
  }
}

// The groups offered to the modules, the staging group and the groups of the body-position, PAP and
// sleep-feature kinds, in file order.
void CSigFileManager::ClassifyGroups() {
  m_offeredGroups.clear();
  m_bodyPositionGroupNames.clear();
  m_bodyPositionGroupIndexes.clear();
  m_papGroupNames.clear();
  m_papGroupIndexes.clear();
  m_bodyPositionEventNames.clear();
  m_papEventNames.clear();
  m_bStaging = m_nStagingType = 0;
  m_dEpochLength = 0;
  m_epochs.clear();
  m_bBodyPositionGroup = m_bPapGroup = m_bSleepFeatureGroup = 0;
  bool stagingSeen = false;
  const UINT groups = m_pFile->GetNumGroups();
  for (UINT j = 0; j < groups; ++j) {
    const CStatusGroup* group = m_pFile->GetGroupAt(j);
    if (!group) continue;
    const CString& id = group->GetGroupID();
    const int index = static_cast<int>(j);
    if (!IsOneOf(id, kExcludedGroups)) m_offeredGroups.push_back(index);
    if (!stagingSeen && group->GetGroupType() == 4) {
      stagingSeen = true;
      // The epoch length divides the recording into epochs and sizes the refresh's blocks: one that is
      // not a number of seconds from 1 to a day leaves the recording unstaged.
      const double length = std::atof(group->GetGroupPropertyValueAt("EpochLength"));
      if (length >= 1.0 && length <= kLongestEpoch) {
        m_bStaging = 1;
        m_dEpochLength = length;
        m_nStagingType = group->GetGroupPropertyValueAt("Type") == "Neonate" ? 1 : 2;
      } else {
        Report(__LINE__);
      }
    }
    if (id == StsGroupId::kBodyPosition) {
      m_bBodyPositionGroup = 1;
      m_bodyPositionGroupIndexes.push_back(index);
      m_bodyPositionGroupNames.push_back(group->GetGroupName());
    }
    if (id == StsGroupId::kPap) {
      m_bPapGroup = 1;
      m_papGroupIndexes.push_back(index);
      m_papGroupNames.push_back(group->GetGroupName());
    }
    if (id == kSleepFeatureGroupId) m_bSleepFeatureGroup = 1;
  }
  if (m_bBodyPositionGroup) {
    const CStatusGroup* first = m_pFile->GetGroupAt(static_cast<UINT>(m_bodyPositionGroupIndexes.front()));
    for (int k = first->GetNumDefaultEventNames(); k-- > 0;)
      m_bodyPositionEventNames.push_back(first->GetDefaultEventNameAt(k));
  }
  if (m_bPapGroup) {
    const CStatusGroup* first = m_pFile->GetGroupAt(static_cast<UINT>(m_papGroupIndexes.front()));
    for (int k = 0; k < first->GetNumDefaultEventNames(); ++k) m_papEventNames.push_back(first->GetDefaultEventNameAt(k));
  }
}

// The five body-position slots from the calibration, built with every scan so that they are the open
// recording's: slot 5 - uid for the uids 1 to 5, empty where the calibration has no position of that uid.
// A uid outside 1 to 5 is reported and not stored.
void CSigFileManager::BuildBodyPositionSlots() {
  for (int slot = 0; slot < kBodyPositionSlots; ++slot) {
    m_bposThresholds[slot] = 0;
    m_bposNames[slot].Empty();
    m_bposKeys[slot].Empty();
    m_bposUids[slot] = 0;
  }
  if (!m_bBodyPositionTrace) return;
  for (UINT i = 0; i < m_nBodyPositions; ++i) {
    const int uid = m_pCalibration->GetBposUidAt(i);
    if (uid < 1 || uid > kBodyPositionSlots) {
      Report(__LINE__);
      continue;
    }
    const int slot = kBodyPositionSlots - uid;
    m_bposThresholds[slot] = m_pCalibration->GetBposThresAt(i);
    m_bposNames[slot] = m_pCalibration->GetBposNamesAt(i);
    m_bposKeys[slot] = m_pCalibration->GetBposKeysAt(i);
    m_bposUids[slot] = uid;
  }
}

// One evaluator per montage number: entry 0 holds the file's own formatted record, entry m a reformatter
// compiled for reformatted montage m - 1 without filters and its output record. A montage that does not
// compile has a record without channels, so that no request of its channels is served.
void CSigFileManager::MakeEvaluators() {
  m_evaluators.clear();
  m_ring.clear();
  m_ringRecords.clear();
  m_pZeroRecord.reset(m_pFile->CreateCompatibleFmtCapturon());
  m_pZeroRecord->SetAll(0.0f);
  m_pTimeRecord.reset(m_pFile->CreateCompatibleFmtCapturon());
  if (!m_pRecordingMontage) return;
  const UINT reformatted = m_pRecordingMontage->GetNumReformatedMontages();
  m_evaluators.resize(reformatted + 1);
  m_evaluators[0].record.reset(m_pFile->CreateCompatibleFmtCapturon());
  m_evaluators[0].lastOffset = 0;
  for (UINT m = 1; m <= reformatted; ++m) {
    Evaluator& evaluator = m_evaluators[m];
    evaluator.reformater = std::make_unique<CCReformater>();
    evaluator.reformater->Compile(m_pRecordingMontage->GetReformatedMontageAt(static_cast<int>(m - 1)), nullptr,
                                  nullptr, nullptr);
    evaluator.record.reset(evaluator.reformater->CreateCompatibleFmtSigRec());
    evaluator.firstOffset = evaluator.reformater->GetFirstRecOfs();
    evaluator.lastOffset = evaluator.reformater->GetLastRecOfs();
    evaluator.window.assign(static_cast<size_t>(std::max(evaluator.lastOffset - evaluator.firstOffset + 1, 0)),
                            nullptr);
  }
}

CString CSigFileManager::GetVolumeName() const {
  CString name;
  if (!m_pFile || m_strPath.IsEmpty()) return name;
  CDiskVolume volume(m_strPath, 1);
  if (!volume.GetVolumeName(name)) name.Empty();
  return name;
}
