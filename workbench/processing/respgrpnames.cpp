/*
 * Moves names between what a detector offers and what a group uses, keeping the group, two name
 * arrays and three list boxes in step. An editor calls LoadDetectorNames first, then TakeChosen
 * and Fill; after that each operation changes the arrays and the group and refills the lists
 * concerned. m_names stays as loaded, while m_offered and m_chosen are the working copies. The
 * group is passed into each call and not kept, so the caller must pass the same one throughout.
 * Chosen rows and group indexes differ by kFixedNames.
 */
#include "workbench/processing/respgrpnames.h"

#include "bedrock/assertion.h"
#include "platform/ui/dialog.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/detectordefaults.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

constexpr UINT kTooManyCustom = 23075;

CString CustomKey(int i) {
  CString key;
  key.Format("RespCustom%d", i);
  return key;
}

// Chooses the row, or the last one when the list became shorter; nothing in an empty list.
void SelectRowOrLast(CListBox& list, int row) {
  // With row 3 selected in a list that shrank from four rows to three, row 2 is selected.
  // Otherwise the same row now shows the name that moved up.
  const int count = list.GetCount();
  if (count > 0) list.SetCurSel(row < count ? row : count - 1);
}

}  // namespace

CRespGroupNames::CRespGroupNames(const char* source, CListBoxEx& fixed, CListBox& offered, CListBoxEx& chosen)
    : m_pszSource(source), m_lstFixed(fixed), m_lstOffered(offered), m_lstChosen(chosen) {}

// m_colors[i] belongs to m_names[i], so both are cleared and filled together. The copy is made
// whatever the result, which also drops names offered from an earlier load.
HRESULT CRespGroupNames::LoadDetectorNames() {
  m_names.RemoveAll();
  m_colors.RemoveAll();
  const HRESULT result = KvtGetRespiratoryNames(&m_names, &m_colors);
  m_offered.Copy(m_names);
  return result;
}

// Needs the offered names from LoadDetectorNames. It appends to m_chosen without clearing it, so
// it is meant to run once per group.
void CRespGroupNames::TakeChosen(const CStatusGroup& group) {
  for (int i = kFixedNames; i < group.GetNumDefaultEventNames(); ++i) {
    const CString& name = group.GetDefaultEventNameAt(i);
    int position = -1;
    if (KvtIsLabelPresent(m_offered, name, &position)) m_offered.RemoveAt(position);
    m_chosen.Add(name);
  }
}

bool CRespGroupNames::IsCustomName(const CString& name) const {
  for (INT_PTR i = 0; i < m_names.GetSize(); ++i)
    if (m_names[i] == name) return false;
  return true;
}

int CRespGroupNames::NumCustomChosen() const {
  int custom = 0;
  for (INT_PTR i = 0; i < m_chosen.GetSize(); ++i) custom += IsCustomName(m_chosen[i]) ? 1 : 0;
  return custom;
}

// Shows the message itself, so callers just return when it gives true.
bool CRespGroupNames::IsFull(const CStatusGroup& group) {
  if (group.GetNumDefaultEventNames() < CStatusGroup::kMaxDefaultEvents) return false;
  KvtShowEventLimit();
  return true;
}

bool CRespGroupNames::MayEnterName(const CStatusGroup& group) const {
  // The name is not known yet, so the limit on custom names holds back every entry. Testing it
  // first means that only one message appears when both limits are reached.
  if (NumCustomChosen() >= kMaxCustomNames) {
    AfxMessageBox(KvtLoadString(kTooManyCustom), MB_OK | MB_ICONERROR);
    return false;
  }
  return !IsFull(group);
}

// Searches m_names and not the offered names, so it still works after a name has been taken out of
// m_offered.
COLORREF CRespGroupNames::DetectorColor(const CString& name, COLORREF fallback) const {
  for (INT_PTR i = 0; i < m_names.GetSize(); ++i)
    if (m_names[i] == name) return m_colors[i];
  int position = -1;
  const bool found = KvtIsLabelPresent(m_names, name, &position);
  KVT_ASSERT(found, m_pszSource);
  return found ? m_colors[position] : fallback;
}

// ---- Lists -----------------------------------------------------------------------------------------------

void CRespGroupNames::FillFixed(const CStatusGroup& group) {
  m_lstFixed.ResetContent();
  // The second condition covers a group that has fewer events than there are fixed names.
  for (int i = 0; i < kFixedNames && i < group.GetNumDefaultEventNames(); ++i)
    m_lstFixed.AddString(KvtSwatchLine(group.GetDefaultEventNameAt(i), group.GetDefaultEventColorAt(i)));
}

void CRespGroupNames::FillChosen(const CStatusGroup& group) {
  m_lstChosen.ResetContent();
  for (int i = kFixedNames; i < group.GetNumDefaultEventNames(); ++i)
    m_lstChosen.AddString(KvtSwatchLine(group.GetDefaultEventNameAt(i), group.GetDefaultEventColorAt(i)));
}

void CRespGroupNames::FillOffered() {
  m_lstOffered.ResetContent();
  for (INT_PTR i = 0; i < m_offered.GetSize(); ++i) m_lstOffered.AddString(m_offered[i]);
}

void CRespGroupNames::Fill(const CStatusGroup& group) {
  FillFixed(group);
  FillChosen(group);
  FillOffered();
}

// ---- Operations ------------------------------------------------------------------------------------------

