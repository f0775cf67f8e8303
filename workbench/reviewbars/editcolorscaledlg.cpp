/*
 * Edits a colour scale as a list of rows, highest value on top, beside a painted bar, and can
 * print that bar. Edit copies the caller's scale into the dialog's own and copies it back only
 * after OK, so until then the handlers change just the working copy. A handler that alters the
 * colours ends in UpdateColorDisplay, which rebuilds the rows, the button states and the bar. The
 * scale stores its colours from the lowest value up, and GetIndexInObject converts a row into that
 * order. The percentages are worked out from the limits for display.
 */
#include "workbench/reviewbars/editcolorscaledlg.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "bedrock/versiontext.h"
#include "platform/base/globalmem.h"
#include "platform/base/module.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dc.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kEditColorScaleValueTitle = 23143;   // "Wert"
constexpr UINT kEditColorScaleColorTitle = 23144;   // "Farbe"
constexpr UINT kTooManyColors = 60150;  // the colour limit, with %d for the limit
constexpr char kEditColorScaleHelpTopic[] = "WORKBENCH_IDD_EDITCOLORSCALE";
constexpr char kPrintDocument[] = "Color Scale";

}  // namespace

// A double click on a row does the same as the modify button.
BEGIN_MESSAGE_MAP(CEditColorScaleDialog, CDialog)
  ON_BN_CLICKED(IDC_COLORSCALE_ADD, OnAdd)
  ON_BN_CLICKED(IDC_COLORSCALE_INSERT, OnInsert)
  ON_BN_CLICKED(IDC_COLORSCALE_MODIFY, OnModify)
  ON_LBN_DBLCLK(IDC_COLORSCALE_LIST, OnModify)
  ON_BN_CLICKED(IDC_COLORSCALE_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_COLORSCALE_CLEAR, OnClear)
  ON_BN_CLICKED(IDC_COLORSCALE_DEFAULT, OnSetDefault)
  ON_BN_CLICKED(IDC_COLORSCALE_AUTOINSERT, OnAutoInsert)
  ON_EN_CHANGE(IDC_COLORSCALE_AUTOCOUNT, OnChangeNumberAutoInsert)
  ON_BN_CLICKED(IDC_COLORSCALE_UNSIGNED, OnCheckUnsigned)
  ON_LBN_SELCHANGE(IDC_COLORSCALE_LIST, OnSelChangeColorList)
  ON_BN_CLICKED(IDC_COLORSCALE_PRINT, OnPrint)
  ON_BN_CLICKED(IDC_COLORSCALE_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CEditColorScaleDialog::CEditColorScaleDialog(CWnd* parent)
    : CDialog(IDD_EDITCOLORSCALE, parent), m_pScale(new CColorScale), m_rcBar(0, 0, 0, 0) {}

CEditColorScaleDialog::~CEditColorScaleDialog() { delete m_pScale; }

// The working copy has to be filled before DoModal, because OnInitDialog already lists its
// colours. Returns 1 after OK; on 0 the caller's scale is unchanged.
int CEditColorScaleDialog::Edit(CColorScale* scale, int unsignedMode) {
  if (!scale) return 0;
  *m_pScale = *scale;
  m_bUnsigned = unsignedMode;
  if (DoModal() != IDOK) return 0;
  *scale = *m_pScale;
  return 1;
}

void CEditColorScaleDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COLORSCALE_LIST, m_lstColors);
  DDX_Control(pDX, IDC_COLORSCALE_MAX, m_editMax);
  DDX_Control(pDX, IDC_COLORSCALE_MIN, m_editMin);
  DDX_Control(pDX, IDC_COLORSCALE_AUTOCOUNT, m_editAutoCount);
  DDX_Control(pDX, IDC_COLORSCALE_UNSIGNED, m_checkUnsigned);
}

BOOL CEditColorScaleDialog::OnInitDialog() {
  // The base call attaches the controls through DoDataExchange, so it comes before any use of
  // them.
  CDialog::OnInitDialog();
  m_lstColors.AddColumn(KvtLoadString(kEditColorScaleValueTitle), 50, 0);
  m_lstColors.AddColumn(KvtLoadString(kEditColorScaleColorTitle), 50, 0);
  m_fMax = 100;
  m_fMin = -100;
  ShowLimit(m_editMax, m_fMax);
  ShowLimit(m_editMin, m_fMin);
  // The bar is painted where the hidden field lies, in the dialog's client coordinates.
  if (CWnd* bar = GetDlgItem(IDC_COLORSCALE_BAR)) {
    bar->GetWindowRect(&m_rcBar);
    ScreenToClient(&m_rcBar);
  }
  // The count and the bar's rectangle must be set before UpdateColorDisplay, which uses both.
  m_nAutoInsert = 0;
  UpdateColorDisplay();
  if (m_bUnsigned) {
    m_checkUnsigned.SetCheck(BST_CHECKED);
    // SetCheck sends no click notification, so the handler is called directly to move the lower
    // limit to 0.
    OnCheckUnsigned();
  }
  return TRUE;
}

