/*
 * Keeps a highlighted row and a set of selected channels, and draws both over the page. Mouse
 * moves set the row, drags add channels to the set through Show, and the context menu removes them
 * or sends them on as one line of quoted values. Rows are positions on the page and channels are
 * indexes in the montage; RowChannel and GetChannelRow translate between them. The first Show
 * saves the colour setting and switches it off, and the destructor puts it back.
 */
#include "tracescope/tools/channelsselectortool.h"

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/reviewbars/chnnlbar.h"

IMPLEMENT_DYNCREATE(CChannelsSelectorTool, CTraceTool)

namespace {

constexpr UINT kUnselectText = 61351;
constexpr UINT kUnselectAllText = 61352;
constexpr UINT kSendText = 61353;
constexpr UINT kUnselectCmd = 100;
constexpr UINT kUnselectAllCmd = 200;
constexpr UINT kSendCmd = 300;
// The frames' columns: this far inside the page's left and right edges.
constexpr int kFrameLeft = 15;
constexpr int kFrameRight = 30;

// Appends the value in double quotation marks; FALSE when the value holds one.
BOOL AppendQuoted(CString& text, const CString& value, BOOL blank) {
  // The test comes before anything is appended, so a refused value leaves the text as it was.
  if (value.Find('"') >= 0) return FALSE;
  if (blank) text += ' ';
  text += '"';
  text += value;
  text += '"';
  return TRUE;
}

}  // namespace

// m_bFirstShow stays TRUE while the colour setting has not been saved; m_bSavedColorTraces means
// nothing until then.
CChannelsSelectorTool::CChannelsSelectorTool() : m_nHighlightRow(-1), m_bFirstShow(TRUE), m_bSavedColorTraces(FALSE) {
  std::fill(std::begin(m_bSelected), std::end(m_bSelected), FALSE);
}

CChannelsSelectorTool::~CChannelsSelectorTool() {
  if (!m_pView) return;
  if (CChannelBar* bar = m_pView->GetChannelBar(); bar && bar->GetSafeHwnd()) {
    bar->SetHighlightIndex(-1);
    bar->Invalidate();
  }
  // The setting was saved at the first drawing; a tool that never drew changed nothing.
  if (!m_bFirstShow) GetRunningAppCfg().SetColorTraces(m_bSavedColorTraces);
  // Show runs once more below. With the flag still TRUE it would save the setting and switch the
  // colours off again, with nothing left to put them back.
  m_bFirstShow = FALSE;
  m_pView->SetRedrawPage(TRUE);
  m_pView->Invalidate(FALSE);
  Show(TRUE);
}

void CChannelsSelectorTool::OnMouseMove(int, int y) {
  if (!m_pView) return;
  const int row = m_pView->GetRowAtY(y, 1);
  // Outside the rows the last highlighted row stays as it is.
  if (row < 0 || row >= kMaxChannels) return;
  const CDspFile* file = m_pView->GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet || fileSet->GetNumRecords() < 1) return;
  // The bar is indexed by channel, while m_nHighlightRow holds the row.
  if (CChannelBar* bar = m_pView->GetChannelBar(); bar && bar->GetSafeHwnd()) bar->SetHighlightIndex(RowChannel(row));
  m_nHighlightRow = row;
}

