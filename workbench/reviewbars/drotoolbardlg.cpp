// The read-out tool bar's dialogs: the configuration of the read-outs and the channel of one read-out.
#include <cstdlib>

#include "bedrock/versiontext.h"
#include "platform/ui/control.h"
#include "wavestore/model/logmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/drotoolbar.h"

namespace {

// These ids have to match the controls in the two dialog templates.
constexpr int kLines = 22030;
constexpr int kEdit = 22031;
constexpr int kChoice = 22032;  // the count list of the configuration, the channel list of one read-out
constexpr int kNumberLabel = 22033;
constexpr int kHelp = 22035;

// Builds the list box text that NameOfLine takes apart again, such as "3:ABC" for read-out 3. The
// list box is the dialog's only store of the names being edited, so the two functions must agree
// on the format.
CString Line(int number, const CString& name) {
  CString line;
  line.Format("%d:%s", number, name.GetString());
  return line;
}

// The name of a line "<number>:<name>", the text behind its first colon.
CString NameOfLine(const CString& line) {
  // Only the first colon separates, so a name may contain colons itself: "2:A:B" gives "A:B".
  const int colon = line.Find(':');
  return colon < 0 ? line : line.Mid(colon + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CDROToolBarDlg

BEGIN_MESSAGE_MAP(CDROToolBarDlg, CDialog)
  ON_CBN_SELCHANGE(kChoice, OnSelchangeCount)
  ON_BN_CLICKED(kEdit, OnEdit)
  ON_LBN_DBLCLK(kLines, OnEdit)
  ON_BN_CLICKED(kHelp, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDROToolBarDlg::CDROToolBarDlg(CDROToolBar* bar, CWnd* parent) : CDialog(IDD, parent), m_pBar(bar) {}

void CDROToolBarDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kLines, m_lines);
  DDX_Control(pDX, kChoice, m_counts);
}

BOOL CDROToolBarDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const UINT count = m_pBar ? m_pBar->GetNumReadOuts() : 0;
  CString number;
  number.Format("%u", count);
  // The exact search keeps "1" from matching a longer entry that starts with 1. A count that the
  // list does not offer gives -1, which leaves the box without a choice, and OnOK then leaves the
  // bar alone.
  m_counts.SetCurSel(m_counts.FindStringExact(-1, number));
  for (UINT i = 0; i < count; ++i) m_lines.AddString(Line(static_cast<int>(i) + 1, m_pBar->GetReadOutNameAt(i)));
  return TRUE;
}

void CDROToolBarDlg::OnSelchangeCount() {
  const int chosen = m_counts.GetCurSel();
  if (chosen < 0) return;
  CString text;
  m_counts.GetLBText(chosen, text);
  const int wanted = std::atoi(text);
  const CString none = CDROToolBar::GetNoChannelName();
  while (m_lines.GetCount() < wanted) m_lines.AddString(Line(m_lines.GetCount() + 1, none));
  while (m_lines.GetCount() > wanted) m_lines.DeleteString(static_cast<UINT>(m_lines.GetCount() - 1));
}

void CDROToolBarDlg::OnEdit() {
  const int selected = m_lines.GetCurSel();
  if (selected < 0) return;
  CString line;
  m_lines.GetText(selected, line);
  // Read-outs are numbered from 1 for the user, list rows from 0. Without a bar the montage is
  // null, and the dialog then offers no channel labels.
  CDROEditSingleDlg single(static_cast<UINT>(selected) + 1, NameOfLine(line), m_pBar ? m_pBar->GetMontage() : nullptr,
                           this);
  if (single.DoModal() != IDOK) return;
  // A list box cannot change a row's text in place, so the row is deleted and inserted again at
  // the same position. That loses the selection, which is set again afterwards.
  m_lines.DeleteString(static_cast<UINT>(selected));
  m_lines.InsertString(selected, Line(selected + 1, single.GetLabel()));
  m_lines.SetCurSel(selected);
}

void CDROToolBarDlg::OnOK() {
  // Without a chosen count the bar keeps its read-outs.
  const int chosen = m_counts.GetCurSel();
  if (chosen >= 0 && m_pBar) {
    CString text;
    m_counts.GetLBText(chosen, text);
    const int wanted = std::atoi(text);
    // Reset discards the bar's names, so the read-outs are rebuilt from the lines of the list box.
    // AddReadOut may still refuse some of them when a docked bar has no room left.
    m_pBar->Reset();
    for (int i = 0; i < wanted && i < m_lines.GetCount(); ++i) {
      CString line;
      m_lines.GetText(i, line);
      m_pBar->AddReadOut(NameOfLine(line));
    }
  }
  CDialog::OnOK();
}

void CDROToolBarDlg::OnHelpButton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_DRODLG"); }

// F1 opens the same topic as the help button; TRUE marks the message as handled.
BOOL CDROToolBarDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// CDROEditSingleDlg

BEGIN_MESSAGE_MAP(CDROEditSingleDlg, CDialog)
  ON_BN_CLICKED(kHelp, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDROEditSingleDlg::CDROEditSingleDlg(UINT number, const char* currentName, const CLogicalMontage* montage,
                                     CWnd* parent)
    : CDialog(IDD, parent), m_nNumber(number), m_strLabel(currentName ? currentName : ""), m_pMontage(montage) {}

void CDROEditSingleDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kChoice, m_list);
}

BOOL CDROEditSingleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString format;
  // The label's text in the template is itself the format string and must hold one integer
  // placeholder for the read-out's number.
  GetDlgItemText(kNumberLabel, format);
  CString label;
  label.Format(format, m_nNumber);
  SetDlgItemText(kNumberLabel, label);

  CComboBox* list = &m_list;
  const CString none = CDROToolBar::GetNoChannelName();
  list->AddString(none);
  if (m_pMontage) {
    for (UINT c = 0; c < m_pMontage->GetNumChannels(); ++c) list->AddString(m_pMontage->GetLabel(c));
  }
  int selected = m_strLabel.IsEmpty() ? CB_ERR : list->FindString(-1, m_strLabel);
  if (selected == CB_ERR) {
    // A name that is not found in the list, for instance one chosen under another montage, is
    // added at index 1 and selected there, so that pressing OK keeps it.
    if (!m_strLabel.IsEmpty() && m_strLabel != none) list->InsertString(1, m_strLabel);
    selected = 1;
  }
  list->SetCurSel(selected);
  return TRUE;
}

// Without a selection the name passed to the constructor remains the result.
void CDROEditSingleDlg::OnOK() {
  const int selected = m_list.GetCurSel();
  if (selected >= 0) m_list.GetLBText(selected, m_strLabel);
  CDialog::OnOK();
}

void CDROEditSingleDlg::OnHelpButton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_DROEDITSINGLE"); }

BOOL CDROEditSingleDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}
