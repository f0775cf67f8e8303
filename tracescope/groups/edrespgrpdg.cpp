/*
 * Edits a respiratory group whose first four default events are fixed names, followed by names the
 * user chooses. The constructor puts the working copy into that order and the handlers depend on
 * it, since row r of the chosen list is default event r + 4. Moving names between the lists is
 * left to m_names, which refers to the three list controls and is given the group with each call.
 * In an existing group, recolouring and removing a name also change the recording's events at
 * once. Without defaults for a new group, preparation stops early and the lists stay unfilled.
 */
#include "tracescope/groups/edrespgrpdg.h"

#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/grpevents.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/defeventdlg.h"
#include "workbench/processing/evtgrprespeditdlg.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

// Trace type 23, "FLOW".
constexpr char kRespUnit[] = "EdRespGrpDg";
const GroupKind kRespiratory{kvtgroupid::kRespiratory, kRespUnit, "IDD_EDIT_RESP_GROUP", {23, 0}, 1, false,
                             nullptr, -1, {}, 0, true};
// Differs from the entry above in the group id alone.
const GroupKind kRespiratoryPap{kvtgroupid::kRespiratoryPap, kRespUnit, "IDD_EDIT_RESP_GROUP", {23, 0}, 1, false,
                                nullptr, -1, {}, 0, true};

// The fixed names' group properties and the colours a missing one is inserted in.
const char* const kFixedKeys[CRespGroupNames::kFixedNames] = {"OA", "OH", "CA", "MA"};
// Matched with the keys by index, and used only for a name that stands nowhere in the list; one
// that is moved keeps its own colour.
constexpr COLORREF kFixedColors[CRespGroupNames::kFixedNames] = {RGB(255, 169, 169), RGB(169, 169, 255),
                                                                 RGB(169, 255, 169), RGB(255, 255, 169)};
constexpr COLORREF kRespGroupColor = RGB(0, 255, 0);

// The lists' column titles of the review program, and Workbench's texts.
constexpr UINT kRespNameTitle = 5056;
constexpr UINT kRespColorTitle = 5060;
constexpr UINT kRespColumnFormat = 9;
constexpr UINT kRespDeleteNamed = 60105;

}  // namespace

BEGIN_MESSAGE_MAP(CEditRespGroupDlg, CGroupKindDlg)
  ON_BN_CLICKED(IDC_RESPGRP_FIXEDCOLOR, OnFixedNameColor)
  ON_LBN_DBLCLK(IDC_RESPGRP_FIXED, OnFixedNameColor)
  ON_BN_CLICKED(IDC_RESPGRP_CHOSENCOLOR, OnChosenNameColor)
  ON_LBN_DBLCLK(IDC_RESPGRP_CHOSEN, OnChosenNameColor)
  ON_BN_CLICKED(IDC_RESPGRP_ADDONE, OnChooseOne)
  ON_LBN_DBLCLK(IDC_RESPGRP_AVAILABLE, OnChooseOne)
  ON_BN_CLICKED(IDC_RESPGRP_ADDALL, OnChooseAll)
  ON_BN_CLICKED(IDC_RESPGRP_REMOVEONE, OnRemoveOne)
  ON_BN_CLICKED(IDC_RESPGRP_REMOVEALL, OnRemoveAll)
  ON_BN_CLICKED(IDC_RESPGRP_ADDNAME, OnAddName)
END_MESSAGE_MAP()

const GroupKind& CEditRespGroupDlg::KindAt(const CVSigFile* recording, int groupIndex) {
  // Called while the base class is still being constructed, so it works from its arguments alone
  // and checks the index itself. Only -1 means a new group of the plain kind; any other index
  // without a group, such as 5 in a recording of five, gives the PAP kind, as does a missing
  // recording.
  if (groupIndex == -1) return kRespiratory;
  if (groupIndex < 0 || !recording || groupIndex >= recording->GetNumOrderedGroups()) return kRespiratoryPap;
  const bool pap =
      recording->GetOrderedGroupAt(groupIndex)->GetGroupID().CompareNoCase(kvtgroupid::kRespiratoryPap) == 0;
  return pap ? kRespiratoryPap : kRespiratory;
}

