// CDlgBarsSettings: the layout of a trace frame's two dialog bars (the events list and the display montage)
// as a review workspace keeps it: the events list's column widths and groups with their check marks,
// whether each bar is hidden or floats, and their floating places. Stored in section "DialogBarsSettings".
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CProfile;

class CDlgBarsSettings : public CObject {
  DECLARE_DYNAMIC(CDlgBarsSettings)
 public:
  CDlgBarsSettings();
  ~CDlgBarsSettings() override = default;

  void SetDefaults();
  // Every key of the section in its order; FALSE when a write failed (the rest is not written).
  BOOL Write(CProfile& profile) const;
  // Missing keys read their defaults; "GroupsNum" is used only up to the "GroupName#%d" keys the section
  // holds (a negative count reads as 0).
  void Read(CProfile& profile);
  // The check mark saved for the events-list group of exactly this name; 1 when none is saved.
  BYTE GetGroupFlag(LPCSTR name) const;
  // Every value of the other settings, the groups entry by entry.
  void Copy(const CDlgBarsSettings& other);

  UINT m_nHdrItemAstWidth;
  UINT m_nHdrItemNameWidth;
  UINT m_nHdrItemTypeWidth;
  UINT m_nHdrItemTimeWidth;
  UINT m_nHdrItemDurationWidth;
  int m_nEvFloatX;
  int m_nEvFloatY;
  int m_nEvFloatWidth;
  int m_nEvFloatHeight;
  int m_bHideEvDialog;
  int m_bEvDlgFloating;
  int m_bHideEvGroups;
  int m_nGroupsNum;
  CByteArray m_groupFlags;
  CStringArray m_groupNames;
  int m_bShowArrow;
  int m_bHideMtgDialog;
  int m_bMtgDlgFloating;
  int m_nMtgFloatX;
  int m_nMtgFloatY;
  int m_nMtgFloatWidth;
  int m_nMtgFloatHeight;
  int m_nDockedWidth;
  int m_bMtgDlgOnTop;
};
