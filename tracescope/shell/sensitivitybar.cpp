/*
 * Keeps a small table of channel entries and turns it into a type list and one line of text on a
 * tool bar. Clear and AddChannel rebuild the table and the list, while SetChannelSensitivity and
 * SetTypeForSensitivity change single values. These methods leave the text to OnUpdateCmdUI by
 * setting m_bUpdateNeeded, so several changes in a row cost one refresh. A choice in the list
 * takes the same path through SetTypeForSensitivity.
 */
#include "tracescope/shell/sensitivitybar.h"

#include <cmath>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/app.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/shell/sigapp.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNAMIC(CSensitivityBar, CToolBar)

BEGIN_MESSAGE_MAP(CSensitivityBar, CToolBar)
  ON_CBN_SELCHANGE(CSensitivityBar::kTypeListId, OnSelChangeTypeList)
END_MESSAGE_MAP()

namespace {

// Callers do not count on this to stop them: Create carries on, AddChannel and
// SetChannelSensitivity return by themselves.
void ReportSensitivityLine(int line) {
  KvtDumpStack();
  KvtAssert(nullptr, "sensibar", line);
}

}  // namespace

BOOL CSensitivityBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (!CToolBar::Create(pParentWnd, dwStyle, nID)) return FALSE;
  if (!LoadToolBar(IsBrowseEditionRunning() ? 199 : 158)) return FALSE;

  std::vector<UINT> ids{ID_SEPARATOR, ID_SEPARATOR};
  for (int i = 0; i < GetCount(); ++i) ids.push_back(GetItemID(i));
  SetButtons(ids.data(), static_cast<int>(ids.size()));

  UINT id = 0, style = 0;
  int width = 0;
  GetButtonInfo(0, id, style, width);
  if (id != ID_SEPARATOR) ReportSensitivityLine(83);
  if (!(style & TBBS_SEPARATOR)) ReportSensitivityLine(84);
  // The separator keeps its old width on top of the list's 64, which leaves a gap before the next
  // item: a width of 8 becomes 72.
  SetButtonInfo(0, ID_SEPARATOR, TBBS_SEPARATOR, 64 + width);
  CRect rect;
  GetItemRect(0, &rect);
  rect.right = rect.left + 64;
  // For a drop-down list the height covers the opened list too, so 200 is not the height seen on
  // the bar.
  rect.bottom = rect.top + 200;
  m_typeList.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rect, this, kTypeListId);

  GetButtonInfo(1, id, style, width);
  if (id != ID_SEPARATOR) ReportSensitivityLine(102);
  if (!(style & TBBS_SEPARATOR)) ReportSensitivityLine(103);
  const int textWidth = static_cast<int>(GetSystemMetrics(SM_CXSCREEN) / 7.5);
  SetButtonInfo(1, ID_SEPARATOR, TBBS_SEPARATOR, textWidth + width);
  // Read only after item 0 was widened, since that moves this item to the right.
  GetItemRect(1, &rect);
  rect.right = rect.left + textWidth;
  rect.top += 3;
  m_sensitivityText.Create("", WS_CHILD | WS_VISIBLE, rect, this, 0xFFFF);

  // Set directly, because SetTypeForSensitivity would also overwrite the configured type.
  m_nTypeForSensitivity = 0;
  Clear();
  return TRUE;
}

void CSensitivityBar::Clear() {
  m_bUpdateNeeded = TRUE;
  m_nEntries = 0;
  if (m_sensitivityText.GetSafeHwnd()) m_sensitivityText.SetWindowText("");
  if (m_typeList.GetSafeHwnd()) {
    m_typeList.ResetContent();
    m_typeList.EnableWindow(FALSE);
  }
}

// Entries keep the order of the calls, and that position is the index SetChannelSensitivity takes;
// the list holds each type once.
void CSensitivityBar::AddChannel(UINT type, UINT unit, float sensitivity) {
  if (m_nEntries >= kMaxEntries) {
    ReportSensitivityLine(127);
    return;
  }
  m_entries[m_nEntries++] = Entry{type, unit, sensitivity};
  if (!m_typeList.GetSafeHwnd()) return;
  if (m_nEntries == 1) {
    const int all = m_typeList.AddString(KvtLoadString(5073));
    m_typeList.SetItemData(all, 0);
    m_typeList.EnableWindow(TRUE);
  }
  const int count = m_typeList.GetCount();
  // The list stays sorted by type, with the first entry's 0 in front. With 0, 3, 7 listed, type 5
  // goes in at index 2 and type 9 at the end.
  int at = count;
  for (int i = 0; i < count; ++i) {
    const UINT listed = static_cast<UINT>(m_typeList.GetItemData(i));
    if (listed == type) return;
    if (listed > type) {
      at = i;
      break;
    }
  }
  const int index = m_typeList.InsertString(at, KvtGetTraceTypeName(type));
  m_typeList.SetItemData(index, type);
  m_bUpdateNeeded = TRUE;
}

void CSensitivityBar::SetChannelSensitivity(UINT index, float sensitivity) {
  if (index >= m_nEntries) {
    ReportSensitivityLine(157);
    return;
  }
  m_entries[index].sensitivity = sensitivity;
  m_bUpdateNeeded = TRUE;
}

void CSensitivityBar::SetTypeForSensitivity(UINT type) {
  m_nTypeForSensitivity = type;
  if (CSigApp* app = GetSigApp()) app->GetAppCfg().SetTypeForSensitivity(type);
  m_bUpdateNeeded = TRUE;
}

void CSensitivityBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  CToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
  // Without a list window the flag stays set, so the refresh is still due once the window exists.
  if (!m_bUpdateNeeded || !m_typeList.GetSafeHwnd()) return;
  // 1. The type's entry; a type no longer listed falls back to all types (in the bar only).
  int selection = -1;
  for (int i = 0; i < m_typeList.GetCount(); ++i) {
    if (static_cast<UINT>(m_typeList.GetItemData(i)) == m_nTypeForSensitivity) {
      selection = i;
      break;
    }
  }
  if (selection < 0) {
    m_nTypeForSensitivity = 0;
    selection = 0;
  }
  m_typeList.SetCurSel(selection);
  // 2. The value the considered entries share.
  const Entry* reference = nullptr;
  // Values are compared exactly and with their sign: 7 and -7 do not count as shared, nor do equal
  // numbers in different units.
  bool common = true;
  for (UINT i = 0; i < m_nEntries && common; ++i) {
    const Entry& e = m_entries[i];
    if (m_nTypeForSensitivity != 0 && e.type != m_nTypeForSensitivity) continue;
    if (!reference) {
      reference = &e;
    } else if (e.sensitivity != reference->sensitivity || e.unit != reference->unit) {
      common = false;
    }
  }
  // 3. Inverted polarity shows as the positive value.
  CString text;
  // With no entry to consider, the text is the same as for differing ones.
  if (!reference || !common) {
    text = KvtLoadString(5074);
  } else {
    text.Format("%.2f %s/mm", std::fabs(reference->sensitivity), KvtGetUnitName(reference->unit));
  }
  // 4.
  m_sensitivityText.SetWindowText(text);
  m_bUpdateNeeded = FALSE;
}

void CSensitivityBar::OnSelChangeTypeList() {
  const int selection = m_typeList.GetCurSel();
  if (selection < 0) return;
  SetTypeForSensitivity(static_cast<UINT>(m_typeList.GetItemData(selection)));
  // Takes the keyboard focus off the list, where further keys would change the selection.
  if (CWnd* main = AfxGetMainWnd()) main->SetFocus();
}
