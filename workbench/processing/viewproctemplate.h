// The processing template viewer: the processors dialog's current selection as read-only text. Row 0 holds
// the template name, then each processor of the adapter's view gets a header (its first identification
// string with a box, crossed when the processor is active), its description block as the processor manager
// composes it, and a rule. CViewProcTemplateControl draws and scrolls the text by rows;
// CViewProcTemplateDialog (template 16563) is its modal frame.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/window.h"

class CDC;
class CProcessorManagerKeyFilteringAdapter;

#define IDD_VIEW_PROCTEMPLATE 16563
#define IDC_VIEW_PROCTEMPLATE_AREA 23373
#define IDC_HELPBUTTON_VWTEMPL 23377

class CViewProcTemplateControl : public CWnd {
  DECLARE_DYNAMIC(CViewProcTemplateControl)
 public:
  CViewProcTemplateControl() = default;

  // The adapter (not owned) must not be null (source "ViewProcTemp"). The text starts at row 0.
  void Init(const CString& templateName, CProcessorManagerKeyFilteringAdapter* adapter);

  // The layout: text mapping, transparent background, the line height (50 when large, else 14), the
  // rectangle and both fonts.
  void InitDrawing(CDC* dc, int large, const CRect& rect);
  int GetRowY(int row) const { return (row - m_nFirstRow) * m_nLineHeight + m_rect.top; }
  int GetColX(int column) const { return column * ((m_rect.right - m_rect.left) / 2) + m_rect.left; }
  // Each returns the row after what it drew.
  int DrawHeader(CDC* dc, const CString& label, const CString& value, int column, int row, int ticked);
  int DrawTemplateName(CDC* dc, const CString& text, int row);
  int DrawTextBloc(CDC* dc, const CString& text, int row, int enabled);
  int DrawFullLine(CDC* dc, int row);
  int DrawLine(CDC* dc, int column, int row);
  int DrawTextRow(CDC* dc, const CString& label, const CString& value, int column, int row, int enabled);
  // Lays out and draws the whole text; unprepared, on the client rectangle first, then the scroll bar follows.
  void DumpToADC(CDC* dc, int prepared);

  int GetFirstRow() const { return m_nFirstRow; }
  int GetRowCount() const { return m_nRowCount; }
  int GetLineHeight() const { return m_nLineHeight; }

  // Scrolling by rows (SB_* codes) and the keys that scroll.
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  afx_msg void OnPaint();
  // The arrow keys scroll the text rather than move the dialog's focus.
  afx_msg UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()

 private:
  int VisibleRows() const;
  bool IsRowVisible(int row) const { return row >= m_nFirstRow && row < m_nFirstRow + VisibleRows(); }
  // The block of text at the row, in the font and colour given; the row after it.
  int DrawBlock(CDC* dc, const CString& text, int row, CFont& font, COLORREF color);

  CString m_strTemplateName;
  CProcessorManagerKeyFilteringAdapter* m_pAdapter = nullptr;
  CRect m_rect{0, 0, 0, 0};
  int m_nLineHeight = 14;
  int m_nHalf = 7;
  int m_nFirstRow = 0;
  int m_nRowCount = 0;
  CFont m_boldFont;
  CFont m_normalFont;
};

class CViewProcTemplateDialog : public CDialog {
 public:
  CViewProcTemplateDialog(const CString& templateName, CProcessorManagerKeyFilteringAdapter* adapter,
                          CWnd* parent = nullptr);

  using CDialog::Create;
  // Modeless, from the template.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
  CViewProcTemplateControl& GetControl() { return m_control; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnHelpbuttonvwtempl();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strTemplateName;
  CViewProcTemplateControl m_control;
};
