// The trace view's montages: the Montage menu's commands (showing the recording montage or a display
// montage, editing, creating and deleting display montages), the changes made without a dialog (the next
// montage, a referential montage, the channel order and colours of the montage shown, the channel bar's
// montage) and the arrangement of each montage kept while another is shown.
//
// Every change of the montage set is made on a copy of the recording's physical montage; only a copy whose
// edit succeeded is handed to the file set, which stores it and tells the document's views. A copy not
// handed over is deleted by the command that made it.
#include <algorithm>
#include <memory>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "bedrock/assertion.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/sectionmarkertool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tsmtgeditdlgs.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/tsmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// The most display montages a recording holds.
constexpr UINT kMaxDisplayMontages = 37;
// The longest name a referential montage gets from the prefix and the reference.
constexpr int kMaxReferentialName = 15;

// Messages.
constexpr UINT kAskDeleteWithEvents = 5048;
constexpr UINT kAskDelete = 5022;
constexpr UINT kTooManyMontages = 5434;
constexpr UINT kReadOnlyColour = 61367;
constexpr UINT kReadOnlyMove = 61368;
// Workbench's prefix of a referential montage ("Referenz-").
constexpr UINT kReferentialPrefix = 23089;

// Index 0 is the recording montage this code works on. A missing physical montage and one without
// recording montages both give null, so callers need a single test.
CRecordingMontage* RecordingMontageOf(CPhysicalMontage* physical) {
  return physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
}

}  // namespace

// ---- Helpers ----------------------------------------------------------------------------------------------

BOOL CTraceView::IsMontageSetWritable() const {
  // Also FALSE without a document or file set, so callers need not test for these separately.
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  return fileSet && !fileSet->IsReadOnly();
}

// The caller owns the copy and must hand it over or delete it. Null means there is no physical
// montage to copy.
CPhysicalMontage* CTraceView::CopyPhysicalMontage() const {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  if (!physical) return nullptr;
  // The object is created through the source's runtime class, so the copy is of the same derived
  // class as the stored montage.
  auto* copy = static_cast<CPhysicalMontage*>(physical->GetRuntimeClass()->CreateObject());
  *copy = *physical;
  return copy;
}

// Like CopyPhysicalMontage, but the recording montage at index 0 is rebuilt as a
// CTraceScopeRecMtg. OnEditMontage casts it to that class without a check, so a result other than
// null must hold one at index 0.
CPhysicalMontage* CTraceView::CopyWithReviewRecordingMontage() const {
  CPhysicalMontage* copy = CopyPhysicalMontage();
  CRecordingMontage* recording = RecordingMontageOf(copy);
  if (!recording) {
    delete copy;
    return nullptr;
  }
  // Filled from the old recording montage before that one is deleted; in the reverse order the
  // assignment would read a freed object.
  auto* review = new CTraceScopeRecMtg(copy);
  *review = *recording;
  copy->DeleteRecordingMontageAt(0);
  copy->InsertRecordingMontageAt(0, review);
  return copy;
}

// Takes ownership on both paths: the copy goes to the file set, or is deleted here when there is
// none. Callers must not delete it afterwards, and they read the montage shown from the display
// file again.
void CTraceView::HandOverMontage(CPhysicalMontage* copy) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  if (!fileSet) {
    delete copy;
    return;
  }
  CWaitCursor wait;
  fileSet->SetPhysicalMontage(copy);
}

// On success the copy holds two recording montages: the original at index 0 and a working
// duplicate, which is returned. The caller changes the duplicate, assigns it back to the first and
// deletes it, so the set ends with one again. On failure both the result and copy are null and
// there is nothing to free.
CRecordingMontage* CTraceView::PrepareMontageAddition(CPhysicalMontage*& copy) {
  copy = nullptr;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  const CRecordingMontage* stored =
      RecordingMontageOf(fileSet ? const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage()) : nullptr);
  // The limit is tested on the stored set before anything is copied: with 36 display montages one
  // more may be added, with 37 the message appears.
  if (stored && stored->GetNumReformatedMontages() >= kMaxDisplayMontages) {
    AfxMessageBox(kTooManyMontages, MB_OK);
    return nullptr;
  }
  // A set that cannot be written ends the command without a message.
  if (!IsMontageSetWritable()) return nullptr;
  copy = CopyPhysicalMontage();
  CRecordingMontage* first = RecordingMontageOf(copy);
  if (!first) {
    delete copy;
    copy = nullptr;
    return nullptr;
  }
  CRecordingMontage* second = copy->CreateRecordingMontage();
  *second = *first;
  return second;
}

