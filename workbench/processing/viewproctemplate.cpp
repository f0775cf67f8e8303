#include "workbench/processing/viewproctemplate.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/dc.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

constexpr char kSource[] = "ViewProcTemp";
constexpr char kHelpTopic[] = "WORKBENCH_IDD_VIEW_PROCTEMPLATE";
// "Name der Vorlage="
constexpr UINT kTemplateNameLabel = 23033;
constexpr int kSmallLineHeight = 14;
constexpr int kLargeLineHeight = 50;

}  // namespace

IMPLEMENT_DYNAMIC(CViewProcTemplateControl, CWnd)

BEGIN_MESSAGE_MAP(CViewProcTemplateControl, CWnd)
  ON_WM_PAINT()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

void CViewProcTemplateControl::Init(const CString& templateName, CProcessorManagerKeyFilteringAdapter* adapter) {
  KVT_ASSERT(adapter != nullptr, kSource);
  m_strTemplateName = templateName;
  m_pAdapter = adapter;
  m_nFirstRow = 0;
}

BOOL CViewProcTemplateControl::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CHILD | WS_CLIPCHILDREN | WS_CAPTION | WS_VSCROLL;
  return CWnd::PreCreateWindow(cs);
}

void CViewProcTemplateControl::InitDrawing(CDC* dc, int large, const CRect& rect) {
  dc->SetMapMode(MM_TEXT);
  dc->SetBkMode(TRANSPARENT);
  m_nLineHeight = large ? kLargeLineHeight : kSmallLineHeight;
  m_nHalf = m_nLineHeight / 2;
  m_rect = rect;
  for (CFont* font : {&m_boldFont, &m_normalFont}) {
    font->DeleteObject();
    font->CreateFont(m_nLineHeight, 0, 0, 0, font == &m_boldFont ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                     OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 52, "Courier New");
  }
}

int CViewProcTemplateControl::VisibleRows() const {
  return m_nLineHeight > 0 ? (m_rect.bottom - m_rect.top) / m_nLineHeight : 0;
}

