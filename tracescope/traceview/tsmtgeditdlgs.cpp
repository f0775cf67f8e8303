/*
 * Answers, while a montage is being edited, whether events of the file refer to a given channel.
 * Each Edit stores the file and then runs the base dialog, whose overridden questions read that
 * stored file. Label questions end in one search, blind to case, over the channels of groups and
 * events. The question by channel index first turns event labels into indexes through the file's
 * stored montage of the same name. Without a file the answer is no.
 */
#include "tracescope/traceview/tsmtgeditdlgs.h"

#include "bedrock/assertion.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "wavestore/model/tsmtg.h"

namespace {

// Takes the first recording montage as the file's own; a null file, a missing physical montage and
// an empty one all give null.
const CRecordingMontage* FileRecordingMontage(const CSigFile* file) {
  const CPhysicalMontage* physical = file ? file->GetPhysicalMontage() : nullptr;
  return physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
}

}  // namespace

bool VisitEventChannels(const CSigFile* file, const std::function<bool(const CString&)>& visit) {
  if (!file) return false;
  // Counting down with g-- > 0 suits the unsigned index: three groups give 2, 1, 0, and no groups
  // give no pass at all.
  for (UINT g = file->GetNumGroups(); g-- > 0;) {
    const CStatusGroup* group = file->GetGroupAt(g);
    if (group && !group->GetGroupChannel().IsEmpty() && visit(group->GetGroupChannel())) return true;
  }
  for (UINT i = file->GetNumStatusItems(); i-- > 0;) {
    const CStatusItem* item = file->GetStatusItemAt(i);
    if (item && !item->GetChannel().IsEmpty() && visit(item->GetChannel())) return true;
  }
  return false;
}

BOOL IsLabelOfEvents(const CSigFile* file, LPCSTR label) {
  return VisitEventChannels(file, [label](const CString& channel) { return channel.CompareNoCase(label) == 0; });
}

// ---- Recording montage ------------------------------------------------------------------------------------

BOOL CTraceScopeEditRecMtgDlg::Edit(CTraceScopeRecMtg* montage, CSigFile* file, BOOL editable) {
  // Set before the base dialog runs, since the in-use questions answer FALSE while m_pSigFile is
  // null.
  m_pSigFile = file;
  return CEditRecordingMontageDialog::Edit(montage, editable) ? TRUE : FALSE;
}

CRecordingMontage* CTraceScopeEditRecMtgDlg::MakeWorkingCopy(const CRecordingMontage* montage) {
  auto* physical = const_cast<CPhysicalMontage*>(montage->GetPhysicalMontage());
  auto* working = new CTraceScopeRecMtg(physical);
  // The copy joins the physical montage before it receives its contents. When the montage refuses
  // it, the copy still belongs to this method and is deleted here.
  if (!physical->AddRecordingMontage(working)) {
    delete working;
    return nullptr;
  }
  *working = *montage;
  return working;
}

int CTraceScopeEditRecMtgDlg::IsRecChLabelInUse(CString label) {
  const CRecordingMontage* working = GetWorkingMontage();
  if (!m_pSigFile || !working) return FALSE;
  const CRecordingMontage* recording = FileRecordingMontage(m_pSigFile);
  // The montages are compared for this check alone; the label search below uses nothing but the
  // file.
  if (!recording || recording->GetNumChannels() != working->GetNumChannels()) KvtAssert(nullptr, "TSEDITMTG", 70);
  return IsLabelOfEvents(m_pSigFile, label);
}

// ---- Display montage --------------------------------------------------------------------------------------

BOOL CTraceScopeEditRefMtgDlg::Edit(CTraceScopeRefMtg* montage, CSigFile* file) {
  m_pSigFile = file;
  return CEditReformatedMontageDialog::Edit(montage) ? TRUE : FALSE;
}

const CRecordingMontage* CTraceScopeEditRefMtgDlg::CheckedWorkingRecording() const {
  const CRecordingMontage* working = m_pWorking ? m_pWorking->GetRecordingMontage() : nullptr;
  if (!m_pSigFile || !working) return nullptr;
  const CRecordingMontage* recording = FileRecordingMontage(m_pSigFile);
  if (!recording || recording->GetNumChannels() != working->GetNumChannels()) KvtAssert(nullptr, "TSEDITMTG", 90);
  return working;
}

int CTraceScopeEditRefMtgDlg::IsRefChInUse(UINT channel) {
  if (!CheckedWorkingRecording()) return FALSE;
  const CRecordingMontage* recording = FileRecordingMontage(m_pSigFile);
  const CString name(m_pWorking->GetMontageName());
  for (UINT m = 0; recording && m < recording->GetNumReformatedMontages(); ++m) {
    const CReformatedMontage* stored = recording->GetReformatedMontageAt(static_cast<int>(m));
    if (!stored || name.CompareNoCase(stored->GetMontageName()) != 0) continue;
    // The first stored label that matches decides. With stored labels C3 and C4, an event on c4
    // gives index 1, so the answer is yes for channel 1 and no for channel 0.
    const auto sameChannel = [stored, channel](const CString& label) {
      for (UINT c = 0; c < stored->GetNumChannels(); ++c)
        if (label.CompareNoCase(stored->GetLabel(c)) == 0) return c == channel;
      return false;
    };
    if (VisitEventChannels(m_pSigFile, sameChannel)) return TRUE;
  }
  return FALSE;
}

int CTraceScopeEditRefMtgDlg::IsRefChLabelInUse(CString label) {
  if (!CheckedWorkingRecording()) return FALSE;
  const CRecordingMontage* recording = FileRecordingMontage(m_pSigFile);
  // A montage name the file's recording montage does not know ends the question before any event
  // is searched.
  if (!recording || !recording->GetReformatedMontage(m_pWorking->GetMontageName())) return FALSE;
  return IsLabelOfEvents(m_pSigFile, label);
}