// Gives -1 while the recording montage is shown, so callers also use it to ask whether a display
// montage is shown at all. Montages are compared by address, so the one shown must belong to the
// physical montage now in the file set.
int CTraceView::ShownDisplayMontageIndex() const {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  const CRecordingMontage* recording =
      physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  if (!recording) return -1;
  for (UINT i = 0; i < recording->GetNumReformatedMontages(); ++i)
    if (recording->GetReformatedMontageAt(static_cast<int>(i)) == file->GetMontage()) return static_cast<int>(i);
  return -1;
}

// Closes the two zoom tools and the voltage map cursor when the montage changes; a tool of another
// kind stays open.
void CTraceView::CloseZoomToolForSwitch() {
  if (!m_pTool) return;
  if (!m_pTool->IsKindOf(RUNTIME_CLASS(CEEGZoomTool)) && !m_pTool->IsKindOf(RUNTIME_CLASS(CChannelZoomTool)) &&
      !m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool)))
    return;
  m_pTool->Show(FALSE);
  delete m_pTool;
  m_pTool = nullptr;
  // The id is cleared together with the pointer, so that no command still counts as having a tool.
  m_nToolId = 0;
}

// Closes whatever tool is open, unlike CloseZoomToolForSwitch. clearEntry also forgets the chosen
// event entry; invalidate matters just for the section marker tool, whose closing changes the
// layout.
void CTraceView::CloseToolForMontageEdit(BOOL clearEntry, BOOL invalidate) {
  if (m_pTool) {
    // An event marker tool is tied to buttons in the combo bar, so these are released with it.
    if (IsEventMarkerCommand(m_nToolId)) {
      CMainFrame* main = GetMainFrameWnd();
      if (main && main->GetComboBar().GetSafeHwnd()) main->GetComboBar().SetButtonsActivated(FALSE);
      m_bComboButtons1 = 0;
      if (clearEntry) m_nEventEntry = 0;
    }
    m_pTool->Show(FALSE);
    // The enlarged sections belong to this tool. The layout goes back to normal and the channel
    // bar is filled again to match it. The class has to be tested before the tool is deleted.
    if (m_pTool->IsKindOf(RUNTIME_CLASS(CSectionMarkerTool))) {
      if (m_pLayout) m_pLayout->SetEnlargedSectionsOn(0);
      FillChannelBar();
      if (invalidate) RedrawAll();
    }
    delete m_pTool;
    m_pTool = nullptr;
    m_nToolId = 0;
  }
  // The channel bar's selection is cleared even when no tool was open.
  CChannelBar* bar = GetChannelBar();
  if (bar && bar->GetSafeHwnd()) bar->ClearSelectedChan(1);
}

// Works from the remembered marker command, not from the open tool, so it can run after the tool
// was closed. The command is cleared last, as it is the condition for the rest.
void CTraceView::ResetEventMarkerButtons() {
  if (!IsEventMarkerCommand(m_nEventMarkerCmd)) return;
  m_bComboButtons1 = 0;
  m_nEventEntry = 0;
  ShowComboButtons();
  m_nEventMarkerCmd = 0;
}

// ---- Choosing a montage -----------------------------------------------------------------------------------

