// CFilterlDlgBar: the review program's filter bar. It keeps the low-frequency, high-frequency and notch
// choice of every trace type and the per-channel choices of the displayed channels, opens the per-type and
// per-channel dialogs and, in the sleep mode, switches the sleep filter. It filters nothing itself: after
// each change it sends the view the filter notification (WM_USER + 200) and the view reads the choices back.
//
// The review program's main frame makes the bar from Workbench's template 106 (CDialogBar::Create with the
// bar's control id) and docks it. Main thread only.
#pragma once

#include "commons/dialogbutton.h"
#include "platform/base/collections.h"
#include "platform/ui/control.h"
#include "platform/ui/toolbar.h"
#include "workbench/display/filterchoice.h"

class CArrayNewWindows;
class CView;

#define IDD_FILTER_BAR 106
#define IDC_FILTERBAR_PERTYPE 5366
#define IDC_FILTERBAR_PERCHAN 5367
#define IDC_FILTERBAR_SLEEP 5368
#define IDC_FILTERBAR_NOTCH 5369
#define IDC_FILTERBAR_LF 5370
#define IDC_FILTERBAR_HF 5371
#define IDC_FILTERBAR_LF_TEXT 5372
#define IDC_FILTERBAR_HF_TEXT 5373
#define IDC_FILTERBAR_TYPE 22210
#define IDI_FILTERBAR_PERTYPE 16617
#define IDI_FILTERBAR_PERCHAN 16618
#define IDB_FILTERBAR_SLEEP 16626

class CFilterlDlgBar : public CDialogBar {
  DECLARE_DYNAMIC(CFilterlDlgBar)
 public:
  // The filter notification: wParam 0 applies the bar's choices, 1 switches filtering off; lParam 1 asks
  // the view to filter again and redraw, 0 only to take the choices over.
  static constexpr UINT kFilterMessage = WM_USER + 200;

  CFilterlDlgBar();
  ~CFilterlDlgBar() override;
  CFilterlDlgBar(const CFilterlDlgBar&) = delete;
  CFilterlDlgBar& operator=(const CFilterlDlgBar&) = delete;

  // The view that hears the notifications and the program's list of open windows, in which the bar's
  // dialogs stand while they run (either may be null).
  void SetView(CView* view, CArrayNewWindows* windowList) {
    m_pView = view;
    m_pWindowList = windowList;
  }
  // The number of display channels (0 to 129; others are reported and clamped).
  void SetNumChannels(int n);
  int GetNumChannels() const { return m_nNumChannels; }
  // The label and trace type of a display channel (0 to 128).
  void SetChanLabelAt(int index, LPCSTR label) { m_strChanLabels[index] = label; }
  CString GetChanLabelAt(int index) const { return m_strChanLabels[index]; }
  void SetChanTypeAt(int index, UINT type) { m_nChanTypes[index] = type; }
  UINT GetChanTypeAt(int index) const { return m_nChanTypes[index]; }
  // The type table: the distinct trace types of the channels in ascending order, then -1.
  void ConstructTypeArray();
  int GetTypeAt(int entry) const { return m_nTypeArray[entry]; }
  // 1 when the type table holds a type that the type list shows, else 0.
  int HasAvailableChanType() const;
  // Copies the 33 LF names, HF names and notch flags by trace type and the selected entry of the type list,
  // then fills the lists.
  void SetSelectionsPerType(const CString* lf, const CString* hf, const int* notch, UINT selected);
  // Sets LF, HF and notch of the first record of the label (exact), else appends a record with PerChan 1,
  // ChanType 2147483647 and InMontage 0: a choice the view handed in stays in force.
  void AddFilterPerChSetting(LPCSTR label, LPCSTR lf, LPCSTR hf, int notch);

