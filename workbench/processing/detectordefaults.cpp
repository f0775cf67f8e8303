/*
 * Finds the in-process COM component that serves a status group id and asks it for the group's
 * defaults. The table decides the lookup, so an id without a row fails before any COM call. The
 * respiratory names bypass the table: their component fills one fixed-size record, which is then
 * unpacked into two parallel arrays. Callers need COM initialised on their thread.
 */
#include "workbench/processing/detectordefaults.h"

#include <algorithm>
#include <cstring>

#include "bedrock/assertion.h"
#include "platform/base/cstring.h"
#include "wavestore/model/stsgroup.h"

namespace {

// The instance is created with the row's interface id but used through IKvtDetectorDefaults, so
// each interface listed must derive from that one. A null second id marks an unused slot, which
// the search skips.
const KvtDetectorComponent kComponents[] = {
    {CLSID_KvtRespiratoryDefaults,
     __uuidof(IKvtRespiratoryDefaults),
     {StsGroupId::kRespiratoryDetection, StsGroupId::kRespiratoryDetectionPap}},
    {CLSID_KvtDesaturationDefaults, __uuidof(IKvtDesaturationDefaults), {StsGroupId::kDesaturation, nullptr}},
    {CLSID_KvtEcgDefaults, __uuidof(IKvtEcgDefaults), {StsGroupId::kExtrasystole, StsGroupId::kIrregularHeartbeat}},
    {CLSID_KvtPlmDefaults, __uuidof(IKvtPlmDefaults), {StsGroupId::kPeriodicLimbMovements, nullptr}},
    {CLSID_KvtSnoringDefaults, __uuidof(IKvtSnoringDefaults), {StsGroupId::kSnoring, nullptr}},
};

}  // namespace

// The result points into the static table and is not to be freed.
const KvtDetectorComponent* KvtFindDetectorComponent(const char* groupId) {
  if (!groupId) return nullptr;
  for (const KvtDetectorComponent& component : kComponents)
    for (const char* served : component.groupIds)
      if (served && CString(served).CompareNoCase(groupId) == 0) return &component;
  return nullptr;
}

HRESULT KvtGetDetectorGroupDefaults(const char* groupId, tagKVTGROUP* group) {
  const KvtDetectorComponent* component = KvtFindDetectorComponent(groupId);
  if (!component) return REGDB_E_CLASSNOTREG;
  IKvtDetectorDefaults* defaults = nullptr;
  HRESULT hr = CoCreateInstance(component->clsid, nullptr, CLSCTX_INPROC_SERVER, component->iid,
                                reinterpret_cast<void**>(&defaults));
  // Success without a pointer becomes E_NOINTERFACE, so the caller cannot take it for a filled
  // group.
  if (FAILED(hr) || !defaults) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = defaults->GetGroupDefaults(groupId, group);
  defaults->Release();
  return hr;
}

HRESULT KvtGetRespiratoryNames(CStringArray* names, CDWordArray* colors) {
  CComPtr<IKvtRespiratoryDefaults> defaults;
  HRESULT hr = defaults.CoCreateInstance(CLSID_KvtRespiratoryDefaults, nullptr, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  tagKVTRESPNAMELIST record;
  std::memset(&record, 0, sizeof record);
  hr = defaults->GetAdditionalNames(&record);
  // S_FALSE ends here too, with the arrays untouched, so callers must compare with S_OK instead of
  // using SUCCEEDED.
  if (hr != S_OK) return hr;
  KvtReadRespNameList(&record, names, colors);
  return S_OK;
}

void KvtReadRespNameList(const tagKVTRESPNAMELIST* record, CStringArray* names, CDWordArray* colors) {
  const LONG count = record->GetNumNames();
  const LONG limit = static_cast<LONG>(std::size(record->szName));
  KVT_ASSERT(count >= 0 && count <= limit, "detectordefaults");
  // The loop must stay inside szName even after a reported bad count: -1 reads no names, limit + 3
  // reads limit names.
  const LONG used = std::clamp<LONG>(count, 0, limit);
  // Entries are appended, so a name and its colour share an index only if both arrays had equal
  // lengths before.
  for (LONG i = 0; i < used; ++i) {
    names->Add(CString(record->szName[i], static_cast<int>(kvtrecord::TextLength(record->szName[i]))));
    colors->Add(record->GetColor(static_cast<UINT>(i)));
  }
}