void CTraceView::OnMontage(UINT nID) {
  // 1.
  CloseZoomToolForSwitch();
  // Remembered before the checks below, because OnNextMontage counts on from it.
  m_nMontageCmd = nID;
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  CRecordingMontage* recording =
      RecordingMontageOf(fileSet ? const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage()) : nullptr);
  if (!recording) return;
  // 2.
  CChannelBar* bar = GetChannelBar();
  const BOOL hasBar = bar && bar->GetSafeHwnd();
  CLogicalMontage* target = recording;
  if (nID == kRecordingMontageCmd) {
    if (hasBar) bar->SetRecMontage(1);
  } else {
    if (hasBar) bar->SetRecMontage(0);
    const UINT n = nID - kFirstDisplayMontageCmd;
    // The first display montage command gives n = 0. With two display montages, n = 2 makes 3 > 2
    // and returns; the command's montage does not exist.
    if (n + 1 > recording->GetNumReformatedMontages()) return;
    target = recording->GetReformatedMontageAt(static_cast<int>(n));
  }
  // The bar is told even if this montage is already shown, since its own choice may differ from
  // the display file's.
  if (hasBar) bar->SetCurrentMontage(target);
  // 3.
  if (target == file->GetMontage()) return;
  // 4.
  SaveMontageTraceSettings(file->GetMontage());
  // The settings had to be saved first: they are read from the display file by channel index, and
  // after this call the same indexes stand for the channels of the new montage.
  file->SetMontage(target);
  // 5.
  const int channels = static_cast<int>(target->GetNumChannels());
  // Clears what the previous montage left at these indexes. The filters are then built up in
  // order: the kept arrangement first, the records by channel label after it, so that a record
  // wins over the arrangement.
  for (int c = 0; c < channels; ++c) {
    file->SetLowFilterOfChannel(c, "<NONE>");
    file->SetHighFilterOfChannel(c, "<NONE>");
    file->SetNotchOfChannel(c, 0);
    file->SetFilterPerChannelOn(c, 0);
  }
  // 6.
  const CString name(target->GetMontageName());
  for (INT_PTR i = 0; i < m_arrMtgTraceSettings.GetSize(); ++i) {
    const MTG_TRACESETTINGS& kept = m_arrMtgTraceSettings[i];
    // The name alone is not enough: a montage edited since under the same name is caught by the
    // comparison of its labels.
    if (kept.m_strMontage != name || !kept.m_pSettings) continue;
    if (!MontageMatchesTraceSettings(target, kept.m_pSettings, kept.m_nChannels)) continue;
    RestoreMontageTraceSettings(kept.m_pSettings, kept.m_nChannels);
    break;
  }
  // 7.
  for (int c = 0; c < channels; ++c) {
    const CString label(target->GetLabel(static_cast<UINT>(c)));
    // Records are found by label, so a channel takes its filters along to a montage where it has
    // another index. The first record with the label counts.
    for (INT_PTR r = 0; r < file->GetFilterPerChannelCount(); ++r) {
      const FILTER_perCH_SETTINGS& record = file->GetFilterPerChannelAt(r);
      if (record.strLabel != label) continue;
      file->SetLowFilterOfChannel(c, record.strLowFilter);
      file->SetHighFilterOfChannel(c, record.strHighFilter);
      file->SetNotchOfChannel(c, record.nNotch);
      file->SetFilterPerChannelOn(c, 1);
      break;
    }
  }
  // 8.
  UpdateStatusText();
  FillSensitivityBar(TRUE);
  UpdateFilterBar();
  if (GetReviewMode() == 3) {
    CMainFrame* main = GetMainFrameWnd();
    // The kept arrangement may have changed the sleep filter, so the button is brought in line
    // before the filters are applied.
    if (main && main->GetFilterBar().GetSafeHwnd()) main->GetFilterBar().ChangeSleepButton(file->GetSleepFilterOn());
    ApplyFilterChange(file->GetSleepFilterOn() ? FALSE : TRUE, TRUE);
  } else {
    ApplyFilterChange(FALSE, TRUE);
  }
  // 9.
  FillChannelBar();
  if (hasBar) bar->ClearSelectedChan(0);
  RedrawAll();
  // 10.
  CWaitCursor wait;
  ShowEventsDialog(TRUE);
  if (fileSet) ShowMontageInDisplayMtgDlg(fileSet->GetPhysicalMontage());
}

void CTraceView::OnUpdateMontage(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  CRecordingMontage* recording =
      RecordingMontageOf(fileSet ? const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage()) : nullptr);
  const CLogicalMontage* montage = nullptr;
  // For display montages the test below subtracts unsigned numbers: an id smaller than the first
  // command wraps round to a huge value and fails it.
  if (recording && pCmdUI->m_nID == kRecordingMontageCmd) {
    montage = recording;
  } else if (recording && pCmdUI->m_nID - kFirstDisplayMontageCmd < recording->GetNumReformatedMontages()) {
    montage = recording->GetReformatedMontageAt(static_cast<int>(pCmdUI->m_nID - kFirstDisplayMontageCmd));
  }
  // A montage can be found here just when there is a display file, so the file is not dereferenced
  // while null.
  pCmdUI->SetCheck(montage && montage == file->GetMontage() ? 1 : 0);
}

// Goes round through the recording montage and the display montages in order, counting from the
// last montage command.
void CTraceView::OnNextMontage() {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const CRecordingMontage* recording =
      RecordingMontageOf(fileSet ? const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage()) : nullptr);
  const UINT displays = recording ? recording->GetNumReformatedMontages() : 0;
  UINT next = m_nMontageCmd + 1;
  // With two display montages the offsets 0, 1 and 2 are valid; offset 3 is past the end and leads
  // back to the recording montage.
  if (next - kRecordingMontageCmd > displays) next = kRecordingMontageCmd;
  OnMontage(next);
}

void CTraceView::OnUpdateNextMontage(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const CRecordingMontage* recording =
      RecordingMontageOf(fileSet ? const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage()) : nullptr);
  pCmdUI->Enable(recording && recording->GetNumReformatedMontages() > 0);
}

// ---- Editing, creating and deleting -------------------------------------------------------------------

