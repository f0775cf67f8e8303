/*
 * Lists read-outs with their flashing state and limits, and lets a second dialog switch the
 * flashing of several rows together. The list texts are the working state: OnInitDialog prints the
 * module values into them, OnEditRows reads them, passes merged values to CDlgDigFlashEdit and
 * writes the new yes or no text back. Modules change only in the list's OnOK, which turns those
 * texts into flags again. The limits are for display, and neither dialog writes them anywhere.
 */
#include "liveplot/dialogs/dlgmoddigflash.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kHelpTopicFlash[] = "IDD_MODULE_DIGFLASH";
constexpr char kUnitFlash[] = "DlgModDigFlash";
constexpr int kReadoutGraphFlash = 3;
constexpr int kPapTypeFlash = 4;
constexpr UINT kGraphNameFlash = 41347, kFlashTitleFlash = 175, kMaxTitleFlash = 176, kMinTitleFlash = 177;
constexpr UINT kYesFlash = 41398, kNoFlash = 169, kMixedTextFlash = 179;
constexpr UINT kDigitalPlacesFlash = 6;
constexpr double kLimitFlash = 999999.99;
constexpr int kDigitsFlash = 8;

// %g keeps six significant digits, so 1234.5678 becomes "1234.57". OnEditRows reads these texts
// back, so limits that differ only beyond that count as equal there.
CString PrintedFlash(double value) {
  CString text;
  text.Format("%g", value);
  return text;
}

}  // namespace

// ---- The list -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgModDigFlash, lpdialogs::CGraphListDialog)
  ON_BN_CLICKED(CDlgModDigFlash::kEdit, OnEditRows)
  ON_BN_CLICKED(CDlgModDigFlash::kHelp, OnHelp)
END_MESSAGE_MAP()

CDlgModDigFlash::CDlgModDigFlash(CWnd* pParent, CLPWorkspace* workspace, UINT digitalCount, const int* digitalGraphs)
    : CGraphListDialog(IDD, pParent, workspace, digitalGraphs, digitalCount, kDigitalPlacesFlash, kList, kEdit,
                       kHelpTopicFlash) {}

BOOL CDlgModDigFlash::OnInitDialog() {
  OpenList({{{kGraphNameFlash, 170}, {kFlashTitleFlash, 60}, {kMaxTitleFlash, 90}, {kMinTitleFlash, 90}}});
  for (int graph : m_graphs) {
    CModule* module = m_pWorkspace != nullptr ? m_pWorkspace->GetModule(graph) : nullptr;
    if (module == nullptr) continue;
    int type = 0, montage = 0, channel = 0;
    module->GetTypeAndSource(&type, &montage, &channel);
    if (type == kPapTypeFlash) continue;
    if (module->GetGraphType() != kReadoutGraphFlash) {
      // Nothing skips the graph here: once the assertion returns, it is listed like the others.
      KvtDumpStack();
      KvtAssert(nullptr, kUnitFlash, __LINE__);
    }
    CString name;
    module->GetName(name);
    int flash = 0, t1 = 0, t2 = 0;
    double amax = 0, amin = 0;
    module->GetDigitalFlash(&flash);
    module->GetAlarmSettings(&amax, &amin, &t1, &t2);
    // Skipped graphs make rows and m_graphs drift apart, so the row is tied to its graph in
    // m_rowGraphs. With graphs 5, 8 and 2, where 8 is of the skipped type, row 0 is graph 5 and
    // row 1 is graph 2.
    const int row = static_cast<int>(m_rowGraphs.size());
    m_rowGraphs.push_back(graph);
    m_list.InsertItem(row, name);
    m_list.SetItemText(row, 1, KvtLoadString(flash ? kYesFlash : kNoFlash));
    m_list.SetItemText(row, 2, PrintedFlash(amax));
    m_list.SetItemText(row, 3, PrintedFlash(amin));
  }
  SelectFirstRow();
  return TRUE;
}

