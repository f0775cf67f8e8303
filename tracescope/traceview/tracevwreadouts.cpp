// The trace view's read-outs: the channel bar in its pane, the main frame's sensitivity bar and the first
// pane of the status bar. They are rewritten whole, never patched.
#include <cmath>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sensitivitybar.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/tracepane.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// Only these four low bits count as a channel bar style. A stored value of 0x10 has none of them
// (0x10 & 0xF is 0) and is handled as no style.
constexpr UINT kStyleBits = 0x1 | 0x2 | 0x4 | 0x8;

CString LoadReadoutText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

// The dynamic casts pick out the two zoom tools. With another tool, or none, nothing happens, so
// callers need not check first.
void CTraceView::RefreshZoomTool() {
  if (!m_pTool) return;
  if (auto* zoom = dynamic_cast<CEEGZoomTool*>(m_pTool)) zoom->Refresh();
  if (auto* zoom = dynamic_cast<CChannelZoomTool*>(m_pTool)) zoom->Refresh();
}

// Rebuilds the bar from the display file. It has to be emptied before channels are added, or a
// second call would append them again. The pane is laid out last, when style, channels and margins
// are set.
void CTraceView::FillChannelBar() {
  CChannelBar* bar = GetChannelBar();
  CDspFile* file = GetDspFile();
  if (!bar || !bar->GetSafeHwnd() || !file) return;
  // 1. The style.
  bar->Empty();
  CAppCfg& cfg = GetRunningAppCfg();
  const UINT style = cfg.GetChannelBarStyle();
  // Without a known style bit the four style flags are cleared and 0 is written back to the
  // configuration, so other bits of the stored value are dropped too.
  if ((style & kStyleBits) == 0) {
    bar->SetStyle(0);
    m_bChanBarStyle1 = m_bChanBarStyle2 = m_bChanBarStyle4 = m_bChanBarStyle8 = FALSE;
    cfg.SetChannelBarStyle(0);
    if (m_pSensiUpDownDlg) bar->ClearSelectedChan(1);
  } else {
    bar->SetStyle(style);
  }
  // 2. The channels of the montage with their own filters or their type's.
  const CLogicalMontage* montage = file->GetMontage();
  const UINT channels = montage ? montage->GetNumChannels() : 0;
  for (UINT i = 0; i < channels; ++i) {
    const int c = static_cast<int>(i);
    const UINT type = montage->GetType(i);
    CString low, high;
    int notch = 0;
    // A channel's own filters win over those of its type. A type outside the per-type range leaves
    // both filter texts empty and the notch at 0.
    if (file->GetFiltersOn(c)) {
      low = file->GetLowFilter(c);
      high = file->GetHighFilter(c);
      notch = file->GetNotchOn(c);
    } else if (type < static_cast<UINT>(CDspFile::kNumTypes)) {
      low = file->GetLowFilterOfType(static_cast<int>(type));
      high = file->GetHighFilterOfType(static_cast<int>(type));
      notch = file->GetNotchOfType(static_cast<int>(type));
    }
    bar->AddChannel(montage->GetLabel(i), montage->GetFrequency(i), file->GetSensitivity(c), montage->GetUnit(i), type,
                    file->GetBaseLine(c), file->IsWideChannel(c), file->GetGridOn(c), file->IsChannelShown(c),
                    file->GetDigitalROOn(c), file->IsChannelSelected(c), file->GetTraceColor(c), file->GetFiltersOn(c),
                    low, high, notch);
  }
  // 3. The per-type tables as they are.
  CString lows[CDspFile::kNumTypes + 1];
  // The arrays have kNumTypes + 1 entries because the loop below includes index kNumTypes itself;
  // its bound and these sizes must change together.
  CString highs[CDspFile::kNumTypes + 1];
  int notches[CDspFile::kNumTypes + 1];
  for (int t = 0; t <= CDspFile::kNumTypes; ++t) {
    lows[t] = file->GetLowFilterOfType(t);
    highs[t] = file->GetHighFilterOfType(t);
    notches[t] = file->GetNotchOfType(t);
  }
  bar->SetSelectionsPerType(lows, highs, notches);
  // 4. Its lines face the rows of the page: they are the rows of the view's own layout.
  UINT top = 0, bottom = 0;
  if (m_pLayout) m_pLayout->GetTracesBand(top, bottom);
  bar->SetMargins(static_cast<int>(top), GetSystemMetrics(SM_CXHSCROLL));
  ShareLayoutWithChannelBar();
  // 5.
  if (auto* pane = dynamic_cast<CTracePane*>(GetParent())) pane->RecalcLayout();
  RefreshZoomTool();
}

void CTraceView::ShareLayoutWithChannelBar() {
  CChannelBar* bar = GetChannelBar();
  if (!m_pLayout || !bar || !bar->GetSafeHwnd() || !GetSafeHwnd()) return;
  // The bar and the view sit side by side in their pane, each with its own client origin. While a print
  // job lays the page out in the view's layout, the screen's is the saved one.
  CPoint origin(0, 0);
  // Converts the top of the view's client area into the bar's client coordinates. With the view
  // starting at screen y 120 and the bar at 100, origin.y becomes 20, the offset handed over with
  // the layout.
  ClientToScreen(&origin);
  bar->ScreenToClient(&origin);
  bar->SetVerticalLayout(m_pScreenLayout ? *m_pScreenLayout : *m_pLayout, origin.y);
}