void CTraceView::OnEditMontage() {
  // 1.
  CloseToolForMontageEdit(FALSE, TRUE);
  // Fetched after the tool was closed. The edit works on the document's file set, while the
  // display file tells which montage is shown.
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  if (!file || !fileSet) return;
  CRecordingMontage* recording = RecordingMontageOf(const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage()));
  // 2.
  const BOOL showsRecording = recording && file->GetMontage() == recording;
  const int display = ShownDisplayMontageIndex();
  // A montage that is neither the recording montage nor one of its display montages cannot be
  // found again in a copy.
  if (!showsRecording && display < 0) return;
  // 3.
  if (fileSet->IsReadOnly()) {
    // A read-only set is shown from the stored montages themselves; no copy is made, and nothing
    // is handed over.
    if (showsRecording) {
      CEditRecordingMontageDialog dialog;
      dialog.Show(recording, 0);
    } else {
      CEditReformatedMontageDialog dialog;
      dialog.Show(recording->GetReformatedMontageAt(display), 0);
    }
    return;
  }
  // 4.
  CPhysicalMontage* copy = CopyWithReviewRecordingMontage();
  if (!copy) return;
  auto* review = static_cast<CTraceScopeRecMtg*>(copy->GetRecordingMontageAt(0));
  // The mode is a setting shared outside this view. It is the view's review mode while the dialog
  // is open and is put back before either way out.
  const UINT mode = CQuilmaraModes::GetMode();
  CQuilmaraModes::SetMode(static_cast<UINT>(GetReviewMode()));
  BOOL confirmed = FALSE;
  if (showsRecording) {
    CTraceScopeEditRecMtgDlg dialog;
    confirmed = dialog.Edit(review, fileSet->GetSigFile(), TRUE);
  } else {
    // Looked up by name, because the display file's montage points into the stored set and not
    // into the copy. If it is missing or of another class, confirmed stays FALSE and the copy is
    // dropped.
    CReformatedMontage* same = review->GetReformatedMontage(file->GetMontage()->GetMontageName());
    auto* edited = dynamic_cast<CTraceScopeRefMtg*>(same);
    if (edited) {
      CTraceScopeEditRefMtgDlg dialog;
      confirmed = dialog.Edit(edited, fileSet->GetSigFile());
    }
  }
  CQuilmaraModes::SetMode(mode);
  // 5.
  if (!confirmed) {
    delete copy;
    return;
  }
  HandOverMontage(copy);
  UpdateStatusText();
  ResetEventMarkerButtons();
  CChannelBar* bar = GetChannelBar();
  // Asked from the display file again, since the handover replaced the set to which the earlier
  // montage belonged.
  if (bar && bar->GetSafeHwnd()) bar->SetCurrentMontage(file->GetMontage());
}

void CTraceView::OnCreateDisplayMontage() {
  // 1.
  CloseToolForMontageEdit(FALSE, FALSE);
  // 2, 3.
  CPhysicalMontage* copy = nullptr;
  CRecordingMontage* second = PrepareMontageAddition(copy);
  // A null result comes with a null copy, so returning leaks nothing.
  if (!second) return;
  CRecordingMontage* first = copy->GetRecordingMontageAt(0);
  // Created in the working duplicate, so the first recording montage stays as it was until the
  // dialog is confirmed.
  CReformatedMontage* created = second->CreateReformatedMontage();
  const UINT mode = CQuilmaraModes::GetMode();
  CQuilmaraModes::SetMode(static_cast<UINT>(GetReviewMode()));
  BOOL confirmed = FALSE;
  {
    CEditReformatedMontageDialog dialog(this);
    confirmed = created && dialog.Edit(created) ? TRUE : FALSE;
  }
  CQuilmaraModes::SetMode(mode);
  // 4.
  int position = -1;
  if (confirmed) {
    // The position is taken now, by address: the created montage belongs to the duplicate and is
    // gone once that is deleted. The assignment to the first keeps the order, so the position also
    // holds there.
    for (UINT i = 0; i < second->GetNumReformatedMontages(); ++i)
      if (second->GetReformatedMontageAt(static_cast<int>(i)) == created) position = static_cast<int>(i);
    *first = *second;
  } else if (created) {
    second->DeleteReformatedMontage(created);
  }
  // Deleted on both outcomes, since a set that is handed over is to hold one recording montage.
  copy->DeleteRecordingMontage(second);
  // 5.
  if (!confirmed || position < 0) {
    delete copy;
    return;
  }
  HandOverMontage(copy);
  ResetEventMarkerButtons();
  // The new montage is shown through the ordinary command, which saves the arrangement of the one
  // shown before. Position 2 becomes the third display montage command.
  OnMontage(kFirstDisplayMontageCmd + static_cast<UINT>(position));
  CChannelBar* bar = GetChannelBar();
  if (bar && bar->GetSafeHwnd()) bar->SetRecMontage(0);
}

