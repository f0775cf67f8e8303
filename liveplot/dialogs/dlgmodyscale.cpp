/*
 * Lists graphs with their Y ranges, edits the selected ones through a modal dialog, and writes the
 * edited ones back on OK. OnInitDialog copies each accepted module's range into m_rows, and from
 * then on the rows hold the working values. The list item at an index and the m_rows entry at the
 * same index belong together, which ShowRow and OnEditRows rely on. The modules are not changed
 * before OnOK, so leaving the list by another way drops the edits.
 */
#include "liveplot/dialogs/dlgmodyscale.h"

#include <cstdlib>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kHelpTopicScale[] = "IDD_MODULE_YSCALE";
constexpr char kUnitScale[] = "DlgModYScale";
constexpr int kTrendGraphScale = 0;
constexpr int kMinMaxGraphScale = 2;
constexpr int kReadoutGraphScale = 3;
constexpr UINT kGraphNameScale = 41347, kYMinTitleScale = 41387, kYMaxTitleScale = 41388, kStepTitleScale = 41389;
constexpr UINT kNoYMinScale = 41390, kNoYMaxScale = 41391, kMaxNotAboveMinScale = 41579, kStepOutsideScale = 41392;
constexpr UINT kMostRowsScale = 24;
constexpr double kLimitScale = 999999.99;
constexpr int kDigitsScale = 6;
constexpr int kStepCharactersScale = 3;

// Takes a double, so an int step passed to it is converted before "%g" formats it: 20 comes out as
// "20".
CString PrintedScale(const char* format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

}  // namespace

// ---- The list -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgModYScale, lpdialogs::CGraphListDialog)
  ON_BN_CLICKED(CDlgModYScale::kEdit, OnEditRows)
  ON_BN_CLICKED(CDlgModYScale::kHelp, OnHelp)
END_MESSAGE_MAP()

CDlgModYScale::CDlgModYScale(CWnd* pParent, CLPWorkspace* workspace, UINT waveformCount, const int* waveformGraphs)
    : CGraphListDialog(IDD, pParent, workspace, waveformGraphs, waveformCount, kMostRowsScale, kList, kEdit,
                       kHelpTopicScale) {}

BOOL CDlgModYScale::OnInitDialog() {
  OpenList({{{kGraphNameScale, 170}, {kYMinTitleScale, 60}, {kYMaxTitleScale, 60}, {kStepTitleScale, 70}}});
  for (int graph : m_graphs) {
    CModule* module = m_pWorkspace != nullptr ? m_pWorkspace->GetModule(graph) : nullptr;
    if (module == nullptr) continue;
    const int kind = module->GetGraphType();
    // A read-out graph is reported here; should the assertion return, the kind test below still
    // keeps it out of the list.
    if (kind == kReadoutGraphScale) {
      KvtDumpStack();
      KvtAssert(nullptr, kUnitScale, __LINE__);
    }
    if (kind != kTrendGraphScale && kind != kMinMaxGraphScale) continue;
    Row row{graph, 0, 0, 0};
    module->GetYRange(&row.lower, &row.upper, &row.step);
    CString name;
    module->GetName(name);
    m_rows.push_back(row);
    // The item goes in at the place the row has just taken in m_rows. Skipped graphs leave no gap:
    // if the second of three graphs is skipped, the third becomes row 1.
    m_list.InsertItem(static_cast<int>(m_rows.size()) - 1, name);
    ShowRow(static_cast<int>(m_rows.size()) - 1);
  }
  SelectFirstRow();
  return TRUE;
}

// "%g" shows six significant digits, so 1234.5678 reads 1234.57 in the list while the row keeps
// the full number.
void CDlgModYScale::ShowRow(int r) {
  const Row& row = m_rows[static_cast<size_t>(r)];
  m_list.SetItemText(r, 1, PrintedScale("%g", row.lower));
  m_list.SetItemText(r, 2, PrintedScale("%g", row.upper));
  CString step;
  step.Format("%d", row.step);
  m_list.SetItemText(r, 3, step);
}

