/*
 * Shows one event and writes the reader's changes into that same object when OK is pressed. Until
 * then the changes live in the controls, edited properties as rows of text that OnOK splits again.
 * Body-position events use a second combo box laid over the place of the first; after binding,
 * both are reached through one member. The event, its group and the display file are used through
 * plain pointers and must outlive the dialog.
 */
#include "tracescope/groups/edititemdlg.h"

#include "bedrock/versiontext.h"
#include "platform/ui/msgmap.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/durationtext.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/editpropertydlg.h"

namespace {

constexpr UINT kPropertyTitle = 61342;
constexpr UINT kValueTitle = 5015;
constexpr UINT kPropertyWidth = 35;
constexpr UINT kValueWidth = 65;
constexpr UINT kItemColumnFormat = 9;
constexpr char kEditItemTopic[] = "IDD_EDITITEM";

// A property row: the key, a tab and the value.
CString PropertyRow(const char* key, const char* value) {
  CString row;
  row.Format("%s\t%s", key, value);
  return row;
}

// The row split at its first tab; a value may hold further tabs.
void SplitPropertyRow(const CString& row, CString& key, CString& value) {
  // A row of "A", tab, "1", tab, "2" gives the key "A" and the value "1", tab, "2". A row without
  // a tab is all key, with an empty value.
  const int tab = row.Find('\t');
  key = tab < 0 ? row : row.Left(tab);
  value = tab < 0 ? CString() : row.Mid(tab + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditItemDlg, CDialog)
  ON_CBN_SELCHANGE(CEditItemDlg::kName, OnNameSelChange)
  ON_CBN_EDITCHANGE(CEditItemDlg::kName, OnNameEditChange)
  ON_LBN_DBLCLK(CEditItemDlg::kProperties, OnPropertyDblClk)
  ON_BN_CLICKED(CEditItemDlg::kHelp, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CEditItemDlg::CEditItemDlg(CStatusItem* item, int readOnly, CDspFile* file, CWnd* parent)
    : CDialog(IDD, parent), m_pItem(item), m_bReadOnly(readOnly), m_pDspFile(file) {}

// Asked of the event's group each time, so the event must belong to one.
bool CEditItemDlg::IsBodyPosition() const {
  return m_pItem->GetGroup()->GetGroupID().CompareNoCase(StsGroupId::kBodyPosition) == 0;
}

bool CEditItemDlg::IsRecordingReadOnly() const { return m_pDspFile->GetVSigFile()->IsReadOnly() != 0; }

BOOL CEditItemDlg::OnInitDialog() {
  // The boxes are exchanged before the base class runs, because its OnInitDialog starts the data
  // exchange that binds and fills the one chosen.
  if (IsBodyPosition()) {
    CWnd* list = GetDlgItem(kPositionName);
    CWnd* editable = GetDlgItem(kName);
    WINDOWPLACEMENT place{};
    // Windows expects the length to be set before the placement is read.
    place.length = sizeof place;
    editable->GetWindowPlacement(&place);
    list->ShowWindow(SW_SHOW);
    editable->ShowWindow(SW_HIDE);
    // The placement copied from the other box carries a show state as well, and setting it applies
    // that state.
    place.showCmd = SW_SHOW;
    list->SetWindowPlacement(&place);
  }
  CDialog::OnInitDialog();
  // FALSE tells Windows not to move the focus to the default control.
  return FALSE;
}

void CEditItemDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IsBodyPosition() ? kPositionName : kName, m_cmbName);
  DDX_Control(pDX, kComments, m_edComments);
  DDX_Control(pDX, kProperties, m_lstProperties);
  DDX_Control(pDX, kColor, m_colorBox);
  // Loading needs the controls bound above and must happen once: a second time would repeat the
  // columns and rows and overwrite what the reader entered.
  if (!pDX->m_bSaveAndValidate && !m_bLoaded) {
    m_bLoaded = true;
    LoadControls();
  }
}

void CEditItemDlg::LoadControls() {
  const CStatusGroup* group = m_pItem->GetGroup();
  SetDlgItemText(kGroupName, group->GetGroupName());
  // The times at the display points of the event's samples, as the display is set.
  const CSDateTime start = m_pDspFile->GetTimeAtPoint(m_pDspFile->SampleToDisplayPoint(m_pItem->GetBeginSample()));
  SetDlgItemText(kStart, start.AsString(1));
  const CSDateTime stop = m_pDspFile->GetTimeAtPoint(m_pDspFile->SampleToDisplayPoint(m_pItem->GetEndSample()));
  SetDlgItemText(kStop, stop.AsString(1));
  SetDlgItemText(kDuration, EventDurationText(*m_pItem));

  m_cmbName.LimitText(kMaxNameLength);
  // With name type 0 the events share one name, so the box only displays it; OnOK writes a name
  // for type 1 alone.
  if (group->GetGroupEventNameType() == 0) m_cmbName.EnableWindow(FALSE);
  // Added in the order of the default events, since OnNameSelChange takes the chosen row as the
  // index of a default event.
  for (int i = 0; i < group->GetNumDefaultEventNames(); ++i) m_cmbName.AddString(group->GetDefaultEventNameAt(i));
  // The search from -1 starts at the first row. When nothing matches it gives -1, which leaves no
  // row chosen, and OnOK then keeps the event's name.
  if (IsBodyPosition())
    m_cmbName.SetCurSel(m_cmbName.FindString(-1, m_pItem->GetName()));
  else
    m_cmbName.SetWindowText(m_pItem->GetName());
  // After the name, which must not recolour the swatch as the reader's typing does.
  m_colorBox.SetColor(m_pItem->GetColor());

  m_edComments.SetWindowText(m_pItem->GetComments());

  m_lstProperties.AddColumn(KvtLoadString(kPropertyTitle), kPropertyWidth, kItemColumnFormat);
  m_lstProperties.AddColumn(KvtLoadString(kValueTitle), kValueWidth, kItemColumnFormat);
  for (int i = 0; i < m_pItem->GetNumProperties(); ++i)
    m_lstProperties.AddString(PropertyRow(m_pItem->GetPropertyKeyAt(i), m_pItem->GetPropertyValueAt(i)));

  // OnOK is the one place that changes the event, so with its button disabled the colour and the
  // properties can still be looked at without being written.
  if (IsRecordingReadOnly() || m_bReadOnly) {
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    m_edComments.EnableWindow(FALSE);
  }
}

void CEditItemDlg::OnOK() {
  CString text;
  // The position list offers only the group's names: with none of them chosen (the event's name is not
  // among them) the event keeps its name.
  const bool named = !IsBodyPosition() || m_cmbName.GetCurSel() >= 0;
  if (m_pItem->GetGroup()->GetGroupEventNameType() == 1 && named) {
    m_cmbName.GetWindowText(text);
    m_pItem->SetName(text);
  }
  m_pItem->SetColor(m_colorBox.GetColor());
  m_edComments.GetWindowText(text);
  m_pItem->SetComments(text);
  // Each row is written back under its key, whether it was edited or not.
  for (int row = 0; row < m_lstProperties.GetCount(); ++row) {
    CString line, key, value;
    m_lstProperties.GetText(row, line);
    SplitPropertyRow(line, key, value);
    m_pItem->SetPropertyValueAt(key, value);
  }
  EndDialog(IDOK);
}

void CEditItemDlg::OnNameSelChange() {
  // The row number is used, not the text: while this message is handled the edit part of a combo
  // box still holds the previous text.
  const int chosen = m_cmbName.GetCurSel();
  const CStatusGroup* group = m_pItem->GetGroup();
  if (chosen < 0 || chosen >= group->GetNumDefaultEventNames()) return;
  m_colorBox.SetColor(group->GetDefaultEventColorAt(chosen));
}

void CEditItemDlg::OnNameEditChange() {
  CString typed;
  m_cmbName.GetWindowText(typed);
  const CStatusGroup* group = m_pItem->GetGroup();
  COLORREF color = group->GetGroupColor();
  for (int i = 0; i < group->GetNumDefaultEventNames(); ++i) {
    // The whole name must match, including case, and the first match wins. With a default event
    // "Abc", typing "Ab" or "abc" shows the group colour and "Abc" the event's own.
    if (group->GetDefaultEventNameAt(i) == typed) {
      color = group->GetDefaultEventColorAt(i);
      break;
    }
  }
  m_colorBox.SetColor(color);
}

void CEditItemDlg::OnPropertyDblClk() {
  const int row = m_lstProperties.GetCurSel();
  if (row < 0) return;
  CString line, key, value;
  m_lstProperties.GetText(row, line);
  SplitPropertyRow(line, key, value);
  CEditPropertyDlg viewer(key, value, 1, nullptr);
  if (viewer.DoModal() != IDOK || IsRecordingReadOnly()) return;
  // Replaced at its own index, so the rows keep the order of the event's properties. The event
  // itself is not touched before OnOK.
  m_lstProperties.DeleteString(static_cast<UINT>(row));
  m_lstProperties.InsertString(row, PropertyRow(viewer.GetKey(), viewer.GetValue()));
}

void CEditItemDlg::OnHelpButton() { HelpFunction(nullptr, kEditItemTopic); }

BOOL CEditItemDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return TRUE;
}
