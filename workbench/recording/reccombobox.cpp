/*
 * Paints the rows of an owner-drawn list and forwards Tab to the owner with the helper from
 * reccheck.h. Painting changes the colours, font and background mode of a device context that
 * belongs to the caller, so each is put back at the end.
 */
#include "workbench/recording/reccombobox.h"

#include "bedrock/assertion.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/recording/reccheck.h"

IMPLEMENT_DYNAMIC(CRecComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CRecComboBox, CComboBox)
  ON_WM_GETDLGCODE()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CRecComboBox::CRecComboBox(CWnd* pOwner, TEXTMETRIC metrics) : m_pOwner(pOwner), m_metrics(metrics) {
  KVT_ASSERT(pOwner != nullptr, "RecComboBox");
}

UINT CRecComboBox::OnGetDlgCode() { return DLGC_WANTTAB; }

void CRecComboBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!PostTabToOwner(m_pOwner, nChar, nRepCnt, nFlags)) CComboBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CRecComboBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  if (!dc) return;
  const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  const COLORREF oldText = dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const COLORREF oldBack = dc->SetBkColor(::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

  LOGFONT logFont{};
  // A positive lfHeight asks for a cell height, which is what tmHeight measures.
  logFont.lfHeight = m_metrics.tmHeight;
  logFont.lfWidth = m_metrics.tmAveCharWidth;
  logFont.lfWeight = m_metrics.tmWeight;
  logFont.lfItalic = m_metrics.tmItalic;
  logFont.lfUnderline = m_metrics.tmUnderlined;
  logFont.lfStrikeOut = m_metrics.tmStruckOut;
  logFont.lfCharSet = m_metrics.tmCharSet;
  logFont.lfOutPrecision = OUT_DEVICE_PRECIS;
  logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  logFont.lfQuality = DEFAULT_QUALITY;
  // The low four bits of tmPitchAndFamily are flags that do not mean the same in a LOGFONT, so the
  // family alone is kept: 0x27 becomes 0x20.
  logFont.lfPitchAndFamily = static_cast<BYTE>(m_metrics.tmPitchAndFamily & 0xF0);
  CFont font;
  font.CreateFontIndirect(&logFont);
  CFont* oldFont = dc->SelectObject(&font);

  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CBrush background;
  CBrush* fill = nullptr;
  if (IsWindowEnabled()) {
    background.CreateSolidBrush(dc->GetBkColor());
    fill = &background;
  } else {
    fill = CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
  }
  CRect item(lpDrawItemStruct->rcItem);
  dc->FillRect(&item, fill);

  // An itemID of -1 means that there is no item to draw; the background is painted all the same
  // and the text left out.
  const int index = static_cast<int>(lpDrawItemStruct->itemID);
  if (index >= 0 && index < GetCount()) {
    CString text;
    GetLBText(index, text);
    dc->DrawText(text, &item, DT_SINGLELINE | DT_VCENTER);
  }

  dc->SetBkMode(oldMode);
  // The font must leave the device context before the local CFont is destroyed on return.
  dc->SelectObject(oldFont);
  dc->SetBkColor(oldBack);
  dc->SetTextColor(oldText);
}