// Draws frames and highlight from the current state; the argument makes no difference. During a
// drag it also extends the selection, so a call is not free of side effects.
void CChannelsSelectorTool::Show(BOOL) {
  if (!m_pView) return;
  CAppCfg& cfg = GetRunningAppCfg();
  if (m_bFirstShow) {
    m_bSavedColorTraces = cfg.GetColorTraces();
    cfg.SetColorTraces(FALSE);
    // The page must be drawn again, as the traces on it were drawn under the old colour setting.
    m_pView->SetRedrawPage(TRUE);
    m_pView->Invalidate(TRUE);
    m_bFirstShow = FALSE;
  }
  const CDspFile* file = m_pView->GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (m_pView->GetChannelsSelectorMode() == 0 && montage) {
    if (IsDragging()) {
      const int channel = RowChannel(m_nRow);
      // Only the row current at this call is added, and dragging back over a channel does not
      // unselect it.
      if (channel >= 0 && channel < kMaxChannels) m_bSelected[channel] = TRUE;
    }
    CRect page;
    m_pView->GetPageRect(&page);
    // On a page from x 0 to 1000 the frames' sides stand at 15 and 970.
    const int x1 = page.left + kFrameLeft;
    const int x2 = page.right - kFrameRight;
    // The limit keeps the indexes below inside m_bSelected when a montage has more than 128
    // channels.
    const int channels = std::min(static_cast<int>(montage->GetNumChannels()), kMaxChannels);
    CMarkContext dc(m_pView);
    CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    for (int c = 0; c < channels; ++c) {
      if (!m_bSelected[c]) continue;
      const int row = file->GetChannelRow(c);
      CRect band;
      m_pView->GetChannelBand(&band, row);
      const int top = band.top;
      // The last row has no row below it to end at, so its frame ends just above the page's
      // bottom.
      int bottom = page.bottom - 2;
      if (row + 1 < static_cast<int>(montage->GetNumChannels())) {
        CRect next;
        m_pView->GetChannelBand(&next, row + 1);
        // The sides reach one pixel past the next row's top, so those of neighbouring selected
        // rows join without a break.
        bottom = next.top + 1;
      }
      dc->MoveTo(x1, top);
      dc->LineTo(x1, bottom);
      dc->MoveTo(x2, top);
      dc->LineTo(x2, bottom);
      // Horizontal lines are drawn only at the ends of a run. With channels 2, 3 and 4 selected,
      // the top is drawn at 2, the bottom at 4 and the sides at all three.
      if (c == 0 || !m_bSelected[c - 1]) {
        dc->MoveTo(x1, top);
        dc->LineTo(x2, top);
      }
      // The first test must stay in front: at channel 127 of 128 the second would read past the
      // array.
      if (c == channels - 1 || !m_bSelected[c + 1]) {
        dc->MoveTo(x1, bottom);
        dc->LineTo(x2, bottom);
      }
    }
    dc->SelectObject(oldPen);
    if (oldBrush) dc->SelectObject(oldBrush);
  }
  // The highlight is drawn in both modes, the frames only in mode 0.
  if (m_nHighlightRow != -1) DrawHighlight();
}

void CChannelsSelectorTool::DrawHighlight() {
  CRect page;
  m_pView->GetPageRect(&page);
  if (page.Width() <= 0 || m_nHighlightRow < 0) return;
  int count = 0;
  // The row may have no points on this page, and then nothing is drawn.
  const CPoint* points = m_pView->GetRowPoints(m_nHighlightRow, &count);
  if (!points || count <= 0) return;
  // With all data shown the points are taken as pixels; otherwise the page's width in points
  // depends on the time scale in use.
  int pagePoints = page.Width();
  if (!m_pView->IsShowAllData())
    pagePoints = GetRunningAppCfg().GetTimeScaleTypeMMs() ? m_pView->GetPagePointsForSpeed()
                                                          : m_pView->GetPagePointsForSeconds();
  if (pagePoints <= 0) return;
  CMarkContext dc(m_pView);
  // Windows heeds the extents only in this mapping mode, so it is set first. With 2000 points on a
  // page 1000 pixels wide, a point at x 500 falls on pixel 250; heights are not scaled.
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(pagePoints, page.Height());
  dc->SetViewportExt(page.Width(), page.Height());
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* oldPen = dc->SelectObject(&pen);
  dc->Polyline(points, count);
  dc->SelectObject(oldPen);
}

void CChannelsSelectorTool::OnPageChanging() {}

void CChannelsSelectorTool::OnPageChanged() {
  if (!m_pView || m_nHighlightRow == -1) return;
  // Only the highlight is drawn again here, and it must be drawn before the copy to the screen to
  // be seen.
  DrawHighlight();
  m_pView->CopyOffscreenToScreen();
}

void CChannelsSelectorTool::OnDisplayChanging() {
  Show(FALSE);
  // The selection is kept by channel index, which may mean another channel in the next display. It
  // is cleared after Show, which can still add the dragged row's channel.
  std::fill(std::begin(m_bSelected), std::end(m_bSelected), FALSE);
}

