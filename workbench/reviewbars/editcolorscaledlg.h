// CEditColorScaleDialog ("Farbskala bearbeiten"): edits a copy of a colour scale. Colours are added at the
// bottom, inserted above the selected row, changed, deleted, cleared, interpolated between the selected
// colour and the one below it, or reset to the defaults; the list shows the highest value at the top, and
// the scale is painted as a bar beside it and can be printed on the default printer. A scale holds 256
// colours at most here. The caller's scale changes only when the dialog ends with OK.
#pragma once

#include "commons/lstboxex.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"
#include "workbench/reviewbars/colrscal.h"

#define IDD_EDITCOLORSCALE 16407
#define IDC_COLORSCALE_PRINT 20037
#define IDC_COLORSCALE_CLEAR 21700
#define IDC_COLORSCALE_INSERT 21734
#define IDC_COLORSCALE_ADD 21736
#define IDC_COLORSCALE_DELETE 21760
#define IDC_COLORSCALE_MAX 21946
#define IDC_COLORSCALE_MIN 21947
#define IDC_COLORSCALE_LIST 21948
#define IDC_COLORSCALE_DEFAULT 21949
#define IDC_COLORSCALE_BAR 21950
#define IDC_COLORSCALE_MODIFY 21951
#define IDC_COLORSCALE_AUTOINSERT 21952
#define IDC_COLORSCALE_AUTOCOUNT 21953
#define IDC_COLORSCALE_UNSIGNED 21954
#define IDC_COLORSCALE_HELP 22035

class CDC;

class CEditColorScaleDialog : public CDialog {
 public:
  enum { IDD = IDD_EDITCOLORSCALE };
  // The largest scale the editor makes.
  static constexpr UINT kMaxColors = 256;

  explicit CEditColorScaleDialog(CWnd* parent = nullptr);
  ~CEditColorScaleDialog() override;

  // Runs the dialog on a copy of the scale; with unsignedMode the values run from 0 % instead of -100 %.
  // 1 (and the scale replaced by the copy) on OK, 0 otherwise and for a null scale.
  int Edit(CColorScale* scale, int unsignedMode);

  // Paints the colours as bands from the bottom of the rectangle upward (colrscal.h).
  void PaintColorScale(CDC* dc, const RECT& rect) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Fills the list from the working scale and sets what the buttons allow.
  void UpdateColorDisplay();
  // The scale index of a list row: the top row is the last colour.
  UINT GetIndexInObject(int row) const;

  afx_msg void OnAdd();
  afx_msg void OnInsert();
  afx_msg void OnModify();
  afx_msg void OnDelete();
  afx_msg void OnClear();
  afx_msg void OnSetDefault();
  afx_msg void OnAutoInsert();
  afx_msg void OnChangeNumberAutoInsert();
  afx_msg void OnCheckUnsigned();
  afx_msg void OnSelChangeColorList();
  afx_msg void OnPrint();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  // Shows the colour limit's message when the scale is full for what is asked; true then.
  bool Refused(bool full) const;
  // A colour from the colour dialog (opened fully, starting from black); false when cancelled.
  bool ChooseColor(COLORREF& color);
  void UpdateAutoInsertButton();
  void ShowLimit(CEdit& edit, float value);

  CColorScale* m_pScale;  // the working scale
  float m_fMin = -100;
  float m_fMax = 100;
  int m_bUnsigned = 0;
  int m_nAutoInsert = 0;
  CRect m_rcBar;
  CListBoxEx m_lstColors;
  CEdit m_editMax;
  CEdit m_editMin;
  CEdit m_editAutoCount;
  CButton m_checkUnsigned;
};
