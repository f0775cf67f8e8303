/*
 * Draws a column of channel labels with a time field below it, and turns clicks and drags on it
 * into marks, a new channel order and commands to the owner. The owner fills it with AddChannel;
 * CalcFixedLayout then makes the fonts and the width, and OnSizeParent the areas. Painting,
 * hit-testing and placing the pop-ups all take their rows from GetChannelVert, so they agree on
 * where a channel lies. The bar does not reorder its channels itself: it records the wanted order,
 * notifies the owner and expects to be refilled. CChannelListbox at the end draws list rows with
 * tab-separated columns and a colour swatch.
 */
#include "workbench/reviewbars/chnnlbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/ui/dc.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/splitter.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/display/sensiupdowndlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnscaledlg.h"

namespace {

// Source name of the bar's failed preconditions.
constexpr const char* kChnBarUnit = "chnnlbar";

// Strings: the elapsed time's prefix and the time menu's items.
constexpr UINT IDS_CHANBAR_ELAPSED_PREFIX = 23706;
constexpr UINT IDS_CHANBAR_TIME = 60130;
constexpr UINT IDS_CHANBAR_ELAPSED_TIME = 60131;

// Marked labels and the highlighted label.
constexpr COLORREF kMarkedColor = RGB(0, 255, 255);
// The insertion line of a drag, drawn exclusive-or.
constexpr COLORREF kInsertionColor = RGB(255, 255, 0);

// The sample texts the time field is measured with.
constexpr const char* kRealTimeSample = "22:59:59";
// The samples stand in for the running time when the width is measured, so the bar does not change
// its width with every tick.
constexpr const char* kElapsedSample = "E22:59:59";

// The frame's layout reads child ids as 16-bit values: the bar's window id -1 takes part in it.
constexpr UINT kBarWindowId = 0xFFFF;

// The cursor a plain click on a channel shows.
void ShowHandCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_HAND)); }

// A label font of the bar: a character height, bold-ish, upright or italic.
BOOL ChnBarMakeFont(CFont& font, int height, BOOL italic) {
  // A CFont holds one handle, so the former font goes before the new one is made. The negative
  // height below asks GDI for the height of the characters, not of the whole cell.
  font.DeleteObject();
  return font.CreateFont(-height, 0, 0, 0, 600, static_cast<BYTE>(italic), FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                         CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 6, "Arial");
}

}  // namespace

BEGIN_MESSAGE_MAP(CChannelBar, CControlBar)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEACTIVATE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_COMMAND(IDM_CHANBAR_NEGATIVE_UP, OnChanNegativeUp)
  ON_COMMAND(IDM_CHANBAR_BASELINE, OnChanBaseline)
  ON_COMMAND(IDM_CHANBAR_WIDTH, OnChanWidth)
  ON_COMMAND(IDM_CHANBAR_HIDE, OnChanDelete)
  ON_COMMAND(IDM_CHANBAR_GRID, OnChanGrid)
  ON_COMMAND(IDM_CHANBAR_EDIT_PROPERTIES, OnChanPropertyDlg)
  ON_COMMAND(IDM_CHANBAR_DIGITAL_READOUT, OnChanDigitRO)
  ON_COMMAND(IDM_CHANBAR_AUTOSCALE, OnChanAutoScaleSensi)
  ON_COMMAND_RANGE(IDM_CHANBAR_SHOW_FIRST, IDM_CHANBAR_SHOW_LAST, OnChanAdd)
  ON_COMMAND(IDM_CHANBAR_CALIBRATION, OnChanCalibration)
  ON_COMMAND(IDM_CHANBAR_IMPEDANCE, OnChanImpedance)
  ON_COMMAND(IDM_CHANBAR_VIEW_PROPERTIES, OnChanPropertyDlgView)
  ON_COMMAND(IDM_CHANBAR_COLOR, OnChanColor)
  ON_COMMAND(IDM_CHANBAR_SENSITIVITY, OnChanSensitivity)
  ON_COMMAND(IDM_CHANBAR_SHOW_LABEL, OnShowChanLabel)
  ON_COMMAND(IDM_CHANBAR_SHOW_TYPE, OnShowChanType)
  ON_COMMAND(IDM_CHANBAR_SHOW_RATE, OnShowChanSRate)
  ON_COMMAND(IDM_CHANBAR_SHOW_SENSITIVITY, OnShowChanSensi)
  ON_COMMAND(IDM_CHANBAR_FILTERS_PER_TYPE, OnShowFilterperType)
  ON_COMMAND(IDM_CHANBAR_NOTCH, OnShowNotchFilter)
  ON_COMMAND_RANGE(IDM_CHANBAR_LF_NONE, IDM_CHANBAR_LF_LAST, OnShowLFFilter)
  ON_COMMAND_RANGE(IDM_CHANBAR_HF_NONE, IDM_CHANBAR_HF_LAST, OnShowHFFilter)
  ON_COMMAND_RANGE(IDM_CHANBAR_REF_FIRST, IDM_CHANBAR_REF_LAST, OnChanRef)
END_MESSAGE_MAP()

CChannelBar::CChannelBar() = default;

// The shared flag turns false before anything is torn down. A Notify still waiting on the stack
// holds its own reference to the flag and learns from it that the bar is gone.
CChannelBar::~CChannelBar() {
  *m_pAlive = false;
  delete m_pLeftPopupMenu;
  m_pLeftPopupMenu = nullptr;
  DeleteWorkingMontages();
  m_fontRow.DeleteObject();
  m_fontRowItalic.DeleteObject();
  m_fontHighlight.DeleteObject();
  m_fontHighlightItalic.DeleteObject();
  m_fontTime.DeleteObject();
  for (CMenu* menu : {&m_menuMain, &m_menuShow, &m_menuReference, &m_menuDisplay, &m_menuLowFilter, &m_menuHighFilter}) {
    // Create may have stopped half way, so only the menus that exist are destroyed.
    if (menu->GetSafeHmenu()) menu->DestroyMenu();
  }
  if (m_hWnd) DestroyWindow();
}

