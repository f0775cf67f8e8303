/*
 * Holds the dialog bar settings in public members and moves them to and from a profile section.
 * The constructor starts from SetDefaults, Read replaces the values with stored ones or the same
 * defaults, and Write saves them. The groups are two parallel arrays with m_nGroupsNum as their
 * count, and code that fills them must keep all three in step. A new setting has to be added to
 * SetDefaults, Write, Read and Copy alike.
 */
#include "tracescope/shell/dlgbarssettings.h"

#include "commons/profile.h"
#include "tracescope/shell/profilecount.h"

IMPLEMENT_DYNAMIC(CDlgBarsSettings, CObject)

namespace {

const char kSection[] = "DialogBarsSettings";


}  // namespace

CDlgBarsSettings::CDlgBarsSettings() { SetDefaults(); }

// These values appear again as the fallbacks in Read and must match them; otherwise a fresh object
// and one read from an empty section would differ. The defaults hold no groups.
void CDlgBarsSettings::SetDefaults() {
  m_nHdrItemAstWidth = 15;
  m_nHdrItemNameWidth = 40;
  m_nHdrItemTypeWidth = 40;
  m_nHdrItemTimeWidth = 40;
  m_nHdrItemDurationWidth = 60;
  m_nEvFloatX = 500;
  m_nEvFloatY = 200;
  m_nEvFloatWidth = 200;
  m_nEvFloatHeight = 500;
  m_bHideEvDialog = 1;
  m_bEvDlgFloating = 1;
  m_bHideEvGroups = 1;
  m_nGroupsNum = 0;
  m_groupFlags.RemoveAll();
  m_groupNames.RemoveAll();
  m_bShowArrow = 1;
  m_bHideMtgDialog = 1;
  m_bMtgDlgFloating = 1;
  m_nMtgFloatX = 200;
  m_nMtgFloatY = 200;
  m_nMtgFloatWidth = 250;
  m_nMtgFloatHeight = 250;
  m_nDockedWidth = 200;
  m_bMtgDlgOnTop = 1;
}

BOOL CDlgBarsSettings::Write(CProfile& p) const {

  // The chain stops at the first write that fails, and ok carries that through the group loop and
  // the second chain. Keys already written stay written.
  bool ok = p.Write(kSection, "HdrItemAstWidth", m_nHdrItemAstWidth) && p.Write(kSection, "HdrItemNameWidth", m_nHdrItemNameWidth) &&
            p.Write(kSection, "HdrItemTypeWidth", m_nHdrItemTypeWidth) &&
            p.Write(kSection, "HdrItemTimeWidth", m_nHdrItemTimeWidth) &&
            p.Write(kSection, "HdrItemDurationWidth", m_nHdrItemDurationWidth) &&
            p.Write(kSection, "HideEvDialog", m_bHideEvDialog) && p.Write(kSection, "HideEvGroups", m_bHideEvGroups) &&
            p.Write(kSection, "GroupsNum", m_nGroupsNum);
  // The loop runs to m_nGroupsNum, not to the array sizes, so both arrays need at least that many
  // entries. Keys are numbered from 0: two groups use GroupName#0 and GroupName#1 with their
  // flags. Nothing here removes higher-numbered keys of an earlier, longer list; the stored count
  // tells Read where to stop.
  for (int i = 0; ok && i < m_nGroupsNum; ++i) {
    ok = p.Write(kSection, IndexedKey("GroupName#%d", i), m_groupNames[i].GetString()) &&
         p.Write(kSection, IndexedKey("GroupFlag#%d", i), static_cast<int>(m_groupFlags[i]));
  }
  ok = ok && p.Write(kSection, "DockedWidth", m_nDockedWidth) && p.Write(kSection, "MtgDlgOnTop", m_bMtgDlgOnTop) &&
       p.Write(kSection, "ShowArrow", m_bShowArrow) && p.Write(kSection, "HideMtgDialog", m_bHideMtgDialog) &&
       p.Write(kSection, "MtgDlgFloating", m_bMtgDlgFloating) && p.Write(kSection, "EvDlgFloating", m_bEvDlgFloating) &&
       p.Write(kSection, "EvFloatX", m_nEvFloatX) && p.Write(kSection, "EvFloatY", m_nEvFloatY) &&
       p.Write(kSection, "EvFloatWidth", m_nEvFloatWidth) && p.Write(kSection, "EvFloatHeight", m_nEvFloatHeight) &&
       p.Write(kSection, "MtgFloatX", m_nMtgFloatX) && p.Write(kSection, "MtgFloatY", m_nMtgFloatY) &&
       p.Write(kSection, "MtgFloatWidth", m_nMtgFloatWidth) && p.Write(kSection, "MtgFloatHeight", m_nMtgFloatHeight);
  return ok ? TRUE : FALSE;
}