CEditRespGroupDlg::CEditRespGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, KindAt(recording, groupIndex), recording, groupIndex, readOnly, parent),
      m_names(kRespUnit, m_lstFixed, m_lstOffered, m_lstChosen) {
  // 1. and 2. The names are asked for only of a component that gave its default group; without either
  // there are no defaults at all.
  std::unique_ptr<CStatusGroup> defaults =
      KvtCreateDetectorGroup(groupIndex == -1 ? kvtgroupid::kRespiratory : kvtgroupid::kRespiratoryPap, kRespUnit);
  if (defaults) {
    const HRESULT names = m_names.LoadDetectorNames();
    KVT_ASSERT(names == S_OK, kRespUnit);
    // Defaults whose names could not be loaded count as no defaults, so the code below has one
    // case to test.
    if (names != S_OK) defaults.reset();
  }
  if (m_bNew) {
    // 3.
    TakeNewGroup(std::move(defaults));
    // Leaves before the chosen names are taken and the colour is set. OnInitDialog tests the same
    // flag and then leaves the lists alone.
    if (m_bNoDefaults) return;
    if (m_channels.GetSize() > 0) m_pGroup->SetGroupChannelAndType(m_channels[0], 0);
  } else {
    // 4.
    TakeRecordingGroup(false, -1, 1);
    KVT_ASSERT(m_pGroup->GetGroupType() == 2 || m_pGroup->GetGroupType() == 3, kRespUnit);
    KVT_ASSERT(m_pGroup->GetGroupEventNameType() == 1, kRespUnit);
    // The detector's group properties go in before PlaceFixedNames, which reads the four fixed
    // names from the group's properties.
    for (int i = 0; defaults && i < defaults->GetGroupNumProperties(); ++i)
      m_pGroup->AddGroupProperty(defaults->GetGroupPropertyKeyAt(i), defaults->GetGroupPropertyDescriptionAt(i),
                                 defaults->GetGroupPropertyValueAt(i));
    PlaceFixedNames();
  }
  m_names.TakeChosen(*m_pGroup);
  // 5.
  m_pGroup->SetGroupColor(kRespGroupColor);
}

// Puts the names held by the four properties at places 0 to 3 and leaves the other names behind
// them in their order. Names are compared without regard to case.
void CEditRespGroupDlg::PlaceFixedNames() {
  CStatusGroup& group = *m_pGroup;
  CString values[CRespGroupNames::kFixedNames];
  for (int k = 0; k < CRespGroupNames::kFixedNames; ++k) values[k] = group.GetGroupPropertyValueAt(kFixedKeys[k]);
  // A fixed name stays only at its own place: from the last to the first, so that a deletion moves only the
  // events already seen.
  for (int i = group.GetNumDefaultEventNames() - 1; i >= 0; --i) {
    for (int k = 0; k < CRespGroupNames::kFixedNames; ++k) {
      if (i != k && group.GetDefaultEventNameAt(i).CompareNoCase(values[k]) == 0) {
        group.DeleteDefaultEventAt(i);
        // After the deletion i no longer stands for the name that was compared, so the other fixed
        // names must not be tested against it.
        break;
      }
    }
  }
  // Then each is put in its place. One that stood there may since have moved down behind names inserted
  // before it: it moves back with its colour rather than standing twice.
  for (int k = 0; k < CRespGroupNames::kFixedNames; ++k) {
    int at = -1;
    // With X, B in the list and A, B, C, D as the fixed names, B is at its place 1 and survives
    // the first loop. Inserting A gives A, X, B; B is then found at 2 and moved to 1 with its
    // colour; C and D are inserted, which ends in A, B, C, D, X.
    for (int i = k; i < group.GetNumDefaultEventNames() && at < 0; ++i)
      if (group.GetDefaultEventNameAt(i).CompareNoCase(values[k]) == 0) at = i;
    if (at == k) continue;
    COLORREF color = kFixedColors[k];
    if (at > k) {
      color = group.GetDefaultEventColorAt(at);
      group.DeleteDefaultEventAt(at);
    }
    // Places 0 to k - 1 are filled by now, so k is at most the length of the list and no gap can
    // arise.
    group.InsertDefaultEventAt(k, values[k], color);
  }
}

void CEditRespGroupDlg::DoDataExchange(CDataExchange* pDX) {
  CGroupKindDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RESPGRP_FIXED, m_lstFixed);
  DDX_Control(pDX, IDC_RESPGRP_AVAILABLE, m_lstOffered);
  DDX_Control(pDX, IDC_RESPGRP_CHOSEN, m_lstChosen);
}

