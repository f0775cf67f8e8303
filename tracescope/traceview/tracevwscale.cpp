// The trace view's time scales and sensitivity commands: the four recent time scales of the "&Time Scale"
// menu, Show All Data with its label, the time-scale dialog, the next fitting scale (Ctrl+T), what the screen
// allows of a scale, the sensitivity steps, the LTM section bar and the window's creation.
#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sensitivitybar.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/tracepane.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/display/timescaledlg.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

constexpr UINT kFirstTimeScaleCmd = 32979;
constexpr UINT kLastTimeScaleCmd = 32982;
constexpr UINT kRecentTimeScales = kLastTimeScaleCmd - kFirstTimeScaleCmd + 1;
// The points per record of a Show All Data page, and the value the recent list keeps for it.
constexpr UINT kScaleShowAllPoints = 64;

// Texts: "page", "Show All Data (%.1f mm/sec)", "Show All Data (%.1f s/page)".
constexpr UINT kPageText = 5158;
constexpr UINT kShowAllMMsText = 61356;
constexpr UINT kShowAllSecondsText = 61357;

CString LoadScaleText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

void ReportScaleLine(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, "tracevw", line);
}

// The samples one screen width holds at 97 samples a pixel, in whole seconds of the recording's base
// frequency (the screen's measure of a page).
UINT ScreenSeconds(UINT baseFrequency) {
  const UINT width = static_cast<UINT>(std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), 0));
  return width * 97 / std::max(baseFrequency, 1u);
}

}  // namespace

// ---- Screen limits ----------------------------------------------------------------------------------------

UINT CTraceView::GetMinSpeed() const {
  const CDspFile* file = GetDspFile();
  // A screen holding less than a second counts as one second.
  const UINT seconds = std::max(ScreenSeconds(file ? file->GetBaseFrequency() : 0), 1u);
  const float screenMm = static_cast<float>(GetSystemMetrics(SM_CXFULLSCREEN)) / KvtGetLogPixelsX();
  const float speed = screenMm / static_cast<float>(seconds);
  return speed < 1.0f ? 1 : static_cast<UINT>(speed);
}

UINT CTraceView::GetMaxSecondsPerPage() const {
  const CDspFile* file = GetDspFile();
  return ScreenSeconds(file ? file->GetBaseFrequency() : 0) + 1;
}

void CTraceView::RedrawPageArea() {
  if (m_pDrawInfo) {
    InvalidateRect(&m_pDrawInfo->m_rcPage, TRUE);
    InvalidateRect(&m_pDrawInfo->m_rcSectionStrip, TRUE);
  }
  m_bRedrawPage = TRUE;
}

// ---- Recent time scales -----------------------------------------------------------------------------------

void CTraceView::OnTimeScale(UINT nID) {
  CAppCfg& cfg = GetRunningAppCfg();
  // 1.
  m_nTimeScaleCmd = nID;
  const WORD value = cfg.GetTimeScale(static_cast<int>(nID - kFirstTimeScaleCmd));
  // 2. Before the scale changes: the next paint computes the points again for the new scale.
  if (CDspFile* file = GetDspFile()) file->SetPointsPerRecord(static_cast<int>(ComputePointsPerRecord(value)));
  // 3.
  BOOL changed = m_bShowAllData;
  m_bShowAllData = FALSE;
  // 4.
  UINT& current = m_bTimeScaleMMs ? m_nSpeed : m_nSecondsPerPage;
  if (value != current) {
    current = value;
    cfg.SetLastTimeScaleUsed(value);
    changed = TRUE;
  }
  // 5.
  if (changed) {
    cfg.SetTimeScaleTypeMMs(m_bTimeScaleMMs);
    RedrawPageArea();
    UpdateStatusText();
  }
  // 6.
  cfg.MoveTimeScaleToFront(value);
  cfg.SetShowAllTimeScale(0);
  RefreshZoomTool();
}

void CTraceView::OnUpdateTimeScale(CCmdUI* pCmdUI) {
  const UINT index = pCmdUI->m_nID - kFirstTimeScaleCmd;
  if (index >= kRecentTimeScales) {
    ReportScaleLine(6960);
    return;
  }
  const UINT value = GetRunningAppCfg().GetTimeScale(static_cast<int>(index));
  CString text;
  if (m_bTimeScaleMMs) {
    const UINT least = GetMinSpeed();
    pCmdUI->SetCheck(!m_bShowAllData && value >= least && value == m_nSpeed ? 1 : 0);
    pCmdUI->Enable(value >= least);
    text.Format("&%d   %d mm/s", index + 1, value);
  } else {
    const UINT most = GetMaxSecondsPerPage();
    pCmdUI->SetCheck(!m_bShowAllData && value <= most && value == m_nSecondsPerPage ? 1 : 0);
    pCmdUI->Enable(value <= most);
    text.Format("&%d   %d s/%s", index + 1, value, LoadScaleText(kPageText).GetString());
  }
  pCmdUI->SetText(text);
  UpdateShowAllDataText();
  UpdateStatusText();
}

