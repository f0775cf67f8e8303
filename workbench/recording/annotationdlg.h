// CAnnotationDialog: the annotation set-up of a recording template. The full layout ("Anmerkungs-Setup",
// modes 0 and 3) edits the user annotations with their keys and colour, the five body-position
// annotations with their colour, the keys of the predefined and PAP annotations and the two switches that
// disable those groups; the short layout ("Anmerkunkstasten einstellen", modes 1 and 2) the user
// annotations, their colour and the free-text key. The rules live in CAnnotationKeys; this class binds
// them to the controls. DoModal gives IDOK once OK has written the template, IDCANCEL otherwise (the
// template then is as it was).
#pragma once

#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "workbench/recording/annotationkeys.h"

class CEditAnnotationDialog;
class CRecordingTemplate;

#define IDD_ANNOTATION_SETUP 16600
#define IDD_ANNOTATION_KEYS 16537
#define IDC_ANNO_LIST 23000
#define IDC_ANNO_ADD 29039
#define IDC_ANNO_EDIT 29074
#define IDC_ANNO_DELETE 29041
#define IDC_ANNO_DELETE_ALL 23518
#define IDC_ANNO_DEFAULT 29043
#define IDC_ANNO_COLOR 23769
#define IDC_ANNO_SAMPLE 23767
#define IDC_ANNO_HELP 22336
// The key lists in the order of CAnnotationKeys::List.
#define IDC_KEY_FREE_TEXT 29090
#define IDC_KEY_SPLIT_NIGHT 29091
#define IDC_KEY_CPAP 29092
#define IDC_KEY_BILEVEL 29093
#define IDC_KEY_SUPINE 29094
#define IDC_KEY_RIGHT 29095
#define IDC_KEY_LEFT 29096
#define IDC_KEY_PRONE 29097
#define IDC_KEY_UPRIGHT 29098
#define IDC_PREDEF_DISABLE 23630
#define IDC_BPOS_DISABLE 23629
#define IDC_BPOS_TEXT_SUPINE 29053
#define IDC_BPOS_TEXT_RIGHT 29055
#define IDC_BPOS_TEXT_LEFT 29054
#define IDC_BPOS_TEXT_PRONE 29056
#define IDC_BPOS_TEXT_UPRIGHT 29057
#define IDC_BPOS_DEFAULT 29071
#define IDC_BPOS_COLOR 23778
#define IDC_BPOS_SAMPLE 23776

class CAnnotationDialog : public CDialog {
 public:
  // The template is not owned and must outlive the dialog; the full layout when `fullLayout` is non-zero
  // (the template editor passes it exactly in modes 0 and 3).
  CAnnotationDialog(CWnd* pParent, CRecordingTemplate* recTemplate, int fullLayout);

  // 1 when the first recording montage of the template's montage has a body-position channel (type 22).
  int HasBPosChan();

  // The checks of OK on the dialog's lists as they stand; non-zero with the message when one fails.
  int CheckEmptyKey(CString& message) { return m_keys.CheckEmptyKey(message); }
  int CheckInvalidKey(CString& message) { return m_keys.CheckInvalidKey(message); }
  int CheckDoublicateEntry(CString& message) { return m_keys.CheckDoublicateEntry(message); }

  // The label a user annotation's text shows: cut with "(...)" to the list's width times 3.4 / 4.
  CString ResizeAnnoLabel(const CString& text);
  const CAnnotationKeys& Keys() const { return m_keys; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnPaint();
  afx_msg void OnSetAnnotColor();
  afx_msg void OnSetBPosColor();
  afx_msg void OnHelpbuttonannot();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnAddAnnotation();
  afx_msg void OnEditAnnotation();
  afx_msg void OnDeleteAnnotation();
  afx_msg void OnDeleteAll();
  afx_msg void OnDefaultAnnotation();
  afx_msg void OnSelChangeAnnoList();
  afx_msg void OnDblClkAnnoList();
  afx_msg void OnDefaultBodyPosition();
  afx_msg void OnCheckDisableBpos();
  afx_msg void OnCheckDisablePrefinedGroup();
  DECLARE_MESSAGE_MAP()

 private:
  void EditAnnotation(int focus);
  // Runs the edit dialog; false when it was cancelled or gave an empty text or key (shown).
  bool Accepted(CEditAnnotationDialog& dialog);
  void UpdateButtons();
  // Shows the model: the list's lines, the key lists, the body-position edits, the enabled controls.
  void ShowLines();
  void ShowKeyLists();
  void ShowBodyPositionTexts();
  void EnableGroups();
  void UpdateColorSample(CDC& dc, const CRect& rect, COLORREF colour);
  CRect SampleRect(int id);

  CRecordingTemplate* m_pTemplate;
  CAnnotationKeys m_keys;
  bool m_bFull;
  CListBoxEx m_annoList;
  CComboBox m_keyLists[CAnnotationKeys::kLists];
  CEdit m_bpEdits[CAnnotationKeys::kBodyPositions];
  CRect m_annoSample;
  CRect m_bpSample;
  // Set while the dialog itself changes controls, whose notifications then mean nothing.
  bool m_bShowing = false;
};
