#include "workbench/processing/evtgrprespeditdlg.h"

#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/detectordefaults.h"

namespace {

constexpr char kRespSource[] = "EvtGrpRespEditDlg";
constexpr COLORREF kGroupColor = 0x0000FF00;
constexpr UINT kFlowType = 23;
constexpr UINT kTooManyCustom = 23075;

CString CustomKey(int i) {
  CString key;
  key.Format("RespCustom%d", i);
  return key;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRespGroupEditDlg, CGroupEditDlgBase)
  ON_BN_CLICKED(IDC_RESPGRP_FIXEDCOLOR, OnFixedNameColor)
  ON_LBN_DBLCLK(IDC_RESPGRP_FIXED, OnFixedNameColor)
  ON_BN_CLICKED(IDC_RESPGRP_CHOSENCOLOR, OnSelectedNameColor)
  ON_LBN_DBLCLK(IDC_RESPGRP_CHOSEN, OnSelectedNameColor)
  ON_BN_CLICKED(IDC_RESPGRP_ADDONE, OnAddOne)
  ON_LBN_DBLCLK(IDC_RESPGRP_AVAILABLE, OnAddOne)
  ON_BN_CLICKED(IDC_RESPGRP_ADDALL, OnAddAll)
  ON_BN_CLICKED(IDC_RESPGRP_REMOVEONE, OnRemoveOne)
  ON_BN_CLICKED(IDC_RESPGRP_REMOVEALL, OnRemoveAll)
  ON_BN_CLICKED(IDC_RESPGRP_ADDNAME, OnAddName)
END_MESSAGE_MAP()

CRespGroupEditDlg::CRespGroupEditDlg(CObArray* groups, int index, CWnd* parent)
    : CGroupEditDlgBase(IDD_RESP_GROUP_EDIT_DLG, groups, index, parent, kRespSource, "WORKBENCH_IDD_EDIT_RESP_GROUP") {
  SetWorkingGroup(m_bNewGroup ? CreateDetectorDefaults(index == -1 ? kvtgroupid::kRespiratory
                                                                   : kvtgroupid::kRespiratoryPap)
                              : nullptr);
  const HRESULT names = KvtGetRespiratoryNames(&m_known, &m_knownColors);
  KVT_ASSERT(names == S_OK, kRespSource);
  m_available.Copy(m_known);
  const bool found = FindChannels(&kFlowType, 1);
  KVT_ASSERT(found, kRespSource);
  CStatusGroup& group = *m_pGroup;
  if (m_bNewGroup) {
    if (found) group.SetGroupChannelAndType(m_channels[0], 0);
  } else {
    const CString& id = group.GetGroupID();
    KVT_ASSERT(id.CompareNoCase(kvtgroupid::kRespiratory) == 0 || id.CompareNoCase(kvtgroupid::kRespiratoryPap) == 0,
               kRespSource);
    KVT_ASSERT(group.GetGroupChannelType() == 0, kRespSource);
    KVT_ASSERT(group.GetGroupExtent() == 1, kRespSource);
    KVT_ASSERT(group.GetGroupType() == 3 || group.GetGroupType() == 2, kRespSource);
    KVT_ASSERT(group.GetGroupEventNameType() == 1, kRespSource);
  }
  KVT_ASSERT(group.GetNumDefaultEventNames() >= kFixedNames, kRespSource);
  // The events after the fixed names are the chosen names, of a new group as of an existing one.
  for (int i = kFixedNames; i < group.GetNumDefaultEventNames(); ++i) {
    const CString& name = group.GetDefaultEventNameAt(i);
    int position = 0;
    if (IsEntryPresent(m_available, name, &position)) m_available.RemoveAt(position);
    m_chosen.Add(name);
  }
  group.SetGroupColor(kGroupColor);
}

void CRespGroupEditDlg::DoDataExchange(CDataExchange* pDX) {
  CGroupEditDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RESPGRP_FIXED, m_lstFixed);
  DDX_Control(pDX, IDC_RESPGRP_AVAILABLE, m_lstAvailable);
  DDX_Control(pDX, IDC_RESPGRP_CHOSEN, m_lstChosen);
  DDX_Control(pDX, IDC_GRPEDIT_CHANNEL, m_cmbChannel);
}

