// The trace view's keyboard and mouse wheel: the keys that move the page, step records and epochs, switch
// montages and time scales, add a free-text comment, delete the event under the pointer and scale the
// selected channels to their bands (F12). The keys of the accelerator tables become commands before they
// reach the view.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/ui/app.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/display/sensitivitysettings.h"
#include "workbench/reviewbars/annotedlg.h"

namespace {

// Commands the keys stand for.
constexpr UINT kFirstPageCmd = 61252;
constexpr UINT kLastPageCmd = 61253;
constexpr UINT kNextPageCmd = 61254;
constexpr UINT kPreviousPageCmd = 61255;
constexpr UINT kPreviousRecordCmd = 32816;
constexpr UINT kNextRecordCmd = 32817;
constexpr UINT kPreviousEpochCmd = 32968;
constexpr UINT kNextEpochCmd = 32969;
constexpr UINT kKeysRecordingMontageCmd = 32776;

// The comment group.
constexpr const char* kCommentGroupId = "99E65CBA-9E82-417A-90A7-B398116464A2";

// The histogram of the automatic scaling.
constexpr int kBins = 1000;

// The comment group of the recording; when missing it is made, unless a group has its default name.
const CStatusGroup* FindOrMakeCommentGroup(CVSigFile* fileSet) {
  if (const CStatusGroup* group = CTraceView::FindGroupById(fileSet, kCommentGroupId, TRUE)) return group;
  if (CTraceView::IsGroupNameTaken(fileSet, kCommentGroupId)) return nullptr;
  auto* group = new CStatusGroup(kCommentGroupId, GetDefaultGroupName(kCommentGroupId), GetDefaultGroupDesc(kCommentGroupId), 3, 0, 0, 0xFFFFFFFF, "",
                                 0x0000FFFF, 7, 1, 1);
  fileSet->AddGroup(group);
  return group;
}

}  // namespace

// ---- Keys ---------------------------------------------------------------------------------------------------

void CTraceView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt;
  (void)nFlags;
  if (m_bDragGoToMark) return;
  // The Control key as it was when this key went down.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const auto send = [this](UINT command) { SendMessage(WM_COMMAND, command, 0); };
  switch (nChar) {
    case VK_ESCAPE:
      if (auto* zoom = dynamic_cast<CEEGZoomTool*>(m_pTool)) zoom->CloseZoomFrame(FALSE);
      else if (auto* channelZoom = dynamic_cast<CChannelZoomTool*>(m_pTool)) channelZoom->CloseZoomFrame(FALSE);
      break;
    case VK_SPACE:
      if (m_nFastScroll >= 1 && m_nFastScroll <= 4) m_bAutoScroll = !m_bAutoScroll;
      break;
    case VK_PRIOR:
      send(kPreviousPageCmd);
      break;
    case VK_NEXT:
      send(kNextPageCmd);
      break;
    case VK_HOME:
      send(kFirstPageCmd);
      break;
    case VK_END:
      send(kLastPageCmd);
      break;
    case VK_LEFT:
      send(kPreviousRecordCmd);
      break;
    case VK_RIGHT:
      send(kNextRecordCmd);
      break;
    case VK_UP:
      send(kPreviousEpochCmd);
      m_bEpochStep = TRUE;
      break;
    case VK_DOWN:
      send(kNextEpochCmd);
      m_bEpochStep = TRUE;
      break;
    case VK_INSERT:
      if (!AddCommentAtPageMiddle()) return;
      break;
    case VK_DELETE:
      if (!DeleteEventUnderPointer()) return;
      break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      if (ctrl) OnMontage(kKeysRecordingMontageCmd + (nChar - '1'));
      break;
    case '0':
      if (ctrl) OnMontage(kKeysRecordingMontageCmd + 9);
      break;
    case 'M':
      if (ctrl) OnNextMontage();
      break;
    case 'T':
      if (ctrl) OnNextTimeScale();
      break;
    case VK_F12:
      AutoScaleSelectedChannels();
      break;
    default:
      return;
  }
  // The tool's marks are drawn over a fresh page.
  if (m_pTool && !dynamic_cast<CVoltageMapCursorTool*>(m_pTool)) m_bRedrawPage = TRUE;
}

BOOL CTraceView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  (void)nFlags;
  (void)pt;
  Default();
  const BOOL page = GetRunningAppCfg().GetWheelScrollOnePage();
  if (zDelta < 0)
    OnHScroll(page ? SB_PAGEDOWN : SB_LINEDOWN, 0, nullptr);
  else
    OnHScroll(page ? SB_PAGEUP : SB_LINEUP, 0, nullptr);
  return TRUE;
}

// The page is painted from the page context whole; nothing is erased first.
BOOL CTraceView::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- Comments and deletion ----------------------------------------------------------------------------------

BOOL CTraceView::AddCommentAtPageMiddle() {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  // 1.
  if (!fileSet || !doc || fileSet->IsReadOnly()) return FALSE;
  // 2.
  CAnnoteDlg dlg(this);
  dlg.SetString(doc->GetLastAnnotation());
  if (dlg.DoModal() != IDOK) return FALSE;
  // 3.
  const CStatusGroup* group = FindOrMakeCommentGroup(fileSet);
  if (!group) return FALSE;
  // 4.
  const CString comment = dlg.GetCommentString();
  const CString annotation = dlg.GetAnnotationString();
  doc->SetLastAnnotation(annotation);
  // 5. The middle of the page.
  CRect page;
  GetPageRect(&page);
  LONG point = 0;
  if (page.right != 0) point = (XToPoint(page.left) + XToPoint(page.right - 1)) / 2;
  // 6.
  const LONG sample = file->DisplayPointToSample(point);
  const CSDateTime time = file->GetClockTimeAtPoint(point);
  auto* item = new CStatusItem(const_cast<CStatusGroup*>(group), sample, time, sample, time,
                               group->GetGroupChannel(), annotation, comment, group->GetGroupColor(), 1);
  file->AddStatusItem(item);
  Invalidate(FALSE);
  return TRUE;
}