void CDlgModDigFlash::OnEditRows() {
  const std::vector<int> selected = SelectedRows(kDigitalPlacesFlash);
  if (selected.empty()) return;
  const CString yes = KvtLoadString(kYesFlash);
  // The state is recovered by comparing with the loaded "yes" text, so column 1 must only be
  // filled from the kYesFlash and kNoFlash strings.
  const auto flashOf = [&](int r) { return m_list.GetItemText(r, 1) == yes ? 1 : 0; };
  const auto limitOf = [&](int r, int column) { return CNumericEdit::ReadNumber(m_list.GetItemText(r, column)); };
  int flash = flashOf(selected.front());
  double amax = limitOf(selected.front(), 2), amin = limitOf(selected.front(), 3);
  // Differing states merge to "off", differing limits to the marker. With Amax 100, 100 and 80 the
  // third row sets kMixed, and it stays, because later rows either differ from it and set it again
  // or equal it.
  for (int r : selected) {
    if (flashOf(r) != flash) flash = 0;
    if (limitOf(r, 2) != amax) amax = CDlgDigFlashEdit::kMixed;
    if (limitOf(r, 3) != amin) amin = CDlgDigFlashEdit::kMixed;
  }
  CDlgDigFlashEdit edit(this, flash, amax, amin, 1);
  if (edit.DoModal() != IDOK) return;
  const CString state = KvtLoadString(edit.GetFlashEnabled() ? kYesFlash : kNoFlash);
  for (int r : selected) m_list.SetItemText(r, 1, state);
  m_bEdited = TRUE;
}

// Each listed graph is written, edited or not. m_pWorkspace needs no null test, since without a
// workspace OnInitDialog adds no rows and the loop does not run.
void CDlgModDigFlash::OnOK() {
  const CString yes = KvtLoadString(kYesFlash);
  for (size_t r = 0; r < m_rowGraphs.size(); ++r)
    if (CModule* module = m_pWorkspace->GetModule(m_rowGraphs[r]))
      module->SetDigitalFlash(m_list.GetItemText(static_cast<int>(r), 1) == yes ? TRUE : FALSE);
  EndOk();
}

// ---- The edit dialog ------------------------------------------------------------------------------------------

CDlgDigFlashEdit::CDlgDigFlashEdit(CWnd* pParent, int flashEnabled, double amax, double amin, int tracking)
    : CGraphListEditDialog(IDD, pParent, tracking), m_bFlash(flashEnabled), m_dAmax(amax), m_dAmin(amin) {}

BOOL CDlgDigFlashEdit::OnInitDialog() {
  CGraphListEditDialog::OnInitDialog();
  CheckDlgButton(kEnable, m_bFlash == 1 ? BST_CHECKED : BST_UNCHECKED);
  m_amax.SubclassDlgItem(kAmax, this);
  m_amin.SubclassDlgItem(kAmin, this);
  // SetRange and SetMaxDigits are called on the class, not on a field, so they are not settings of
  // these two fields alone.
  CNumericEdit::SetRange(-kLimitFlash, kLimitFlash);
  CNumericEdit::SetMaxDigits(kDigitsFlash);
  // The exact comparison works because callers pass the constant itself. It has to come before the
  // formatting, which would print the marker as 3.40282e+38.
  const auto shown = [](double limit) {
    return limit == kMixed ? CString(KvtLoadString(kMixedTextFlash)) : CNumericEdit::FormatNumber(PrintedFlash(limit));
  };
  SetDlgItemText(kAmax, shown(m_dAmax));
  SetDlgItemText(kAmin, shown(m_dAmin));
  return TRUE;
}

void CDlgDigFlashEdit::OnOK() {
  // Only the check box is read back; a state other than checked counts as off.
  m_bFlash = IsDlgButtonChecked(kEnable) == BST_CHECKED ? 1 : 0;
  EndOk();
}