BOOL CRespGroupEditDlg::OnInitDialog() {
  CGroupEditDlgBase::OnInitDialog();
  InitNameFields(false);
  for (INT_PTR i = 0; i < m_channels.GetSize(); ++i) m_cmbChannel.AddString(m_channels[i]);
  AddEventColumns(m_lstFixed, 55, 45);
  AddEventColumns(m_lstChosen, 60, 40);
  FillFixedNames();
  FillSelectedNames();
  FillAdditionalNames();
  int position = 0;
  if (!m_bNewGroup) {
    const bool found = IsEntryPresent(m_channels, m_pGroup->GetGroupChannel(), &position);
    KVT_ASSERT(found, kRespSource);
  }
  m_cmbChannel.SetCurSel(position);
  return TRUE;
}

void CRespGroupEditDlg::FillFixedNames() {
  m_lstFixed.ResetContent();
  for (int i = 0; i < kFixedNames && i < m_pGroup->GetNumDefaultEventNames(); ++i)
    m_lstFixed.AddString(KvtSwatchLine(m_pGroup->GetDefaultEventNameAt(i), m_pGroup->GetDefaultEventColorAt(i)));
}

void CRespGroupEditDlg::FillSelectedNames() {
  m_lstChosen.ResetContent();
  for (int i = kFixedNames; i < m_pGroup->GetNumDefaultEventNames(); ++i)
    m_lstChosen.AddString(KvtSwatchLine(m_pGroup->GetDefaultEventNameAt(i), m_pGroup->GetDefaultEventColorAt(i)));
}

void CRespGroupEditDlg::FillAdditionalNames() {
  m_lstAvailable.ResetContent();
  for (INT_PTR i = 0; i < m_available.GetSize(); ++i) m_lstAvailable.AddString(m_available[i]);
}

void CRespGroupEditDlg::ChangeDefEventColor(int index) {
  COLORREF color = m_pGroup->GetDefaultEventColorAt(index);
  if (!RunColorDlg(color)) return;
  m_pGroup->SetDefaultEventAt(index, m_pGroup->GetDefaultEventNameAt(index), color);
  if (index == 0) m_pGroup->SetGroupColor(color);
}

void CRespGroupEditDlg::OnFixedNameColor() {
  const int line = m_lstFixed.GetCurSel();
  if (line < 0) return;
  ChangeDefEventColor(line);
  FillFixedNames();
  m_lstFixed.SetCurSel(line);
}

void CRespGroupEditDlg::OnSelectedNameColor() {
  const int line = m_lstChosen.GetCurSel();
  if (line < 0) return;
  ChangeDefEventColor(line + kFixedNames);
  FillSelectedNames();
  m_lstChosen.SetCurSel(line);
}

bool CRespGroupEditDlg::IsCustomName(const CString& name) const {
  for (INT_PTR i = 0; i < m_known.GetSize(); ++i)
    if (m_known[i] == name) return false;
  return true;
}

COLORREF CRespGroupEditDlg::KnownColor(const CString& name) const {
  for (INT_PTR i = 0; i < m_known.GetSize(); ++i)
    if (m_known[i] == name) return m_knownColors[i];
  int position = -1;
  const bool found = IsEntryPresent(m_known, name, &position);
  KVT_ASSERT(found, kRespSource);
  return found ? m_knownColors[position] : m_pGroup->GetGroupColor();
}

bool CRespGroupEditDlg::AtEventLimit() const {
  if (m_pGroup->GetNumDefaultEventNames() < kMaxDefaultEvents) return false;
  ShowEventLimit();
  return true;
}

void CRespGroupEditDlg::MoveAvailable(int line) {
  if (line < 0 || line >= m_available.GetSize()) return;
  const CString name = m_available[line];
  m_available.RemoveAt(line);
  m_pGroup->AddDefaultEvent(name, KnownColor(name));
  m_chosen.Add(name);
  FillSelectedNames();
  m_lstChosen.SetCurSel(m_lstChosen.GetCount() - 1);
  FillAdditionalNames();
  if (m_available.GetSize() > 0)
    m_lstAvailable.SetCurSel(line < m_available.GetSize() ? line : static_cast<int>(m_available.GetSize()) - 1);
}

void CRespGroupEditDlg::OnAddOne() {
  const int line = m_lstAvailable.GetCurSel();
  if (line < 0 || AtEventLimit()) return;
  MoveAvailable(line);
}

