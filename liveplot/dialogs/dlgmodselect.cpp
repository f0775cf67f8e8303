/*
 * Moves graphs between an available and a chosen list, for digital read-outs (side 0) and waveform
 * graphs (side 1), and reorders the chosen ones. Each side keeps module indices in vectors that
 * run parallel to the rows of its two list boxes, so a change to one must be made at the same
 * place in the other. m_nCurrent numbers the current graph through both chosen lists, digital
 * first, and is adjusted with each single move. The modules themselves are only read. Each way out
 * clears the application's open-dialog record first.
 */
#include "liveplot/dialogs/dlgmodselect.h"

#include <algorithm>

#include "bedrock/versiontext.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/window.h"

namespace {
constexpr char kHelpTopicSelect[] = "IDD_MODULE_SELECT";
constexpr int kReadoutGraphSelect = 3;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgModSelect, CDialog)
  ON_WM_CLOSE()
  ON_WM_HELPINFO()
  ON_BN_CLICKED(CDlgModSelect::kAddDigital, OnAddDigital)
  ON_BN_CLICKED(CDlgModSelect::kAddWaveform, OnAddWaveform)
  ON_BN_CLICKED(CDlgModSelect::kRemoveDigital, OnRemoveDigital)
  ON_BN_CLICKED(CDlgModSelect::kRemoveWaveform, OnRemoveWaveform)
  ON_BN_CLICKED(CDlgModSelect::kUpDigital, OnUpDigital)
  ON_BN_CLICKED(CDlgModSelect::kUpWaveform, OnUpWaveform)
  ON_BN_CLICKED(CDlgModSelect::kDownDigital, OnDownDigital)
  ON_BN_CLICKED(CDlgModSelect::kDownWaveform, OnDownWaveform)
  ON_BN_CLICKED(CDlgModSelect::kHelp, OnHelp)
END_MESSAGE_MAP()

CDlgModSelect::CDlgModSelect(CWnd* pParent, CLPWorkspace* workspace, UINT modules, UINT digitalCount,
                             UINT waveformCount, const int* digitalGraphs, const int* waveformGraphs,
                             int currentGraph)
    : CDialog(IDD, pParent),
      m_pWorkspace(workspace),
      m_nModules(modules),
      m_sides{{kDigitalPlaces, kAvailableDigital, kChosenDigital, kAddDigital, kRemoveDigital, kUpDigital,
               kDownDigital},
              {kWaveformPlaces, kAvailableWaveform, kChosenWaveform, kAddWaveform, kRemoveWaveform, kUpWaveform,
               kDownWaveform}},
      m_nCurrent(currentGraph) {
  const UINT counts[2] = {digitalCount, waveformCount};
  const int* graphs[2] = {digitalGraphs, waveformGraphs};
  for (int s = 0; s < 2; ++s) {
    Side& side = m_sides[s];
    // A null array must give 0 here, because the copy below then runs over an empty range instead
    // of reading through null.
    side.count = graphs[s] != nullptr ? std::min(counts[s], side.limit) : 0;
    // chosen keeps limit entries throughout: the first count are module indices, the rest -1. Add
    // can therefore store at chosen[count] without growing the vector.
    side.chosen.assign(side.limit, -1);
    std::copy(graphs[s], graphs[s] + side.count, side.chosen.begin());
    side.available.reserve(modules);
  }
}

// An id outside the four yields the first or last list rather than an access beyond the array.
CListBox& CDlgModSelect::List(int id) {
  // The four list boxes have consecutive ids.
  return m_lists[std::clamp(id - kAvailableDigital, 0, 3)];
}

// Returns the selected rows in ascending order. Add and Remove need that for their shift
// arithmetic, Up and Down for their end tests and the order of their swaps. A negative count or
// result (LB_ERR) gives an empty vector.
std::vector<int> CDlgModSelect::Selected(int id) {
  CListBox& list = List(id);
  const int count = list.GetSelCount();
  std::vector<int> places(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) places.resize(static_cast<size_t>(std::max(list.GetSelItems(count, places.data()), 0)));
  std::sort(places.begin(), places.end());
  return places;
}

CString CDlgModSelect::NameOf(int module) const {
  CString name;
  CModule* found = m_pWorkspace != nullptr && module >= 0 ? m_pWorkspace->GetModule(module) : nullptr;
  if (found != nullptr) found->GetName(name);
  return name;
}

