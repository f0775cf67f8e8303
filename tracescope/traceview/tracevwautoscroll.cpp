// The trace view's automatic scrolling and its timers: fast forward and backward turn pages at the pause of
// the main frame's slider, the record steps move the page by a scroll step, and the timer handler runs the
// page scrolling (timers 1 and 2), the epoch scrolling (3 and 4), the auto save (5) and the hypnogram's
// wait for a paint (6).
#include <algorithm>

#include "bedrock/assertion.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sliderbar.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/calib.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

// The view's timers; the scroll timers' ids are also the kinds of m_nFastScroll.
enum : UINT_PTR {
  kFastBackwardTimer = 1,
  kFastForwardTimer = 2,
  kEpochFastBackwardTimer = 3,
  kEpochFastForwardTimer = 4,
  kAutoSaveTimer = 5,
  kHypnogramTimer = 6,
};

int NumRecordsOf(const CDspFile* file) {
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  return fileSet ? fileSet->GetNumRecords() : 0;
}

}  // namespace

CSliderCtrl* CTraceView::GetPauseSlider() const {
  CMainFrame* main = GetMainFrameWnd();
  if (!main || !main->GetSliderBar().GetSafeHwnd() || !main->GetSliderBar().GetSlider().GetSafeHwnd()) return nullptr;
  return &main->GetSliderBar().GetSlider();
}

// ---- Page scrolling ------------------------------------------------------------------------------------------

void CTraceView::ToggleFastScroll(BOOL forward) {
  const int kind = forward ? static_cast<int>(kFastForwardTimer) : static_cast<int>(kFastBackwardTimer);
  // 1.
  CSliderCtrl* slider = GetPauseSlider();
  const int maximum = slider ? slider->GetRangeMax() : GetNumPauseLengths() - 1;
  const int index = PauseLengthToSliderPos(static_cast<int>(m_nPauseLength));
  // 2. The same command stops; the other direction gives way; epoch scrolling is left alone.
  if (m_nFastScroll == kEpochFastBackwardTimer || m_nFastScroll == kEpochFastForwardTimer) return;
  if (m_nFastScroll == kind) {
    StopFastScroll();
    return;
  }
  if (m_nFastScroll != 0) StopFastScroll();
  // 3. One page at once.
  if (forward)
    OnNextPage();
  else
    OnPreviousPage();
  // 4.
  SetTimer(static_cast<UINT_PTR>(kind), m_nPauseLength + 1, nullptr);
  // 5.
  if (slider) slider->SetPos(maximum - index);
  m_nFastScroll = kind;
}

void CTraceView::OnFastForward() { ToggleFastScroll(TRUE); }
void CTraceView::OnFastBackward() { ToggleFastScroll(FALSE); }

void CTraceView::OnUpdateFastForward(CCmdUI* pCmdUI) {
  pCmdUI->Enable(GetFirstRecord() < NumRecordsOf(GetDspFile()) - 1);
  pCmdUI->SetCheck(m_nFastScroll == kFastForwardTimer);
}

void CTraceView::OnUpdateFastBackward(CCmdUI* pCmdUI) {
  pCmdUI->Enable(GetFirstRecord() > 0);
  pCmdUI->SetCheck(m_nFastScroll == kFastBackwardTimer);
}

void CTraceView::OnPreviousRecord() { OnHScroll(SB_LINELEFT, 0, nullptr); }
void CTraceView::OnNextRecord() { OnHScroll(SB_LINERIGHT, 0, nullptr); }
void CTraceView::OnUpdatePreviousRecord(CCmdUI* pCmdUI) { pCmdUI->Enable(GetFirstRecord() > 0); }
void CTraceView::OnUpdateNextRecord(CCmdUI* pCmdUI) {
  pCmdUI->Enable(GetFirstRecord() < NumRecordsOf(GetDspFile()) - 1);
}

void CTraceView::OnPauseLengthChanged() {
  CSliderCtrl* slider = GetPauseSlider();
  if (!slider) return;
  m_nPauseLength = static_cast<UINT>(SliderPosToPauseLength(GetNumPauseLengths() - slider->GetPos() - 1));
  GetRunningAppCfg().SetPauseLength(static_cast<WORD>(m_nPauseLength));
  // A running scroll goes on at the new pace, without the extra millisecond of a start.
  if (m_nFastScroll >= static_cast<int>(kFastBackwardTimer) && m_nFastScroll <= static_cast<int>(kEpochFastForwardTimer)) {
    KillTimer(static_cast<UINT_PTR>(m_nFastScroll));
    SetTimer(static_cast<UINT_PTR>(m_nFastScroll), m_nPauseLength, nullptr);
  }
}

// ---- The timers ----------------------------------------------------------------------------------------------