void CTraceView::OnUpdateCreateDisplayMontage(CCmdUI* pCmdUI) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  // Turns the command off for a read-only set and otherwise leaves its state untouched.
  if (fileSet && fileSet->IsReadOnly()) pCmdUI->Enable(FALSE);
}

void CTraceView::OnDeleteDisplayMontage() {
  // 1.
  CloseToolForMontageEdit(TRUE, FALSE);
  // 2.
  const int display = ShownDisplayMontageIndex();
  // The recording montage cannot be deleted here: while it is shown the index is -1.
  if (display < 0 || !IsMontageSetWritable()) return;
  // Kept as a string, because the montage is looked up by name in the copy and the stored object
  // may not outlast the handover.
  const CString name(GetDspFile()->GetMontage()->GetMontageName());
  // 3.
  const UINT question = IsMontageDeletionDeletingEvents(name) ? kAskDeleteWithEvents : kAskDelete;
  if (AfxMessageBox(question, MB_YESNO) != IDYES) return;
  // 4.
  CPhysicalMontage* copy = CopyPhysicalMontage();
  CRecordingMontage* recording = RecordingMontageOf(copy);
  // The copy has its own montage objects, so the one to delete is found there by name and not by
  // the pointer shown.
  if (CReformatedMontage* same = recording ? recording->GetReformatedMontage(name) : nullptr)
    recording->DeleteReformatedMontage(same);
  HandOverMontage(copy);
  UpdateStatusText();
}

void CTraceView::OnUpdateDeleteDisplayMontage(CCmdUI* pCmdUI) {
  pCmdUI->Enable(FALSE);
  if (ShownDisplayMontageIndex() >= 0 && IsMontageSetWritable()) pCmdUI->Enable(TRUE);
}

// Deletes nothing itself; the answer picks the question put to the reader. It is TRUE as soon as
// one channel label of the montage is used by events and is not found elsewhere in the recording
// montage.
BOOL CTraceView::IsMontageDeletionDeletingEvents(LPCSTR name) const {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  const CSigFile* sigFile = fileSet ? fileSet->GetSigFile() : nullptr;
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  if (!sigFile || !physical || physical->GetNumRecordingMontages() == 0) return FALSE;
  const CRecordingMontage* recording = physical->GetRecordingMontageAt(0);
  const CReformatedMontage* montage = nullptr;
  // The first montage whose name matches, ignoring case, ends the search. If none does, the loop
  // over the channels is not entered and the answer is FALSE.
  for (UINT i = 0; !montage && i < recording->GetNumReformatedMontages(); ++i) {
    const CReformatedMontage* candidate = recording->GetReformatedMontageAt(static_cast<int>(i));
    if (CString(candidate->GetMontageName()).CompareNoCase(name) == 0) montage = candidate;
  }
  for (UINT c = 0; montage && c < montage->GetNumChannels(); ++c) {
    const CString label(montage->GetLabel(c));
    if (IsLabelOfEvents(sigFile, label) && !montage->IsRefChLabelFoundElseInRecMtg(label)) return TRUE;
  }
  return FALSE;
}

// Writes the channel bar's edited montage over the display montage shown. It does nothing while
// the recording montage is shown or the bar has no edited montage.
void CTraceView::ApplyChannelBarMontage() {
  const int display = ShownDisplayMontageIndex();
  CChannelBar* bar = GetChannelBar();
  if (display < 0 || !bar || !bar->GetReformatMtg()) return;
  CPhysicalMontage* copy = CopyPhysicalMontage();
  CRecordingMontage* recording = RecordingMontageOf(copy);
  if (!recording) {
    delete copy;
    return;
  }
  // The replacement is filled before the old recording montage is deleted, as it is copied from
  // it, and it takes the same index 0.
  auto* replacement = new CRecordingMontage(copy);
  *replacement = *recording;
  copy->DeleteRecordingMontageAt(0);
  copy->InsertRecordingMontageAt(0, replacement);
  if (CReformatedMontage* same = replacement->GetReformatedMontage(GetDspFile()->GetMontage()->GetMontageName()))
    *same = *bar->GetReformatMtg();
  HandOverMontage(copy);
  UpdateStatusText();
  ResetEventMarkerButtons();
  // The bar gets the montage of the new set, so that it does not go on holding one of the set just
  // replaced.
  if (bar->GetSafeHwnd()) bar->SetCurrentMontage(GetDspFile()->GetMontage());
}

// ---- Changes without a dialog -----------------------------------------------------------------------------

