/*
 * Lets the user edit a working copy of a template's prompts and colour, and writes both back when
 * the dialog is confirmed. List and m_texts share their indexes: adding appends to both, while the
 * other changes go into m_texts first and ShowSelected then refills the list and sets selection
 * and buttons. Insert, edit, delete and move first ask CurrentOrReport for a usable item. A second
 * small dialog supplies a prompt's text.
 */
#include "workbench/recording/biocaldlg.h"

#include <vector>

#include "archivist/storage/archivistmodule.h"
#include "bedrock/versiontext.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/biocaldefaults.h"
#include "workbench/recording/rectemplate.h"

namespace {

constexpr UINT kNumberHeader = 22250;  // Archivist's "Nummer"
constexpr UINT kBioCalAnnotationHeader = 29014;
constexpr UINT kNoCurrentItem = 29017;
constexpr UINT kBioCalEmptyText = 29021;
constexpr UINT kBioCalColumnFormat = 9;
constexpr COLORREF kDefaultColor = 33023;
constexpr char kBioCalHelpTopic[] = "WORKBENCH_IDD_BIOCALIBRATION";

// Works on its by-value copy, so the caller's string keeps its commas; "a,b" comes back as "a b"
// with the same length.
CString WithoutCommas(CString text) {
  text.Replace(',', ' ');
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBioCalibrationDialog, CDialog)
  ON_WM_PAINT()
  ON_WM_HELPINFO()
  ON_BN_CLICKED(IDC_BIOCAL_ADD, OnAddBioCalib)
  ON_BN_CLICKED(IDC_BIOCAL_INSERT, OnInsertBioCalib)
  ON_BN_CLICKED(IDC_BIOCAL_EDIT, OnEditBioCalib)
  ON_BN_CLICKED(IDC_BIOCAL_DELETE, OnDeleteBioCalib)
  ON_BN_CLICKED(IDC_BIOCAL_UP, OnUpBioCalib)
  ON_BN_CLICKED(IDC_BIOCAL_DOWN, OnDownBioCalib)
  ON_BN_CLICKED(IDC_BIOCAL_DEFAULT, OnDefaultBioCalib)
  ON_BN_CLICKED(IDC_BIOCAL_COLOR, OnSetColor)
  ON_BN_CLICKED(IDC_BIOCAL_HELP, OnHelp)
  ON_LBN_SELCHANGE(IDC_BIOCAL_LIST, UpdateButtons)
  ON_LBN_DBLCLK(IDC_BIOCAL_LIST, EditBioCalib)
END_MESSAGE_MAP()

CBioCalibrationDialog::CBioCalibrationDialog(CWnd* pParent, CRecordingTemplate* recTemplate)
    : CDialog(IDD_BIOCALIBRATION, pParent), m_pTemplate(recTemplate), m_color(recTemplate->GetBioCalibrationColor()) {
  recTemplate->GetBioCalibrationArray(m_texts);
}

void CBioCalibrationDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BIOCAL_LIST, m_list);
}

BOOL CBioCalibrationDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.RemoveColumn();
  m_list.AddColumn(ArchivistLoadString(kNumberHeader), 18, kBioCalColumnFormat);
  m_list.AddColumn(KvtLoadString(kBioCalAnnotationHeader), 75, kBioCalColumnFormat);
  FillBioCalAnnoList();
  m_list.SetSel(0, TRUE);
  UpdateButtons();
  // GetWindowRect gives screen coordinates while painting uses client ones, so the rectangle is
  // converted once here and reused by each repaint.
  if (CWnd* sample = GetDlgItem(IDC_BIOCAL_SAMPLE)) {
    sample->GetWindowRect(&m_sample);
    ScreenToClient(&m_sample);
  }
  m_color = m_pTemplate->GetBioCalibrationColor();
  InvalidateRect(&m_sample);
  return TRUE;
}

void CBioCalibrationDialog::FillBioCalAnnoList() {
  // Resetting the list also drops its selection, so an item has to be selected again afterwards.
  m_list.ResetContent();
  for (INT_PTR i = 0; i < m_texts.GetSize(); ++i) {
    CString item;
    item.Format("%d\t%s", static_cast<int>(i + 1), m_texts[i].GetString());
    m_list.AddString(item);
  }
}

void CBioCalibrationDialog::UpdateButtons() {
  const int selected = m_list.GetSelCount();
  for (int id : {IDC_BIOCAL_INSERT, IDC_BIOCAL_EDIT, IDC_BIOCAL_UP, IDC_BIOCAL_DOWN})
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(selected == 1);
  if (CWnd* button = GetDlgItem(IDC_BIOCAL_DELETE)) button->EnableWindow(selected >= 1);
}

void CBioCalibrationDialog::ShowSelected(int item) {
  FillBioCalAnnoList();
  // In a multiple-selection list box, index -1 addresses every item, so this clears the selection
  // first. An item out of range, such as -1 after the defaults gave no texts, leaves nothing
  // selected.
  m_list.SetSel(-1, FALSE);
  if (item >= 0 && item < m_list.GetCount()) m_list.SetSel(item, TRUE);
  UpdateButtons();
}

int CBioCalibrationDialog::CurrentOrReport() {
  const int current = m_list.GetCurrentItem();
  // Checked against m_texts and not the list, because callers use the result as an index into that
  // array.
  if (current < 0 || current >= m_texts.GetSize()) {
    AfxMessageBox(KvtLoadString(kNoCurrentItem), MB_OK);
    return -1;
  }
  return current;
}

