/*
 * Base of the level editors: it works on its own copies of the lists, one per type, so cancelling
 * leaves the holder's lists as they were. The list box mirrors the list of the current type row
 * for row, and every handler changes both together. Derived dialogs supply the adding of levels
 * through AskLevel and InsertLevel or AddPositiveLevel, and call InitTypeCombo after the base
 * OnInitDialog if they offer a choice of type.
 */
#include "workbench/display/levellistdlg.h"

#include <cstring>

#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/cnumber.h"
#include "workbench/display/levellists.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The entry dialog's limit.
constexpr UINT kLevelListEntryChars = 10;
// The width of a column of the multi-column level lists, in pixels.
constexpr int kColumnWidth = 50;
// InitTypeCombo offers this many types whatever the constructor's count, so a dialog that calls it
// must have been given at least 32 lists.
constexpr UINT kLevelListTraceTypes = 32;
constexpr UINT kNotPositive = 23140;  // "Die Eingabe sollte positiv sein."

void LevelListWarn(UINT text) { AfxMessageBox(KvtLoadString(text), MB_ICONWARNING); }

}  // namespace

BEGIN_MESSAGE_MAP(CLevelListDlg, CDialog)
  ON_BN_CLICKED(IDC_LEVEL_ADD, OnAdd)
  ON_BN_CLICKED(IDC_LEVEL_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_LEVEL_DELETEALL, OnDeleteAll)
  ON_BN_CLICKED(IDC_LEVEL_DEFAULT, OnDefault)
  ON_BN_CLICKED(IDC_LEVEL_HELP, OnHelp)
  ON_CBN_SELCHANGE(IDC_LEVEL_TYPE, OnSelchangeType)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CLevelListDlg::CLevelListDlg(UINT idd, CWnd* parent, CLevelLists* holder, const CFloatArray* lists, UINT count,
                             UINT current, LPCSTR format, UINT emptyList, LPCSTR helpTopic)
    : CDialog(idd, parent),
      m_work(count + 1),
      m_nCurrent(current >= 1 && current <= count ? current : 1),
      m_pHolder(holder),
      m_strFormat(format),
      m_nEmptyList(emptyList),
      m_pszHelpTopic(helpTopic) {
  // Types count from 1, so lists[0] is not read and m_work[0] stays empty; GetWorkingLevels
  // returns that empty list for a type out of range.
  for (UINT type = 1; type <= count; ++type) m_work[type] = lists[type];
}

CLevelListDlg::~CLevelListDlg() = default;

const CFloatArray& CLevelListDlg::GetWorkingLevels(UINT type) const {
  return m_work[type < m_work.size() ? type : 0];
}

float CLevelListDlg::GetSensitivityLevelAt(UINT type, UINT index) const {
  const CFloatArray& levels = GetWorkingLevels(type);
  return index < static_cast<UINT>(levels.GetSize()) ? levels.GetData()[index] : 0.0f;
}

void CLevelListDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LEVEL_LIST, m_lstLevels);
}

BOOL CLevelListDlg::OnInitDialog() {
  // The base call runs the data exchange that attaches m_lstLevels, so it must come before any use
  // of the list box.
  CDialog::OnInitDialog();
  if (m_lstLevels.GetStyle() & LBS_MULTICOLUMN) m_lstLevels.SetColumnWidth(kColumnWidth);
  FillSensiLst();
  return TRUE;
}

void CLevelListDlg::InitTypeCombo() {
  CDataExchange dx(this, FALSE);
  DDX_Control(&dx, IDC_LEVEL_TYPE, m_cmbType);
  // Entry k stands for type k + 1, here and in OnSelchangeType, so the combo box must keep the
  // order of insertion.
  for (UINT type = 1; type <= kLevelListTraceTypes; ++type) m_cmbType.AddString(KvtGetTraceTypeName(type));
  m_cmbType.SetCurSel(static_cast<int>(m_nCurrent) - 1);
}

// A row number is used as an index into the working list, so the list box must not sort its rows.
void CLevelListDlg::FillSensiLst() {
  m_lstLevels.ResetContent();
  CString line;
  const CFloatArray& levels = Current();
  for (int i = 0; i < levels.GetSize(); ++i) {
    line.Format(m_strFormat, static_cast<double>(levels[i]));
    m_lstLevels.AddString(line);
  }
  m_lstLevels.SetCurSel(0);
}

