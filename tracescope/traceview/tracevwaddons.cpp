// The trace view's commands that hand the recording to programs and components outside it: the review
// add-ons of the add-on menu, the spectral file and the spectral, spectral-array and coherence programs; and
// the collection of event names for the spectral file's epochs.
#include <cstring>

#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/tracescopeservices.h"
#include "tracescope/tools/csafilecreate.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/addonmgr.h"

namespace {

constexpr UINT kFirstAddOnCommand = 33065;
// The add-ons take channel labels of at most 17 characters (the message names another limit; its text is
// Commons').
constexpr size_t kMaxAddOnLabel = 17;
constexpr UINT kLabelTooLong = 43;  // Commons'
constexpr UINT kNoSpectralViewer = 5120;

// TRUE when a display montage of the recording's first recording montage holds a label over the add-ons'
// limit.
BOOL HasOverlongDisplayLabel(const CVSigFile* fileSet) {
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  const CRecordingMontage* recording =
      physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  if (!recording) return FALSE;
  for (UINT m = 0; m < recording->GetNumReformatedMontages(); ++m) {
    const CReformatedMontage* display = recording->GetReformatedMontageAt(static_cast<int>(m));
    for (UINT c = 0; display && c < display->GetNumChannels(); ++c) {
      const char* label = display->GetLabel(c);
      if (label && std::strlen(label) > kMaxAddOnLabel) return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

void CTraceView::OnAddOnCommand(UINT nID) {
  CDspFile* file = GetDspFile();
  if (HasOverlongDisplayLabel(file ? file->GetVSigFile() : nullptr)) {
    AfxMessageBox(CommonsLoadString(kLabelTooLong), MB_OK);
    return;
  }
  const CSigApp* app = GetSigApp();
  CAddOnManager* manager = app ? app->GetAddOnManager() : nullptr;
  const UINT index = nID - kFirstAddOnCommand;
  if (!manager || index >= manager->GetNumAddOns()) return;

  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const int wroteThresholds = doc ? doc->WriteBposThresholdFiles() : 0;
  if (doc) doc->SetProcessorsRunning(1);

  ITraceScopeServices* services = new CTraceScopeServices(this);
  services->AddRef();
  manager->ActivateUIAt(index, services, this);
  services->Release();

  if (doc) {
    doc->SetProcessorsRunning(0);
    if (CTraceViewEvDlgInfo* events = doc->GetEventsDlgInfo()) events->UpdateGroups();
  }
  Invalidate(TRUE);
  if (wroteThresholds && doc) doc->DeleteBposThresholdFiles();
}

void CTraceView::OnUpdateAddOnCommand(CCmdUI*) {}

void CTraceView::OnSpectralArray() {
  CString path;
  BOOL registered = FALSE;
  if (CreateSpectralFile(*this, path, registered))
    HandOverSpectralFile(path, registered, "Brindle.exe", "Brindle", kNoSpectralViewer);
}

void CTraceView::OnCreateSpectralFile() { CreateSpectralFileCommand(*this); }

void CTraceView::OnSpectra() { SpectraCommand(*this); }

void CTraceView::OnCoherence() { CoherenceCommand(*this); }

void CTraceView::OnUpdateAnalysisCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CTraceView::CollectItemNames(LONG begin, LONG end, const CStatusGroup* group, int& position, CStringArray& names,
                                  BOOL& done) const {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return;
  const int count = fileSet->GetNumStatusItems();
  if (position < 0 || position >= count) return;
  if (fileSet->GetStatusItemAt(position)->GetBeginSample() > end) return;
  for (int i = position; i < count; ++i) {
    const CStatusItem* item = fileSet->GetStatusItemAt(i);
    if (item->GetGroup() != group) continue;
    const LONG start = item->GetBeginSample();
    if (start > end) {
      position = i;
      return;
    }
    if (start >= begin) names.Add(item->GetName());
  }
  done = TRUE;
}