BOOL CEditRespGroupDlg::OnInitDialog() {
  const BOOL result = CGroupKindDlg::OnInitDialog();
  if (m_bNoDefaults) return result;
  m_lstFixed.AddColumn(KvtLoadString(kRespNameTitle), 55, kRespColumnFormat);
  m_lstFixed.AddColumn(KvtLoadString(kRespColorTitle), 45, kRespColumnFormat);
  m_lstChosen.AddColumn(KvtLoadString(kRespNameTitle), 60, kRespColumnFormat);
  m_lstChosen.AddColumn(KvtLoadString(kRespColorTitle), 40, kRespColumnFormat);
  // The rows need the columns set up above.
  m_names.Fill(*m_pGroup);
  // The lists are disabled along with the buttons because a double click in them starts the same
  // handlers.
  if (m_bReadOnly) {
    for (int id : {IDC_RESPGRP_FIXED, IDC_RESPGRP_AVAILABLE, IDC_RESPGRP_CHOSEN, IDC_RESPGRP_FIXEDCOLOR,
                   IDC_RESPGRP_ADDNAME, IDC_RESPGRP_ADDONE, IDC_RESPGRP_ADDALL, IDC_RESPGRP_REMOVEONE,
                   IDC_RESPGRP_REMOVEALL, IDC_RESPGRP_CHOSENCOLOR})
      GetDlgItem(id)->EnableWindow(FALSE);
  }
  return result;
}

// ---- Colours ---------------------------------------------------------------------------------------------

void CEditRespGroupDlg::ChangeColor(int index) {
  // Also catches the -1 that the fixed list gives when no row is chosen.
  if (index < 0 || index >= m_pGroup->GetNumDefaultEventNames()) return;
  const CString name = m_pGroup->GetDefaultEventNameAt(index);
  COLORREF color = 0;
  // The working copy is changed first. A new group ends here, as the recording holds no events of
  // it yet.
  if (!m_names.ChangeColor(*m_pGroup, index, this, &color) || m_bNew) return;
  RecolourNamedGroupEvents(m_pVSigFile, m_pGroup->GetGroupName(), name, color, kRespUnit);
}

void CEditRespGroupDlg::OnFixedNameColor() { ChangeColor(m_lstFixed.GetCurSel()); }

void CEditRespGroupDlg::OnChosenNameColor() {
  const int row = m_lstChosen.GetCurSel();
  // The row is tested before the offset is added: -1 + 4 would be 3, the last of the fixed names.
  if (row >= 0) ChangeColor(row + CRespGroupNames::kFixedNames);
}

// ---- Extra names -----------------------------------------------------------------------------------------

void CEditRespGroupDlg::OnChooseOne() { m_names.ChooseSelected(*m_pGroup); }

// Choosing names works on the working copy only, so unlike removing them it needs no question.
void CEditRespGroupDlg::OnChooseAll() { m_names.ChooseAll(*m_pGroup); }

bool CEditRespGroupDlg::DeleteEventsOfNames(const CStringArray& names) {
  // A new group has no events to lose, so the caller may go on without a question.
  if (m_bNew) return true;
  CString joined;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    if (i > 0) joined += ", ";
    joined += names[i];
  }
  // On refusal nothing has been deleted yet, and the false result makes the callers keep the names
  // as well.
  if (!AskBeforeGroupEvents(KvtLoadString(kRespDeleteNamed), joined)) return false;
  DeleteNamedGroupEvents(m_pVSigFile, m_pGroup->GetGroupName(), names);
  return true;
}

void CEditRespGroupDlg::OnRemoveOne() {
  const int row = m_lstChosen.GetCurSel();
  const int index = row + CRespGroupNames::kFixedNames;
  // Row 2 is default event 6. Without a chosen row the index would be 3, a fixed name, so the row
  // itself is tested too.
  if (row < 0 || index >= m_pGroup->GetNumDefaultEventNames()) return;
  CStringArray names;
  names.Add(m_pGroup->GetDefaultEventNameAt(index));
  if (!DeleteEventsOfNames(names)) return;
  // Comes after the events are deleted: once the name is taken out, its index may stand for
  // another one.
  m_names.Unchoose(*m_pGroup, row);
}

void CEditRespGroupDlg::OnRemoveAll() {
  if (m_pGroup->GetNumDefaultEventNames() < CRespGroupNames::kFixedNames) return;
  // The names are gathered first so that one question covers them all, and they are taken out of
  // the group only after it is answered with yes.
  CStringArray names;
  for (int i = CRespGroupNames::kFixedNames; i < m_pGroup->GetNumDefaultEventNames(); ++i)
    names.Add(m_pGroup->GetDefaultEventNameAt(i));
  if (!DeleteEventsOfNames(names)) return;
  m_names.UnchooseAll(*m_pGroup);
}

void CEditRespGroupDlg::OnAddName() {
  // Settled before the dialog opens. Entering a name, unlike removing one, does nothing to the
  // recording's events here.
  if (!m_names.MayEnterName(*m_pGroup)) return;
  CDefEventDlg dialog(m_pGroup.get(), -1, this);
  if (dialog.DoModal() != IDOK) return;
  m_names.Enter(*m_pGroup, dialog.GetName(), dialog.GetColor());
}
