// Small windows of the channel bar: the channel scale dialog of the library's interface, the colour
// chooser that closes on the suite's private close message, and the ICU pop-up with its three large
// buttons.
#pragma once

#include <vector>

#include "commons/bitmapdialog.h"
#include "commons/dialogbutton.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CChannelBar;
class CScaleSettings;

// "Empfindlichkeiten" / "Skala": the display scale of each of a list of channels (a sensitivity per
// millimetre or a plain scale value) and which channels take part. Values step through the level lists of
// the scale settings (scale types 1 power, 2 root power, 3 log power) or are typed in. The caller adds
// the channels, runs the dialog modally and, after OK, reads every channel back.
class CChannelScaleDlg : public CDialog {
 public:
  enum { IDD = 16543 };
  // settingsFile: the profile of the scale settings' level lists; sensitivity: values per millimetre (and
  // the sensitivity ranges of the scale settings) instead of plain scale values; threeDecimals: values
  // shown with three decimals instead of one.
  CChannelScaleDlg(const char* settingsFile, CWnd* pParent, int sensitivity, int threeDecimals);
  ~CChannelScaleDlg() override;

  // Appends a channel; its unit is one of the suite's unit codes. An included channel is counted.
  void AddChannel(const char* name, float value, unsigned int scaleType, unsigned int unit, int included);
  // An index not below the number of channels is a failed precondition; the answer is then 0.
  int IsChannelIncluded(unsigned int index) const;
  float GetChannelSensitivity(unsigned int index) const;
  // The unit text shown for the channel (Windows-1252): "(µV)²", "(mV)²" or "V²" for power of
  // units 1 to 3, the unit's name for other power units and root power, "dB" for log power, "???" for
  // any other scale type.
  CString GetUnitName(unsigned int index) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnIncrease();
  afx_msg void OnDecrease();
  afx_msg void OnEdit();
  afx_msg void OnSelectAll();
  afx_msg void OnRange();
  afx_msg void OnDblClkChanList();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  struct Channel {
    CString name;
    float value;
    unsigned int scaleType;
    unsigned int unit;
    BYTE included;
  };
  bool Valid(unsigned int index) const;
  // The scale settings of the profile and the flag; null after reporting their absence.
  CScaleSettings* Settings() const;
  // Applies the change to every selected row (at most the first 128) and redraws each.
  template <class Change>
  void ForSelected(Change change);
  void CountIncluded();

  CButton m_btnHelp;
  CButton m_grpScale;
  CButton m_btnOK;
  CListBox m_lstChannels;
  int m_nItemHeight = 0;
  std::vector<Channel> m_channels;
  CString m_strSettingsFile;
  int m_nIncluded = 0;
  int m_bThreeDecimals;
  int m_bSensitivity;
};

// The system colour chooser; the private close message (WM_USER + 197) ends it as cancelled.
class CColorDlg : public CColorDialog {
 public:
  CColorDlg(COLORREF initial, DWORD flags, CWnd* parent) : CColorDialog(initial, flags, parent) {}

 protected:
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// Create takes the channel bar and hides the dialog's own on purpose; clang's warning about that is
// silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

// What a left click in ICU mode shows beside the channel: hide the channel, show every channel, cancel.
class CICULeftPopupMenu : public CBitmapDialog {
 public:
  enum { IDD = 16643 };
  CICULeftPopupMenu();
  ~CICULeftPopupMenu() override;

  // The modeless pop-up, hidden, with the channel bar as parent; registers itself with the bar. 0 when the
  // window cannot be made.
  int Create(CChannelBar* pChannelBar);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Escape and "Abbrechen": the bar's selection is cleared; the pop-up hides.
  void OnCancel() override;
  afx_msg void OnRemoveChannel();
  afx_msg void OnShowAll();
  afx_msg void OnAbort();
  DECLARE_MESSAGE_MAP()

 protected:
  CChannelBar* m_pChannelBar = nullptr;
  CDialogButton m_btnRemove;
  CDialogButton m_btnShowAll;
  CDialogButton m_btnCancel;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
