// The processor manager's first half: the processors, their settings, their descriptions and the set-up
// dialog. The run is in procrun.cpp.
#include "workbench/processing/procmgr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "archivist/catalog/database/korvantadatabase.h"
#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/com.h"
#include "platform/base/file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/dllmanager.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prcconvert.h"
#include "workbench/processing/procmgrstate.h"
#include "workbench/processing/sesssetdlg.h"

namespace {

constexpr char kProcMgrSource[] = "ProcMgr";
constexpr char kProcMgrCategory[] = "Sequential Processors";

// Texts of Workbench's string table.
constexpr UINT kStatusTexts[] = {0, 0, 24312, 24313, 24314, 24315, 24316, 24317};
// Also stands for failing statuses without a text of their own, such as -1, 1 or 8. Status 5 leads
// to the same number.
constexpr UINT kCheckTemplate = 24315;
constexpr UINT kMontageLabel = 24318;
constexpr UINT kGeneralLabel = 24319;
constexpr UINT kAdditionalLabel = 24320;
// Commons: the display montage holds a channel label that is too long.
constexpr UINT kProcMgrLabelTooLong = 43;

// The settings file's text begins here; the bytes before are its length and header.
constexpr ULONGLONG kTextOffset = 62;

// Shared by all managers and read when LoadExporter runs, so it must be set before LoadDLLs to
// have an effect there. Empty means the module folder.
std::string g_exporterFolder;

// Takes over a text the processor allocated: copies it and frees the original, so the pointer is
// dead afterwards. Null gives an empty text.
CString TaskText(char* text) {
  CString copy = text ? text : "";
  CoTaskMemFree(text);
  return copy;
}

// "%-25s : %s\n\r" and the like, with a label of the string table.
CString Line(LPCSTR format, UINT label, const CString& value) {
  // The format must take exactly two strings, the label first; "%-25s" pads the label to 25
  // characters so that the colons line up.
  CString line;
  line.Format(format, KvtLoadString(label), static_cast<LPCSTR>(value));
  return line;
}

}  // namespace