void CChannelsSelectorTool::OnDisplayChanged() {
  // Reset before Show, so that a row of the old display is not drawn over the new one.
  m_nHighlightRow = -1;
  Show(FALSE);
}

BOOL CChannelsSelectorTool::OnBeginDrag(int, int, BOOL) {
  if (m_nHighlightRow != -1) Show(TRUE);
  return TRUE;
}

void CChannelsSelectorTool::OnEndDrag(BOOL) {}

void CChannelsSelectorTool::OnRButtonDown(int x, int y) {
  if (!m_pView || m_pView->GetChannelsSelectorMode() != 0) return;
  // With nothing selected, no entry of the menu would have anything to act on.
  if (std::none_of(std::begin(m_bSelected), std::end(m_bSelected), [](BOOL s) { return s != FALSE; })) return;
  const int row = m_pView->GetRowAtY(y, 1);
  const int channel = row >= 0 ? RowChannel(row) : -1;
  const bool onSelected = channel >= 0 && channel < kMaxChannels && m_bSelected[channel];
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  if (onSelected) {
    CString text;
    text.Format(LoadText(kUnselectText), RowLabel(row).GetString());
    menu.AppendMenu(MF_STRING, kUnselectCmd, text);
  }
  menu.AppendMenu(MF_STRING, kUnselectAllCmd, LoadText(kUnselectAllText));
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, kSendCmd, LoadText(kSendText));
  switch (ChooseFromMenu(menu, CPoint(x, y))) {
    case kUnselectCmd:
      Show(TRUE);
      // The entry exists only when onSelected held, so channel is a valid index here.
      m_bSelected[channel] = FALSE;
      Show(TRUE);
      break;
    case kUnselectAllCmd:
      Show(TRUE);
      std::fill(std::begin(m_bSelected), std::end(m_bSelected), FALSE);
      Show(TRUE);
      break;
    case kSendCmd:
      SendSelection();
      break;
    default:
      break;
  }
}

// On FALSE the text may already hold the values before the refused one, so the caller must drop
// it.
BOOL CChannelsSelectorTool::BuildViewerText(CString& text) const {
  text.Empty();
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!fileSet || !montage) return FALSE;
  const CPatientInfo* patient = fileSet->GetPatientInfo();
  // Without a patient the three values are empty but still written as a pair of quotation marks,
  // so file name and montage stay in fourth and fifth place.
  const CString values[] = {patient ? patient->GetFirstName() : CString(), patient ? patient->GetLastName() : CString(),
                            patient ? patient->GetPatientId1() : CString(), CString(fileSet->GetFileName()),
                            CString(montage->GetMontageName())};
  BOOL blank = FALSE;
  for (const CString& value : values) {
    if (!AppendQuoted(text, value, blank)) return FALSE;
    blank = TRUE;
  }
  const UINT channels = std::min(montage->GetNumChannels(), static_cast<UINT>(kMaxChannels));
  for (UINT c = 0; c < channels; ++c)
    if (m_bSelected[c] && !AppendQuoted(text, montage->GetLabel(c), TRUE)) return FALSE;
  return TRUE;
}

void CChannelsSelectorTool::SendSelection() {
  CString text;
  // A value with a double quotation mark would add values of its own to the viewer's text: nothing goes.
  if (!BuildViewerText(text)) return;
  SendToViewer(text);
}

BOOL CChannelsSelectorTool::SendToViewer(const CString& text) {
  CSigApp* app = GetSigApp();
  if (!app) return FALSE;
  // A viewer not yet connected is started with the text as its argument, and then told it as well.
  if (!app->GetViewerConversation()) StartElectrodeViewer("/R:\"" + text + "/R:\"");
  // Asked for again, as the start above may have opened the conversation; when it is still null
  // nothing is sent and the result is FALSE.
  const HCONV conversation = app->GetViewerConversation();
  return conversation && KvtDdeCommand(app->GetDdeInstance(), conversation, text, 0);
}
