/*
 * Decides which processors pass by category and GUID, and presents a processor manager as if it
 * held just those. The adapter keeps a filtered list of the manager's processors; an index into
 * that view is translated to the manager's own index before a per-processor call is forwarded,
 * while the calls of a running session go through unchanged. The list mirrors the manager's order,
 * so it has to be taken again when the manager's processors change. The active flags live in the
 * manager, so changing them through one view is seen by all its users.
 */
#include "workbench/processing/prockeyfilter.h"

#include <iterator>

#include "bedrock/assertion.h"
#include "platform/base/com.h"

namespace {

// The processors named for the long-term monitoring (key mode 2) and the sleep application mode (3).
constexpr const char* kMonitoringKeys[] = {
    "{B69512E6-990B-11d4-AEDB-00C04FAC03F7}", "{76089EA3-4B79-11d5-8D18-00C04F4162F6}",
    "{F41AEEA6-AD36-11d1-B61D-00C04FBA89FE}", "{6980FCC7-343F-11d1-B5FE-00C04FBA89FE}",
    "{559AC60D-30DC-11d1-B5FE-00C04FBA89FE}", "{251BA513-02D3-11d3-B630-00C04FBA89FE}",
    "{0FFFB286-A9FA-4451-839B-A8AAFE43E5F2}", "{5FB281F9-4BE4-4e6c-B8CB-EDA0D046BB43}",
    "{0A6DB267-2B59-11d1-B5FE-00C04FBA89FE}", "{E5F378EC-4F7D-11d1-B5FE-00C04FBA89FE}"};
constexpr const char* kSleepKeys[] = {
    "{CDE58047-1AF3-11d1-B5FE-00C04FBA89FE}", "{363F12D5-3F28-11d1-9086-00001B4BF60B}",
    "{76089EA3-4B79-11d5-8D18-00C04F4162F6}", "{F7198F85-189B-11d1-B5FE-00C04FBA89FE}",
    "{2ED8F98F-0BEB-11d6-A097-00C04F4162F6}", "{90A64159-6D73-4333-BCCB-F2AFBD1D6055}",
    "{258EE925-A6B1-11d1-8B40-008029ED91B7}", "{E4BA09F2-11AF-480a-89F8-8476B2E7561A}",
    "{1E023D54-5521-11d1-8B40-008029ED91B7}", "{64B0FB33-AE29-400A-96E4-4202F5DF2078}"};

// The comparison ignores case because the GUID texts mix upper and lower case, as in "11d4" beside
// "AEDB".
template <size_t N>
bool Listed(const CString& guid, const char* const (&keys)[N]) {
  for (const char* key : keys)
    if (guid.CompareNoCase(key) == 0) return true;
  return false;
}

}  // namespace

// Both tests must hold. With mask 24 a processor of category 8 passes the first (8 & 24 = 8) and
// one of category 1 alone fails (1 & 24 = 0); mask 25 would admit both. A null element is
// rejected, so a negating filter lets it through.
template <>
bool CKeyBooleanFilter<IKvtProcessor>::operator()(void* element) {
  auto* processor = static_cast<IKvtProcessor*>(element);
  if (!processor) return false;
  UINT categories = 0;
  processor->GetCategories(&categories);
  const bool category = (categories & m_nMask) != 0;
  char* text = nullptr;
  processor->GetProcessorGuid(&text);
  const CString guid = text ? text : "";
  // The text is COM task memory handed over by the processor; it is freed here once the CString
  // has its copy. CoTaskMemFree accepts null, so a processor without a text needs no special case.
  CoTaskMemFree(text);
  bool key = false;
  switch (m_nKeyMode) {
    case 0:
      key = true;
      break;
    case 1:
      key = false;
      break;
    case 2:
      key = Listed(guid, kMonitoringKeys);
      break;
    case 3:
      key = Listed(guid, kSleepKeys);
      break;
    default:
      KVT_ASSERT(false, "KeyBooleanFilter");
      key = false;
      break;
  }
  return category && key;
}

CProcessorManagerKeyFilteringAdapter::CProcessorManagerKeyFilteringAdapter(CBooleanFilter* filter,
                                                                           CProcessorManager* manager)
    : m_pManager(manager) {
  SetKeyFilter(filter);
  UpdateProcessorList();
  // Must come last: SetKeyFilter has just switched filtering on for a non-null filter, and this
  // switches it off again so that the view starts unfiltered.
  ApplyKeyFilter(false);
}

void CProcessorManagerKeyFilteringAdapter::SetArrayFilter(CBooleanFilter* filter) {
  m_processors.SetFilter(filter);
  m_pArrayFilter = filter;
  // Mirrors the array, which starts filtering when it is given a filter. A null filter leaves the
  // recorded switch as it was.
  if (filter) m_bApply = true;
}

int CProcessorManagerKeyFilteringAdapter::LoadDLLs(int mode, CString& error) {
  const int result = m_pManager ? m_pManager->LoadDLLs(mode, error) : 0;
  // The list holds pointers to the manager's processors, so it is taken again whatever the load
  // returned.
  UpdateProcessorList();
  return result;
}