// Gives 1 on success and 0 on failure. The window starts with an empty rectangle; its size comes
// from the parent's layout.
int CChannelBar::Create(CWnd* pOwner, UINT nBaseId, int bMenuAllowed) {
  KVT_ASSERT(pOwner != nullptr, kChnBarUnit);
  if (!pOwner) return 0;
  m_dwStyle = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
  if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), pOwner, kBarWindowId)) return 0;
  m_pOwner = pOwner;
  m_nBaseId = nBaseId;
  m_bMenuAllowed = bMenuAllowed;
  for (CMenu* menu : {&m_menuMain, &m_menuShow, &m_menuReference, &m_menuDisplay, &m_menuLowFilter, &m_menuHighFilter}) {
    // On a failure here the window and the menus made so far stay until the destructor removes
    // them.
    if (!menu->CreatePopupMenu()) return 0;
  }
  RequestMouseLeave();
  // The ICU pop-up, hidden until a click in ICU mode places it; it registers itself with the bar.
  auto* popup = new CICULeftPopupMenu;
  // The bar also works without the pop-up, so this failure does not fail Create; the code that
  // shows or hides the pop-up tests for it first.
  if (!popup->Create(this)) delete popup;
  return 1;
}

// Windows answers one request with one WM_MOUSELEAVE and then forgets it. That is why OnMouseMove
// asks again each time.
void CChannelBar::RequestMouseLeave() {
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hWnd;
  ::TrackMouseEvent(&track);
}

// Sends the owner the command m_nBaseId + k; a base of 1000 and k = 3 give 1003. The owner handles
// it before SendMessage returns and may destroy the bar meanwhile. The result is TRUE only when
// the bar and the same window are still there; after FALSE the caller must not touch any member.
// Without an owner nothing is sent and the result is FALSE.
BOOL CChannelBar::Notify(UINT k) {
  if (!m_pOwner) return FALSE;
  const std::shared_ptr<bool> alive = m_pAlive;
  const HWND own = m_hWnd;
  m_pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(m_nBaseId + k, 0), 0);
  // The flag is tested first: m_hWnd may be read only while the object exists.
  return *alive && own && ::IsWindow(own) && m_hWnd == own;
}

// ---------------------------------------------------------------------------------------------------------
// Filling

void CChannelBar::Empty() {
  // The marks and their count are left alone here and in AddChannel. They belong to positions, so
  // a refill keeps them at the same indexes.
  m_nNumChannels = 0;
  m_nNumShown = 0;
  for (SChannelBarChannel& channel : m_channels) channel.bShown = 0;
  if (m_hWnd) Invalidate();
}

// Appends at the next free position, and that position is the channel's index in the rest of the
// bar. Hidden channels take a position too. Beyond CHANBAR_MAX_CHANNELS the call is asserted and
// ignored; null texts become empty.
void CChannelBar::AddChannel(const char* label, UINT rate, float sensitivity, UINT unit, UINT type, float baseline,
                             int wide, int grid, int shown, int digitalReadOut, int autoScale, unsigned long color,
                             int filtersPerChannel, const char* lowFilter, const char* highFilter, int notch) {
  KVT_ASSERT(m_nNumChannels < CHANBAR_MAX_CHANNELS, kChnBarUnit);
  if (m_nNumChannels >= CHANBAR_MAX_CHANNELS) return;
  SChannelBarChannel& channel = m_channels[m_nNumChannels];
  channel.strLabel = label ? label : "";
  channel.nRate = rate;
  channel.fSensitivity = sensitivity;
  channel.nUnit = unit;
  channel.nType = type;
  channel.fBaseline = baseline;
  channel.bWide = wide;
  channel.bGrid = grid;
  channel.bShown = shown;
  channel.bDigitalReadOut = digitalReadOut;
  channel.bAutoScale = autoScale;
  channel.nColor = color;
  channel.bFiltersPerChannel = filtersPerChannel;
  channel.strLowFilter = lowFilter ? lowFilter : "";
  channel.strHighFilter = highFilter ? highFilter : "";
  channel.bNotch = notch;
  ++m_nNumChannels;
  if (shown) ++m_nNumShown;
  if (m_hWnd) Invalidate();
}

// Each array must have CHANBAR_TRACE_TYPES elements, indexed by trace type; this is not checked.
void CChannelBar::SetSelectionsPerType(const CString* lowFilters, const CString* highFilters, const int* notches) {
  for (int type = 0; type < CHANBAR_TRACE_TYPES; ++type) {
    m_strLowPerType[type] = lowFilters[type];
    m_strHighPerType[type] = highFilters[type];
    m_bNotchPerType[type] = notches[type];
  }
}

void CChannelBar::SetStyle(UINT style) {
  m_nStyle = style;
  if (m_hWnd) Invalidate();
}

void CChannelBar::SetMargins(int top, int bottom) {
  m_nTopMargin = top;
  m_nBottomMargin = bottom;
  if (m_hWnd) Invalidate();
}

void CChannelBar::SetVerticalLayout(const CVerticalLayout& layout, int offset) {
  // The bar keeps its own copy, so the caller's layout need not outlive the call, but a changed
  // layout has to be passed again.
  m_pViewLayout = std::make_unique<CVerticalLayout>(layout);
  m_nViewLayoutOffset = offset;
  if (m_hWnd) Invalidate();
}

void CChannelBar::Activate(int active) {
  m_bActive = active;
  if (!m_hWnd) return;
  Invalidate();
  // Paints at once instead of waiting for the next paint message.
  UpdateWindow();
}

// Repaints only the bands of the old and the new highlight. When either is negative, meaning no
// highlight, the whole bar is repainted.
void CChannelBar::SetHighlightIndex(int index) {
  if (index == m_nHighlight || !m_hWnd) {
    m_nHighlight = index;
    return;
  }
  auto invalidateBand = [this](int channel) {
    if (channel < 0) {
      Invalidate();
      return;
    }
    const int baseline = GetBaseLine(static_cast<UINT>(channel));
    // The same band that OnPaint clears for the highlighted label: baseline 100 and font height 15
    // give 85 to 115. The two must be changed together.
    CRect band(m_rcLayout.left, baseline - m_nHighlightFontHeight, m_rcLayout.right,
               baseline + m_nHighlightFontHeight);
    InvalidateRect(&band);
  };
  invalidateBand(m_nHighlight);
  m_nHighlight = index;
  invalidateBand(index);
}

void CChannelBar::SetBigFontFlag(int bigFont) {
  m_bBigFont = bigFont;
  if (!m_hWnd) return;
  LayOutAgain();
  InvalidateRect(&m_rcTime);
}