bool CRespGroupNames::ChangeColor(CStatusGroup& group, int index, CWnd* parent, COLORREF* color) {
  if (index < 0 || index >= group.GetNumDefaultEventNames()) return false;
  COLORREF chosen = group.GetDefaultEventColorAt(index);
  if (!KvtChooseColor(chosen, parent)) return false;
  group.SetDefaultEventAt(index, group.GetDefaultEventNameAt(index), chosen);
  // Event 0 carries the colour of the group as a whole.
  if (index == 0) group.SetGroupColor(chosen);
  // The index counts over both lists: index 2 is row 2 of the fixed list, index 6 is row 2 of the
  // chosen list.
  if (index < kFixedNames) {
    FillFixed(group);
    m_lstFixed.SetCurSel(index);
  } else {
    FillChosen(group);
    m_lstChosen.SetCurSel(index - kFixedNames);
  }
  *color = chosen;
  return true;
}

// Does not test the event limit. ChooseSelected does so before calling; Enter leaves it to its own
// caller, for which MayEnterName exists.
void CRespGroupNames::Choose(CStatusGroup& group, int row) {
  if (row < 0 || row >= m_offered.GetSize()) return;
  // A copy, because the array element is gone after RemoveAt.
  const CString name = m_offered[row];
  m_offered.RemoveAt(row);
  group.AddDefaultEvent(name, DetectorColor(name, group.GetGroupColor()));
  m_chosen.Add(name);
  FillChosen(group);
  m_lstChosen.SetCurSel(m_lstChosen.GetCount() - 1);
  FillOffered();
  SelectRowOrLast(m_lstOffered, row);
}

void CRespGroupNames::ChooseSelected(CStatusGroup& group) {
  const int row = m_lstOffered.GetCurSel();
  if (row < 0 || IsFull(group)) return;
  Choose(group, row);
}

void CRespGroupNames::ChooseAll(CStatusGroup& group) {
  if (m_offered.GetSize() == 0 || IsFull(group)) return;
  // With 30 events in the group and 10 names offered, six are moved and the message below reports
  // that four are left. The lists are refilled once, after the loop.
  while (m_offered.GetSize() > 0 && group.GetNumDefaultEventNames() < CStatusGroup::kMaxDefaultEvents) {
    const CString name = m_offered[0];
    m_offered.RemoveAt(0);
    group.AddDefaultEvent(name, DetectorColor(name, group.GetGroupColor()));
    m_chosen.Add(name);
  }
  FillChosen(group);
  FillOffered();
  m_lstChosen.SetCurSel(0);
  if (m_offered.GetSize() > 0) KvtShowEventLimit();
}

void CRespGroupNames::Enter(CStatusGroup& group, const CString& name, COLORREF color) {
  int position = -1;
  if (KvtIsLabelPresent(m_offered, name, &position)) {
    m_lstOffered.SetCurSel(position);
    Choose(group, position);
    return;
  }
  group.AddDefaultEvent(name, color);
  m_chosen.Add(name);
  FillChosen(group);
  m_lstChosen.SetCurSel(m_lstChosen.GetCount() - 1);
  // A detector's name that is no longer offered, because it is already in use, gets here too and
  // must not take a custom property.
  if (!IsCustomName(name)) return;
  // If all five properties are filled, the name is in the group but in no property. MayEnterName
  // prevents this by counting the custom names beforehand.
  for (int i = 0; i < kMaxCustomNames; ++i) {
    if (group.GetGroupPropertyValueAt(CustomKey(i)).IsEmpty()) {
      group.SetGroupPropertyAt(CustomKey(i), name);
      break;
    }
  }
}

// Writes every key, so that values beyond the end of the names are emptied. An empty array clears
// them all, as UnchooseAll needs.
void CRespGroupNames::SetCustomNames(CStatusGroup& group, const CStringArray& names) const {
  for (int i = 0; i < kMaxCustomNames; ++i)
    group.SetGroupPropertyAt(CustomKey(i), i < names.GetSize() ? names[i].GetString() : "");
}

void CRespGroupNames::Unchoose(CStatusGroup& group, int row) {
  const int index = row + kFixedNames;
  if (row < 0 || index >= group.GetNumDefaultEventNames()) return;
  // A copy, because the event is deleted further down while the name is still needed.
  const CString name = group.GetDefaultEventNameAt(index);
  if (IsCustomName(name)) {
    // Collecting the remaining names closes the gap: "A", "B", "C" without "B" is written back as
    // "A", "C" and three empty values.
    CStringArray kept;
    for (int i = 0; i < kMaxCustomNames; ++i) {
      const CString value = group.GetGroupPropertyValueAt(CustomKey(i));
      if (!value.IsEmpty() && value != name) kept.Add(value);
    }
    SetCustomNames(group, kept);
  } else {
    m_offered.Add(name);
  }
  int position = -1;
  const bool found = KvtIsLabelPresent(m_chosen, name, &position);
  KVT_ASSERT(found, m_pszSource);
  if (found) m_chosen.RemoveAt(position);
  group.DeleteDefaultEventAt(index);
  FillChosen(group);
  FillOffered();
  SelectRowOrLast(m_lstChosen, row);
}

// Copies m_names back instead of appending name by name, which restores the detector's order.
// Events are deleted from the end, so the fixed names in front keep their indexes.
void CRespGroupNames::UnchooseAll(CStatusGroup& group) {
  m_chosen.RemoveAll();
  m_offered.Copy(m_names);
  while (group.GetNumDefaultEventNames() > kFixedNames) group.DeleteDefaultEventAt(group.GetNumDefaultEventNames() - 1);
  SetCustomNames(group, CStringArray());
  FillChosen(group);
  FillOffered();
  m_lstOffered.SetCurSel(0);
}