void CTraceView::OnNextTimeScale() {
  CAppCfg& cfg = GetRunningAppCfg();
  UINT id = kFirstTimeScaleCmd;
  if (!m_bShowAllData) {
    // Round the recent list from the scale after the current one; when none of the four fits the screen,
    // the scale stays.
    const UINT least = GetMinSpeed();
    const UINT most = GetMaxSecondsPerPage();
    BOOL found = FALSE;
    id = m_nTimeScaleCmd;
    for (UINT step = 0; step < kRecentTimeScales && !found; ++step) {
      id = id >= kLastTimeScaleCmd || id < kFirstTimeScaleCmd ? kFirstTimeScaleCmd : id + 1;
      const UINT value = cfg.GetTimeScale(static_cast<int>(id - kFirstTimeScaleCmd));
      found = m_bTimeScaleMMs ? value >= least : value <= most;
    }
    if (!found) return;
  }
  OnTimeScale(id);
}

// ---- Show All Data ----------------------------------------------------------------------------------------

void CTraceView::OnShowAllData() {
  // 1.
  if (m_bShowAllData) return;
  // 2.
  m_nSpeed = 0;
  m_nSecondsPerPage = 0;
  m_bShowAllData = TRUE;
  // 3.
  if (CDspFile* file = GetDspFile()) {
    file->SetTimeScaleTypeMMs(-1);
    file->SetPointsPerRecord(static_cast<int>(kScaleShowAllPoints));
  }
  // 4.
  RedrawPageArea();
  // 5.
  UpdateStatusText();
  UpdateShowAllDataText();
  // 6. The 64 points a record of the whole recording are no scale the reader chose: the recent scales
  // stay as they were.
  CAppCfg& cfg = GetRunningAppCfg();
  cfg.SetShowAllTimeScale(m_bShowAllData);
  // 7.
  RefreshZoomTool();
}

void CTraceView::UpdateShowAllDataText() {
  CTraceFrame* frame = GetTraceFrame(10831);
  if (!frame) return;
  const CDspFile* file = GetDspFile();
  const double f = file ? file->GetBaseFrequency() : 0;
  const double right = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.right;
  // A page without width or a recording without frequency has no scale to show.
  const double seconds = f > 0 && right > 0 ? right / f : 0.0;
  CString text;
  if (m_bTimeScaleMMs) {
    const float mm = static_cast<float>(right / KvtGetLogPixelsX());
    const double speed = seconds > 0 ? mm / static_cast<float>(seconds) : 0.0;
    text.Format(LoadScaleText(kShowAllMMsText), speed);
  } else {
    text.Format(LoadScaleText(kShowAllSecondsText), seconds);
  }
  frame->SetShowAllDataText(text);
}

void CTraceView::OnUpdateShowAllData(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  const double f = file ? file->GetBaseFrequency() : 0;
  BOOL fits = TRUE;
  if (m_bTimeScaleMMs) {
    const double width = GetSystemMetrics(SM_CXFULLSCREEN);
    const float mm = static_cast<float>(width / KvtGetLogPixelsX());
    const double seconds = f > 0 ? width / f : 0.0;
    fits = seconds > 0 && mm / seconds >= GetMinSpeed();
  } else {
    const double right = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.right;
    fits = f > 0 && right / f <= GetMaxSecondsPerPage();
  }
  if (!fits) {
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
    return;
  }
  pCmdUI->SetCheck(m_bShowAllData ? 1 : 0);
}

// ---- The time-scale dialog --------------------------------------------------------------------------------