// The order matters: the fonts and the width are computed first, then the frame arranges its
// windows with them, and last the owner is repainted.
void CChannelBar::LayOutAgain() {
  CalcFixedLayout(FALSE, FALSE);
  if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
  if (m_pOwner) m_pOwner->Invalidate();
}

void CChannelBar::SetRealTime(const CSDateTime& time) { SetTimeText(time.AsString(2), 1); }

void CChannelBar::SetElapsedTime(const CSTimeSpan& span) {
  CString text = KvtLoadString(IDS_CHANBAR_ELAPSED_PREFIX);
  text += span.AsString(6);
  SetTimeText(text, 0);
}

void CChannelBar::SetTimeText(const CString& text, int realTime) {
  const int changed = m_bRealTime != realTime;
  m_strTime = text;
  m_bRealTime = realTime;
  if (!m_hWnd) return;
  // Real and elapsed time are measured with samples of different length, so a change of kind can
  // change the width. A new time of the same kind only repaints the field.
  if (changed) LayOutAgain();
  InvalidateRect(&m_rcTime);
}

// Adds to the marks instead of replacing them, and counts a channel only when it was not marked
// before. Nothing is drawn here.
void CChannelBar::SetCurrentSel(UINT index) {
  if (index >= CHANBAR_MAX_CHANNELS) return;
  if (!m_channels[index].bMarked) ++m_nNumMarked;
  m_channels[index].bMarked = 1;
}

void CChannelBar::UnmarkAll(int redraw) {
  // Goes through all the slots and not only the filled ones, since marks can outlive a refill with
  // fewer channels.
  for (UINT i = 0; i < CHANBAR_MAX_CHANNELS; ++i) {
    const int wasMarked = m_channels[i].bMarked;
    m_channels[i].bMarked = 0;
    // The mark is already cleared at this point; the label is drawn over in the normal colour
    // without erasing it.
    if (redraw && wasMarked && i < m_nNumChannels && m_channels[i].bShown) DrawLabel(i, TextColor());
  }
  m_nNumMarked = 0;
}

// Also hides the sensitivity dialog and the pop-up, and sets the anchor for Shift clicks back to
// the first channel. m_nClicked keeps its value.
void CChannelBar::ClearSelectedChan(int redraw) {
  UnmarkAll(redraw && m_hWnd);
  if (m_pSensiUpDownDlg && m_pSensiUpDownDlg->m_hWnd) m_pSensiUpDownDlg->ShowWindow(SW_HIDE);
  m_nAnchor = 0;
  m_bMenuShown = 0;
  if (m_pLeftPopupMenu && m_pLeftPopupMenu->m_hWnd) m_pLeftPopupMenu->ShowWindow(SW_HIDE);
}

// ---------------------------------------------------------------------------------------------------------
// Geometry

int CChannelBar::GetChannelVert(UINT index, int& top, int& bottom, int& middle) const {
  // Gives 0 for a hidden or unknown channel and leaves the outputs as they were.
  if (index >= m_nNumChannels || !m_channels[index].bShown) return 0;
  unsigned total = 0;
  unsigned before = 0;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (!m_channels[i].bShown) continue;
    // A wide channel counts as two rows. With three shown channels, the second of them wide, the
    // weights are 1, 2 and 1: the total is 4, and the third channel has 3 rows before it.
    const unsigned weight = m_channels[i].bWide ? 2 : 1;
    if (i < index) before += weight;
    total += weight;
  }
  // The rows of the trace view beside the bar are those of its layout; a bar on its own shares the room
  // between its margins (a pane lower than its margins has no room: the rows lie on the top margin).
  int rowTop = 0;
  int rowBottom = 0;
  int rowMiddle = 0;
  const int wide = m_channels[index].bWide;
  if (m_pViewLayout) {
    m_pViewLayout->GetTraceRow(static_cast<int>(before), wide ? 2 : 1, static_cast<int>(total), rowTop, rowBottom,
                               rowMiddle);
    rowTop += m_nViewLayoutOffset;
    rowBottom += m_nViewLayoutOffset;
    rowMiddle += m_nViewLayoutOffset;
  } else {
    const int bandTop = std::max(m_nTopMargin, 0);
    const int bandBottom = std::max(bandTop, m_rcLayout.Height() - m_nBottomMargin);
    CVerticalLayout::GetRowOfBand(static_cast<UINT>(bandTop), static_cast<UINT>(bandBottom), static_cast<int>(before),
                                  wide ? 2 : 1, static_cast<int>(total), rowTop, rowBottom, rowMiddle);
  }
  top = rowTop;
  bottom = rowBottom;
  middle = rowMiddle;
  return 1;
}

// The middle of the channel's row, or -1 when the channel is not shown.
int CChannelBar::GetBaseLine(UINT index) const {
  int top = 0;
  int bottom = 0;
  int middle = 0;
  return GetChannelVert(index, top, bottom, middle) ? middle : -1;
}

// Finds the shown channel whose row holds the point; only y counts. Edges belong to the row, so an
// edge shared by two rows goes to the one with the lower index. With rows 20 to 40 and 41 to 60, y
// = 50 gives the second channel, y = 10 gives -2 and y = 70 gives -1. A bar without shown channels
// gives -1 everywhere. The outputs are set only for a found channel.
int CChannelBar::ObtainChanIndex(CPoint point, int& top, int& bottom, int& middle) const {
  int lastTop = 0;
  BOOL any = FALSE;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    int t = 0;
    int b = 0;
    int mid = 0;
    if (!GetChannelVert(i, t, b, mid)) continue;
    any = TRUE;
    lastTop = t;
    if (t <= point.y && point.y <= b) {
      top = t;
      bottom = b;
      middle = mid;
      return static_cast<int>(i);
    }
  }
  if (!any) return -1;
  // OnRButtonDown depends on this difference: it ignores -2 and opens the time menu on -1.
  return point.y < lastTop ? -2 : -1;
}

