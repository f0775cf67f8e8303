/*
 * Runs the editor shared by several detector group kinds, steered by a KvtDetectorEditorKind
 * record that is held by reference and so must outlive the dialog. The constructor collects
 * channel labels and sets the working group, OnInitDialog shows both, and GetGroupFromFields
 * writes the choice back. An index into m_channels doubles as the combo box position, so both must
 * keep the same order.
 */
#include "workbench/processing/detgrpeditdlg.h"

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"
#include "wavestore/model/stsgroup.h"

namespace {

// "<Alle>", of Archivist's string table.
constexpr UINT kAllEntry = 23219;

}  // namespace

BEGIN_MESSAGE_MAP(CDetectorGroupEditDlg, CGroupEditDlgBase)
  ON_BN_CLICKED(IDC_GRPEDIT_EDITEVENT, OnEditDefEvent)
  ON_LBN_DBLCLK(IDC_GRPEDIT_EVENTS, OnEditDefEvent)
END_MESSAGE_MAP()

CDetectorGroupEditDlg::CDetectorGroupEditDlg(UINT templateId, const KvtDetectorEditorKind& kind, CObArray* groups,
                                             int index, CWnd* parent)
    : CGroupEditDlgBase(templateId, groups, index, parent, kind.source, kind.helpTopic), m_kind(kind) {
  // This entry must come first, because ChosenChannel takes position 0 to mean any channel.
  if (kind.allEntry) m_channels.Add(ArchivistLoadString(kAllEntry));
  const bool found = FindChannels(kind.traceTypes, kind.numTypes);
  KVT_ASSERT(found, kind.source);
  SetWorkingGroup(m_bNewGroup ? CreateDetectorDefaults(kind.groupId) : nullptr);
  if (m_bNewGroup) return;
  const CStatusGroup& group = *m_pGroup;
  // The channel type is set as an unsigned value; the cast turns 0xFFFFFFFE back into -2 for the
  // comparison below.
  const int channelType = static_cast<int>(group.GetGroupChannelType());
  KVT_ASSERT(group.GetGroupID().CompareNoCase(kind.groupId) == 0, kind.source);
  KVT_ASSERT(channelType == 0 || (kind.anyChannelAllowed && channelType == -2), kind.source);
  // A negative expectation switches its check off: the PLM kind's groupType of -1 accepts every
  // type.
  KVT_ASSERT(kind.groupType < 0 || group.GetGroupType() == static_cast<UINT>(kind.groupType), kind.source);
  KVT_ASSERT(kind.extent < 0 || group.GetGroupExtent() == static_cast<UINT>(kind.extent), kind.source);
  KVT_ASSERT(kind.eventNameType < 0 || group.GetGroupEventNameType() == static_cast<UINT>(kind.eventNameType),
             kind.source);
}

void CDetectorGroupEditDlg::DoDataExchange(CDataExchange* pDX) {
  CGroupEditDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRPEDIT_CHANNEL, m_cmbChannel);
  if (m_kind.maxEvents != 0) DDX_Control(pDX, IDC_GRPEDIT_EVENTS, m_lstEvents);
}

BOOL CDetectorGroupEditDlg::OnInitDialog() {
  CGroupEditDlgBase::OnInitDialog();
  InitNameFields(m_kind.visibilityEditable);
  for (INT_PTR i = 0; i < m_channels.GetSize(); ++i) m_cmbChannel.AddString(m_channels[i]);
  // Stays 0 for a new group or one on any channel, which selects the first entry.
  int position = 0;
  if (!m_bNewGroup && m_pGroup->GetGroupChannelType() == 0) {
    const bool found = IsEntryPresent(m_channels, m_pGroup->GetGroupChannel(), &position);
    KVT_ASSERT(found, m_pszSource);
  }
  m_cmbChannel.SetCurSel(position);
  if (m_kind.maxEvents != 0) {
    AddEventColumns(m_lstEvents, 86, 14);
    FillDefEventList(m_lstEvents, true, m_kind.maxEvents);
  }
  return TRUE;
}

void CDetectorGroupEditDlg::OnEditDefEvent() { EditEventLine(m_lstEvents, true, m_kind.maxEvents); }

void CDetectorGroupEditDlg::OnEventRenamed(int line, const CString& name) {
  if (m_kind.maxEvents <= 0) return;
  const char* key = line >= 1 && line <= 4 ? m_kind.lineKeys[line - 1] : nullptr;
  KVT_ASSERT(key, m_pszSource);
  if (key) m_pGroup->SetGroupPropertyAt(key, name);
}

bool CDetectorGroupEditDlg::ChosenChannel(CString& label) {
  const int position = m_cmbChannel.GetCurSel();
  KVT_ASSERT(position >= 0, m_pszSource);
  if (position < 0) return false;
  if (m_kind.allEntry && position == 0)
    label.Empty();
  else
    m_cmbChannel.GetLBText(position, label);
  return true;
}

bool CDetectorGroupEditDlg::GetGroupFromFields() {
  ReadNameFields();
  CString label;
  if (!ChosenChannel(label)) return false;
  if (!m_kind.allEntry) KVT_ASSERT(!label.IsEmpty(), m_pszSource);
  // An empty label goes with type -2 and a named one with type 0. The property below gets the same
  // label, so that group and detector settings agree.
  m_pGroup->SetGroupChannelAndType(label, label.IsEmpty() ? static_cast<UINT>(-2) : 0);
  m_pGroup->SetGroupPropertyAt(m_kind.channelKey, label);
  return true;
}