void CTraceView::CreateReferentialMontage(LPCSTR reference) {
  // 1, 2.
  CloseToolForMontageEdit(TRUE, FALSE);
  // 3, 4.
  CPhysicalMontage* copy = nullptr;
  // Working is the duplicate inside the copy; the new montage is built there and then assigned to
  // the first, as in OnCreateDisplayMontage.
  CRecordingMontage* working = PrepareMontageAddition(copy);
  if (!working) return;
  CRecordingMontage* first = copy->GetRecordingMontageAt(0);
  // 5.
  const CString ref(reference ? reference : "");
  CString prefix(KvtLoadString(kReferentialPrefix));
  // The prefix gives way, not the reference: a prefix of 9 characters and a reference of 8 make
  // 17, so the prefix is cut to 7 and the name has 15. A reference longer than 15 is used whole,
  // without a prefix; the maximum with 0 keeps the length from going negative.
  if (prefix.GetLength() + ref.GetLength() > kMaxReferentialName)
    prefix = prefix.Left(std::max(0, kMaxReferentialName - ref.GetLength()));
  const CString name = prefix + ref;
  // 6.
  for (UINT i = 0; i < working->GetNumReformatedMontages(); ++i) {
    // A montage of this name already exists, so it is shown instead of being built twice. The set
    // is unchanged, and the copy is deleted rather than handed over.
    if (name.CompareNoCase(working->GetReformatedMontageAt(static_cast<int>(i))->GetMontageName()) != 0) continue;
    delete copy;
    OnMontage(kRecordingMontageCmd + i + 1);
    return;
  }
  // 7.
  CReformatedMontage* montage = working->CreateReformatedMontage();
  montage->SetMontageName(name);
  for (UINT j = 0; j < working->GetNumChannels(); ++j) {
    const CString electrode(working->GetElectrodeName1(j));
    // Without a reference there is nothing to derive, and the channels are taken over with their
    // recording labels.
    if (ref.IsEmpty()) {
      montage->AddChannel(working->GetLabel(j), electrode, 0);
      continue;
    }
    // The reference electrode's own channel would be the electrode against itself, a flat line: it keeps
    // its recording label and electrode, as a refused channel does.
    CString derived;
    // With reference A1, electrode C3 becomes the channel C3-A1, while electrode A1 itself is
    // added under its recording label.
    derived.Format("%s-%s", electrode.GetString(), ref.GetString());
    const BOOL added = electrode.CompareNoCase(ref) != 0 && montage->AddChannel(derived, derived, 0);
    if (!added && electrode.CompareNoCase(derived) != 0) montage->AddChannel(working->GetLabel(j), electrode, 0);
  }
  // Searched by address before the duplicate is deleted, because the new montage goes with it.
  int position = -1;
  for (UINT i = 0; i < working->GetNumReformatedMontages(); ++i)
    if (working->GetReformatedMontageAt(static_cast<int>(i)) == montage) position = static_cast<int>(i);
  // 8.
  *first = *working;
  copy->DeleteRecordingMontage(working);
  HandOverMontage(copy);
  // Display montage i has the command kRecordingMontageCmd + i + 1, which OnMontage reads as
  // kFirstDisplayMontageCmd + i. The two ids must therefore stay consecutive.
  if (position >= 0) OnMontage(kRecordingMontageCmd + static_cast<UINT>(position) + 1);
}

void CTraceView::ApplyChannelOrderToMontage() {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  if (!fileSet) return;
  // 1.
  if (fileSet->IsReadOnly()) {
    AfxMessageBox(kReadOnlyMove, MB_OK);
    return;
  }
  // 2.
  const int display = ShownDisplayMontageIndex();
  // The recording montage keeps its order; just a display montage is rearranged.
  if (display < 0) return;
  // 3.
  std::unique_ptr<CPhysicalMontage> copy(CopyWithReviewRecordingMontage());
  // The smart pointer owns the copy until the handover, so an exception while the order is being
  // read or applied does not leak it.
  if (!copy) return;
  // 4.
  CReformatedMontage* montage = copy->GetRecordingMontageAt(0)->GetReformatedMontageAt(display);
  CWordArray order;
  // One entry for each channel of the montage; the document must be able to give an order for that
  // many.
  order.SetSize(montage->GetNumChannels());
  for (INT_PTR k = 0; k < order.GetSize(); ++k) order[k] = doc->GetChannelOrderAt(static_cast<int>(k));
  montage->MoveChannel(order);
  // 5.
  doc->SetChannelOrderOn(0);
  // The order now lies in the montage itself, so the document's own channel order was switched off
  // before the views hear of the change.
  HandOverMontage(copy.release());
}