void CDlgModYScale::OnEditRows() {
  const std::vector<int> selected = SelectedRows(kMostRowsScale);
  if (selected.empty()) return;
  const Row& first = m_rows[static_cast<size_t>(selected.front())];
  // A value is offered for editing only if it is exactly equal in the selected rows. Lower limits
  // of -100 and -200 pass an empty text on, while an upper limit of 100 in both rows is passed as
  // "100".
  bool sameLower = true, sameUpper = true, sameStep = true;
  for (int r : selected) {
    const Row& row = m_rows[static_cast<size_t>(r)];
    sameLower = sameLower && row.lower == first.lower;
    sameUpper = sameUpper && row.upper == first.upper;
    sameStep = sameStep && row.step == first.step;
  }
  CDlgModYScaleEdit edit(this, sameLower ? PrintedScale("%g", first.lower) : CString(),
                         sameUpper ? PrintedScale("%g", first.upper) : CString(),
                         sameStep ? PrintedScale("%g", first.step) : CString(), 1);
  if (edit.DoModal() != IDOK) return;
  // The three results go into each selected row, including a value that differed between the rows
  // before.
  for (int r : selected) {
    Row& row = m_rows[static_cast<size_t>(r)];
    row.lower = edit.GetYMin();
    row.upper = edit.GetYMax();
    row.step = edit.GetYIncrement();
    row.edited = true;
    ShowRow(r);
  }
  m_bEdited = TRUE;
}

// The workspace pointer needs no test here, because without a workspace OnInitDialog adds no rows.
// Each module is looked up again and passed over if it is gone.
void CDlgModYScale::OnOK() {
  for (const Row& row : m_rows) {
    if (!row.edited) continue;
    if (CModule* module = m_pWorkspace->GetModule(row.module)) module->SetYRange(row.lower, row.upper, row.step);
  }
  EndOk();
}

// ---- The edit dialog ------------------------------------------------------------------------------------------

CDlgModYScaleEdit::CDlgModYScaleEdit(CWnd* pParent, const CString& yMin, const CString& yMax, const CString& step,
                                     int fromList)
    : CGraphListEditDialog(IDD, pParent, fromList), m_strYMin(yMin), m_strYMax(yMax), m_strStep(step) {}

BOOL CDlgModYScaleEdit::OnInitDialog() {
  CGraphListEditDialog::OnInitDialog();
  m_yMin.SubclassDlgItem(kYMin, this);
  m_yMax.SubclassDlgItem(kYMax, this);
  // Range and digit limit are set on the class, not on one field, so both fields share them.
  CNumericEdit::SetRange(-kLimitScale, kLimitScale);
  CNumericEdit::SetMaxDigits(kDigitsScale);
  SetDlgItemText(kYMin, CNumericEdit::FormatNumber(m_strYMin));
  SetDlgItemText(kYMax, CNumericEdit::FormatNumber(m_strYMax));
  // Three characters are enough for 100, the largest step OnOK accepts.
  SendDlgItemMessage(kStep, EM_LIMITTEXT, kStepCharactersScale, 0);
  SetDlgItemText(kStep, m_strStep);
  return TRUE;
}

void CDlgModYScaleEdit::OnOK() {
  CString yMin, yMax, step;
  GetDlgItemText(kYMin, yMin);
  GetDlgItemText(kYMax, yMax);
  GetDlgItemText(kStep, step);
  const double lower = CNumericEdit::ReadNumber(yMin), upper = CNumericEdit::ReadNumber(yMax);
  const int increment = std::atoi(step);
  UINT refusal = 0;
  // The first failing test decides the message. Written as !(upper > lower), the range test also
  // refuses equal limits, such as 10 and 10.
  if (yMin.IsEmpty())
    refusal = kNoYMinScale;
  else if (yMax.IsEmpty())
    refusal = kNoYMaxScale;
  else if (!(upper > lower))
    refusal = kMaxNotAboveMinScale;
  else if (step.IsEmpty() || increment < 1 || increment > 100)
    refusal = kStepOutsideScale;
  // Returning without EndOk keeps the dialog open with its entries; the result members are set
  // only after the tests have passed.
  if (refusal != 0) {
    lpdialogs::ShowMessage(this, refusal, MB_OK | MB_ICONSTOP);
    return;
  }
  m_dYMin = lower;
  m_dYMax = upper;
  m_nStep = increment;
  EndOk();
}
