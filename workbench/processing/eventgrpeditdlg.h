// CEventGrpEditDlg, "Ereignisgruppendefinition": defines or changes a general event group of a recording
// template: name and description, extent, the channels its events are marked on, its colour and the
// names its events get (one common name, or names from the group's list of default events with free text
// allowed). Opened by the general group editor from the group list.
#pragma once

#include "commons/colorbox.h"
#include "workbench/processing/grpeditdlg.h"
#include "workbench/processing/listednames.h"

#define IDD_EVENT_GRP_EDIT_DLG 118
#define IDC_GRPEDIT_SAMENAME 1020
#define IDC_GRPEDIT_NAMELIST 1021
#define IDC_GRPEDIT_ALLCHANNELS 1022
#define IDC_GRPEDIT_ANYCHANNEL 1023
#define IDC_GRPEDIT_ONECHANNEL 1024

// Reads the fields of the general group definition into the group: name and description, the extent (the
// type kept), the channel as the channel radios say (with "Auf bestimmtem Kanal" the label of the chosen
// channel row, or the group's own label when no row is chosen), the swatch colour when the group gives all
// its events one name, and the visibility. The recording template's editor and the review program's event
// group dialog, both over this template, write their working copy with it.
void KvtReadEventGroupFields(const CDialog& dialog, const CListBox& channels, COLORREF swatch, CStatusGroup& group);
// Shows the group's channel type on the channel radios of the general group definition: all channels and any
// channel empty and disable the montage and channel lists; one channel enables and fills them
// (KvtFillGroupMontages, no montage chosen when none holds the label).
void KvtShowEventGroupChannel(CDialog& dialog, CListBoxEx& montages, CListBoxEx& channels,
                              const CRecordingMontage* recording, CStatusGroup& group);
// The label that "Auf bestimmtem Kanal" gives the group: its own, or the recording montage's first when it has
// none.
CString KvtOneChannelLabel(const CStatusGroup& group, const CRecordingMontage* recording);

class CEventGrpEditDlg : public CGroupEditDlgBase {
 public:
  // index -1 for a new group, else an element of the array.
  CEventGrpEditDlg(CObArray* groups, int index, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool GetGroupFromFields() override;

  afx_msg void OnAllChannels();
  afx_msg void OnAnyChannel();
  afx_msg void OnOneChannel();
  afx_msg void OnMontageChange();
  afx_msg void OnChannelChange();
  afx_msg void OnSameName();
  afx_msg void OnNameList();
  afx_msg void OnNameChange();
  afx_msg void OnChangeColor();
  afx_msg void OnAddEvent();
  afx_msg void OnEditEvent();
  afx_msg void OnDeleteEvent();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateChannelControls();
  void FillEvents();

  CListBoxEx m_lstEvents;
  CColorBox m_colorBox;
  CListedEventNames m_listedEvents;
};