bool PrcReadSettingsFileText(LPCSTR path, CString* text) {
  text->Empty();
  CFile file;
  if (!path || !*path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  const ULONGLONG size = file.GetLength();
  // A file of 62 bytes or fewer has no room for a text and counts as unreadable.
  if (size <= kTextOffset) return false;
  DWORD stated = 0;
  if (file.Read(&stated, sizeof stated) != sizeof stated) return false;
  // The length is the file's own word: it is believed only as far as the file goes.
  const ULONGLONG end = std::min<ULONGLONG>(stated, size);
  // A stated length that ends within the header means an empty text, not a failure: 40 in a file
  // of 200 bytes gives true and no text.
  if (end <= kTextOffset) return true;
  // With a stated length of 500 in a file of 300 bytes, end is 300 and 238 bytes are read. As the
  // stated length has 32 bits, the size always fits the UINT that Read takes.
  std::string bytes(static_cast<size_t>(end - kTextOffset), '\0');
  file.Seek(static_cast<LONGLONG>(kTextOffset), CFile::begin);
  const UINT read = file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  // First cut to what was really read, then at the first zero byte. The string's own terminator
  // ends the search when the file holds no zero.
  bytes.resize(read);
  bytes.resize(std::strlen(bytes.c_str()));
  *text = bytes.c_str();
  return true;
}

// Copies the groups once, so later changes inside the processor do not show here. The count starts
// at 0, so a processor that sets none gets no groups.
CProcessorContext::CProcessorContext(IKvtProcessor* processor) : m_pProcessor(processor) {
  UINT count = 0;
  processor->GetNumGroups(&count);
  for (UINT j = 0; j < count; ++j) {
    auto group = std::make_unique<tagKVTGROUP>();
    // Fields the processor leaves alone read as zero.
    std::memset(group.get(), 0, sizeof *group);
    processor->GetGroupAt(j, group.get());
    m_groups.push_back(std::move(group));
  }
}

const tagKVTGROUP* CProcessorContext::GetGroupAt(UINT index) const {
  return index < m_groups.size() ? m_groups[index].get() : nullptr;
}

CProcessorManager::CProcessorManager() {
  // CoInitialize also succeeds when COM was already initialised on this thread, and each success
  // needs its own CoUninitialize; a failure must have none. Hence the flag.
  m_bCom = SUCCEEDED(CoInitialize(nullptr));
  AddAsEventSource();
}

// The order matters: contexts hold bare processor pointers and go before the references are
// released, and COM is closed last because the processors are COM objects.
CProcessorManager::~CProcessorManager() {
  FreeRun();
  m_contexts.clear();
  ReleaseProcessors();
  UnloadExporter();
  if (m_bCom) CoUninitialize();
}

void CProcessorManager::AddAsEventSource() { m_hEventSource = nullptr; }

void CProcessorManager::SetExporterFolderForTesting(LPCSTR folder) { g_exporterFolder = folder ? folder : ""; }

void CProcessorManager::ReleaseProcessors() {
  for (IKvtProcessor* processor : m_processors) processor->Release();
  m_processors.clear();
}

// The mode is kept because InitSettings passes it to each processor. The references in the created
// array end up in m_processors or are released here.
int CProcessorManager::LoadDLLs(int mode, CString& error) {
  error.Empty();
  m_nMode = mode;
  CPtrArray created;
  CDllManager::LoadDLLs(kProcMgrCategory, __uuidof(IKvtProcessor), &created);
  // Each processor is asked its name once; equal names keep the order the loader made them in.
  std::vector<std::pair<CString, IKvtProcessor*>> named;
  for (INT_PTR i = 0; i < created.GetSize(); ++i) {
    auto* processor = static_cast<IKvtProcessor*>(created.GetAt(i));
    char* name = nullptr;
    processor->GetName(&name);
    named.emplace_back(TaskText(name), processor);
  }
  // Capitals sort before small letters in byte order, so "Zeta" comes before "alpha".
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    return std::strcmp(a.first, b.first) < 0;
  });
  for (const auto& entry : named) {
    IKvtProcessor* processor = entry.second;
    // Only mode 0 asks for the specs; in other modes every processor is kept.
    if (mode == 0) {
      tagKVTPROCSTATICSPECS specs;
      std::memset(&specs, 0, sizeof specs);
      processor->GetStaticSpecs(&specs);
      if (!specs.GetRunsDuringRecording()) {
        processor->Release();
        continue;
      }
    }
    m_processors.push_back(processor);
  }
  // A missing exporter does not change the result; m_pExportEvent is then null.
  LoadExporter();
  return 1;
}

void CProcessorManager::LoadExporter() {
  // Lets go of an earlier library first, so a repeated load does not leave its handle open.
  UnloadExporter();
  const CString folder = g_exporterFolder.empty() ? CString(KvtGetModuleDir()) : CString(g_exporterFolder.c_str());
  CString path = folder;
  if (!path.IsEmpty() && path.Right(1) != "\\" && path.Right(1) != "/") path += "\\";
  path += "DaVar.Dll";
  m_hExporter = LoadLibrary(path);
  if (!m_hExporter) return;
  m_pExportEvent = reinterpret_cast<void (*)(CStatusItem*)>(GetProcAddress(m_hExporter, "ExportEvent"));
  // A library without the entry point is freed at once, so a handle that is set always comes with
  // a function that can be called.
  if (!m_pExportEvent) UnloadExporter();
}

// The function pointer is cleared with the handle because it points into the freed library.
void CProcessorManager::UnloadExporter() {
  if (m_hExporter) FreeLibrary(m_hExporter);
  m_hExporter = nullptr;
  m_pExportEvent = nullptr;
}

// Measures the processor list only. The settings arrays get their size in InitSettings, so between
// LoadDLLs and that call an index that passes here still lies beyond them.
bool CProcessorManager::CheckIndex(UINT index) const {
  KVT_ASSERT(index < m_processors.size(), kProcMgrSource);
  return index < m_processors.size();
}

IKvtProcessor* CProcessorManager::GetProcessorAt(UINT index) const {
  return CheckIndex(index) ? m_processors[index] : nullptr;
}