void CLevelListDlg::OnOK() {
  // Only the list on view is tested: OnSelchangeType refuses to leave an empty one, and a type
  // never shown may stay empty.
  if (Current().GetSize() == 0) {
    LevelListWarn(m_nEmptyList);
    return;
  }
  CDialog::OnOK();
}

void CLevelListDlg::OnSelchangeType() {
  const int chosen = m_cmbType.GetCurSel();
  // m_nCurrent still names the type being left, while the combo box already shows the new one and
  // has to be set back on refusal.
  if (Current().GetSize() == 0) {
    LevelListWarn(m_nEmptyList);
    m_cmbType.SetCurSel(static_cast<int>(m_nCurrent) - 1);
    return;
  }
  if (chosen < 0) return;
  m_nCurrent = static_cast<UINT>(chosen) + 1;
  // Overrides read m_nCurrent, so it is set before this call.
  OnTypeChanged();
  FillSensiLst();
}

// False means cancelled, without a message, or refused, after the warning; value is untouched in
// both cases. The positive flag itself rejects only zero: a minus sign is kept out by the allowed
// characters.
bool CLevelListDlg::AskLevel(UINT caption, UINT prompt, LPCSTR allowed, bool positive, UINT refusal, float* value) {
  // The entry dialog loads its texts before it runs: KvtLoadString's texts last only 99 further calls.
  const CString captionText = KvtLoadString(caption);
  const CString promptText = KvtLoadString(prompt);
  CEditStrDlg entry(this, captionText, promptText, "", kLevelListEntryChars);
  if (entry.DoModal() != IDOK) return false;
  const char* text = entry.GetValue();
  char* end = nullptr;
  const double number = platform::StrToDoubleC(text, &end);
  // "7.5.1" passes the character test and is read as 7.5; a text that gives no number at all ("", "-",
  // ".") would be read as 0, which is not what was typed.
  if (std::strspn(text, allowed) != std::strlen(text) || end == text || (positive && number == 0.0)) {
    LevelListWarn(refusal);
    return false;
  }
  *value = static_cast<float>(number);
  return true;
}

void CLevelListDlg::AddPositiveLevel(UINT caption, UINT prompt) {
  float value = 0;
  if (AskLevel(caption, prompt, "0123456789.", true, kNotPositive, &value)) InsertLevel(value);
}

// Inserts before the first larger level: 7 goes between 5 and 7.5. An equal level met on the way
// ends the call silently. In an unsorted list the search may stop before reaching a duplicate,
// which is why the grid editor scans the whole list first.
void CLevelListDlg::InsertLevel(float value) {
  CFloatArray& levels = Current();
  int at = 0;
  for (; at < levels.GetSize(); ++at) {
    if (levels[at] == value) return;
    if (levels[at] > value) break;
  }
  levels.InsertAt(at, value);
  CString line;
  line.Format(m_strFormat, static_cast<double>(value));
  m_lstLevels.InsertString(at, line);
  m_lstLevels.SetCurSel(at);
}

void CLevelListDlg::OnDelete() {
  const int count = m_lstLevels.GetCount();
  if (count <= 0) {
    MessageBeep(MB_ICONQUESTION);
    return;
  }
  const int selected = m_lstLevels.GetCurSel();
  if (selected < 0 || selected >= Current().GetSize()) return;
  m_lstLevels.DeleteString(static_cast<UINT>(selected));
  Current().RemoveAt(selected);
  // count is from before the deletion. Of three rows, deleting row 1 selects the row that moved up
  // into its place; deleting row 2, the last, selects row 0.
  m_lstLevels.SetCurSel(selected < count - 1 ? selected : 0);
}

void CLevelListDlg::OnDeleteAll() {
  if (m_lstLevels.GetCount() <= 0) {
    MessageBeep(MB_ICONQUESTION);
    return;
  }
  // The list may be empty for now; OK and a change of type are refused until it has a level again.
  Current().RemoveAll();
  m_lstLevels.ResetContent();
}

void CLevelListDlg::OnDefault() {
  // Replaces only the working copy of the current type; the holder must outlive the dialog.
  Current() = *m_pHolder->GetDefaults(m_nCurrent);
  FillSensiLst();
}

void CLevelListDlg::OnHelp() { HelpFunction(WorkbenchGetLibInstance(), m_pszHelpTopic); }

BOOL CLevelListDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