void CTraceView::OnMoreTimeScales() {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  if (!fileSet || !doc) return;
  CAppCfg& cfg = GetRunningAppCfg();
  // 1.
  const UINT samplesRecord = fileSet->GetSamplesRecord();
  const UINT f = file->GetBaseFrequency();
  CRect page;
  GetPageRect(&page);
  const UINT least = GetMinSpeed();
  const UINT most = GetMaxSecondsPerPage();
  // 2. The page lengths in order up to the first the screen cannot show.
  m_arrSecPgScales.RemoveAll();
  for (int i = 0; i < cfg.GetNumSecPgTimeScales(); ++i) {
    const WORD value = cfg.GetSecPgTimeScaleAt(i);
    if (value > most) break;
    m_arrSecPgScales.Add(value);
  }
  // 3. Every speed the screen can show.
  m_arrMMSecScales.RemoveAll();
  for (int i = 0; i < cfg.GetNumMMSecTimeScales(); ++i) {
    const WORD value = cfg.GetMMSecTimeScaleAt(i);
    if (value >= least) m_arrMMSecScales.Add(value);
  }
  // 4. (5. Cancel ends here.)
  CTimeScaleDlg dlg(samplesRecord, f, static_cast<UINT>(std::max(page.Width(), 0)), m_bTimeScaleMMs,
                    m_arrMMSecScales, m_arrSecPgScales, static_cast<int>(m_nSpeed),
                    static_cast<int>(m_nSecondsPerPage), static_cast<int>(least), static_cast<int>(most), 1,
                    nullptr, 0);
  if (dlg.DoModal() != IDOK) return;
  // 6.1
  dlg.GetMMSecondArray(m_arrMMSecScales);
  dlg.GetSecondsPageArray(m_arrSecPgScales);
  doc->SetNumMMSecScales(static_cast<int>(m_arrMMSecScales.GetSize()));
  for (INT_PTR i = 0; i < m_arrMMSecScales.GetSize(); ++i) doc->SetMMSecScaleAt(static_cast<int>(i), m_arrMMSecScales[i]);
  doc->SetNumSecPgScales(static_cast<int>(m_arrSecPgScales.GetSize()));
  for (INT_PTR i = 0; i < m_arrSecPgScales.GetSize(); ++i) doc->SetSecPgScaleAt(static_cast<int>(i), m_arrSecPgScales[i]);
  // 6.2
  const BOOL mms = dlg.GetTimeScaleMmSec() ? TRUE : FALSE;
  BOOL changed = mms != (m_bTimeScaleMMs ? TRUE : FALSE);
  m_bTimeScaleMMs = mms;
  // 6.3 The chosen scale leads the recent scales of its own kind: the configuration takes the kind first,
  // so that 60 s a page does not come back as 60 mm/s.
  const UINT chosen = m_bTimeScaleMMs ? dlg.GetNumMMSeconds() : dlg.GetNumSecondsPage();
  cfg.SetTimeScaleTypeMMs(m_bTimeScaleMMs);
  cfg.MoveTimeScaleToFront(static_cast<WORD>(chosen));
  // 6.4
  UINT& current = m_bTimeScaleMMs ? m_nSpeed : m_nSecondsPerPage;
  if (chosen != current) {
    current = chosen;
    changed = TRUE;
  }
  cfg.SetLastTimeScaleUsed(static_cast<int>(current));
  const UINT points = ComputePointsPerRecord(current);
  // 6.5
  cfg.SetTimeScaleTypeMMs(m_bTimeScaleMMs);
  file->SetPointsPerRecord(static_cast<int>(points));
  // 6.6
  if (changed) {
    file->SetPointsPerRecord(static_cast<int>(points));
    cfg.MoveTimeScaleToFront(static_cast<WORD>(current));
    Invalidate(TRUE);
    m_bRedrawPage = TRUE;
  }
  // 6.7
  UpdateStatusText();
  m_bShowAllData = FALSE;
  cfg.SetShowAllTimeScale(0);
  RefreshZoomTool();
}

// ---- Sensitivity ------------------------------------------------------------------------------------------

void CTraceView::StepSensitivities(BOOL increase) {
  CDspFile* file = GetDspFile();
  CSensitivityBar* bar = GetSensitivityBar();
  // 1.
  const int type = bar ? static_cast<int>(bar->GetTypeForSensitivity()) : 0;
  // 2.
  const int changed = !file ? 0 : increase ? file->IncreaseSensitivities(type) : file->DecreaseSensitivities(type);
  // 3.
  if (changed) {
    FillChannelBar();
    FillSensitivityBar(FALSE);
    RedrawPageArea();
  }
  // 4.
  RefreshZoomTool();
}

void CTraceView::OnIncreaseSensitivity() { StepSensitivities(TRUE); }

void CTraceView::OnDecreaseSensitivity() { StepSensitivities(FALSE); }

// ---- LTM section bar, colour scales and creation ----------------------------------------------------------

void CTraceView::OnSectionBar() {
  // 1.
  m_bDisplaySections = !m_bDisplaySections;
  if (m_pLayout) m_pLayout->SetSectionsOn(m_bDisplaySections);
  GetRunningAppCfg().SetDisplaySectionsOn(m_bDisplaySections);
  RecalcLayout();
  // 2.
  if (m_bDisplaySections) RefreshChannelBarTime();
  // 3.
  FillChannelBar();
  RecalcLayout();
  if (auto* pane = dynamic_cast<CTracePane*>(GetParent())) pane->RecalcLayout();
  Invalidate(TRUE);
  m_bRedrawPage = TRUE;
  UpdateWindow();
  RefreshZoomTool();
}

void CTraceView::OnUpdateSectionBar(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_nSections > 0);
  pCmdUI->SetCheck(m_bDisplaySections ? 1 : 0);
}

// The voltage map's colour scales do nothing while a trace view is active.
void CTraceView::OnColourScale(UINT) {}

int CTraceView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  if (!context) {
    ReportScaleLine(6472);
    return 0;
  }
  m_pSourceView = dynamic_cast<CTraceView*>(context->m_pLastView);
  if (context->m_pLastView && !m_pSourceView) ReportScaleLine(6474);
  return 0;
}