// All four texts are fetched whichever the caller wants, because TaskText must free each one the
// processor allocated. The outputs may be null.
void CProcessorManager::GetIDAt(UINT index, CString* first, CString* guid, CString* second, CString* third) {
  if (!CheckIndex(index)) return;
  char* texts[3] = {};
  char* guidText = nullptr;
  m_processors[index]->GetID(&texts[0], &texts[1], &texts[2]);
  m_processors[index]->GetProcessorGuid(&guidText);
  const CString a = TaskText(texts[0]), b = TaskText(texts[1]), c = TaskText(texts[2]), g = TaskText(guidText);
  if (first) *first = a;
  if (second) *second = b;
  if (third) *third = c;
  if (guid) *guid = g;
}

void CProcessorManager::SetActiveAt(UINT index, int active) {
  KVT_ASSERT(!m_bProcessing, kProcMgrSource);
  CheckIndex(index);
  // Reduced to 0 or 1 because the array holds bytes: a value such as 256 would otherwise be cut to
  // 0.
  m_active.SetAt(index, active ? 1 : 0);
}

int CProcessorManager::GetActiveAt(UINT index) const { return m_active.GetAt(index); }

// Gives the answer of the last SetParameters call; the processor is not asked again.
int CProcessorManager::GetReadyStateAt(UINT index) const { return m_ready.GetAt(index); }

// Maps a table index to its montage: 0 is the recording montage, 3 is reformatted montage 2. A
// negative index or no montage gives null, but the upper end is left to the caller.
const CLogicalMontage* CProcessorManager::MontageAt(int montageIndex) const {
  if (!m_pMontage || montageIndex < 0) return nullptr;
  if (montageIndex == 0) return m_pMontage;
  return m_pMontage->GetReformatedMontageAt(montageIndex - 1);
}

// An index inside the table gives the name in the converted record; any other, such as -1, gives
// the kept name.
CString CProcessorManager::MontageNameOf(int montageIndex, const CString& keptName) const {
  if (montageIndex < 0 || static_cast<size_t>(montageIndex) >= m_montages.size()) return keptName;
  const tagKVTMTG& record = m_montages[static_cast<size_t>(montageIndex)];
  return CString(record.szMontageName, static_cast<int>(kvtrecord::TextLength(record.szMontageName)));
}

int PrcMontageIndexOf(const CRecordingMontage* montage, const CString& montageName) {
  if (!montage) return -1;
  if (montageName == montage->GetMontageName()) return 0;
  // The search runs on after a hit, so the last of equal names wins: with reformatted montages
  // "B", "C" and "B", the name "B" gives first 1 and finally 3.
  int montageIndex = -1;
  for (UINT k = 0; k < montage->GetNumReformatedMontages(); ++k)
    if (montageName == montage->GetReformatedMontageAt(static_cast<int>(k))->GetMontageName())
      montageIndex = static_cast<int>(k) + 1;
  return montageIndex;
}

void CProcessorManager::SetParamAt(UINT index, CString montageName, CString generalPath, CString additionalPath,
                                   int videoFlag, CString* error) {
  KVT_ASSERT(!m_bProcessing, kProcMgrSource);
  CheckIndex(index);
  KVT_ASSERT(m_bInitialised, kProcMgrSource);
  const int montageIndex = PrcMontageIndexOf(m_pMontage, montageName);
  // The array holds DWORDs, so -1 is stored as 0xFFFFFFFF and turned back by the cast to int in
  // GetParamAt.
  m_montageIndex.SetAt(index, static_cast<DWORD>(montageIndex));
  // A name without a montage is kept so that GetParamAt can return it unchanged; for a known
  // montage the index is enough, and the old name is cleared.
  m_keptMontageName.SetAt(index, montageIndex == -1 ? montageName : CString());
  m_generalPath.SetAt(index, generalPath);
  m_additionalPath.SetAt(index, additionalPath);
  m_videoFlag.SetAt(index, static_cast<WORD>(videoFlag & 0xFFFF));
  if (!CheckIndex(index)) return;
  // Starts as a failure, so a processor that writes no status counts as not ready.
  int status = -1;
  m_processors[index]->SetParameters(montageIndex, generalPath, additionalPath, &status);
  m_ready.SetAt(index, status == 0 ? 1 : 0);
  if (status != 0 && error) {
    // The status is the index into the text table: 3 gives 24313. The error stays untouched when
    // the processor is ready or the caller passed null.
    const bool known = status >= 2 && status < static_cast<int>(std::size(kStatusTexts)) && status != 5;
    *error = KvtLoadString(known ? kStatusTexts[status] : kCheckTemplate);
  }
}

