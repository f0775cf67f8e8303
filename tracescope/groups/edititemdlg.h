// CEditItemDlg, "Ereigniseigenschaften" (dialog 133): one event of the recording, its group, its times as
// the display shows them (elapsed time or clock time) with its duration, and what the reader may change:
// its name (from the group's default events, where the group names its events from them), its colour,
// its comments and the values of its properties. The body-position group's events take their name from a
// list only.
//
// The dialog changes the event it is given, on OK only; the caller (the standard item editor) hands in a
// copy and puts it into the recording when the dialog ended with IDOK. A read-only event (the caller's
// flag, or a recording open read-only) can only be looked at: OK and the comments are disabled.
#pragma once

#include "commons/colorbox.h"
#include "commons/lstboxex.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CDspFile;
class CStatusItem;

class CEditItemDlg : public CDialog {
 public:
  static constexpr UINT IDD = 133;
  static constexpr int kName = 2188;
  static constexpr int kComments = 2157;
  static constexpr int kProperties = 23567;
  static constexpr int kHelp = 2202;
  static constexpr int kGroupName = 23566;
  static constexpr int kStart = 2091;
  static constexpr int kStop = 2092;
  static constexpr int kDuration = 2093;
  static constexpr int kColor = 2039;
  // The list-only name box of body-position events, shown in the place of kName.
  static constexpr int kPositionName = 2190;
  // At most this many characters in an event's name.
  static constexpr int kMaxNameLength = 36;

  // The event is changed in place; the display file converts its samples to the times shown and gives the
  // recording. Neither is owned.
  CEditItemDlg(CStatusItem* item, int readOnly, CDspFile* file, CWnd* parent);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnNameSelChange();
  afx_msg void OnNameEditChange();
  afx_msg void OnPropertyDblClk();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The first pass of the data exchange: the controls from the event.
  void LoadControls();
  bool IsBodyPosition() const;
  bool IsRecordingReadOnly() const;

  CStatusItem* m_pItem;
  int m_bReadOnly;
  CDspFile* m_pDspFile;
  CComboBox m_cmbName;
  CEdit m_edComments;
  CListBoxEx m_lstProperties;
  CColorBox m_colorBox;
  bool m_bLoaded = false;
};