void CEditColorScaleDialog::ShowLimit(CEdit& edit, float value) {
  CString text;
  text.Format("%.2f %%", value);
  edit.SetWindowText(text);
}

// Row 0 is the last colour: with five colours row 0 gives index 4 and row 4 gives index 0. The row
// must exist, since the unsigned subtraction would wrap otherwise.
UINT CEditColorScaleDialog::GetIndexInObject(int row) const {
  return m_pScale->GetNumColors() - 1 - static_cast<UINT>(row);
}

// Spreads the colours evenly between the limits: with five colours from -100 to 100, index 3 shows
// 50.00 %. The selection is kept by row number, not by colour, and falls back to the first row
// when that row is gone.
void CEditColorScaleDialog::UpdateColorDisplay() {
  const int selected = m_lstColors.GetCurSel();
  m_lstColors.ResetContent();
  const UINT count = m_pScale->GetNumColors();
  for (UINT k = count; k-- > 0;) {
    float value = 0;
    // The ends take the limits directly. A single colour also matches here and shows the upper
    // limit, which keeps count - 1 from being a divisor of zero below.
    if (k == count - 1)
      value = m_fMax;
    else if (k == 0)
      value = m_fMin;
    else
      value = m_fMin + (m_fMax - m_fMin) * static_cast<float>(k) / static_cast<float>(count - 1);
    CString row;
    // The tab separates the value column from the colour column; the colour is passed on as a
    // decimal COLORREF.
    row.Format("%.2f %%\t\x01%lu", value, static_cast<unsigned long>(m_pScale->GetColorAt(k)));
    m_lstColors.AddString(row);
  }
  if (selected >= 0 && selected < m_lstColors.GetCount())
    m_lstColors.SetCurSel(selected);
  else if (m_lstColors.GetCount() > 0)
    m_lstColors.SetCurSel(0);
  const BOOL hasColors = count > 0;
  const BOOL hasSelection = m_lstColors.GetCurSel() >= 0;
  GetDlgItem(IDOK)->EnableWindow(hasColors);
  GetDlgItem(IDC_COLORSCALE_PRINT)->EnableWindow(hasColors);
  GetDlgItem(IDC_COLORSCALE_MODIFY)->EnableWindow(hasSelection);
  GetDlgItem(IDC_COLORSCALE_DELETE)->EnableWindow(hasSelection);
  UpdateAutoInsertButton();
  InvalidateRect(&m_rcBar, TRUE);
}

// Auto insert fills the gap between the selected row and the one below it, so the last row does
// not qualify.
void CEditColorScaleDialog::UpdateAutoInsertButton() {
  const int row = m_lstColors.GetCurSel();
  const BOOL allowed = row >= 0 && row < m_lstColors.GetCount() - 1 && m_nAutoInsert > 0;
  GetDlgItem(IDC_COLORSCALE_AUTOINSERT)->EnableWindow(allowed);
}

// Shows the message itself, so callers simply return when the answer is true.
bool CEditColorScaleDialog::Refused(bool full) const {
  if (!full) return false;
  CString text;
  text.Format(KvtLoadString(kTooManyColors), static_cast<int>(kMaxColors));
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
  return true;
}

// The colour is written only after OK; on false the caller's variable is untouched.
bool CEditColorScaleDialog::ChooseColor(COLORREF& color) {
  CColorDialog dialog(RGB(0, 0, 0), CC_FULLOPEN, this);
  if (dialog.DoModal() != IDOK) return false;
  color = dialog.GetColor();
  return true;
}

// The new colour becomes index 0, the lowest value and thus the bottom row. The limit is checked
// before the colour dialog opens, so nobody picks a colour in vain.
void CEditColorScaleDialog::OnAdd() {
  if (Refused(m_pScale->GetNumColors() >= kMaxColors)) return;
  COLORREF color = 0;
  if (!ChooseColor(color)) return;
  if (m_pScale->GetNumColors() > 0)
    m_pScale->InsertColorAt(0, color);
  else
    m_pScale->AppendColor(color);
  UpdateColorDisplay();
}

void CEditColorScaleDialog::OnInsert() {
  const int row = m_lstColors.GetCurSel();
  if (row < 0) {
    OnAdd();
    return;
  }
  if (Refused(m_pScale->GetNumColors() >= kMaxColors)) return;
  COLORREF color = 0;
  if (!ChooseColor(color)) return;
  // One index above the selected colour is one row higher in the list. With five colours and row 2
  // selected, the index is 3, and the new colour takes row 2. For the top row the index equals the
  // count, hence the append.
  const UINT index = GetIndexInObject(row) + 1;
  if (index < m_pScale->GetNumColors())
    m_pScale->InsertColorAt(index, color);
  else
    m_pScale->AppendColor(color);
  UpdateColorDisplay();
}

void CEditColorScaleDialog::OnModify() {
  const int row = m_lstColors.GetCurSel();
  if (row < 0) return;
  COLORREF color = 0;
  if (!ChooseColor(color)) return;
  m_pScale->SetColorAt(GetIndexInObject(row), color);
  UpdateColorDisplay();
}