// Colours the channels whose flag is 1 in the montage shown, be it the recording montage or a
// display montage. The flags are indexed by channel and must cover all channels of that montage.
void CTraceView::SetChannelColours(COLORREF colour, const CWordArray& flags) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  if (!file || !fileSet) return;
  // 1.
  const CRecordingMontage* recording = RecordingMontageOf(const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage()));
  const BOOL showsRecording = recording && file->GetMontage() == recording;
  const int display = ShownDisplayMontageIndex();
  if (!showsRecording && display < 0) return;
  // 2.
  if (fileSet->IsReadOnly()) {
    AfxMessageBox(kReadOnlyColour, MB_OK);
    return;
  }
  // 3.
  CPhysicalMontage* copy = CopyWithReviewRecordingMontage();
  if (!copy) return;
  // 4. (The flags are checked whole before anything is handed over.)
  CRecordingMontage* copied = copy->GetRecordingMontageAt(0);
  // The copy keeps the display montages in the same order, so the index found in the stored set
  // holds here as well.
  CLogicalMontage* target = showsRecording ? static_cast<CLogicalMontage*>(copied) : copied->GetReformatedMontageAt(display);
  // Owns the copy while the flags are read: GetAt throws for an index past their end, and the copy
  // is then freed with the stored set untouched.
  std::unique_ptr<CPhysicalMontage> guard(copy);
  for (UINT j = 0; j < target->GetNumChannels(); ++j)
    if (flags.GetAt(static_cast<INT_PTR>(j)) == 1) target->SetColor(j, colour);
  // 5.
  HandOverMontage(guard.release());
}

// ---- Trace settings kept per montage ------------------------------------------------------------------

void CTraceView::SaveMontageTraceSettings(const CLogicalMontage* montage) {
  // Reads the display file by channel index, so the montage passed in must still be the one the
  // file shows.
  CDspFile* file = GetDspFile();
  if (!montage || !file) return;
  // 1.
  auto* block = new MTG_DISPLAYSETTINGS;
  // A montage with more channels than the block holds is kept in part. MontageMatchesTraceSettings
  // then refuses it, because the kept number differs from the montage's own.
  const int channels = std::min(static_cast<int>(montage->GetNumChannels()), MTG_DISPLAYSETTINGS::kChannels);
  for (int i = 0; i < channels; ++i) {
    block->m_strLabel[i] = montage->GetLabel(static_cast<UINT>(i));
    block->m_bShown[i] = file->IsChannelShown(i);
    block->m_bWide[i] = file->IsWideChannel(i);
    block->m_fSensitivity[i] = file->GetSensitivity(i);
    block->m_fBaseLine[i] = file->GetBaseLine(i);
    block->m_bGrid[i] = file->GetGridOn(i);
    block->m_bDigitalRO[i] = file->GetDigitalROOn(i);
    block->m_bSelected[i] = file->IsChannelSelected(i);
    block->m_bFilterPerChannel[i] = file->GetFiltersOn(i);
    block->m_strLowFilterOfChannel[i] = file->GetLowFilter(i);
    block->m_strHighFilterOfChannel[i] = file->GetHighFilter(i);
    block->m_bNotchOfChannel[i] = file->GetNotchOn(i);
  }
  // 2. Type 32 is not kept.
  for (int t = 1; t <= 31; ++t) {
    // The slots are indexed by the type itself, starting at 1, and RestoreMontageTraceSettings
    // runs over the same range.
    block->m_strLowFilterOfType[t] = file->GetLowFilterOfType(t);
    block->m_strHighFilterOfType[t] = file->GetHighFilterOfType(t);
    block->m_bNotchOfType[t] = file->GetNotchOfType(t);
  }
  // 3.
  block->m_nTypeForSensitivity = file->GetTypeForSensitivity();
  block->m_nTypeForFilter = file->GetTypeForFilter();
  block->m_bSleepFilter = file->GetSleepFilterOn();
  // 4. The entry's previous block is freed.
  const CString name(montage->GetMontageName());
  for (INT_PTR i = 0; i < m_arrMtgTraceSettings.GetSize(); ++i) {
    MTG_TRACESETTINGS& kept = m_arrMtgTraceSettings[i];
    // There is one entry for a montage name, compared with case; saving again replaces its block
    // instead of adding a second entry.
    if (kept.m_strMontage != name) continue;
    delete kept.m_pSettings;
    kept.m_pSettings = block;
    kept.m_nChannels = channels;
    return;
  }
  // The entry carries the bare pointer, so from here the array is responsible for the block. It is
  // freed when a later save replaces it or in ClearMontageTraceSettings.
  MTG_TRACESETTINGS entry;
  entry.m_strMontage = name;
  entry.m_nChannels = channels;
  entry.m_pSettings = block;
  m_arrMtgTraceSettings.Add(entry);
}