void CTraceView::RefreshChannelBarTime() {
  CChannelBar* bar = GetChannelBar();
  CDspFile* file = GetDspFile();
  if (!bar || !bar->GetSafeHwnd() || !file) return;
  const CSDateTime time = file->GetTimeAtPoint(GetFirstPoint(TRUE));
  if (GetRunningAppCfg().GetElapsedTime()) {
    // The days are passed as 0, so the span carries only the hour, minute, second and millisecond
    // fields of the time.
    bar->SetElapsedTime(CSTimeSpan(0, static_cast<int>(time.GetHour()), static_cast<int>(time.GetMinute()),
                                   static_cast<int>(time.GetSecond()), static_cast<int>(time.GetMilliSecond())));
    if (auto* pane = dynamic_cast<CTracePane*>(GetParent())) pane->RecalcLayout();
  } else {
    bar->SetRealTime(time);
  }
  // Paints the pending area at once instead of waiting for the next paint message.
  bar->UpdateWindow();
}

// Several views can share one document, so matching the active document is not enough: the view
// must also be the active one of the active frame.
BOOL CTraceView::IsStatusWriter() const {
  CMainFrame* main = GetMainFrameWnd();
  if (!main || !GetDocument()) return FALSE;
  CFrameWnd* active = main->GetActiveFrame();
  return main->GetActiveDocument() == GetDocument() && active && active->GetActiveView() == this;
}

// Besides writing the text this may store the time-line step in the display file. Both are skipped
// when the view is not the status writer.
void CTraceView::UpdateStatusText() {
  CDspFile* file = GetDspFile();
  if (!file || !IsStatusWriter()) return;
  auto* main = dynamic_cast<CMainFrame*>(GetMainFrameWnd());
  if (!main) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 5519);
    return;
  }
  // 1.
  const CSDateTime time = file->GetTimeAtPoint(GetFirstPoint(TRUE));
  // 2. The time-line interval.
  const double width = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.Width();
  // A base frequency of 0 becomes 1, which keeps the divisions below defined.
  const double base = file->GetBaseFrequency() ? file->GetBaseFrequency() : 1;
  const double mm = KvtGetLogPixelsX();
  const double interval = GetTimeLineStep(static_cast<int>(width));
  if (!GetRunningAppCfg().GetTimelinesInSeconds()) file->SetTimeLineStep(static_cast<float>(interval));
  // 3.
  CString intervalText;
  if (interval > 0)
    intervalText.Format("%.1f", interval);
  else
    intervalText = LoadReadoutText(5040);
  // 4.
  const CLogicalMontage* montage = file->GetMontage();
  const CString name = montage ? montage->GetMontageName() : "";
  const CString timeText = time.AsString(2);
  CString message;
  if (m_bShowAllData) {
    // Show All Data sets the speed and the seconds per page to 0, so the scale is worked out from
    // the page, one pixel counting as one sample. 1920 pixels at a base frequency of 200 give 9.6
    // seconds; at 4 pixels per mm that is 480 mm, or 50 mm per second.
    CString scale;
    if (m_bTimeScaleMMs)
      scale.Format(LoadReadoutText(61358), (width / mm) / (width / base));
    else
      scale.Format(LoadReadoutText(61359), width / base);
    message.Format(LoadReadoutText(61355), name.GetString(), timeText.GetString(), scale.GetString(), intervalText.GetString());
  } else if (m_bTimeScaleMMs) {
    message.Format(LoadReadoutText(5156), name.GetString(), timeText.GetString(), static_cast<int>(m_nSpeed),
                   intervalText.GetString());
  } else {
    message.Format(LoadReadoutText(5157), name.GetString(), timeText.GetString(), static_cast<int>(m_nSecondsPerPage),
                   intervalText.GetString());
  }
  // 5.
  main->SetStatusMessage(0, message);
}

// Clears the pane without asking IsStatusWriter, so an inactive view calling it also wipes the
// text of the active one.
void CTraceView::ClearStatusText() {
  auto* main = dynamic_cast<CMainFrame*>(GetMainFrameWnd());
  if (!main) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 5647);
    return;
  }
  main->SetStatusMessage(0, "");
}

// With rebuild the entries are made anew, one per shown row; otherwise only their sensitivities
// are updated. Pass TRUE when the shown rows or their order change, since the update leaves type
// and unit alone.
void CTraceView::FillSensitivityBar(BOOL rebuild) {
  CSensitivityBar* bar = GetSensitivityBar();
  CDspFile* file = GetDspFile();
  if (!bar || !file) return;
  const CLogicalMontage* montage = file->GetMontage();
  const int rows = file->GetNumShownRows();
  if (rebuild) {
    bar->Clear();
    if (rows > 128) {
      KvtDumpStack();
      KvtAssert(nullptr, "tracevw", 5692);
    }
    for (int r = 0; r < rows && r < 128; ++r) {
      // Entry r of the bar stands for row r, not for channel r. The update loop below relies on
      // the same mapping.
      const int c = file->GetRowChannel(r);
      const UINT channel = static_cast<UINT>(c);
      bar->AddChannel(montage ? montage->GetType(channel) : 0, montage ? montage->GetUnit(channel) : 0,
                      file->GetSensitivity(c));
    }
    return;
  }
  // Bounded by the entries as well as the rows: with 130 rows and 128 entries, only rows 0 to 127
  // are updated.
  for (int r = 0; r < rows && r < static_cast<int>(bar->GetEntryCount()); ++r)
    bar->SetChannelSensitivity(static_cast<UINT>(r), file->GetSensitivity(file->GetRowChannel(r)));
  bar->Invalidate(FALSE);
}
