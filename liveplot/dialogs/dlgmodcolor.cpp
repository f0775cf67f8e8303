/*
 * Lists graphs with their colours and recolours the selected ones in the modules themselves. No
 * row data is kept: RowModules rebuilds the module sequence from the graph indices, Fill prints
 * it, and OnEditColor uses list row numbers as indices into a fresh copy. Rows and modules
 * therefore match only while both go through RowModules and the workspace keeps its modules
 * between a fill and an edit. Each way out clears the application's open-dialog record before the
 * dialog ends.
 */
#include "liveplot/dialogs/dlgmodcolor.h"

#include <algorithm>

#include "bedrock/versiontext.h"
#include "liveplot/dialogs/lpcommondialogs.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr char kHelpTopicColor[] = "IDD_MODULE_COLOR";
constexpr UINT kGraphNameColor = 41347, kColorTitleColor = 41574;
constexpr UINT kColumnFlagsColor = 9;
constexpr int kHypnogramTypeColor = 1, kCdsaTypeColor = 7;
constexpr UINT kDigitalPlacesColor = 6, kWaveformPlacesColor = 24;

// A count of 30 with a most of 24 copies the first 24 indices; a null array gives an empty list
// whatever the count.
std::vector<int> PlacesColor(const int* graphs, UINT count, UINT most) {
  return graphs != nullptr ? std::vector<int>(graphs, graphs + std::min(count, most)) : std::vector<int>();
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgModColor, CDialog)
  ON_WM_CLOSE()
  ON_WM_HELPINFO()
  ON_BN_CLICKED(CDlgModColor::kEdit, OnEditColor)
  ON_BN_CLICKED(CDlgModColor::kHelp, OnHelp)
END_MESSAGE_MAP()

CDlgModColor::CDlgModColor(CWnd* pParent, CLPWorkspace* workspace, UINT digitalCount, UINT waveformCount,
                           const int* digitalGraphs, const int* waveformGraphs)
    : CDialog(IDD, pParent),
      m_pWorkspace(workspace),
      m_digital(PlacesColor(digitalGraphs, digitalCount, kDigitalPlacesColor)),
      m_waveform(PlacesColor(waveformGraphs, waveformCount, kWaveformPlacesColor)) {}

std::vector<CModule*> CDlgModColor::RowModules() const {
  std::vector<CModule*> rows;
  if (m_pWorkspace == nullptr) return rows;
  for (int graph : m_digital)
    if (CModule* module = m_pWorkspace->GetModule(graph)) rows.push_back(module);
  // Graphs without a module and the two excluded types leave no gap, so a row number is not a
  // position in m_waveform.
  for (int graph : m_waveform) {
    CModule* module = m_pWorkspace->GetModule(graph);
    if (module == nullptr) continue;
    int type = 0, montage = 0, channel = 0;
    module->GetTypeAndSource(&type, &montage, &channel);
    if (type != kHypnogramTypeColor && type != kCdsaTypeColor) rows.push_back(module);
  }
  return rows;
}

void CDlgModColor::Fill() {
  m_list.ResetContent();
  for (CModule* module : RowModules()) {
    CString name, row;
    module->GetName(name);
    // The second column is the byte 0x01 and then the colour in decimal: RGB(255, 0, 0) gives 255.
    // The % also ends the hex escape; a hex digit straight after \x01 would be read as part of it.
    row.Format("%s\t\x01%lu", name.GetString(), static_cast<unsigned long>(module->GetColor()));
    m_list.AddString(row);
  }
}

BOOL CDlgModColor::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(kList, this);
  m_list.AddColumn(KvtLoadString(kGraphNameColor), 60, kColumnFlagsColor);
  m_list.AddColumn(KvtLoadString(kColorTitleColor), 20, kColumnFlagsColor);
  Fill();
  CLivePlotApp::SetOpenDialog(m_hWnd);
  if (m_list.GetCount() > 0)
    m_list.SetSel(0, TRUE);
  else
    GetDlgItem(kEdit)->EnableWindow(FALSE);
  return TRUE;
}

void CDlgModColor::OnEditColor() {
  const int count = m_list.GetSelCount();
  if (count <= 0) return;
  std::vector<int> selected(static_cast<size_t>(count));
  // GetSelItems can return LB_ERR (-1); it is raised to 0 before the cast, which would otherwise
  // ask for a huge vector.
  selected.resize(static_cast<size_t>(std::max(m_list.GetSelItems(count, selected.data()), 0)));
  std::sort(selected.begin(), selected.end());
  const std::vector<CModule*> rows = RowModules();
  std::vector<CModule*> chosen;
  for (int r : selected)
    if (r >= 0 && r < static_cast<int>(rows.size())) chosen.push_back(rows[static_cast<size_t>(r)]);
  // The next line calls back(), which is undefined on an empty vector. As the selection is sorted,
  // back() is the selected row furthest down.
  if (chosen.empty()) return;
  CLPColorDialog dialog(chosen.back()->GetColor(), CC_RGBINIT, this);
  if (dialog.DoModal() != IDOK) return;
  for (CModule* module : chosen) module->SetColor(dialog.GetColor());
  // Set after any accepted colour dialog, even if the colour is the same as before; End turns it
  // into an IDOK result.
  m_bEdited = TRUE;
  Fill();
}

void CDlgModColor::End() {
  CLivePlotApp::SetOpenDialog(nullptr);
  if (m_bEdited)
    EndDialog(IDOK);
  else
    CDialog::OnCancel();
}

void CDlgModColor::OnOK() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnOK();
}

void CDlgModColor::OnCancel() { End(); }

void CDlgModColor::OnClose() { End(); }

void CDlgModColor::OnHelp() { HelpFunction(nullptr, kHelpTopicColor); }

BOOL CDlgModColor::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