void CRespGroupEditDlg::OnAddAll() {
  if (m_available.GetSize() == 0 || AtEventLimit()) return;
  while (m_available.GetSize() > 0 && m_pGroup->GetNumDefaultEventNames() < kMaxDefaultEvents) {
    const CString name = m_available[0];
    m_available.RemoveAt(0);
    m_pGroup->AddDefaultEvent(name, KnownColor(name));
    m_chosen.Add(name);
  }
  FillSelectedNames();
  FillAdditionalNames();
  m_lstChosen.SetCurSel(0);
  if (m_available.GetSize() > 0) ShowEventLimit();
}

void CRespGroupEditDlg::ClearCustomKeys() {
  for (int i = 0; i < kMaxCustomNames; ++i) m_pGroup->SetGroupPropertyAt(CustomKey(i), "");
}

void CRespGroupEditDlg::OnRemoveOne() {
  const int line = m_lstChosen.GetCurSel();
  if (line < 0 || line + kFixedNames >= m_pGroup->GetNumDefaultEventNames()) return;
  const CString name = m_pGroup->GetDefaultEventNameAt(line + kFixedNames);
  if (IsCustomName(name)) {
    CStringArray kept;
    for (int i = 0; i < kMaxCustomNames; ++i) {
      const CString value = m_pGroup->GetGroupPropertyValueAt(CustomKey(i));
      if (!value.IsEmpty() && value != name) kept.Add(value);
    }
    for (int i = 0; i < kMaxCustomNames; ++i)
      m_pGroup->SetGroupPropertyAt(CustomKey(i), i < kept.GetSize() ? kept[i].GetString() : "");
  } else {
    m_available.Add(name);
  }
  int position = -1;
  const bool found = IsEntryPresent(m_chosen, name, &position);
  KVT_ASSERT(found, kRespSource);
  if (found) m_chosen.RemoveAt(position);
  m_pGroup->DeleteDefaultEventAt(line + kFixedNames);
  FillSelectedNames();
  FillAdditionalNames();
  if (m_chosen.GetSize() > 0)
    m_lstChosen.SetCurSel(line < m_chosen.GetSize() ? line : static_cast<int>(m_chosen.GetSize()) - 1);
}

void CRespGroupEditDlg::OnRemoveAll() {
  if (m_pGroup->GetNumDefaultEventNames() < kFixedNames) return;
  m_chosen.RemoveAll();
  m_available.Copy(m_known);
  while (m_pGroup->GetNumDefaultEventNames() > kFixedNames)
    m_pGroup->DeleteDefaultEventAt(m_pGroup->GetNumDefaultEventNames() - 1);
  FillSelectedNames();
  FillAdditionalNames();
  m_lstAvailable.SetCurSel(0);
  ClearCustomKeys();
}

void CRespGroupEditDlg::OnAddName() {
  int custom = 0;
  for (INT_PTR i = 0; i < m_chosen.GetSize(); ++i) custom += IsCustomName(m_chosen[i]) ? 1 : 0;
  if (custom >= kMaxCustomNames) {
    ShowError(KvtLoadString(kTooManyCustom));
    return;
  }
  if (AtEventLimit()) return;
  CString name;
  COLORREF color = 0;
  if (!RunDefEventDlg(-1, name, color)) return;
  int position = -1;
  if (IsEntryPresent(m_available, name, &position)) {
    m_lstAvailable.SetCurSel(position);
    MoveAvailable(position);
    return;
  }
  m_pGroup->AddDefaultEvent(name, color);
  m_chosen.Add(name);
  FillSelectedNames();
  m_lstChosen.SetCurSel(m_lstChosen.GetCount() - 1);
  if (!IsCustomName(name)) return;
  for (int i = 0; i < kMaxCustomNames; ++i) {
    if (m_pGroup->GetGroupPropertyValueAt(CustomKey(i)).IsEmpty()) {
      m_pGroup->SetGroupPropertyAt(CustomKey(i), name);
      break;
    }
  }
}

bool CRespGroupEditDlg::GetGroupFromFields() {
  ReadNameFields();
  CString label;
  const int position = m_cmbChannel.GetCurSel();
  if (position >= 0) m_cmbChannel.GetLBText(position, label);
  KVT_ASSERT(!label.IsEmpty(), kRespSource);
  m_pGroup->SetGroupChannelAndType(label, 0);
  return true;
}
