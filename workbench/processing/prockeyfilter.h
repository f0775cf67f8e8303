// Which processors are offered where: the key filter passes a processor by its categories and, in the
// long-term monitoring and sleep application modes, by its GUID; the negation filter answers the opposite of
// another filter. CProcessorManagerKeyFilteringAdapter shows a CProcessorManager through such a filter: its
// index k addresses the k-th processor that passes. The processors dialog, the recording templates and their
// editor use the manager through the adapter, and so may programs outside the suite (the operations are
// exported).
#pragma once

#include "bedrock/filteredptrarray.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "workbench/processing/procmgr.h"

// The negation of another filter (not owned).
class CNotBooleanFilter : public CBooleanFilter {
 public:
  explicit CNotBooleanFilter(CBooleanFilter* other) : m_pOther(other) {}
  bool operator()(void* element) override { return !(*m_pOther)(element); }

 private:
  CBooleanFilter* m_pOther;
};

// Passes an element whose categories share a bit with the mask and whose key passes in the key mode. The
// users start from the mask 24 (categories 8 and 16) and add 1 (EEG), 2 (epilepsy) and 4 (sleep); the key
// mode is the application mode (0 full: every key passes, 1 routine EEG: none, 2 long-term monitoring and
// 3 sleep: the GUIDs named for the mode). Other key modes are reported (source "KeyBooleanFilter") and pass
// nothing. Only CKeyBooleanFilter<IKvtProcessor> is made.
template <class T>
class CKeyBooleanFilter : public CBooleanFilter {
 public:
  CKeyBooleanFilter(UINT mask = 24, UINT keyMode = 0) : m_nMask(mask), m_nKeyMode(keyMode) {}

  UINT GetMask() const { return m_nMask; }
  void SetMask(UINT mask) { m_nMask = mask; }
  UINT GetKeyMode() const { return m_nKeyMode; }
  void SetKeyMode(UINT keyMode) { m_nKeyMode = keyMode; }

  bool operator()(void* element) override;

 private:
  UINT m_nMask;
  UINT m_nKeyMode;
};

template <>
bool CKeyBooleanFilter<IKvtProcessor>::operator()(void* element);

class CProcessorManagerKeyFilteringAdapter {
 public:
  // Neither is owned. The filter, when given, is kept as the key filter, but every processor shows until
  // the next SetKeyFilter with a filter or ApplyKeyFilter(true).
  CProcessorManagerKeyFilteringAdapter(CBooleanFilter* filter, CProcessorManager* manager);
  // Copies share the manager.
  CProcessorManagerKeyFilteringAdapter(const CProcessorManagerKeyFilteringAdapter& other) = default;
  CProcessorManagerKeyFilteringAdapter& operator=(const CProcessorManagerKeyFilteringAdapter& other) = default;
  virtual ~CProcessorManagerKeyFilteringAdapter() = default;

  CProcessorManager* GetProcessorManager() const { return m_pManager; }
  // The manager's LoadDLLs, then the list taken again; the manager's result.
  int LoadDLLs(int mode, CString& error);
  // The manager's processors, in its order.
  void UpdateProcessorList();
  // A filtered index into the manager's; an index beyond the processors that pass becomes -1 (which the
  // manager refuses).
  void TranslateIndex(UINT& index) const;

  // A filter switches filtering on; null leaves nothing to filter by, so every processor shows.
  void SetKeyFilter(CBooleanFilter* filter);
  CBooleanFilter* GetKeyFilter() const { return m_pKeyFilter; }
  // Forgets the key filter; the view keeps filtering with the filter it has.
  void ClearKeyFilter() { m_pKeyFilter = nullptr; }
  void ApplyKeyFilter(bool apply);

  // The processors that pass.
  UINT GetNumProcessors() const { return m_processors.GetSize(); }
  // The k-th that passes (no new reference); null beyond them.
  IKvtProcessor* GetProcessorAt(UINT k) const;

  // The manager's operations of the same name, on the k-th processor that passes.
  void GetIDAt(UINT k, CString* first, CString* guid, CString* second, CString* third);
  void SetActiveAt(UINT k, int active);
  int GetActiveAt(UINT k) const;
  void SetParamAt(UINT k, CString montageName, CString generalPath, CString additionalPath, int videoFlag,
                  CString* error);
  void GetParamAt(UINT k, CString* montageName, CString* generalPath, CString* additionalPath,
                  CString* additionalText, int* videoFlag);
  int GetReadyStateAt(UINT k) const;
  int RunSessionSettingsAt(UINT k, CWnd* parent);
  tagKVTPROCSTATICSPECS GetStaticSpecsAt(UINT k);
  CString GetDescriptionAt(UINT k);

  // The manager's own, unchanged: their indexes count the active processors of the run.
  int InitSettings(const CRecordingMontage* montage, const char* patientId, IProcessingServices* services,
                   CString& error);
  int InitProcessing(CSigFile*& file, CString& error);
  int PHasStarted() const;
  void PGetIDAt(UINT k, CString* first, CString* guid, CString* second, CString* third);
  CString GetPatientID() const;
  int IsInProcessingMode() const;
  CString PGetDescriptionAt(UINT k);
  void PAppend(CFmtSigRec* record, UINT recordState, int patientConnected);
  int PRetrieve(CStatusItem** item);
  void PStart(LONG firstSample);
  void PStop();
  void PEndProcessing(ISigFile* file);
  void PGetAdjParam(tagKVTPARAMSPEC* array, UINT& count);
  void PSetAdjParam(float value, int index, char* label);
  void PDiscardStatusItem(CStatusItem* item);
  ULONG PGetMaxSectionCreationDelayRec() const;
  ULONG PGetMaxSectionWithDVDelayRec() const;
  ULONG PGetMaxItemCreationDelayRec() const;
  int PSetGroupAt(UINT k, UINT j, CStatusGroup* group);
  UINT PGetNumGroupsAt(UINT k) const;
  CStatusGroup* PGetGroupAt(UINT k, UINT j) const;
  int IsPendingItem(CStatusItem* item) const;

  // The active processors among those that pass; the manager's count over all processors.
  UINT PGetNumActiveProcessors() const;
  UINT PGetAbsoluteNumActiveProcessors() const;
  // Every processor that passes becomes inactive.
  void ClearActiveFlags();
  // Every processor the key filter rejects becomes inactive (all of them when there is no key filter); what
  // the view shows stays as it was.
  void UpdateActiveStateFlags();
  // Deletes the manager, when there is one; the adapter (and its copies) then have none.
  void DeleteProcessorManager();

 private:
  UINT Translated(UINT k) const {
    TranslateIndex(k);
    return k;
  }
  // The array's filter and switch, kept here since the array does not tell them.
  void SetArrayFilter(CBooleanFilter* filter);

  CProcessorManager* m_pManager;
  CFilteredPtrArray m_processors;
  CBooleanFilter* m_pKeyFilter = nullptr;
  CBooleanFilter* m_pArrayFilter = nullptr;
  bool m_bApply = false;
};