  // Fills the lists and enables the controls, or empties the bar (Reset) and disables them.
  void EnableFilterToolbar(BOOL enable);
  // The type list from the type table, the LF and HF lists from the filter set; every control enabled.
  void SetContent();
  // Empties the lists and returns the bar to its initial state; the per-channel records stay.
  void Reset();
  // Shows the stored choices of the selected type in the LF and HF lists and the notch box.
  void UpDateComboBoxPerType();
  CString GetLFselPerTypeAt(int type) const { return m_strLFselPerType[type]; }
  CString GetHFselPerTypeAt(int type) const { return m_strHFselPerType[type]; }
  int GetNotchSelPerTypeAt(int type) const { return m_nNotchSelPerType[type]; }
  UINT GetNumFilters() const { return m_nNumFilters; }
  UINT GetSelection() const { return m_nSelection; }

  // Run the per-type and the per-channel dialog, as the bar's buttons do.
  void GetFilterPerTypeDlg();
  void GetFilterPerChanDlg();
  // Switches the sleep filter, as its button does.
  void ApplySleepFilter();
  void SetSleepMode(int flag);
  int GetSleepMode() const { return m_bSleepMode; }
  void SetSleepFilterClicked(int flag) { m_bSleepFilterClicked = flag; }
  int IsSleepFilterClicked() const { return m_bSleepFilterClicked; }
  int IsSleepFilterOn() const { return m_bSleepFilterOn; }
  // In the sleep mode: the sleep filter is on (1) or off (0), shown by the button's pushed state.
  void ChangeSleepButton(int state);
  // Shows the controls of the sleep mode (flag 1: the sleep filter button) or of the normal mode.
  void SetToolBarByMode(int flag);

  // Height: the per-channel button's + 9; width: six notch boxes, in the sleep mode 4.2 per-channel buttons.
  CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

  // What the trace view reads directly: the per-channel records, the lists and the notch state.
  CArray<FILTER_perCH_WORKBENCH> m_FilterPerChArray;
  CComboBox m_cbHF;
  CComboBox m_cbLF;
  CComboBox m_cbChanType;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  virtual BOOL OnInitDialog();
  afx_msg LRESULT InitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  afx_msg void OnBtnPerTypeClicked() { GetFilterPerTypeDlg(); }
  afx_msg void OnBtnPerChClicked() { GetFilterPerChanDlg(); }
  afx_msg void OnApplySleepFilter() { ApplySleepFilter(); }
  afx_msg void OnNotchClicked();
  afx_msg void OnSelchangeLF();
  afx_msg void OnSelchangeHF();
  afx_msg void OnSelchangeChannelType();
  DECLARE_MESSAGE_MAP()

  CDialogButton m_btnSleepFilter;
  CDialogButton m_btnPerCh;
  CDialogButton m_btnPerType;

 public:
  int m_nNotch = 0;

 private:
  // Sends the filter notification to the view, when there is one.
  void Notify(WPARAM wParam, LPARAM lParam);
  // Enables or disables the notch box, the three lists and the three buttons.
  void EnableControls(BOOL enable);
  // The trace type of the type list's selected entry; -1 without a selection.
  int SelectedType() const;
  // Selects the entry of the list equal to the name (without regard to case), else entry 0.
  static void SelectName(CComboBox& list, const CString& name);
  void ShowNotch(int notch);
  CRect ItemRect(UINT id);

  CString m_strChanLabels[kFilterMaxChannels];
  UINT m_nChanTypes[kFilterMaxChannels] = {};
  int m_nTypeArray[kFilterTraceTypes];
  CString m_strLFselPerType[kFilterTraceTypes];
  CString m_strHFselPerType[kFilterTraceTypes];
  int m_nNotchSelPerType[kFilterTraceTypes] = {};
  UINT m_nSelection = 0;
  UINT m_nNumFilters = 0;
  int m_nNumChannels = 0;
  CView* m_pView = nullptr;
  int m_bSleepMode = 0;
  int m_bSleepFilterClicked = 0;
  int m_bSleepFilterOn = 0;
  CArrayNewWindows* m_pWindowList = nullptr;
};