// Counts the shown channels before the index. If channels 0 and 2 are shown and 1 is hidden, index
// 2 becomes 1, and GetChanTotalIndexFromIncluded turns 1 back into 2.
UINT CChannelBar::GetChanIncludedIndexFromTotal(UINT index) const {
  const BOOL shown = index < m_nNumChannels && m_channels[index].bShown;
  KVT_ASSERT(shown, kChnBarUnit);
  UINT count = 0;
  for (UINT i = 0; i < std::min(index, m_nNumChannels); ++i) {
    if (m_channels[i].bShown) ++count;
  }
  return count;
}

UINT CChannelBar::GetChanTotalIndexFromIncluded(UINT shownIndex) const {
  KVT_ASSERT(shownIndex < m_nNumShown, kChnBarUnit);
  UINT count = 0;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (!m_channels[i].bShown) continue;
    if (count == shownIndex) return i;
    ++count;
  }
  // No shown channel has this number: the result is one past the last index, so it must not be
  // used to read a channel.
  return m_nNumChannels;
}

// ---------------------------------------------------------------------------------------------------------
// Labels and results

CString CChannelBar::GetFormatedLabel(UINT index, const char* label, UINT rate, float sensitivity, UINT unit,
                                      UINT type) const {
  std::vector<std::string> parts;
  char buffer[96];
  if (m_nStyle & CHANBAR_NUMBER) {
    // The numbers are padded to a common width: channel 3 of 20 appears as " 3". With exactly 10
    // channels the last one still prints both digits, as the width is only a minimum.
    const char* format = m_nNumChannels <= 10 ? "%1d" : m_nNumChannels <= 100 ? "%2d" : "%3d";
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(index) + 1);
    parts.emplace_back(buffer);
  }
  if (m_nStyle & CHANBAR_LABEL) parts.emplace_back(label ? label : "");
  if (m_nStyle & CHANBAR_TYPE) parts.emplace_back(KvtGetTraceTypeName(type));
  if (m_nStyle & CHANBAR_RATE) {
    std::snprintf(buffer, sizeof buffer, "%dHz", static_cast<int>(rate));
    parts.emplace_back(buffer);
  }
  if (m_nStyle & CHANBAR_SENSITIVITY) {
    // The sign moves from the front to the end: 7.0 prints as 7.0 and ends in '-', while -7.0
    // prints as 7.0 and ends in '+'.
    std::snprintf(buffer, sizeof buffer, "%.1f%s/mm%c", std::fabs(static_cast<double>(sensitivity)),
                  KvtGetUnitName(unit), sensitivity >= 0.0F ? '-' : '+');
    parts.emplace_back(buffer);
  }
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += ' ';
    text += parts[i];
  }
  return CString(text.c_str());
}

// The former index of the channel that belongs at place i. MoveSelChannel fills the array before
// the owner gets kChanBarMove.
UINT CChannelBar::GetOrgSelChanIndex(UINT i) const {
  KVT_ASSERT(i < m_nNumChannels, kChnBarUnit);
  return i < CHANBAR_MAX_CHANNELS ? m_arrOrgSel[i] : 0;
}

CString CChannelBar::GetSelStringName(UINT i) const {
  KVT_ASSERT(i < m_nNumChannels, kChnBarUnit);
  // The assertion reports an index beyond the channels in use; this test keeps the read within the
  // array.
  return i < CHANBAR_MAX_CHANNELS ? m_arrSelString[i] : CString();
}

CString CChannelBar::GetSelStringName1(UINT i) const {
  KVT_ASSERT(i < m_nNumChannels, kChnBarUnit);
  return i < CHANBAR_MAX_CHANNELS ? m_arrSelString1[i] : CString();
}