void CProcessorManagerKeyFilteringAdapter::UpdateProcessorList() {
  m_processors.Clear();
  if (!m_pManager) return;
  // Adding in order keeps a position in the list equal to the manager's index, which
  // TranslateIndex relies on.
  for (UINT i = 0; i < m_pManager->GetNumProcessors(); ++i) m_processors.Add(m_pManager->GetProcessorAt(i));
}

// If processors 1 and 3 of five pass, view index 1 becomes 3 and view index 2 becomes -1, which as
// a UINT is 0xFFFFFFFF. Values above 0x7FFFFFFF do not fit an int and are passed on as -1, so
// translating an already refused index refuses it again.
void CProcessorManagerKeyFilteringAdapter::TranslateIndex(UINT& index) const {
  index = static_cast<UINT>(m_processors.GetAbsoluteIndex(index > 0x7FFFFFFFu ? -1 : static_cast<int>(index)));
}

void CProcessorManagerKeyFilteringAdapter::SetKeyFilter(CBooleanFilter* filter) {
  m_pKeyFilter = filter;
  SetArrayFilter(filter);
}

void CProcessorManagerKeyFilteringAdapter::ApplyKeyFilter(bool apply) {
  m_processors.ApplyFilter(apply);
  m_bApply = apply;
}

// An index beyond the view, or an absent manager, is answered here with null; the other indexed
// operations hand the translated index, -1 included, to the manager and need one to be there.
IKvtProcessor* CProcessorManagerKeyFilteringAdapter::GetProcessorAt(UINT k) const {
  const UINT index = Translated(k);
  return index == static_cast<UINT>(-1) || !m_pManager ? nullptr : m_pManager->GetProcessorAt(index);
}

void CProcessorManagerKeyFilteringAdapter::GetIDAt(UINT k, CString* first, CString* guid, CString* second,
                                                   CString* third) {
  m_pManager->GetIDAt(Translated(k), first, guid, second, third);
}
void CProcessorManagerKeyFilteringAdapter::SetActiveAt(UINT k, int active) {
  m_pManager->SetActiveAt(Translated(k), active);
}
int CProcessorManagerKeyFilteringAdapter::GetActiveAt(UINT k) const { return m_pManager->GetActiveAt(Translated(k)); }
void CProcessorManagerKeyFilteringAdapter::SetParamAt(UINT k, CString montageName, CString generalPath,
                                                      CString additionalPath, int videoFlag, CString* error) {
  m_pManager->SetParamAt(Translated(k), montageName, generalPath, additionalPath, videoFlag, error);
}
void CProcessorManagerKeyFilteringAdapter::GetParamAt(UINT k, CString* montageName, CString* generalPath,
                                                      CString* additionalPath, CString* additionalText,
                                                      int* videoFlag) {
  m_pManager->GetParamAt(Translated(k), montageName, generalPath, additionalPath, additionalText, videoFlag);
}
int CProcessorManagerKeyFilteringAdapter::GetReadyStateAt(UINT k) const {
  return m_pManager->GetReadyStateAt(Translated(k));
}
int CProcessorManagerKeyFilteringAdapter::RunSessionSettingsAt(UINT k, CWnd* parent) {
  return m_pManager->RunSessionSettingsAt(Translated(k), parent);
}
tagKVTPROCSTATICSPECS CProcessorManagerKeyFilteringAdapter::GetStaticSpecsAt(UINT k) {
  return m_pManager->GetStaticSpecsAt(Translated(k));
}
CString CProcessorManagerKeyFilteringAdapter::GetDescriptionAt(UINT k) {
  return m_pManager->GetDescriptionAt(Translated(k));
}

