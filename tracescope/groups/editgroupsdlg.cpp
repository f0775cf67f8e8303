#include "tracescope/groups/editgroupsdlg.h"

#include "platform/ui/control.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/evtgrpseditdlg.h"

CEditGroupsDlg::CEditGroupsDlg(int mode, CVSigFile* fileSet, CWnd* parent)
    : CDialog(IDD, parent), m_nMode(mode), m_pVSigFile(fileSet) {}

BOOL CEditGroupsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CListBox* list = &m_list;
  if (list->SubclassDlgItem(kGroupList, this) && m_pVSigFile) {
    const int groups = m_pVSigFile->GetNumOrderedGroups();
    for (int i = 0; i < groups; ++i)
      if (const CStatusGroup* group = m_pVSigFile->GetOrderedGroupAt(i)) list->AddString(KvtEventGroupRow(*group));
  }
  return TRUE;
}