void CEditColorScaleDialog::OnDelete() {
  const int row = m_lstColors.GetCurSel();
  if (row < 0) return;
  m_pScale->DeleteColorAt(GetIndexInObject(row));
  UpdateColorDisplay();
}

// An empty scale disables the OK button in UpdateColorDisplay, so the dialog cannot hand one back
// that way.
void CEditColorScaleDialog::OnClear() {
  m_pScale->Clear();
  UpdateColorDisplay();
}

void CEditColorScaleDialog::OnSetDefault() {
  m_pScale->SetDefaultColors();
  UpdateColorDisplay();
}

void CEditColorScaleDialog::OnAutoInsert() {
  const int n = m_nAutoInsert;
  // Auto insert never makes more than 255 colours. Summed wide: a typed count near the largest int must not
  // wrap below the limit.
  if (Refused(static_cast<long long>(m_pScale->GetNumColors()) + n >= static_cast<long long>(kMaxColors))) return;
  const int row = m_lstColors.GetCurSel();
  // This keeps a - 1 a valid index and n from being a zero divisor in the steps below.
  if (row < 0 || row >= m_lstColors.GetCount() - 1 || n <= 0) return;
  const UINT a = GetIndexInObject(row);
  const COLORREF upper = m_pScale->GetColorAt(a);
  const COLORREF lower = m_pScale->GetColorAt(a - 1);
  const int dr = (GetRValue(upper) - GetRValue(lower)) / n;
  const int dg = (GetGValue(upper) - GetGValue(lower)) / n;
  const int db = (GetBValue(upper) - GetBValue(lower)) / n;
  int r = GetRValue(upper), g = GetGValue(upper), b = GetBValue(upper);
  for (int k = 1; k <= n; ++k) {
    r -= dr;
    g -= dg;
    b -= db;
    // Inserting at the same index pushes the earlier colours up, so the first one ends next to the
    // upper colour and the last next to the lower one. Red 200 above red 100 with n = 4 gives
    // steps of 25: 175, 150, 125 and 100.
    m_pScale->InsertColorAt(a, RGB(r, g, b));
  }
  UpdateColorDisplay();
}

// Text that does not start with a number counts as 0, which disables the auto insert button.
void CEditColorScaleDialog::OnChangeNumberAutoInsert() {
  CString text;
  m_editAutoCount.GetWindowText(text);
  // A count beyond an int is taken as the largest one (or the smallest), not cut to its low bits.
  const long long count = std::strtoll(text, nullptr, 10);
  m_nAutoInsert = static_cast<int>(std::clamp<long long>(count, std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max()));
  UpdateAutoInsertButton();
}

// Only the displayed percentages change with the lower limit; the colours stay the same.
void CEditColorScaleDialog::OnCheckUnsigned() {
  m_fMin = m_checkUnsigned.GetCheck() == BST_CHECKED ? 0.0f : -100.0f;
  ShowLimit(m_editMin, m_fMin);
  UpdateColorDisplay();
}

void CEditColorScaleDialog::OnSelChangeColorList() { UpdateAutoInsertButton(); }

void CEditColorScaleDialog::PaintColorScale(CDC* dc, const RECT& rect) const {
  PaintColorBands(dc, rect, *m_pScale, TRUE);
}

// CPaintDC also validates the painted area; without it Windows would keep sending WM_PAINT.
void CEditColorScaleDialog::OnPaint() {
  CPaintDC dc(this);
  PaintColorScale(&dc, m_rcBar);
}

void CEditColorScaleDialog::OnPrint() {
  // The default printer as it is set up, without asking.
  CPrintDialog printDialog(FALSE);
  const BOOL found = printDialog.GetDefaults();
  HDC printer = found ? printDialog.GetPrinterDC() : nullptr;
  if (printer) {
    CDC dc;
    // From here the CDC owns the printer's context, and DeleteDC releases it even when StartDoc
    // fails.
    dc.Attach(printer);
    const int width = dc.GetDeviceCaps(HORZRES);
    const int height = dc.GetDeviceCaps(VERTRES);
    if (dc.StartDoc(kPrintDocument) > 0) {
      dc.StartPage();
      // The bar takes the middle third of the page's width and the middle half of its height: on
      // 2400 by 3200 pixels, 800 to 1600 across and 800 to 2400 down.
      PaintColorScale(&dc, CRect(width / 3, height / 4, 2 * width / 3, 3 * height / 4));
      dc.EndPage();
      dc.EndDoc();
    }
    dc.DeleteDC();
  }
  // GetDefaults leaves both memory blocks to the caller, so they are freed here whether or not a
  // page was printed.
  if (printDialog.m_pd.hDevMode) GlobalFree(printDialog.m_pd.hDevMode);
  if (printDialog.m_pd.hDevNames) GlobalFree(printDialog.m_pd.hDevNames);
}

void CEditColorScaleDialog::OnHelpbutton() { HelpFunction(GetModuleHandle("WORKBENCH"), kEditColorScaleHelpTopic); }

BOOL CEditColorScaleDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}