// Turns a place within one side into the numbering of m_nCurrent: with 2 digital graphs chosen,
// waveform place 1 is 3.
int CDlgModSelect::Combined(int side, int place) const {
  return side == 0 ? place : static_cast<int>(m_sides[0].count) + place;
}

void CDlgModSelect::Enable(int id, bool enable) {
  if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable ? TRUE : FALSE);
}

BOOL CDlgModSelect::OnInitDialog() {
  CDialog::OnInitDialog();
  CLivePlotApp::SetOpenDialog(m_hWnd);
  for (int id = kAvailableDigital; id <= kChosenWaveform; ++id) List(id).SubclassDlgItem(id, this);
  // Walking the modules by rising index leaves each available vector sorted, which Remove relies
  // on when it puts a module back.
  for (UINT i = 0; i < m_nModules; ++i) {
    CModule* module = m_pWorkspace != nullptr ? m_pWorkspace->GetModule(static_cast<int>(i)) : nullptr;
    if (module == nullptr || !module->IsCompatible()) continue;
    Side& side = m_sides[module->GetGraphType() == kReadoutGraphSelect ? 0 : 1];
    const auto end = side.chosen.begin() + side.count;
    if (std::find(side.chosen.begin(), end, static_cast<int>(i)) != end) continue;
    List(side.availableList).AddString(NameOf(static_cast<int>(i)));
    side.available.push_back(static_cast<int>(i));
  }
  // Chosen graphs are not filtered. One without a module gets an empty name, so its row still
  // exists and the rows stay in step with the vector.
  for (const Side& side : m_sides)
    for (UINT p = 0; p < side.count; ++p) List(side.chosenList).AddString(NameOf(side.chosen[p]));
  for (const Side& side : m_sides) {
    for (int id : {side.availableList, side.chosenList})
      if (List(id).GetCount() > 0) List(id).SetSel(0, TRUE);
    Enable(side.add, !side.available.empty() && side.count != side.limit);
    Enable(side.remove, side.count != 0);
    Enable(side.up, side.count > 1);
    Enable(side.down, side.count > 1);
  }
  return TRUE;
}

void CDlgModSelect::Add(int s) {
  Side& side = m_sides[s];
  m_bModified = TRUE;
  Enable(side.remove, true);
  if (side.count >= side.limit) return;
  CListBox& available = List(side.availableList);
  CListBox& chosen = List(side.chosenList);
  int taken = 0;
  for (int selected : Selected(side.availableList)) {
    if (side.count >= side.limit) break;
    // Rows taken earlier in this loop have moved the later ones up: with rows 1 and 3 selected, 1
    // goes first and the old row 3 is then at 3 - 1 = 2. If the limit is reached midway, the
    // remaining rows stay available.
    const int place = selected - taken;
    if (place < 0 || place >= static_cast<int>(side.available.size())) continue;
    const int module = side.available[static_cast<size_t>(place)];
    // The waveform graphs behind the digital ones move one place on.
    if (s == 0 && m_nCurrent >= static_cast<int>(side.count)) ++m_nCurrent;
    side.chosen[side.count++] = module;
    chosen.AddString(NameOf(module));
    side.available.erase(side.available.begin() + place);
    available.DeleteString(static_cast<UINT>(place));
    ++taken;
  }
  if (taken == 0) return;
  if (available.GetCount() > 0) available.SetSel(0, TRUE);
  if (chosen.GetCount() > 0) chosen.SetSel(0, TRUE);
  Enable(side.add, !side.available.empty() && side.count < side.limit);
  Enable(side.up, side.count > 1);
  Enable(side.down, side.count > 1);
}