int CProcessorManagerKeyFilteringAdapter::InitSettings(const CRecordingMontage* montage, const char* patientId,
                                                       IProcessingServices* services, CString& error) {
  return m_pManager->InitSettings(montage, patientId, services, error);
}
int CProcessorManagerKeyFilteringAdapter::InitProcessing(CSigFile*& file, CString& error) {
  return m_pManager->InitProcessing(file, error);
}
int CProcessorManagerKeyFilteringAdapter::PHasStarted() const { return m_pManager->PHasStarted(); }
// The index is not translated: PGetIDAt(1) asks the manager for 1, where GetIDAt(1) may ask for 3.
// Do not mix view indexes with those of the P operations.
void CProcessorManagerKeyFilteringAdapter::PGetIDAt(UINT k, CString* first, CString* guid, CString* second,
                                                    CString* third) {
  m_pManager->PGetIDAt(k, first, guid, second, third);
}
CString CProcessorManagerKeyFilteringAdapter::GetPatientID() const { return m_pManager->GetPatientID(); }
int CProcessorManagerKeyFilteringAdapter::IsInProcessingMode() const { return m_pManager->IsInProcessingMode(); }
CString CProcessorManagerKeyFilteringAdapter::PGetDescriptionAt(UINT k) { return m_pManager->PGetDescriptionAt(k); }
void CProcessorManagerKeyFilteringAdapter::PAppend(CFmtSigRec* record, UINT recordState, int patientConnected) {
  m_pManager->PAppend(record, recordState, patientConnected);
}
int CProcessorManagerKeyFilteringAdapter::PRetrieve(CStatusItem** item) { return m_pManager->PRetrieve(item); }
void CProcessorManagerKeyFilteringAdapter::PStart(LONG firstSample) { m_pManager->PStart(firstSample); }
void CProcessorManagerKeyFilteringAdapter::PStop() { m_pManager->PStop(); }
void CProcessorManagerKeyFilteringAdapter::PEndProcessing(ISigFile* file) { m_pManager->PEndProcessing(file); }
void CProcessorManagerKeyFilteringAdapter::PGetAdjParam(tagKVTPARAMSPEC* array, UINT& count) {
  m_pManager->PGetAdjParam(array, count);
}
void CProcessorManagerKeyFilteringAdapter::PSetAdjParam(float value, int index, char* label) {
  m_pManager->PSetAdjParam(value, index, label);
}
void CProcessorManagerKeyFilteringAdapter::PDiscardStatusItem(CStatusItem* item) {
  m_pManager->PDiscardStatusItem(item);
}
ULONG CProcessorManagerKeyFilteringAdapter::PGetMaxSectionCreationDelayRec() const {
  return m_pManager->PGetMaxSectionCreationDelayRec();
}
ULONG CProcessorManagerKeyFilteringAdapter::PGetMaxSectionWithDVDelayRec() const {
  return m_pManager->PGetMaxSectionWithDVDelayRec();
}
ULONG CProcessorManagerKeyFilteringAdapter::PGetMaxItemCreationDelayRec() const {
  return m_pManager->PGetMaxItemCreationDelayRec();
}
int CProcessorManagerKeyFilteringAdapter::PSetGroupAt(UINT k, UINT j, CStatusGroup* group) {
  return m_pManager->PSetGroupAt(k, j, group);
}
UINT CProcessorManagerKeyFilteringAdapter::PGetNumGroupsAt(UINT k) const { return m_pManager->PGetNumGroupsAt(k); }
CStatusGroup* CProcessorManagerKeyFilteringAdapter::PGetGroupAt(UINT k, UINT j) const {
  return m_pManager->PGetGroupAt(k, j);
}
int CProcessorManagerKeyFilteringAdapter::IsPendingItem(CStatusItem* item) const {
  return m_pManager->IsPendingItem(item);
}

// Counts through the view, so the result depends on whether filtering is on. With three active
// processors of which two pass, this gives 2 and PGetAbsoluteNumActiveProcessors 3; the difference
// is the active ones the view hides.
UINT CProcessorManagerKeyFilteringAdapter::PGetNumActiveProcessors() const {
  UINT count = 0;
  for (UINT k = 0; k < GetNumProcessors(); ++k)
    if (GetActiveAt(k)) ++count;
  return count;
}

UINT CProcessorManagerKeyFilteringAdapter::PGetAbsoluteNumActiveProcessors() const {
  return m_pManager->PGetNumActiveProcessors();
}

// Processors hidden by the view keep their flags. The key filter does not test the active flag, so
// clearing it does not shift the indexes during the loop.
void CProcessorManagerKeyFilteringAdapter::ClearActiveFlags() {
  for (UINT k = 0; k < GetNumProcessors(); ++k) SetActiveAt(k, 0);
}

// Turns the view round for a moment so that it shows the rejected processors, and clears the flags
// through it. If the key filter passes 1 and 3 of five, then 0, 2 and 4 become inactive while 1
// and 3 keep their flags.
void CProcessorManagerKeyFilteringAdapter::UpdateActiveStateFlags() {
  CBooleanFilter* const arrayFilter = m_pArrayFilter;
  const bool apply = m_bApply;
  CNotBooleanFilter rejected(m_pKeyFilter);
  // The negation must not be called without a filter to negate, so null is set instead; the view
  // then shows all processors and all are cleared. The negation is a local object, so the former
  // filter has to be back in the array before this method returns.
  SetArrayFilter(m_pKeyFilter ? &rejected : nullptr);
  for (UINT k = 0; k < GetNumProcessors(); ++k) SetActiveAt(k, 0);
  // The view as it was before.
  SetArrayFilter(arrayFilter);
  // Comes after the filter is restored, since setting a non-null filter switches filtering on even
  // if it was off before.
  ApplyKeyFilter(apply);
}

void CProcessorManagerKeyFilteringAdapter::DeleteProcessorManager() {
  delete m_pManager;
  m_pManager = nullptr;
  // The list points to processors obtained from the deleted manager. Emptying it makes the count
  // 0, so loops over the view do nothing and GetProcessorAt answers null.
  m_processors.Clear();
}