BOOL CTraceView::DeleteEventUnderPointer() {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet || fileSet->IsReadOnly() || m_bDragItemMove || m_bDragItemEnd || m_bDragItemBegin) return FALSE;
  const CStatusItem* item = m_AnnTipList.GetCurrentEvent();
  const CStatusGroup* group = item ? item->GetGroup() : nullptr;
  if (!group || !(group->GetGroupAccess() & 0x4)) return FALSE;
  file->DeleteStatusItem(const_cast<CStatusItem*>(item), TRUE);
  m_bRedrawPage = TRUE;
  Invalidate(FALSE);
  return TRUE;
}

// ---- Automatic scaling --------------------------------------------------------------------------------------

BOOL CTraceView::AutoScaleSelectedChannels(BOOL rebuildSensitivityBar) {
  CRect client;
  GetClientRect(&client);
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  // 1.
  if (client.Width() < 1 || client.Height() < 1 || !montage) return FALSE;
  // 2.
  const int channels = static_cast<int>(montage->GetNumChannels());
  for (int c = 0; c < channels; ++c)
    if (file->IsChannelSelected(c) && file->IsChannelShown(c)) AutoScaleChannel(c);
  // 3.
  FillSensitivityBar(rebuildSensitivityBar);
  FillChannelBar();
  m_bRedrawPage = TRUE;
  Invalidate(TRUE);
  return TRUE;
}

void CTraceView::AutoScaleChannel(int channel) {
  CDspFile* file = GetDspFile();
  if (!file) return;
  const float magnitude = ComputeAutoSensitivity(channel);
  // A negative sensitivity draws the channel inverted, and stays so.
  file->SetSensitivity(channel, file->GetSensitivity(channel) < 0 ? -magnitude : magnitude);
}

float CTraceView::ComputeAutoSensitivity(int channel) {
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage) return 0.0f;
  // 1.
  const CSensitivitySettings* settings = CSensitivitySettings::GetInstance();
  const UINT type = montage->GetType(static_cast<UINT>(channel));
  const UINT n = settings->GetNumSensitivityLevels(type);
  const auto level = [settings, type](UINT k) { return settings->GetSensitivityLevelAt(type, k); };
  // 2. The channel's values over the page.
  const int row = file->GetChannelRow(channel);
  CRect page;
  GetPageRect(&page);
  float low = FLT_MAX;
  float high = -FLT_MAX;
  LONG first = 0;
  LONG last = 0;
  std::vector<float> values;
  if (page.right != 0) {
    first = XToPoint(page.left);
    last = XToPoint(page.right - 1);
    values.reserve(static_cast<size_t>(std::max<LONG>(last - first, 0)));
    for (LONG p = first; p < last; ++p) {
      const float v = file->GetDisplayValue(static_cast<int>(p), row, nullptr);
      values.push_back(v);
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // Nothing read: the channel keeps its baseline.
  if (values.empty()) return level(0);
  // 3. A flat channel.
  if (high == low) {
    file->SetBaseLine(channel, (high + low) / 2);
    return level(0);
  }
  // 4. The histogram.
  std::vector<int> bins(kBins, 0);
  const double range = static_cast<double>(high) - low;
  for (const float v : values) {
    int bin = kBins - 1;
    if (v < high) bin = std::min(static_cast<int>(std::floor((v - low) * kBins / range)), kBins - 1);
    ++bins[static_cast<size_t>(bin)];
  }
  // 5. The tails are cut while they hold less than the artefact percentage; the percentages add up as
  // fractions, so that bins of few values count too.
  const double total = static_cast<double>(last - first + 1);
  double cut = 0.0;
  int lo = 0;
  int hi = kBins - 1;
  while (cut < m_nArtifactPercent && lo + 1 < hi) {
    if (bins[static_cast<size_t>(lo)] < bins[static_cast<size_t>(hi)]) {
      cut += bins[static_cast<size_t>(lo)] * 100.0 / total;
      ++lo;
    } else {
      cut += bins[static_cast<size_t>(hi)] * 100.0 / total;
      --hi;
    }
  }
  const float step = static_cast<float>(range) / kBins;
  low += step * static_cast<float>(lo);
  high -= step * static_cast<float>(kBins - hi);
  // 6.
  file->SetBaseLine(channel, (high + low) / 2);
  // 7. The largest level whose trace overflows the band decides: the next one up fits.
  CRect band;
  GetChannelBand(&band, row);
  const float h = static_cast<float>(band.Height());
  const float r = high - low;
  const float pixelsPerMm = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_fPixelsPerMmY;
  for (UINT k = n > 0 ? n - 1 : 0; k >= 1; --k) {
    if (h < r * (pixelsPerMm / level(k))) return k + 1 < n ? level(k + 1) : level(k);
  }
  return level(0);
}