void CDlgModSelect::Remove(int s) {
  Side& side = m_sides[s];
  m_bModified = TRUE;
  CListBox& available = List(side.availableList);
  CListBox& chosen = List(side.chosenList);
  int removed = 0;
  for (int selected : Selected(side.chosenList)) {
    // The same shift as in Add, for rows already removed from the chosen list.
    const int place = selected - removed;
    if (place < 0 || place >= static_cast<int>(side.count)) continue;
    const int module = side.chosen[static_cast<size_t>(place)];
    // Finds the first available module with a higher index, so that 4 goes between 2 and 7. If
    // there is none, at is the end and the module is appended.
    const auto at = std::find_if(side.available.begin(), side.available.end(), [&](int i) { return i > module; });
    const int to = static_cast<int>(at - side.available.begin());
    side.available.insert(at, module);
    available.InsertString(to, NameOf(module));
    // Taken before count is lowered, while the numbering still includes the removed graph.
    // Removing place 1 turns a current 3 into 2; removing the current graph itself leaves -1,
    // none.
    const int q = Combined(s, place);
    if (m_nCurrent > q)
      --m_nCurrent;
    else if (m_nCurrent == q)
      m_nCurrent = -1;
    side.chosen.erase(side.chosen.begin() + place);
    // Replaces the erased entry at the end, so that chosen keeps its length of limit.
    side.chosen.push_back(-1);
    --side.count;
    chosen.DeleteString(static_cast<UINT>(place));
    ++removed;
  }
  if (removed == 0) return;
  if (chosen.GetCount() > 0) chosen.SetSel(0, TRUE);
  if (available.GetCount() > 0) available.SetSel(0, TRUE);
  Enable(side.add, true);
  if (side.count == 0) Enable(side.remove, false);
  if (side.count < 2) {
    Enable(side.up, false);
    Enable(side.down, false);
  }
}

// The target row counts after the deletion. The name returns as a new, unselected row, so callers
// moving a selected row must select it again.
void CDlgModSelect::MoveName(int listId, int from, int to) {
  CListBox& list = List(listId);
  CString name;
  list.GetText(from, name);
  list.DeleteString(static_cast<UINT>(from));
  list.InsertString(to, name);
}

void CDlgModSelect::Up(int s) {
  Side& side = m_sides[s];
  const std::vector<int> selected = Selected(side.chosenList);
  // A selected top row blocks the whole move, so a group keeps its spacing and the index p - 1
  // below cannot fall under 0.
  if (side.count == 0 || selected.empty() || selected.front() == 0) return;
  // Rising order lets a neighbouring group move as one: with A, B, C and rows 1 and 2 selected,
  // the first swap gives B, A, C and the second B, C, A.
  for (int p : selected) {
    if (p >= static_cast<int>(side.count)) break;
    std::swap(side.chosen[static_cast<size_t>(p) - 1], side.chosen[static_cast<size_t>(p)]);
    MoveName(side.chosenList, p, p - 1);
    List(side.chosenList).SetSel(p - 1, TRUE);
    // The current graph follows its row: for q = 2, a current 2 becomes 1, and a current 1, the
    // graph pushed down, becomes 2.
    const int q = Combined(s, p);
    if (m_nCurrent == q)
      m_nCurrent = q - 1;
    else if (m_nCurrent == q - 1)
      m_nCurrent = q;
  }
  m_bModified = TRUE;
  m_bOrderChanged = TRUE;
}

void CDlgModSelect::Down(int s) {
  Side& side = m_sides[s];
  const std::vector<int> selected = Selected(side.chosenList);
  // As in Up, a selected row at the edge, here the last, stops the whole group; p + 1 then stays
  // below count.
  if (side.count == 0 || selected.empty() || selected.back() + 1 >= static_cast<int>(side.count)) return;
  // Runs from the bottom up, since in rising order the first row would swap with its selected
  // neighbour instead of the row below the group.
  for (auto at = selected.rbegin(); at != selected.rend(); ++at) {
    const int p = *at;
    std::swap(side.chosen[static_cast<size_t>(p)], side.chosen[static_cast<size_t>(p) + 1]);
    // Moves the unselected neighbour up instead of the selected row down; the insertion pushes the
    // selected row to p + 1.
    MoveName(side.chosenList, p + 1, p);
    List(side.chosenList).SetSel(p + 1, TRUE);
    const int q = Combined(s, p);
    if (m_nCurrent == q)
      m_nCurrent = q + 1;
    else if (m_nCurrent == q + 1)
      m_nCurrent = q;
  }
  m_bModified = TRUE;
  m_bOrderChanged = TRUE;
}

void CDlgModSelect::OnOK() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnOK();
}

void CDlgModSelect::OnCancel() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnCancel();
}

void CDlgModSelect::OnClose() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnClose();
}

void CDlgModSelect::OnHelp() { HelpFunction(nullptr, kHelpTopicSelect); }

BOOL CDlgModSelect::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
