// The review document's Processors command: the processing plug-ins run over the selections (the whole
// recording when the reader agrees), with the body-position thresholds written for the staging processors
// and the views kept from redrawing while the events arrive.
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tvevdlginfo.h"

namespace {

constexpr int kHypnogramBuiltHint = 29;

}  // namespace

void CSigDoc::OnProcessors() {
  if (m_pVSigFile == nullptr) return;
  if (!m_pVSigFile->HasSelections() && !SelectEntireFile()) return;
  DeleteBposThresholdFiles();
  const int thresholds = WriteBposThresholdFiles();
  m_bProcessorsRunning = 1;
  if (m_pVSigFile->RunProcessors() && m_pHypInfo == nullptr && BuildHypInfo())
    UpdateAllViews(nullptr, kHypnogramBuiltHint, nullptr);
  if (m_pEventsDlgInfo) m_pEventsDlgInfo->UpdateGroups();
  m_bProcessorsRunning = 0;
  if (thresholds) DeleteBposThresholdFiles();
}

void CSigDoc::OnUpdateProcessors(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pVSigFile && !m_pVSigFile->IsReadOnly()); }
