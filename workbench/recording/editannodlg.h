// CEditAnnotationDialog: "Anmerkungsdefinition", the text and key of one user annotation, new or existing.
// It refuses an empty text, a missing or invalid key, and asks before it takes a key that another
// annotation uses; the caller then reads who owned the key (GetArrayNum, GetArrayPosition) and takes it
// over (CAnnotationKeys). The lists it is given are copied.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

#define IDD_EDIT_ANNOTATION 29035
#define IDC_ANNOTATION_TEXT 23740
#define IDC_ANNOTATION_KEY 23742

class CEditAnnotationDialog : public CDialog {
 public:
  // A new annotation: text and key start empty.
  CEditAnnotationDialog(const CStringArray& offeredKeys, const CStringArray& userKeys,
                        const CStringArray& bposKeys, const CStringArray& preDefKeys, int bposDisabled, int preDefDisabled, int textReadOnly,
                        CWnd* pParent = nullptr);
  // An existing annotation.
  CEditAnnotationDialog(const CStringArray& offeredKeys, const CStringArray& userKeys,
                        const CStringArray& bposKeys, const CStringArray& preDefKeys, const CString& text, const CString& key, int bposDisabled,
                        int preDefDisabled, int textReadOnly, CWnd* pParent = nullptr);

  CString GetAnnotation() const { return m_strText; }
  CString GetAnnoKey() const { return m_strKey; }
  // Who owned the key (CAnnotationKeys::Owner) and where; meaningful only when m_bTakenOver is 1.
  int GetArrayNum() const { return m_nOwnerList; }
  int GetArrayPosition() const { return m_nOwnerPosition; }

  // The text a key list shows: its field's text, or the selected item whose text a field limited to one
  // typed character shows cut (a picked "<NONE>").
  static CString ShownKey(CComboBox& list);

  // 1 after the user agreed to take the key from its owner.
  int m_bTakenOver = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnUpdateKey();
  afx_msg void OnEditKey() {}
  DECLARE_MESSAGE_MAP()

 private:
  CEdit m_textEdit;
  CComboBox m_keyList;
  CString m_strText;
  CString m_strKey;
  // The key the annotation had when the dialog opened (empty for a new one): taking it back after picking
  // another takes it from no one.
  CString m_strOwnKey;
  int m_bTextReadOnly;
  CStringArray m_offeredKeys;
  CStringArray m_userKeys;
  CStringArray m_bposKeys;
  CStringArray m_preDefKeys;
  int m_nOwnerList = 0;
  int m_nOwnerPosition = 0;
  int m_bBposDisabled;
  int m_bPreDefDisabled;
};
