// CFrequencyBandsDlg: the frequency band editor (template 16404). Up to eight bands of one sampling
// frequency, one row each (enable box, name, lower and upper limit with "-" and "+" buttons, total band
// choice), a bar per row that shows the band over 0 to half the sampling frequency, the two ratio texts, and
// New, Open and Save of band files in the user's template folder (extension: the base frequency as integer
// text). The caller hands its set to Edit; the dialog edits a copy (the working set) and gives it back at
// OK. Rows hold their values while disabled; only Save and OK move the enabled rows into the working set.
//
// The dialog leaves the process's current folder alone: its file dialogs start in the template folder (OK's
// in the folder of the set's file when it has one). Failed preconditions are reported with the source name
// "frqbnddg". User-interface thread only.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "workbench/csa/freqband.h"

// The step texts of the increment list: "0.01", "0.1", "1.0", "10.0" for 0 to 3; "???" after a report for
// any other index.
const char* KvtGetIncrement(UINT index);

class CFrequencyBandsDlg : public CDialog {
 public:
  enum { IDD = 16404 };
  static constexpr int kRows = 8;
  // The controls; row r's have the first id + r.
  enum Control : int {
    kEnableFirst = 21888,
    kNameFirst = 21926,
    kLowerFirst = 21880,
    kLowerDownFirst = 21910,
    kLowerUpFirst = 21918,
    kUpperDownFirst = 21852,
    kUpperUpFirst = 21862,
    kUpperFirst = 21870,
    kTotalFirst = 21899,
    kBaseFrequency = 21851,
    kIncrement = 21878,
    kHalfMaximum = 21898,
    kRatio1 = 21896,
    kRatio2 = 21897,
    kNew = 21907,
    kOpen = 21908,
    kSave = 21909,
    kHelp = 22035,
  };

  explicit CFrequencyBandsDlg(CWnd* parent);

  // Edits a copy of the set modally; 1 when the dialog ended with OK (the set then holds the edited copy),
  // else 0 (the set unchanged, unless a Save wrote the very file the set came from).
  int Edit(CFrequencyBands* bands, int ignored = 0);
  CFrequencyBands* GetFreqBands() { return &m_workBands; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnEnableRow(UINT id);
  afx_msg void OnTotalBand(UINT id);
  // The "-" and "+" buttons of both limits.
  afx_msg void OnLimitButton(UINT id);
  afx_msg void OnHalfMaximum();
  afx_msg void OnNew();
  afx_msg void OnOpen();
  afx_msg void OnSave();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnSelchangeIncrement();
  afx_msg void OnPaint();
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  // Row switching: an enabled row shows its limits; a disabled one empties its texts, takes the empty-row
  // colour and the limits a later enabling starts with.
  void EnableRow(int row, bool enable);
  // Disables a row without touching its values, colour or the total band (compaction).
  void ClearRow(int row);
  void EnableRowControls(int row, bool enable);
  // Moves the enabled rows into the working set as bands 1, 2, ...; 0 after a message when a row has no
  // name or the set refuses its limits.
  int SortBands();
  // Moves the enabled rows up over the disabled ones.
  void SortDialogBands();
  // 1 when both ratio texts are empty or name bands of the working set; else 0 after a message.
  int CheckRatio();
  // New and Open: asks whether to save unsaved changes; false when the command is to stop.
  bool KeepChanges();
  // The rows and ratios from the working set's bands.
  void ShowBands();
  // A limit edit lost the focus: the typed value is checked and taken.
  void OnLimitTyped(int row, bool lower);

  // The limit the "+" buttons and typed limits may reach, the step of the buttons.
  float Limit() const;
  float Step() const;
  CString FileFilter() const;
  void SetCaptionFile(LPCSTR shown);
  // Writes a text into a control without counting it as the user's edit.
  void Show(int id, const CString& text);
  void ShowLimits(int row);
  void ShowTotalBand();
  void Redraw(int row);
  void Changed() { m_bChanged = 1; }

  CFrequencyBands* m_pCallerBands = nullptr;
  CFrequencyBands m_workBands;

  // Row flags; entry kRows is the half-maximum flag ("1/2 Max Freq").
  WORD m_bEnabled[kRows + 1] = {};
  CString m_strName[kRows];
  CString m_strMin[kRows];
  CString m_strMax[kRows];
  float m_fMin[kRows] = {};
  float m_fMax[kRows] = {};
  COLORREF m_colors[kRows] = {};
  WORD m_nIncrement = 2;
  CComboBox m_increments;
  int m_bChanged = 0;
  CString m_strBaseFrequency;
  CString m_strRatio1;
  CString m_strRatio2;
  COLORREF m_emptyColor = RGB(0, 0, 255);
  // Where the file dialogs start.
  CString m_strStartFolder;

  // The picture's geometry in client pixels, from the buttons' places when the dialog opens.
  int m_nLeftX = 0;
  int m_nRightX = 0;
  int m_nTop[kRows] = {};
  int m_nBottom[kRows] = {};
  int m_nAxisY = 0;
  CRect m_rowRects[kRows];

  // Set while the dialog writes texts into its own controls, whose change notifications are then no edits;
  // and while a typed limit is checked, so that the message box's taking the focus checks nothing more.
  bool m_bTransferring = false;
  bool m_bChecking = false;
};
