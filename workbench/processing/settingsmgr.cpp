/*
 * Holds one reference to each loaded settings component and passes calls on by index.
 * LoadDLLsAndInit fills the vector and the count; until it has run, the count is 0 and GetIDAt and
 * RunAt turn down every index. RunAt converts the montages into plain records before it calls the
 * component, so a failed conversion stops the run before any settings are touched.
 */
#include "workbench/processing/settingsmgr.h"

#include <cstring>
#include <memory>

#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "platform/ui/dialog.h"
#include "wavestore/model/recmtg.h"
#include "workbench/framework/dllmanager.h"
#include "workbench/processing/prcconvert.h"

namespace {

constexpr char kSettingsMgrSource[] = "SetMgr";
constexpr char kSettingsMgrCategory[] = "General Settings";
// Commons: the display montage holds a channel label that is too long.
constexpr UINT kSettingsMgrLabelTooLong = 43;

// Takes over a task-memory string: the text is copied first, then the original is freed. A null
// pointer gives an empty string, and CoTaskMemFree accepts null.
CString SettingsMgrTaskText(char* text) {
  CString copy = text ? text : "";
  CoTaskMemFree(text);
  return copy;
}

}  // namespace

CSettingsManager::~CSettingsManager() { ReleaseAll(); }

void CSettingsManager::ReleaseAll() {
  for (IKvtSettings* settings : m_settings) settings->Release();
  m_settings.clear();
  m_nNumSettings = 0;
}

int CSettingsManager::LoadDLLsAndInit(CString& error) {
  error.Empty();
  // Releasing first makes a second load replace the components instead of adding them again.
  ReleaseAll();
  CPtrArray created;
  CDllManager::LoadDLLs(kSettingsMgrCategory, __uuidof(IKvtSettings), &created);
  for (INT_PTR i = 0; i < created.GetSize(); ++i) m_settings.push_back(static_cast<IKvtSettings*>(created.GetAt(i)));
  m_nNumSettings = static_cast<UINT>(m_settings.size());
  return 1;
}

void CSettingsManager::GetIDAt(UINT index, CString* first, CString* second, CString* third) {
  KVT_ASSERT(index < m_nNumSettings, kSettingsMgrSource);
  if (index >= m_nNumSettings) return;
  // Starting from null keeps the copying and freeing below valid for a string the component does
  // not set.
  char* texts[3] = {};
  m_settings[index]->GetID(&texts[0], &texts[1], &texts[2]);
  // All three are taken over even when the caller passes null for some, since each must be freed.
  const CString a = SettingsMgrTaskText(texts[0]), b = SettingsMgrTaskText(texts[1]), c = SettingsMgrTaskText(texts[2]);
  if (first) *first = a;
  if (second) *second = b;
  if (third) *third = c;
}

void CSettingsManager::RunAt(UINT index, const CLogicalMontage* displayMontage,
                             const CRecordingMontage* recordingMontage) {
  KVT_ASSERT(index < m_nNumSettings, kSettingsMgrSource);
  KVT_ASSERT(displayMontage != nullptr, kSettingsMgrSource);
  if (index >= m_nNumSettings || !displayMontage) return;
  // The records are large (7.5 kB each): on the heap.
  auto display = std::make_unique<tagKVTMTG>();
  auto recording = std::make_unique<tagKVTMTG>();
  std::memset(display.get(), 0, sizeof *display);
  std::memset(recording.get(), 0, sizeof *recording);
  const int displayWhole = PrcLogicalToKvtMontage(displayMontage, display.get());
  // A missing recording montage counts as converted; the component then gets a zeroed record, not
  // a null pointer.
  const int recordingWhole = recordingMontage ? PrcLogicalToKvtMontage(recordingMontage, recording.get()) : 1;
  if (!displayWhole || !recordingWhole) {
    AfxMessageBox(CommonsLoadString(kSettingsMgrLabelTooLong), MB_OK | MB_ICONSTOP);
    return;
  }
  m_settings[index]->Run(KvtGetProcSettingsPath(), display.get(), recording.get());
}
