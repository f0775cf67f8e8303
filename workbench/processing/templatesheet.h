// CTemplateSheetControl: the read-only sheet of a template, laid out in rows of one height and two columns,
// drawn on the screen or a printer, and scrolled by rows. The template viewers derive from it and lay out
// their sheets in DumpToADC with its primitives; it draws the processors of an adapter's view for both.
//
// Layout: with the drawing rectangle (left, top, right, bottom) and width = right - left, column c (0 or 1)
// begins at left + c * (width / 2); row r lies at top + (r - first row) * row height. The margin is half the
// row height, the indent one row height. Each primitive counts its rows whether or not they are visible and
// draws only the rows from the first row up to the last that fits whole. Text is drawn transparently in
// the window-text colour when its item is enabled, in the grey-text colour otherwise; fonts are
// "Courier New" of the row height, bold for header titles and template names, normal otherwise.
//
// Scrolling: the first row moves by line, page, to the top, to the bottom (the last full page) or to the
// thumb's position, always between 0 and rows - visible rows; a line step at either end changes nothing
// and repaints nothing. Page Up, Page Down, End, Home, Up and Down scroll likewise.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/window.h"

class CDC;
class CProcessorManagerKeyFilteringAdapter;

class CTemplateSheetControl : public CWnd {
  DECLARE_DYNAMIC(CTemplateSheetControl)
 public:
  // The row heights of the screen and of a printed page.
  static constexpr int kScreenRowHeight = 14;
  static constexpr int kPrintRowHeight = 50;

  // The layout: text mapping, transparent background, the row height (kPrintRowHeight when large, else
  // kScreenRowHeight), the rectangle and both fonts.
  void InitDrawing(CDC* dc, int large, const CRect& rect);
  int GetRowY(int row) const { return (row - m_nFirstRow) * m_nLineHeight + m_rect.top; }
  int GetColX(int column) const { return column * ((m_rect.right - m_rect.left) / 2) + m_rect.left; }

  // Each returns the row after what it drew.
  // A small bump-edged box, crossed when ticked; the label in bold after it, the value right-aligned.
  int DrawHeader(CDC* dc, const CString& label, const CString& value, int column, int row, int ticked);
  // A block across both columns, in bold; its own line breaks only. No row for an empty text.
  int DrawTemplateName(CDC* dc, const CString& text, int row);
  // The same in the normal font.
  int DrawTextBloc(CDC* dc, const CString& text, int row, int enabled);
  int DrawFullLine(CDC* dc, int row);
  int DrawLine(CDC* dc, int column, int row);
  // The label after the indent and the value right-aligned at the column's end, the value at most half the
  // text width less a margin wide; one line each.
  int DrawTextRow(CDC* dc, const CString& label, const CString& value, int column, int row, int enabled);
  // The processors of the adapter's view: while it processes a recording the active ones (numbered among
  // themselves), otherwise all, each enabled when active. Each gets a header with its first identification
  // text, its description, DrawProcessorDetails and a full line. Nothing without an adapter.
  int DrawProcessors(CDC* dc, CProcessorManagerKeyFilteringAdapter* adapter, int row);

  // Lays out and draws the whole sheet. Flag 0: on the screen, laid out on the client rectangle first, the
  // scroll bar following the rows.
  virtual void DumpToADC(CDC* dc, int flag) = 0;

  int GetFirstRow() const { return m_nFirstRow; }
  int GetRowCount() const { return m_nRowCount; }
  int GetLineHeight() const { return m_nLineHeight; }

  // Scrolling by rows (SB_* codes) and the keys that scroll.
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // Rows of a processor after its description (the row they begin at; the row after them).
  virtual int DrawProcessorDetails(CDC* dc, CProcessorManagerKeyFilteringAdapter* adapter, UINT index, int row,
                                   int enabled);
  // The screen layout on the client rectangle.
  void InitScreenDrawing(CDC* dc);
  // After a screen drawing: the rows of the sheet, and the scroll bar: range, page of the visible rows and
  // the first row's position, shown only while the rows do not fit.
  void SetRowCount(int rows);
  void SetFirstRow(int row) { m_nFirstRow = row; }
  int VisibleRows() const;
  COLORREF TextColor(int enabled) const;
  afx_msg void OnPaint();
  // The arrow keys scroll the sheet rather than move the dialog's focus.
  afx_msg UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()

 private:
  bool IsRowVisible(int row) const { return row >= m_nFirstRow && row < m_nFirstRow + VisibleRows(); }
  // The block of text at the row, in the font and colour given; the row after it.
  int DrawBlock(CDC* dc, const CString& text, int row, CFont& font, COLORREF color);

  CRect m_rect{0, 0, 0, 0};
  int m_nLineHeight = kScreenRowHeight;
  int m_nHalf = kScreenRowHeight / 2;
  int m_nFirstRow = 0;
  int m_nRowCount = 0;
  CFont m_boldFont;
  CFont m_normalFont;
};

// The modal frame of a sheet: its caption is the resource's caption followed by " [<title>]", the sheet takes
// over the placeholder control, and the dialog passes scrolling and keys on to the sheet.
class CTemplateSheetDialog : public CDialog {
 public:
  // The sheet is the derived dialog's member; it is used from OnInitDialog on.
  CTemplateSheetDialog(UINT templateId, CWnd* parent, const CString& title, CTemplateSheetControl& sheet,
                       int placeholder);

  using CDialog::Create;
  // Modeless, from the template.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strTitle;
  CTemplateSheetControl& m_sheet;
  int m_nPlaceholder;
};
