// CSelectDlg: offers texts in a sorted drop-down list and returns the one chosen (index in the list as
// shown, and its text). CSelRefRecChDlg ("Referenzelektrode setzen") either picks the electrode or macro to
// which every recording channel is re-referenced, or, with "Montage kopieren", picks nothing (index -1, empty
// text: copy the channels as they are).
//
// The choices given to SetChoices are consumed when the dialog opens: call SetChoices before every DoModal.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/control.h"

#define IDD_SELECT 16578
#define IDD_SELECT_REF 16594
#define IDC_SELECT_PROMPT 21680
#define IDC_SELECT_HELP 22035
#define IDC_SELECT_CHOICES 23375
#define IDC_SELECT_COPY_MONTAGE 22229
#define IDC_SELECT_NEW_REFERENCE 22230

class CSelectDlg : public CArchivistDialog {
 public:
  explicit CSelectDlg(CWnd* parent = nullptr);
  CSelectDlg(UINT templateId, CWnd* parent);
  ~CSelectDlg() override;

  // A title or prompt that is given and not empty replaces the template's caption or prompt; the texts of a
  // given list, which must not be empty, are added to the choices.
  virtual void SetChoices(const CString* title, const CString* prompt, CStringList* choices);
  // -1 and an empty text unless the dialog ended with OK on a chosen item.
  int GetSelectedIndex() const { return m_nSelectedIndex; }
  CString GetSelectedText() const { return m_strSelectedText; }
  void ResetSelection();

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  // The context help's topic.
  virtual LPCSTR HelpTopic() const;
  DECLARE_MESSAGE_MAP()

 protected:
  // " " keeps the template's text.
  CString m_strTitle;
  CString m_strPrompt;
  CStringList* m_pChoices;
  int m_nSelectedIndex = -1;
  CString m_strSelectedText;
  CButton m_helpButton;
  CComboBox m_choiceList;
};

class CSelRefRecChDlg : public CSelectDlg {
 public:
  explicit CSelRefRecChDlg(CWnd* parent = nullptr);

  void SetChoices(const CString* title, const CString* prompt, CStringList* choices) override;
  // Opens choosing a new reference: OK waits for a chosen item.
  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  LPCSTR HelpTopic() const override;
  afx_msg void OnCopyMontage();
  afx_msg void OnNewReference();
  afx_msg void OnSelChangeChoices();
  DECLARE_MESSAGE_MAP()

 private:
  CButton m_copyMontage;
  CButton m_newReference;
};