void CTraceView::OnTimer(UINT_PTR nIDEvent) {
  CDspFile* file = GetDspFile();
  switch (nIDEvent) {
    case kFastBackwardTimer:
    case kFastForwardTimer: {
      const BOOL forward = nIDEvent == kFastForwardTimer;
      KillTimer(nIDEvent);
      const int first = GetFirstRecord();
      if (forward ? first >= NumRecordsOf(file) - 1 : first <= 0) {
        // The scrolling has reached the end of the recording.
        m_nFastScroll = 0;
        return;
      }
      // While paused the timer ticks on without paging; the step comes before the next pause starts.
      if (!m_bAutoScroll) {
        if (forward)
          OnNextPage();
        else
          OnPreviousPage();
      }
      SetTimer(nIDEvent, m_nPauseLength + 1, nullptr);
      m_nFastScroll = static_cast<int>(nIDEvent);
      return;
    }
    case kEpochFastBackwardTimer:
    case kEpochFastForwardTimer: {
      const int first = GetFirstRecord();
      m_bQuickStagePending = 0;
      if (!m_bAutoScroll) {
        if (nIDEvent == kEpochFastForwardTimer)
          GoToNextEpoch();
        else
          GoToPreviousEpoch();
      }
      // At the first or last epoch, and at every tick while paused, the page stays: the scrolling ends.
      if (GetFirstRecord() == first) {
        KillTimer(nIDEvent);
        m_nFastScroll = 0;
        m_bAutoScroll = 0;
      }
      return;
    }
    case kAutoSaveTimer: {
      if (auto* doc = dynamic_cast<CSigDoc*>(GetDocument())) doc->SaveChanges();
      return;
    }
    case kHypnogramTimer: {
      auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
      if (CHypInfo* info = doc ? doc->GetHypInfo() : nullptr) info->SetWaitForPaint(0);
      return;
    }
    default:
      KvtDumpStack();
      KvtAssert(nullptr, "tracevw", 12208);
      return;
  }
}

// ---- Cancel mode ---------------------------------------------------------------------------------------------

LRESULT CTraceView::OnCancelModeMessage(WPARAM, LPARAM) {
  Default();
  OnCancelMode();
  return 0;
}

void CTraceView::OnCancelMode() {
  if (m_nFastScroll != 0) {
    KillTimer(static_cast<UINT_PTR>(m_nFastScroll));
    m_nFastScroll = 0;
  }
  CChannelBar* bar = GetChannelBar();
  if (bar && bar->GetSafeHwnd()) bar->ClearSelectedChan(1);
}

// ---- Calibration ------------------------------------------------------------------------------------------

void CTraceView::UpdateBposLevels() {
  // Halfway between two thresholds (signed halving toward zero); without body positions they stay. A
  // calibration of fewer than five positions sets the levels its thresholds reach; the others stay.
  const CDspFile* file = GetDspFile();
  const CCalibration* calibration = file ? file->GetCalibration() : nullptr;
  if (!calibration || calibration->GetNumBpos() == 0) return;
  const int count = static_cast<int>(std::min(calibration->GetNumBpos(), 5u));
  int t[5] = {};
  for (int i = 0; i < count; ++i) t[i] = calibration->GetBposThresAt(static_cast<UINT>(i));
  if (count < 2) return;
  m_wBposLevel[1] = static_cast<WORD>(t[1] - (t[1] - t[0]) / 2);
  m_wBposLevel[0] = m_wBposLevel[1];
  for (int i = 2; i < count; ++i) m_wBposLevel[i] = static_cast<WORD>(t[i] - (t[i] - t[i - 1]) / 2);
}

void CTraceView::OnCalibration() {
  CDspFile* file = GetDspFile();
  if (CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr) fileSet->OnCalibration(-1);
  UpdateBposLevels();
}

// ---- Automatic saving -------------------------------------------------------------------------------------

void CTraceView::OnStartAutoSave() {
  CTraceFrame* frame = GetTraceFrame(12170);
  auto* main = frame ? dynamic_cast<CMainFrame*>(frame->GetParentFrame()) : nullptr;
  if (!main) return;
  const UINT minutes = main->GetAutoSaveInterval();
  if (minutes != 0) m_nAutoSaveTimer = static_cast<UINT>(SetTimer(kAutoSaveTimer, minutes * 60u * 1000u, nullptr));
}

void CTraceView::OnStopAutoSave() {
  // The id stays: stopping the view's timers and tools clears it.
  if (m_nAutoSaveTimer) KillTimer(m_nAutoSaveTimer);
}

// ---- The section editor ----------------------------------------------------------------------------------

LRESULT CTraceView::OnSectionDlgClosed(WPARAM, LPARAM lParam) {
  if (auto* doc = dynamic_cast<CSigDoc*>(GetDocument())) doc->OnSectionDlgClosed(reinterpret_cast<CWnd*>(lParam));
  return 0;
}