BOOL CTraceView::MontageMatchesTraceSettings(const CLogicalMontage* montage, const MTG_DISPLAYSETTINGS* settings,
                                             int channels) const {
  // The settings are applied by index, so the number of channels and the labels in their order
  // must agree. If two channels had changed places, each would otherwise take the other's
  // sensitivity and filters.
  if (!montage || !settings || static_cast<int>(montage->GetNumChannels()) != channels) return FALSE;
  // Guards the label array, which has kChannels places, against being read past its end.
  if (channels > MTG_DISPLAYSETTINGS::kChannels) return FALSE;
  for (int i = 0; i < channels; ++i)
    if (settings->m_strLabel[i] != montage->GetLabel(static_cast<UINT>(i))) return FALSE;
  return TRUE;
}

// The counterpart of SaveMontageTraceSettings. It does not compare labels, so the caller must have
// matched the block against the montage now shown, as OnMontage does.
void CTraceView::RestoreMontageTraceSettings(const MTG_DISPLAYSETTINGS* settings, int channels) {
  CDspFile* file = GetDspFile();
  if (!file || !settings) return;
  // 1.
  const int n = std::min(channels, MTG_DISPLAYSETTINGS::kChannels);
  for (int i = 0; i < n; ++i) {
    file->ShowChannel(i, settings->m_bShown[i]);
    file->SetWideChannel(i, settings->m_bWide[i]);
    file->SetSensitivity(i, settings->m_fSensitivity[i]);
    file->SetBaseLine(i, settings->m_fBaseLine[i]);
    file->SetGridOn(i, settings->m_bGrid[i]);
    file->SetDigitalROOn(i, settings->m_bDigitalRO[i]);
    file->SelectChannel(i, settings->m_bSelected[i]);
    file->SetFilterPerChannelOn(i, settings->m_bFilterPerChannel[i]);
    file->SetLowFilterOfChannel(i, settings->m_strLowFilterOfChannel[i]);
    file->SetHighFilterOfChannel(i, settings->m_strHighFilterOfChannel[i]);
    file->SetNotchOfChannel(i, settings->m_bNotchOfChannel[i]);
  }
  // 2.
  for (int t = 1; t <= 31; ++t) {
    file->SetLowFilterOfType(t, settings->m_strLowFilterOfType[t]);
    file->SetHighFilterOfType(t, settings->m_strHighFilterOfType[t]);
    file->SetNotchOfType(t, settings->m_bNotchOfType[t]);
  }
  // 3.
  CAppCfg& cfg = GetRunningAppCfg();
  // The types for filter and sensitivity are set in the display file and in the configuration
  // alike, so that the two agree after the switch.
  file->SetTypeForFilter(settings->m_nTypeForFilter);
  cfg.SetTypeForFilter(static_cast<UINT>(settings->m_nTypeForFilter));
  file->SetSleepFilterOn(settings->m_bSleepFilter);
  file->SetTypeForSensitivity(settings->m_nTypeForSensitivity);
  cfg.SetTypeForSensitivity(static_cast<UINT>(settings->m_nTypeForSensitivity));
}

// Moves the display state along when channels change places: map[d] is the old index of the
// channel that now stands at d. The map needs an entry for each channel of the montage.
void CTraceView::ReorderChannelDisplayState(const CWordArray& map) {
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage) return;
  const int channels = static_cast<int>(montage->GetNumChannels());
  struct State {
    int shown, wide, grid, readOut, selected;
    float sensitivity, baseLine;
  };
  // The states are read completely before the first is written. With the map {1, 0}, writing
  // straight away would overwrite channel 0 before its state had reached channel 1.
  std::vector<State> states(static_cast<size_t>(channels));
  for (int d = 0; d < channels; ++d) {
    const int from = map.GetAt(d);
    // An index outside the montage throws while states are still being gathered, so the display
    // file is left unchanged.
    if (from >= channels) AfxThrowInvalidArgException();
    // The values follow the order of the fields in State: the five flags first, then sensitivity
    // and base line. Changing one order without the other would mix them up without an error.
    states[d] = {file->IsChannelShown(from), file->IsWideChannel(from), file->GetGridOn(from),
                 file->GetDigitalROOn(from), file->IsChannelSelected(from), file->GetSensitivity(from),
                 file->GetBaseLine(from)};
  }
  for (int d = 0; d < channels; ++d) {
    const State& s = states[d];
    file->ShowChannel(d, s.shown);
    file->SetSensitivity(d, s.sensitivity);
    file->SetBaseLine(d, s.baseLine);
    file->SetWideChannel(d, s.wide);
    file->SetGridOn(d, s.grid);
    file->SetDigitalROOn(d, s.readOut);
    file->SelectChannel(d, s.selected);
  }
}

void CTraceView::ClearMontageTraceSettings() {
  // RemoveAll drops the entries but not the blocks behind their pointers, so these are deleted
  // first.
  for (INT_PTR i = 0; i < m_arrMtgTraceSettings.GetSize(); ++i) delete m_arrMtgTraceSettings[i].m_pSettings;
  m_arrMtgTraceSettings.RemoveAll();
}