UINT CChannelBar::GetSelNotchFilter(UINT i) const {
  KVT_ASSERT(i < m_nNumChannels, kChnBarUnit);
  return i < CHANBAR_MAX_CHANNELS ? m_arrSelNotch[i] : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Layout

void CChannelBar::CreateFonts() {
  const int height = m_rcLayout.Height();
  const int shown = static_cast<int>(m_nNumShown);
  const int rows = m_bBigFont ? 12 : 24;
  // At least 24 rows are reckoned with, or 12 with the big font, so that a few channels do not get
  // huge letters. With a height of 720, 30 shown channels and the big font, the row font gets 720
  // / 30 = 24 and the highlight font 720 / 12 = 60.
  m_nRowFontHeight = height / std::max(shown, rows);
  m_nHighlightFontHeight = height / rows;
  // Both heights are capped by the height of the system's menu bar. With 20 pixels the cap is 30
  // for the big font and 15 otherwise, so the 60 above becomes 30.
  const int cap = static_cast<int>(::GetSystemMetrics(SM_CYMENU) * (m_bBigFont ? 1.5 : 0.75));
  m_nRowFontHeight = std::min(m_nRowFontHeight, cap);
  m_nHighlightFontHeight = std::min(m_nHighlightFontHeight, cap);
  ChnBarMakeFont(m_fontRow, m_nRowFontHeight, FALSE);
  ChnBarMakeFont(m_fontRowItalic, m_nRowFontHeight, TRUE);
  ChnBarMakeFont(m_fontHighlight, m_nHighlightFontHeight, FALSE);
  ChnBarMakeFont(m_fontHighlightItalic, m_nHighlightFontHeight, TRUE);
  // The letters are as high as the bottom margin. Below 8 pixels no font is made here, so users of
  // the font test its handle.
  if ((m_nStyle & CHANBAR_TIME) && m_nBottomMargin >= 8) ChnBarMakeFont(m_fontTime, m_nBottomMargin, FALSE);
}

CSize CChannelBar::CalcFixedLayout(BOOL, BOOL) {
  // The fonts come first, because the texts below are measured with them.
  CreateFonts();
  int width = 0;
  if (m_nStyle != 0 && m_hWnd) {
    CClientDC dc(this);
    CFont* old = nullptr;
    if ((m_nStyle & CHANBAR_TIME) && m_fontTime.GetSafeHandle()) {
      old = dc.SelectObject(&m_fontTime);
      width = dc.GetTextExtent(m_bRealTime ? kRealTimeSample : kElapsedSample).cx;
      dc.SelectObject(old);
    }
    // With a highlight the labels are measured in the highlight font, so that the highlighted
    // label fits as well.
    old = dc.SelectObject(m_nHighlight < 0 ? &m_fontRow : &m_fontHighlight);
    // Kept as a member: OnPaint and DrawLabel indent the labels by this average character width,
    // and the width below includes it once for each side.
    dc.GetTextMetrics(&m_tm);
    for (UINT i = 0; i < m_nNumChannels; ++i) {
      const SChannelBarChannel& c = m_channels[i];
      if (!c.bShown) continue;
      const CString label = GetFormatedLabel(i, c.strLabel, c.nRate, c.fSensitivity, c.nUnit, c.nType);
      width = std::max(width, static_cast<int>(dc.GetTextExtent(label).cx));
    }
    width += 2 * m_tm.tmAveCharWidth;
    dc.SelectObject(old);
  } else if (m_nStyle == 0) {
    // Without any label parts the bar has no width, except for one pixel when the nearest splitter
    // around it has several columns.
    for (CWnd* parent = GetParent(); parent; parent = parent->GetParent()) {
      if (parent->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) {
        if (static_cast<CSplitterWnd*>(parent)->GetColumnCount() > 1) width = 1;
        break;
      }
    }
  }
  m_rcLayout.right = width;
  m_rcUpper.right = width;
  m_rcTime.right = width;
  if (m_pSensiUpDownDlg) {
    // The rows may have moved, so the dialog follows its channel. If a menu was shown, a single
    // mark is then cleared altogether, while several marks stay and only the dialog is hidden.
    ShowSensiUpDownDlg();
    if (m_bMenuShown) {
      if (m_nNumMarked == 1) {
        ClearSelectedChan(TRUE);
      } else if (m_nNumMarked > 1 && m_pSensiUpDownDlg->m_hWnd) {
        m_pSensiUpDownDlg->ShowWindow(SW_HIDE);
      }
    }
  }
  // The huge height lets the bar stretch over all the room its parent has.
  return CSize(width, 32767);
}

LRESULT CChannelBar::OnSizeParent(WPARAM wParam, LPARAM lParam) {
  if (const auto* layout = reinterpret_cast<const AFX_SIZEPARENTPARAMS*>(lParam)) {
    // Stored before the base class runs, so that a width calculated during its handling already
    // finds the new height. For a rectangle from 0 to 600 with margins 20 and 16, the upper part
    // is 0 to 20, the channels 20 to 584 and the time 584 to 600.
    m_rcLayout = layout->rect;
    m_rcChannels = CRect(m_rcLayout.left, m_nTopMargin, m_rcLayout.right, m_rcLayout.bottom - m_nBottomMargin);
    m_rcUpper = CRect(m_rcLayout.left, m_rcLayout.top, m_rcLayout.right, m_nTopMargin);
    m_rcTime = CRect(m_rcLayout.left, m_rcLayout.bottom - m_nBottomMargin, m_rcLayout.right, m_rcLayout.bottom);
  }
  return CControlBar::OnSizeParent(wParam, lParam);
}

void CChannelBar::OnUpdateCmdUI(CCmdTarget*, BOOL) {}

// ---------------------------------------------------------------------------------------------------------
// Drawing

COLORREF CChannelBar::BackgroundColor() const {
  return ::GetSysColor(m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
}

COLORREF CChannelBar::TextColor() const {
  return ::GetSysColor(m_bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
}

CFont* CChannelBar::LabelFont(UINT index, BOOL highlight) {
  // Italics tell the auto-scaled channels from the others; with the big font all labels are
  // upright.
  const BOOL italic = m_channels[index].bAutoScale && !m_bBigFont;
  if (highlight) return italic ? &m_fontHighlightItalic : &m_fontHighlight;
  return italic ? &m_fontRowItalic : &m_fontRow;
}

BOOL CChannelBar::OnEraseBkgnd(CDC* pDC) {
  CRect clip;
  pDC->GetClipBox(&clip);
  pDC->FillSolidRect(&clip, BackgroundColor());
  // TRUE tells Windows that the background is done. The labels are drawn transparently and rely on
  // this fill to remove older ones.
  return TRUE;
}

void CChannelBar::OnPaint() {
  CPaintDC dc(this);
  CRect clip;
  dc.GetClipBox(&clip);
  const COLORREF text = TextColor();
  dc.SetTextColor(text);
  dc.SetBkMode(TRANSPARENT);
  CRect meets;
  if (m_nBottomMargin > 0 && meets.IntersectRect(&clip, &m_rcTime)) {
    CFont* old = m_fontTime.GetSafeHandle() ? dc.SelectObject(&m_fontTime) : nullptr;
    CRect area = m_rcTime;
    dc.DrawText(m_strTime.IsEmpty() ? CString(" ") : m_strTime, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old) dc.SelectObject(old);
    CPen pen(PS_SOLID, 1, text);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.MoveTo(m_rcTime.left, m_rcTime.top);
    dc.LineTo(m_rcTime.right, m_rcTime.top);
    dc.SelectObject(oldPen);
  }
  // Beside a trace view the rows are the view's: their labels are drawn wherever those rows lie.
  CRect labels = m_rcChannels;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    int top = 0, bottom = 0, middle = 0;
    if (!GetChannelVert(i, top, bottom, middle)) continue;
    labels.top = std::min<LONG>(labels.top, top);
    labels.bottom = std::max<LONG>(labels.bottom, bottom);
  }
  if (meets.IntersectRect(&clip, &labels)) {
    CFont* old = dc.SelectObject(&m_fontRow);
    for (UINT i = 0; i < m_nNumChannels; ++i) {
      const SChannelBarChannel& c = m_channels[i];
      if (!c.bShown) continue;
      // With the big font m_fontRow stays selected for all the labels.
      if (!m_bBigFont) dc.SelectObject(LabelFont(i, FALSE));
      dc.SetTextColor(c.bMarked ? kMarkedColor : text);
      const CString label = GetFormatedLabel(i, c.strLabel, c.nRate, c.fSensitivity, c.nUnit, c.nType);
      // TextOut takes the top of the text, so the label starts two thirds of its height above the
      // baseline: font height 15 and baseline 100 give y = 90.
      dc.TextOut(m_tm.tmAveCharWidth, GetBaseLine(i) - 2 * m_nRowFontHeight / 3, label);
    }
    const int highlight = m_nHighlight;
    // Drawn after the other labels, as its band may cover parts of its neighbours. The index is
    // tested because the highlight can outlive a refill.
    if (highlight >= 0 && static_cast<UINT>(highlight) < m_nNumChannels && m_channels[highlight].bShown) {
      const SChannelBarChannel& c = m_channels[highlight];
      const int baseline = GetBaseLine(static_cast<UINT>(highlight));
      dc.FillSolidRect(clip.left, baseline - m_nHighlightFontHeight, clip.Width(), 2 * m_nHighlightFontHeight,
                       BackgroundColor());
      if (!m_bBigFont) dc.SelectObject(LabelFont(static_cast<UINT>(highlight), TRUE));
      dc.SetTextColor(kMarkedColor);
      const CString label = GetFormatedLabel(static_cast<UINT>(highlight), c.strLabel, c.nRate, c.fSensitivity,
                                             c.nUnit, c.nType);
      dc.TextOut(m_tm.tmAveCharWidth, baseline - 2 * m_nHighlightFontHeight / 3, label);
    }
    // Several fonts were selected in between; the first one replaced goes back, so that none of
    // the bar's fonts stays selected in the context.
    dc.SelectObject(old);
  }
}

// Recolours a label at once, without a paint message. It erases nothing, so font, text and
// position must match those in OnPaint, or the old label would show beside the new one.
void CChannelBar::DrawLabel(UINT index, COLORREF color) {
  if (!m_hWnd || index >= m_nNumChannels || !m_channels[index].bShown) return;
  const SChannelBarChannel& c = m_channels[index];
  CClientDC dc(this);
  CFont* old = dc.SelectObject(LabelFont(index, FALSE));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(color);
  dc.TextOut(m_tm.tmAveCharWidth, GetBaseLine(index) - 2 * m_nRowFontHeight / 3,
             GetFormatedLabel(index, c.strLabel, c.nRate, c.fSensitivity, c.nUnit, c.nType));
  dc.SelectObject(old);
}

void CChannelBar::DrawSelectedLabels() {
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (m_channels[i].bMarked) DrawLabel(i, kMarkedColor);
  }
  ShowSensiUpDownDlg();
}

// Places the dialog beside the channel last clicked if that is marked and shown, else beside the
// last such channel. Without one the dialog is hidden.
void CChannelBar::ShowSensiUpDownDlg() {
  if (!m_pSensiUpDownDlg || !m_pSensiUpDownDlg->m_hWnd) return;
  int anchor = -1;
  if (m_nClicked >= 0 && static_cast<UINT>(m_nClicked) < m_nNumChannels && m_channels[m_nClicked].bMarked &&
      m_channels[m_nClicked].bShown) {
    anchor = m_nClicked;
  } else {
    for (UINT i = 0; i < m_nNumChannels; ++i) {
      // There is no break, so the highest index wins.
      if (m_channels[i].bMarked && m_channels[i].bShown) anchor = static_cast<int>(i);
    }
  }
  if (anchor < 0) {
    m_pSensiUpDownDlg->ShowWindow(SW_HIDE);
    return;
  }
  CRect rect;
  m_pSensiUpDownDlg->GetWindowRect(&rect);
  const int h = rect.Height();
  const int w = rect.Width();
  // Centred on the row: baseline 100 and height 60 give 70 to 130. The lower limit is applied
  // after the upper one, so in a bar too low for the dialog its bottom edge is the one that fits.
  int top = GetBaseLine(static_cast<UINT>(anchor)) - h / 2;
  if (top < m_nTopMargin) top = m_nTopMargin;
  const int lowest = m_rcLayout.Height() - m_nBottomMargin;
  if (top + h > lowest) top = lowest - h;
  m_pSensiUpDownDlg->SetWindowPos(nullptr, 0, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  m_pSensiUpDownDlg->ShowWindow(SW_SHOW);
  m_pSensiUpDownDlg->UpdateSensiValue(FindSensitivityValue());
}

void CChannelBar::PlaceLeftPopupMenu(int baseline) {
  if (!m_pLeftPopupMenu || !m_pLeftPopupMenu->m_hWnd) return;
  CRect rect;
  m_pLeftPopupMenu->GetWindowRect(&rect);
  const int h = rect.Height();
  // The pop-up starts below the baseline by half its own height: baseline 100 and height 80 give
  // 140 to 220. The limits are those of the bar, so they are applied before the change to screen
  // coordinates.
  int top = baseline + h / 2;
  if (top < m_nTopMargin) top = m_nTopMargin;
  const int lowest = m_rcLayout.Height() - m_nBottomMargin;
  if (top + h > lowest) top = lowest - h;
  // The pop-up is a top-level window: the place in the bar's coordinates goes to the screen.
  CPoint place(m_rcLayout.right - 5, top);
  ClientToScreen(&place);
  m_pLeftPopupMenu->SetWindowPos(nullptr, place.x, place.y, rect.Width(), h, SWP_NOZORDER | SWP_NOACTIVATE);
  m_pLeftPopupMenu->ShowWindow(SW_SHOW);
}

int CChannelBar::OnMouseActivate(CWnd*, UINT, UINT) {
  const int result = static_cast<int>(Default());
  // When the default handling refuses activation, the active view stays as it is.
  if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
  CWnd* parent = GetParent();
  CFrameWnd* frame = GetParentFrame();
  if (!parent || !frame) return result;
  for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    // A click on the bar makes the first view among its sibling windows the frame's active view.
    if (child->IsKindOf(RUNTIME_CLASS(CView))) {
      frame->SetActiveView(static_cast<CView*>(child));
      break;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Selection and dragging

void CChannelBar::OnLButtonDown(UINT nFlags, CPoint point) {
  int top = 0;
  int bottom = 0;
  int middle = 0;
  const int index = ObtainChanIndex(point, top, bottom, middle);
  if (m_bDisabled) {
    // In this mode just one channel is marked, without modifier keys, dragging or a notification.
    // A click beside the channels only clears the selection and hides the pop-up.
    ClearSelectedChan(TRUE);
    if (index < 0) return;
    m_nClicked = index;
    m_channels[index].bMarked = 1;
    m_nNumMarked = 1;
    DrawLabel(static_cast<UINT>(index), kMarkedColor);
    PlaceLeftPopupMenu(middle);
    return;
  }
  if (index < 0) return;
  m_nClicked = index;
  m_bReference = 0;
  SChannelBarChannel& clicked = m_channels[index];
  if (nFlags & MK_CONTROL) {
    if (clicked.bMarked) {
      clicked.bMarked = 0;
      --m_nNumMarked;
      // Drawn here because DrawSelectedLabels below draws only the labels still marked.
      DrawLabel(static_cast<UINT>(index), TextColor());
    } else {
      clicked.bMarked = 1;
      ++m_nNumMarked;
      m_nAnchor = index;
    }
  } else if (nFlags & MK_SHIFT) {
    UnmarkAll(TRUE);
    const int anchor = std::max(m_nAnchor, 0);
    // With the anchor at 2, a click on 5 marks the shown channels from 2 to 5. The anchor stays,
    // so a further Shift click on 0 marks 0 to 2.
    for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i) {
      if (static_cast<UINT>(i) >= m_nNumChannels || !m_channels[i].bShown) continue;
      m_channels[i].bMarked = 1;
      ++m_nNumMarked;
    }
  } else if (clicked.bMarked) {
    // All marks stay for now, as this press may begin a drag of the whole group. If the pointer is
    // not moved to another channel, OnLButtonUp reduces the marks to this one. No notification is
    // sent.
    m_bTracking = 1;
    m_bPressedOnMarked = 1;
    m_bMoved = 0;
    DrawSelectedLabels();
    m_bMenuShown = 0;
    return;
  } else {
    UnmarkAll(TRUE);
    clicked.bMarked = 1;
    m_nAnchor = index;
    m_nNumMarked = 1;
    // The channel just marked can be dragged with the same press.
    m_bTracking = 1;
    m_bPressedOnMarked = 0;
    m_bMoved = 0;
    ShowHandCursor();
  }
  DrawSelectedLabels();
  // The owner may destroy the bar during this call; nothing follows it, so the result is not
  // needed.
  if (!(m_bRealtimeView && !m_bBrowseView)) Notify(kChanBarClicked);
}

void CChannelBar::DrawInsertionLine(int y) {
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  CPen pen(PS_SOLID, 1, kInsertionColor);
  CPen* old = dc.SelectObject(&pen);
  // With exclusive-or, drawing the line a second time at the same place removes it. Each line
  // drawn therefore has to be drawn once more; m_nLineY holds the place of the visible one, or -1.
  const int rop = dc.SetROP2(R2_XORPEN);
  dc.MoveTo(client.left, y);
  dc.LineTo(client.right, y);
  dc.SetROP2(rop);
  dc.SelectObject(old);
}

void CChannelBar::EndDrag() {
  // The line must be removed before its place is forgotten.
  if (m_nLineY >= 0) DrawInsertionLine(m_nLineY);
  m_nLineY = -1;
  m_bTracking = 0;
}

void CChannelBar::OnMouseMove(UINT, CPoint point) {
  RequestMouseLeave();
  if (m_bDisabled || m_bRecMontage || !m_bTracking) return;
  int top = 0;
  int bottom = 0;
  int middle = 0;
  const int index = ObtainChanIndex(point, top, bottom, middle);
  if (index < 0) return;
  if (m_bPressedOnMarked) {
    // Movement within the pressed row is not yet a drag, so a slightly unsteady click still counts
    // as a click.
    if (index == m_nClicked) return;
    m_bMoved = 1;
  }
  // The line snaps to the nearer edge of the row: in a row from 40 to 60, y = 55 gives 60 and y =
  // 45 gives 40. The exact middle goes to the top.
  const int line = (bottom - point.y < point.y - top) ? bottom : top;
  // Drawing the same line again would make it vanish.
  if (line == m_nLineY) return;
  if (m_nLineY >= 0) DrawInsertionLine(m_nLineY);
  DrawInsertionLine(line);
  m_nLineY = line;
}

LRESULT CChannelBar::OnMouseLeave(WPARAM, LPARAM) {
  if (m_bDisabled || m_bRecMontage || !m_bTracking) return 0;
  // Leaving the bar cancels the drag: the line goes, the marks stay, and a later release of the
  // button moves nothing.
  EndDrag();
  return 0;
}

void CChannelBar::OnLButtonUp(UINT, CPoint point) {
  if (m_bDisabled || m_bRecMontage || !m_bTracking) return;
  int top = 0;
  int bottom = 0;
  int middle = 0;
  const int index = ObtainChanIndex(point, top, bottom, middle);
  if (index < 0) {
    EndDrag();
    return;
  }
  if (m_bPressedOnMarked && !m_bMoved && index == m_nClicked) {
    UnmarkAll(TRUE);
    m_channels[index].bMarked = 1;
    m_nNumMarked = 1;
    m_nAnchor = index;
    DrawSelectedLabels();
    ShowHandCursor();
  }
  m_bPressedOnMarked = 0;
  m_nFirstMarked = -1;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (m_channels[i].bMarked) {
      m_nFirstMarked = static_cast<int>(i);
      break;
    }
  }
  // No insertion line appeared, so this was a click and not a drag.
  if (m_nLineY < 0) {
    m_bTracking = 0;
    return;
  }
  // Looks two pixels below the line: a line on a row's top edge finds that row, one on its bottom
  // edge the next. The marked channels go in front of the one found, or to the end when there is
  // none.
  int drop = ObtainChanIndex(CPoint(point.x, m_nLineY + 2), top, bottom, middle);
  if (drop < 0) drop = static_cast<int>(m_nNumChannels);
  m_nDropIndex = drop;
  // With the first marked channel at 3, a drop before 3 or before 4 counts as no move.
  if (drop != m_nFirstMarked && drop != m_nFirstMarked + 1) {
    // The order must be ready before the notification, since the owner fetches it while handling
    // the command.
    MoveSelChannel(drop);
    const UINT count = m_nNumChannels;
    if (!Notify(kChanBarMove)) return;
    // The owner may have refilled the bar in the new order. The marks belong to positions, so they
    // are set again to follow their channels, using the count from before the call.
    for (UINT i = 0; i < count; ++i) m_channels[i].bMarked = m_moveOrder[i].bMarked;
  }
  ShowSensiUpDownDlg();
  EndDrag();
}

void CChannelBar::GenerateNewSelChanArray(int dropIndex) {
  UINT position = 0;
  const UINT drop = static_cast<UINT>(std::max(dropIndex, 0));
  auto take = [this, &position](UINT from, UINT to, int marked) {
    // Called three times below: the unmarked channels before the drop, all marked ones, then the
    // unmarked rest. With channels 0 to 5, marks on 1 and 4 and a drop at 3, the order becomes 0,
    // 2, 1, 4, 3, 5. Each channel is taken exactly once, so the array ends up with m_nNumChannels
    // entries.
    for (UINT i = from; i < to; ++i) {
      if ((m_channels[i].bMarked != 0) != (marked != 0)) continue;
      m_moveOrder[position++] = SMoveEntry{i, m_channels[i].bMarked};
    }
  };
  take(0, std::min(drop, m_nNumChannels), 0);
  take(0, m_nNumChannels, 1);
  take(std::min(drop, m_nNumChannels), m_nNumChannels, 0);
}

void CChannelBar::MoveSelChannel(int dropIndex) {
  GenerateNewSelChanArray(dropIndex);
  for (UINT i = 0; i < m_nNumChannels; ++i) m_arrOrgSel[i] = static_cast<WORD>(m_moveOrder[i].nFormerIndex);
}

void CChannelBar::OnRButtonDown(UINT, CPoint point) {
  if (m_bDisabled) return;
  int top = 0;
  int bottom = 0;
  int middle = 0;
  const int index = ObtainChanIndex(point, top, bottom, middle);
  if (index == -2) return;
  if (index < 0) {
    ShowTimeMenu(point);
    return;
  }
  m_bReference = 0;
  m_nClicked = index;
  m_nAnchor = index;
  if (m_pSensiUpDownDlg && m_pSensiUpDownDlg->m_hWnd) m_pSensiUpDownDlg->ShowWindow(SW_HIDE);
  // A right click on a marked channel keeps the whole group marked for the menu; on another
  // channel it marks that one alone.
  if (!m_channels[index].bMarked) {
    UnmarkAll(TRUE);
    m_channels[index].bMarked = 1;
    m_nNumMarked = 1;
    DrawLabel(static_cast<UINT>(index), kMarkedColor);
  }
  ShowContextMenu(point);
}

void CChannelBar::ShowTimeMenu(CPoint point) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, IDM_CHANBAR_REALTIME, KvtLoadString(IDS_CHANBAR_TIME));
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, IDM_CHANBAR_ELAPSED, KvtLoadString(IDS_CHANBAR_ELAPSED_TIME));
  menu.CheckMenuItem(m_bRealTime ? IDM_CHANBAR_REALTIME : IDM_CHANBAR_ELAPSED, MF_BYCOMMAND | MF_CHECKED);
  CPoint screen(point.x + 8, point.y);
  ClientToScreen(&screen);
  // With TPM_RETURNCMD the choice comes back as the result instead of as a command message; a
  // cancelled menu gives 0 and notifies nobody. m_bRealTime does not change here but with the next
  // SetRealTime or SetElapsedTime.
  const UINT chosen =
      static_cast<UINT>(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, screen.x, screen.y, this));
  menu.DestroyMenu();
  if (chosen == IDM_CHANBAR_REALTIME) {
    Notify(kChanBarRealTime);
  } else if (chosen == IDM_CHANBAR_ELAPSED) {
    Notify(kChanBarElapsedTime);
  }
}