void CProcessorManager::GetParamAt(UINT index, CString* montageName, CString* generalPath, CString* additionalPath,
                                   CString* additionalText, int* videoFlag) {
  CheckIndex(index);
  const int montageIndex = static_cast<int>(m_montageIndex.GetAt(index));
  if (montageName) *montageName = MontageNameOf(montageIndex, m_keptMontageName.GetAt(index));
  if (generalPath) *generalPath = m_generalPath.GetAt(index);
  if (additionalPath) *additionalPath = m_additionalPath.GetAt(index);
  if (additionalText) *additionalText = m_additionalText.GetAt(index);
  if (videoFlag) *videoFlag = m_videoFlag.GetAt(index);
}

tagKVTPROCSTATICSPECS CProcessorManager::GetStaticSpecsAt(UINT index) {
  tagKVTPROCSTATICSPECS specs;
  std::memset(&specs, 0, sizeof specs);
  if (CheckIndex(index)) m_processors[index]->GetStaticSpecs(&specs);
  return specs;
}

// Adds a part for each kind of setting the processor uses. The general line shows the file name
// taken from the path, the additional line the stored text. A file that cannot be read adds
// nothing after its label line.
CString CProcessorManager::Describe(const tagKVTPROCSTATICSPECS& specs, const CString& montageName,
                                    const CString& generalPath, const CString& additionalPath,
                                    const CString& additionalText) const {
  CString description, text;
  if (specs.GetUsesMontage()) description += Line("%-25s : %s\n\r", kMontageLabel, montageName);
  if (specs.GetUsesGeneralSettingsFile()) {
    char name[MAX_PATH] = {};
    ExtractFName(generalPath, name, sizeof name);
    description += Line("%-25s :   %s\n\r", kGeneralLabel, name);
    if (!generalPath.IsEmpty() && PrcReadSettingsFileText(generalPath, &text)) description += text;
  }
  if (specs.GetUsesAdditionalParameterFile()) {
    description += Line("%-25s :   %s\n\r", kAdditionalLabel, additionalText);
    if (!additionalPath.IsEmpty() && PrcReadSettingsFileText(additionalPath, &text)) description += text;
  }
  return description;
}

CString CProcessorManager::GetDescriptionAt(UINT index) {
  const tagKVTPROCSTATICSPECS specs = GetStaticSpecsAt(index);
  CString montageName, generalPath, additionalPath, additionalText;
  GetParamAt(index, &montageName, &generalPath, &additionalPath, &additionalText, nullptr);
  return Describe(specs, montageName, generalPath, additionalPath, additionalText);
}

int CProcessorManager::RunSessionSettingsAt(UINT index, CWnd* parent) {
  KVT_ASSERT(!m_bProcessing, kProcMgrSource);
  if (!CheckIndex(index)) return 0;
  const tagKVTPROCSTATICSPECS specs = GetStaticSpecsAt(index);
  CKorvantaDatabase database;
  // The set-up goes on without a database; the dialog then gets null in its place.
  const bool open = database.OpenDb(nullptr, 0, 1, 1) != 0;
  const CString settingsPath = specs.GetUsesGeneralSettingsFile() ? CString(KvtGetProcSettingsPath()) : CString();
  // Starts at 1 because InitSettings records no failure for the recording montage at 0. One failed
  // montage stops the dialog, whichever processor is being set up.
  for (size_t k = 1; k < m_conversionFailed.size(); ++k) {
    if (m_conversionFailed[k]) {
      AfxMessageBox(CommonsLoadString(kProcMgrLabelTooLong), MB_OK | MB_ICONSTOP);
      return 0;
    }
  }
  const CString patient = m_strPatientId;
  // The dialog is given the montage table and the database by pointer; both outlive it, the
  // database because it is declared earlier in this function.
  CSessionSettingsDialog dialog(parent, m_processors[index], static_cast<long>(m_montages.size()), m_montages.data(),
                                settingsPath, specs.GetSupportsDigitalVideo(), open ? &database : nullptr, patient,
                                specs.GetUsesMontage(), specs.GetUsesGeneralSettingsFile(),
                                specs.GetUsesAdditionalParameterFile());
  dialog.SetParam(static_cast<int>(m_montageIndex.GetAt(index)), m_generalPath.GetAt(index),
                  m_additionalPath.GetAt(index), m_additionalText.GetAt(index));
  if (dialog.DoModal() != IDOK) return 0;
  long montageIndex = -1;
  CString generalPath, additionalPath, additionalText;
  dialog.GetParam(&montageIndex, &generalPath, &additionalPath, &additionalText);
  m_montageIndex.SetAt(index, static_cast<DWORD>(montageIndex));
  m_generalPath.SetAt(index, generalPath);
  m_additionalPath.SetAt(index, additionalPath);
  m_additionalText.SetAt(index, additionalText);
  int status = -1;
  // The new choice is stored before the processor answers, so it remains even when the processor
  // is not ready; only the ready flag tells the difference.
  m_processors[index]->SetParameters(static_cast<int>(montageIndex), generalPath, additionalPath, &status);
  m_ready.SetAt(index, status == 0 ? 1 : 0);
  // The dialog returns an index and no name, so a name kept from SetParamAt would no longer belong
  // to the choice.
  m_keptMontageName.SetAt(index, CString());
  return 1;
}