int CViewProcTemplateControl::DrawHeader(CDC* dc, const CString& label, const CString& value, int column, int row,
                                         int ticked) {
  if (!IsRowVisible(row)) return row + 1;
  const int left = GetColX(column);
  const int top = GetRowY(row);
  const COLORREF color = ::GetSysColor(ticked ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  CRect box(left + m_nHalf + m_nLineHeight / 6, top + m_nLineHeight / 6, left + m_nHalf + 5 * m_nLineHeight / 6,
            top + 5 * m_nLineHeight / 6);
  dc->DrawEdge(&box, EDGE_BUMP, BF_RECT);
  if (ticked) {
    CPen pen(PS_SOLID, 1, color);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(box.left, box.top);
    dc->LineTo(box.right, box.bottom);
    dc->MoveTo(box.right, box.top);
    dc->LineTo(box.left, box.bottom);
    dc->SelectObject(oldPen);
  }
  const COLORREF oldColor = dc->SetTextColor(color);
  CFont* oldFont = dc->SelectObject(&m_boldFont);
  CRect text(left + m_nHalf + m_nLineHeight, top, GetColX(column + 1) - m_nHalf, top + m_nLineHeight);
  dc->DrawText(label, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  dc->SelectObject(&m_normalFont);
  dc->DrawText(value, &text, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  return row + 1;
}

int CViewProcTemplateControl::DrawBlock(CDC* dc, const CString& text, int row, CFont& font, COLORREF color) {
  if (text.IsEmpty()) return row;
  CFont* oldFont = dc->SelectObject(&font);
  const int left = m_nHalf + m_nLineHeight;
  const int top = GetRowY(row);
  CRect block(left, top, std::max(left, m_rect.right - m_rect.left - m_nHalf), top);
  dc->DrawText(text, &block, DT_LEFT | DT_NOPREFIX | DT_CALCRECT);
  const int rows = m_nLineHeight > 0 ? block.Height() / m_nLineHeight : 0;
  const int first = std::max(row, m_nFirstRow);
  const int last = std::min(row + rows, m_nFirstRow + VisibleRows());
  if (first < last) {
    const COLORREF oldColor = dc->SetTextColor(color);
    block.right = std::max(left, m_rect.right - m_rect.left - m_nHalf);
    dc->DrawText(text, &block, DT_LEFT | DT_NOPREFIX);
    dc->SetTextColor(oldColor);
  }
  dc->SelectObject(oldFont);
  return row + rows;
}

int CViewProcTemplateControl::DrawTemplateName(CDC* dc, const CString& text, int row) {
  return DrawBlock(dc, text, row, m_boldFont, ::GetSysColor(COLOR_WINDOWTEXT));
}

int CViewProcTemplateControl::DrawTextBloc(CDC* dc, const CString& text, int row, int enabled) {
  return DrawBlock(dc, text, row, m_normalFont, ::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
}

int CViewProcTemplateControl::DrawFullLine(CDC* dc, int row) {
  if (IsRowVisible(row)) {
    const int y = GetRowY(row) + m_nHalf;
    dc->MoveTo(m_nHalf, y);
    dc->LineTo(m_rect.right - m_nHalf, y);
  }
  return row + 1;
}

int CViewProcTemplateControl::DrawLine(CDC* dc, int column, int row) {
  if (IsRowVisible(row)) {
    const int y = GetRowY(row) + m_nHalf;
    dc->MoveTo(GetColX(column) + m_nHalf, y);
    dc->LineTo(GetColX(column + 1) - m_nHalf, y);
  }
  return row + 1;
}

int CViewProcTemplateControl::DrawTextRow(CDC* dc, const CString& label, const CString& value, int column, int row,
                                          int enabled) {
  if (!IsRowVisible(row)) return row + 1;
  const int left = GetColX(column) + m_nHalf;
  const int right = GetColX(column + 1) - m_nHalf;
  const int top = GetRowY(row);
  const COLORREF oldColor = dc->SetTextColor(::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  CFont* oldFont = dc->SelectObject(&m_normalFont);
  CRect labelRect(left, top, right, top + m_nLineHeight);
  dc->DrawText(label, &labelRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  CRect valueRect(right - (right - left) / 2, top, right, top + m_nLineHeight);
  dc->DrawText(value, &valueRect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  return row + 1;
}

void CViewProcTemplateControl::DumpToADC(CDC* dc, int prepared) {
  if (!prepared) {
    CRect client;
    GetClientRect(&client);
    InitDrawing(dc, 0, client);
  }
  int row = DrawTemplateName(dc, CString(KvtLoadString(kTemplateNameLabel)) + " " + m_strTemplateName, 0);
  row = DrawFullLine(dc, row);
  if (m_pAdapter) {
    if (m_pAdapter->IsInProcessingMode()) {
      UINT k = 0;
      for (UINT i = 0; i < m_pAdapter->GetNumProcessors(); ++i) {
        if (m_pAdapter->GetActiveAt(i) != 1) continue;
        CString first;
        m_pAdapter->PGetIDAt(k, &first, nullptr, nullptr, nullptr);
        row = DrawHeader(dc, first, CString(), 0, row, 1);
        row = DrawTextBloc(dc, m_pAdapter->PGetDescriptionAt(k), row, 1);
        row = DrawFullLine(dc, row);
        ++k;
      }
    } else {
      for (UINT i = 0; i < m_pAdapter->GetNumProcessors(); ++i) {
        CString first;
        m_pAdapter->GetIDAt(i, &first, nullptr, nullptr, nullptr);
        const int active = m_pAdapter->GetActiveAt(i);
        row = DrawHeader(dc, first, CString(), 0, row, active);
        row = DrawTextBloc(dc, m_pAdapter->GetDescriptionAt(i), row, active);
        row = DrawFullLine(dc, row);
      }
    }
  }
  if (prepared) return;
  m_nRowCount = row;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = std::max(m_nRowCount - 1, 0);
  info.nPage = static_cast<UINT>(std::max(VisibleRows(), 0));
  info.nPos = m_nFirstRow;
  SetScrollInfo(SB_VERT, &info, TRUE);
  ShowScrollBar(SB_VERT, VisibleRows() < m_nRowCount);
}

UINT CViewProcTemplateControl::OnGetDlgCode() { return DLGC_WANTARROWS; }

void CViewProcTemplateControl::OnPaint() {
  CPaintDC dc(this);
  DumpToADC(&dc, 0);
  SetFocus();
}

void CViewProcTemplateControl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  const int visible = VisibleRows();
  const int last = std::max(m_nRowCount - visible, 0);
  int first = m_nFirstRow;
  switch (nSBCode) {
    case SB_LINEUP:
      --first;
      break;
    case SB_LINEDOWN:
      ++first;
      break;
    case SB_PAGEUP:
      first -= visible;
      break;
    case SB_PAGEDOWN:
      first += visible;
      break;
    case SB_TOP:
      first = 0;
      break;
    case SB_BOTTOM:
      first = last;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      first = static_cast<int>(nPos);
      break;
    default:
      return;
  }
  m_nFirstRow = std::clamp(first, 0, last);
  Invalidate();
}

void CViewProcTemplateControl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  switch (nChar) {
    case VK_PRIOR:
      OnVScroll(SB_PAGEUP, 0, nullptr);
      return;
    case VK_NEXT:
      OnVScroll(SB_PAGEDOWN, 0, nullptr);
      return;
    case VK_END:
      OnVScroll(SB_BOTTOM, 0, nullptr);
      return;
    case VK_HOME:
      OnVScroll(SB_TOP, 0, nullptr);
      return;
    case VK_UP:
      OnVScroll(SB_LINEUP, 0, nullptr);
      return;
    case VK_DOWN:
      OnVScroll(SB_LINEDOWN, 0, nullptr);
      return;
    default:
      CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

BEGIN_MESSAGE_MAP(CViewProcTemplateDialog, CDialog)
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_HELPINFO()
  ON_COMMAND(IDC_HELPBUTTON_VWTEMPL, OnHelpbuttonvwtempl)
END_MESSAGE_MAP()

CViewProcTemplateDialog::CViewProcTemplateDialog(const CString& templateName,
                                                 CProcessorManagerKeyFilteringAdapter* adapter, CWnd* parent)
    : CDialog(IDD_VIEW_PROCTEMPLATE, parent), m_strTemplateName(templateName) {
  m_control.Init(templateName, adapter);
}

BOOL CViewProcTemplateDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return CDialog::Create(nIDTemplate, pParentWnd);
}

void CViewProcTemplateDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CViewProcTemplateDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString caption;
  GetWindowText(caption);
  SetWindowText(caption + " [" + m_strTemplateName + "]");
  m_control.SubclassDlgItem(IDC_VIEW_PROCTEMPLATE_AREA, this);
  return 1;
}

void CViewProcTemplateDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  m_control.OnVScroll(nSBCode, nPos, pScrollBar);
}

void CViewProcTemplateDialog::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  m_control.OnKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CViewProcTemplateDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbuttonvwtempl();
  return TRUE;
}

void CViewProcTemplateDialog::OnHelpbuttonvwtempl() { HelpFunction(WorkbenchGetLibInstance(), kHelpTopic); }