// ---------------------------------------------------------------------------------------------------------
// CChannelListbox

void CChannelListbox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // Requests that concern only the focus are skipped.
  if (!(lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  // An empty list box asks for item -1, which has no text to fetch.
  if (static_cast<int>(lpDrawItemStruct->itemID) < 0) return;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  const CRect item(lpDrawItemStruct->rcItem);
  const BOOL selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  dc->FillSolidRect(&item, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  dc->SetBkMode(TRANSPARENT);

  CString text;
  GetText(static_cast<int>(lpDrawItemStruct->itemID), text);
  std::vector<CString> pieces;
  int start = 0;
  // There is one piece more than there are tabs, so an empty text gives one empty piece.
  for (;;) {
    const int tab = text.Find('\t', start);
    if (tab < 0) {
      pieces.push_back(text.Mid(start));
      break;
    }
    pieces.push_back(text.Mid(start, tab - start));
    start = tab + 1;
  }

  const int columns = static_cast<int>(m_arrColumnWidths.GetSize());
  const BOOL grid = (m_nStyle & 2) != 0;
  CPen gridPen(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWFRAME));
  int left = item.left;
  int percent = 0;
  for (int column = 0; column < columns; ++column) {
    percent += static_cast<int>(m_arrColumnWidths[column]);
    // Each edge is computed from the sum of the percentages, so rounding errors do not add up:
    // widths 33, 33 and 34 in 201 pixels end at 66, 133 and 201.
    const int right = item.left + MulDiv(item.Width(), percent, 100);
    const CString piece = column < static_cast<int>(pieces.size()) ? pieces[column] : CString();
    CRect cell(left, item.top, right, item.bottom);
    if (column < columns - 1) {
      CRect inner = cell;
      inner.DeflateRect(2, 0);
      dc->DrawText(piece, &inner, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
      if (grid) {
        CPen* old = dc->SelectObject(&gridPen);
        // The line lies on the last pixel inside the column, where the next cell does not reach.
        dc->MoveTo(right - 1, item.top);
        dc->LineTo(right - 1, item.bottom);
        dc->SelectObject(old);
      }
    } else {
      // The last column holds a colour as a decimal number and is shown as a swatch: "255" is pure
      // red, because a COLORREF keeps red in its lowest byte. A missing or empty text gives 0,
      // black.
      const COLORREF color = static_cast<COLORREF>(std::strtoul(piece, nullptr, 10));
      // The swatch leaves a tenth of the cell's width free at each side and a quarter of the row's
      // height above and below: a cell of 50 by 16 gets a swatch of 40 by 8.
      CRect swatch(cell.left + cell.Width() / 10, cell.top + item.Height() / 4, cell.right - cell.Width() / 10,
                   cell.bottom - item.Height() / 4);
      dc->FillSolidRect(&swatch, color);
    }
    left = right;
  }
  if (grid) {
    CPen* old = dc->SelectObject(&gridPen);
    dc->MoveTo(item.left, item.bottom - 1);
    dc->LineTo(item.right, item.bottom - 1);
    dc->SelectObject(old);
  }
  if (selected && !(lpDrawItemStruct->itemState & ODS_FOCUS)) dc->DrawFocusRect(&item);
}