int CProcessorManager::InitSettings(const CRecordingMontage* montage, const char* patientId,
                                    IProcessingServices* services, CString& error) {
  KVT_ASSERT(!m_bProcessing, kProcMgrSource);
  KVT_ASSERT(montage, kProcMgrSource);
  // Only the pointer is kept, and SetParamAt looks names up through it, so the montage must live
  // as long as settings are made.
  m_pMontage = montage;
  const UINT reformatted = montage ? montage->GetNumReformatedMontages() : 0;
  // One record for the recording montage and one for each reformatted one: three reformatted
  // montages give four records. Without a montage the table is empty.
  m_montages.assign(montage ? 1 + reformatted : 0, tagKVTMTG{});
  m_conversionFailed.assign(m_montages.size(), 0);
  for (size_t k = 0; k < m_montages.size(); ++k) {
    const int fitted = PrcLogicalToKvtMontage(MontageAt(static_cast<int>(k)), &m_montages[k]);
    // The result for index 0 is not recorded; for the others 1 marks a montage that did not fit,
    // which RunSessionSettingsAt checks.
    if (k > 0) m_conversionFailed[k] = fitted ? 0 : 1;
  }
  m_strPatientId = patientId ? patientId : "";
  for (IKvtProcessor* processor : m_processors) {
    char* text = nullptr;
    const int result = processor->InitSettings(static_cast<int>(m_montages.size()), m_montages.data(), services,
                                               m_nMode, &text);
    // A refusal returns before the settings arrays are rebuilt, so they keep their earlier
    // contents, while the montage table and patient are already the new ones.
    if (result != 0) {
      error = TaskText(text);
      return 0;
    }
    CoTaskMemFree(text);
  }
  const INT_PTR n = static_cast<INT_PTR>(m_processors.size());
  // Emptied before they are sized again, so that no path or name of an earlier recording survives:
  // the loop below resets only the number arrays.
  m_active.RemoveAll();
  m_ready.RemoveAll();
  m_montageIndex.RemoveAll();
  m_generalPath.RemoveAll();
  m_additionalPath.RemoveAll();
  m_additionalText.RemoveAll();
  m_keptMontageName.RemoveAll();
  m_videoFlag.RemoveAll();
  m_active.SetSize(n);
  m_ready.SetSize(n);
  m_montageIndex.SetSize(n);
  m_generalPath.SetSize(n);
  m_additionalPath.SetSize(n);
  m_additionalText.SetSize(n);
  m_keptMontageName.SetSize(n);
  m_videoFlag.SetSize(n);
  for (INT_PTR i = 0; i < n; ++i) {
    m_active.SetAt(i, 0);
    m_ready.SetAt(i, 0);
    // Must be set explicitly, as the 0 of a fresh element would mean the recording montage.
    m_montageIndex.SetAt(i, static_cast<DWORD>(-1));
    m_videoFlag.SetAt(i, 0);
  }
  // SetParamAt asserts this flag, so it is set only once the arrays have their size.
  m_bInitialised = true;
  return 1;
}