void CDlgBarsSettings::Read(CProfile& p) {
  p.Read(kSection, "HdrItemAstWidth", m_nHdrItemAstWidth, 15);
  p.Read(kSection, "HdrItemNameWidth", m_nHdrItemNameWidth, 40);
  p.Read(kSection, "HdrItemTypeWidth", m_nHdrItemTypeWidth, 40);
  p.Read(kSection, "HdrItemTimeWidth", m_nHdrItemTimeWidth, 40);
  p.Read(kSection, "HdrItemDurationWidth", m_nHdrItemDurationWidth, 60);
  p.Read(kSection, "HideEvDialog", m_bHideEvDialog, 1);
  p.Read(kSection, "HideEvGroups", m_bHideEvGroups, 1);
  int stored = 0;
  p.Read(kSection, "GroupsNum", stored, 0);
  // The stored count is limited before it sizes the arrays, so a damaged value cannot ask for a
  // huge allocation: 1000 with only four name keys present becomes 4.
  m_nGroupsNum = BoundedCount(stored, IndexedKeyBound(p, kSection, {"GroupName#"}));
  // Both arrays get their size first because the loop below assigns by index instead of appending.
  m_groupNames.SetSize(m_nGroupsNum);
  m_groupFlags.SetSize(m_nGroupsNum);
  for (int i = 0; i < m_nGroupsNum; ++i) {
    // A missing name reads as a single blank, so the group keeps its place and the later indices
    // do not shift.
    p.Read(kSection, IndexedKey("GroupName#%d", i), m_groupNames[i], " ");
    int flag = 1;
    p.Read(kSection, IndexedKey("GroupFlag#%d", i), flag, 1);
    // The flag is read as an int and stored as a byte, which keeps its low eight bits: 0 and 1
    // pass unchanged, 256 would become 0.
    m_groupFlags[i] = static_cast<BYTE>(flag);
  }
  p.Read(kSection, "DockedWidth", m_nDockedWidth, 200);
  p.Read(kSection, "MtgDlgOnTop", m_bMtgDlgOnTop, 1);
  p.Read(kSection, "ShowArrow", m_bShowArrow, 1);
  p.Read(kSection, "HideMtgDialog", m_bHideMtgDialog, 1);
  p.Read(kSection, "MtgDlgFloating", m_bMtgDlgFloating, 1);
  p.Read(kSection, "EvDlgFloating", m_bEvDlgFloating, 1);
  p.Read(kSection, "EvFloatX", m_nEvFloatX, 500);
  p.Read(kSection, "EvFloatY", m_nEvFloatY, 200);
  p.Read(kSection, "EvFloatWidth", m_nEvFloatWidth, 200);
  p.Read(kSection, "EvFloatHeight", m_nEvFloatHeight, 500);
  p.Read(kSection, "MtgFloatX", m_nMtgFloatX, 200);
  p.Read(kSection, "MtgFloatY", m_nMtgFloatY, 200);
  p.Read(kSection, "MtgFloatWidth", m_nMtgFloatWidth, 250);
  p.Read(kSection, "MtgFloatHeight", m_nMtgFloatHeight, 250);
}

BYTE CDlgBarsSettings::GetGroupFlag(LPCSTR name) const {
  // The search stops at the end of the shorter array, so a name without a flag is treated as
  // unknown. The comparison is case-sensitive, and of two groups with the same name the first one
  // counts.
  for (INT_PTR i = 0; i < m_groupNames.GetSize() && i < m_groupFlags.GetSize(); ++i) {
    if (m_groupNames[i] == name) return m_groupFlags[i];
  }
  // A group that was never saved therefore starts out checked.
  return 1;
}

void CDlgBarsSettings::Copy(const CDlgBarsSettings& other) {
  m_nHdrItemAstWidth = other.m_nHdrItemAstWidth;
  m_nHdrItemNameWidth = other.m_nHdrItemNameWidth;
  m_nHdrItemTypeWidth = other.m_nHdrItemTypeWidth;
  m_nHdrItemTimeWidth = other.m_nHdrItemTimeWidth;
  m_nHdrItemDurationWidth = other.m_nHdrItemDurationWidth;
  m_nEvFloatX = other.m_nEvFloatX;
  m_nEvFloatY = other.m_nEvFloatY;
  m_nEvFloatWidth = other.m_nEvFloatWidth;
  m_nEvFloatHeight = other.m_nEvFloatHeight;
  m_bHideEvDialog = other.m_bHideEvDialog;
  m_bEvDlgFloating = other.m_bEvDlgFloating;
  m_bHideEvGroups = other.m_bHideEvGroups;
  m_nGroupsNum = other.m_nGroupsNum;
  // The old groups are dropped before the new ones are appended, so the result holds exactly the
  // other object's entries. The argument must be a different object, since its groups are read
  // only after this one's are emptied.
  m_groupFlags.RemoveAll();
  m_groupNames.RemoveAll();
  for (INT_PTR i = 0; i < other.m_groupFlags.GetSize(); ++i) m_groupFlags.Add(other.m_groupFlags[i]);
  for (INT_PTR i = 0; i < other.m_groupNames.GetSize(); ++i) m_groupNames.Add(other.m_groupNames[i]);
  m_bShowArrow = other.m_bShowArrow;
  m_bHideMtgDialog = other.m_bHideMtgDialog;
  m_bMtgDlgFloating = other.m_bMtgDlgFloating;
  m_nMtgFloatX = other.m_nMtgFloatX;
  m_nMtgFloatY = other.m_nMtgFloatY;
  m_nMtgFloatWidth = other.m_nMtgFloatWidth;
  m_nMtgFloatHeight = other.m_nMtgFloatHeight;
  m_nDockedWidth = other.m_nDockedWidth;
  m_bMtgDlgOnTop = other.m_bMtgDlgOnTop;
}
