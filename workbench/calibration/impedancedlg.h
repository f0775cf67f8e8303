// CImpedanceDlg: the impedance display. It shows the impedance of each electrode of a recording, in
// kilo-ohms, on a drawing of the head (with a list beside it of the electrodes the drawing has no place
// for) or as one list of all of them, coloured good, fair or poor by two thresholds, filtered by
// reference.
//
// The review program parses the impedance comment of an event (ParseComments) and shows it; the recorder
// program shows the live values of an impedance test, feeds them (UpdateImpedData), chooses the display
// state (SetState) and reads how the display was closed (GetCloseReason). Modal; everything on the thread
// that shows it. The settings live in the program's settings file in the user's folder, section
// "Impedence": Create reads them, the destructor writes them back.
#pragma once

#include "commons/numarray.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"

class CRecordingMontage;

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CImpedanceDlg : public CDialog {
  DECLARE_SERIAL(CImpedanceDlg)
 public:
  enum { IDD = 16650 };
  // Display states.
  enum { StatePrompt = 1, StateReview = 2, StateTest = 3 };
  // Close reasons: the user or the time-out, "Test starten", the close message in the prompt state.
  enum { ClosedByUser = 1, ClosedToStartTest = 2, ClosedByMessage = 3 };
  // The private message with which another program closes the display.
  static constexpr UINT kCloseMessage = WM_USER + 197;

  // For dynamic creation; the display is made with a parent.
  CImpedanceDlg();
  explicit CImpedanceDlg(CWnd* pParent);
  // Writes the settings back.
  ~CImpedanceDlg() override;

  // The electrodes to show: names, references (an empty one becomes Archivist's gap text when the display is set up)
  // and impedances in kilo-ohms, electrode by electrode (an electrode beyond the values has none); the
  // title follows "Impedanz" in the caption. The arrays are copied; null stands for an empty one. Reads
  // the settings. Returns 1. Called before DoModal.
  int Create(const CRecordingMontage* pMontage, unsigned short nChannels, CStringArray* pNames,
             CStringArray* pReferences, CFloatArray* pValues, const char* pszTitle);
  // New values of a running test. Once as many whole minutes as the time-out have passed since the display
  // was set up, the display closes (as by the user) and the values are not taken.
  void UpdateImpedData(CFloatArray* pValues);
  void SetState(unsigned nState) { m_nState = nState; }
  unsigned GetState() const { return m_nState; }
  unsigned GetCloseReason() const { return m_nCloseReason; }

  // The impedance comment "Fp1-A1: 4.5 Fp2-A1: 0.0 ...": tokens split at colons and blanks, taken in pairs
  // of a label and a value. A label with "-" appends the trimmed parts before and after its first "-" to
  // names and references; every value appends its number, where a number that reads as 0 must begin
  // "0.0". 1 when every value was accepted; 0 at the first that was not (an empty value after a last label
  // included), with what was appended before kept. The arrays are appended to; the text may be of any
  // length.
  static int ParseComments(const char* pszText, CFloatArray& values, CStringArray& names, CStringArray& references);

  // The control of the head drawing's box for an electrode name (compared without regard to case), 0 for
  // a name without a box; and the first name of a box.
  static UINT GetID(const char* pszName);
  static const char* GetString(UINT nID);
  // ">50k", "<.5k" or "%.1fk" for the electrode's value (">50k" without one).
  CString GetImpedenceValueString(UINT nIndex) const;
  // The area of the head drawing in the dialog's client coordinates.
  CRect GetHeadRect();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  afx_msg void SelectHeadView();
  afx_msg void SelectCompleteList();
  afx_msg void ShowValues();
  afx_msg void OnChangeThres1();
  afx_msg void OnChangeThres2();
  afx_msg void OnChangeRef();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnStartTest();
  afx_msg LRESULT OnCloseMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  DECLARE_MESSAGE_MAP()

 protected:
  // The frame, the head and the electrodes (or the prompt of the prompt state), drawn into the dialog's
  // context: the one given, or a client context.
  void DrawHead();
  void DrawHead(CDC* pDC);
  // The three legend boxes, each in its own colour and with its word 3 pixels down, drawn into the dialog's
  // context over the boxes (empty statics, through which the dialog shows).
  void DrawLegend();
  void DrawLegend(CDC* pDC);

 private:
  void Init();
  // The thresholds as the edits hold them now.
  void ReadThresholds();
  COLORREF GetColor(int nIndex) const;
  // Whether the electrode passes the reference box's choice.
  BOOL IsShown(int nIndex) const;
  CRect GetBoxRect(UINT nID) const;
  void DrawListItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  void DrawElectrodes(CDC* pDC);
  CString GetProfilePath() const;
  void CopyValues(const CFloatArray* pValues);

  CListBox m_completeList;
  CListBox m_sideList;
  CSpinButtonCtrl m_spinThres1;
  CSpinButtonCtrl m_spinThres2;
  CComboBox m_refBox;
  CString m_strTitle;
  CFont m_listFont;
  CFont m_largeFont;
  int m_nThreshold1 = 5;
  int m_nThreshold2 = 10;
  int m_bShowValues = 1;
  int m_bInitialized = 0;
  int m_bShowListView = 0;
  unsigned short m_nChannels = 0;
  CWordArray m_listOrder;
  CWordArray m_offMapIndices;
  int m_nOffMapCount = 0;
  CStringArray m_names;
  CStringArray m_references;
  CFloatArray m_values;
  unsigned m_nState = StateReview;
  unsigned m_nCloseReason = ClosedByMessage;
  DWORD m_dwOpenTime = 0;
  unsigned m_nTimeout = 30;
  const CRecordingMontage* m_pMontage = nullptr;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