void CBioCalibrationDialog::OnAddBioCalib() {
  CEditBioCalDialog dialog(this);
  if (dialog.DoModal() != IDOK) return;
  const CString text = WithoutCommas(dialog.GetAnnotation());
  m_texts.Add(text);
  // The new prompt goes to the end, so the numbers already shown stay right and one line is enough
  // without a refill.
  CString item;
  item.Format("%d\t%s", static_cast<int>(m_texts.GetSize()), text.GetString());
  m_list.AddString(item);
  m_list.SetSel(-1, FALSE);
  m_list.SetSel(m_list.GetCount() - 1, TRUE);
  UpdateButtons();
}

void CBioCalibrationDialog::OnInsertBioCalib() {
  if (m_list.GetCount() == 0) return;
  const int current = CurrentOrReport();
  if (current < 0) return;
  CEditBioCalDialog dialog(this);
  if (dialog.DoModal() != IDOK) return;
  // The new prompt takes the current index and pushes the rest down: inserting at 1 in A, B, C
  // gives A, new, B, C.
  m_texts.InsertAt(current, WithoutCommas(dialog.GetAnnotation()));
  ShowSelected(current);
}

void CBioCalibrationDialog::EditBioCalib() {
  if (m_list.GetCount() == 0) return;
  const int current = CurrentOrReport();
  if (current < 0) return;
  CEditBioCalDialog dialog(m_texts[current], this);
  if (dialog.DoModal() != IDOK) return;
  m_texts[current] = WithoutCommas(dialog.GetAnnotation());
  ShowSelected(current);
}

void CBioCalibrationDialog::OnDeleteBioCalib() {
  if (m_list.GetCount() == 0) return;
  if (CurrentOrReport() < 0) return;
  const int selected = m_list.GetSelCount();
  std::vector<int> items(static_cast<size_t>(selected));
  m_list.GetSelItems(selected, items.data());
  // Removal runs from the highest index down, since each RemoveAt shifts the later prompts.
  // Deleting 1 and 3 in forward order would take out what was item 4 instead of item 3.
  for (auto item = items.rbegin(); item != items.rend(); ++item)
    if (*item < m_texts.GetSize()) m_texts.RemoveAt(*item);
  ShowSelected(0);
}

void CBioCalibrationDialog::Move(int step) {
  const int current = CurrentOrReport();
  if (current < 0) return;
  const int other = current + step;
  // Moving the first prompt up or the last one down ends here without a change.
  if (other < 0 || other >= m_texts.GetSize()) return;
  const CString text = m_texts[current];
  m_texts[current] = m_texts[other];
  m_texts[other] = text;
  ShowSelected(other);
}

void CBioCalibrationDialog::OnUpBioCalib() { Move(-1); }

void CBioCalibrationDialog::OnDownBioCalib() { Move(1); }

void CBioCalibrationDialog::OnDefaultBioCalib() {
  // ReadTexts appends, so the old prompts have to go first. The template itself is not touched
  // until OnOK.
  m_texts.RemoveAll();
  biocaldefaults::Read(m_texts);
  ShowSelected(static_cast<int>(m_texts.GetSize()) - 1);
  m_color = kDefaultColor;
  InvalidateRect(&m_sample);
}

void CBioCalibrationDialog::OnSetColor() {
  CColorDialog dialog(m_color, 0, this);
  if (dialog.DoModal() == IDCANCEL) return;
  m_color = dialog.GetColor();
  Invalidate();
}

void CBioCalibrationDialog::UpdateColorSample(CPaintDC* dc) {
  CBrush fill(m_color);
  dc->FillRect(&m_sample, &fill);
  CBrush frame(RGB(0, 0, 0));
  dc->FrameRect(&m_sample, &frame);
}

void CBioCalibrationDialog::OnPaint() {
  // Constructing and destroying the CPaintDC validates the update region; without it Windows would
  // keep sending WM_PAINT.
  CPaintDC dc(this);
  UpdateColorSample(&dc);
}

void CBioCalibrationDialog::OnHelp() { HelpFunction(nullptr, kBioCalHelpTopic); }

BOOL CBioCalibrationDialog::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

void CBioCalibrationDialog::OnOK() {
  m_pTemplate->SetBioCalibrationArray(m_texts);
  m_pTemplate->SetBioCalibrationColor(m_color);
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------------------
// CEditBioCalDialog

CEditBioCalDialog::CEditBioCalDialog(CWnd* pParent) : CEditBioCalDialog(CString(), pParent) {}

CEditBioCalDialog::CEditBioCalDialog(const CString& text, CWnd* pParent)
    : CDialog(IDD_EDIT_BIOCALIBRATION, pParent), m_strText(text) {}

void CEditBioCalDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BIOCAL_TEXT, m_edit);
}

BOOL CEditBioCalDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_edit.SetFocus();
  m_edit.SetWindowText(m_strText);
  // FALSE tells the dialog manager to leave the focus on the edit field set above.
  return FALSE;
}

void CEditBioCalDialog::OnOK() {
  CString text;
  m_edit.GetWindowText(text);
  // Trimming before the test makes a text of blanks count as empty. Returning without EndDialog
  // then keeps the dialog open for another try.
  text.Trim();
  if (text.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kBioCalEmptyText), MB_OK);
    return;
  }
  m_strText = text;
  EndDialog(IDOK);
}
